// One recorded point and the read interface exporters (.osc / CSV) use.
// Contract shared with the file-format developer: do not change casually.
#pragma once

#include <cstddef>

namespace voltarc {

// One point of a recording page. time is in days (OLE-date style offset used by the
// chart's time axis); the others are in V, A, W, Ah, Wh, deg C.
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
