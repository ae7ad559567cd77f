/*
 * Checks the meter-settings logic at three levels: the label and group-line formatters, the rules
 * applied to a SettingsRecord (coupled sliders, the write layout, named fields with ranges), and
 * the MeterSettings dialog driven through SettingsFixture. The fixture hands replies in through
 * Deliver, so a reply reaches only handlers the feature registered. It drives every timer by hand
 * with ManualTimers and keeps each outgoing frame in a RecordingSender and each display change in
 * FakeSettingsView. Tests then read frames by byte offset and the view's fields to check the read
 * order, write retries, register acknowledgements and closing.
 */
#include <gtest/gtest.h>

#include "core/maint/meter_settings_logic.h"
#include "core/text/text.h"
#include "tests/maint/maint_fakes.h"
#include "tests/support/recording_sender.h"

namespace voltarc::maint {
namespace {

using test::Deliver;
using test::FakeSettingsView;
using test::MakeReply;
using test::RegisterAck;
using test::View;

// ---- texts ----

TEST(SettingsTexts, ValueLabels) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {IntervalLabel(720), "72.0Sec"},
      {MaxRecordLabel(720, false).Chinese(), "最大可记录51.8小时"},
      {MaxRecordLabel(720, true).Chinese(), "最大可记录259.2小时"},
      {IntervalLabel(36), "3.6Sec"},
      {StopTimeLabel(60), "10:00"},
      {StopTimeLabel(7), "01:10"},
      {StopTimeLabel(0), "00:00"},
      {CurrentLabel(990), "990mA"},
      {BrightnessLabel(5), "  5%"},
      {BrightnessLabel(100), "100%"},
  };
  // Worked: interval 720 shows as 72.0Sec and 36 as 3.6Sec; stop time 7 shows as 01:10, 70 s in
  // mm:ss, and 60 as 10:00; brightness is right-aligned to three places, so 5 becomes "  5%".
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(SettingsTexts, GroupLines) {
  GroupEntry e;
  e.capacityMah = 1234;
  e.capacityRest = 1800000;  // half a mAh
  e.energyMwh = 56;
  e.energyRest = 0;
  e.records = 321;
  e.duration = 61 * 36000 + 2 * 600 + 3 * 10;  // 61 h 2 min 3 s: hours wrap at 60
  struct Case {
    const char* name;
    bool current, merged;
    const char* line;
  } cases[] = {
      {"other group", false, false, "   1234.500 mAh   56.0000 mWh   321/2560  01:02:03"},
      {"current group", true, false, "√ 1234.500 mAh   56.0000 mWh   321/2560  01:02:03"},
      {"current group merged", true, true, "√ 1234.500 mAh   56.0000 mWh    321/12800  01:02:03"},
      {"other group merged", false, true, "   1234.500 mAh   56.0000 mWh  -----/-----  01:02:03"},
  };
  // Only the current group gets the check mark. With merge on, the current group's limit is 12800
  // instead of 2560, and other groups show dashes for count and limit. Duration counts tenths of a
  // second: 61 × 36000 + 2 × 600 + 3 × 10 prints as 01:02:03.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GroupLine(e, c.current, c.merged), c.line);
  }
  // 12345.6 mAh is shown in Ah, while 999.0 stays in mAh; 1000.0 mWh stays in mWh with three
  // decimals.
  EXPECT_EQ(GroupCapacityText(12345.6), "12.3456 Ah");
  EXPECT_EQ(GroupCapacityText(999.0), "999.0000 mAh");
  EXPECT_EQ(GroupEnergyText(1000.0), "1000.000 mWh");
}

// ---- record rules ----

TEST(SettingsRecord, SlidersPushEachOther) {
  SettingsRecord r = FactorySettings();  // start 100 mA (10), stop 50 mA (5)
  // Moving start down to 5 (50 mA) pushes stop one step below it, to 40 mA, and MoveSlider returns
  // the slider it pushed.
  EXPECT_EQ(MoveSlider(r, SettingsSlider::StartCurrent, 5), SettingsSlider::StopCurrent);
  EXPECT_EQ(r.startCurrent(), 50);
  EXPECT_EQ(r.stopCurrent(), 40);
  // Raising stop to 70 mA pushes start to 80 mA.
  EXPECT_EQ(MoveSlider(r, SettingsSlider::StopCurrent, 7), SettingsSlider::StartCurrent);
  EXPECT_EQ(r.stopCurrent(), 70);
  EXPECT_EQ(r.startCurrent(), 80);
  // Stop at 20 mA is already below start, so nothing is pushed and the result is nullopt.
  EXPECT_EQ(MoveSlider(r, SettingsSlider::StopCurrent, 2), std::nullopt);
  EXPECT_EQ(r.startCurrent(), 80);
  // Interval steps are 36 tenths of a second: position 20 gives 720, shown as 72.0Sec.
  MoveSlider(r, SettingsSlider::Interval, 20);
  EXPECT_EQ(r.interval(), 720);
}

