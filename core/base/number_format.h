// Locale-free number texts: what the meter's values look like in logs, statuses, files
// and command output, whatever the user's locale says about decimal separators. Every
// number text of the program is made here.
#pragma once
#include <cstddef>
#include <string>

namespace voltarc {

// printf "%.<decimals>f" in the C locale: `decimals` is clamped to 0..30; infinities and
// NaN read "inf", "-inf", "nan", "-nan" as printf spells them. Never fails.
std::string FormatFixed(double value, int decimals);

// The same into a buffer of at least kMaxFixedChars bytes, for writers of long files;
// returns the end of the text.
inline constexpr std::size_t kMaxFixedChars = 400;
char* WriteFixed(char* out, double value, int decimals);

// FormatFixed without the zeros a reader does not need: "6.5", "20", never "-0".
std::string FormatTrimmed(double value, int maxDecimals);

// The shortest text that reads back as the same double ("0.1", "12.345", "1e+300").
std::string FormatShortest(double value);

}  // namespace voltarc
