// Crash-safe recording: while a recording runs, its points are also appended to a journal
// file in the data folder, in the .osc record layout, so a crash, kill -9 or power loss
// costs at most the last moments. The sampling thread only copies its points into a
// queue; a worker of the journal writes them out, flushes them to the system at least
// every kJournalFlushMs and syncs them to the disk every kJournalSyncMs. A clean end removes
// the journal; a journal found later was left by a crash and can be recovered like any
// .osc file (ImportOsc reads it).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/atomic_file.h"
#include "core/link/ports.h"
#include "core/record/recording_point.h"

namespace voltarc {

inline constexpr const char* kJournalExtension = ".journal";
// Well inside the one second a crash may cost; each flush is one write call.
inline constexpr int kJournalFlushMs = 250;
inline constexpr int kJournalSyncMs = 5000;

// What the recorder hands its points to.
class SampleJournal {
 public:
  virtual ~SampleJournal() = default;
  // UI thread, before sampling starts: starts a new journal for a recording at `rateIndex`.
  // A failure leaves the recording without a journal (it goes on in memory).
  virtual Status<FileError> Begin(int rateIndex) = 0;
  // Sampling thread: copies the points and returns; never waits for the disk.
  virtual void Append(const RecordingPoint* points, std::size_t n) = 0;
  // UI thread, after sampling stopped: writes what is queued and closes the journal.
  // `recordingKept`: the points are safe elsewhere (the page holds them), so the journal may
  // go; false keeps it for a later recovery (e.g. the program closes during a recording).
  virtual void End(bool recordingKept) = 0;
  // UI thread: the first write failure of the current journal, once.
  virtual std::optional<FileError> TakeError() { return std::nullopt; }
};

// "_NAME" for a meter's name in a file name: every character but letters, digits and '-'
// as '_' (a path names the meter when it has no serial), at most 32 of them; empty for
// no name.
std::string MeterFileTag(const std::string& name);

class RecordingJournal final : public SampleJournal {
 public:
  struct Options {
    std::filesystem::path folder;  // the data folder
    bool removeWhenKept = true;    // End(true) deletes the file (the CLI deletes it itself, once saved)
    int flushMs = kJournalFlushMs;
    int syncMs = kJournalSyncMs;
    // The meter's name in the journal's file name, asked at each Begin (empty: none), so
    // the journals of processes on several meters say whose they are.
    std::function<std::string()> meter = nullptr;
  };
  RecordingJournal(Options options, const WallClock& clock);
  ~RecordingJournal() override;  // ends a running journal and keeps its file
  RecordingJournal(const RecordingJournal&) = delete;
  RecordingJournal& operator=(const RecordingJournal&) = delete;

  Status<FileError> Begin(int rateIndex) override;
  void Append(const RecordingPoint* points, std::size_t n) override;
  void End(bool recordingKept) override;

  // The current or last journal file (empty before the first Begin).
  const std::filesystem::path& path() const { return path_; }
  // Where the next journal goes (the data folder may change between recordings).
  void SetFolder(std::filesystem::path folder) { options_.folder = std::move(folder); }
  bool active() const { return worker_.joinable(); }
  std::optional<FileError> TakeError() override;
  // Points the worker has handed to the system so far.
  std::uint64_t PointsWritten() const;
  // Waits until at least `n` points are written or `timeout` passes (tests, benchmarks).
  bool WaitForWritten(std::uint64_t n, std::chrono::milliseconds timeout) const;
  // Deletes the closed journal file (after its recording was saved).
  Status<FileError> Remove();

 private:
  void Run();
  bool WriteOut(std::vector<RecordingPoint>& points);

  Options options_;
  const WallClock& clock_;
  std::filesystem::path path_;
  int fd_ = -1;
  std::thread worker_;

  mutable std::mutex mutex_;  // guards the fields below; held only to copy or swap
  mutable std::condition_variable cv_;
  std::vector<RecordingPoint> queue_;
  bool stop_ = true;  // also: not accepting points
  std::uint64_t written_ = 0;
  std::optional<FileError> error_;
  bool errorTaken_ = false;

  std::vector<RecordingPoint> writing_;  // worker side
  std::vector<unsigned char> bytes_;     // worker side
};

// A journal found in a folder.
struct JournalEntry {
  std::filesystem::path path;
  std::uintmax_t bytes = 0;
  std::uintmax_t points = 0;                 // whole records
  double lastTimeDays = 0;                   // time of the last whole record
  int rateIndex = -1;                        // from the header; -1 when unknown
  std::string started;                       // "YYYY-MM-DD HH:MM:SS" from the header
  bool inUse = false;                        // a running recording still writes it
  std::filesystem::file_time_type modified{};
};

// The journals in `folder` (or in any of `folders`), newest first.
std::vector<JournalEntry> ListJournals(const std::filesystem::path& folder);
std::vector<JournalEntry> ListJournals(const std::vector<std::filesystem::path>& folders);
// The newest journal no running recording writes: one left by a crash.
std::optional<JournalEntry> NewestLeftJournal(const std::filesystem::path& folder);
std::optional<JournalEntry> NewestLeftJournal(const std::vector<std::filesystem::path>& folders);
// Whether `path` names a journal file (by its extension).
bool IsJournalFile(const std::filesystem::path& path);
// Reads the header and last record of one journal file.
std::optional<JournalEntry> InspectJournal(const std::filesystem::path& path);

// A recovered journal becomes an ordinary recording file beside it: "<stem>.osc" (no file
// is overwritten: "-1", "-2"... are added when needed). Returns the new file.
Result<std::filesystem::path, FileError> KeepJournalAsRecording(const std::filesystem::path& journal);

}  // namespace voltarc
