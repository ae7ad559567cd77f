// An end-to-end recording at 1000 SPS in real time, as `voltarc-cli --simulate record
// --rate 1000` runs it: the simulated meter behind the real link threads, the meter
// connection and its control loop, the sampling thread, the recorder and its journal.
// Once on an idle machine and once with two threads of our own spinning on the cores; a
// third idle run without the journal gives the journal's cost on the sampling tick.
//
// Counters (per run):
//   requests_sent / requests_refused  the recorder's requests and those the link refused
//   requests_unanswered               fast-block requests the link took, less the replies read
//   blocks_answered                   fast-block replies the reader thread read
//   blocks_recorded                   recorded samples / 10
//   blocks_left_at_stop               answered after the last tick (end of the recording)
//   blocks_missing                    answered, yet neither recorded nor left at the stop
//   lost_samples / lost_blocks        Recorder::SamplesLost() (the time axis skipped them)
//   holes                             steps between consecutive points other than 1 ms
//   axis_excess_ms                    time axis length less 1 ms per step (what the holes add)
//   tick_p99_us / tick_max_us         one sampling tick, wall time (preemption included)
//   tick_late_p99_ms                  how late ticks start against their deadline
//   reply_p50_ms / reply_p99_ms / reply_max_ms
//                                     link latency of a fast block: from the recorder's
//                                     request to the reader thread reading its reply
// Targets: blocks_missing 0, lost_samples 0, holes 0, in every run.
//
// VOLTARC_BENCH_SECONDS sets the length of each recording (default 60).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/runtime.h"
#include "core/link/protocol.h"
#include "core/record/link_requester.h"
#include "core/record/recorder.h"
#include "core/record/recording_journal.h"
#include "core/record/sampling_thread.h"
#include "platform/meter_transport.h"

namespace voltarc {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kDefaultSeconds = 60;
constexpr double kMaxSeconds = 3600;  // the longest recording at 1000 SPS
constexpr int kIdentifyTimeoutMs = 3000;
constexpr double kMsPerDay = 86400e3;
// A step further than this from 1 ms is a hole (the time axis accumulates in doubles).
constexpr double kStepToleranceMs = 0.01;

double RecordingSeconds() {
  const char* env = std::getenv("VOLTARC_BENCH_SECONDS");
  if (!env || !*env) return kDefaultSeconds;
  const std::string s(env);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v > 0) || v > kMaxSeconds) return -1;
  return v;
}

// Request times of fast blocks, taken in order by their replies: the link latency.
class LatencyBook {
 public:
  void Requested() {
    std::lock_guard lk(mutex_);
    pending_.push_back(Clock::now());
  }
  void Withdrawn() {  // the link refused the last request: no reply will come
    std::lock_guard lk(mutex_);
    if (!pending_.empty()) pending_.pop_back();
  }
  void Answered() {
    const auto now = Clock::now();
    std::lock_guard lk(mutex_);
    if (pending_.empty()) return;
    latencyMs_.push_back(std::chrono::duration<double, std::milli>(now - pending_.front()).count());
    pending_.pop_front();
  }
  std::vector<double> Latencies() const {
    std::lock_guard lk(mutex_);
    return latencyMs_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Clock::time_point> pending_;
  std::vector<double> latencyMs_;
};

// The simulated meter as the reader thread sees it: counts the fast-block replies read.
class CountingTransport final : public Transport {
 public:
  CountingTransport(std::unique_ptr<Transport> inner, LatencyBook& latency)
      : inner_(std::move(inner)), latency_(latency) {}
  std::vector<HidInterfaceInfo> Enumerate() override { return inner_->Enumerate(); }
  LinkStatus Open(const std::string& path) override { return inner_->Open(path); }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  LinkStatus Write(const proto::OutReport& report) override { return inner_->Write(report); }
  LinkResult<int> Read(proto::InReport& report, int timeoutMs) override {
    LinkResult<int> n = inner_->Read(report, timeoutMs);
    if (n.value_or(0) > 0 && IsFastBlockReply(report)) {
      fastBlocks_.fetch_add(1, std::memory_order_relaxed);
      latency_.Answered();
    }
    return n;
  }
  std::string ProductString() override { return inner_->ProductString(); }
  std::string ManufacturerString() override { return inner_->ManufacturerString(); }
  std::vector<HostEvent> TakeHostEvents() override { return inner_->TakeHostEvents(); }
  int HotplugPeriodMs() const override { return inner_->HotplugPeriodMs(); }
  bool ReportsOwnEvents() const override { return inner_->ReportsOwnEvents(); }

  std::uint64_t fastBlocks() const { return fastBlocks_.load(std::memory_order_relaxed); }

