#include "core/record/record_text_format.h"

#include "core/base/number_format.h"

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

char* WriteFixed4(char* out, double value) {
    // Fast path for the magnitudes a meter produces. Below 2^30 / 10^4 the product a * 10^4 is
    // within 2^-23 of the exact value, so unless its fraction lies within 1e-6 of one half the
    // rounding of the product is printf's rounding of the exact value. Near-ties, huge values
    // and non-finite ones go the exact way.
    const double a = std::fabs(value);
    if (a < 100000.0) {
        const double s = a * 10000.0;
        const double frac = s - std::floor(s);
        if (std::fabs(frac - 0.5) > 1e-6) {
            auto q = static_cast<std::uint64_t>(s + 0.5);
            if (std::signbit(value)) *out++ = '-';
            std::uint64_t whole = q / 10000;
            unsigned part = static_cast<unsigned>(q % 10000);
            char digits[8];
            int n = 0;
            do {
                digits[n++] = static_cast<char>('0' + whole % 10);
                whole /= 10;
            } while (whole);
            while (n) *out++ = digits[--n];
            *out++ = '.';
            out[0] = static_cast<char>('0' + part / 1000);
            out[1] = static_cast<char>('0' + part / 100 % 10);
            out[2] = static_cast<char>('0' + part / 10 % 10);
            out[3] = static_cast<char>('0' + part % 10);
            return out + 4;
        }
    }
    return WriteFixed(out, value, 4);
}

std::string FormatFixed4(double value) {
    char buf[kMaxFixed4Chars];
    return std::string(buf, WriteFixed4(buf, value));
}

}  // namespace voltarc
