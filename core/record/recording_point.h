// One recorded point and the read interface exporters (.osc / CSV) use.
// Contract shared with the file-format developer: do not change casually.
#pragma once

#include <cstddef>

namespace voltarc {

// One point of a recording page, as the page's series hold it:
// time in days since the first sample, voltage V, current A, power in units of 10 W
// (V*I/10), capacity Ah, energy Wh, temperature in units of 10 deg C (deg C / 10).
struct RecordingPoint {
    double time /*days*/, voltage, current, power, capacity, energy, temperature;
};

// Read-only view of a page's recorded points. Implementations must allow Read from a
// thread other than the writer's for any range within [0, Count()) observed earlier.
class PointSource {
public:
    virtual ~PointSource() = default;
    virtual std::size_t Count() const = 0;
    // Copies points [first, first + n) into out[0..n). Precondition: first + n <= Count().
    virtual void Read(std::size_t first, std::size_t n, RecordingPoint* out) const = 0;
};

}  // namespace voltarc