 private:
  static bool IsFastBlockReply(const proto::InReport& r) {
    return r[0] == proto::kAppReply &&
           (r[proto::kReplyCmdOffset] & proto::kReplyCmdMask) == std::uint8_t(proto::Cmd::BlockRead) &&
           proto::U16(r.data() + proto::kReplyAddrOffset) == proto::kAddrLive &&
           r[proto::kReplyIndexOffset] == std::uint8_t(proto::LiveIndex::FastBlock);
  }
  std::unique_ptr<Transport> inner_;
  LatencyBook& latency_;
  std::atomic<std::uint64_t> fastBlocks_{0};
};

// The CLI's requester, counting what the link refused.
class CountingRequester final : public MeterRequester {
 public:
  CountingRequester(MeterRequester& inner, LatencyBook& latency) : inner_(inner), latency_(latency) {}
  bool RequestLive(int index) override {
    const bool fast = index == int(proto::LiveIndex::FastBlock);
    if (fast) latency_.Requested();  // before the write: the reply may come first
    const bool ok = Count(inner_.RequestLive(index));
    if (fast && !ok) latency_.Withdrawn();
    if (ok && fast) fastAccepted_.fetch_add(1, std::memory_order_relaxed);
    return ok;
  }
  bool WriteRateIndex(int rateIndex) override { return Count(inner_.WriteRateIndex(rateIndex)); }
  std::uint64_t sent() const { return sent_.load(); }
  std::uint64_t refused() const { return refused_.load(); }
  std::uint64_t fastAccepted() const { return fastAccepted_.load(); }

 private:
  bool Count(bool ok) {
    sent_.fetch_add(1, std::memory_order_relaxed);
    if (!ok) refused_.fetch_add(1, std::memory_order_relaxed);
    return ok;
  }
  MeterRequester& inner_;
  LatencyBook& latency_;
  std::atomic<std::uint64_t> sent_{0}, refused_{0}, fastAccepted_{0};
};

struct QuietView final : RecorderView {
  void ShowMessage(const Text&, const Text&) override {}
  void ShowRecorderState(RecorderState) override {}
  void SetRecordingActive(bool) override {}
  void EnableMaintenanceButtons(bool) override {}
};

// Threads that keep cores busy for the life of the object.
class BusyThreads {
 public:
  explicit BusyThreads(int n) {
    for (int i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        std::uint64_t x = 0;
        while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++x);
      });
  }
  ~BusyThreads() {
    stop_.store(true);
    for (auto& t : threads_) t.join();
  }
  BusyThreads(const BusyThreads&) = delete;
  BusyThreads& operator=(const BusyThreads&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// A private data folder for the journal, removed with the object.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "voltarc-bench-XXXXXX").string();
    if (mkdtemp(name.data())) path = name;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, std::size_t(std::ceil(q * double(v.size()))) - 1);
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
  return v[k];
}

