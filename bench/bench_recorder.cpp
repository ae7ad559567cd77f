// (a) One simulated hour at 1000 samples per second through Recorder::Tick and the
// hand-over into the page's SeriesStore (driven by Tick(), not real time). In-process only:
// a fake source hands a new block to every tick, so this measures memory and hand-over
// cost, not the link (refused requests, late or lost replies are invisible here).
// (b) The sampling tick's work with and without the crash-safe journal.
// (c) Tick jitter of SamplingThread at 1 ms over real time, against a naive relative
// sleep_for loop measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/record/recorder.h"
#include "core/record/recording_journal.h"
#include "core/record/sampling_thread.h"

namespace voltarc {
namespace {

struct NullRequester : MeterRequester {
  bool RequestLive(int) override { return true; }
  bool WriteRateIndex(int) override { return true; }
};
// Each tick after a "reply" finds one new fast block queued, as the meter's replies would
// leave it. In-process only: this does not exercise the link.
struct BlockLive : LiveSource {
  mutable LiveMeasurement m;
  std::vector<FastBlock> queued;
  LiveMeasurement Snapshot() const override { return m; }
  std::size_t TakeFastBlocks(std::vector<FastBlock>& out) override {
    out.swap(queued);
    queued.clear();
    return out.size();
  }
  void NextBlock(int k) {
    FastBlock b;
    for (int i = 0; i < kFastBlockSamples; ++i) {
      b.a[std::size_t(i)] = std::int16_t(4000 + (k + i) % 50);
      b.b[std::size_t(i)] = std::int16_t(4000 - (k + i) % 70);
    }
    b.gainV = b.gainI = 100000;
    b.serial = ++m.fastBlockSerial;
    queued.push_back(b);
  }
};
struct NoSampling : SamplingTimer {
  void Start(int) override {}
  void Stop() override {}
  bool IsRunning() const override { return false; }
};
struct NullView : RecorderView {
  void ShowMessage(const Text&, const Text&) override {}
  void ShowRecorderState(RecorderState) override {}
  void SetRecordingActive(bool) override {}
  void EnableMaintenanceButtons(bool) override {}
};
struct NullPoll : PollControl {
  void SetPollPeriod(int) override {}
};
struct NullLog : LogSink {
  void Append(const Text&) override {}
  void Clear() override {}
};

void BM_OneHourAt1000Sps(benchmark::State& state) {
  const int ticksPerHour = 3600 * 100;  // 10 ms ticks, 10 samples each
  const int handOverEvery = state.range(0) / 10;  // refresh period in ms / tick period
  for (auto _ : state) {
    NullRequester req;
    BlockLive live;
    ManualTimers timers;
    NullPoll poll;
    NoSampling sampling;
    NullView view;
    NullLog log;
    SystemWallClock clock;
    CurvePageBook pages;
    Recorder rec({req, live, timers, poll, sampling, view, log, clock, pages});
    rec.Panel().rateIndex = 4;
    rec.Panel().endTimeHours = 1;
    rec.RunPause();
    for (int k = 0; k < ticksPerHour; ++k) {
      live.NextBlock(k);
      rec.Tick();
      if ((k + 1) % handOverEvery == 0) rec.OnRefreshTimer();
    }
    rec.HandOver();
    const auto& st = *rec.RecordingPage()->store;
    const double appended = double(rec.SamplesAppended());
    state.counters["samples"] = appended;
    state.counters["samples_lost"] = appended - double(st.Count());
    state.counters["store_bytes_per_sample"] = double(st.MemoryBytes()) / double(st.Count());
    state.counters["raw_bytes_per_sample"] = double(sizeof(RecordingPoint));
    rec.EndRecording();
  }
  state.SetLabel("in-process, fake blocks every tick: does not exercise the link");
  state.SetItemsProcessed(state.iterations() * std::int64_t(ticksPerHour) * 10);
}
// Refresh at 1000 ms (normal) and 25 ms (high refresh is refused at 1000 SPS, kept as a
// stress of the hand-over), plus a UI stalled for 60 s between hand-overs.
BENCHMARK(BM_OneHourAt1000Sps)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Tick work (request, block conversion, append; the journal's copy when on), p50/p99 in us.
void BM_TickWorkJournal(benchmark::State& state) {
  const bool withJournal = state.range(0) != 0;
  for (auto _ : state) {
    NullRequester req;
    BlockLive live;
    ManualTimers timers;
    NoSampling sampling;
    NullView view;
    NullLog log;
    SystemWallClock clock;
    CurvePageBook pages;
    const auto folder = std::filesystem::temp_directory_path() / "voltarc-bench-journal";
    RecordingJournal journal({folder}, clock);
    NullPoll poll;
    Recorder rec({req, live, timers, poll, sampling, view, log, clock, pages});
    if (withJournal) rec.SetJournal(&journal);
    rec.Panel().rateIndex = 4;
    rec.RunPause();
    const int ticks = 60 * 100;  // one minute of 10 ms ticks
    std::vector<double> us;
    us.reserve(std::size_t(ticks));
    for (int k = 0; k < ticks; ++k) {
      live.NextBlock(k);
      const auto t0 = std::chrono::steady_clock::now();
      rec.Tick();
      us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      if ((k + 1) % 100 == 0) rec.OnRefreshTimer();
    }
    rec.EndRecording();
    std::sort(us.begin(), us.end());
    state.counters["tick_p50_us"] = us[us.size() / 2];
    state.counters["tick_p99_us"] = us[us.size() * 99 / 100];
    state.counters["tick_max_us"] = us.back();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  state.SetLabel(withJournal ? "with journal" : "without journal");
}
BENCHMARK(BM_TickWorkJournal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

struct Jitter {
  double p50, p99, max;
};
Jitter Summarise(std::vector<double> lateUs) {
  std::sort(lateUs.begin(), lateUs.end());
  auto at = [&](double q) { return lateUs[std::size_t(q * double(lateUs.size() - 1))]; };
  return {at(0.5), at(0.99), lateUs.back()};
}

// Lateness of every tick against the ideal schedule start + k * 1 ms.
void BM_TickJitter1ms(benchmark::State& state) {
  const int ticks = int(state.range(0));
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    // Absolute deadlines (SamplingThread).
    std::vector<double> late;
    late.reserve(std::size_t(ticks));
    std::atomic<int> n{0};
    SamplingThread th([&](Clock::time_point scheduled) {
      if (n.load() < ticks) {
        late.push_back(std::chrono::duration<double, std::micro>(Clock::now() - scheduled).count());
        n.fetch_add(1);
      }
    });
    th.Start(1);
    while (n.load() < ticks) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    th.Stop();
    const Jitter a = Summarise(late);
    // Cumulative drift of the schedule itself is zero by construction; drift of the naive
    // loop is the lateness of its last tick against start + k * 1 ms.
    // Naive baseline: relative sleep_for(1 ms) after each tick.
    std::vector<double> naive;
    naive.reserve(std::size_t(ticks));
    const auto start = Clock::now();
    for (int k = 1; k <= ticks; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      naive.push_back(std::chrono::duration<double, std::micro>(
                          Clock::now() - (start + std::chrono::milliseconds(k))).count());
    }
    const double naiveDriftUs = naive.back();
    std::vector<double> naiveStep(naive.size());
    for (std::size_t k = 0; k < naive.size(); ++k)
      naiveStep[k] = k ? naive[k] - naive[k - 1] : naive[0];  // lateness added per tick
    const Jitter b = Summarise(naiveStep);
    state.counters["abs_p50_us"] = a.p50;
    state.counters["abs_p99_us"] = a.p99;
    state.counters["abs_max_us"] = a.max;
    state.counters["abs_drift_end_us"] = late.back();
    state.counters["naive_step_p50_us"] = b.p50;
    state.counters["naive_step_p99_us"] = b.p99;
    state.counters["naive_step_max_us"] = b.max;
    state.counters["naive_drift_end_us"] = naiveDriftUs;
    state.counters["drift_ratio_naive_over_abs"] = naiveDriftUs / std::max(1.0, late.back());
  }
}
BENCHMARK(BM_TickJitter1ms)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace voltarc

