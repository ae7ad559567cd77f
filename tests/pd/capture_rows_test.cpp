/*
 * Tests turning capture input reports into 64-byte records, the texts and colours each record kind
 * gets as a list row, the elapsed-time format, and the store that lays rows over records. Frame
 * tests build a report with CaptureReport and overwrite bytes from byte 6 onward, and then read
 * back the records and the way the frame ended. Row tests call MakeRowTexts with the capabilities
 * a request refers to. Store tests feed AddCaptured with arrival times and check numbering, the
 * time base, GoodCRC folding, VOOC repeat counts and how changes are reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pd/pd_capture.h"
#include "core/pd/pd_store.h"
#include "tests/pd/pd_fixtures.h"

namespace voltarc::pd {
namespace {

using namespace testing;

// Col reads a column's Chinese text and Colour its optional colour; nullopt means the column has
// no colour of its own.
std::string Col(const RowTexts& t, Column c) { return t.text[std::size_t(c)].Chinese(); }
std::optional<Rgb> Colour(const RowTexts& t, Column c) { return t.colour[std::size_t(c)]; }

// ---- capture frames ----

TEST(CaptureFrame, ByteSixZeroAddsNothing) {
  proto::InReport r = CaptureReport({});
  const CaptureFrame f = ParseCaptureFrame(r);
  EXPECT_TRUE(f.records.empty());
  EXPECT_EQ(f.end, FrameEnd::Complete);
  EXPECT_TRUE(FrameEndMessage(f).empty());
}

// Both records carry the frame's single VBUS sample. The GoodCRC starts at byte 6 + 31 = 37, right
// after the seven-object message.
TEST(CaptureFrame, SevenObjectCapsAndGoodCrcShareTheVbusSample) {
  const auto caps = SrcMsg(1, {kFixed5V3A, kFixed9V3A, 0x0003C12C, 0x0004B12C, 0x0006412C, kPps3v3To21V3A, 0xC1A4213C});
  const auto crc = SnkMsg(1, {});
  proto::InReport r = CaptureReport({caps, crc}, 7200, -320);
  EXPECT_EQ(r[6 + 31], 0xE0);  // the GoodCRC follows the 31-byte record directly
  const CaptureFrame f = ParseCaptureFrame(r);
  ASSERT_EQ(f.records.size(), 2u);
  for (const auto& rec : f.records) {
    EXPECT_EQ(rec.vbusVoltageRaw(), 7200);
    EXPECT_EQ(rec.vbusCurrentRaw(), -320);
  }
  EXPECT_EQ(f.records[0].object(6), 0xC1A4213Cu);
  EXPECT_TRUE(f.records[1].isGoodCrc());
  // Bytes 36.. of the records: sample, then zeros (no time yet).
  for (int i = 40; i < 64; ++i) EXPECT_EQ(f.records[0].bytes[std::size_t(i)], 0) << i;
}

// Only the six packet bytes are copied: byte 12, the first byte past the packet, must not appear
// in the record, and no VBUS sample is attached.
TEST(CaptureFrame, VoocFrameCarriesOnePacketOfSixBytes) {
  proto::InReport r = CaptureReport({Vooc(0xA2, 0x0055, 0x11, 0x22)});
  r[12] = 0xEE;  // beyond the packet
  const CaptureFrame f = ParseCaptureFrame(r);
  ASSERT_EQ(f.records.size(), 1u);
  EXPECT_TRUE(f.vooc);
  EXPECT_EQ(f.records[0].bytes[5], 0x22);
  EXPECT_EQ(f.records[0].bytes[6], 0);
  EXPECT_EQ(f.records[0].vbusVoltageRaw(), 0);  // a VOOC slot holds its six bytes only
}

// The bytes are written from frame byte 6. kept is how many records parse before the frame ends,
// and end is how it ends.
struct BadFrameCase {
  const char* name;
  std::vector<std::uint8_t> records;  // bytes from frame byte 6
  std::size_t kept;
  FrameEnd end;
};

class CaptureFrameEnds : public ::testing::TestWithParam<BadFrameCase> {};

// A message is expected exactly when the frame did not end Complete.
TEST_P(CaptureFrameEnds, KeepsRecordsBeforeTheFault) {
  proto::InReport r = CaptureReport({});
  for (std::size_t i = 0; i < GetParam().records.size(); ++i) r[6 + i] = GetParam().records[i];
  const CaptureFrame f = ParseCaptureFrame(r);
  EXPECT_EQ(f.records.size(), GetParam().kept);
  EXPECT_EQ(f.end, GetParam().end);
  EXPECT_EQ(FrameEndMessage(f).empty(), GetParam().end == FrameEnd::Complete);
}

// Filler(54) gives 18 records filling bytes 6 to 59 exactly, and Filler(45) gives 15 records
// ending at byte 50.
std::vector<std::uint8_t> Filler(std::size_t bytes) {
  // Hard-reset-like records of 3 bytes (no objects) filling `bytes`.
  std::vector<std::uint8_t> v;
  while (v.size() + 3 <= bytes) v.insert(v.end(), {0xE0, 0x61, 0x01});
  return v;
}

std::vector<std::uint8_t> Cat(std::vector<std::uint8_t> a, std::initializer_list<std::uint8_t> b) {
  a.insert(a.end(), b);
  return a;
}

// Case by case: an unknown kind byte after one record stops the frame quietly, still Complete. A
// record that cannot fit before the sample bytes ends the frame as RecordOverruns and keeps the
// records before it. A VOOC kind anywhere but the first slot ends the frame as LateVooc.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureFrameEnds,
    ::testing::Values(
        BadFrameCase{"unknown_kind_stops_quietly", {0xE0, 0x61, 0x01, 0x55, 0x61, 0x01}, 1, FrameEnd::Complete},
        BadFrameCase{"record_area_filled_exactly", Filler(54), 18, FrameEnd::Complete},
        // 45 bytes of GoodCRCs, then a 2-object message (11 bytes) would end at byte 62.
        BadFrameCase{"record_runs_past_byte_59", Cat(Filler(45), {0xE0, 0xA1, 0x21}), 15, FrameEnd::RecordOverruns},
        // A record starting at byte 58 would need byte 60 for its header.
        BadFrameCase{"header_cut_by_the_sample", Cat(Filler(45), {0xE0, 0xA1, 0x11, 1, 2, 3, 4, 0x0A, 0x00}), 16,
                     FrameEnd::RecordOverruns},
        BadFrameCase{"vooc_after_byte_6", {0xE0, 0x61, 0x01, 0x0B, 0xA2, 0x00}, 1, FrameEnd::LateVooc}),
    [](const auto& info) { return std::string(info.param.name); });

// A 20-byte input is too short to hold a capture frame, so it ends as ShortFrame.
TEST(CaptureFrame, ShortInputIsRefused) {
  const std::uint8_t shortFrame[20] = {0xAA};
  EXPECT_EQ(ParseCaptureFrame(shortFrame).end, FrameEnd::ShortFrame);
}

// ---- row texts ----

struct RowCase {
  const char* name;
  PdCaptureRecord record;
  RequestContext context;
  const char* port;
  const char* type;
  const char* description;
  std::optional<Rgb> typeColour;
};

class RowTextTable : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowTextTable, ColumnsAndColours) {
  const auto& c = GetParam();
  // VOOC rows are built with a repeat count of 1, as the store's first packet would be, and every
  // other record with 0.
  const RowTexts t = MakeRowTexts(c.record, c.context, c.record.isVooc() ? 1 : 0);
  EXPECT_EQ(Col(t, Column::Port), c.port);
  EXPECT_EQ(Col(t, Column::Type), c.type);
  EXPECT_EQ(Col(t, Column::Description), c.description);
  EXPECT_EQ(Colour(t, Column::Type), c.typeColour);
  EXPECT_EQ(Colour(t, Column::Description), c.typeColour);
}

// Builds a SopPrime record whose header carries the type, the object count and the from-plug flag,
// so both cable directions can be tested.
PdCaptureRecord Cable(int type, std::initializer_list<std::uint32_t> objects, bool fromPlug) {
  std::vector<std::uint32_t> o(objects);
  return MakePdRecord(RecordKind::SopPrime, MakeHeader(type, int(o.size()), 0, fromPlug, false), o);
}

// The request rows show how the context chooses the text: with no capabilities a request names a
// position, with a fixed or PPS capability it gives volts and amps, and with a battery capability
// it gives nothing. Unlisted codes print as "Reserved (n)". Hard reset types 0 and 15 have their
// own texts, and type 3 leaves every column blank. Only one Apple selector gives the product-name
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowTextTable,
    ::testing::Values(
        RowCase{"source_caps", SrcMsg(1, {kFixed5V3A, kFixed9V3A, kPps3v3To21V3A}), {}, "SRC|电源→SNK|终端",
                "Source Cap", "收到3个SOURCE_CAP供电能力数据包", Rgb{150, 255, 50}},
        RowCase{"request_before_caps", SnkMsg(2, {0x1304B12C}), {}, "SRC|电源←SNK|终端", "Request",
                "请求第1个供电能力数据包", Rgb{255, 200, 200}},
        RowCase{"request_fixed", SnkMsg(2, {0x1304B12C}), {kFixed5V3A}, "SRC|电源←SNK|终端", "Request",
                "请求 5.000V/3.000A", Rgb{255, 200, 200}},
        RowCase{"request_pps", SnkMsg(2, {0x20000000u | (250u << 9) | 0x3Cu}), {kPps3v3To21V3A}, "SRC|电源←SNK|终端",
                "Request", "请求 5.000V 3.000A", Rgb{255, 200, 200}},
        RowCase{"request_battery_has_no_text", SnkMsg(2, {0x1304B12C}), {kBattery}, "SRC|电源←SNK|终端", "Request", "",
                Rgb{255, 200, 200}},
        RowCase{"sink_caps", SnkMsg(4, {kFixed5V3A, kFixed9V3A}), {}, "SRC|电源←SNK|终端", "Sink Cap",
                "2个SINK_CAP供电能力数据包", Rgb{180, 255, 255}},
        RowCase{"goodcrc", SnkMsg(1, {}), {}, "SRC|电源←SNK|终端", "GoodCRC", "接收端收到正确的数据并返回Good CRC",
                Rgb{220, 255, 150}},
        RowCase{"accept", SrcMsg(3, {}), {}, "SRC|电源→SNK|终端", "Accept", "供电端接受请求", Rgb{255, 200, 150}},
        RowCase{"ps_rdy", SrcMsg(6, {}), {}, "SRC|电源→SNK|终端", "PS RDY", "供电端已调整到请求的供电能力规格上",
                Rgb{255, 200, 100}},
        RowCase{"get_source_cap_no_colour", SnkMsg(7, {}), {}, "SRC|电源←SNK|终端", "Get Source Cap", "获取SRC供电数据",
                std::nullopt},
        RowCase{"not_supported", SnkMsg(16, {}), {}, "SRC|电源←SNK|终端", "Not Supported", "", std::nullopt},
        RowCase{"get_source_cap_extended", SnkMsg(17, {}), {}, "SRC|电源←SNK|终端", "Get Source Cap Extended", "",
                std::nullopt},
        RowCase{"control_22_as_listed", SnkMsg(22, {}), {}, "SRC|电源←SNK|终端", "Get Status", "", std::nullopt},
        RowCase{"control_reserved_code", SnkMsg(27, {}), {}, "SRC|电源←SNK|终端", "Reserved (27)", "", std::nullopt},
        RowCase{"data_reserved_code", SnkMsg(20, {1}), {}, "SRC|电源←SNK|终端", "Reserved (20)", "", std::nullopt},
        RowCase{"hard_reset_received", HardReset(0), {}, " N/A", "Hard Reset", "收到一个硬件复位信息", Rgb{200, 55, 0}},
        RowCase{"hard_reset_sent", HardReset(15), {}, " N/A", "Hard Reset", "发送一个硬件复位信息", Rgb{200, 55, 0}},
        RowCase{"hard_reset_other_type", HardReset(3), {}, "", "", "", std::nullopt},
        RowCase{"vdm_from_cable", Cable(15, {0xFF00A041, 0x18002BBB, 0, 0}, true), {}, "线缆插头→SRC|SNK",
                "厂商定义 VDM", "E-Marker数据线发来4个自定义数据包", Rgb{20, 160, 60}},
        RowCase{"vdm_to_cable", Cable(15, {0xFF008001}, false), {}, "线缆插头←SRC|SNK", "厂商定义 VDM",
                "向E-Marker数据线发送请求1个数据包", Rgb{80, 160, 20}},
        RowCase{"vdm_sop", SrcMsg(15, {0xFF008001}), {}, "SRC|电源→SNK|终端", "厂商定义 VDM", "厂商自定义数据包",
                Rgb{0, 160, 0}},
        RowCase{"apple_vdm_packet", SrcMsg(15, {0x05AC0502, 0x70}), {}, "SRC|电源→SNK|终端", "厂商定义 VDM",
                "Apple Inc 产品名称数据包", Rgb{0, 160, 0}},
        RowCase{"apple_vdm_other_selector", SrcMsg(15, {0x05AC0502, 0x71}), {}, "SRC|电源→SNK|终端", "厂商定义 VDM",
                "Apple Inc ", Rgb{0, 160, 0}},
        RowCase{"vooc_known", Vooc(0xA8, 0x0041), {}, "VOOC(1)", "请求快充", "VOOC请求终端快充标志", Rgb{200, 55, 0}},
        RowCase{"vooc_unknown", Vooc(0x11, 0), {}, "VOOC(1)", "", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The port colour depends on direction: source versus sink for SOP messages, and from the plug
// versus toward it for cable records.
TEST(RowTexts, DirectionColours) {
  EXPECT_EQ(Colour(MakeRowTexts(SrcMsg(3, {}), {}, 0), Column::Port), (Rgb{200, 200, 230}));
  EXPECT_EQ(Colour(MakeRowTexts(SnkMsg(3, {}), {}, 0), Column::Port), (Rgb{230, 200, 200}));
  EXPECT_EQ(Colour(MakeRowTexts(Cable(1, {}, true), {}, 0), Column::Port), (Rgb{80, 180, 200}));
  EXPECT_EQ(Colour(MakeRowTexts(Cable(1, {}, false), {}, 0), Column::Port), (Rgb{180, 180, 200}));
}

// 3725.5 s is 1 h 2 min 5.5 s, hence 01:02:05.500; the message id column shows the id passed to
// SrcMsg.
TEST(RowTexts, PowerTimeAndMessageId) {
  auto r = SrcMsg(3, {}, 5);
  r.setVbusSample(4000, 3205);  // 5.00 V, 1.00 A
  r.setSeconds(3725.5);
  const RowTexts t = MakeRowTexts(r, {}, 0);
  EXPECT_EQ(Col(t, Column::Power), "5.00V/1.00A");
  EXPECT_EQ(Col(t, Column::Time), "01:02:05.500");
  EXPECT_EQ(Col(t, Column::MsgId), "5");
}

// 59.9999 shows .999, so milliseconds are cut off, not rounded up to the next minute. 61 hours
// shows as 01, and negative or NaN times show dashes.
TEST(RowTexts, ElapsedTimeFormat) {
  EXPECT_EQ(FormatElapsed(0), "00:00:00.000");
  EXPECT_EQ(FormatElapsed(59.9999), "00:00:59.999");
  EXPECT_EQ(FormatElapsed(3600.0 * 61 + 1), "01:00:01.000");  // hours wrap at 60
  EXPECT_EQ(FormatElapsed(-1), "--:--:--.---");
  EXPECT_EQ(FormatElapsed(std::numeric_limits<double>::quiet_NaN()), "--:--:--.---");
}

// ---- store: rows over records ----

TEST(Store, RequestReadsTheCapabilitiesSavedBeforeIt) {
  PdCaptureStore s;
  s.AddCaptured(SnkMsg(2, {0x1304B12C}), 0);
  s.AddCaptured(SrcMsg(1, {kFixed5V3A, kFixed9V3A}), 0);
  s.AddCaptured(SnkMsg(2, {0x2304B12C}), 0);
  s.AddCaptured(SnkMsg(2, {0x3304B12C}), 0);  // position 3 does not exist
  EXPECT_EQ(Col(s.Row(0), Column::Description), "请求第1个供电能力数据包");
  EXPECT_EQ(Col(s.Row(2), Column::Description), "请求 9.000V/3.000A");
  EXPECT_EQ(Col(s.Row(3), Column::Description), "请求第3个供电能力数据包");
  // Clear keeps what the charger offered.
  s.Clear();
  s.AddCaptured(SnkMsg(2, {0x1304B12C}), 0);
  EXPECT_EQ(Col(s.Row(0), Column::Description), "请求 5.000V/3.000A");
}

// Row numbers are at least two digits, and times count from the first row's arrival. Clear resets
// that base, so a first row at 500 s shows zero.
TEST(Store, RowNumbersAndTimeBaseAtTheFirstRow) {
  PdCaptureStore s;
  s.AddCaptured(SrcMsg(3, {}), 100.0);
  s.AddCaptured(SrcMsg(6, {}), 101.25);
  EXPECT_EQ(Col(s.Row(0), Column::Number), "01");
  EXPECT_EQ(Col(s.Row(1), Column::Number), "02");
  EXPECT_EQ(Col(s.Row(0), Column::Time), "00:00:00.000");
  EXPECT_EQ(Col(s.Row(1), Column::Time), "00:00:01.250");
  s.Clear();
  s.AddCaptured(SrcMsg(3, {}), 500.0);
  EXPECT_EQ(Col(s.Row(0), Column::Time), "00:00:00.000");
}

// A GoodCRC with no row before it adds no row but is still stored. Nine records make five rows,
// and row 4 maps to record 5 because record 0 is that leading GoodCRC.
TEST(Store, HiddenGoodCrcFoldsIntoThePreviousRow) {
  PdCaptureStore s;
  s.SetHideGoodCrc(true);
  s.AddCaptured(SnkMsg(1, {}), 0);  // nothing to fold into: no change
  EXPECT_EQ(s.rowCount(), 0u);
  for (int i = 0; i < 4; ++i) s.AddCaptured(SrcMsg(3, {}), 0);
  s.AddCaptured(SrcMsg(1, {kFixed5V3A}), 0);
  s.AddCaptured(SnkMsg(1, {}), 0);
  EXPECT_EQ(s.rowCount(), 5u);
  EXPECT_EQ(Col(s.Row(4), Column::Type), "Source Cap √");
  EXPECT_EQ(Col(s.Row(4), Column::Port), "SRC|电源→SNK|终端");  // keeps its own direction
  EXPECT_EQ(Col(s.Row(4), Column::Description), "收到1个SOURCE_CAP供电能力数据包");
  // Types 16 and 17 are not GoodCRCs.
  s.AddCaptured(SnkMsg(16, {}), 0);
  s.AddCaptured(SnkMsg(17, {}), 0);
  EXPECT_EQ(s.rowCount(), 7u);
  // The store kept every record.
  EXPECT_EQ(s.recordCount(), 9u);
  EXPECT_EQ(s.RecordOfRow(4), 5u);
}

// Toggling rebuilds the rows from all records and renumbers them, so the request becomes row "02"
// while still mapping to record 2.
TEST(Store, TogglingHidingRefiltersExistingRows) {
  PdCaptureStore s;
  s.AddCaptured(SrcMsg(1, {kFixed5V3A}), 0);
  s.AddCaptured(SnkMsg(1, {}), 0);
  s.AddCaptured(SnkMsg(2, {0x1304B12C}), 0);
  s.AddCaptured(SrcMsg(1, {}), 0);
  ASSERT_EQ(s.rowCount(), 4u);
  s.SetHideGoodCrc(true);
  ASSERT_EQ(s.rowCount(), 2u);
  EXPECT_EQ(Col(s.Row(1), Column::Type), "Request √");
  EXPECT_EQ(Col(s.Row(1), Column::Number), "02");
  EXPECT_EQ(s.RecordOfRow(1), 2u);
  s.SetHideGoodCrc(false);
  EXPECT_EQ(s.rowCount(), 4u);
  EXPECT_EQ(Col(s.Row(3), Column::Type), "GoodCRC");
}

// Identical packets add to the last row's count and leave Power and Time blank. A different word,
// a PD message in between, or a Clear each start a new row, and every packet stays a record.
TEST(Store, IdenticalVoocPacketsCountOnOneRow) {
  PdCaptureStore s;
  for (int i = 0; i < 3; ++i) s.AddCaptured(Vooc(0xA2, 0x0055), 0);
  ASSERT_EQ(s.rowCount(), 1u);
  EXPECT_EQ(Col(s.Row(0), Column::Port), "VOOC(3)");
  EXPECT_EQ(Col(s.Row(0), Column::Type), "询问当前终端电池电压");
  EXPECT_EQ(Col(s.Row(0), Column::Power), "");
  EXPECT_EQ(Col(s.Row(0), Column::Time), "");
  s.AddCaptured(Vooc(0xA2, 0x0056), 0);  // another word: a new row
  s.AddCaptured(Vooc(0xA2, 0x0056, 9, 9), 0);  // only the first four bytes are compared
  ASSERT_EQ(s.rowCount(), 2u);
  EXPECT_EQ(Col(s.Row(1), Column::Port), "VOOC(2)");
  EXPECT_EQ(s.recordCount(), 5u);
  // A PD message in between ends the repeat.
  s.AddCaptured(SrcMsg(3, {}), 0);
  s.AddCaptured(Vooc(0xA2, 0x0056), 0);
  EXPECT_EQ(s.rowCount(), 4u);
  // Clear forgets the last packet, so the same packet shows again.
  s.Clear();
  s.AddCaptured(Vooc(0xA2, 0x0056), 0);
  EXPECT_EQ(s.rowCount(), 1u);
}

// Numbering widens past two digits with no cap, and row 10000 arrived 10000 × 0.001 = 10 s after
// the first.
TEST(Store, NothingIsLostPastTenThousandRows) {
  PdCaptureStore s;
  for (int i = 0; i < 10001; ++i) s.AddCaptured(SrcMsg(3, {}, i & 7), i * 0.001);
  EXPECT_EQ(s.rowCount(), 10001u);
  EXPECT_EQ(Col(s.Row(10000), Column::Number), "10001");
  EXPECT_EQ(Col(s.Row(10000), Column::Time), "00:00:10.000");
}

// Toggling folding reports a reset. A fold into row 0 followed by an append merge into one change
// from row 0, with 1 row before and 2 after, and once taken nothing is left to report.
TEST(Store, ChangesCoalesceAppendsAndFolds) {
  PdCaptureStore s;
  s.AddCaptured(SrcMsg(3, {}), 0);
  auto c = s.TakeChanges();
  EXPECT_EQ(c.rowsNow, 1u);
  s.SetHideGoodCrc(true);
  c = s.TakeChanges();
  EXPECT_TRUE(c.reset);
  s.AddCaptured(SnkMsg(1, {}), 0);  // folds into row 0
  s.AddCaptured(SrcMsg(6, {}), 0);
  c = s.TakeChanges();
  EXPECT_FALSE(c.reset);
  EXPECT_EQ(c.firstChanged, 0u);
  EXPECT_EQ(c.rowsBefore, 1u);
  EXPECT_EQ(c.rowsNow, 2u);
  EXPECT_FALSE(s.TakeChanges().any());
}

}  // namespace
}  // namespace voltarc::pd
