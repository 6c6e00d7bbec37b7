#pragma once

#include "document/PixelPoint.hpp"
#include "paint/PixelBrush.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace pixmoor {

// Looks up the source brush pixel shown at a canvas position (a pixel centre of
// the output); none leaves the output pixel empty.
using BrushSampler = std::function<std::optional<PixelPoint>(double x, double y)>;

// Builds a brush of width × height pixels with the given anchor by looking each
// output pixel up in `brush`: output pixel (c, r) shows the source pixel that
// the sampler names for the canvas position (origin.x + c + 0.5, origin.y + r + 0.5),
// nearest neighbour, no blending. In the attribute modes each output cell then
// takes the attribute byte its pixels vote for (opaque pixels weigh 16,
// transparent ones 1) and pixels from other cells are turned to INK or PAPER
// by the nearer colour.
//
// None for an unusable brush, a side outside 1...640, an anchor beyond ±16384,
// a size off the cell grid in the attribute modes, or when `stop` is requested
// (tested before every row and every cell). Meant for background work.
std::optional<PixelBrush> resampled(const PixelBrush& brush, int64_t width, int64_t height, PixelPoint anchor,
    PixelPoint origin, const BrushSampler& sampler, std::stop_token stop = {});

} // namespace pixmoor
