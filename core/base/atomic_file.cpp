#include "core/base/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace voltarc {

namespace fs = std::filesystem;

namespace {
int CurrentErrno(int fallback = EIO) { return errno != 0 ? errno : fallback; }
}  // namespace

std::string FileError::Reason() const { return std::generic_category().message(code); }

std::string FileError::Message() const { return path + ": " + Reason(); }

FileError EnsureFolder(const fs::path& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return {ec.value(), folder.string()};
  if (!fs::is_directory(folder, ec)) return {ENOTDIR, folder.string()};
  return {};
}

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { Discard(); }

FileError AtomicFile::Open() {
  static std::atomic<unsigned> counter{0};
  const long pid = static_cast<long>(getpid());
  std::error_code ec;
  if (fs::is_directory(target_, ec)) return {EISDIR, target_.string()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path name = target_;
    name += ".tmp-" + std::to_string(pid) + "-" + std::to_string(counter++);
    errno = 0;
    // "x": never reuse a file that someone else left or is writing.
    file_ = std::fopen(name.c_str(), "wbx");
    if (file_) {
      temp_ = std::move(name);
      return {};
    }
    if (errno != EEXIST) break;
  }
  return {CurrentErrno(), target_.string()};
}

FileError AtomicFile::Write(const void* data, std::size_t bytes) {
  if (!file_) return {EBADF, target_.string()};
  if (bytes == 0) return {};
  errno = 0;
  if (std::fwrite(data, 1, bytes, file_) != bytes) return Fail(CurrentErrno());
  return {};
}

FileError AtomicFile::Commit(bool durable) {
  if (!file_) return {EBADF, target_.string()};
  errno = 0;
  if (std::fflush(file_) != 0) return Fail(CurrentErrno());
  if (durable && fsync(fileno(file_)) != 0) return Fail(CurrentErrno());
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) return Fail(CurrentErrno());
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) return Fail(ec.value());
  temp_.clear();
  return {};
}

void AtomicFile::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) {
    std::error_code ec;
    fs::remove(temp_, ec);
    temp_.clear();
  }
}

FileError AtomicFile::Fail(int code) {
  Discard();
  return {code, target_.string()};
}

FileError WriteFileAtomically(const fs::path& target, std::span<const std::uint8_t> data, bool durable) {
  AtomicFile f(target);
  if (FileError e = f.Open()) return e;
  if (FileError e = f.Write(data)) return e;
  return f.Commit(durable);
}

}  // namespace voltarc
