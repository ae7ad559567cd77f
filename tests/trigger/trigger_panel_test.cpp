/*
 * Drives TriggerPanel with a recording sender, manual timers and a fake view, and plays the meter
 * by routing register replies through the router. Each test calls panel actions, feeds the replies
 * the meter would give and advances the timers. It then checks the register frames sent, the
 * controls last shown and the view's notifications. Shared helpers detect a QC-class charger with
 * chosen answers and activate a protocol; parameterised suites tabulate detection results,
 * protocol activation, interval edits and the level writes of each automatic pattern.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/link/ports.h"
#include "core/link/reply_builder.h"
#include "core/link/router.h"
#include "core/trigger/trigger_panel.h"
#include "tests/support/recording_sender.h"

namespace voltarc::trigger {
namespace {

using C = TriggerControl;

// Records what the panel shows: the last controls and how many times controls were shown, notices,
// level writes, and the protocols tried or refused.
struct FakeView final : TriggerView {
  void ShowControls(const TriggerControls& c) override { shown = c; ++shows; }
  void ShowNotice(const Text& text) override { notices.push_back(text); }
  void LevelWritten(TriggerReg reg, std::uint8_t value) override { levels.push_back({reg, value}); }
  void ProtocolTried(Protocol p, bool answered) override { tried.push_back({p, answered}); }
  void ProtocolRefused(Protocol p) override { refused.push_back(p); }
  TriggerControls shown;
  std::vector<std::pair<Protocol, bool>> tried;
  std::vector<Protocol> refused;
  int shows = 0;
  std::vector<Text> notices;
  struct Level {
    TriggerReg reg;
    std::uint8_t value;
  };
  std::vector<Level> levels;
};

// A register frame as sent: address, operation and value.
struct RegFrame {
  std::uint16_t reg;
  std::uint8_t op;
  std::uint8_t value;
  bool operator==(const RegFrame&) const = default;
};
// The address and op print in hex, the value in decimal.
std::ostream& operator<<(std::ostream& os, const RegFrame& f) {
  return os << std::hex << "{0x" << f.reg << " op " << int(f.op) << " value " << std::dec << int(f.value) << "}";
}

// Qualified call to the library builder of the same name, not to this function; the parse is taken
// as succeeding.
ReplyView RegisterReply(std::uint16_t reg, std::uint8_t op, std::uint8_t value) {
  return *ReplyView::Parse(voltarc::RegisterReply(reg, op, value));
}

class TriggerPanelTest : public ::testing::Test {
 protected:
  // Timer ticks go to the panel, and the panel's reply handlers join the router before any test
  // routes a reply.
  TriggerPanelTest() {
    timers.SetHandler([this](int id) { panel.OnTimer(id); });
    panel.RegisterReplies(router);
  }

  // Decodes each recorded frame: byte 2 must be the register-access command, bytes 3 and 4 hold
  // the address, byte 5 the op and byte 6 the value.
  std::vector<RegFrame> Sent() const {
    std::vector<RegFrame> v;
    for (const auto& f : sender.sent) {
      EXPECT_EQ(f[2], std::uint8_t(proto::Cmd::RegisterAccess));
      v.push_back({proto::U16(f.data() + 3), f[5], f[6]});
    }
    return v;
  }
  // Gives an all-zero frame when nothing was sent, so comparisons fail instead of reading past the
  // end.
  RegFrame LastSent() const { return Sent().empty() ? RegFrame{} : Sent().back(); }
  void Reply(TriggerReg reg, std::uint8_t op, std::uint8_t value) {
    router.Route(RegisterReply(std::uint16_t(reg), op, value));
  }
  // Detects a QC-class charger that answers `speaks` when each protocol is tried.
  void DetectAnswering(std::vector<Protocol> speaks) {
    panel.Detect();
    Reply(TriggerReg::Detect, proto::kRegWrite, kDetectStarted);
    Reply(TriggerReg::Detect, proto::kRegRead, kQcClassFound);
    while (panel.trying()) {
      // While trying, the panel's last frame is the select write whose value is the protocol
      // number, so the reply either names that protocol when it is spoken or reports failure.
      const Protocol p = Protocol(LastSent().value);
      const bool yes = std::find(speaks.begin(), speaks.end(), p) != speaks.end();
      Reply(TriggerReg::Select, proto::kRegRead, yes ? std::uint8_t(p) : kSelectFailed);
    }
  }
  // Selects `p` and lets the meter acknowledge it as active.
  void Activate(Protocol p) {
    panel.SelectProtocol(p);
    // An accepted write makes the protocol active without polling.
    Reply(TriggerReg::Select, proto::kRegWrite, kSelectAccepted);
  }
  std::vector<int> LevelValues() const {
    std::vector<int> v;
    for (const auto& l : view.levels) v.push_back(l.value);
    return v;
  }

  // Declared before panel, which takes them by reference in its initialiser.
  testing::RecordingSender sender;
  ManualTimers timers;
  FakeView view;
  ReplyRouter router;
  TriggerPanel panel{sender, timers, view};
};

// The detect and select register addresses as they appear in sent frames.
constexpr std::uint16_t kDetect = 0xB150, kSelect = 0xB153;

TEST_F(TriggerPanelTest, QcClassDetectionSequence) {
  panel.Detect();
  // Starting detection writes value 9 with op 1 to the detect register; the detect button stays
  // enabled until the meter confirms the start.
  EXPECT_EQ(LastSent(), (RegFrame{kDetect, 1, 9}));
  EXPECT_EQ(panel.protocol(), Protocol::DetectingQcClass);
  EXPECT_TRUE(view.shown[C::DetectQcClass].enabled);

  // Once the start is confirmed, both detect buttons are disabled and a poll runs every 1000 ms.
  Reply(TriggerReg::Detect, proto::kRegWrite, kDetectStarted);
  EXPECT_FALSE(view.shown[C::DetectQcClass].enabled);
  EXPECT_FALSE(view.shown[C::DetectSfcp].enabled);
  EXPECT_EQ(timers.PeriodOf(kDetectPollTimer), 1000);

  timers.Advance(1000);
  // Each poll uses op 3 on the same register with the same value.
  EXPECT_EQ(LastSent(), (RegFrame{kDetect, 3, 9}));
  Reply(TriggerReg::Detect, proto::kRegRead, kDetectBusy);
  // A busy reply counts one toward the limit; the next tick sends a third frame, the start plus
  // two polls.
  EXPECT_EQ(panel.pollCounter(), 1);
  timers.Advance(1000);
  EXPECT_EQ(Sent().size(), 3u);

  // The class is found: each of its protocols is tried before any is offered.
  Reply(TriggerReg::Detect, proto::kRegRead, kQcClassFound);
  // Finding the class ends detection polling and begins trying with a select write of 1 for QC2,
  // while every protocol control stays off.
  EXPECT_FALSE(timers.IsRunning(kDetectPollTimer));
  EXPECT_TRUE(panel.trying());
  EXPECT_EQ(LastSent(), (RegFrame{kSelect, 1, 1}));
  for (C c : {C::Qc2, C::Qc3, C::Fcp, C::Scp, C::Afc}) EXPECT_FALSE(view.shown[c].enabled) << int(c);
  EXPECT_FALSE(view.shown[C::DetectQcClass].enabled);
  // QC2.0: busy, then active.
  Reply(TriggerReg::Select, proto::kRegWrite, kSelectBusy);
  // A busy answer starts 100 ms select polls; each poll uses op 3 and value 1, here and below for
  // SCP alike.
  timers.Advance(100);
  EXPECT_EQ(LastSent(), (RegFrame{kSelect, 3, 1}));
  Reply(TriggerReg::Select, proto::kRegRead, kSelectBusy);
  // The protocol's own number read back means it answered; the next protocol is written at once.
  Reply(TriggerReg::Select, proto::kRegRead, std::uint8_t(Protocol::Qc2));
  // QC3.0: accepted at once.
  EXPECT_EQ(LastSent(), (RegFrame{kSelect, 1, 2}));
  Reply(TriggerReg::Select, proto::kRegWrite, kSelectAccepted);
  // FCP: refused.
  EXPECT_EQ(LastSent(), (RegFrame{kSelect, 1, 3}));
  Reply(TriggerReg::Select, proto::kRegRead, kSelectFailed);
  // SCP: never answers; after twelve polls it counts as not spoken.
  EXPECT_EQ(LastSent(), (RegFrame{kSelect, 1, 4}));
  // After 1200 ms of silence the last frame is still a poll; one more 100 ms tick gives up on SCP
  // and moves on to AFC.
  timers.Advance(1200);
  EXPECT_EQ(LastSent(), (RegFrame{kSelect, 3, 1}));
  timers.Advance(100);
  // AFC: refused.
  EXPECT_EQ(LastSent(), (RegFrame{kSelect, 1, 5}));
  // The alternate failure value ends the try just as kSelectFailed does.
  Reply(TriggerReg::Select, proto::kRegRead, kSelectFailedAlt);
  EXPECT_FALSE(panel.trying());
  EXPECT_FALSE(timers.IsRunning(kSelectPollTimer));
  // Answers made while trying go to ProtocolTried; afterwards only the answered protocols are
  // enabled, and nothing counts as refused.
  EXPECT_EQ(view.tried, (std::vector<std::pair<Protocol, bool>>{
                            {Protocol::Qc2, true}, {Protocol::Qc3, true}, {Protocol::Fcp, false},
                            {Protocol::Scp, false}, {Protocol::Afc, false}}));
  EXPECT_TRUE(view.shown[C::Qc2].enabled);
  EXPECT_TRUE(view.shown[C::Qc3].enabled);
  for (C c : {C::Fcp, C::Scp, C::Afc}) EXPECT_FALSE(view.shown[c].enabled) << int(c);
  EXPECT_TRUE(view.shown[C::DetectQcClass].enabled);
  EXPECT_TRUE(view.refused.empty());
}

TEST_F(TriggerPanelTest, AChargerThatAnswersNoneOfTheClassEndsReady) {
  // The class is found but no protocol answers, so no radio is enabled and detection is ready
  // again.
  DetectAnswering({});
  for (C c : {C::Qc2, C::Qc3, C::Fcp, C::Scp, C::Afc}) EXPECT_FALSE(view.shown[c].enabled) << int(c);
  EXPECT_TRUE(view.shown[C::DetectQcClass].enabled);
  EXPECT_TRUE(panel.answered().empty());
}

TEST_F(TriggerPanelTest, ExitWhileTryingStopsTrying) {
  panel.Detect();
  Reply(TriggerReg::Detect, proto::kRegWrite, kDetectStarted);
  Reply(TriggerReg::Detect, proto::kRegRead, kQcClassFound);
  ASSERT_TRUE(panel.trying());
  // Exit stops trying at once; no select writes or polls follow over the next two seconds.
  panel.Exit();
  EXPECT_FALSE(panel.trying());
  const auto before = Sent().size();
  timers.Advance(2000);
  EXPECT_EQ(Sent().size(), before);
}

TEST_F(TriggerPanelTest, SfcpDetectionPollsWithItsOwnValue) {
  panel.DetectSfcp();
  // SFCP uses value 17 where the QC class uses 9, in both the start and each poll.
  EXPECT_EQ(LastSent(), (RegFrame{kDetect, 1, 17}));
  Reply(TriggerReg::Detect, proto::kRegWrite, kDetectStarted);
  timers.Advance(1000);
  EXPECT_EQ(LastSent(), (RegFrame{kDetect, 3, 17}));
}

// One detect read result and the state expected after it: the protocol, radios, fixed-level
// buttons, the detect button being ready, and whether polling goes on.
struct DetectOutcome {
  const char* name;
  std::uint8_t value;
  Protocol protocol;
  bool radios, fixedLevels, detectReady, polling;
};

class DetectResults : public TriggerPanelTest, public ::testing::WithParamInterface<DetectOutcome> {};

TEST_P(DetectResults, ControlsFollowTheResult) {
  const auto& c = GetParam();
  panel.Detect();
  Reply(TriggerReg::Detect, proto::kRegWrite, kDetectStarted);
  Reply(TriggerReg::Detect, proto::kRegRead, c.value);
  EXPECT_EQ(panel.protocol(), c.protocol);
  EXPECT_EQ(view.shown[C::Qc2].enabled, c.radios);
  EXPECT_EQ(view.shown[C::Afc].enabled, c.radios);
  EXPECT_EQ(view.shown[C::Level5V].enabled, c.fixedLevels);
  EXPECT_EQ(view.shown[C::Level12V].enabled, c.fixedLevels);
  EXPECT_FALSE(view.shown[C::Level20V].enabled);
  EXPECT_EQ(view.shown[C::DetectQcClass].enabled, c.detectReady);
  EXPECT_EQ(timers.IsRunning(kDetectPollTimer), c.polling);
}

// Value 10 starts trying, 6 and 18 give SFCP with fixed levels, 8 and 11 mean nothing was found,
// and 7 is ignored so polling continues; 20V stays off in every case.
INSTANTIATE_TEST_SUITE_P(
    Values, DetectResults,
    // A QC-class charger: its protocols are tried before any radio is offered.
    ::testing::Values(DetectOutcome{"qc_class", 10, Protocol::DetectingQcClass, false, false, false, false},
                      DetectOutcome{"sfcp_6", 6, Protocol::Sfcp, false, true, false, false},
                      DetectOutcome{"sfcp_18", 18, Protocol::Sfcp, false, true, false, false},
                      DetectOutcome{"nothing_8", 8, Protocol::DetectingQcClass, false, false, true, false},
                      DetectOutcome{"nothing_11", 11, Protocol::DetectingQcClass, false, false, true, false},
                      DetectOutcome{"unknown_ignored", 7, Protocol::DetectingQcClass, false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerPanelTest, DetectionGivesUpAfterMoreThanThreeBusyReplies) {
  panel.Detect();
  Reply(TriggerReg::Detect, proto::kRegWrite, kDetectStarted);
  // Three busy replies arrive without a tick, so the limit is counted per reply, not per poll.
  for (int i = 0; i < 3; ++i) Reply(TriggerReg::Detect, proto::kRegRead, kDetectBusy);
  timers.Advance(1000);
  EXPECT_EQ(LastSent(), (RegFrame{kDetect, 3, 9})) << "three busy replies: still polling";
  // The fourth busy reply ends detection: no more polls, and the detect button comes back.
  Reply(TriggerReg::Detect, proto::kRegRead, kDetectBusy);
  const auto before = Sent().size();
  timers.Advance(1000);
  EXPECT_EQ(Sent().size(), before);
  EXPECT_FALSE(timers.IsRunning(kDetectPollTimer));
  EXPECT_TRUE(view.shown[C::DetectQcClass].enabled);
}

TEST_F(TriggerPanelTest, SilenceKeepsPollingWithoutCounting) {
  panel.Detect();
  Reply(TriggerReg::Detect, proto::kRegWrite, kDetectStarted);
  // Ten seconds at one poll a second give the start frame plus ten polls; with no reply the busy
  // limit is not reached.
  timers.Advance(10000);
  EXPECT_EQ(Sent().size(), 11u);
  EXPECT_TRUE(timers.IsRunning(kDetectPollTimer));
}

// A protocol to activate, the controls expected on and off once it is active, and the level
// register that SetLevel writes to.
struct ActiveCase {
  const char* name;
  Protocol protocol;
  std::vector<C> enabled;   // after the protocol became active
  std::vector<C> disabled;
  std::uint16_t levelReg;
};

class ProtocolActivation : public TriggerPanelTest, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(ProtocolActivation, SelectionPollsThenEnablesItsControls) {
  const auto& c = GetParam();
  // Every protocol answered during trying, so any of them can be selected.
  DetectAnswering({Protocol::Qc2, Protocol::Qc3, Protocol::Fcp, Protocol::Scp, Protocol::Afc});
  panel.SelectProtocol(c.protocol);
  EXPECT_EQ(LastSent(), (RegFrame{kSelect, 1, std::uint8_t(c.protocol)}));
  EXPECT_EQ(timers.PeriodOf(kSelectPollTimer), 100);
  timers.Advance(100);
  // A selection poll sends value 1 whatever protocol was written.
  EXPECT_EQ(LastSent(), (RegFrame{kSelect, 3, 1}));
  Reply(TriggerReg::Select, proto::kRegRead, kSelectBusy);
  // Reading back the protocol's number ends polling, resets the counter and enables that
  // protocol's controls.
  Reply(TriggerReg::Select, proto::kRegRead, std::uint8_t(c.protocol));
  EXPECT_FALSE(timers.IsRunning(kSelectPollTimer));
  EXPECT_EQ(panel.pollCounter(), 0);
  for (C e : c.enabled) EXPECT_TRUE(view.shown[e].enabled) << int(e);
  for (C d : c.disabled) EXPECT_FALSE(view.shown[d].enabled) << int(d);
  EXPECT_TRUE(view.shown[C::AutoTrigger].enabled);
  EXPECT_FALSE(view.shown.noProtocolSelected);

  panel.SetLevel(1);
  // SetLevel writes the level with op 1 to the protocol's own register.
  EXPECT_EQ(LastSent(), (RegFrame{c.levelReg, 1, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, ProtocolActivation,
    ::testing::Values(
        ActiveCase{"qc2", Protocol::Qc2, {C::Qc2, C::Qc3, C::Level5V, C::Level20V}, {C::Fcp, C::Scp, C::Afc, C::Qc3Step}, 0xB154},
        ActiveCase{"qc3", Protocol::Qc3, {C::Qc2, C::Qc3, C::Qc3Step}, {C::Fcp, C::Afc, C::Level5V, C::Level20V}, 0xB155},
        ActiveCase{"fcp", Protocol::Fcp, {C::Fcp, C::Scp, C::Level5V, C::Level12V}, {C::Qc2, C::Qc3, C::Afc, C::ScpSlider}, 0xB156},
        ActiveCase{"scp", Protocol::Scp, {C::Fcp, C::Scp, C::ScpSlider}, {C::Qc2, C::Afc, C::Level5V, C::Level12V}, 0xB157},
        ActiveCase{"afc", Protocol::Afc, {C::Afc, C::Level9V}, {C::Qc2, C::Qc3, C::Fcp, C::Scp, C::ScpSlider}, 0xB158}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerPanelTest, SelectionEndsOnFailureOrAfterTwelveBusyReplies) {
  // Values 8 and 11 each end selection at the first read and bring the detect button back.
  for (std::uint8_t failed : {std::uint8_t(8), std::uint8_t(11)}) {
    panel.SelectProtocol(Protocol::Fcp);
    Reply(TriggerReg::Select, proto::kRegRead, failed);
    EXPECT_FALSE(timers.IsRunning(kSelectPollTimer)) << int(failed);
    EXPECT_FALSE(view.shown[C::Fcp].enabled);
    EXPECT_TRUE(view.shown[C::DetectQcClass].enabled);
  }
  panel.SelectProtocol(Protocol::Fcp);
  // After twelve busy replies the panel still polls; the thirteenth ends selection.
  for (int i = 0; i < 12; ++i) Reply(TriggerReg::Select, proto::kRegRead, kSelectBusy);
  timers.Advance(100);
  EXPECT_EQ(LastSent(), (RegFrame{kSelect, 3, 1})) << "twelve busy replies: still polling";
  Reply(TriggerReg::Select, proto::kRegRead, kSelectBusy);
  const auto before = Sent().size();
  timers.Advance(100);
  EXPECT_EQ(Sent().size(), before);
  EXPECT_FALSE(timers.IsRunning(kSelectPollTimer));
  // Each ending is told, not only shown by the controls going back.
  EXPECT_EQ(view.refused, (std::vector<Protocol>{Protocol::Fcp, Protocol::Fcp, Protocol::Fcp}));
}

TEST_F(TriggerPanelTest, ScpSliderStartsAt139AndWritesAtMostOncePer35Ms) {
  Activate(Protocol::Scp);
  // The SCP slider spans 50 to 255 with ticks every 20 and starts at 139.
  EXPECT_EQ(view.shown.sliderMin, 50);
  EXPECT_EQ(view.shown.sliderMax, 255);
  EXPECT_EQ(view.shown.sliderTick, 20);
  EXPECT_EQ(view.shown.sliderPos, 139);
  // The select frame is cleared so that only slider writes are checked.
  sender.sent.clear();

  // A quick drag: one move every 5 ms from 140 to 200.
  std::vector<std::int64_t> writeTimes;
  for (int pos = 140; pos <= 200; ++pos) {
    const auto before = sender.sent.size();
    panel.MoveSlider(pos);
    // A write may come straight from the move or later from a timer tick; both are timed.
    if (sender.sent.size() != before) writeTimes.push_back(timers.NowMs());
    const auto beforeTick = sender.sent.size();
    timers.Advance(5);
    if (sender.sent.size() != beforeTick) writeTimes.push_back(timers.NowMs());
  }
  // The extra 100 ms lets the held position be written and the hold timer stop.
  timers.Advance(100);
  ASSERT_GE(writeTimes.size(), 2u);
  // Consecutive writes lie at least 35 ms apart, even though moves come every 5 ms.
  for (std::size_t i = 1; i < writeTimes.size(); ++i) EXPECT_GE(writeTimes[i] - writeTimes[i - 1], 35) << i;
  for (const auto& f : Sent()) EXPECT_EQ(f.reg, 0xB157);
  EXPECT_EQ(LastSent().value, 200) << "the charger ends where the slider ends";
  EXPECT_FALSE(timers.IsRunning(kSliderHoldTimer));

  panel.MoveSlider(180);
  EXPECT_EQ(LastSent(), (RegFrame{0xB157, 1, 180})) << "after the hold a move is written at once";
}

TEST_F(TriggerPanelTest, Qc3UpDownWritesTheDirection) {
  Activate(Protocol::Qc3);
  // Up writes 1 and down writes 0 to the QC3 level register.
  panel.StepQc3(true);
  EXPECT_EQ(LastSent(), (RegFrame{0xB155, 1, 1}));
  panel.StepQc3(false);
  EXPECT_EQ(LastSent(), (RegFrame{0xB155, 1, 0}));
}

TEST_F(TriggerPanelTest, AfterDetectAllLevelActionsWriteNothing) {
  Activate(Protocol::Qc2);
  panel.DetectAll();
  // DetectAll writes value 0 to its register and clears the active protocol.
  EXPECT_EQ(LastSent(), (RegFrame{0xB151, 1, 0}));
  EXPECT_EQ(panel.protocol(), Protocol::None);
  EXPECT_TRUE(view.shown.noProtocolSelected);
  Reply(TriggerReg::DetectAll, proto::kRegWrite, kDetectAllStarted);
  EXPECT_FALSE(view.shown[C::DetectQcClass].enabled);

  // From here on, level writes, QC3 steps, slider moves and the automatic test send nothing, even
  // over five seconds.
  const auto before = Sent().size();
  panel.SetLevel(2);
  panel.StepQc3(true);
  panel.MoveSlider(100);
  panel.SetAutoTrigger(true, TestPattern::RiseLoop);
  timers.Advance(5000);
  EXPECT_EQ(Sent().size(), before);
  // No frame sent has address 0.
  for (const auto& f : Sent()) EXPECT_NE(f.reg, 0);
}

TEST_F(TriggerPanelTest, ExitWritesAndItsReplyStopsThePolls) {
  panel.Detect();
  Reply(TriggerReg::Detect, proto::kRegWrite, kDetectStarted);
  panel.Exit();
  // Exit writes value 1 to its register, while detection polling goes on until the meter answers.
  EXPECT_EQ(LastSent(), (RegFrame{0xB152, 1, 1}));
  EXPECT_TRUE(timers.IsRunning(kDetectPollTimer)) << "only the meter's answer ends the polls";
  // The exit reply stops both polls and brings back both detect buttons.
  Reply(TriggerReg::Exit, proto::kRegWrite, 0);
  EXPECT_FALSE(timers.IsRunning(kDetectPollTimer));
  EXPECT_FALSE(timers.IsRunning(kSelectPollTimer));
  EXPECT_TRUE(view.shown[C::DetectQcClass].enabled);
  EXPECT_TRUE(view.shown[C::DetectSfcp].enabled);
}

TEST_F(TriggerPanelTest, ExitEndsARunningAutomaticTest) {
  Activate(Protocol::Fcp);
  panel.SetAutoTrigger(true, TestPattern::RiseLoop);
  // Exiting during an automatic test stops its step timer and unchecks the box.
  timers.Advance(1000);
  panel.Exit();
  EXPECT_FALSE(timers.IsRunning(kAutoStepTimer));
  EXPECT_FALSE(view.shown[C::AutoTrigger].checked);
}

TEST_F(TriggerPanelTest, ClearingTheAutoBoxStopsAndExits) {
  Activate(Protocol::Fcp);
  panel.SetAutoTrigger(true, TestPattern::RiseLoop);
  EXPECT_TRUE(view.shown[C::AutoTrigger].checked);
  timers.Advance(2000);
  // Clearing the box stops the steps and writes the exit frame.
  panel.SetAutoTrigger(false, TestPattern::RiseLoop);
  EXPECT_FALSE(timers.IsRunning(kAutoStepTimer));
  EXPECT_EQ(LastSent(), (RegFrame{0xB152, 1, 1}));
}

TEST_F(TriggerPanelTest, OtherRepliesAreIgnored) {
  panel.Detect();
  const int shows = view.shows;
  // A reply for another register, a write reply for a level register and a block-read reply at the
  // detect address are each left unhandled, with Route returning 0.
  EXPECT_EQ(router.Route(RegisterReply(0xB11A, 3, 2)), 0);
  EXPECT_EQ(router.Route(RegisterReply(0xB154, 1, 2)), 0);
  const ReplyView block =
      ReplyBuilder(proto::Cmd::BlockRead, kDetect, 1).Raw(layout::kRegisterReply.value, kDetectStarted).view();
  EXPECT_EQ(router.Route(block), 0);
  EXPECT_EQ(view.shows, shows);
  // The detect start was never confirmed, so no poll timer runs.
  EXPECT_FALSE(timers.IsRunning(kDetectPollTimer));
}

TEST_F(TriggerPanelTest, ActionsWhileDisconnectedStillUpdateTheControls) {
  // While disconnected nothing is sent, yet the controls change and the select poll timer starts.
  sender.isConnected = false;
  panel.SelectProtocol(Protocol::Afc);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(view.shown[C::Afc].checked);
  EXPECT_FALSE(view.shown[C::Qc2].enabled);
  EXPECT_TRUE(timers.IsRunning(kSelectPollTimer));
}

// Typed interval text and the panel's response: whether it is accepted, the text put back in the
// field, the warning after the fixed error text, and the stored seconds.
struct IntervalCase {
  const char* name;
  const char* text;
  bool accepted;
  const char* shown;
  const char* warningTail;  // after the fixed first sentence
  double stored;
};

class IntervalEdits : public TriggerPanelTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalEdits, BoundsAndTexts) {
  const auto& c = GetParam();
  const auto e = panel.EditInterval(c.text);
  EXPECT_EQ(e.accepted, c.accepted);
  EXPECT_EQ(e.shown, c.shown);
  if (c.accepted) {
    EXPECT_TRUE(e.warning.empty());
  } else {
    // The warning is the Chinese error text followed by the tail.
    EXPECT_EQ(e.warning, Text(kIntervalErrorText).Chinese() + c.warningTail);
  }
  EXPECT_DOUBLE_EQ(panel.intervalSeconds(), c.stored);
}

// 0.05 itself is refused and 10 is accepted. Refusals keep the stored 1.0 and show the nearer
// bound with three decimals, while accepted values show two. Text that is not a number is treated
// as below the range, and the leading number of 2.5s is read as 2.5.
INSTANTIATE_TEST_SUITE_P(Texts, IntervalEdits,
                         ::testing::Values(IntervalCase{"lower_bound_refused", "0.05", false, "0.050", "\n应大于0.05",
                                                        1.0},
                                           IntervalCase{"just_above_accepted", "0.06", true, "0.06", "", 0.06},
                                           IntervalCase{"too_large", "12", false, "10.000", "\n应小于10.0", 1.0},
                                           IntervalCase{"upper_bound_accepted", "10", true, "10.00", "", 10.0},
                                           IntervalCase{"not_a_number", "abc", false, "0.050", "\n应大于0.05", 1.0},
                                           IntervalCase{"leading_number_read", "2.5s", true, "2.50", "", 2.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerPanelTest, StepIntervalSetsTheAutoTimer) {
  Activate(Protocol::Qc2);
  ASSERT_TRUE(panel.EditInterval("0.06").accepted);
  panel.SetAutoTrigger(true, TestPattern::RiseLoop);
  // An interval of 0.06 s becomes a 60 ms step timer.
  EXPECT_EQ(timers.PeriodOf(kAutoStepTimer), 60);
}

// An inclusive run from from to to, counting down when to is smaller: Seq(254, 55) holds 200
// values.
std::vector<int> Seq(int from, int to) {
  std::vector<int> v;
  for (int i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i) v.push_back(i);
  return v;
}
// Returns a followed by b.
std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An automatic test's expected level writes, one per tick, and the notice that ends it, if any.
struct PatternCase {
  const char* name;
  Protocol protocol;
  TestPattern pattern;
  std::vector<int> writes;  // values written on consecutive ticks
  std::optional<TextSource> notice;  // shown on the last tick, or nothing
};

class AutoPatterns : public TriggerPanelTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(AutoPatterns, WritesAsTabulated) {
  const auto& c = GetParam();
  Activate(c.protocol);
  // The protocol's level register; every write must go there.
  const auto reg = *LevelRegister(c.protocol);
  panel.SetAutoTrigger(true, c.pattern);
  for (std::size_t tick = 0; tick < c.writes.size(); ++tick) {
    // Each tick is the default interval of 1 s; a notice may appear only on the last tick.
    timers.Advance(1000);
    EXPECT_EQ(view.notices.empty(), !(c.notice && tick + 1 == c.writes.size())) << "tick " << tick;
  }
  EXPECT_EQ(LevelValues(), c.writes);
  for (const auto& l : view.levels) EXPECT_EQ(l.reg, reg);
  if (c.notice) {
    ASSERT_EQ(view.notices.size(), 1u);
    EXPECT_EQ(view.notices[0], Text(*c.notice));
    EXPECT_FALSE(timers.IsRunning(kAutoStepTimer));
    // After the notice the step timer is stopped and nothing more is written.
    timers.Advance(5000);
    EXPECT_EQ(LevelValues().size(), c.writes.size()) << "nothing after the end";
  } else {
    EXPECT_TRUE(timers.IsRunning(kAutoStepTimer));
  }
}

// Thirty-six up steps; the QC3 rise writes one more 1 on its last tick.
const std::vector<int> kQc3Up(36, 1);
// Single patterns repeat their end level on the last tick, along with the notice; loops wrap to
// the other end. QC3 loops that only rise or only fall stop with kQc3LoopImpossible after the
// single run's writes, while its rise-and-fall loop keeps going. SCP moves one step per tick,
// rising from 56 to 254 and falling from 254 to 55.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoPatterns,
    ::testing::Values(
        PatternCase{"qc2_rise_single", Protocol::Qc2, TestPattern::RiseSingle, {1, 2, 3, 3}, kSingleTestDone},
        PatternCase{"qc2_fall_single", Protocol::Qc2, TestPattern::FallSingle, {2, 1, 0, 0}, kSingleTestDone},
        PatternCase{"qc2_rise_fall_single", Protocol::Qc2, TestPattern::RiseFallSingle, {1, 2, 3, 3, 2, 1, 0, 0},
                    kSingleTestDone},
        PatternCase{"qc2_fall_loop", Protocol::Qc2, TestPattern::FallLoop, {2, 1, 0, 3, 2, 1, 0, 3}, std::nullopt},
        PatternCase{"qc2_rise_fall_loop", Protocol::Qc2, TestPattern::RiseFallLoop, {1, 2, 3, 3, 2, 1, 0, 3, 3, 2},
                    std::nullopt},
        PatternCase{"fcp_rise_loop", Protocol::Fcp, TestPattern::RiseLoop, {1, 2, 0, 1, 2, 0}, std::nullopt},
        PatternCase{"afc_rise_fall_single", Protocol::Afc, TestPattern::RiseFallSingle, {1, 2, 2, 1, 0, 0},
                    kSingleTestDone},
        PatternCase{"afc_fall_single", Protocol::Afc, TestPattern::FallSingle, {1, 0, 0}, kSingleTestDone},
        PatternCase{"qc3_rise_single", Protocol::Qc3, TestPattern::RiseSingle, Cat(kQc3Up, {1}), kSingleTestDone},
        PatternCase{"qc3_rise_loop", Protocol::Qc3, TestPattern::RiseLoop, Cat(kQc3Up, {1}), kQc3LoopImpossible},
        PatternCase{"qc3_fall_single", Protocol::Qc3, TestPattern::FallSingle, std::vector<int>(8, 0),
                    kSingleTestDone},
        PatternCase{"qc3_fall_loop_steps_down", Protocol::Qc3, TestPattern::FallLoop, std::vector<int>(8, 0),
                    kQc3LoopImpossible},
        PatternCase{"qc3_rise_fall_loop", Protocol::Qc3, TestPattern::RiseFallLoop,
                    Cat(Cat(kQc3Up, {1}), std::vector<int>(44, 0)), std::nullopt},
        PatternCase{"scp_rise_single", Protocol::Scp, TestPattern::RiseSingle, Cat(Seq(56, 254), {254}),
                    kSingleTestDone},
        PatternCase{"scp_fall_single", Protocol::Scp, TestPattern::FallSingle, Cat(Seq(254, 55), {55}),
                    kSingleTestDone},
        PatternCase{"scp_rise_loop", Protocol::Scp, TestPattern::RiseLoop, Cat(Seq(56, 254), {55, 56}), std::nullopt},
        PatternCase{"scp_fall_loop_follows_falling_single", Protocol::Scp, TestPattern::FallLoop,
                    Cat(Seq(254, 55), {254, 253}), std::nullopt},
        PatternCase{"scp_rise_fall_loop", Protocol::Scp, TestPattern::RiseFallLoop,
                    Cat(Cat(Seq(56, 254), Seq(254, 55)), {55, 56}), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace voltarc::trigger
