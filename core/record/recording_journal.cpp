/*
 * Implements the journal's writer and the search for journals left behind. Begin creates a new
 * file that never replaces another, takes an exclusive flock on it, writes a 64-byte text header
 * and starts a worker thread. Append only queues points under the mutex. The worker writes them
 * out in batches in the .osc record layout and syncs them now and then. End stops and joins the
 * worker and closes the file. InspectJournal, ListJournals and KeepJournalAsRecording later find
 * such files, describe them and turn them into .osc files. On Windows, Begin fails with ENOSYS and
 * InspectJournal returns nothing.
 */
#include "core/record/recording_journal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/record/recording_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace voltarc {

namespace fs = std::filesystem;

namespace {

// InspectJournal reads rate= and start= only from a header that begins with this tag.
constexpr char kHeaderTag[] = "VOLTARC journal";

// Falls back to EIO so that a failure is never reported as error 0.
int CurrentErrno() { return errno != 0 ? errno : EIO; }

// Last two digits, zero-padded: 7 gives "07" and 2024 gives "24".
std::string Two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

// The text runs about 49 bytes ("VOLTARC journal rate=3 start=YYYY-MM-DD HH:MM:SS\n"). The zeroed
// buffer pads it to exactly kOscHeaderBytes, so the first record starts at offset 64, as ImportOsc
// expects.
std::string Header(int rateIndex, const std::tm& t) {
  char buf[128] = {};
  std::snprintf(buf, sizeof buf, "%s rate=%d start=%04d-%02d-%02d %02d:%02d:%02d\n", kHeaderTag, rateIndex,
                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  // Keeps a terminating zero inside the 64 bytes even if snprintf filled the buffer that far.
  buf[kOscHeaderBytes - 1] = 0;
  return std::string(buf, kOscHeaderBytes);
}

#ifndef _WIN32
// Loops over partial writes and retries after EINTR, so it returns true only once all n bytes are
// written.
bool WriteAll(int fd, const unsigned char* data, std::size_t n, int& error) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      error = CurrentErrno();
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}
#endif

}  // namespace

std::string MeterFileTag(const std::string& name) {
  if (name.empty()) return {};
  std::string tag = "_";
  // At most 32 characters of the name are kept; "ab c#1" becomes "_ab_c_1".
  for (char c : name.substr(0, 32)) tag += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  return tag;
}

RecordingJournal::RecordingJournal(Options options, const WallClock& clock)
    : options_(std::move(options)), clock_(clock) {}

// Passing false keeps the file of a running journal for a later recovery.
RecordingJournal::~RecordingJournal() { End(false); }

Status<FileError> RecordingJournal::Begin(int rateIndex) {
  // Closes any journal still running and keeps its file, so Begin always starts a new one.
  End(false);
#ifdef _WIN32
  (void)rateIndex;
  return FileError{ENOSYS, options_.folder.string()};
#else
  if (auto made = EnsureFolder(options_.folder); !made) return made;
  const std::tm t = clock_.LocalNow();
  // The process id in the name keeps two processes that start in the same second apart.
  const std::string stem = "recording_" + std::to_string(t.tm_year + 1900) + Two(t.tm_mon + 1) + Two(t.tm_mday) +
                           "_" + Two(t.tm_hour) + Two(t.tm_min) + Two(t.tm_sec) + "_" +
                           std::to_string(static_cast<long>(::getpid())) +
                           MeterFileTag(options_.meter ? options_.meter() : std::string());
  int fd = -1;
  fs::path path;
  // O_EXCL never opens an existing file. Up to 100 names are tried (stem, then "-1" to "-99"), and
  // any error other than EEXIST ends Begin.
  for (int n = 0; n < 100 && fd < 0; ++n) {
    path = options_.folder / (stem + (n ? "-" + std::to_string(n) : std::string()) + kJournalExtension);
    errno = 0;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return FileError{CurrentErrno(), path.string()};
  }
  if (fd < 0) return FileError{EEXIST, path.string()};
  // Held until this process ends or closes the journal, so a reader can tell a running
  // recording's journal from one left by a crash.
  ::flock(fd, LOCK_EX | LOCK_NB);
  const std::string header = Header(rateIndex, t);
  int error = 0;
  // A failed header write removes the new file, so no journal without a header is left.
  if (!WriteAll(fd, reinterpret_cast<const unsigned char*>(header.data()), header.size(), error)) {
    ::close(fd);
    std::error_code ec;
    fs::remove(path, ec);
    return FileError{error, path.string()};
  }
  fd_ = fd;
  path_ = path;
  {
    // The state is reset before the worker starts. Clearing stop_ is what lets Append accept
    // points.
    std::lock_guard lk(mutex_);
    queue_.clear();
    stop_ = false;
    written_ = 0;
    error_.reset();
    errorTaken_ = false;
  }
  worker_ = std::thread([this] { Run(); });
  return {};
#endif
}

