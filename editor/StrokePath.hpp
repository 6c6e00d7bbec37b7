#pragma once

#include "document/PixelPoint.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace pixmoor {

// The spacing state of one freehand stroke: turns pointer movement into evenly
// spaced stamp points. The distance walked since the last stamp carries over
// from move to move, so stamps stay evenly spaced however the events fall.
//
// TODO: replace with the painting core's BrushPath once custom brushes land
// there; this keeps the same rules (first call returns its point, later calls
// walk the integer line without its start, a stamp every max(spacing, 1) steps).
class StrokePath {
public:
    std::vector<PixelPoint> points(PixelPoint to, int64_t spacing);

private:
    std::optional<PixelPoint> m_previous;
    int64_t m_travelled = 0;
};

} // namespace pixmoor
