/*
 * Formats numbers as decimal and hex text without the process locale, and parses hex bytes typed
 * by a user. Dec, HexLower and HexUpper each write the digits of the magnitude with std::to_chars,
 * and Padded then adds the sign and zero padding up to the width, as printf's zero-padded fields
 * do. HexUpper upper-cases what HexLower returns. ParseHexBytes reads the text once and pairs hex
 * digits into bytes.
 */
#include "core/pd/pd_text.h"
#include "core/base/number_format.h"

#include <charconv>
#include <cmath>

namespace voltarc::pd {

namespace {
std::string Padded(const char* digits, std::size_t n, int width, bool negative) {
  std::string s;
  if (negative) s.push_back('-');
  // The sign counts toward the width, as it does in printf: Dec(-5, 3) gives "-05". A width the
  // digits already fill adds no zeros.
  const int pad = width - int(n) - (negative ? 1 : 0);
  if (pad > 0) s.append(std::size_t(pad), '0');
  s.append(digits, n);
  return s;
}
}  // namespace

std::string Dec(long long value, int width) {
  char b[32];
  const bool neg = value < 0;
  // The negation is done in unsigned arithmetic because the magnitude of LLONG_MIN does not fit in
  // a long long.
  const unsigned long long mag = neg ? 0ull - (unsigned long long)value : (unsigned long long)value;
  auto r = std::to_chars(b, b + sizeof b, mag);
  return Padded(b, std::size_t(r.ptr - b), width, neg);
}

std::string HexLower(std::uint32_t value, int width) {
  char b[16];
  auto r = std::to_chars(b, b + sizeof b, value, 16);
  return Padded(b, std::size_t(r.ptr - b), width, false);
}

std::string HexUpper(std::uint32_t value, int width) {
  std::string s = HexLower(value, width);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
  return s;
}

}  // namespace voltarc::pd

namespace voltarc::pd {

bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int high = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r') {
      // `high` holds the first digit of a pair, so a separator inside a pair fails the parse: "a
      // b" is rejected.
      if (high >= 0) return false;  // a lone digit
      continue;
    }
    // A "0x" prefix is skipped only between bytes. "0x1f" gives one byte, but in "10x" the 0
    // completes the byte 0x10 and the x is then rejected.
    if (high < 0 && c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      ++i;
      continue;
    }
    const int d = digit(c);
    if (d < 0) return false;
    if (high < 0) {
      high = d;
    } else {
      bytes.push_back(std::uint8_t(high << 4 | d));
      high = -1;
    }
  }
  return high < 0;
}

}  // namespace voltarc::pd