void RecordingJournal::Append(const RecordingPoint* points, std::size_t n) {
  std::lock_guard lk(mutex_);
  // Points are dropped before Begin and once End has set stop_.
  if (stop_) return;
  queue_.insert(queue_.end(), points, points + n);
}

void RecordingJournal::Run() {
  using Clock = std::chrono::steady_clock;
  auto lastSync = Clock::now();
  std::unique_lock lk(mutex_);
  for (;;) {
    // Wakes every flushMs, or at once when End sets stop_. last is read before the swap, so the
    // final pass also writes everything queued before the stop.
    cv_.wait_for(lk, std::chrono::milliseconds(options_.flushMs), [this] { return stop_; });
    const bool last = stop_;
    // Only the swap is done under the lock. The sampling thread never waits for the write or the
    // fdatasync that follow.
    writing_.swap(queue_);
    lk.unlock();
    const bool ok = WriteOut(writing_);
    // Syncs on the final pass and whenever syncMs has passed since the last sync; a failed write
    // skips the sync.
    if (ok && (last || Clock::now() - lastSync >= std::chrono::milliseconds(options_.syncMs))) {
#ifndef _WIN32
      ::fdatasync(fd_);
#endif
      lastSync = Clock::now();
    }
    lk.lock();
    // Counts only points that were written, then wakes any WaitForWritten.
    if (ok) written_ += writing_.size();
    writing_.clear();
    cv_.notify_all();
    if (last) return;
  }
}

bool RecordingJournal::WriteOut(std::vector<RecordingPoint>& points) {
  if (points.empty()) return true;
  {
    std::lock_guard lk(mutex_);
    if (error_) return false;  // after a failure the file's record boundaries are unknown
  }
  // Each point takes kOscRecordBytes, so 10 points give one 640-byte write into the reused buffer.
  bytes_.resize(points.size() * kOscRecordBytes);
  for (std::size_t i = 0; i < points.size(); ++i) EncodeOscRecord(bytes_.data() + i * kOscRecordBytes, points[i]);
#ifndef _WIN32
  int error = 0;
  if (WriteAll(fd_, bytes_.data(), bytes_.size(), error)) return true;
  std::lock_guard lk(mutex_);
  error_ = FileError{error, path_.string()};
#endif
  return false;
}

