// Whether a UTF-8 text holds Chinese: tests of the English texts and output use it.
#pragma once
#include <cstddef>
#include <string_view>

namespace voltarc::testing {

// True when the UTF-8 text holds a CJK ideograph or CJK or full-width punctuation.
inline bool HasCjk(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    if ((cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
    i += n;
  }
  return false;
}

}  // namespace voltarc::testing