// Args: busy threads, journal on (1) or off (0).
void BM_RecordLink1000Sps(benchmark::State& state) {
  const int busy = int(state.range(0));
  const bool withJournal = state.range(1) != 0;
  const double seconds = RecordingSeconds();
  if (seconds <= 0) {
    state.SkipWithError("VOLTARC_BENCH_SECONDS must be a number of seconds above 0 and at most 3600");
    return;
  }
  TempFolder folder;
  if (folder.path.empty()) {
    state.SkipWithError("cannot create a temporary folder for the journal");
    return;
  }

  sim::Scenario scenario;
  scenario.voltage = 5;
  scenario.current = 2;
  TransportOptions choice;
  choice.simulate = true;
  choice.scenario = scenario;
  MeterTransport made = MakeMeterTransport(choice);
  LatencyBook latency;
  auto counting = std::make_unique<CountingTransport>(std::move(made.transport), latency);
  CountingTransport& wire = *counting;
  cli::GlobalOptions options;
  options.simulate = true;
  options.scenario = scenario;

  BusyThreads load(busy);
  cli::Runtime rt(options, std::move(counting));
  rt.Start();
  if (!rt.link().connected() ||
      !rt.RunUntil([&] { return rt.session().mode() == LinkMode::Online && rt.liveStore().Snapshot().liveSerial > 0; },
                   kIdentifyTimeoutMs)) {
    state.SkipWithError("the simulated meter was not identified");
    return;
  }

  LinkRequester link(rt.link());
  CountingRequester requester(link, latency);
  LiveStoreSource live(rt.liveStore());
  QuietView view;
  CurvePageBook pages;
  RecordingJournal journal({folder.path, /*removeWhenKept=*/true}, rt.clock());

  // Tick work and lateness, kept by the sampling thread only (read after it stopped).
  std::vector<double> tickUs, lateMs;
  tickUs.reserve(std::size_t(seconds * 1000) + 1000);
  lateMs.reserve(tickUs.capacity());
  Recorder* recorderPtr = nullptr;
  SamplingThread sampling([&](SamplingThread::Clock::time_point scheduled) {
    const auto t0 = Clock::now();
    recorderPtr->Tick();
    const auto t1 = Clock::now();
    if (tickUs.size() < tickUs.capacity()) {
      tickUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      lateMs.push_back(std::chrono::duration<double, std::milli>(t0 - scheduled).count());
    }
  });
  auto recorderTimers = rt.MakeTimers([&](int id) {
    if (id == kRefreshTimerId) recorderPtr->OnRefreshTimer();
  });
  Recorder recorder({requester, live, *recorderTimers, rt.session(), sampling, view, rt.log(), rt.clock(), pages});
  recorderPtr = &recorder;
  if (withJournal) recorder.SetJournal(&journal);
  rt.session().SetRecorder(&recorder);
  PanelSettings& panel = recorder.Panel();
  panel.displayMode = DisplayMode::Static;
  panel.rateIndex = kFastRateIndex;
  panel.endVoltage = 0;
  panel.endCurrent = 0;
  panel.endTimeHours = 1;  // the run's own clock ends it
  recorder.SetEndValues(panel.endTimeHours, panel.endVoltage, panel.endCurrent);

  for (auto _ : state) {
    recorder.RunPause();
    rt.RunUntil([&] { return recorder.State() == RecorderState::Idle; }, int(std::lround(seconds * 1000)));
    if (recorder.State() != RecorderState::Idle) recorder.EndRecording();
  }
  rt.session().SetRecorder(nullptr);
  // The reader has stopped: every reply it read is counted and in the live store.
  rt.Stop();
  std::vector<FastBlock> left;
  rt.liveStore().TakeFastBlocks(left);

  const CurvePage* page = recorder.RecordingPage();
  std::vector<double> times;
  if (page && page->store) {
    times.resize(page->store->Count());
    page->store->ReadTime(0, times.size(), times.data());
  }
  std::uint64_t holes = 0;
  double maxStepMs = 0, excessMs = 0;
  for (std::size_t k = 1; k < times.size(); ++k) {
    const double stepMs = (times[k] - times[k - 1]) * kMsPerDay;
    maxStepMs = std::max(maxStepMs, stepMs);
    if (std::abs(stepMs - 1.0) > kStepToleranceMs) ++holes;
    excessMs += stepMs - 1.0;
  }

  const std::uint64_t answered = wire.fastBlocks();
  const std::uint64_t recorded = recorder.SamplesAppended() / kFastSamplesUsed;
  const std::uint64_t leftAtStop = left.size();
  const std::int64_t missing = std::int64_t(answered) - std::int64_t(recorded) - std::int64_t(leftAtStop);
  auto& c = state.counters;
  c["seconds"] = seconds;
  c["requests_sent"] = double(requester.sent());
  c["requests_refused"] = double(requester.refused());
  c["requests_unanswered"] = double(std::int64_t(requester.fastAccepted()) - std::int64_t(answered));
  c["blocks_answered"] = double(answered);
  c["blocks_recorded"] = double(recorded);
  c["blocks_left_at_stop"] = double(leftAtStop);
  c["blocks_missing"] = double(missing);
  c["blocks_dropped_by_queue"] = double(rt.liveStore().droppedBlocks());
  c["lost_samples"] = double(recorder.SamplesLost());
  c["lost_blocks"] = double(recorder.SamplesLost() / kFastSamplesUsed);
  c["points"] = double(times.size());
  c["holes"] = double(holes);
  c["max_step_ms"] = maxStepMs;
  c["axis_excess_ms"] = excessMs;
  c["tick_p99_us"] = Percentile(tickUs, 0.99);
  c["tick_max_us"] = tickUs.empty() ? 0 : *std::max_element(tickUs.begin(), tickUs.end());
  c["tick_late_p99_ms"] = Percentile(lateMs, 0.99);
  c["ticks_skipped"] = double(sampling.SkippedDeadlines());
  const std::vector<double> replyMs = latency.Latencies();
  c["reply_p50_ms"] = Percentile(replyMs, 0.5);
  c["reply_p99_ms"] = Percentile(replyMs, 0.99);
  c["reply_max_ms"] = replyMs.empty() ? 0 : *std::max_element(replyMs.begin(), replyMs.end());

  std::string verdict;
  if (missing != 0) verdict += " blocks_missing";
  if (recorder.SamplesLost() != 0) verdict += " lost_samples";
  if (holes != 0) verdict += " holes";
  if (times.empty()) verdict += " nothing_recorded";
  state.SetLabel(verdict.empty() ? "targets met" : "TARGET MISSED:" + verdict);
}
BENCHMARK(BM_RecordLink1000Sps)
    ->ArgNames({"busy_threads", "journal"})
    ->Args({0, 1})
    ->Args({2, 1})
    ->Args({0, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace voltarc
