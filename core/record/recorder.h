// The real-time curve recorder (core model of the recorder in MainWindow), its
// curve pages and the hand-over of samples from the sampling thread to a page's SeriesStore.
//
// Threads:
//  - UI (control) thread: every public method except Tick() and LockForExport().
//  - Sampling thread: Tick() only (SamplingThread calls it; tests call it directly).
//  - Export worker: LockForExport(), and reads of a page's SeriesStore (any time).
// The sampling side never waits for the UI thread: the pending buffer is a vector guarded by
// a mutex that the UI holds only to swap it with an empty one; it grows instead of dropping.
#pragma once

#include <atomic>
#include <cmath>
#include <limits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/receivers.h"
#include "core/record/control_panel.h"
#include "core/record/readouts.h"
#include "core/record/recording_journal.h"
#include "core/record/recording_point.h"
#include "core/record/sampling_thread.h"
#include "core/record/series_store.h"

namespace voltarc {

// Requests to the meter, sent from the sampling thread (RequestLive) and the UI thread
// (WriteRateIndex). Fire-and-forget: false when the link refused (busy or closed).
class MeterRequester {
 public:
  virtual ~MeterRequester() = default;
  // Block read 0x22 / 0x0B05 with index 0 (live data) or 10 (fast-sample block).
  virtual bool RequestLive(int index) = 0;
  // Register 0xB11A := rate index.
  virtual bool WriteRateIndex(int rateIndex) = 0;
};

// Where the tick takes the live values from (any thread).
class LiveSource {
 public:
  virtual ~LiveSource() = default;
  virtual LiveMeasurement Snapshot() const = 0;
  // Every fast block that arrived since the last call, oldest first (sampling thread).
  virtual std::size_t TakeFastBlocks(std::vector<FastBlock>& out) = 0;
  // Waits up to `timeoutMs` for a fast block newer than `afterSerial`; true if one came.
  // A source that cannot wait says at once that none came.
  virtual bool WaitForFastBlock(std::uint64_t /*afterSerial*/, int /*timeoutMs*/) { return false; }
};

// Up to 100 SPS a tick records the value held from the last reply; a value that has not
// changed its reply for more than two intervals (and at least this long) is not recorded:
// time runs on and the sample counts as skipped.
inline constexpr int kStaleValueMinMs = 250;
// Ticks after which a held value is stale (more than this many ticks without a reply).
int StaleLimitTicks(int tickMs);
// Ours: %llu samples skipped since the last line, %llu in the whole recording.
inline constexpr TextSource kMsgSkippedFormat =
    VOLTARC_TEXT("Recording", "无新数据,跳过%1个样本(共%2个) (no new reading from the meter: samples skipped)");

// Log lines of the crash-safe journal (ours).
inline constexpr TextSource kMsgJournalFailed = VOLTARC_TEXT("Recording", "记录保护文件写入失败 (recording journal failed): %1");

class LiveStoreSource final : public LiveSource {
 public:
  explicit LiveStoreSource(LiveStore& store) : store_(store) {}
  LiveMeasurement Snapshot() const override { return store_.Snapshot(); }
  std::size_t TakeFastBlocks(std::vector<FastBlock>& out) override { return store_.TakeFastBlocks(out); }
  bool WaitForFastBlock(std::uint64_t afterSerial, int timeoutMs) override {
    return store_.WaitForFastBlock(afterSerial, timeoutMs);
  }

 private:
  LiveStore& store_;
};

// At 1000 SPS the replies may lag their requests by this many blocks (half a second: a busy
// machine) before a block counts as lost.
inline constexpr int kFastBlocksInFlight = 50;
// The end of a 1000 SPS recording waits at most this long for the blocks already requested
// (the same half second); those that do not come count as lost.
inline constexpr int kEndWaitForBlocksMs = 500;

// The chart area's first page title; later pages are numbered after it.
inline constexpr TextSource kGraphTitle = VOLTARC_TEXT("Recording", "曲线图");

// One tab of the chart area (core model; the Qt chart draws it).
struct CurvePage {
  int number = 0;          // page n lives in the tab with id n + 1
  Text title;              // "曲线图" for page 0, "曲线图 N" after
  bool offline = false;    // filled from offline records
  std::uint64_t lostSamples = 0;  // samples the meter did not deliver (skipped on the time axis)
  std::shared_ptr<SeriesStore> store;  // null for page 0 (no series)
  ReadoutTexts readouts{};
  ChartAxes axes{};
  std::array<bool, kSeriesCount> visible{true, true, false, false, false, false};
  std::array<Text, kSeriesCount> names{
      VOLTARC_TEXT("Recording", "电压(Voltage)"),  VOLTARC_TEXT("Recording", "电流(Current)"),
      VOLTARC_TEXT("Recording", "功率(Power)"),    VOLTARC_TEXT("Recording", "容量(Capacity)"),
      VOLTARC_TEXT("Recording", "能量(Energy)"),   VOLTARC_TEXT("Recording", "温度(Temperature)")};
  Text leftAxisTitle = VOLTARC_TEXT("Recording", "伏特(Volt)");
};

// The pages of the main window. Page 0 exists from the start; at most 100 more can be
// created over the program's life (closing a page does not give its number back).
class CurvePageBook {
 public:
  static constexpr int kMaxPages = 100;
  explicit CurvePageBook(Text graphTitle = kGraphTitle);
  // Creates the next page with an empty SeriesStore, or nullptr at the limit.
  CurvePage* CreatePage();
  CurvePage* Find(int number);
  CurvePage* Newest();  // the page with the highest number still open
  int PageIndex() const { return pageIndex_; }
  // Tab close rule: page 0 never; the newest page not while recording (state not Idle).
  bool CanClose(int number, RecorderState state) const;
  bool Close(int number, RecorderState state);
  std::vector<int> Numbers() const;

