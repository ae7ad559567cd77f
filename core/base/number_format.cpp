/*
 * Formats doubles without the locale. WriteFixed spells NaN and infinities itself and gives finite
 * values to std::to_chars in fixed form. FormatFixed wraps it in a stack buffer, FormatTrimmed
 * strips zeros, and FormatShortest uses to_chars' round-trip form.
 */
#include "core/base/number_format.h"

#include <charconv>
#include <cmath>

namespace voltarc {

char* WriteFixed(char* out, double value, int decimals) {
  const char* special = nullptr;
  if (std::isnan(value))
    special = std::signbit(value) ? "-nan" : "nan";
  else if (std::isinf(value))
    special = value < 0 ? "-inf" : "inf";
  if (special) {
    while (*special) *out++ = *special++;
    return out;
  }
  decimals = decimals < 0 ? 0 : decimals > 30 ? 30 : decimals;
  // The largest double has 309 integer digits: sign, digits, point and 30 decimals fit.
  const auto r = std::to_chars(out, out + kMaxFixedChars, value, std::chars_format::fixed, decimals);
  if (r.ec == std::errc()) return r.ptr;
  for (const char* c = "nan"; *c;) *out++ = *c++;
  return out;
}

std::string FormatFixed(double value, int decimals) {
  char buf[kMaxFixedChars];
  return std::string(buf, WriteFixed(buf, value, decimals));
}

std::string FormatTrimmed(double value, int maxDecimals) {
  std::string s = FormatFixed(value, maxDecimals);
  if (std::isfinite(value) && s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::string FormatShortest(double value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

}  // namespace voltarc
