// Number formatting for the analyser's texts, independent of the process locale (the GUI
// runs under the user's locale, whose decimal point may be a comma).
#pragma once
#include <cstdint>
#include <string>

namespace voltarc::pd {

// printf "%0<width>d".
std::string Dec(long long value, int width = 0);
// printf "%0<width>x" (lower case) and "%0<width>X" (upper case).
std::string HexLower(std::uint32_t value, int width);
std::string HexUpper(std::uint32_t value, int width);
// "0x" + HexLower: the tree's "0x%04x" and "0x%08x".
inline std::string Hex0x(std::uint32_t value, int width) { return "0x" + HexLower(value, width); }

}  // namespace voltarc::pd

#include <vector>
namespace voltarc::pd {
// Hex bytes as typed by a user: pairs of hex digits, blanks (and "0x" prefixes) allowed
// between bytes. False on anything else or an odd digit count.
bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes);
}  // namespace voltarc::pd
