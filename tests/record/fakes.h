#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/record/recorder.h"

namespace voltarc::test {

struct FakeRequester : MeterRequester {
  std::atomic<int> live0{0}, live10{0};
  std::vector<int> rateWrites;  // UI thread only
  std::atomic<bool> accept{true};  // false: the link refuses (busy or closed)
  bool RequestLive(int index) override {
    (index == 10 ? live10 : live0).fetch_add(1);
    return accept.load();
  }
  bool WriteRateIndex(int idx) override {
    rateWrites.push_back(idx);
    return true;
  }
};

// Live values the test sets; Snapshot is thread-safe. Fast blocks queue as in LiveStore.
struct FakeLive : LiveSource {
  mutable std::mutex m;
  mutable LiveMeasurement value;
  // A meter that answers every request: each snapshot after the first reading is a new
  // reply (with the same values). Off: only Set() brings a new reply.
  bool answersEveryTick = true;
  std::vector<FastBlock> queued;
  LiveMeasurement Snapshot() const override {
    std::lock_guard lk(m);
    if (answersEveryTick && value.liveSerial != 0) ++value.liveSerial;
    return value;
  }
  std::size_t TakeFastBlocks(std::vector<FastBlock>& out) override {
    std::lock_guard lk(m);
    out.swap(queued);
    queued.clear();
    return out.size();
  }
  // What the meter does while the recorder waits for a block (nothing: the wait times out).
  std::function<void()> duringWait;
  int waits = 0;
  bool WaitForFastBlock(std::uint64_t afterSerial, int) override {
    ++waits;
    if (duringWait) duringWait();
    std::lock_guard lk(m);
    return value.fastBlockSerial > afterSerial;
  }
  void Set(double v, double i, std::int16_t rawTemp = 250) {
    std::lock_guard lk(m);
    value.values.voltage = v;
    value.values.current = i;
    value.rawTemperature = rawTemp;
    ++value.liveSerial;
  }
  void NewFastBlock(std::int16_t a, std::int16_t b) {
    std::lock_guard lk(m);
    value.fastBlockA.fill(a);
    value.fastBlockB.fill(b);
    value.fastGainV = 100000;
    value.fastGainI = 100000;
    value.fastOffsetI = 0;
    value.fastBlockState = 1;
    ++value.fastBlockSerial;
    FastBlock block;
    block.a = value.fastBlockA;
    block.b = value.fastBlockB;
    block.gainV = block.gainI = 100000;
    block.serial = value.fastBlockSerial;
    queued.push_back(block);
  }
};

struct FakeSampling : SamplingTimer {
  bool running = false;
  int period = 0;
  int starts = 0;
  std::uint64_t skipped = 0;  // deadlines a starved clock dropped
  std::uint64_t SkippedDeadlines() const override { return skipped; }
  void Start(int ms) override {
    running = true;
    period = ms;
    ++starts;
  }
  void Stop() override { running = false; }
  bool IsRunning() const override { return running; }
};

struct FakeView : RecorderView {
  std::vector<std::pair<Text, Text>> messages;
  std::vector<std::string> panel;  // what the recording controls were told
  std::vector<bool> buttons;
  void ShowMessage(const Text& t, const Text& c) override { messages.emplace_back(t, c); }
  void ShowRecorderState(RecorderState s) override { panel.push_back(std::string("shows ") + RecorderStateName(s)); }
  void SetRecordingActive(bool active) override { panel.push_back(active ? "recording active" : "recording ended"); }
  void EnableMaintenanceButtons(bool e) override { buttons.push_back(e); }
};

struct FakeLog : LogSink {
  std::vector<std::string> lines;
  void Append(const Text& t) override { lines.push_back(t.Chinese()); }
  void Clear() override { lines.clear(); }
};

struct FixedClock : WallClock {
  std::tm LocalNow() const override { std::tm t{}; t.tm_hour = 12; return t; }
};

struct FakePoll : PollControl {
  int period = 0;
  void SetPollPeriod(int ms) override { period = ms; }
};

// A recorder wired to fakes; tests drive Tick() and OnRefreshTimer() by hand.
struct Rig {
  FakeRequester requester;
  FakeLive live;
  ManualTimers timers;
  FakePoll poll;
  FakeSampling sampling;
  FakeView view;
  FakeLog log;
  FixedClock clock;
  CurvePageBook pages;
  Recorder rec{{requester, live, timers, poll, sampling, view, log, clock, pages}};
};

}  // namespace voltarc::test
