// Files written beside their target and moved over it only when complete, so a failed
// or abandoned write never clobbers a good file. Errors are errno values with the
// system's reason text in English; each step returns a Status<FileError>:
//
//   if (auto r = file.Write(bytes); !r) report(r.error().Message());
#pragma once
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

#include "core/base/result.h"

namespace voltarc {

// A file or folder that could not be created, written or read.
struct FileError {
  int code = 0;          // errno value
  std::string path;      // the file or folder concerned
  std::string detail = {};  // says more than the errno text can ("a FIFO, not a regular file")
  std::string Reason() const;   // `detail`, else the strerror text, e.g. "No such file or directory"
  std::string Message() const;  // "<path>: <reason>"
  // The same text in every language: the reason is the system's own text.
  std::string Message(TextLanguage language) const;
};

// Creates `folder` and every missing parent (like mkdir -p).
Status<FileError> EnsureFolder(const std::filesystem::path& folder);

// Temporaries of ours ("<name>.tmp-<pid>-<n>") left by a killed process stay until this
// removes them from `folder`: those of a process that no longer runs, and any older than
// `age` (the process number may have been given to another program since). Returns the
// number removed.
inline constexpr std::chrono::hours kStaleTemporaryAge{24};
std::size_t RemoveStaleTemporaries(const std::filesystem::path& folder,
                                   std::chrono::hours age = kStaleTemporaryAge);
// Whether a file name is one of our temporaries.
bool IsOurTemporaryName(const std::string& fileName);

class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target);
  ~AtomicFile();  // discards an uncommitted temporary
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary beside the target (named "<target>.tmp-<pid>-<n>"). The first
  // write into a folder in this process also clears its stale temporaries.
  Status<FileError> Open();
  Status<FileError> Write(const void* data, std::size_t bytes);
  Status<FileError> Write(std::span<const std::uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
  // Flushes (and with `durable` syncs) the temporary and renames it over the target; a
  // replaced file keeps its permissions.
  Status<FileError> Commit(bool durable = true);
  void Discard();
  const std::filesystem::path& target() const { return target_; }

 private:
  FileError Fail(int code);
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
};

// Writes all of `data` to `target` through an AtomicFile.
Status<FileError> WriteFileAtomically(const std::filesystem::path& target,
                                      std::span<const std::uint8_t> data, bool durable = true);

}  // namespace voltarc
