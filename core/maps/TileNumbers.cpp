/*
 * Turns document pixels into pattern numbers, for a single pixel or for every cell a rectangle
 * touches. Both functions ask the document's mode for the cell size and give an empty answer
 * without one, and both count a row as the canvas width divided by the cell, so their numbers
 * agree.
 */
#include "maps/TileNumbers.hpp"

#include "document/PixelDocument.hpp"

#include <algorithm>
#include <limits>

namespace pixmoor {

namespace {

// a + b, held at the int64 limits instead of overflowing.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // Two integers overflow only when they share a sign, so the sign of b alone tells which limit
    // was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return sum;
}

} // namespace

std::optional<int64_t> tileNumber(const PixelDocument& document, PixelPoint point)
{
    auto cell = document.mode().patternSize();
    if (!cell || !document.contains(point))
        return std::nullopt;
    return (point.y / *cell) * (document.width() / *cell) + point.x / *cell;
}

TileNumbers tiles(const PixelDocument& document, const PixelRegion& region)
{
    const auto [x, y, width, height] = region;
    auto cell = document.mode().patternSize();
    if (!cell)
        return {};
    const int64_t right = std::min(saturatingAdd(x, width), document.width());
    const int64_t bottom = std::min(saturatingAdd(y, height), document.height());
    // A far edge at or before the canvas's near edge touches no cell (the
    // truncating division below would otherwise round -1 up to column 0).
    if (right <= 0 || bottom <= 0)
        return {};
    // The far edges are exclusive, hence the - 1. With 8-pixel cells, x 5 and width 12 give right
    // 17, last column 16 / 8 = 2 and first column 0: three columns.
    const int64_t lastColumn = (right - 1) / *cell;
    const int64_t lastRow = (bottom - 1) / *cell;
    const int64_t firstColumn = std::max<int64_t>(x, 0) / *cell;
    const int64_t firstRow = std::max<int64_t>(y, 0) / *cell;
    // Catches a start beyond the canvas: on a 128-pixel width with 16-pixel cells, x 200 gives
    // first column 12 but last column 7.
    if (lastColumn < firstColumn || lastRow < firstRow)
        return {};

    const int64_t columns = document.width() / *cell;
    TileNumbers result;
    result.width = lastColumn - firstColumn + 1;
    result.height = lastRow - firstRow + 1;
    result.numbers.reserve(static_cast<size_t>(result.width * result.height));
    for (int64_t row = firstRow; row <= lastRow; ++row)
        for (int64_t column = firstColumn; column <= lastColumn; ++column)
            result.numbers.push_back(row * columns + column);
    return result;
}

} // namespace pixmoor