TEST(SettingsRecord, WriteLayoutShiftsTheTailByFourBytes) {
  SettingsRecord r;
  for (int k = 0; k < kRecSize; ++k) r.bytes[std::size_t(k)] = std::uint8_t(0x40 + k);  // byte at offset o = 0x40 + o - 10
  const auto d = EncodeSettingsWrite(r);
  // d starts at report offset 6, so at() turns a report offset into an index of d.
  auto at = [&](int reportOffset) { return int(d[std::size_t(reportOffset - 6)]); };
  // Offsets 6 to 9 stay zero; offsets 10 to 21 carry the first twelve record bytes unchanged.
  for (int o = 6; o <= 9; ++o) EXPECT_EQ(at(o), 0);
  for (int o = 10; o <= 21; ++o) EXPECT_EQ(at(o), 0x40 + o - 10) << o;
  EXPECT_EQ(at(22), 0x40 + 24);  // offsets 34, 35, 36 and a zero byte
  EXPECT_EQ(at(24), 0x40 + 26);
  EXPECT_EQ(at(25), 0);
  // Worked: offset 26 holds 0x40 + 12, the byte read at offset 22, so the tail from read offset 22
  // lands four bytes later, ending at 43, and 44 to 63 stay zero.
  for (int o = 26; o <= 43; ++o) EXPECT_EQ(at(o), 0x40 + o - 4 - 10) << o;
  for (int o = 44; o <= 63; ++o) EXPECT_EQ(at(o), 0);
  // Decoding the write layout gives back the same record, so no byte is lost by the shift.
  EXPECT_EQ(DecodeSettingsWrite(d), r);
}

TEST(SettingsRecord, NamedFieldsRefuseOutOfRangeWithTheRange) {
  struct Case {
    const char* name;
    const char* value;
    bool ok;
    const char* shownAfter;  // value shown when accepted
  } cases[] = {
      {"interval", "7.2", true, "7.2"},
      {"interval", "7", false, nullptr},
      {"interval", "75.6", false, nullptr},
      {"brightness", "40", true, "40"},
      {"brightness", "101", false, nullptr},
      {"start-current", "1000", true, "1000"},
      {"start-current", "1005", false, nullptr},
      {"stop-current", "990", true, "990"},
      {"stop-time", "70", true, "70"},
      {"stop-time", "605", false, nullptr},
      {"merge", "1", true, "1"},
      {"merge", "2", false, nullptr},
      {"sleep", "never", true, "7"},
      {"refresh", "4", false, nullptr},
      {"volume", "1", false, nullptr},
  };
  // Accepted 7.2 is two 3.6 s steps; 7 lies between steps and 75.6 one step past 72.0. sleep=never
  // is shown back as 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    SettingsRecord r = FactorySettings();
    const SettingsRecord before = r;
    const auto set = SetSettingsField(r, c.name, c.value);
    EXPECT_EQ(set.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(SettingsFieldValue(r, c.name), c.shownAfter);
    } else {
      // A refused value leaves the record exactly as it was and still carries a non-empty English
      // message.
      EXPECT_EQ(r, before);
      ASSERT_FALSE(set);
      EXPECT_FALSE(set.error().Message(TextLanguage::English).empty());
    }
  }
  SettingsRecord r;
  const auto refused = SetSettingsField(r, "brightness", "101");
  ASSERT_FALSE(refused);
  // A range refusal quotes the name, the value and the accepted range with its unit; an unknown
  // name is reported as unknown.
  EXPECT_EQ(refused.error().Message(TextLanguage::English), "brightness=101 is out of range: 0 to 100 %");
  const auto unknown = SetSettingsField(r, "volume", "1");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().Message(TextLanguage::English), "unknown setting: volume");
}

// ---- the dialog logic ----

