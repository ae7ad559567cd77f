// Locale-independent number and clock texts shared by the CSV export, the log summary
// and the readout strip of an imported page.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/number_format.h"

namespace voltarc {

// Clock fields of a curve time stamp (days since the first point).
struct ClockFields {
    unsigned hours;    // wraps at 60, like the readout strip
    unsigned minutes;
    unsigned seconds;
    unsigned millis;
};

// All four fields come from one millisecond count, trunc(days * 86 400 000 + 0.001), so a
// stamp a hair below a whole second (sums of 0.1 s steps) cannot show 02.000 for 2.999 999 s.
// Negative, NaN or absurdly large stamps are clamped instead of converted with undefined
// behaviour.
ClockFields SplitDays(double days);

// Writes "%02d:%02d:%02d.%03d" of the fields at out; returns the end (always out + 12).
char* WriteClock(char* out, const ClockFields& f);
std::string FormatClock(const ClockFields& f);

// Room WriteFixed4 needs (its slow path is WriteFixed of core/base/number_format.h).
inline constexpr std::size_t kMaxFixed4Chars = kMaxFixedChars;

// Writes value exactly as printf("%0.4f") would, with a '.' decimal point whatever the
// locale; out must have kMaxFixed4Chars bytes. Returns the end.
char* WriteFixed4(char* out, double value);
std::string FormatFixed4(double value);

}  // namespace voltarc
