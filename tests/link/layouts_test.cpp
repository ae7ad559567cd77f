// Golden reports, written out byte by byte from the protocol's tables (not from
// core/link/layouts.h): the decoder must read them and the simulated meter must write
// them, so a wrong offset in the shared table cannot pass on both sides.
#include <gtest/gtest.h>

#include <cmath>

#include "core/link/frame.h"
#include "core/link/layouts.h"
#include "core/link/live.h"
#include "core/sim/sim_meter.h"
#include "core/text/text.h"

namespace voltarc {
namespace {

// One field of a golden report: bytes written as-is starting at offset.
struct Bytes {
  int offset;
  std::vector<std::uint8_t> bytes;
};

// Starts from an all-zero report, so every byte no field names stays zero and the whole-report
// comparison below also checks the padding.
proto::InReport Golden(std::initializer_list<Bytes> fields) {
  proto::InReport r{};
  for (const Bytes& f : fields)
    for (std::size_t i = 0; i < f.bytes.size(); ++i) r[std::size_t(f.offset) + i] = f.bytes[i];
  return r;
}

// Builds an application request whose one-byte payload is the block index; a build failure is
// flagged, but the report is returned anyway.
proto::OutReport Request(std::uint8_t cmd, std::uint16_t addr, std::uint8_t index) {
  BuiltFrame f;
  const std::uint8_t p[] = {index};
  EXPECT_TRUE(BuildAppFrame(cmd, addr, p, f));
  return f.report;
}

// Scenario: 5 V, -1.5 A (so -7.5 W), D+ and D- 0.6 V, -5.2 °C, PD revision index 2.
const proto::InReport kLiveFull = Golden({
    {0, {0xAA, 0x3F, 0x22, 0x05, 0x0B, 0x00}},
    {30, {0x40, 0x4B, 0x4C, 0x00}},  // 5 000 000 µV
    {34, {0xA0, 0x1C, 0xE9, 0xFF}},  // -1 500 000 µA
    {38, {0x20, 0x8F, 0x8D, 0xFF}},  // -7 500 000 µW
    {42, {0x58, 0x02, 0x00, 0x00}},  // 600 mV
    {46, {0x58, 0x02, 0x00, 0x00}},  // 600 mV
    {58, {0xCC, 0xFF}},              // -52 (0.1 °C)
    {64, {0x02}},                    // PD revision index
});
// The short form (index 1) carries the same values 24 bytes earlier: voltage at 6 instead of 30,
// temperature at 34 instead of 58, and no PD revision byte.
const proto::InReport kLiveShort = Golden({
    {0, {0xAA, 0x3F, 0x22, 0x05, 0x0B, 0x01}},
    {6, {0x40, 0x4B, 0x4C, 0x00}},
    {10, {0xA0, 0x1C, 0xE9, 0xFF}},
    {14, {0x20, 0x8F, 0x8D, 0xFF}},
    {18, {0x58, 0x02, 0x00, 0x00}},
    {22, {0x58, 0x02, 0x00, 0x00}},
    {34, {0xCC, 0xFF}},
});
// Unity gains (100 000): 5 V is 4000 counts of 1.25 mV, -1.5 A is -6000 counts of 0.25 mA.
proto::InReport FastBlockGolden() {
  // Fourteen 16-bit samples per channel, voltage from byte 6 and current from byte 34; 0x0FA0 is
  // 4000 and 0xE890 as signed is -6000, giving 5 V and -1.5 A at unity gain.
  proto::InReport r = Golden({{0, {0xAA, 0x3F, 0x22, 0x05, 0x0B, 0x0A}}});
  for (int k = 0; k < 14; ++k) {
    r[std::size_t(6 + 2 * k)] = 0xA0;
    r[std::size_t(7 + 2 * k)] = 0x0F;
    r[std::size_t(34 + 2 * k)] = 0x90;
    r[std::size_t(35 + 2 * k)] = 0xE8;
  }
  return r;
}
const proto::InReport kConfigBlock0 = Golden({
    {0, {0xAA, 0x3F, 0x22, 0x80, 0xF1, 0x00}},
    {22, {0xA0, 0x86, 0x01, 0x00}},  // voltage gain 100 000
    {26, {0xA0, 0x86, 0x01, 0x00}},  // current gain 100 000
});
// Byte 3 holds the identify step, matching the code 3 sent in the request below.
const proto::InReport kIdentifyStep3 = Golden({
    {0, {0xAA, 0x3F, 0x10, 0x03}},
    {22, {0x7D, 0x00, 0x00, 0x00}},  // version 125
    {26, {0x75, 0x98, 0x02, 0x00}},  // build 170101
});

// Builds the scenario from its text form; on a parse failure the test is flagged and the scenario
// is returned as parsing left it, so the byte comparisons still show the differences.
sim::Scenario GoldenScenario() {
  sim::Scenario sc;
  const auto parsed = sim::ParseScenario("v=5,i=-1.5,dp=0.6,dm=0.6,t=-5.2,pdrev=2,fw=125,build=170101", sc);
  EXPECT_TRUE(parsed) << parsed.error().Message(TextLanguage::English);
  return sc;
}

TEST(Layouts, SimulatedMeterWritesTheGoldenReports) {
  sim::SimMeter m(GoldenScenario());
  BuiltFrame ident;
  const std::uint8_t code[] = {3};
  ASSERT_TRUE(BuildAppFrame(0x10, 0, code, ident));
  const struct {
    const char* name;
    proto::OutReport request;
    proto::InReport golden;
  } cases[] = {
      {"live", Request(0x22, 0x0B05, 0), kLiveFull},
      {"live short", Request(0x22, 0x0B05, 1), kLiveShort},
      {"fast block", Request(0x22, 0x0B05, 10), FastBlockGolden()},
      {"config block 0", Request(0x22, 0xF180, 0), kConfigBlock0},
      {"identify step 3", ident.report, kIdentifyStep3},
  };
  // Each request goes through the simulated meter, and the reply must match the golden report on
  // all kInReportSize bytes, zeros included.
  for (const auto& c : cases) {
    auto reply = m.Handle(c.request, 0);
    ASSERT_TRUE(reply) << c.name;
    for (int i = 0; i < proto::kInReportSize; ++i)
      EXPECT_EQ(int((*reply)[i]), int(c.golden[i])) << c.name << " byte " << i;
  }
}

// DecodeFastGains must run before ConvertFastSample so the unity gains from config block 0 apply;
// sample 9 is one of fourteen identical samples.
TEST(Layouts, DecoderReadsTheGoldenReports) {
  LiveMeasurement m;
  ASSERT_TRUE(DecodeLive(kLiveFull, 0, m));
  EXPECT_DOUBLE_EQ(m.values.voltage, 5.0);
  EXPECT_DOUBLE_EQ(m.values.current, -1.5);
  EXPECT_DOUBLE_EQ(m.values.power, -7.5);
  EXPECT_DOUBLE_EQ(m.values.dPlus, 0.6);
  EXPECT_DOUBLE_EQ(m.values.dMinus, 0.6);
  EXPECT_DOUBLE_EQ(m.values.temperature, -5.2);
  DecodeFastGains(kConfigBlock0, m);
  DecodeFastBlock(FastBlockGolden(), m);
  const FastSample s = ConvertFastSample(m, 9);
  EXPECT_DOUBLE_EQ(s.voltage, 5.0);
  EXPECT_DOUBLE_EQ(s.current, -1.5);
  // Raw reads the identify fields straight from the report's bytes by their layout entries.
  const std::span<const std::uint8_t> id(kIdentifyStep3.data(), kIdentifyStep3.size());
  EXPECT_EQ(layout::Raw(id, layout::kIdentifyReply.version), 125);
  EXPECT_EQ(layout::Raw(id, layout::kIdentifyReply.build), 170101);
}

TEST(Layouts, FieldsClampAndNeverRunPastTheReport) {
  proto::InReport r{};
  std::span<std::uint8_t> b(r.data(), r.size());
  // The value is far outside the signed two-byte range, so it is clamped to 32767 instead of
  // wrapping.
  layout::PutValue(b, {58, 2, true, 0.1, "°C"}, 1e9);  // clamps to 32767
  EXPECT_EQ(layout::Raw(b, {58, 2, true, 0.1, "°C"}), 32767);
  // NaN is stored as 0.
  layout::PutValue(b, {60, 1, false, 1, ""}, std::nan(""));
  EXPECT_EQ(r[60], 0);
  layout::PutRaw(b, {63, 4, false, 1, ""}, 0x11223344);  // would run past byte 64: nothing
  EXPECT_EQ(r[63], 0);
  // A four-byte field starting at 62 would end past the report, so Raw returns 0 rather than
  // reading beyond it.
  EXPECT_EQ(layout::Raw(b, {62, 4, false, 1, ""}), 0);
}

}  // namespace
}  // namespace voltarc