struct SettingsFixture : ::testing::Test {
  testing::RecordingSender sender;
  ManualTimers timers;
  FakeSettingsView view;
  // Declared after sender, timers and view, so every reference it takes is to a member already
  // constructed.
  MeterSettings settings{sender, timers, view};
  SettingsFixture() {
    // ManualTimers fires only through this handler, so every Advance reaches settings.OnTimer; it
    // is set in the body, once settings exists.
    timers.SetHandler([this](int id) { settings.OnTimer(id); });
  }
  proto::InReport RecordReply(const SettingsRecord& r) {
    auto rep = MakeReply(proto::Cmd::BlockRead, proto::kAddrConfig, 0);
    // The record's bytes go at kRecFirst of a block-read reply for block 0 of the configuration
    // address.
    std::copy(r.bytes.begin(), r.bytes.end(), rep.begin() + kRecFirst);
    return rep;
  }
  proto::InReport GroupReply(std::uint8_t index, std::uint32_t capacity, std::uint16_t records) {
    auto rep = MakeReply(proto::Cmd::BlockRead, proto::kAddrConfig, index);
    GroupEntry e;
    e.capacityMah = capacity;
    e.records = records;
    // Every group slot of the block gets the same entry, at the offsets the layout table gives.
    for (int k = 0; k < GroupsInBlock(index); ++k) {
      const auto b = EncodeGroupEntry(e);
      std::copy(b.begin(), b.end(), rep.begin() + layout::kGroupBlockEntryOffsets[k]);
    }
    return rep;
  }
  void ReadAll(const SettingsRecord& r, std::uint16_t records = 100) {
    Deliver(settings, RecordReply(r));
    // The record first, then group blocks 4, 5 and 6, in the order the dialog reads them.
    for (std::uint8_t i = 4; i <= 6; ++i) Deliver(settings, GroupReply(i, 10, records));
  }
  std::vector<int> ReadIndices() const {
    std::vector<int> out;
    // Frames with 0x22 at byte 2 are taken as reads, and byte 5 as the block index they ask for.
    for (const auto& f : sender.sent)
      if (f[2] == 0x22) out.push_back(f[5]);
    return out;
  }
};

TEST_F(SettingsFixture, ReadSequenceZeroFourFiveSix) {
  settings.Open();
  timers.Advance(13);
  Deliver(settings, RecordReply(FactorySettings()));
  timers.Advance(13);
  Deliver(settings, GroupReply(4, 10, 5));
  timers.Advance(13);
  Deliver(settings, GroupReply(5, 100000, 5));  // both invalid: read again
  timers.Advance(13);
  Deliver(settings, GroupReply(5, 20, 5));
  timers.Advance(13);
  Deliver(settings, GroupReply(6, 30, 5));
  timers.Advance(100);
  // The second 5 is the re-read. After block 6 the read timer stops, the step returns to 0 and the
  // sequence is reported complete.
  EXPECT_EQ(ReadIndices(), (std::vector<int>{0, 4, 5, 5, 6}));
  EXPECT_FALSE(timers.IsRunning(kSetTimerRead));
  EXPECT_EQ(settings.readStep(), 0);
  EXPECT_TRUE(view.lastSequenceComplete);
  EXPECT_EQ(view.display.intervalLabel, "3.6Sec");
  EXPECT_NE(view.lines[4].find("30.0000 mAh"), std::string::npos);
}

TEST_F(SettingsFixture, GroupBlockThatNeverBecomesValidIsGivenUp) {
  settings.Open();
  Deliver(settings, RecordReply(FactorySettings()));
  // Up to kGroupReReadLimit invalid replies keep the read going with no message; the next one
  // gives up.
  for (int k = 0; k < kGroupReReadLimit; ++k) Deliver(settings, GroupReply(4, 200000, 0));
  EXPECT_TRUE(timers.IsRunning(kSetTimerRead));
  EXPECT_TRUE(view.boxes.empty());
  Deliver(settings, GroupReply(4, 200000, 0));
  EXPECT_FALSE(timers.IsRunning(kSetTimerRead));
  // Giving up stops the read timer, shows kMsgGroupsUnreadable once and reports the sequence as
  // incomplete.
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, kMsgGroupsUnreadable);
  EXPECT_FALSE(view.lastSequenceComplete);
}

