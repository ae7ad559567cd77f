// Locale-free number texts: what the meter's values look like in logs, statuses, files
// and command output, whatever the user's locale says about decimal separators.
#pragma once
#include <string>

namespace voltarc {

// printf "%.<decimals>f" in the C locale: `decimals` is clamped to 0..30; infinities and
// NaN read "inf", "-inf", "nan", "-nan" as printf spells them. Never fails.
std::string FormatFixed(double value, int decimals);

}  // namespace voltarc
