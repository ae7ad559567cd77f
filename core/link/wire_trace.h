// Appends every report on the wire to a file, one line each: elapsed milliseconds, '>'
// (sent) or '<' (received), then the bytes in upper-case hex. A sent report the system
// refused is marked "> !".
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/atomic_file.h"

namespace voltarc {

std::string HexBytes(const std::uint8_t* bytes, int count);

class WireTrace {
 public:
  ~WireTrace();
  Status<FileError> Open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }
  void Record(bool out, const std::uint8_t* bytes, int count, bool ok = true);
  // The first failure to write the trace itself (disk full, ...); none while all is well.
  std::optional<FileError> failure() const;

 private:
  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::optional<FileError> failure_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace voltarc
