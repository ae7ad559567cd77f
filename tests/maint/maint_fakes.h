// Fakes and helpers shared by the maintenance tests: replies as the meter sends them, recording views,
// and a loop that connects a logic object to the simulated meter's configuration memory.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/link/frame.h"
#include "core/link/reply_builder.h"
#include "core/link/router.h"
#include "core/link/sender.h"
#include "core/maint/calibration_logic.h"
#include "core/maint/meter_settings_logic.h"
#include "core/sim/sim_config_memory.h"

namespace voltarc::maint::test {

inline proto::InReport MakeReply(proto::Cmd cmd, std::uint16_t address, std::uint8_t index) {
  return ReplyBuilder(cmd, address, index);
}
inline ReplyView View(const proto::InReport& r) { return *ReplyView::Parse(r); }

// Hands a reply to a feature the way the link does: through the rows it registers, so a
// reply no row of the feature takes reaches none of its handlers.
template <class Feature>
void Deliver(Feature& feature, const proto::InReport& report) {
  ReplyRouter router;
  const auto registrations = feature.RegisterReplies(router);
  router.Route(View(report));
}
inline proto::InReport RegisterAck(proto::Reg reg, std::uint8_t value) {
  return RegisterReply(std::uint16_t(reg), proto::kRegWrite, value);
}

struct Box {
  Text text, caption;
};

struct FakeCalView final : CalibrationView {
  std::map<CalField, std::string> shown;
  std::vector<Box> boxes;
  std::vector<CalField> focused;
  bool buttons = false, apply = false, closed = false, backupShown = false;
  Text status;
  Rgb colour;
  void ShowValue(CalField f, const std::string& t) override { shown[f] = t; }
  void ShowBox(const Text& t, const Text& c) override { boxes.push_back({t, c}); }
  void FocusEdit(CalField f) override { focused.push_back(f); }
  void EnableCalibrationButtons(bool on) override { buttons = on; }
  void EnableApply(bool on) override { apply = on; }
  void SetStatus(const Text& t, Rgb c) override {
    status = t;
    colour = c;
  }
  void ShowBackupOption(bool on) override { backupShown = on; }
  void Close() override { closed = true; }
};

struct FakeSettingsView final : MeterSettingsView {
  SettingsDisplay display;
  std::array<std::string, kGroupCount> lines;
  std::vector<Box> boxes;
  std::vector<ReadoutRequest> readouts;
  Text recordButton = kTextStartRecording, resetStatus;
  Rgb resetColour;
  int progressRange = -1, progressSteps = 0, sequences = 0, selectedLine = -1;
  bool closed = false, lastSequenceComplete = false;
  void ShowSettings(const SettingsDisplay& d) override { display = d; }
  void SetGroupLines(const std::array<std::string, kGroupCount>& l) override { lines = l; }
  void SetGroupLine(int g, const std::string& l) override {
    lines[std::size_t(g)] = l;
    selectedLine = g;
  }
  void SetRecordButtonText(const Text& t) override { recordButton = t; }
  void SetResetStatus(const Text& t, Rgb c) override {
    resetStatus = t;
    resetColour = c;
  }
  void ShowBox(const Text& t, const Text& c) override { boxes.push_back({t, c}); }
  void SetProgressRange(int p) override {
    progressRange = p;
    progressSteps = 0;
  }
  void StepProgress() override { ++progressSteps; }
  void StartReadout(const ReadoutRequest& r) override { readouts.push_back(r); }
  void Close() override { closed = true; }
  void SequenceDone(bool complete) override {
    ++sequences;
    lastSequenceComplete = complete;
  }
};

// A sender whose frames reach the simulated configuration memory; its replies are routed
// when the test pumps. Writes complete at once.
class SimLoop final : public MeterSender {
 public:
  explicit SimLoop(sim::SimConfigMemory& peer) : peer_(peer) {}
  bool connected() const override { return connected_; }
  bool writePending() const override { return false; }
  LinkResult<int> SendCommand(std::uint8_t cmd, std::uint16_t address, std::span<const std::uint8_t> payload,
                          WriteDone done = {}) override {
    if (!connected_) return MakeLinkError(LinkErrorKind::Closed);
    BuiltFrame f;
    if (!BuildAppFrame(cmd, address, payload, f)) return MakeLinkError(LinkErrorKind::Protocol);
    sent.push_back(f.report);
    std::vector<proto::InReport> out;
    peer_.Handle(f.report, nowMs, out);
    for (auto& r : out) replies_.push_back(r);
    if (done) done(Done{});
    return f.len + 4;
  }
  LinkResult<int> SendBootCommand(std::uint8_t, std::span<const std::uint8_t>, WriteDone = {}) override {
    return MakeLinkError(LinkErrorKind::Protocol);
  }
  // Routes every reply waiting (and those their handlers cause).
  int Pump() {
    int n = 0;
    while (!replies_.empty()) {
      auto r = replies_.front();
      replies_.pop_front();
      if (auto v = ReplyView::Parse(r)) router.Route(*v);
      ++n;
    }
    return n;
  }
  // Advances the clock 1 ms at a time, pumping after each step.
  void Run(ManualTimers& timers, int ms) {
    for (int k = 0; k < ms; ++k) {
      ++nowMs;
      timers.Advance(1);
      Pump();
    }
  }
  ReplyRouter router;
  std::vector<proto::OutReport> sent;
  std::int64_t nowMs = 0;
  bool connected_ = true;

 private:
  sim::SimConfigMemory& peer_;
  std::deque<proto::InReport> replies_;
};

}  // namespace voltarc::maint::test
