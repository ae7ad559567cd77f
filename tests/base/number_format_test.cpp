/*
 * Tests number formatting that ignores the user's locale. FormatFixed spells a value with a given
 * number of decimals as printf does in the C locale, and WriteFixed gives the same text into a
 * caller's buffer. FormatTrimmed drops trailing zeros after rounding, and FormatShortest gives the
 * shortest text that reads back as the same double.
 */
#include "core/base/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace voltarc {
namespace {

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

TEST(FormatFixed, SpellsNumbersAsPrintfInTheCLocale) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Edge cases: 0.125 is exact in binary, so 2 decimals is a true tie and goes to even, "0.12";
  // negative decimals act as 0; 99 decimals come out as 30; a rounded-away negative keeps its
  // sign; the largest double prints all its integer digits.
  const FixedCase cases[] = {
      {3.14159, 2, "3.14"},     {2.5, 0, "2"},         {3.5, 0, "4"},  // ties to even, as printf
      {-0.0004, 3, "-0.000"},   {1e6, 1, "1000000.0"}, {0.125, 2, "0.12"},
      {5.0, -3, "5"},           {1.5, 99, "1.500000000000000000000000000000"},
      {kInf, 2, "inf"},         {-kInf, 2, "-inf"},    {std::nan(""), 3, "nan"},
      {-std::nan(""), 3, "-nan"}, {1.7976931348623157e308, 0, "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(FormatFixed, WritesTheSameIntoABuffer) {
  // kMaxFixedChars must hold the widest text, the largest double with 4 decimals; WriteFixed
  // returns the length written.
  char buf[kMaxFixedChars];
  for (const double v : {0.0, -1.25, 123456.789, 1.7976931348623157e308, std::nan("")}) {
    const std::string text(buf, WriteFixed(buf, v, 4));
    EXPECT_EQ(text, FormatFixed(v, 4)) << v;
  }
}

// Volts, amps and contract values show the digits they need.
TEST(FormatTrimmed, DropsTheZerosAReaderDoesNotNeed) {
  // After rounding to the given decimals, trailing zeros and a bare point go, and -0.0004 at 3
  // decimals becomes "0" without the sign FormatFixed keeps.
  const FixedCase cases[] = {{9.0, 2, "9"},        {6.5, 2, "6.5"},   {20.004, 2, "20"}, {0.1234, 3, "0.123"},
                             {-0.0004, 3, "0"},    {-1.5, 3, "-1.5"}, {100.0, 0, "100"}, {1.0e-7, 6, "0"},
                             {std::nan(""), 2, "nan"}};
  for (const auto& c : cases) EXPECT_EQ(FormatTrimmed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

// JSON and command output: the shortest text that reads back as the same double.
TEST(FormatShortest, ReadsBackAsTheSameDouble) {
  EXPECT_EQ(FormatShortest(0.1), "0.1");
  EXPECT_EQ(FormatShortest(5.0), "5");
  EXPECT_EQ(FormatShortest(-12.345), "-12.345");
  // These have no short exact decimal, so the test checks that strtod reads the text back to the
  // same bits instead of comparing the text.
  for (const double v : {0.1 + 0.2, 1.0 / 3.0, 6.02214076e23, -4.9e-324})
    EXPECT_EQ(std::strtod(FormatShortest(v).c_str(), nullptr), v) << FormatShortest(v);
}

TEST(FormatFixed, IgnoresTheUserLocale) {
  // LC_NUMERIC is saved and set back at the end; a German locale writes a decimal comma, so "1,25"
  // would show that the formatting follows the locale.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(FormatFixed(1.25, 2), "1.25");
  EXPECT_EQ(FormatTrimmed(1.25, 3), "1.25");
  EXPECT_EQ(FormatShortest(1.25), "1.25");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace voltarc
