/*
 * Tabulates the pixel offsets of square and round brushes of each side, then answers lookups with
 * views into that table, so later calls compute no geometry.
 */
#include "paint/BrushFootprint.hpp"

#include <array>
#include <vector>

namespace pixmoor {

namespace {

std::vector<PixelPoint> buildFootprint(int64_t n, bool round)
{
    std::vector<PixelPoint> offsets;
    offsets.reserve(size_t(n * n));
    const int64_t start = -(n / 2);
    // Even sides are centred on a pixel corner, odd ones on a pixel centre.
    const double shift = n % 2 == 0 ? 0.5 : 0.0;
    const double limit = double(n * n) / 4.0;
    for (int64_t dy = start; dy < start + n; ++dy) {
        for (int64_t dx = start; dx < start + n; ++dx) {
            const double u = double(dx) + shift, v = double(dy) + shift;
            // Side 3 has limit 2.25, so its corners (1 + 1) stay and round equals square; side 4
            // has limit 4 and drops its corners (2.25 + 2.25), leaving 12 pixels.
            if (!round || u * u + v * v <= limit)
                offsets.push_back({ dx, dy });
        }
    }
    return offsets;
}

} // namespace

std::span<const PixelPoint> BrushFootprint::offsets(int64_t size, bool round)
{
    // [round][size - 1]; about 20 000 offsets in all.
    static const std::array<std::array<std::vector<PixelPoint>, maxSize>, 2> footprints = [] {
        std::array<std::array<std::vector<PixelPoint>, maxSize>, 2> all;
        for (int shape = 0; shape < 2; ++shape)
            for (int64_t n = minSize; n <= maxSize; ++n)
                all[size_t(shape)][size_t(n - 1)] = buildFootprint(n, shape == 1);
        return all;
    }();
    // Clamping keeps the index within 0 ... 31, and the span outlives the call because the table
    // is static and const.
    return footprints[round ? 1 : 0][size_t(clampedSize(size) - 1)];
}

} // namespace pixmoor
