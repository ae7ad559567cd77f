#include "core/base/number_format.h"

#include <charconv>
#include <cmath>

namespace voltarc {

std::string FormatFixed(double value, int decimals) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  decimals = decimals < 0 ? 0 : decimals > 30 ? 30 : decimals;
  // The largest double has 309 integer digits: sign, digits, point and 30 decimals fit.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("nan");
}

}  // namespace voltarc
