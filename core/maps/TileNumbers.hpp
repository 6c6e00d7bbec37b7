#pragma once

#include "document/PixelPoint.hpp"
#include "document/PixelRegion.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace pixmoor {

struct PixelDocument;

// Pattern numbering of a pattern-mode canvas (sprites4 and sprites8: 16 × 16
// pixel patterns; tiles4: 8 × 8): the canvas is cut into square cells of the
// pattern size, numbered row-major from the top-left, (canvas width / cell) to a
// row. No other mode has patterns.

// The pattern numbers of a rectangle of cells, row by row, top row first.
struct TileNumbers {
    std::vector<int64_t> numbers;
    // In cells; both 0 for the empty result.
    int64_t width = 0;
    int64_t height = 0;

    friend bool operator==(const TileNumbers&, const TileNumbers&) = default;
};

// The pattern under a document pixel; none outside the canvas or in a mode without patterns.
std::optional<int64_t> tileNumber(const PixelDocument& document, PixelPoint point);

// The patterns a rectangle of document pixels touches: from the cell of its
// top-left pixel (clamped to column and row 0) to the cell of its last pixel
// (its far edges clipped to the canvas). A rectangle wholly right of or below
// the canvas, one whose right edge lies at or left of the canvas's left edge or
// whose bottom edge lies at or above its top edge, and a mode without patterns
// give the empty result.
TileNumbers tiles(const PixelDocument& document, const PixelRegion& region);

} // namespace pixmoor
