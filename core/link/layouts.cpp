/*
 * Reads and writes integer fields at a Field's offset, width, byte order and signedness, and
 * converts between raw integers and scaled values.
 */
#include "core/link/layouts.h"

#include <cmath>
#include <limits>

namespace voltarc::layout {

std::int64_t Raw(std::span<const std::uint8_t> bytes, const Field& f) {
  // This returns 0 for an absent field, a width outside 1 to 8, or a field running past the span.
  if (!f.present() || f.width <= 0 || f.width > 8 || std::size_t(f.offset + f.width) > bytes.size()) return 0;
  std::uint64_t u = 0;
  // The loop builds the value from the most significant byte. For little-endian bytes {0x34,
  // 0x12}, i=1 takes 0x12, then i=0 takes 0x34, giving 0x1234.
  for (int i = f.width - 1; i >= 0; --i) u = (u << 8) | bytes[std::size_t(f.offset + (f.bigEndian ? f.width - 1 - i : i))];
  if (f.isSigned && f.width < 8) {
    const std::uint64_t sign = std::uint64_t(1) << (8 * f.width - 1);
    // Sign extension: at width 2, sign is 0x8000, so 0xFFFE fills the upper bits and becomes -2.
    if (u & sign) u |= ~((sign << 1) - 1);
  }
  return std::int64_t(u);
}

double Scale(double raw, double scale) {
  // Decimal fractions divide by their whole inverse: 5100000 / 1e6 is exactly 5.1,
  // 5100000 * 1e-6 is not always.
  if (scale > 0 && scale < 1) {
    const double inverse = std::round(1.0 / scale);
    // For scale 0.1 the inverse is 10, so raw 51 gives 51 / 10. A scale of 1 or more is multiplied
    // directly.
    if (std::fabs(inverse * scale - 1.0) < 1e-12) return raw / inverse;
  }
  return raw * scale;
}

double Value(std::span<const std::uint8_t> bytes, const Field& f) { return Scale(double(Raw(bytes, f)), f.scale); }

void PutRaw(std::span<std::uint8_t> bytes, const Field& f, std::int64_t raw) {
  if (!f.present() || f.width <= 0 || f.width > 8 || std::size_t(f.offset + f.width) > bytes.size()) return;
  auto u = std::uint64_t(raw);
  // Only the low `width` bytes are stored, so -1 at width 2 writes 0xFF 0xFF.
  for (int i = 0; i < f.width; ++i)
    bytes[std::size_t(f.offset + (f.bigEndian ? f.width - 1 - i : i))] = std::uint8_t(u >> (8 * i));
}

void PutValue(std::span<std::uint8_t> bytes, const Field& f, double value) {
  // Widths are limited to 4 bytes, so the range bounds stay exact in a double.
  if (!f.present() || f.width <= 0 || f.width > 4) return;
  const int bits = 8 * f.width;
  const double lo = f.isSigned ? -std::ldexp(1.0, bits - 1) : 0.0;
  const double hi = f.isSigned ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
  double raw = 0;
  if (std::isfinite(value)) {
    const double inverse = std::round(1.0 / f.scale);
    raw = f.scale < 1 && std::fabs(inverse * f.scale - 1.0) < 1e-12 ? std::round(value * inverse)
                                                                   : std::round(value / f.scale);
  }
  // NaN or infinity writes 0. An out-of-range value is clamped: 300 into an unsigned byte writes
  // 255.
  raw = std::fmin(std::fmax(raw, lo), hi);
  PutRaw(bytes, f, std::int64_t(raw));
}

}  // namespace voltarc::layout
