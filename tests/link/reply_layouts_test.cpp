// Golden reports and blocks, written out byte by byte from the protocol's tables (not from
// core/link/layouts.h), for the replies beyond the live values: the live report's group entry
// and status bits, the configuration blocks as read and written (calibration, settings,
// groups), register acknowledgements, the PD mode report and capture frame, and offline record
// packets. The decoders read them and the simulated meter writes them, so a wrong offset or
// scale in a shared table cannot pass on both sides.
#include <gtest/gtest.h>

#include <vector>

#include "core/link/frame.h"
#include "core/link/live.h"
#include "core/link/reply.h"
#include "core/maint/calibration_block.h"
#include "core/maint/meter_settings_record.h"
#include "core/pd/pd_capture.h"
#include "core/sim/sim_config_memory.h"
#include "core/sim/sim_meter.h"
#include "core/sim/sim_pd_partner.h"

namespace voltarc {
namespace {

namespace m = voltarc::maint;

struct Bytes {
  int offset;
  std::vector<std::uint8_t> bytes;
};

template <class Report>
Report Golden(std::initializer_list<Bytes> fields) {
  Report r{};
  for (const Bytes& f : fields)
    for (std::size_t i = 0; i < f.bytes.size(); ++i) r[std::size_t(f.offset) + i] = f.bytes[i];
  return r;
}

template <class A, class B>
void ExpectSameBytes(const A& got, const B& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(int(got[i]), int(want[i])) << what << " byte " << i;
}

std::vector<std::uint8_t> Slice(const proto::InReport& r, int from, int to) {
  return {r.begin() + from, r.begin() + to};
}

// The group entry of the live report: 1234 mAh less half a mAh, 6170 mWh and half a mWh,
// one hour (36000 x 0.1 s), 1000 records; the meter records, a PD contract of revision 4.0.
const proto::InReport kLiveWithGroup = Golden<proto::InReport>({
    {0, {0xAA, 0x3F, 0x22, 0x05, 0x0B, 0x00}},
    {6, {0xD2, 0x04, 0x00, 0x00}},   // capacity, whole mAh
    {10, {0x1A, 0x18, 0x00, 0x00}},  // energy, whole mWh
    {14, {0xA0, 0x8C, 0x00, 0x00}},  // duration, 0.1 s
    {18, {0xE8, 0x03}},              // records
    {22, {0xC0, 0x88, 0xE4, 0xFF}},  // capacity remainder -1 800 000 mA·ms
    {26, {0x40, 0x77, 0x1B, 0x00}},  // energy remainder 1 800 000 mW·ms
    {61, {0x01}},                    // bit 0: recording offline
    {62, {0x01}},                    // bit 0: PD contract present
    {63, {0x01}},
    {64, {0x03}},  // PD revision index 3: PD 4.0
});

TEST(ReplyLayouts, LiveReportCarriesTheGroupEntryAndStatusBits) {
  LiveMeasurement lm;
  ASSERT_TRUE(DecodeLive(kLiveWithGroup, 0, lm));
  ExpectSameBytes(std::vector<std::uint8_t>(lm.groupEntry.begin(), lm.groupEntry.end()), Slice(kLiveWithGroup, 6, 30),
                  "group entry");
  const m::GroupEntry e = m::DecodeGroupEntry(lm.groupEntry);
  EXPECT_EQ(e.capacityMah, 1234u);
  EXPECT_EQ(e.energyMwh, 6170u);
  EXPECT_EQ(e.duration, 36000u);
  EXPECT_EQ(e.records, 1000);
  EXPECT_EQ(e.capacityRest, -1800000);
  EXPECT_EQ(e.energyRest, 1800000);
  EXPECT_DOUBLE_EQ(e.capacity(), 1233.5);
  EXPECT_DOUBLE_EQ(e.energy(), 6170.5);
  const auto encoded = m::EncodeGroupEntry(e);
  ExpectSameBytes(encoded, Slice(kLiveWithGroup, 6, 30), "encoded group entry");
  EXPECT_EQ(lm.statusBits & 1, 1);

  const std::span<const std::uint8_t> b(kLiveWithGroup.data(), kLiveWithGroup.size());
  EXPECT_EQ(layout::Raw(b, layout::kLiveFull.status) & layout::kRecordingBit, 1);
  EXPECT_EQ(layout::Raw(b, layout::kLiveFull.pdPresent) & layout::kPdPresentBit, 1);
  EXPECT_EQ(layout::Raw(b, layout::kLiveFull.pdRevision) & layout::kPdRevisionMask, 3);
  EXPECT_DOUBLE_EQ(layout::Value(b, layout::kLiveFull.groupDuration), 3600.0);
}

struct MemoryRig {
  sim::SimNvStore nv;
  sim::Scenario sc;
  sim::SimWorld world = [] {
    sim::SimWorld w;
    w.vbus = [] { return 5.0; };
    w.current = [] { return 0.0; };
    return w;
  }();
  sim::SimConfigMemory mem{sc, world, nv};