void RecordingJournal::End(bool recordingKept) {
  // Does nothing when no worker runs, so repeated calls and the destructor are harmless.
  if (!worker_.joinable()) return;
  {
    std::lock_guard lk(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  // After the join, the final pass has written the queue, and Remove no longer refuses.
  worker_.join();
#ifndef _WIN32
  ::close(fd_);
#endif
  fd_ = -1;
  // A journal that cannot be removed is offered again at the next start.
  if (recordingKept && options_.removeWhenKept) (void)Remove();
}

std::optional<FileError> RecordingJournal::TakeError() {
  std::lock_guard lk(mutex_);
  // Returns the first failure once. The next Begin clears errorTaken_.
  if (!error_ || errorTaken_) return std::nullopt;
  errorTaken_ = true;
  return error_;
}

std::uint64_t RecordingJournal::PointsWritten() const {
  std::lock_guard lk(mutex_);
  return written_;
}

bool RecordingJournal::WaitForWritten(std::uint64_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lk(mutex_);
  return cv_.wait_for(lk, timeout, [&] { return written_ >= n; });
}

Status<FileError> RecordingJournal::Remove() {
  // Does nothing before the first Begin or while a journal is running.
  if (path_.empty() || worker_.joinable()) return {};
  std::error_code ec;
  fs::remove(path_, ec);
  if (ec) return FileError{ec.value(), path_.string()};
  return {};
}

// ---------------------------------------------------------------- finding journals

bool IsJournalFile(const fs::path& path) { return path.extension() == kJournalExtension; }

std::optional<JournalEntry> InspectJournal(const fs::path& path) {
  JournalEntry e;
  e.path = path;
#ifdef _WIN32
  return std::nullopt;
#else
  // O_NONBLOCK keeps the open from waiting on a special file. fstat then rejects anything that is
  // not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  e.bytes = static_cast<std::uintmax_t>(st.st_size);
  // Whole records only: a file of 64 + 130 bytes counts 2 points.
  e.points = e.bytes >= kOscHeaderBytes ? (e.bytes - kOscHeaderBytes) / kOscRecordBytes : 0;
  // The writer's exclusive lock makes this shared lock fail with EWOULDBLOCK. A shared lock that
  // succeeds is dropped at close.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) e.inUse = true;
  char header[kOscHeaderBytes + 1] = {};
  if (::pread(fd, header, kOscHeaderBytes, 0) == static_cast<ssize_t>(kOscHeaderBytes)) {
    // The extra zero byte ends the string within the header read.
    const std::string h(header);
    if (h.rfind(kHeaderTag, 0) == 0) {
      if (auto r = h.find("rate="); r != std::string::npos) e.rateIndex = std::atoi(h.c_str() + r + 5);
      if (auto s = h.find("start="); s != std::string::npos) e.started = h.substr(s + 6, 19);
    }
  }
  unsigned char last[kOscRecordBytes];
  // The last whole record starts at 64 + (points − 1) × 64; a partial tail is skipped.
  if (e.points > 0 &&
      ::pread(fd, last, kOscRecordBytes, static_cast<off_t>(kOscHeaderBytes + (e.points - 1) * kOscRecordBytes)) ==
          static_cast<ssize_t>(kOscRecordBytes))
    e.lastTimeDays = DecodeOscRecord(last).time;
  ::close(fd);
  std::error_code ec;
  e.modified = fs::last_write_time(path, ec);
  return e;
#endif
}

std::vector<JournalEntry> ListJournals(const fs::path& folder) { return ListJournals(std::vector<fs::path>{folder}); }

std::vector<JournalEntry> ListJournals(const std::vector<fs::path>& folders) {
  std::vector<JournalEntry> out;
  std::vector<fs::path> seen;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    // The same folder given twice, as spelled in different ways, is scanned only once.
    const fs::path key = fs::weakly_canonical(folder, ec);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    // A listing error ends the scan of that folder without a report.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!IsJournalFile(it->path())) continue;
      if (auto e = InspectJournal(it->path())) out.push_back(std::move(*e));
    }
  }
  // Newest modification time first; ties are ordered by file name, descending.
  std::sort(out.begin(), out.end(), [](const JournalEntry& a, const JournalEntry& b) {
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.path.filename() > b.path.filename();
  });
  return out;
}

std::optional<JournalEntry> NewestLeftJournal(const fs::path& folder) {
  return NewestLeftJournal(std::vector<fs::path>{folder});
}

std::optional<JournalEntry> NewestLeftJournal(const std::vector<fs::path>& folders) {
  for (JournalEntry& e : ListJournals(folders))
    if (!e.inUse) return std::move(e);
  return std::nullopt;
}

Result<fs::path, FileError> KeepJournalAsRecording(const fs::path& journal) {
  const fs::path folder = journal.parent_path();
  const std::string stem = journal.stem().string();
  // "x.journal" becomes "x.osc", then "x-1.osc" and so on, with up to 1000 names tried.
  for (int n = 0; n < 1000; ++n) {
    const fs::path target = folder / (stem + (n ? "-" + std::to_string(n) : std::string()) + ".osc");
#ifndef _WIN32
    // A hard link never replaces an existing file; then the journal's name goes.
    if (::link(journal.c_str(), target.c_str()) == 0) {
      ::unlink(journal.c_str());
      return target;
    }
    if (errno == EEXIST) continue;
    // Where the file system refuses hard links, the file is renamed instead, after checking that
    // the target does not exist.
    if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
      std::error_code ec;
      if (fs::exists(target, ec)) continue;
      fs::rename(journal, target, ec);
      if (ec) return FileError{ec.value(), journal.string()};
      return target;
    }
    return FileError{CurrentErrno(), target.string()};
#else
    std::error_code ec;
    if (fs::exists(target, ec)) continue;
    fs::rename(journal, target, ec);
    if (ec) return FileError{ec.value(), journal.string()};
    return target;
#endif
  }
  // All 1000 names were taken.
  return FileError{EEXIST, journal.string()};
}

}  // namespace voltarc
