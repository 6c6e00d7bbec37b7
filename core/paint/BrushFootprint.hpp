#pragma once

#include "document/PixelPoint.hpp"

#include <cstdint>
#include <span>

namespace pixmoor {

// The pixels the plain (not custom) brush covers, as offsets from the stamp
// point. A brush of side n spans offsets -(n / 2) ... -(n / 2) + n - 1 on each
// axis, so an even brush reaches one pixel further up and left. A round brush
// keeps the offsets (u, v) with u² + v² <= n² / 4, measured from the pixel
// centre for odd sides and from the pixel corner (u = dx + 0.5) for even ones.
// Offsets run row by row from the top, left to right.
struct BrushFootprint {
    static constexpr int64_t minSize = 1;
    static constexpr int64_t maxSize = 32;

    // The side a brush size paints with: clamped to 1 ... 32.
    static constexpr int64_t clampedSize(int64_t size)
    {
        return size < minSize ? minSize : (size > maxSize ? maxSize : size);
    }

    // The footprint of a brush size (clamped). Every footprint is built once,
    // on first use, and shared by all callers and threads.
    static std::span<const PixelPoint> offsets(int64_t size, bool round);
};

} // namespace pixmoor
