// Reading a whole file that the user named: regular files only (a FIFO would hang the
// reader, /dev/zero would never end), its size checked against a cap before anything is
// read, and a failed allocation reported like any other file error.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/base/atomic_file.h"

namespace voltarc {

struct FileBytes {
  bool opened = false;  // the file exists and could be opened
  int error = 0;        // errno value, 0 when every byte was read
  std::vector<std::uint8_t> bytes;
  FileError problem;    // the error with its path and, where errno says too little, its detail
};

// Reads all of `path`. Not a regular file: EINVAL ("not a regular file (a FIFO)"); larger
// than `maxBytes`: EFBIG ("N bytes, more than the M a file of this kind may have"); no
// memory for it: ENOMEM. `opened` is false only when the file could not be opened.
FileBytes ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

}  // namespace voltarc
