/*
 * Tests SimConfigMemory, the simulator's settings, calibration and offline-record store, through
 * the frames the host sends. The fixture feeds it a SimWorld whose voltage and current read the
 * fixture's vbus and amps. Make creates the memory from sc, so a test sets sc first. Ask sends one
 * frame at the fixture's now, Read fetches a configuration block, and Register returns a register
 * write's answer byte. Tests then move now and call Advance so recording and run rules act, and
 * call OnPowerLoss to drop whatever was not stored.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/link/frame.h"
#include "core/link/layouts.h"
#include "core/link/live.h"
#include "core/link/reply_builder.h"
#include "core/maint/calibration_block.h"
#include "core/maint/meter_settings_record.h"
#include "core/sim/sim_config_memory.h"
#include "core/text/text.h"

namespace voltarc::sim {
namespace {

namespace m = voltarc::maint;

struct ConfigMemoryFixture : ::testing::Test {
  double vbus = 10.0, amps = 1.0;
  // The lambdas capture this, so changing vbus or amps after Make changes what the memory
  // measures.
  SimWorld world = [this] {
    SimWorld w;
    w.vbus = [this] { return vbus; };
    w.current = [this] { return amps; };
    return w;
  }();
  SimNvStore nv;
  Scenario sc;
  std::unique_ptr<SimConfigMemory> mem;
  std::int64_t now = 0;

  void Make() { mem = std::make_unique<SimConfigMemory>(sc, world, nv); }
  // One request; the single reply it gets (or none).
  std::optional<proto::InReport> Ask(std::uint8_t cmd, std::uint16_t addr, std::vector<std::uint8_t> payload) {
    BuiltFrame f;
    EXPECT_TRUE(BuildAppFrame(cmd, addr, payload, f));
    std::vector<proto::InReport> out;
    const bool took = mem->Handle(f.report, now, out);
    // nullopt covers both a frame left to the meter and a frame taken without a reply.
    if (!took || out.empty()) return std::nullopt;
    EXPECT_EQ(out.size(), 1u);
    return out[0];
  }
  // Command 0x22 at address 0xF180 reads the configuration block with this index. Block 0 carries
  // the settings record and the calibration values checked below.
  proto::InReport Read(std::uint8_t index) { return *Ask(0x22, 0xF180, {index}); }
  int Register(proto::Reg reg, std::uint8_t value) {
    auto r = Ask(0x31, std::uint16_t(reg), {1, value});
    EXPECT_TRUE(r.has_value());
    // Byte 6 of the reply is the register's answer, and -1 marks a missing reply.
    return r ? (*r)[6] : -1;
  }
  void WriteCal(double gainV, double gainI = 1.0, double zero = 0.0) {
    m::CalibrationConstants c;
    c.voltageGain = gainV;
    c.currentGain = gainI;
    c.currentZero = zero;
    const auto d = m::EncodeCalibrationWrite(c, false);
    std::vector<std::uint8_t> p{1};
    p.insert(p.end(), d.begin(), d.end());
    ASSERT_TRUE(Ask(0x2E, 0xF180, p).has_value());
  }
  void WriteSettings(const m::SettingsRecord& r) {
    const auto d = m::EncodeSettingsWrite(r);
    std::vector<std::uint8_t> p{0};
    p.insert(p.end(), d.begin(), d.end());
    ASSERT_TRUE(Ask(0x2E, 0xF180, p).has_value());
  }
  m::SettingsRecord ReadSettings() {
    m::SettingsRecord r;
    const auto rep = Read(0);
    // The settings record is the 30 bytes starting at offset 10 of block 0.
    std::copy(rep.begin() + 10, rep.begin() + 40, r.bytes.begin());
    return r;
  }
  m::GroupEntry Entry(int g) {
    // Each block holds two group entries. For example, group 3 is the second entry of block
    // kGroupBlockFirst+1.
    const auto rep = Read(std::uint8_t(m::kGroupBlockFirst + g / 2));
    return m::DecodeGroupEntry({rep.data() + layout::kGroupBlockEntryOffsets[g % 2], 24});
  }
  std::vector<std::uint32_t> ReadOut(int group, int records) {
    std::vector<std::uint32_t> out;
    for (int p = 0; p < m::PacketsFor(records); ++p) {
      const auto q = m::RecordPacketRequest(group, std::uint16_t(p));
      auto r = Ask(0x22, 0x0B05, {q.begin(), q.end()});
      EXPECT_TRUE(r.has_value());
      // Each packet carries up to 13 four-byte records from byte 6 on. Taking stops at records, so
      // unused slots in the last packet are ignored.
      for (int k = 0; k < 13 && int(out.size()) < records; ++k) out.push_back(proto::U32(r->data() + 6 + 4 * k));
    }
    return out;
  }
};

TEST_F(ConfigMemoryFixture, OutOfTheBoxGroupsZeroAndOneHoldACharge) {
  Make();
  for (int g : {0, 1}) {
    SCOPED_TRACE(g);
    const m::GroupEntry e = Entry(g);
    EXPECT_TRUE(e.valid());
    EXPECT_GE(e.records, 200);
    EXPECT_LE(e.records, m::kRecordsPerGroup);
    // Each record adds 36 to the duration, matching the 3.6 s interval used when recording.
    EXPECT_EQ(e.duration, e.records * 36u);
    const auto recs = ReadOut(g, e.records);
    EXPECT_EQ(recs, mem->group(g).records);
    double mah = 0;
    for (auto r : recs) {
      const auto rec = m::DecodeOfflineRecord(r);
      EXPECT_GT(rec.millivolts, 4500);
      EXPECT_GE(rec.milliamps, 0);
      // milliamps * 3.6 s / 3600 is the mAh of one 3.6 s record.
      mah += rec.milliamps * 3.6 / 3600.0;
    }
    EXPECT_NEAR(e.capacity(), mah, 1e-3);  // the entry sums what the records say
  }
  for (int g : {2, 3, 4}) EXPECT_EQ(Entry(g).records, 0);
  // Groups 0 and 1 hold the factory charges, so the next group to record into is 2.
  EXPECT_EQ(ReadSettings().currentGroup(), 2);
}

TEST_F(ConfigMemoryFixture, CalibrationCorrectsTheScaledReadings) {
  sc.vscale = 1.01;
  sc.iscale = 0.98;
  Make();
  // A vscale of 1.01 makes 10 V read as 10.1, and an iscale of 0.98 makes 2 A read as 1.96.
  EXPECT_DOUBLE_EQ(mem->MeasuredVoltage(10.0), 10.1);
  EXPECT_DOUBLE_EQ(mem->MeasuredCurrent(2.0), 1.96);
  WriteCal(1 / 1.01, 1 / 0.98);
  // Gains of 1/1.01 and 1/0.98 undo the scales, though only to within 1e-4 after encoding.
  EXPECT_NEAR(mem->MeasuredVoltage(10.0), 10.0, 1e-4);
  EXPECT_NEAR(mem->MeasuredCurrent(2.0), 2.0, 1e-4);
  WriteCal(1.0, 1.0, 0.05);  // current = gain x (raw - zero)
  EXPECT_NEAR(mem->MeasuredCurrent(2.0), 1.96 - 0.05, 1e-9);
  // A zero of 0.05 appears as 50000 at offset 30. Likewise a gain of 1.0 reads 100000 at offset
  // 22, 0.9 reads 90000 and 1.1 reads 110000.
  EXPECT_EQ(proto::I32(Read(0).data() + 30), 50000);
}

TEST_F(ConfigMemoryFixture, UnstoredWritesAreLostOnPowerLossStoredOnesKept) {
  Make();
  WriteCal(0.9);
  m::SettingsRecord r = ReadSettings();
  r.SetU8(m::kRecBrightness, 40);
  WriteSettings(r);
  // Writes alone change only the working copy, so power loss brings back brightness 80 and gain
  // 100000.
  mem->OnPowerLoss();
  EXPECT_EQ(ReadSettings().brightness(), 80);
  EXPECT_EQ(proto::I32(Read(0).data() + 22), 100000);

  WriteCal(0.9);
  WriteSettings(r);
  // Each area is stored by its own register, and both answer 1. Only after that do the writes
  // survive power loss.
  EXPECT_EQ(Register(m::kStoreMainArea, 1), 1);
  EXPECT_EQ(Register(m::kRegStoreSettings, 1), 1);
  mem->OnPowerLoss();
  EXPECT_EQ(ReadSettings().brightness(), 40);
  EXPECT_EQ(proto::I32(Read(0).data() + 22), 90000);
  // The backup area was not stored: it is back to its own stored value.
  EXPECT_EQ(proto::I32(Read(1).data() + 22), 100000);
}

TEST_F(ConfigMemoryFixture, StoredMemoryMeetsTheNextRunThroughTheStateFile) {
  const auto path = std::filesystem::temp_directory_path() / "voltarc-sim-config-state.bin";
  // Removing the file first keeps an earlier run's state out of this test.
  std::filesystem::remove(path);
  {
    SimNvStore file(path.string());
    SimConfigMemory first(sc, world, file);
    // The fixture's own memory plays no part here; only the file-backed instances do.
    mem.reset();
    BuiltFrame f;
    m::SettingsRecord r = m::FactorySettings();
    r.SetFlag(m::kFlagMerge, true);
    const auto d = m::EncodeSettingsWrite(r);
    std::vector<std::uint8_t> p{0};
    p.insert(p.end(), d.begin(), d.end());
    ASSERT_TRUE(BuildAppFrame(0x2E, 0xF180, p, f));
    std::vector<proto::InReport> out;
    first.Handle(f.report, 0, out);
    ASSERT_TRUE(BuildAppFrame(0x31, 0xB11D, std::vector<std::uint8_t>{1, 1}, f));
    first.Handle(f.report, 0, out);
    ASSERT_TRUE(BuildAppFrame(0x31, 0xB141, std::vector<std::uint8_t>{1, 0}, f));  // delete group 0
    first.Handle(f.report, 0, out);
  }
  SimNvStore file(path.string());
  SimConfigMemory second(sc, world, file);
  // A second store on the same path sees the merge flag and the emptied group 0, while group 1
  // keeps its factory records.
  EXPECT_TRUE(second.settings().Flag(m::kFlagMerge));
  EXPECT_TRUE(second.group(0).records.empty());
  EXPECT_FALSE(second.group(1).records.empty());
  std::filesystem::remove(path);
}

TEST_F(ConfigMemoryFixture, FactoryResetKeepsCalibration) {
  Make();
  WriteCal(1.1);
  m::SettingsRecord r = ReadSettings();
  r.SetU8(m::kRecBrightness, 10);
  r.SetFlag(m::kFlagEMarker, true);
  WriteSettings(r);
  EXPECT_EQ(Register(m::kRegFactoryReset, 1), 1);
  const m::SettingsRecord after = ReadSettings();
  // A factory reset restores brightness 80 and clears the e-marker flag, but the voltage gain of
  // 1.1 stays at 110000.
  EXPECT_EQ(after.brightness(), 80);
  EXPECT_FALSE(after.Flag(m::kFlagEMarker));
  EXPECT_EQ(proto::I32(Read(0).data() + 22), 110000);
}

TEST_F(ConfigMemoryFixture, RecordsIntoAGroupAtTheInterval) {
  Make();
  vbus = 5.2;
  amps = 1.5;
  // The record-group register answers 3 when recording starts and 2 when it stops.
  EXPECT_EQ(Register(m::kRegRecordGroup, 3), 3);  // started
  EXPECT_TRUE(mem->recording());
  proto::InReport live{};
  mem->FillLiveReport(live, now);
  EXPECT_EQ(live[61] & 1, 1);
  // 36050 ms covers ten 3.6 s intervals plus 50 ms, so exactly ten records are taken, not eleven.
  now += 36 * 100 * 10 + 50;  // ten intervals of 3.6 s
  mem->Advance(now);
  EXPECT_EQ(mem->group(3).records.size(), 10u);
  EXPECT_EQ(Register(m::kRegRecordGroup, 3), 2);  // stopped
  EXPECT_FALSE(mem->recording());
  const m::GroupEntry e = Entry(3);
  EXPECT_EQ(e.records, 10);
  EXPECT_EQ(e.duration, 360u);
  EXPECT_NEAR(e.capacity(), 1500 * 36.0 / 3600.0, 1e-6);  // 1.5 A for 36 s = 15 mAh
  // The last record holds the world's 5.2 V and 1.5 A as 5200 mV and 1500 mA.
  EXPECT_EQ(m::DecodeOfflineRecord(ReadOut(3, 10)[9]), (m::OfflineRecord{5200, 1500}));
  EXPECT_EQ(ReadSettings().currentGroup(), 3);

  EXPECT_EQ(Register(m::kRegDeleteGroup, 3), 1);
  EXPECT_EQ(Entry(3).records, 0);
  EXPECT_EQ(Register(m::kRegDeleteAll, 1), 1);
  for (int g = 0; g < m::kGroupCount; ++g) EXPECT_EQ(Entry(g).records, 0);
}

TEST_F(ConfigMemoryFixture, MergedChannelHolds12800RecordsThenStops) {
  Make();
  m::SettingsRecord r = ReadSettings();
  r.SetFlag(m::kFlagMerge, true);
  WriteSettings(r);
  ASSERT_EQ(Register(m::kRegRecordGroup, 4), 3);
  // 13000 intervals of 3600 ms is more than the 12800 records a merged channel holds, so recording
  // must stop at that capacity.
  now += std::int64_t(13000) * 3600;
  mem->Advance(now);
  EXPECT_EQ(mem->group(4).records.size(), 12800u);
  EXPECT_FALSE(mem->recording());
}

TEST_F(ConfigMemoryFixture, RunRulesStartAndStopOnTheirOwn) {
  Make();
  m::SettingsRecord r = ReadSettings();  // start above 100 mA, stop below 50 mA
  r.SetFlag(m::kFlagAutoStart, true);
  r.SetFlag(m::kFlagAutoStop, true);
  amps = 0.02;
  WriteSettings(r);
  // 20 mA is below the start threshold, so nothing starts. The 0.5 A step that follows does start
  // recording.
  mem->Advance(now += 1000);
  EXPECT_FALSE(mem->recording());
  amps = 0.5;
  mem->Advance(now += 1000);
  EXPECT_TRUE(mem->recording());
  mem->Advance(now += 3600 * 5);
  amps = 0.01;
  mem->Advance(now += 100);
  EXPECT_FALSE(mem->recording());
  // Five intervals passed before current fell below the stop threshold, giving five records in
  // group 2, the current group.
  EXPECT_EQ(mem->group(2).records.size(), 5u);
}

TEST_F(ConfigMemoryFixture, LiveRepliesCarryWhatThisMeterMeasures) {
  sc.vscale = 1.01;
  sc.iscale = 0.98;
  Make();
  WriteCal(1.0, 1.0, 0.01);
  proto::InReport live = ReplyBuilder::Live(proto::LiveIndex::Live)
                             .Value(layout::kLiveFull.voltage, 10.0)
                             .Value(layout::kLiveFull.current, 2.0)
                             .Value(layout::kLiveFull.temperature, 25.0);
  ASSERT_EQ(Register(m::kRegRecordGroup, 2), 3);
  // The reply's 10 V and 2 A are rewritten to this meter's readings: 10.1 V and 1.96 - 0.01 = 1.95
  // A, so power is 10.1 * 1.95 = 19.695 W. Bit 0 of byte 61 is set because recording is on.
  mem->ApplyToLiveReply(live, now);
  LiveMeasurement lm;
  ASSERT_TRUE(DecodeLive(live, 0, lm));
  EXPECT_NEAR(lm.values.voltage, 10.1, 1e-6);
  EXPECT_NEAR(lm.values.current, 1.96 - 0.01, 1e-6);
  EXPECT_NEAR(lm.values.power, 10.1 * 1.95, 1e-5);
  EXPECT_EQ(live[61] & 1, 1);

  // Fast samples convert, with the constants the configuration block reports, to the same values.
  WriteCal(0.99, 1.02, 0.02);
  ReplyBuilder fastReply = ReplyBuilder::Live(proto::LiveIndex::FastBlock);
  for (int k = 0; k < 14; ++k) {
    fastReply.Raw(layout::FastSampleAt(layout::kFastBlock.voltageSample, k), 8000);  // 10 V in 1.25 mV
    fastReply.Raw(layout::FastSampleAt(layout::kFastBlock.currentSample, k), 8000);  // 2 A in 0.25 mA
  }
  proto::InReport fast = fastReply;
  mem->ApplyToLiveReply(fast, now);
  LiveMeasurement m2;
  DecodeFastBlock(fast, m2);
  // The host reads the gains from block 0. Converting the raw samples with them must match the
  // memory's own readings within 2 mV and 0.2 mA.
  DecodeFastGains(Read(0), m2);
  const FastSample s0 = ConvertFastSample(m2, 0);
  EXPECT_NEAR(s0.voltage, mem->MeasuredVoltage(10.0), 2e-3);
  EXPECT_NEAR(s0.current, mem->MeasuredCurrent(2.0), 2e-4);
}

TEST_F(ConfigMemoryFixture, LeavesOtherRequestsToTheMeter) {
  Make();
  BuiltFrame f;
  std::vector<proto::InReport> out;
  ASSERT_TRUE(BuildAppFrame(0x22, 0x0B05, std::vector<std::uint8_t>{0}, f));
  // A live read at 0x0B05 and a register write at 0xB11A belong to the meter, so the memory takes
  // neither and adds no reply.
  EXPECT_FALSE(mem->Handle(f.report, 0, out));
  ASSERT_TRUE(BuildAppFrame(0x31, 0xB11A, std::vector<std::uint8_t>{1, 2}, f));
  EXPECT_FALSE(mem->Handle(f.report, 0, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace voltarc::sim

namespace voltarc::sim {
namespace {

TEST(ConfigMemoryScenario, ScaleAndStateKeys) {
  struct Case {
    const char* list;
    bool ok;
    double vscale, iscale;
    const char* state;
  } cases[] = {
      {"vscale=1.01,iscale=0.98,state=/tmp/meter.bin", true, 1.01, 0.98, "/tmp/meter.bin"},
      {"v=10", true, 1.0, 1.0, ""},
      {"vscale=0", false, 0, 0, ""},
      {"iscale=-1", false, 0, 0, ""},
      {"state=", false, 0, 0, ""},
  };
  // Absent keys leave both scales at 1.0 and the state path empty. A zero or negative scale and an
  // empty path are refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Scenario sc;
    const auto parsed = ParseScenario(c.list, sc);
    ASSERT_EQ(parsed.ok(), c.ok) << (parsed ? std::string() : parsed.error().Message(TextLanguage::English));
    if (!c.ok) continue;
    EXPECT_EQ(sc.vscale, c.vscale);
    EXPECT_EQ(sc.iscale, c.iscale);
    EXPECT_EQ(sc.statePath, c.state);
  }
}

}  // namespace
}  // namespace voltarc::sim