  std::vector<proto::InReport> Send(const proto::OutReport& request) {
    std::vector<proto::InReport> out;
    EXPECT_TRUE(mem.Handle(request, 0, out));
    return out;
  }
  proto::InReport Ask(std::uint8_t cmd, std::uint16_t address, std::vector<std::uint8_t> payload) {
    BuiltFrame f;
    EXPECT_TRUE(BuildAppFrame(cmd, address, payload, f));
    auto out = Send(f.report);
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? proto::InReport{} : out[0];
  }
};

// The simulated memory puts the group it fills at offset 6 of a live report and the recording
// bit in byte 61.
TEST(ReplyLayouts, SimulatedMemoryWritesTheGroupEntryIntoTheLiveReport) {
  MemoryRig rig;
  ASSERT_EQ(rig.Ask(0x31, 0xB140, {1, 0})[6], 3);  // start recording into group 0
  proto::InReport live = Golden<proto::InReport>({{0, {0xAA, 0x3F, 0x22, 0x05, 0x0B, 0x00}}, {61, {0xFE}}});
  rig.mem.ApplyToLiveReply(live, 0);
  const auto entry = m::EncodeGroupEntry(rig.mem.group(0).Entry());
  ExpectSameBytes(Slice(live, 6, 30), std::vector<std::uint8_t>(entry.begin(), entry.end()), "entry");
  EXPECT_EQ(live[61], 0xFF);  // bit 0 set, the others kept
}

// Backup area: voltage gain 0.99, current gain 1.01, current zero -2.5 mA, temperature offset
// -4 °C, reference 30 °C, drift -12.
const proto::InReport kBackupBlockRead = Golden<proto::InReport>({
    {0, {0xAA, 0x3F, 0x22, 0x80, 0xF1, 0x01}},
    {22, {0xB8, 0x82, 0x01, 0x00}},  // 99 000
    {26, {0x88, 0x8A, 0x01, 0x00}},  // 101 000
    {30, {0x3C, 0xF6, 0xFF, 0xFF}},  // -2 500 µA
    {40, {0xFC}},
    {41, {0x1E}},
    {42, {0xF4}},
});
// The same constants as written: every field four bytes later, index 1, LEN 63 (no trailer).
const proto::OutReport kCalibrationWrite = Golden<proto::OutReport>({
    {0, {0x55, 0x3F, 0x2E, 0x80, 0xF1, 0x01}},
    {26, {0xB8, 0x82, 0x01, 0x00}},
    {30, {0x88, 0x8A, 0x01, 0x00}},
    {34, {0x3C, 0xF6, 0xFF, 0xFF}},
    {44, {0xFC}},
    {45, {0x1E}},
    {46, {0xF4}},
});

TEST(ReplyLayouts, CalibrationBlockAsReadAndAsWritten) {
  m::CalibrationConstants c;
  DecodeCalibrationBlock(*ReplyView::Parse(kBackupBlockRead), c);
  EXPECT_DOUBLE_EQ(c.voltageGain, 0.99);
  EXPECT_DOUBLE_EQ(c.currentGain, 1.01);
  EXPECT_DOUBLE_EQ(c.currentZero, -0.0025);
  EXPECT_EQ(c.tempOffset, -4);
  EXPECT_EQ(c.tempReference, 30);
  EXPECT_EQ(c.tempDrift, -12);
  LiveMeasurement lm;
  DecodeFastGains(kBackupBlockRead, lm);
  EXPECT_EQ(lm.fastGainV, 99000);
  EXPECT_EQ(lm.fastGainI, 101000);
  EXPECT_EQ(lm.fastOffsetI, -2500);

  const auto data = m::EncodeCalibrationWrite(c, true);
  ExpectSameBytes(data, std::vector<std::uint8_t>(kCalibrationWrite.begin() + 6, kCalibrationWrite.end()), "write");

  // The simulated memory takes the golden write and reads the golden block back.
  MemoryRig rig;
  const auto ack = rig.Send(kCalibrationWrite);
  ASSERT_EQ(ack.size(), 1u);
  ExpectSameBytes(ack[0], Golden<proto::InReport>({{0, {0xAA, 0x3F, 0x2E, 0x80, 0xF1, 0x01}}}), "write reply");
  ExpectSameBytes(rig.Ask(0x22, 0xF180, {1}), kBackupBlockRead, "backup block");
}

// Settings: current group 2, start 500 mA, stop 100 mA, stop time 12 (2 h), interval 72
// (7.2 s), rule flags 0x15 (auto start, timed stop, E-Marker), unity gains and no zero,
// refresh "High", curve "10FPS", waveform "电压+电流", sleep "Never", brightness 80 %, saver on.
const proto::InReport kSettingsRead = Golden<proto::InReport>({
    {0, {0xAA, 0x3F, 0x22, 0x80, 0xF1, 0x00}},
    {10, {0x02, 0x00, 0xF4, 0x01, 0x64, 0x00, 0x0C, 0x00, 0x48, 0x00, 0x00, 0x15}},
    {22, {0xA0, 0x86, 0x01, 0x00, 0xA0, 0x86, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {34, {0x02, 0x01, 0x02, 0x07, 0x50, 0x01}},
});
// Its write: offsets 10-21 in place, 34-36 and a zero at 22, the gains at 26, 34-39 at 38.
const proto::OutReport kSettingsWrite = Golden<proto::OutReport>({
    {0, {0x55, 0x3F, 0x2E, 0x80, 0xF1, 0x00}},
    {10, {0x02, 0x00, 0xF4, 0x01, 0x64, 0x00, 0x0C, 0x00, 0x48, 0x00, 0x00, 0x15}},
    {22, {0x02, 0x01, 0x02, 0x00}},
    {26, {0xA0, 0x86, 0x01, 0x00, 0xA0, 0x86, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {38, {0x02, 0x01, 0x02, 0x07, 0x50, 0x01}},
});

TEST(ReplyLayouts, SettingsRecordAsReadAndAsWritten) {
  const m::SettingsRecord r = m::DecodeSettingsRecord(*ReplyView::Parse(kSettingsRead));
  EXPECT_EQ(r.currentGroup(), 2);
  EXPECT_EQ(r.startCurrent(), 500);
  EXPECT_EQ(r.stopCurrent(), 100);
  EXPECT_EQ(r.stopTime(), 12);
  EXPECT_EQ(r.interval(), 72);
  EXPECT_EQ(r.brightness(), 80);
  EXPECT_TRUE(r.Flag(m::kFlagAutoStart));
  EXPECT_FALSE(r.Flag(m::kFlagAutoStop));
  EXPECT_TRUE(r.Flag(m::kFlagTimedStop));
  EXPECT_TRUE(r.Flag(m::kFlagEMarker));
  EXPECT_EQ(m::ListSelection(r, m::SettingsList::Refresh), 2);
  EXPECT_EQ(m::ListSelection(r, m::SettingsList::CurveRefresh), 1);
  EXPECT_EQ(m::ListSelection(r, m::SettingsList::Wave), 2);
  EXPECT_EQ(m::ListSelection(r, m::SettingsList::Sleep), 7);
  EXPECT_TRUE(m::CheckState(r, m::SettingsCheck::Saver));

  ExpectSameBytes(m::EncodeSettingsWrite(r), std::vector<std::uint8_t>(kSettingsWrite.begin() + 6, kSettingsWrite.end()),
                  "write");
  EXPECT_EQ(m::DecodeSettingsWrite({kSettingsWrite.data() + 6, 58}), r);

  // The simulated memory takes the golden write and reads the golden record back (its current
  // group, 2 out of the box, is its own).
  MemoryRig rig;
  ASSERT_EQ(rig.Send(kSettingsWrite).size(), 1u);
  ExpectSameBytes(rig.Ask(0x22, 0xF180, {0}), kSettingsRead, "settings block");
}

// Group blocks: index 4 holds groups 0 and 1 at offsets 6 and 30, index 6 group 4 at 6.
TEST(ReplyLayouts, SimulatedMemoryPlacesTheGroupEntriesOfTheGroupBlocks) {
  MemoryRig rig;
  const proto::InReport block4 = rig.Ask(0x22, 0xF180, {4});
  ExpectSameBytes(Slice(block4, 0, 6), std::vector<std::uint8_t>{0xAA, 0x3F, 0x22, 0x80, 0xF1, 0x04}, "header");
  for (const auto& [group, offset] : {std::pair{0, 6}, std::pair{1, 30}}) {
    SCOPED_TRACE(group);
    const m::GroupEntry e = rig.mem.group(group).Entry();
    ASSERT_GT(e.records, 0);  // the factory groups 0 and 1 hold a charge each
    EXPECT_EQ(proto::U32(block4.data() + offset), e.capacityMah);
    EXPECT_EQ(proto::U32(block4.data() + offset + 4), e.energyMwh);
    EXPECT_EQ(proto::U32(block4.data() + offset + 8), e.duration);
    EXPECT_EQ(proto::U16(block4.data() + offset + 12), e.records);
    EXPECT_EQ(proto::I32(block4.data() + offset + 16), e.capacityRest);
    EXPECT_EQ(proto::I32(block4.data() + offset + 20), e.energyRest);
  }
}

// Register replies: operation at 5, the acknowledgement or value at 6.
TEST(ReplyLayouts, RegisterAcknowledgementsAndReadReplies) {
  MemoryRig rig;
  ExpectSameBytes(rig.Ask(0x31, 0xB116, {1, 1}),
                  Golden<proto::InReport>({{0, {0xAA, 0x3F, 0x31, 0x16, 0xB1, 0x01, 0x01}}}), "factory reset ack");
  sim::SimMeter meter(sim::Scenario{});
  BuiltFrame f;
  ASSERT_TRUE(BuildAppFrame(0x31, 0xB11A, std::vector<std::uint8_t>{1, 3}, f));
  ASSERT_TRUE(meter.Handle(f.report, 0));
  ASSERT_TRUE(BuildAppFrame(0x31, 0xB11A, std::vector<std::uint8_t>{3, 0}, f));
  const auto read = meter.Handle(f.report, 0);
  ASSERT_TRUE(read);
  ExpectSameBytes(*read, Golden<proto::InReport>({{0, {0xAA, 0x3F, 0x31, 0x1A, 0xB1, 0x03, 0x03}}}), "rate read");
}

// PD mode report: operation 3 at 5, status at 6, the mode at 7.
TEST(ReplyLayouts, SimulatedPartnerReportsTheModeAtOffsetSeven) {
  sim::SimPdPartner partner(sim::PdPartner::Charger, sim::SimWorld{});
  BuiltFrame f;
  std::vector<proto::InReport> out;
  ASSERT_TRUE(BuildAppFrame(0x31, 0xB130, std::vector<std::uint8_t>{1, 2}, f));
  ASSERT_TRUE(partner.Handle(f.report, 0, out));
  out.clear();
  ASSERT_TRUE(BuildAppFrame(0x31, 0xB130, std::vector<std::uint8_t>{3, 0}, f));
  ASSERT_TRUE(partner.Handle(f.report, 0, out));
  ASSERT_EQ(out.size(), 1u);
  ExpectSameBytes(out[0], Golden<proto::InReport>({{0, {0xAA, 0x3F, 0x31, 0x30, 0xB1, 0x03, 0x00, 0x02}}}), "mode");
}

// A capture frame with one GoodCRC on SOP, and the VBUS sample 5.0 V (4000 x 1.25 mV),
// 1.0 A (3205 x 0.312 mA) at 60-63.
const proto::InReport kCaptureFrame = Golden<proto::InReport>({
    {0, {0xAA, 0x3F, 0x22, 0x05, 0x0B, 0x05}},
    {6, {0xE0, 0x41, 0x01}},
    {60, {0xA0, 0x0F, 0x85, 0x0C}},
});

TEST(ReplyLayouts, CaptureFrameRecordsAndVbusSample) {
  const pd::CaptureFrame f = pd::ParseCaptureFrame(kCaptureFrame);
  ASSERT_EQ(f.records.size(), 1u);
  EXPECT_EQ(f.records[0].vbusVoltageRaw(), 4000);
  EXPECT_EQ(f.records[0].vbusCurrentRaw(), 3205);
  EXPECT_DOUBLE_EQ(f.records[0].vbusVolts(), 5.0);
  EXPECT_NEAR(f.records[0].vbusAmps(), 1.0, 1e-3);
  proto::InReport packed = Golden<proto::InReport>({{0, {0xAA, 0x3F, 0x22, 0x05, 0x0B, 0x05}}});
  ASSERT_EQ(pd::PackCaptureFrame(f.records, 4000, 3205, packed), 1);
  ExpectSameBytes(packed, kCaptureFrame, "capture frame");
}

// Offline record packets: 13 records of 32 bits from offset 6, voltage (mV) in the low half,
// current (mA) in the high half.
TEST(ReplyLayouts, OfflineRecordPackets) {
  const m::OfflineRecord r = m::DecodeOfflineRecord(0xFA241388);  // 88 13 24 FA on the wire
  EXPECT_EQ(r.millivolts, 5000);
  EXPECT_EQ(r.milliamps, -1500);
  EXPECT_EQ(m::EncodeOfflineRecord({5000, -1500}), 0xFA241388u);

  MemoryRig rig;
  const auto q = m::RecordPacketRequest(0, 1);
  const proto::InReport packet = rig.Ask(0x22, 0x0B05, {q.begin(), q.end()});
  ExpectSameBytes(Slice(packet, 0, 6), std::vector<std::uint8_t>{0xAA, 0x3F, 0x22, 0x05, 0x0B, 0x02}, "header");
  const auto& records = rig.mem.group(0).records;
  ASSERT_GE(records.size(), 26u);
  for (int k = 0; k < 13; ++k) EXPECT_EQ(proto::U32(packet.data() + 6 + 4 * k), records[std::size_t(13 + k)]) << k;
}

}  // namespace
}  // namespace voltarc