TEST_F(SettingsFixture, RecordingBitIsBitZeroOnly) {
  settings.Open();
  ReadAll(FactorySettings());
  auto live = MakeReply(proto::Cmd::BlockRead, proto::kAddrLive, 0);
  live[61] = 0xFE;  // every bit but bit 0
  Deliver(settings, live);
  // Only bit 0 of byte 61 in a live block 0 reply marks recording.
  EXPECT_FALSE(settings.recording());
  EXPECT_FALSE(timers.IsRunning(kSetTimerRecording));
  live[61] = 0x01;
  GroupEntry e;
  e.capacityMah = 77;
  e.records = 9;
  const auto b = EncodeGroupEntry(e);
  // A group entry at offset 6 of the live reply is taken as the current group's.
  std::copy(b.begin(), b.end(), live.begin() + 6);
  Deliver(settings, live);
  EXPECT_TRUE(settings.recording());
  EXPECT_EQ(view.recordButton, "停止记录");
  EXPECT_EQ(settings.groups()[0].records, 9);  // current group 0 takes the live entry
  timers.Advance(1000);
  EXPECT_EQ(view.selectedLine, 0);
  EXPECT_NE(view.lines[0].find("√ 77.0000 mAh"), std::string::npos);
  live[61] = 0;
  // Clearing the bit switches the button back to the start text and stops the recording timer.
  Deliver(settings, live);
  EXPECT_EQ(view.recordButton, "开始记录");
  EXPECT_FALSE(timers.IsRunning(kSetTimerRecording));
}

TEST_F(SettingsFixture, ReadGroupNeedsTwoRecordsAndAnIdleMeter) {
  settings.Open();
  SettingsRecord r = FactorySettings();
  r.SetU16(kRecInterval, 72);
  Deliver(settings, RecordReply(r));
  Deliver(settings, GroupReply(4, 10, 27));  // groups 0 and 1: 27 records
  Deliver(settings, GroupReply(5, 10, 1));   // groups 2 and 3: 1 record
  Deliver(settings, GroupReply(6, 10, 0));   // group 4: empty
  // Groups 2 and 4 have fewer than two records, so each shows the empty-data box and starts no
  // readout.
  for (int g : {2, 4}) {
    settings.ReadGroup(g);
    EXPECT_EQ(view.boxes.back().text, "数据为空,数据请换一个通道试试.");
  }
  EXPECT_TRUE(view.readouts.empty());
  settings.ReadGroup(1);
  ASSERT_EQ(view.readouts.size(), 1u);
  EXPECT_EQ(view.readouts[0].group, 1);
  EXPECT_EQ(view.readouts[0].records, 27);
  // 27 records become 3 packets, and the progress range is set to that packet count.
  EXPECT_EQ(view.readouts[0].packets, 3);
  EXPECT_EQ(view.readouts[0].interval, 72);
  EXPECT_EQ(view.progressRange, 3);
  // A live block reply with index 2 counts as one progress step.
  Deliver(settings, MakeReply(proto::Cmd::BlockRead, proto::kAddrLive, 2));
  EXPECT_EQ(view.progressSteps, 1);

  auto live = MakeReply(proto::Cmd::BlockRead, proto::kAddrLive, 0);
  // With the recording bit set, ReadGroup refuses with a box and starts no second readout.
  live[61] = 1;
  Deliver(settings, live);
  settings.ReadGroup(1);
  EXPECT_EQ(view.boxes.back().text, "仪表正在记录曲线数据,为了不破坏数据的完整性,请停止后再读取.");
  EXPECT_EQ(view.readouts.size(), 1u);
}

TEST_F(SettingsFixture, EditsWriteUntilAcknowledgedAndNotBeforeTheRecordIsKnown) {
  settings.Open();
  settings.MoveSlider(SettingsSlider::Brightness, 40, false);
  timers.Advance(12);
  for (const auto& f : sender.sent) EXPECT_NE(f[2], 0x2E);  // nothing of the meter's known yet

  ReadAll(FactorySettings());
  sender.sent.clear();
  settings.MoveSlider(SettingsSlider::Interval, 20, true);  // dragging: labels only
  EXPECT_EQ(view.display.intervalLabel, "72.0Sec");
  EXPECT_EQ(view.display.maxRecordLabel, "最大可记录51.8小时");
  // While dragging, nothing is written, even after a full write period.
  timers.Advance(12);
  EXPECT_TRUE(sender.sent.empty());
  settings.ReleaseSlider(SettingsSlider::Interval);
  timers.Advance(12);
  ASSERT_EQ(sender.sent.size(), 2u);  // every 6 ms until acknowledged
  const auto& w = sender.sent[0];
  EXPECT_EQ(w[2], 0x2E);
  EXPECT_EQ(w[5], 0);  // an edit sets the read step to 0
  // The interval sits at offset 18 of the write: position 20 × 36 = 720.
  EXPECT_EQ(proto::U16(w.data() + 18), 720);
  Deliver(settings, MakeReply(proto::Cmd::BlockWrite, proto::kAddrConfig, 0));
  // The acknowledgement stops the retries and moves the read step to 4.
  EXPECT_EQ(settings.readStep(), 4);
  timers.Advance(30);
  // No write in the next 30 ms shows that the write timer stopped.
  EXPECT_EQ(sender.sent.size(), 2u);

  settings.SetCheck(SettingsCheck::Merge, true);
  // Merging changes the max-record label and turns another group's line to dashes; the next write,
  // 6 ms later, has kFlagMerge set in byte 21.
  EXPECT_EQ(view.display.maxRecordLabel, "最大可记录259.2小时");
  EXPECT_NE(view.lines[1].find("-----/-----"), std::string::npos);
  timers.Advance(6);
  EXPECT_EQ(sender.sent.back()[21] & kFlagMerge, kFlagMerge);
}