 private:
  Text graphTitle_;
  int pageIndex_ = 0;
  std::map<int, std::unique_ptr<CurvePage>> pages_;
};

// User-facing effects of the recorder (UI thread only).
class RecorderView {
 public:
  virtual ~RecorderView() = default;
  virtual void ShowMessage(const Text& text, const Text& caption) = 0;  // no caption: the notice caption
  // What the recording controls show (the run/pause caption, the End button and the locks).
  virtual void ShowRecorderState(RecorderState state) = 0;
  virtual void SetRecordingActive(bool active) = 0;
  // The main window's meter settings and calibration buttons.
  virtual void EnableMaintenanceButtons(bool enabled) = 0;
  virtual void PanelChanged(const PanelSettings&) {}  // refresh the panel from its data
  virtual void PageCreated(CurvePage&) {}             // new tab, make it active
  virtual void PointsAppended(CurvePage&, std::size_t /*first*/, std::size_t /*count*/) {}
  virtual void AxesChanged(CurvePage&) {}
  virtual void ReadoutsChanged(CurvePage&) {}  // ReadoutBar::Draw
  virtual void SeriesChanged(CurvePage&) {}    // visibility, names, left-axis title
};

inline constexpr int kRefreshTimerId = 2;  // readout refresh and hand-over (the recorder's own timer)
inline constexpr int kRecordingPollMs = 200;

inline constexpr TextSource kPageLimitMessage = VOLTARC_TEXT("Recording", "创建曲线失败,超过了最大值,请退出软件再重新开始!");
inline constexpr TextSource kAutoEndCaption = VOLTARC_TEXT("Recording", "自动结束");

class Recorder final : public RecorderPort {
 public:
  struct Deps {
    MeterRequester& requester;
    LiveSource& live;
    TimerService& timers;     // the recorder's own timers (kRefreshTimerId)
    PollControl& poll;        // the lifecycle's poll, 200 ms while recording
    SamplingTimer& sampling;  // the sampling clock; its tick must call Tick()
    RecorderView& view;
    LogSink& log;
    const WallClock& clock;
    CurvePageBook& pages;
  };
  explicit Recorder(Deps deps);
  ~Recorder() override;

  // ---- UI thread ----
  PanelSettings& Panel() { return panel_; }  // RecordingControlPanel's fields; the GUI edits them
  void RunPause();                            // after CheckRunPause said ok
  void EndRecording();                        // End button, auto end, suspend
  void SetHighRefresh(bool on);
  void SetAbsoluteCurrent(bool on);
  // Off after start-up until a recording starts or the panel's toggle sets it (the panel's box alone does not).
  bool AbsoluteCurrent() const { return absoluteCurrent_.load(std::memory_order_relaxed); }
  // An accepted end-value edit: the recording uses it from its next check.
  void SetEndValues(double hours, double volts, double amps);
  void UpdateThirdCurve();
  // The journal each recording's points also go to (null: none). Only while Idle.
  void SetJournal(SampleJournal* journal) { journal_ = journal; }
  // Timer 2 fired: HandOver, then CheckAutoEnd.
  void OnRefreshTimer();
  // Moves every pending sample, once and in order, into the recording page's store;
  // re-ranges and refreshes the readouts. Returns the number of points handed over.
  std::size_t HandOver();
  void CheckAutoEnd();
  // The page of the current or last recording; null once its tab was closed.
  CurvePage* RecordingPage() { return RevalidatePage(); }
  RecordingTotals Totals() const;  // torn between two samples at worst, never lost
  int RateIndex() const override { return rateIndex_; }
  std::uint64_t SamplesAppended() const { return appended_.load(std::memory_order_acquire); }
  std::uint64_t SamplesHandedOver() const { return handedOver_; }
  // Samples that the meter did not deliver in time (the time axis skips them).
  std::uint64_t SamplesLost() const { return lost_.load(std::memory_order_acquire); }
  // Samples not recorded in this recording because the meter sent nothing new.
  std::uint64_t SkippedSamples() const { return skipped_.load(std::memory_order_relaxed); }
  int LowVoltageCount() const { return lowVoltageCount_; }
  int LowCurrentCount() const { return lowCurrentCount_; }

