/*
 * Exercises the live decoder, the fast-sample conversion and the live store on reports made by
 * ReplyBuilder and patched at fixed offsets. The full and short forms are decoded in turn into one
 * LiveMeasurement. The short form leaves the fields it does not carry as the full form set them.
 * The store test feeds a config block for the gains and then a fast block, and reads both back
 * through one snapshot.
 */
#include <gtest/gtest.h>

#include "core/link/live.h"
#include "core/link/reply_builder.h"

namespace voltarc {
namespace {

// A block-read reply from the live address whose block index, in byte 5, selects the form.
proto::InReport LiveReport(int index) {
  return ReplyBuilder(proto::Cmd::BlockRead, proto::kAddrLive, std::uint8_t(index));
}

TEST(DecodeLive, FullFormFields) {
  auto r = LiveReport(0);
  proto::PutU32(r.data() + 30, std::uint32_t(5123456));
  proto::PutU32(r.data() + 34, std::uint32_t(-1500000));
  proto::PutU32(r.data() + 38, std::uint32_t(-7000000));  // taken from the meter, not V*I
  proto::PutU32(r.data() + 42, std::uint32_t(600));
  // Raw data-line values are signed millivolts: -3 reads as -0.003 V.
  proto::PutU32(r.data() + 46, std::uint32_t(-3));
  proto::PutU16(r.data() + 58, std::uint16_t(std::int16_t(-52)));
  r[60] = 3;
  r[61] = 1;
  // Bytes 6 to 29 are copied into groupEntry 0 to 23 in order, so entry 0 holds 6 and entry 23
  // holds 29.
  for (int i = 6; i < 30; ++i) r[i] = std::uint8_t(i);
  LiveMeasurement m;
  ASSERT_TRUE(DecodeLive(r, 0, m));
  EXPECT_DOUBLE_EQ(m.values.voltage, 5.123456);
  EXPECT_DOUBLE_EQ(m.values.current, -1.5);
  EXPECT_DOUBLE_EQ(m.values.power, -7.0);
  EXPECT_DOUBLE_EQ(m.values.dPlus, 0.6);
  EXPECT_DOUBLE_EQ(m.values.dMinus, -0.003);
  EXPECT_DOUBLE_EQ(m.values.temperature, -5.2);
  EXPECT_EQ(m.meterRateIndex, 3);
  EXPECT_EQ(m.statusBits, 1);
  EXPECT_EQ(m.groupEntry[0], 6);
  EXPECT_EQ(m.groupEntry[23], 29);
}

// The full form first sets 25.5 °C (255 tenths) and D+ and D- to 0.7 and 0.8 V; the short form's
// 999 at byte 34 and 100 at byte 18 leave those untouched, while its voltage, current, power and
// its rate byte at 36 are taken.
TEST(DecodeLive, ShortFormKeepsTemperatureAndDataLines) {
  LiveMeasurement m;
  auto full = LiveReport(0);
  proto::PutU16(full.data() + 58, 255);
  proto::PutU32(full.data() + 42, 700);
  proto::PutU32(full.data() + 46, 800);
  DecodeLive(full, 0, m);
  auto s = LiveReport(1);
  proto::PutU32(s.data() + 6, 9000000);
  proto::PutU32(s.data() + 10, 2000000);
  proto::PutU32(s.data() + 14, 18000000);
  proto::PutU32(s.data() + 18, 100);  // D+ raw changes, the shown value does not
  proto::PutU16(s.data() + 34, 999);
  s[36] = 2;
  ASSERT_TRUE(DecodeLive(s, 1, m));
  EXPECT_DOUBLE_EQ(m.values.voltage, 9.0);
  EXPECT_DOUBLE_EQ(m.values.current, 2.0);
  EXPECT_DOUBLE_EQ(m.values.power, 18.0);
  EXPECT_DOUBLE_EQ(m.values.temperature, 25.5);
  EXPECT_DOUBLE_EQ(m.values.dPlus, 0.7);
  EXPECT_DOUBLE_EQ(m.values.dMinus, 0.8);
  EXPECT_EQ(m.meterRateIndex, 2);
}

// Voltage is counts × 1.25 mV × gainV/100000 and current is counts × 0.25 mA × gainI/100000 minus
// the offset in µA; 2000 counts give 0.5 A × 2 − 0.05 = 0.95 A.
TEST(FastSamples, ConvertWithGainsAndOffset) {
  LiveMeasurement m;
  m.fastGainV = 100000;
  m.fastGainI = 200000;
  m.fastOffsetI = 50000;  // µA
  m.fastBlockA[0] = 4000;
  m.fastBlockB[0] = 2000;
  const FastSample s = ConvertFastSample(m, 0);
  EXPECT_DOUBLE_EQ(s.voltage, 4000 * 1.25 / 1000 * 1.0);
  EXPECT_DOUBLE_EQ(s.current, 2000 * 0.25 / 1000 * 2.0 - 0.05);
}

TEST(LiveStore, TakesFastBlockAndGains) {
  LiveStore store;
  proto::InReport cfg = ReplyBuilder(proto::Cmd::BlockRead, proto::kAddrConfig, 0);
  proto::PutU32(cfg.data() + 22, 100000);
  proto::PutU32(cfg.data() + 26, 100000);
  store.OnReport(cfg);
  proto::InReport fast = ReplyBuilder(0x62, proto::kAddrLive, 10);  // command bits above the low six are ignored
  proto::PutU16(fast.data() + 6, 800);
  proto::PutU16(fast.data() + 34, std::uint16_t(std::int16_t(-400)));
  store.OnReport(fast);
  const auto m = store.Snapshot();
  EXPECT_EQ(m.fastBlockState, 1);
  EXPECT_EQ(m.fastBlockSerial, 1u);
  EXPECT_DOUBLE_EQ(ConvertFastSample(m, 0).voltage, 1.0);
  EXPECT_DOUBLE_EQ(ConvertFastSample(m, 0).current, -0.1);
}

}  // namespace
}  // namespace voltarc
