/*
 * Writes a file through a temporary sibling. Open creates "<target>.tmp-<pid>-<n>" with exclusive
 * create, Write appends to it, and Commit flushes, optionally fsyncs, closes, copies the old
 * target's permissions and renames it over the target. Any failure goes through Fail, which
 * discards and removes the temporary. The first Open into each folder per process also sweeps
 * temporaries whose owner no longer runs or which are older than the age limit, recognised by name
 * through TemporaryOwner.
 */
#include "core/base/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include <signal.h>
#include <unistd.h>

namespace voltarc {

namespace fs = std::filesystem;

namespace {
// Some failing calls leave errno at 0. The fallback keeps a FileError from ever carrying code 0.
int CurrentErrno(int fallback = EIO) { return errno != 0 ? errno : fallback; }

bool AllDigits(const std::string& s, std::size_t from, std::size_t to) {
  if (from >= to) return false;
  for (std::size_t i = from; i < to; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Once per folder and process: a folder scan on every export would cost more than it saves.
void CleanFolderOnce(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<fs::path> cleaned;
  {
    std::lock_guard lk(mutex);
    // A folder already seen returns at once. The scan runs outside the lock, so it never holds up
    // opens into other folders.
    if (!cleaned.insert(folder).second) return;
  }
  RemoveStaleTemporaries(folder);
}

// The process number in one of our temporaries' names (-1 when too long to be one);
// nothing when the name is none of ours.
std::optional<long> TemporaryOwner(const std::string& name) {
  // rfind takes the last tag. "log.csv.tmp-1234-7" gives tag 7, digits "1234" up to the dash at
  // 16, then "7", so the owner is 1234.
  const std::size_t tag = name.rfind(".tmp-");
  if (tag == std::string::npos || tag == 0) return std::nullopt;
  const std::size_t dash = name.find('-', tag + 5);
  if (dash == std::string::npos || !AllDigits(name, tag + 5, dash) || !AllDigits(name, dash + 1, name.size()))
    return std::nullopt;
  // Ten or more digits still count as ours but give -1, which ProcessIsGone never reports gone, so
  // only age removes such a file.
  if (dash - (tag + 5) > 9) return -1;
  return std::stol(name.substr(tag + 5, dash - (tag + 5)));
}

bool ProcessIsGone(long pid) {
#ifdef _WIN32
  (void)pid;
  return false;
#else
  // Non-positive ids and this process are never gone. Signal 0 only probes; EPERM means the
  // process exists under another user, so only ESRCH counts.
  if (pid <= 0 || pid == static_cast<long>(getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}
}  // namespace

bool IsOurTemporaryName(const std::string& name) { return TemporaryOwner(name).has_value(); }

std::size_t RemoveStaleTemporaries(const fs::path& folder, std::chrono::hours age) {
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return 0;
  const auto limit = fs::file_time_type::clock::now() - age;
  std::size_t removed = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    const std::optional<long> owner = TemporaryOwner(e.path().filename().string());
    if (!owner) continue;
    std::error_code fec;
    // Entries that are not regular files are left, even when their name matches.
    if (!e.is_regular_file(fec) || fec) continue;
    const auto written = e.last_write_time(fec);
    if (fec) continue;
    // A file is kept only while it is both young and possibly owned by a live process. With 24
    // hours, a 2-hour-old file of a dead process goes, and so does a 30-hour-old one of a live
    // process.
    if (written > limit && !ProcessIsGone(*owner)) continue;
    if (fs::remove(e.path(), fec)) ++removed;
  }
  return removed;
}

std::string FileError::Reason() const {
  return detail.empty() ? std::generic_category().message(code) : detail;
}

std::string FileError::Message() const { return path + ": " + Reason(); }

std::string FileError::Message(TextLanguage /*language*/) const { return Message(); }

static_assert(DomainError<FileError>);

Status<FileError> EnsureFolder(const fs::path& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return FileError{ec.value(), folder.string()};
  if (!fs::is_directory(folder, ec)) return FileError{ENOTDIR, folder.string()};
  return {};
}

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { Discard(); }

Status<FileError> AtomicFile::Open() {
  static std::atomic<unsigned> counter{0};
  const long pid = static_cast<long>(getpid());
  std::error_code ec;
  // A folder target is refused before anything is written, instead of failing at the rename.
  if (fs::is_directory(target_, ec)) return FileError{EISDIR, target_.string()};
  CleanFolderOnce(target_.parent_path());
  // The atomic counter is shared by every AtomicFile of the process. Only EEXIST moves on to the
  // next name, for at most 100 tries.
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
  return FileError{CurrentErrno(), target_.string()};
}

Status<FileError> AtomicFile::Write(const void* data, std::size_t bytes) {
  if (!file_) return FileError{EBADF, target_.string()};
  if (bytes == 0) return {};
  errno = 0;
  if (std::fwrite(data, 1, bytes, file_) != bytes) return Fail(CurrentErrno());
  return {};
}

Status<FileError> AtomicFile::Commit(bool durable) {
  if (!file_) return FileError{EBADF, target_.string()};
  errno = 0;
  if (std::fflush(file_) != 0) return Fail(CurrentErrno());
  if (durable && fsync(fileno(file_)) != 0) return Fail(CurrentErrno());
  std::FILE* f = file_;
  // Cleared before fclose so a failed close is not closed again by Fail's Discard. temp_ stays
  // set, so Fail still removes it.
  file_ = nullptr;
  if (std::fclose(f) != 0) return Fail(CurrentErrno());
  std::error_code ec;
  const fs::file_status old = fs::status(target_, ec);
  // Applies only over an existing regular file. A failure here is dropped, because the rename
  // reuses ec.
  if (!ec && fs::is_regular_file(old)) fs::permissions(temp_, old.permissions(), ec);
  fs::rename(temp_, target_, ec);
  if (ec) return Fail(ec.value());
  // Nothing is left for the destructor's Discard to remove.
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

// After any failed Write or Commit there is no open file, so later calls get EBADF.
FileError AtomicFile::Fail(int code) {
  Discard();
  return {code, target_.string()};
}

// On any failure, f's destructor removes the temporary.
Status<FileError> WriteFileAtomically(const fs::path& target, std::span<const std::uint8_t> data, bool durable) {
  AtomicFile f(target);
  if (auto r = f.Open(); !r) return r;
  if (auto r = f.Write(data); !r) return r;
  return f.Commit(durable);
}

}  // namespace voltarc
