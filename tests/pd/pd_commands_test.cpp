/*
 * Checks the PD command layer byte by byte: the frame staged for each button, request objects
 * built from PDOs, message headers, the VDM edit box, and PdCommands driven through a recording
 * sender, manual timers and a fake view and log. Every outgoing message is staged in one
 * PdSendBuffer, so a message can carry bytes an earlier one left there, and several tests read
 * that buffer back. Delayed requests and sweep steps only happen when a test calls
 * ManualTimers::Advance, which the fixture forwards to PdCommands::OnTimer. Captured messages
 * enter through OnCapturedMessage and, in Sniffer mode, some of them produce an automatic reply
 * frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/link/ports.h"
#include "core/link/reply_builder.h"
#include "core/link/router.h"
#include "core/pd/pd_commands.h"
#include "tests/support/recording_sender.h"

namespace voltarc::pd {
namespace {

// Copies the first n bytes of a sent report so they can be compared with an expected prefix.
std::vector<std::uint8_t> Head(const proto::OutReport& r, std::size_t n) { return {r.begin(), r.begin() + n}; }

struct FakeLog final : LogSink {
  // Only the Chinese side of each Text is kept, so the expected log strings below are Chinese.
  void Append(const Text& t) override { text += t.Chinese() + "\n"; }  // as the log box ends lines
  void Clear() override {
    text.clear();
    ++clears;
  }
  std::string text;
  int clears = 0;
};

struct FakeView final : PdCommandsView {
  void ShowCommandControls(const PdCommandControls& c) override { shown = c; }
  PdCommandControls shown;
};

constexpr std::uint32_t kFixed5V3A = 0x0001912C;
constexpr std::uint32_t kFixed9V3A = 0x0002D12C;
constexpr std::uint32_t kPps33To210 = 0xC1A4213C;  // 3.3-21.0 V, 3 A
// 3.3-5.9 V, 3 A.
constexpr std::uint32_t kPps33To59 = 0xC0000000u | (59u << 17) | (33u << 8) | 60u;

TEST(PdFrames, GetSourceCapIsByteExact) {
  testing::RecordingSender s;
  PdSendBuffer b;
  // Staging reports the register the frame must go to, and the test stops if it is not the
  // control-message register.
  ASSERT_EQ(StageFixedMessage(PdButton::GetSourceCap, b), kPdControlMessageReg);
  ASSERT_TRUE(SendControlMessage(s, b).ok());
  ASSERT_EQ(s.sent.size(), 1u);
  const std::vector<std::uint8_t> expected{0x55, 0x09, 0x31, 0x32, 0xB1, 0x01, 0xE0, 0x87, 0x00, 0x00, 0xDA, 0x79, 0xD5};
  EXPECT_EQ(Head(s.sent[0], expected.size()), expected);
  // Every byte after the 13 expected ones must be zero; the streamed index names the byte that
  // fails.
  for (std::size_t i = expected.size(); i < s.sent[0].size(); ++i) EXPECT_EQ(s.sent[0][i], 0) << i;
}

struct ButtonCase {
  const char* name;
  PdButton button;
  std::uint16_t reg;
  std::uint8_t len;
  std::vector<std::uint8_t> payload;  // from frame byte 5
};

class FixedMessages : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(FixedMessages, FrameCarriesTheButtonsMessage) {
  const auto& c = GetParam();
  testing::RecordingSender s;
  ManualTimers t;
  FakeView v;
  FakeLog log;
  PdCommands cmds(s, t, v, log);
  cmds.Send(c.button);
  ASSERT_EQ(s.sent.size(), 1u);
  const auto& f = s.sent[0];
  EXPECT_EQ(f[1], c.len);
  EXPECT_EQ(f[2], 0x31);
  EXPECT_EQ(proto::U16(f.data() + 3), c.reg);
  // The payload is compared from frame byte 5 for exactly as many bytes as the case lists, so
  // anything after it is not checked.
  EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 5, f.begin() + 5 + long(c.payload.size())), c.payload);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, FixedMessages,
    ::testing::Values(
        ButtonCase{"get_sink_cap", PdButton::GetSinkCap, 0xB132, 0x09, {0x01, 0xE0, 0x88, 0x00, 0x00}},
        ButtonCase{"soft_reset", PdButton::SoftReset, 0xB132, 0x09, {0x01, 0xE0, 0x8D, 0x00, 0x00}},
        ButtonCase{"hard_reset", PdButton::HardReset, 0xB132, 0x09, {0x01, 0x0A, 0x00, 0x00, 0x00}},
        ButtonCase{"vdm_req", PdButton::VdmReq, 0xB131, 0x25, {0x01, 0xE0, 0x8F, 0x10, 0x01, 0x80, 0x00, 0xFF}},
        ButtonCase{"e_marker", PdButton::EMarker, 0xB131, 0x25, {0x01, 0xC0, 0x8F, 0x10, 0x01, 0x80, 0x00, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PdFrames, HardResetKeepsTheHeadersHighByte) {
  PdSendBuffer b;
  StageFixedMessage(PdButton::VdmReq, b);
  StageFixedMessage(PdButton::HardReset, b);
  // Hard reset rewrites the kind byte and byte 1 but not byte 2, so the 0x10 staged by VdmReq
  // stays behind, and object 0 still holds the VDM request object.
  EXPECT_EQ(b.kind(), 0x0A);
  EXPECT_EQ(b.bytes()[1], 0x00);
  EXPECT_EQ(b.bytes()[2], 0x10) << "left by the previous message";
  EXPECT_EQ(b.object(0), kDiscoverIdentityReq);
}

TEST(PdFrames, DataMessageCarriesTheWholeBufferAndAPad) {
  PdSendBuffer b;
  // Filling byte i with i + 1 makes p[k] equal k, which shows the buffer starts at p[1] behind the
  // leading 0x01.
  for (int i = 0; i < kPdSendBufferSize; ++i) b.bytes()[std::size_t(i)] = std::uint8_t(i + 1);
  const auto p = DataMessagePayload(b);
  ASSERT_EQ(p.size(), 33u);
  EXPECT_EQ(p.front(), 0x01);
  EXPECT_EQ(p[1], 1);
  EXPECT_EQ(p[31], 31);
  EXPECT_EQ(p.back(), 0x00);
}

struct RequestCase {
  const char* name;
  std::uint32_t pdo;
  int position;
  int millivolts;  // slider position (programmable only)
  std::uint32_t expected;
};

class RequestObjects : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestObjects, Encoding) {
  const auto& c = GetParam();
  // The PDO kind picks the encoder; fixed cases pass millivolts 0, which that encoder does not
  // take.
  const std::uint32_t r = PdoKindOf(c.pdo) == kPdoFixed ? FixedRequestObject(c.pdo, c.position)
                                                         : ProgrammableRequestObject(c.pdo, c.position, c.millivolts);
  EXPECT_EQ(r, c.expected) << std::hex << r;
}

// Bits 9 and up carry the output voltage in 20 mV units, and the position sits in the top nibble.
// For example, 0x3304B030 gives 600 * 20 = 12000 mV, and the 25000 mV case comes out as 1050 * 20
// = 21000 mV, the PDO's maximum. The low byte drops from 0x3C to 0x30 between the 9000 and the
// 9020 mV cases.
INSTANTIATE_TEST_SUITE_P(
    Pdos, RequestObjects,
    ::testing::Values(RequestCase{"fixed_9v_3a_second", kFixed9V3A, 2, 0, 0x2804B12C},
                      RequestCase{"fixed_5v_3a_first", kFixed5V3A, 1, 0, 0x1804B12C},
                      RequestCase{"pps_12v_reduced_current", kPps33To210, 3, 12000, 0x3304B030},
                      RequestCase{"pps_9v_full_current", kPps33To210, 3, 9000, 0x3303843C},
                      RequestCase{"pps_just_above_9v", kPps33To210, 3, 9020, 0x33038630},
                      RequestCase{"pps_limited_to_its_maximum", kPps33To210, 3, 25000, 0x33083430}),
    [](const auto& info) { return std::string(info.param.name); });

// The headers of the messages the analyser sends, built from their fields, are the bits the
// meter expects (type, data role, revision, power role, message ID, object count, extended).
TEST(MessageHeaders, FieldsLandOnTheirBits) {
  // The arguments are type, object count, message ID, power role, data role, revision and
  // extended. For example, message ID 5 gives 5 << 9 = 0xA00, the power role adds 0x100, revision
  // 2 adds 0x80, the data role adds 0x20 and Accept adds 0x3, which makes 0x0BA3.
  struct Case {
    const char* name;
    std::uint16_t built, expected;
  } cases[] = {
      {"get source cap, revision 3.0", MakeHeader(int(ControlMsg::Get_Source_Cap), 0, 0, false, false, 2), 0x0087},
      {"soft reset", MakeHeader(int(ControlMsg::Soft_Reset), 0, 0, false, false, 2), 0x008D},
      {"request, one object", MakeHeader(int(DataMsg::Request), 1, 0, false, false, 2), 0x1082},
      {"VDM, four objects, revision 2.0", MakeHeader(int(DataMsg::Vendor_Defined), 4, 0, false, false, 1), 0x404F},
      {"GoodCRC from the source", MakeHeader(int(ControlMsg::GoodCRC), 0, 0, true, false, 1), 0x0141},
      {"message ID 5, DFP", MakeHeader(int(ControlMsg::Accept), 0, 5, true, true, 2), 0x0BA3},
      {"extended", MakeHeader(1, 0, 0, false, false, 2, true), 0x8081},
  };
  // All cases are checked even after one fails, and each failure prints its name and the value in
  // hex.
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected) << c.name << std::hex << " got " << c.built;
}

struct VdmCase {
  const char* text;
  bool accepted;
  const char* shown;
};

TEST(VdmEditBox, AcceptsUpToEightHexDigits) {
  // One to eight hex digits are accepted in either case and shown lower case, zero-padded to
  // eight. Empty text, a 0x prefix, a space, a ninth digit and any other letter are rejected with
  // an empty display.
  for (const VdmCase c : {VdmCase{"ff008001", true, "ff008001"}, VdmCase{"FF008001", true, "ff008001"},
                          VdmCase{"1", true, "00000001"}, VdmCase{"12345678A", false, ""},
                          VdmCase{"xyz", false, ""}, VdmCase{"", false, ""}, VdmCase{"0xff", false, ""},
                          VdmCase{"12 34", false, ""}}) {
    const auto e = ParseVdmEdit(c.text);
    EXPECT_EQ(e.accepted, c.accepted) << c.text;
    EXPECT_EQ(e.shown, c.shown) << c.text;
    // The warning text is set only when the entry is rejected.
    EXPECT_EQ(e.warning, c.accepted ? Text() : Text(kVdmEditWarning)) << c.text;
  }
}

class PdCommandsTest : public ::testing::Test {
 protected:
  PdCommandsTest() {
    // The handler captures this and only calls cmds once a timer fires; all members, cmds
    // included, are built before the constructor body runs.
    timers.SetHandler([this](int id) { cmds.OnTimer(id); });
    cmds.RegisterReplies(router);
    // Sniffer mode is the starting point because requests and automatic replies are only sent in
    // that mode.
    cmds.SetMode(CommandMode::Sniffer);
  }
  // The first data object of every request sent so far.
  std::vector<std::uint32_t> Requests() const {
    std::vector<std::uint32_t> v;
    for (const auto& f : sender.sent)
      if (proto::U16(f.data() + 3) == kPdDataMessageReg && proto::U16(f.data() + 7) == kHeaderRequest)
        v.push_back(proto::U32(f.data() + 9));
    return v;
  }
  // Objects of the last data message, as many as its header announces.
  std::vector<std::uint32_t> LastObjects() const {
    const auto& f = sender.sent.back();
    std::vector<std::uint32_t> v;
    // The object count is read from header bits 12-14, so objects past the count announced in the
    // header are left out even if the buffer holds them.
    for (int i = 0; i < ((proto::U16(f.data() + 7) >> 12) & 7); ++i) v.push_back(proto::U32(f.data() + 9 + 4 * i));
    return v;
  }
  std::uint16_t LastHeader() const { return proto::U16(sender.sent.back().data() + 7); }
  void OfferPps(std::uint32_t pdo, int position) {
    // Capabilities are announced before the programmable PDO, and the PDO is then selected, which
    // is what enables the slider.
    cmds.OnCapabilitiesDecoded();
    cmds.OnProgrammablePdoDecoded(pdo);
    cmds.SetSelectedPdo(RequestTarget{pdo, position});
  }

  testing::RecordingSender sender;
  ManualTimers timers;
  FakeView view;
  FakeLog log;
  ReplyRouter router;
  PdCommands cmds{sender, timers, view, log};
};

TEST_F(PdCommandsTest, DecodedPpsSetsTheSliderAndADragRequestsItsVoltage) {
  OfferPps(kPps33To210, 3);
  EXPECT_EQ(view.shown.slider, (PpsSliderRange{3300, 21000, 1770, 5000}));
  EXPECT_TRUE(view.shown.sliderEnabled);

  // Two tracks inside the 100 ms delay send nothing yet; only the last voltage, 12.00 V, stays in
  // the log.
  cmds.OnSliderTrack(11000);
  cmds.OnSliderTrack(12000);
  EXPECT_EQ(log.text, "调节:12.00V\n");
  EXPECT_TRUE(sender.sent.empty());
  // After 100 ms one request goes out, with the same object as the pps_12v_reduced_current case,
  // and the delayed-request timer does not run again.
  timers.Advance(100);
  ASSERT_EQ(sender.sent.size(), 1u);
  const auto& f = sender.sent[0];
  EXPECT_EQ(f[1], 0x25);
  EXPECT_EQ(proto::U16(f.data() + 3), kPdDataMessageReg);
  EXPECT_EQ(f[6], 0xE0);
  EXPECT_EQ(proto::U16(f.data() + 7), 0x1082);
  EXPECT_EQ(Requests(), (std::vector<std::uint32_t>{0x3304B030}));
  EXPECT_FALSE(timers.IsRunning(kDelayedRequestTimer));
}

TEST_F(PdCommandsTest, EndOfDragSendsTheRequestStillDue) {
  OfferPps(kPps33To210, 3);
  cmds.OnSliderTrack(9000);
  cmds.OnSliderEndDrag();
  // Ending the drag sends the pending 9 V request at once instead of waiting for the timer.
  EXPECT_EQ(Requests(), (std::vector<std::uint32_t>{0x3303843C}));
  timers.Advance(500);
  // The timer was cancelled by the end of the drag, so waiting adds no second request.
  EXPECT_EQ(Requests().size(), 1u);
  cmds.OnSliderEndDrag();
  EXPECT_EQ(Requests().size(), 1u) << "nothing due, nothing sent";
}

TEST_F(PdCommandsTest, DoubleClickNeedsASelectionAndSniffer) {
  // With no PDO selected yet, the call sends nothing.
  cmds.RequestSelectedPdo();
  cmds.SetSelectedPdo(RequestTarget{kFixed9V3A, 2});
  cmds.SetMode(CommandMode::Monitor);
  cmds.RequestSelectedPdo();
  EXPECT_TRUE(sender.sent.empty());
  cmds.SetMode(CommandMode::Sniffer);
  cmds.RequestSelectedPdo();
  // Only the Sniffer-mode call is sent; position 2 of the 9 V PDO gives 0x2804B12C as in the
  // encoding table.
  EXPECT_EQ(Requests(), (std::vector<std::uint32_t>{0x2804B12C}));
}

TEST_F(PdCommandsTest, FixedRequestEndsTheSweepAndDisablesTheSlider) {
  OfferPps(kPps33To210, 3);
  cmds.SetAutoTest(true);
  // One second into the sweep, a fixed request must still stop both sweep timers and uncheck and
  // disable the auto-test box.
  timers.Advance(1000);
  cmds.SetSelectedPdo(RequestTarget{kFixed9V3A, 2});
  cmds.RequestSelectedPdo();
  EXPECT_FALSE(view.shown.sliderEnabled);
  EXPECT_FALSE(view.shown.autoTestEnabled);
  EXPECT_FALSE(view.shown.autoTestChecked);
  EXPECT_FALSE(timers.IsRunning(kSweepUpTimer));
  EXPECT_FALSE(timers.IsRunning(kSweepDownTimer));
}

TEST_F(PdCommandsTest, MonitorModeDisablesSliderAndAutoTest) {
  OfferPps(kPps33To210, 3);
  cmds.SetMode(CommandMode::Monitor);
  EXPECT_FALSE(view.shown.sliderEnabled);
  EXPECT_FALSE(view.shown.autoTestEnabled);
}

TEST_F(PdCommandsTest, ScrollBarStepsTwentyMillivoltsWithinTheRange) {
  OfferPps(kPps33To59, 2);
  // Each step moves 20 mV: 5000 becomes 5020. A hundred more steps would reach 7020 but stop at
  // the PDO's 5900 maximum, and two hundred steps down stop at 3300.
  cmds.OnScrollStep(true);
  EXPECT_EQ(view.shown.slider.pos, 5020);
  EXPECT_EQ(log.text, "调节:5.02V\n");
  for (int i = 0; i < 100; ++i) cmds.OnScrollStep(true);
  EXPECT_EQ(view.shown.slider.pos, 5900);
  for (int i = 0; i < 200; ++i) cmds.OnScrollStep(false);
  EXPECT_EQ(view.shown.slider.pos, 3300);
  // All of the steps restart the same delay, so only one request is due when it runs out.
  timers.Advance(100);
  EXPECT_EQ(Requests().size(), 1u) << "one delayed request for the whole burst";
}

TEST_F(PdCommandsTest, SweepClimbsToTheTopThenDescendsToTheBottomAndStops) {
  OfferPps(kPps33To59, 2);
  cmds.SetSelectedPdo(RequestTarget{kPps33To59, 2});
  cmds.SetAutoTest(true);
  std::vector<int> positions;
  // One sweep step happens each second; the view's slider position is sampled after each step.
  for (int s = 0; s < 200; ++s) {
    timers.Advance(1000);
    positions.push_back(view.shown.slider.pos);
  }
  std::vector<int> expected;
  // The climb goes from 5020 to 5900 in (5900 - 5020) / 20 + 1 = 45 steps, and the descent from
  // 5880 to 3300 in 130 steps. The last 25 samples stay at 3300 after the sweep stops.
  for (int mv = 5020; mv <= 5900; mv += 20) expected.push_back(mv);
  for (int mv = 5880; mv >= 3300; mv -= 20) expected.push_back(mv);
  expected.resize(200, 3300);
  EXPECT_EQ(positions, expected);
  EXPECT_FALSE(timers.IsRunning(kSweepUpTimer));
  EXPECT_FALSE(timers.IsRunning(kSweepDownTimer));
  EXPECT_TRUE(view.shown.autoTestChecked) << "the box stays checked";
  // Each step's request followed 100 ms later with the step's voltage.
  const auto requests = Requests();
  // Every one of the 175 steps sends one request, whose voltage field times 20 is that step's
  // millivolts.
  ASSERT_EQ(requests.size(), 45u + 130u);
  EXPECT_EQ((requests[0] >> 9) & 0x7FF, 5020u / 20);
  EXPECT_EQ((requests[44] >> 9) & 0x7FF, 5900u / 20);
  EXPECT_EQ((requests.back() >> 9) & 0x7FF, 3300u / 20);
}

TEST_F(PdCommandsTest, CapabilitiesStopTheDescent) {
  OfferPps(kPps33To59, 2);
  cmds.SetAutoTest(true);
  // 46 seconds is past the 45 one-second climb steps, so the descent timer is running.
  timers.Advance(46000);
  ASSERT_TRUE(timers.IsRunning(kSweepDownTimer));
  cmds.OnCapabilitiesDecoded();
  EXPECT_FALSE(timers.IsRunning(kSweepDownTimer));
}

TEST_F(PdCommandsTest, SendVdmUsesTheLastValidEntry) {
  cmds.SendVdm();
  // Before any accepted entry the VDM carries a single zero object.
  EXPECT_EQ(LastObjects(), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(cmds.EditVdm("ff008001").accepted);
  // The rejected entry does not replace the value 0xff008001 accepted before it.
  EXPECT_FALSE(cmds.EditVdm("xyz").accepted);
  cmds.SendVdm();
  EXPECT_EQ(LastHeader(), kHeaderVdm1);
  EXPECT_EQ(LastObjects(), (std::vector<std::uint32_t>{0xFF008001}));
}

// Kind 0xE0 is the default; the sop_prime case passes 0xC0 instead. Object slots past the given
// list keep their default values.
CapturedMessage Vdm(std::uint16_t header, std::vector<std::uint32_t> objects, std::uint8_t kind = 0xE0) {
  CapturedMessage m;
  m.kind = kind;
  m.header = header;
  for (std::size_t i = 0; i < objects.size(); ++i) m.objects[i] = objects[i];
  return m;
}

struct IdentityCase {
  const char* name;
  std::uint32_t request;  // structured VDM header of the REQ
  std::uint16_t header;
  std::vector<std::uint32_t> objects;
};

class IdentityReplies : public PdCommandsTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(IdentityReplies, AnswerByCommand) {
  const auto& c = GetParam();
  // The captured message's header is 0x116F; only the first object, which holds the request's VDM
  // header, changes between cases.
  cmds.OnCapturedMessage(Vdm(0x116F, {c.request}));
  ASSERT_EQ(sender.sent.size(), 1u);
  // The reply goes out as a data message with kind byte 0xE0, one frame per captured request.
  EXPECT_EQ(proto::U16(sender.sent[0].data() + 3), kPdDataMessageReg);
  EXPECT_EQ(sender.sent[0][6], 0xE0);
  EXPECT_EQ(LastHeader(), c.header);
  EXPECT_EQ(LastObjects(), c.objects);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, IdentityReplies,
    ::testing::Values(IdentityCase{"discover_identity", 0xFF008001, 0x404F, {0x05AC8041, 0xD40005AC, 0, 0x166A0544}},
                      IdentityCase{"discover_svids", 0xFF008002, 0x304F, {0x05AC8042, 0x8087FF01, 0x05AC0000}},
                      IdentityCase{"discover_modes", 0x05AC8003, 0x304F, {0x05AC8043, 0x00000002, 0x01C20004}},
                      IdentityCase{"enter_mode", 0xFF018104, 0x104F, {0x05AC8044}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdCommandsTest, IdentityReplyKeepsTheCapturedObjectsInSlotsItDoesNotSet) {
  // Only object 0 is rewritten by the reply; slots 1 and 2 keep the objects copied from the
  // captured message.
  cmds.OnCapturedMessage(Vdm(0x316F, {0xFF018104, 0x11111111, 0x22222222}));
  EXPECT_EQ(cmds.buffer().object(0), 0x05AC8044u);
  EXPECT_EQ(cmds.buffer().object(1), 0x11111111u);
  EXPECT_EQ(cmds.buffer().object(2), 0x22222222u);
}

TEST_F(PdCommandsTest, WhatIsNotAnswered) {
  struct Case {
    const char* name;
    CapturedMessage m;
    CommandMode mode;
  };
  CapturedMessage fromFile = Vdm(0x116F, {0xFF008001});
  fromFile.live = false;
  // The cases run in order on one fixture, so any reply fails this case and every case after it.
  // SetMode is called for each case, which puts the mode back to Sniffer after the monitor case.
  for (const auto& c : {Case{"ack", Vdm(0x116F, {0xFF008041}), CommandMode::Sniffer},
                        Case{"exit_mode", Vdm(0x116F, {0xFF008005}), CommandMode::Sniffer},
                        Case{"sop_prime", Vdm(0x116F, {0xFF008001}, 0xC0), CommandMode::Sniffer},
                        Case{"not_a_vdm", Vdm(0x1161, {0xFF008001}), CommandMode::Sniffer},
                        Case{"from_file", fromFile, CommandMode::Sniffer},
                        Case{"the_meters_own_request", Vdm(kHeaderVdmRev3, {0xFF008001}), CommandMode::Sniffer},
                        Case{"monitor_mode", Vdm(0x116F, {0xFF008001}), CommandMode::Monitor},
                        Case{"other_unstructured", Vdm(0x116F, {0x12340005}), CommandMode::Sniffer}}) {
    cmds.SetMode(c.mode);
    cmds.OnCapturedMessage(c.m);
    EXPECT_TRUE(sender.sent.empty()) << c.name;
  }
}

TEST_F(PdCommandsTest, AppleExchangeWalksTheSelectorTable) {
  cmds.SendAppleVdm();
  EXPECT_EQ(LastHeader(), 0x304F);
  EXPECT_EQ(LastObjects(), (std::vector<std::uint32_t>{0x05AC8106, 0x05AC0502, 0x30}));
  // Slots 3 to 6 are zero after this send.
  for (int i = 3; i < 7; ++i) EXPECT_EQ(cmds.buffer().object(i), 0u);

  cmds.OnCapturedMessage(Vdm(0x116F, {0x05AC0005}));
  EXPECT_EQ(LastHeader(), 0x104F);
  // The reply announces one object, but slots 1 to 6 are filled with the selector table while the
  // index is 0.
  EXPECT_EQ(LastObjects(), (std::vector<std::uint32_t>{0x05AC0015}));
  const std::uint32_t hidden[] = {0x30, 0x50, 0x70, 0x90, 0xA0, 0xB0};
  for (int i = 1; i < 7; ++i) EXPECT_EQ(cmds.buffer().object(i), hidden[i - 1]) << i;
  EXPECT_EQ(cmds.appleIndex(), 0);

  // Each information packet asks for the next one; the last (0xC0) starts over.
  std::vector<std::uint32_t> asked;
  // After each of the seven packets, object 2 holds the values 0x30 to 0xC0 in order, and after
  // the seventh the index is back at 0.
  for (std::uint32_t got : {0x30u, 0x50u, 0x70u, 0x90u, 0xA0u, 0xB0u, 0xC0u}) {
    cmds.OnCapturedMessage(Vdm(0x716F, {0x05AC0502, got}));
    asked.push_back(cmds.buffer().object(2));
  }
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{0x30, 0x50, 0x70, 0x90, 0xA0, 0xB0, 0xC0}));
  EXPECT_EQ(cmds.appleIndex(), 0);
}

TEST_F(PdCommandsTest, AppleIndexStaysInsideTheTable) {
  // Twenty packets in a row leave the index at 8 and object 2 at zero instead of walking further.
  for (int i = 0; i < 20; ++i) cmds.OnCapturedMessage(Vdm(0x716F, {0x05AC0502, 0x30}));
  EXPECT_EQ(cmds.appleIndex(), 8);
  EXPECT_EQ(cmds.buffer().object(2), 0u);
}

ReplyView DumpReply(std::uint8_t index, std::vector<std::uint8_t> data) {
  // Builds a live BlockRead reply with the given index whose data starts at byte 6.
  return ReplyBuilder(proto::Cmd::BlockRead, proto::kAddrLive, index).Bytes(6, data).view();
}

TEST_F(PdCommandsTest, RegisterDumpPrintsEveryRegister) {
  cmds.RequestRegisters();
  ASSERT_EQ(sender.sent.size(), 1u);
  const std::vector<std::uint8_t> req{0x55, 0x05, 0x22, 0x05, 0x0B, 0x03};
  EXPECT_EQ(Head(sender.sent[0], req.size()), req);

  std::vector<std::uint8_t> data(24);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(0x90 + i);
  data[0] = 0x91;
  // With capture off, the reply is routed but prints nothing.
  router.Route(DumpReply(3, data));
  EXPECT_TRUE(log.text.empty()) << "nothing while capture is off";

  cmds.SetCaptureEnabled(true);
  // The next dump starts by clearing the log, so "old" must be gone from the expected text.
  log.text = "old";
  router.Route(DumpReply(3, data));
  // Bytes 0-15 print as registers 01H-10H and the next seven as 3CH-42H, eight to a line.
  const std::string expected =
      "01H 91,   02H 91,   03H 92,   04H 93,   05H 94,   06H 95,   07H 96,   08H 97,   \n"
      "09H 98,   0AH 99,   0BH 9A,   0CH 9B,   0DH 9C,   0EH 9D,   0FH 9E,   10H 9F,   \n"
      "3CH A0,   3DH A1,   3EH A2,   3FH A3,   40H A4,   41H A5,   42H A6,   \n";
  EXPECT_EQ(log.text, expected);

  // A reply with index 4 appends to the log without clearing it, and its numbering starts again at
  // 01H.
  router.Route(DumpReply(4, {0x0A, 0xB0, 0x0C}));
  EXPECT_EQ(log.text, expected + "01H 0A,   02H B0,   03H 0C,   \n");
}

}  // namespace
}  // namespace voltarc::pd
