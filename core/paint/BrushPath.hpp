#pragma once

#include "document/PixelPoint.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace pixmoor {

// The spacing state of one freehand stroke with a custom brush: turns pointer
// positions into evenly spaced stamp points, however the pointer moves. Made
// when the stroke begins, fed every pointer position, dropped at its end.
class BrushPath {
public:
    BrushPath() = default;

    // The first call gives `to` itself. Later calls walk the line from the
    // previous position to `to` (without its start) and give every point at
    // which the steps since the last stamp reach max(spacing, 1); the count
    // carries over between calls. A call at the previous position gives nothing.
    std::vector<PixelPoint> points(PixelPoint to, int64_t spacing);

    friend bool operator==(const BrushPath&, const BrushPath&) = default;

private:
    std::optional<PixelPoint> m_previous;
    int64_t m_travelled = 0;
};

} // namespace pixmoor
