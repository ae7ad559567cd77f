#include "core/record/record_text_format.h"

#include <charconv>
#include <cmath>

namespace voltarc {

namespace {

// Largest millisecond count we convert; far beyond any recording, well inside uint64.
constexpr double kMaxMillis = 9.0e18;

char* WriteDigits2(char* out, unsigned v) {
    out[0] = static_cast<char>('0' + v / 10 % 10);
    out[1] = static_cast<char>('0' + v % 10);
    return out + 2;
}

// printf spells non-finite values without a sign for positive infinity and NaN; to_chars
// does the same, but keep the spelling in one place in case a library differs.
char* WriteNonFinite(char* out, double value) {
    const char* text = std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan")
                                         : (value < 0 ? "-inf" : "inf");
    while (*text) *out++ = *text++;
    return out;
}

char* WriteFixed(char* out, double value, int precision) {
    if (!std::isfinite(value)) return WriteNonFinite(out, value);
    auto r = std::to_chars(out, out + kMaxFixed4Chars, value, std::chars_format::fixed, precision);
    return r.ptr;
}

}  // namespace

ClockFields SplitDays(double days) {
    double ms = days * 86400000.0 + 0.001;
    std::uint64_t m = 0;
    if (ms >= 1.0) m = ms >= kMaxMillis ? static_cast<std::uint64_t>(kMaxMillis) : static_cast<std::uint64_t>(ms);
    const std::uint64_t s = m / 1000;
    return ClockFields{static_cast<unsigned>(s / 3600 % 60), static_cast<unsigned>(s / 60 % 60),
                       static_cast<unsigned>(s % 60), static_cast<unsigned>(m % 1000)};
}

char* WriteClock(char* out, const ClockFields& f) {
    out = WriteDigits2(out, f.hours);
    *out++ = ':';
    out = WriteDigits2(out, f.minutes);
    *out++ = ':';
    out = WriteDigits2(out, f.seconds);
    *out++ = '.';
    *out++ = static_cast<char>('0' + f.millis / 100 % 10);
    return WriteDigits2(out, f.millis % 100);
}

std::string FormatClock(const ClockFields& f) {
    char buf[16];
    return std::string(buf, WriteClock(buf, f));
}

char* WriteFixed4(char* out, double value) { return WriteFixed(out, value, 4); }

std::string FormatFixed4(double value) {
    char buf[kMaxFixed4Chars];
    return std::string(buf, WriteFixed(buf, value, 4));
}

std::string FormatFixed3(double value) {
    char buf[kMaxFixed4Chars];
    return std::string(buf, WriteFixed(buf, value, 3));
}

}  // namespace voltarc
