#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pixmoor {

// A map cell by its column and row.
struct CellPosition {
    int64_t column = 0;
    int64_t row = 0;

    friend constexpr bool operator==(const CellPosition&, const CellPosition&) = default;
};

// A rectangle of map cells: top-left cell and size in cells. Nothing is tested
// when a region is made; it may reach outside the map, and the operations that
// take one clip it.
struct MapRegion {
    int64_t column = 0;
    int64_t row = 0;
    int64_t width = 0;
    int64_t height = 0;

    // The smallest region holding both cells, given in any order (a drag in any
    // direction gives the same region).
    static constexpr MapRegion from(CellPosition from, CellPosition to)
    {
        return { std::min(from.column, to.column), std::min(from.row, to.row), distance(from.column, to.column) + 1,
            distance(from.row, to.row) + 1 };
    }

    friend constexpr bool operator==(const MapRegion&, const MapRegion&) = default;

private:
    static constexpr int64_t distance(int64_t a, int64_t b) { return a < b ? b - a : a - b; }
};

} // namespace pixmoor
