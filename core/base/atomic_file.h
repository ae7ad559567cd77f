// Files written beside their target and moved over it only when complete, so a failed
// or abandoned write never clobbers a good file. Errors are errno values with the
// system's reason text in English.
#pragma once
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace voltarc {

struct FileError {
  int code = 0;          // errno value; 0 = no error
  std::string path;      // the file or folder concerned
  explicit operator bool() const { return code != 0; }
  std::string Reason() const;   // strerror text, e.g. "No such file or directory"
  std::string Message() const;  // "<path>: <reason>"
};

// Creates `folder` and every missing parent (like mkdir -p).
FileError EnsureFolder(const std::filesystem::path& folder);

class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target);
  ~AtomicFile();  // discards an uncommitted temporary
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary beside the target (named "<target>.tmp-<pid>-<n>").
  FileError Open();
  FileError Write(const void* data, std::size_t bytes);
  FileError Write(std::span<const std::uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
  // Flushes (and with `durable` syncs) the temporary and renames it over the target.
  FileError Commit(bool durable = true);
  void Discard();
  const std::filesystem::path& target() const { return target_; }

 private:
  FileError Fail(int code);
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
};

// Writes all of `data` to `target` through an AtomicFile.
FileError WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> data,
                              bool durable = true);

}  // namespace voltarc