TEST_F(SettingsFixture, RegisterAcknowledgements) {
  settings.Open();
  ReadAll(FactorySettings());
  ASSERT_TRUE(settings.ToggleRecording(3));
  // The register frame carries 0xB140 as a 16-bit value at byte 3 and the argument 3 at byte 6.
  EXPECT_EQ(proto::U16(sender.sent.back().data() + 3), 0xB140);
  EXPECT_EQ(sender.sent.back()[6], 3);
  // The button and timers change only on the acknowledgement: value 3 starts recording, sets the
  // read period to 32 ms and resets the read step, and value 2 below stops it.
  Deliver(settings, RegisterAck(proto::Reg::RecordGroup, 3));
  EXPECT_EQ(view.recordButton, "停止记录");
  EXPECT_TRUE(timers.IsRunning(kSetTimerRecording));
  EXPECT_EQ(timers.PeriodOf(kSetTimerRead), 32);
  EXPECT_EQ(settings.readStep(), 0);
  Deliver(settings, RegisterAck(proto::Reg::RecordGroup, 2));
  EXPECT_EQ(view.recordButton, "开始记录");
  EXPECT_FALSE(timers.IsRunning(kSetTimerRecording));

  ReadAll(FactorySettings());
  // DeleteAll sends 0xB142; its acknowledgement restarts reading at group block 4.
  ASSERT_TRUE(settings.DeleteAll());
  EXPECT_EQ(proto::U16(sender.sent.back().data() + 3), 0xB142);
  Deliver(settings, RegisterAck(proto::Reg::DeleteAllGroups, 1));
  EXPECT_EQ(settings.readStep(), 4);
  EXPECT_TRUE(timers.IsRunning(kSetTimerRead));

  struct Case {
    std::uint8_t value;
    const char* text;
    Rgb colour;
  } resets[] = {{2, "正在恢复...", {125, 125, 0}}, {0, "失败", {255, 0, 0}}, {1, "VOLTHOUND已经恢复到出厂状态!", {0, 200, 0}}};
  // Acknowledgement values 2, 0 and 1 give the in-progress, failed and done texts, each with its
  // own colour.
  for (const Case& c : resets) {
    Deliver(settings, RegisterAck(proto::Reg::FactoryReset, c.value));
    EXPECT_EQ(view.resetStatus, c.text);
    EXPECT_EQ(view.resetColour, c.colour);
  }
  EXPECT_EQ(settings.readStep(), 0);  // a done reset reads the meter's values again

  // A write still pending when the reset is confirmed would undo it.
  settings.MoveSlider(SettingsSlider::Brightness, 10, false);
  EXPECT_TRUE(timers.IsRunning(kSetTimerWrite));
  Deliver(settings, RegisterAck(proto::Reg::FactoryReset, 1));
  EXPECT_FALSE(timers.IsRunning(kSetTimerWrite));
}

TEST_F(SettingsFixture, SaveStoresAfterThePendingWriteThenCloses) {
  settings.Open();
  ReadAll(FactorySettings());
  settings.SelectList(SettingsList::Sleep, 9);  // bounded to the list
  EXPECT_EQ(settings.record().U8(kRecSleep), 7);
  // Save does not close at once; the pending write has to go out and be acknowledged first.
  settings.Save();
  EXPECT_FALSE(view.closed);
  timers.Advance(6);
  Deliver(settings, MakeReply(proto::Cmd::BlockWrite, proto::kAddrConfig, 0));
  timers.Advance(10);
  EXPECT_TRUE(view.closed);
  // After the acknowledgement the frame with 0xB11D is sent last, and the view closes within 10
  // ms.
  EXPECT_EQ(proto::U16(sender.sent.back().data() + 3), 0xB11D);
}

}  // namespace
}  // namespace voltarc::maint
