// Locale-independent number and clock texts shared by the CSV export, the log summary
// and the readout strip of an imported page.
#pragma once

#include <cstdint>
#include <string>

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

// Longest text WriteFixed4 can produce (DBL_MAX has 309 integer digits).
inline constexpr std::size_t kMaxFixed4Chars = 320;

// Writes value exactly as printf("%0.4f") would, with a '.' decimal point whatever the
// locale; out must have kMaxFixed4Chars bytes. Returns the end.
char* WriteFixed4(char* out, double value);
std::string FormatFixed4(double value);

// Same for "%0.3f" (file size in KB of the import log).
std::string FormatFixed3(double value);

// "%0.*f" with any number of decimals, locale-free ("nan", "inf" for non-finite values).
std::string FormatFixedDigits(double value, int decimals);

}  // namespace voltarc
