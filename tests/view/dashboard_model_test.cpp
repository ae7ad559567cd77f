/*
 * Checks the dashboard's text from live meter values: the formatters for each quantity, the
 * protocol guess from voltage, D+, D-, PD state and a QC3 flag, and DashboardModel's handling of
 * updates. The formatters and the guesser are checked with parameter tables, one row per input and
 * its expected text. The model tests feed it LiveValues and raw input reports, then read what
 * Refresh returns and the state it keeps between calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/view/dashboard_model.h"

namespace voltarc {
namespace {

// One formatter call: `name` labels a failure and also becomes the test case's name.
struct FormatCase {
  const char* name;
  std::string (*format)(double);
  double value;
  const char* expected;
};

// Each row of the Values table below runs as a separate case of Text.
class DashboardFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DashboardFormat, Text) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(c.format(c.value), c.expected) << c.name;
}

// Tiny currents get a space in place of the arrow even when they round up to 0.0001, and power
// above 99 W drops one decimal: 99.0 gives "99.0000W" but 99.5 gives "99.500W".
INSTANTIATE_TEST_SUITE_P(
    Values, DashboardFormat,
    ::testing::Values(FormatCase{"voltage", FormatDashboardVoltage, 5.12345678, "5.1235V"},
                      FormatCase{"voltage zero", FormatDashboardVoltage, 0.0, "0.0000V"},
                      FormatCase{"current forward", FormatDashboardCurrent, 1.5, "→1.5000A"},
                      FormatCase{"current reverse", FormatDashboardCurrent, -0.5, "←0.5000A"},
                      FormatCase{"current tiny reverse, no arrow", FormatDashboardCurrent, -0.00004, " 0.0000A"},
                      FormatCase{"current tiny forward, no arrow", FormatDashboardCurrent, 0.00005, " 0.0001A"},
                      FormatCase{"power exactly 99 W", FormatDashboardPower, 99.0, "99.0000W"},
                      FormatCase{"power above 99 W", FormatDashboardPower, 99.5, "99.500W"},
                      FormatCase{"power small", FormatDashboardPower, 5.06, "5.0600W"},
                      FormatCase{"temperature", FormatDashboardTemperature, 25.25, "25.2 ℃"},
                      FormatCase{"temperature below zero", FormatDashboardTemperature, -5.2, "-5.2 ℃"}),
    [](const auto& info) {
      // gtest takes only letters, digits and underscores in a case name, so "current tiny reverse,
      // no arrow" becomes "current_tiny_reverse__no_arrow".
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// D+ and D- are each shown to two decimals, joined by a slash, with a single V at the end.
TEST(DashboardFormat, DataLines) { EXPECT_EQ(FormatDashboardDataLines(0.6, 3.295), "0.60/3.29V"); }

// qc3Before seeds the flag passed to GuessProtocol, and qc3After is what the flag must hold after
// the call.
struct GuessCase {
  double v, dp, dm;
  bool pd;
  int pdRev;
  bool qc3Before;
  const char* expected;
  bool qc3After;
};

class ProtocolGuess : public ::testing::TestWithParam<GuessCase> {};

TEST_P(ProtocolGuess, Text) {
  const GuessCase& c = GetParam();
  // GuessProtocol can update the flag, so a mutable copy is passed and checked afterwards.
  bool qc3 = c.qc3Before;
  EXPECT_EQ(GuessProtocol(c.v, c.dp, c.dm, c.pd, c.pdRev, qc3), c.expected)
      << "V=" << c.v << " D+=" << c.dp << " D-=" << c.dm;
  EXPECT_EQ(qc3, c.qc3After) << "V=" << c.v << " D+=" << c.dp << " D-=" << c.dm;
}

// The same 12 V at 3.3/3.3 reads "QC2.0 Class B 20V (Error)" with the flag clear but QC3 Class A
// with it set. 4.5 V and 5.5 V fall outside both steps and give "[ N/A ]".
INSTANTIATE_TEST_SUITE_P(
    Table, ProtocolGuess,
    ::testing::Values(
        // 5 V data-line states
        GuessCase{5.0, 0.0, 0.0, false, 0, false, "BC1.2 DCP | USB2.0 High speed", false},
        GuessCase{5.0, 3.3, 0.1, false, 0, false, "USB2.0 Full speed", false},
        GuessCase{5.0, 0.6, 0.6, false, 0, false, "BC1.2 DCP 1.5A", false},
        GuessCase{5.0, 0.3, 0.1, false, 0, false, "Unknown Device", false},
        // charger signatures
        GuessCase{5.0, 1.2, 1.2, false, 0, false, "SAMSUNG DCP 2.0A", false},
        GuessCase{5.0, 2.0, 2.0, false, 0, false, "Apple 0.5A", false},
        GuessCase{5.0, 2.0, 2.7, false, 0, false, "Apple 1.0A", false},
        GuessCase{5.0, 2.7, 2.0, false, 0, false, "Apple 2.1A", false},
        GuessCase{5.0, 2.7, 2.7, false, 0, true, "Apple 2.4A", false},
        GuessCase{5.1, 0.6, 0.1, false, 0, true, "[ N/A ]QC2.0 5V", false},
        // outside 5 V only the second step runs
        GuessCase{9.0, 0.6, 0.1, false, 0, false, "[ N/A ]HUAWEI FCP OR SUMSUNG AFC 9V", false},
        GuessCase{9.0, 3.3, 0.6, false, 0, false, "[ N/A ]QC2.0 9V", false},
        GuessCase{12.0, 0.6, 0.6, false, 0, false, "[ N/A ]QC2.0 12V", false},
        GuessCase{9.0, 0.6, 0.6, false, 0, false, "[ N/A ]", false},
        GuessCase{20.0, 3.3, 3.3, false, 0, false, "[ N/A ]QC2.0 Class B 20V", false},
        GuessCase{12.0, 3.3, 3.3, false, 0, false, "QC2.0 Class B 20V (Error)", false},
        GuessCase{12.0, 3.3, 3.3, false, 0, true, "[ N/A ]QC3.0 mode Class A 3.6-12V", true},
        GuessCase{9.0, 0.6, 3.3, false, 0, false, "[ N/A ]QC3.0 mode Class A 3.6-12V", true},
        GuessCase{15.0, 0.6, 3.3, false, 0, false, "[ N/A ]QC3.0 mode Class B 3.6-20V", true},
        // a PD contract replaces any QC text
        GuessCase{9.0, 0.6, 0.1, true, 2, false, "[ N/A ] | [ PD 3.0 ]", false},
        GuessCase{5.0, 0.6, 0.6, true, 0, false, "BC1.2 DCP 1.5A | [ PD 1.0 ]", false},
        GuessCase{20.0, 0.0, 0.0, true, 3, false, "[ N/A ] | [ PD 4.0 ]", false},
        // strict comparisons at the 5 V window's edges
        GuessCase{4.5, 0.0, 0.0, false, 0, false, "[ N/A ]", false},
        GuessCase{5.5, 0.0, 0.0, false, 0, false, "[ N/A ]", false}),
    [](const ::testing::TestParamInfo<GuessCase>& info) { return "case" + std::to_string(info.index); });

// TakeValues returns true only when no update is pending. A second call before Refresh drops its
// values, and Refresh clears the pending state.
TEST(DashboardModel, TakesValuesOncePerRefresh) {
  DashboardModel m;
  LiveValues a;
  a.voltage = 5.0;
  LiveValues b;
  b.voltage = 9.0;
  EXPECT_TRUE(m.TakeValues(a));
  EXPECT_FALSE(m.TakeValues(b));  // coalesced: the pending update keeps the first values
  DashboardTexts t = m.Refresh();
  EXPECT_EQ(t.voltage, "5.0000V");
  EXPECT_FALSE(m.updatePending());
  EXPECT_TRUE(m.TakeValues(b));
  EXPECT_EQ(m.Refresh().voltage, "9.0000V");
}

// Once QC3 has been seen, 12 V with both lines at 3.3 still reads QC3 Class A rather than the
// Class B error.
TEST(DashboardModel, Qc3SeenLastsForTheRun) {
  DashboardModel m;
  // The last two values play the D+ and D- roles of the guess table, here 0.6 and 3.3.
  LiveValues qc3{9.0, 1.0, 9.0, 30.0, 0.6, 3.3};
  m.TakeValues(qc3);
  EXPECT_EQ(m.Refresh().protocol, "[ N/A ]QC3.0 mode Class A 3.6-12V");
  LiveValues highLines{12.0, 1.0, 12.0, 30.0, 3.3, 3.3};
  m.TakeValues(highLines);
  EXPECT_EQ(m.Refresh().protocol, "[ N/A ]QC3.0 mode Class A 3.6-12V");
  EXPECT_TRUE(m.qc3Seen());
}

// Byte 62 set gives PD present, and the low two bits of byte 64 (0xFE gives 2) give revision 2,
// shown as "PD 3.0".
TEST(DashboardModel, ReadsPdBitsOfTheLiveReply) {
  DashboardModel m;
  proto::InReport r{};
  r[62] = 0xFF;
  r[64] = 0xFE;  // only bits 0 and 1 count
  m.TakeReport(r);
  EXPECT_TRUE(m.pdPresent());
  EXPECT_EQ(m.pdRevision(), 2);
  LiveValues v{5.0, 1.0, 5.0, 30.0, 0.6, 0.6};
  m.TakeValues(v);
  EXPECT_EQ(m.Refresh().protocol, "BC1.2 DCP 1.5A | [ PD 3.0 ]");
  // Clearing bit 0 of byte 62 is enough for PD to read as absent.
  r[62] = 0xFE;
  m.TakeReport(r);
  EXPECT_FALSE(m.pdPresent());
}

}  // namespace
}  // namespace voltarc
