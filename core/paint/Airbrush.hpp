#pragma once

#include "document/PixelPoint.hpp"

#include <cstdint>
#include <vector>

namespace pixmoor {

// The random spray of one airbrush stroke: a SplitMix64 generator seeded when
// the stroke begins and advanced by every call, so the same seed and arguments
// give the same points. Not shared between threads.
struct AirbrushStroke {
    uint64_t state = 0;

    // Up to 64 points around `centre`: count = density within 1 ... 64, spread
    // over a disc of radius within 1 ... 64 pixels on screen (horizontal
    // offsets divided by the pixel aspect, taken as at least 0.5). Points come
    // in the order drawn and may repeat or lie off the canvas.
    std::vector<PixelPoint> points(PixelPoint centre, int64_t radius, int64_t density, double aspect);

    friend bool operator==(const AirbrushStroke&, const AirbrushStroke&) = default;
};

} // namespace pixmoor
