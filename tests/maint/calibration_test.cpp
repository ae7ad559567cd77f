/*
 * Tests calibration on three layers: pure rules for typed edits, spin steps and one-key results;
 * encoding and decoding of the configuration block; and the Calibration dialog driven through a
 * recording sender, manual timers and a fake view. The fixture builds a Calibration whose
 * live-value callback reads the fixture's `live` member, so a test can change readings between
 * calls, and routes timer expiries to OnTimer. Dialog tests open the dialog, deliver replies,
 * advance time, then pick sent frames by the command byte at offset 2 and inspect them together
 * with the view's recorded state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/maint/calibration_logic.h"
#include "tests/maint/maint_fakes.h"
#include "tests/support/recording_sender.h"

namespace voltarc::maint {
namespace {

using test::Deliver;
using test::FakeCalView;
using test::MakeReply;
using test::RegisterAck;
using test::View;

// ---- input rules ----

struct EditCase {
  const char* name;
  CalField field;
  const char* text;
  bool accepted;
  const char* shown;
  const char* warningTail;  // end of the warning when refused
};

// A refused edit still reports the clamped value it shows and a warning. Parsing is lenient: text
// with no leading number reads as 0, and trailing characters after a number are dropped.
TEST(CalibrationRules, EditCheck) {
  const EditCase cases[] = {
      {"reference above range", CalField::ReferenceVoltage, "25", false, "20.0000", "\n应小于20.0"},
      {"reference below range", CalField::ReferenceVoltage, "3", false, "5.0000", "\n应大于5.00"},
      {"letters in the zero read as 0", CalField::CurrentZero, "abc", true, "0.0000", ""},
      {"zero at its lower limit", CalField::CurrentZero, "-10", true, "-10.0000", ""},
      {"leading number, rest ignored", CalField::VoltageGain, "1.25xyz", true, "1.25000", ""},
      {"gain edit allows 20", CalField::CurrentGain, "20", true, "20.00000", ""},
      {"one decimal shows at least three", CalField::TempReference, "50", false, "40.000", "\n应小于40.0"},
      {"drift below range", CalField::TempDrift, "-101", false, "-100.000", "\n应大于-100.00"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CalEditCheck r = CheckCalEdit(c.field, c.text);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.shown, c.shown);
    if (!c.accepted) {
      // The warning is the field's own error text in Chinese followed by a line naming the limit
      // that was crossed.
      EXPECT_EQ(r.warning, Text(RuleOf(c.field).errorText).Chinese() + c.warningTail);
    }
  }
}

struct SpinCase {
  const char* name;
  CalField field;
  double from;
  bool up;
  const char* shown;
};

TEST(CalibrationRules, SpinStepsAndClamps) {
  const SpinCase cases[] = {
      {"current gain stops at its spin limit", CalField::CurrentGain, 9.99999, true, "10.00000"},
      {"current gain from 10 stays", CalField::CurrentGain, 10.0, true, "10.00000"},
      {"voltage gain goes on to 20", CalField::VoltageGain, 10.0, true, "10.00001"},
      {"gain down", CalField::VoltageGain, 1.0, false, "0.99999"},
      {"zero clamps at +5 although 10 may be typed", CalField::CurrentZero, 7.0, true, "5.0000"},
      {"zero down", CalField::CurrentZero, 0.0, false, "-0.0001"},
      {"reference at its floor", CalField::ReferenceVoltage, 5.0, false, "5.0000"},
  };
  for (const SpinCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is one step from `from` in the given direction, then formatted with the field's
    // decimals. The current gain's spin limit is 10 even though an edit accepts 20.
    EXPECT_EQ(FormatCalValue(c.field, SpinCalValue(c.field, c.from, c.up)), c.shown);
  }
  // The steps are the single-precision constants, not their decimal intents.
  EXPECT_EQ(RuleOf(CalField::VoltageGain).stepUp, double(1.00001e-5f));
  // Exact equality works only because the rule stores the widened float constant. A double literal
  // 1e-4 would differ in its low bits.
  EXPECT_EQ(RuleOf(CalField::CurrentZero).stepDown, double(1e-4f));
}

struct OneKeyCase {
  const char* name;
  OneKey kind;
  double reference, live;
  CalibrationConstants before;
  std::optional<double> expected;
};

TEST(CalibrationRules, OneKey) {
  // Expected voltage gain is reference / (live / old gain) * k + 1e-6. With old gain 2 and live
  // 9.9 the raw reading is 4.95, giving 10 / 4.95 * k + 1e-6. Current uses the same ratio without
  // the 1e-6. Zero is live / current gain + old zero + 1e-6: 0.012 / 1.2 + 0.001 = 0.011, plus
  // 1e-6.
  const double k = kOneKeyFactor;
  const OneKeyCase cases[] = {
      {"voltage reading 1% high", OneKey::Voltage, 10, 10.1, {}, 10 / 10.1 * k + 1e-6},
      {"voltage with a gain already set", OneKey::Voltage, 10, 9.9, {2.0, 1, 0}, 10 / (9.9 / 2.0) * k + 1e-6},
      {"live voltage 0 has no finite result", OneKey::Voltage, 10, 0.0, {}, std::nullopt},
      {"result outside 0.5 to 20", OneKey::Voltage, 20, 0.5, {}, std::nullopt},
      {"current: nothing added", OneKey::Current, 2.5, 2.0, {}, 2.5 / 2.0 * k},
      {"no current", OneKey::Current, 2.5, 0.0, {}, std::nullopt},
      {"zero", OneKey::Zero, 0, 0.012, {1, 1.2, 0.001}, 0.012 / 1.2 + 0.001 + 1e-6},
      {"zero with a large current", OneKey::Zero, 0, 12.0, {}, std::nullopt},
  };
  // A live value of 0 gives no finite result, and a result outside the accepted range also returns
  // nullopt: 20 / 0.5 gives 40 times k for the voltage gain, and a 12 A live reading gives an
  // out-of-range zero.
  for (const OneKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto x = OneKeyResult(c.kind, c.before, c.reference, c.live);
    ASSERT_EQ(x.has_value(), c.expected.has_value());
    if (x) {
      // EXPECT_DOUBLE_EQ allows a few ULPs, since OneKeyResult may combine the terms in another
      // order.
      EXPECT_DOUBLE_EQ(*x, *c.expected);
    }
  }
}

// ---- block layouts ----

TEST(CalibrationBlock, WriteTruncatesWithTheExtraMultiplier) {
  CalibrationConstants c;
  c.voltageGain = 0.50001;
  c.currentGain = 1.23456;
  c.currentZero = -0.012345;
  c.tempOffset = -3.7;
  c.tempReference = 25.0;
  c.tempDrift = 1.9;
  // With the temperature flag set, the temperatures go out as signed bytes truncated toward zero:
  // -3.7 becomes -3 and 1.9 becomes 1.
  auto d = EncodeCalibrationWrite(c, true);
  // Maps a report offset to the data buffer, which starts at kReplyDataOffset, so the offsets here
  // match the frame offsets checked in the fixture tests.
  auto at = [&](int reportOffset) { return d.data() + reportOffset - proto::kReplyDataOffset; };
  EXPECT_EQ(proto::I32(at(26)), 50001);  // plain x100000 would give 50000
  EXPECT_EQ(proto::I32(at(30)), 123456);
  EXPECT_EQ(proto::I32(at(34)), -12345);
  EXPECT_EQ(std::int8_t(*at(44)), -3);
  EXPECT_EQ(std::int8_t(*at(45)), 25);
  EXPECT_EQ(std::int8_t(*at(46)), 1);
  // Bytes between and after the fields stay zero.
  for (int off : {6, 10, 22, 25, 38, 43, 47, 63}) EXPECT_EQ(*at(off), 0) << off;

  d = EncodeCalibrationWrite(c, false);
  EXPECT_EQ(*at(44), 0);
  EXPECT_EQ(*at(45), 0);
  EXPECT_EQ(*at(46), 0);
}

TEST(CalibrationBlock, ReadTakesTemperaturesOnlyFromTheBackupArea) {
  auto r = MakeReply(proto::Cmd::BlockRead, proto::kAddrConfig, 1);
  // Gains and zero are stored times 100000: 99000 reads as 0.99, 101000 as 1.01, and -2500 as
  // -0.0025.
  proto::PutU32(r.data() + 22, 99000);
  proto::PutU32(r.data() + 26, 101000);
  proto::PutU32(r.data() + 30, std::uint32_t(-2500));
  r[40] = std::uint8_t(-4);
  r[41] = 30;
  r[42] = std::uint8_t(-12);
  CalibrationConstants c;
  DecodeCalibrationBlock(View(r), c);
  EXPECT_DOUBLE_EQ(c.voltageGain, 0.99);
  EXPECT_DOUBLE_EQ(c.currentGain, 1.01);
  EXPECT_DOUBLE_EQ(c.currentZero, -0.0025);
  EXPECT_EQ(c.tempOffset, -4);
  EXPECT_EQ(c.tempReference, 30);
  EXPECT_EQ(c.tempDrift, -12);

  // Byte 5 is the area index. With 0 (the main area) the offset is reset to 0 while the reference
  // keeps its earlier value of 30.
  r[5] = 0;
  DecodeCalibrationBlock(View(r), c);
  EXPECT_EQ(c.tempOffset, 0);
  EXPECT_EQ(c.tempReference, 30);  // the main area carries no temperatures
}

// ---- the dialog logic ----

struct CalibrationFixture : ::testing::Test {
  testing::RecordingSender sender;
  ManualTimers timers;
  FakeCalView view;
  // Voltage 10.1 feeds the voltage one-key test and 31.0 is the live temperature used in the
  // backup-area test.
  LiveValues live{10.1, 2.0, 20.2, 31.0, 0.6, 0.6};
  std::unique_ptr<Calibration> cal;

  void Make(bool backupOption) {
    // The callback captures `this` and returns `live` by value on each call, so later changes to
    // `live` are seen.
    cal = std::make_unique<Calibration>(Calibration::Deps{sender, timers, view, [this] { return live; }},
                                        backupOption);
    // The handler dereferences `cal`, so it is installed only after the object exists.
    timers.SetHandler([this](int id) { cal->OnTimer(id); });
  }
  std::vector<proto::OutReport> Frames(std::uint8_t cmd) const {
    std::vector<proto::OutReport> out;
    for (const auto& f : sender.sent)
      if (f[2] == cmd) out.push_back(f);
    return out;
  }
  void ReplyBlock(std::uint8_t index, std::int32_t gv = 100000) {
    auto r = MakeReply(proto::Cmd::BlockRead, proto::kAddrConfig, index);
    // The voltage gain raw value goes at offset 22 and the current gain at 26. The current gain is
    // 100000, so it reads back as 1.0.
    proto::PutU32(r.data() + 22, std::uint32_t(gv));
    proto::PutU32(r.data() + 26, 100000);
    Deliver(*cal, r);
  }
};

TEST_F(CalibrationFixture, OpeningReadsTwiceAtMostAndAReplyStopsIt) {
  Make(false);
  cal->Open();
  // These values are shown before any block arrives. The buttons stay disabled until a read
  // succeeds.
  EXPECT_EQ(view.shown[CalField::ReferenceVoltage], "10.0000");
  EXPECT_EQ(view.shown[CalField::ReferenceCurrent], "2.5000");
  EXPECT_EQ(view.shown[CalField::VoltageGain], "1.00000");
  EXPECT_EQ(view.shown[CalField::TempReference], "25.0");
  EXPECT_FALSE(view.buttons);
  // Nothing is sent after 31 ms, so the first read waits at least 32 ms.
  timers.Advance(31);
  EXPECT_TRUE(sender.sent.empty());
  timers.Advance(200);
  ASSERT_EQ(sender.sent.size(), 2u);  // counter 3 -> 0: two sends, then the timer stops
  EXPECT_EQ(sender.sent[0][5], 0);   // main area without the backup option
  EXPECT_FALSE(timers.IsRunning(kCalTimerRead));

  sender.sent.clear();
  cal->Read();
  timers.Advance(32);
  // A reply after the first send stops further reads, which enables the buttons and shows the
  // decoded gain.
  ReplyBlock(0, 98765);
  timers.Advance(200);
  EXPECT_EQ(sender.sent.size(), 1u);
  EXPECT_TRUE(view.buttons);
  EXPECT_EQ(view.shown[CalField::VoltageGain], "0.98765");
}

TEST_F(CalibrationFixture, BackupOptionOffWritesNoTemperatureAndStoresToMainArea) {
  Make(false);
  cal->Open();
  ReplyBlock(0);
  ASSERT_TRUE(cal->CommitEdit(CalField::VoltageGain, "0.50001"));
  timers.Advance(32);
  // A committed gain edit is written once after 32 ms, with no reply in between.
  auto writes = Frames(0x2E);
  ASSERT_EQ(writes.size(), 1u);
  const auto& w = writes[0];
  EXPECT_EQ(w[1], 63);
  EXPECT_EQ(w[5], 1);  // index 1 in every write
  // The address word is stored big-endian at offsets 3 and 4.
  EXPECT_EQ(proto::U16(w.data() + 3), 0xF180);
  EXPECT_EQ(proto::I32(w.data() + 26), 50001);
  EXPECT_EQ(w[44] | w[45] | w[46], 0);
  EXPECT_EQ(w[63], 0);  // no sum or CRC in a LEN 63 frame
  EXPECT_TRUE(view.apply);

  Deliver(*cal, MakeReply(proto::Cmd::BlockWrite, proto::kAddrConfig, 1));
  cal->Apply();
  auto regs = Frames(0x31);
  ASSERT_EQ(regs.size(), 1u);
  // Apply sends a register write whose address depends on the area: 0xB11B for the main area here,
  // 0xB117 in the backup test.
  EXPECT_EQ(proto::U16(regs[0].data() + 3), 0xB11B);
  EXPECT_EQ(regs[0][5], 1);
  EXPECT_EQ(regs[0][6], 1);
}

TEST_F(CalibrationFixture, BackupOptionWritesTemperatureOnceAndStoresToBackupArea) {
  Make(true);
  cal->Open();
  EXPECT_TRUE(view.backupShown);
  timers.Advance(32);
  EXPECT_EQ(sender.sent.back()[5], 1);  // reads the backup area
  auto r = MakeReply(proto::Cmd::BlockRead, proto::kAddrConfig, 1);
  proto::PutU32(r.data() + 22, 100000);
  proto::PutU32(r.data() + 26, 100000);
  r[40] = 2;  // offset +2 degC
  r[41] = 25;
  Deliver(*cal, r);
  // Live 31 degC with offset 2 (raw 29); reference 25 gives offset -4.
  ASSERT_TRUE(cal->CommitEdit(CalField::TempReference, "25"));
  // 100 ms without an acknowledgement covers two sends of the same write.
  timers.Advance(100);  // the write is sent twice without an acknowledgement
  auto writes = Frames(0x2E);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], writes[1]);  // a retransmission repeats the first, it does not apply the offset twice
  EXPECT_EQ(std::int8_t(writes[0][44]), -4);
  EXPECT_EQ(writes[0][45], 25);
  // Further writes before the next read keep the same offset.
  cal->CommitEdit(CalField::TempDrift, "3");
  cal->CalibrateCurrent("25", "3");
  timers.Advance(40);
  // The offset stays -4 because it is derived once from the last read, not from the previous
  // write.
  EXPECT_EQ(std::int8_t(Frames(0x2E).back()[44]), -4);
  EXPECT_EQ(Frames(0x2E).back()[46], 3);
  Deliver(*cal, MakeReply(proto::Cmd::BlockWrite, proto::kAddrConfig, 1));
  cal->Apply();
  EXPECT_EQ(proto::U16(Frames(0x31).back().data() + 3), 0xB117);
}

TEST_F(CalibrationFixture, RefusedEditKeepsValueAndSelectsTheEdit) {
  Make(false);
  cal->Open();
  EXPECT_FALSE(cal->CommitEdit(CalField::ReferenceVoltage, "25"));
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].caption, "输入错误提示");
  EXPECT_EQ(view.boxes[0].text, "基准电压输入格式错误。请重新输入。\n应小于20.0");
  EXPECT_EQ(view.shown[CalField::ReferenceVoltage], "20.0000");
  EXPECT_EQ(cal->referenceVoltage(), 10.0);
  EXPECT_EQ(view.focused.back(), CalField::ReferenceVoltage);
  // A reference is never sent to the meter.
  EXPECT_TRUE(cal->CommitEdit(CalField::ReferenceVoltage, "12"));
  EXPECT_FALSE(timers.IsRunning(kCalTimerWrite));
  // The voltage-reference spin reports its own text.
  cal->Spin(CalField::ReferenceVoltage, "30", true);
  EXPECT_EQ(view.boxes.back().text, "基准电输入格式错误。请重新输入。\n应小于20.0");
}

TEST_F(CalibrationFixture, OneKeyVoltageWithoutVoltageShowsTheBox) {
  Make(false);
  cal->Open();
  ReplyBlock(0);
  live.voltage = 0;
  EXPECT_FALSE(cal->CalibrateVoltage("25.0", "0.0"));
  ASSERT_FALSE(view.boxes.empty());
  EXPECT_EQ(view.boxes.back().text, "电压一键校准错误!\n您是否在无电压时点击了校准按钮。");
  EXPECT_EQ(view.boxes.back().caption, "错误提示");
  EXPECT_EQ(cal->constants().voltageGain, 1.0);

  live.voltage = 10.1;
  ASSERT_TRUE(cal->CalibrateVoltage("25.0", "0.0"));
  // The expected gain comes from the reference voltage shown at open (10.0000) and live 10.1. The
  // 2e-6 tolerance absorbs the added 1e-6.
  EXPECT_NEAR(cal->constants().voltageGain, 10 / 10.1, 2e-6);
  EXPECT_TRUE(timers.IsRunning(kCalTimerWrite));
}

TEST_F(CalibrationFixture, StoreAcknowledgements) {
  Make(false);
  cal->Open();
  struct Case {
    std::uint8_t value;
    const char* status;
    Rgb colour;
  } cases[] = {{2, "正在保存", {125, 125, 0}}, {0, "失败", {255, 0, 0}}, {1, "已保存", {0, 200, 0}}};
  cal->CommitEdit(CalField::CurrentGain, "1.1");
  timers.Advance(32);
  ASSERT_TRUE(view.apply);
  for (const Case& c : cases) {
    Deliver(*cal, RegisterAck(proto::Reg::ApplyCalibration, c.value));
    EXPECT_EQ(view.status, c.status);
    EXPECT_EQ(view.colour, c.colour);
  }
  EXPECT_FALSE(view.apply);  // only a confirmed store disables Apply
}

TEST_F(CalibrationFixture, OkWaitsForTheWriteThenStoresAndCloses) {
  Make(false);
  cal->Open();
  ReplyBlock(0);
  sender.autoComplete = false;
  cal->CommitEdit(CalField::CurrentZero, "0.01");
  timers.Advance(32);  // the write is out and still pending
  // Ok while a write is pending must not close the dialog. It waits for the write's completion and
  // reply, then sends the store and closes.
  cal->Ok();
  EXPECT_FALSE(view.closed);
  sender.CompleteWrites();
  Deliver(*cal, MakeReply(proto::Cmd::BlockWrite, proto::kAddrConfig, 1));
  timers.Advance(10);
  sender.CompleteWrites();
  EXPECT_TRUE(view.closed);
  EXPECT_EQ(proto::U16(Frames(0x31).back().data() + 3), 0xB11B);
  // The store followed the write, so it stored the new zero.
  EXPECT_EQ(Frames(0x2E).size(), 1u);
}

TEST_F(CalibrationFixture, DisconnectDisablesTheCalibrationButtons) {
  Make(false);
  cal->Open();
  ReplyBlock(0);
  EXPECT_TRUE(view.buttons);
  // A disconnect disables the buttons even after a successful read.
  cal->OnMeterDisconnected();
  EXPECT_FALSE(view.buttons);
}

TEST_F(CalibrationFixture, RegistersItsRepliesWithTheRouter) {
  Make(false);
  ReplyRouter router;
  auto regs = cal->RegisterReplies(router);
  // Only the index-1 block read and the backup-area apply acknowledgement reach the dialog. Index
  // 4 and the factory-reset acknowledgement do not.
  EXPECT_EQ(router.Receivers(View(MakeReply(proto::Cmd::BlockRead, proto::kAddrConfig, 1))).size(), 1u);
  EXPECT_TRUE(router.Receivers(View(MakeReply(proto::Cmd::BlockRead, proto::kAddrConfig, 4))).empty());
  EXPECT_EQ(router.Receivers(View(RegisterAck(proto::Reg::ApplyCalibrationBackup, 1))).size(), 1u);
  EXPECT_TRUE(router.Receivers(View(RegisterAck(proto::Reg::FactoryReset, 1))).empty());
  // Clearing the returned handles unregisters the dialog, so afterwards nothing receives the
  // reply.
  regs.clear();
  EXPECT_TRUE(router.Receivers(View(MakeReply(proto::Cmd::BlockRead, proto::kAddrConfig, 1))).empty());
}

}  // namespace
}  // namespace voltarc::maint
