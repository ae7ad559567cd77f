// Recording fakes of the views and receivers the lifecycle talks to.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/link/live.h"
#include "core/link/ports.h"
#include "core/link/receivers.h"
#include "core/link/router.h"

namespace voltarc::testing {

// A report on its way as the link takes it: parsed once, into the live store (the reader
// thread's part), then through the router (the control thread's part).
inline void Deliver(LiveStore& live, ReplyRouter& router, const proto::InReport& report) {
  // A reply that fails to parse is dropped before either step; the live store always sees a reply
  // before its receivers do.
  if (const auto reply = ReplyView::Parse(report)) {
    live.OnReply(*reply);
    router.Route(*reply);
  }
}

struct FixedClock final : WallClock {
  // Always answers 13:45:07 with every other field zero, which is why the expected log lines begin
  // with that time.
  std::tm LocalNow() const override {
    std::tm t{};
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 7;
    return t;
  }
};

struct RecordingLog final : LogSink {
  // Keeps only the Chinese form of each text, so log lines are compared in Chinese; Clear appends
  // the marker "<clear>" instead of emptying lines, so its place in the sequence can be checked.
  void Append(const Text& t) override { lines.push_back(t.Chinese()); }
  void Clear() override { lines.push_back("<clear>"); }
  // Counts exact matches only; a line differing in its time or line ending does not count.
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
  std::vector<std::string> lines;
};

// Keeps the latest value each setter received; enabled maps each action to its last state, and
// updateChecks counts requests.
struct RecordingView final : MainView {
  void SetConnectedStatus(bool c) override { connected = c; }
  void SetDeviceInfo(const std::string& t) override { deviceInfo = t; }
  void EnableAction(MainAction b, bool e) override { enabled[b] = e; }
  void SetTitle(const std::string& t) override { title = t; }
  void StartUpdateCheck() override { ++updateChecks; }
  bool connected = false;
  std::string deviceInfo, title;
  std::map<MainAction, bool> enabled;
  int updateChecks = 0;
};

struct FakeControlPage final : ControlPageReceiver {
  int RateIndex() const override { return rate; }
  // rateSets counts every call, even one that repeats the current value, so tests can tell a
  // repeated refresh from no call at all.
  void SetRateIndex(int r) override {
    rate = r;
    ++rateSets;
  }
  // Each control-page call is recorded as a readable event string, so the order of calls can be
  // compared as a list.
  void ShowRecorderState(RecorderState s) override { events.push_back(std::string("shows ") + RecorderStateName(s)); }
  void SetMeterReady(bool ready) override { events.push_back(ready ? "meter ready" : "meter gone"); }
  void SetRecordingActive(bool active) override { events.push_back(active ? "recording active" : "recording ended"); }
  int rate = 0;
  int rateSets = 0;
  std::vector<std::string> events;
};

struct FakeRecorder final : RecorderPort {
  RecorderState State() const override { return state; }
  int RateIndex() const override { return ownRate; }
  void SetState(RecorderState s) override { state = s; }
  void RestartTiming(int rateIndex) override { restarts.push_back(rateIndex); }
  void StopTiming() override { ++stops; }
  // Puts the state back to Idle and counts the end; RestartTiming keeps each rate index in order,
  // and StopTiming only counts.
  void StopRecording() override {
    state = RecorderState::Idle;
    ++ended;
  }
  RecorderState state = RecorderState::Idle;
  int ownRate = 0;
  std::vector<int> restarts;
  int stops = 0, ended = 0;
};

// Names every call it gets, so routing tests compare one string list.
struct Journal {
  std::vector<std::string> calls;
};

// Link events as a journal.
struct JListener final : LinkListener {
  // Holds a reference, so the Journal must outlive the listener; in the dispatch Harness j is
  // declared before listener.
  explicit JListener(Journal& j) : j(j) {}
  void OnMeterConnected(bool boot) override { j.calls.push_back(boot ? "connected.boot" : "connected.app"); }
  void OnMeterDisconnected() override { j.calls.push_back("disconnected"); }
  void OnFirmwareKnown() override { j.calls.push_back("firmware known"); }
  void OnIdentificationDone(bool identified) override {
    j.calls.push_back(identified ? "identified" : "identification done, meter gone");
  }
  Journal& j;
};

}  // namespace voltarc::testing