  // ---- RecorderPort (connection lifecycle, UI thread) ----
  RecorderState State() const override { return state_.load(std::memory_order_acquire); }
  void SetState(RecorderState state) override;
  void RestartTiming(int rateIndex) override;
  void StopTiming() override;
  void StopRecording() override { EndRecording(); }

  // ---- sampling thread ----
  // One sampling tick: live request (skipped while an export holds the lock), then the
  // append of 1 sample (rates 0-3) or of the 10 samples of a new fast block (rate 4).
  void Tick();
  // Time stamp (days) the next sample will get. Sampling thread, or while it is stopped.
  double TimeBase() const { return timeBase_; }
  // Where the recording's time 0 lies on the steady clock (seconds, the clock of report
  // arrivals), nothing before its first sample. Each published batch bounds it from above
  // (now minus the last sample's time); the least of these is the estimate, so a batch
  // that was late only tightens nothing. Any thread.
  std::optional<double> StartSteadySeconds() const {
    const double s = startSteady_.load(std::memory_order_acquire);
    if (std::isinf(s)) return std::nullopt;
    return s;
  }

  // ---- export worker ----
  // Held for a whole export: no live request is posted meanwhile (ticks skip it, never wait).
  std::unique_lock<std::mutex> LockForExport() { return std::unique_lock(recorderLock_); }

 private:
  void StartSampling();
  void StopSampling();
  void TakePending();  // swaps the pending chunks into taken_
  void TickFast(const SampleRate& rate, bool requested);
  void CollectRequestedBlocks();  // UI thread, sampling stopped: the blocks still on their way
  void SkipMissedTicks(const SampleRate& rate);  // ticks the sampling clock had to drop
  void AppendFastBlocks(const SampleRate& rate);  // blocks_, in order, then cleared
  void Publish(const RecordingPoint* points, int n);  // sampling thread: into the pending chunks
  void RefreshAfterHandOver();
  void Log(const Text& text);
  RecordingPoint MakeSample(double v, double i, double interval, const LiveMeasurement& m);

  void CheckJournal();
  void LogSkipped();  // UI thread

  Deps d_;
  PanelSettings panel_;
  SampleJournal* journal_ = nullptr;
  bool journalRunning_ = false;  // UI side
  std::atomic<RecorderState> state_{RecorderState::Idle};
  CurvePage* page_ = nullptr;
  int pageNumber_ = -1;
  // Drops page_ when the book no longer holds it (its tab was closed after the recording).
  CurvePage* RevalidatePage();
  int rateIndex_ = 0;            // set only while the sampling thread is stopped
  std::atomic<bool> absoluteCurrent_{false};
  double endTime_ = 1, endVoltage_ = 0.1, endCurrent_ = 0.1;
  int lowVoltageCount_ = 0, lowCurrentCount_ = 0;

  // Sampling-side state (written by Tick; by the UI only while sampling is stopped).
  bool firstSample_ = false;
  double timeBase_ = 0;
  std::uint64_t lastFastSerial_ = 0;
  std::uint64_t fastTicks_ = 0;   // 1000 SPS: ticks since the first block
  std::uint64_t fastBlocks_ = 0;  // blocks placed on the time axis (recorded or lost)
  std::vector<FastBlock> blocks_;
  std::uint64_t droppedTicksSeen_ = 0;  // the sampling clock's SkippedDeadlines() at the last look
  std::atomic<std::uint64_t> lost_{0};
  std::uint64_t lastLiveSerial_ = 0;
  int staleTicks_ = 0;
  std::atomic<std::uint64_t> skipped_{0};
  std::uint64_t skippedLogged_ = 0;  // UI side
  RecordingTotals totals_;                        // sampling-side copy
  std::atomic<double> capacity_{0}, energy_{0};   // published for the UI
  std::atomic<std::uint64_t> appended_{0};
  std::atomic<double> startSteady_{std::numeric_limits<double>::infinity()};

  std::mutex recorderLock_;

  // Pending samples in chunks of kPendingChunk (never reallocated-and-copied): appended by
  // Tick under pendingMutex_; HandOver holds the mutex only to swap the chunk list out.
  static constexpr std::size_t kPendingChunk = 4096;
  std::mutex pendingMutex_;
  std::vector<std::vector<RecordingPoint>> pending_;
  std::vector<std::vector<RecordingPoint>> taken_;  // UI side
  std::uint64_t handedOver_ = 0;
};

}  // namespace voltarc
