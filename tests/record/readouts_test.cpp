/*
 * Tests the texts shown in a curve page's readout strip. Capacity and energy totals are
 * accumulated from samples and formatted with unit and decimal changes at fixed thresholds.
 * Elapsed time is formatted with hours wrapping at 60, including NaN, negative and huge inputs.
 * The ten readout slots are filled for static and dynamic recordings, where a hidden series leaves
 * its slots alone. Extents computed from a SeriesStore fill the slots for imported and offline
 * pages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/record/readouts.h"
#include "core/record/series_store.h"

namespace voltarc {
namespace {

TEST(Totals, TwoAmpsForOneHourAtOneSps) {
  RecordingTotals t;
  // Each call adds volts, amps and seconds: 2 A for 3600 one-second samples gives 2000 mAh, and at
  // 5 V gives 10000 mWh, which is shown as 10 Wh.
  for (int k = 0; k < 3600; ++k) AccumulateSample(t, 5.0, 2.0, 1.0);
  EXPECT_NEAR(t.capacity, 2000.0, 1e-9);
  EXPECT_NEAR(t.energy, 10000.0, 1e-8);
  EXPECT_EQ(FormatCapacity(t.capacity), "2000.000 mAh");
  EXPECT_EQ(FormatEnergy(t.energy), "10.0000 Wh");
}

TEST(Totals, TwentyAmpsForOneHourShowsAh) {
  RecordingTotals t;
  for (int k = 0; k < 3600; ++k) AccumulateSample(t, 1.0, 20.0, 1.0);
  EXPECT_EQ(FormatCapacity(t.capacity), "20.0000 Ah");
}

TEST(Totals, ReverseCurrentDecreasesAndResetZeroes) {
  RecordingTotals t;
  // A reverse current of -3.6 A over 1 s subtracts 1 mAh and 5 mWh. Negative totals stay in the
  // small unit with four decimals.
  AccumulateSample(t, 5.0, -3.6, 1.0);
  EXPECT_DOUBLE_EQ(t.capacity, -1.0);
  EXPECT_DOUBLE_EQ(t.energy, -5.0);
  EXPECT_EQ(FormatCapacity(t.capacity), "-1.0000 mAh");
  EXPECT_EQ(FormatEnergy(-20000.0), "-20000.0000 mWh");  // negative: four-decimal small unit
  ResetTotals(t);
  EXPECT_EQ(t.capacity, 0);
  EXPECT_EQ(t.energy, 0);
}

TEST(Totals, Thresholds) {
  struct Row { double v; const char* cap; const char* en; };
  // 999.0 keeps four decimals while 999.5 gets three; 9999.0 stays in mAh or mWh while 9999.5
  // moves to Ah or Wh with four decimals.
  const Row rows[] = {
      {9999.0, "9999.000 mAh", "9999.000 mWh"},
      {9999.5, "9.9995 Ah", "9.9995 Wh"},
      {999.0, "999.0000 mAh", "999.0000 mWh"},
      {999.5, "999.500 mAh", "999.500 mWh"},
      {0.0, "0.0000 mAh", "0.0000 mWh"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(FormatCapacity(r.v), r.cap) << r.v;
    EXPECT_EQ(FormatEnergy(r.v), r.en) << r.v;
  }
}

TEST(Readouts, ElapsedWrapsHoursAtSixty) {
  // 61 h 2 min prints as 01:02:00 because hours wrap at 60.
  const double days = (61 * 3600 + 2 * 60) / 86400.0 + 0.0000001 / 86400;
  EXPECT_EQ(FormatElapsed(days).substr(0, 8), "01:02:00");
  EXPECT_EQ(FormatElapsed(0), "00:00:00.000");
  // 3661.25 s gives 1 h, 1 min, 1 s and 250 ms.
  EXPECT_EQ(FormatElapsed((3600 + 61.25) / 86400.0), "01:01:01.250");
}

// Times no recording reaches, or no number at all, still give a text (and no undefined
// conversion: the sanitizer build checks float-cast-overflow).
TEST(Readouts, ElapsedTextOfExtremeTimes) {
  const std::pair<double, const char*> cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), "00:00:00.000"},
      {-1.0, "00:00:00.000"},
      {50.0, "00:00:00.000"},                  // 1200 h: past 2^32 ms, hours modulo 60
      {(50.0 * 86400 + 3723.5) / 86400, "01:02:03.500"},
      {std::numeric_limits<double>::infinity(), nullptr},  // any text of the usual shape
      {1e300, nullptr},
  };
  // Every result has the fixed 12-character shape, and the exact text is checked where one is
  // given.
  for (auto [days, text] : cases) {
    const std::string got = FormatElapsed(days);
    EXPECT_EQ(got.size(), 12u) << days;
    if (text) {
      EXPECT_EQ(got, text) << days;
    }
  }
}

TEST(Readouts, StaticRecording) {
  // In static mode the all-time extremes are shown. Slots 6 and 7 stay empty, and the count is
  // padded to six digits.
  ReadoutTexts s{};
  RecordingReadoutInputs in;
  in.mode = DisplayMode::Static;
  in.voltageMax = 5.12345;
  in.voltageMin = 4.9;
  in.currentMax = 1.5;
  in.currentMin = -0.25;
  in.lastTimeDays = 90.5 / 86400;
  in.pointCount = 91;
  in.totals = {12.5, 20000};
  UpdateRecordingReadouts(s, in);
  EXPECT_EQ(s[0], "max:5.1235V");  // printf's rounding of the double 5.12345 (…4999)
  EXPECT_EQ(s[1], "min:4.9000V");
  EXPECT_EQ(s[2], "数据:000091个");
  EXPECT_EQ(s[3], "12.5000 mAh");
  EXPECT_EQ(s[4], "00:01:30.500");
  EXPECT_EQ(s[5], "20.0000 Wh");
  EXPECT_EQ(s[6], "");
  EXPECT_EQ(s[7], "");
  EXPECT_EQ(s[8], "max:1.5000A");
  EXPECT_EQ(s[9], "min:-0.2500A ");
}

TEST(Readouts, StaticHiddenSeriesFreezeTheirSlots) {
  ReadoutTexts s{};
  s[0] = Text::Verbatim("old0");
  s[1] = Text::Verbatim("old1");
  s[8] = Text::Verbatim("old8");
  RecordingReadoutInputs in;
  // A hidden voltage series leaves slots 0 and 1 as they were. The visible current writes its
  // default zero.
  in.voltageVisible = false;
  in.currentVisible = true;
  UpdateRecordingReadouts(s, in);
  EXPECT_EQ(s[0], "old0");
  EXPECT_EQ(s[1], "old1");
  EXPECT_EQ(s[8], "max:0.0000A");
}

TEST(Readouts, DynamicPeakToPeakKeepsOldTextAtOneVolt) {
  ReadoutTexts s{};
  s[0] = Text::Verbatim("keep");
  s[1] = Text::Verbatim("slot1");
  RecordingReadoutInputs in;
  in.mode = DisplayMode::Dynamic;
  in.visibleVoltageMax = 6.0;
  // The visible current span of 0.5 mA is shown as Ip-p in mA. A voltage span of exactly 1000 mV
  // keeps the old text; 100 mV replaces it with Vp-p.
  in.visibleVoltageMin = 5.0;  // 1000 mV: not below 1000
  in.visibleCurrentMax = 1.0005;
  in.visibleCurrentMin = 1.0;
  UpdateRecordingReadouts(s, in);
  EXPECT_EQ(s[0], "keep");
  EXPECT_EQ(s[1], "slot1");
  EXPECT_EQ(s[8].Chinese().substr(0, 5), "Ip-p:");
  EXPECT_EQ(s[8], "Ip-p:" + FormatFixed((1.0005 - 1.0) * 1000, 4) + "mA");
  in.visibleVoltageMin = 5.9;
  UpdateRecordingReadouts(s, in);
  EXPECT_EQ(s[0], "Vp-p:" + FormatFixed((6.0 - 5.9) * 1000, 4) + "mV");
}

TEST(Readouts, ImportedAndOfflinePages) {
  SeriesStore st;
  RecordingPoint pts[3] = {{0, 5, 1, 0.5, 0, 0, 2.5}, {1.0 / 86400, 5.2, 0.9, 0, 0, 0, 2.5},
                           {3661.5 / 86400, 4.8, 1.1, 0, 0, 0, 2.5}};
  ASSERT_TRUE(st.Append(pts, 3));
  // Extents cover all three points: voltage 4.8 to 5.2, current 0.9 to 1.1, last time 3661.5 s.
  const PageExtents e = ComputePageExtents(st);
  ReadoutTexts s{};
  ImportedPageReadouts(s, e, 12.34567);
  EXPECT_EQ(s[0], "max:5.2000V");
  EXPECT_EQ(s[1], "min:4.8000V");
  EXPECT_EQ(s[2], "数据:000003个");
  EXPECT_EQ(s[3], "");
  EXPECT_EQ(s[4], "时间(Time) 01:01:01.500");
  EXPECT_EQ(s[5], "耗时:12.3457mS");
  EXPECT_EQ(s[8], "max:1.1000A");
  EXPECT_EQ(s[9], "min:0.9000A ");
  ReadoutTexts o{};
  // Offline pages show the same time as imported pages but leave the duration slot 5 empty.
  OfflinePageReadouts(o, e);
  EXPECT_EQ(o[4], "时间(Time) 01:01:01.500");
  EXPECT_EQ(o[5], "");
}

}  // namespace
}  // namespace voltarc
