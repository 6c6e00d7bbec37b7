#pragma once

// Reaching a layer's cell or value list by a layer index, for the map
// operations. An index that names no layer, and a list that does not hold
// exactly width × height elements (an invalid map), give no list: the
// operations then leave the map as it is instead of indexing past a list.

#include "maps/MapRegion.hpp"
#include "maps/ProjectMap.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

namespace pixmoor::mapcells {

// The layer at the index, or null.
template <class Map>
auto layerAt(Map& map, int64_t layer) -> std::conditional_t<std::is_const_v<Map>, const MapLayer*, MapLayer*>
{
    if (layer < 0 || static_cast<uint64_t>(layer) >= map.layers.size())
        return nullptr;
    return &map.layers[static_cast<size_t>(layer)];
}

template <class List> bool fitsMap(const ProjectMap& map, const std::optional<List>& list)
{
    auto count = map.cellCount();
    return list && count && static_cast<uint64_t>(*count) == list->size();
}

// The layer's cells (tiles layers), or null.
template <class Map> auto cellsOf(Map& map, int64_t layer)
{
    auto* found = layerAt(map, layer);
    return found && fitsMap(map, found->cells) ? &*found->cells : nullptr;
}

// The layer's values (values layers), or null.
template <class Map> auto valuesOf(Map& map, int64_t layer)
{
    auto* found = layerAt(map, layer);
    return found && fitsMap(map, found->values) ? &*found->values : nullptr;
}

// The part of [start, start + length) that lies in [0, limit), as [first, last);
// empty (first ≥ last) when they do not meet. Saturates instead of overflowing.
struct Span {
    int64_t first = 0;
    int64_t last = 0;
};

inline Span clip(int64_t start, int64_t length, int64_t limit)
{
    int64_t end = 0;
    if (__builtin_add_overflow(start, length, &end))
        end = start < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return { std::max<int64_t>(start, 0), std::min(end, limit) };
}

// value − start for a value that lies at most INT64_MAX past start, computed
// without overflow even when start is far below zero.
inline int64_t offsetFrom(int64_t value, int64_t start)
{
    return static_cast<int64_t>(static_cast<uint64_t>(value) - static_cast<uint64_t>(start));
}

// Visits the 4-connected area of cells around `start` (which must lie in the
// map and belongs to the area) whose indices (column + row × width) satisfy
// `matches`, each cell once, in no particular order. It works a row run at a
// time (a stack of runs to look at next and a bit a cell of the map for the
// cells taken, an eighth of a byte a cell), so the cost grows with the area.
// The map's cell count must be one its layers hold (at most ProjectMap::maxCells).
template <class Matches, class Visit>
void forEachConnected(const ProjectMap& map, CellPosition start, Matches matches, Visit visit)
{
    const int64_t width = map.width, height = map.height;
    std::vector<uint64_t> taken(static_cast<size_t>((width * height + 63) / 64));
    const auto isTaken
        = [&](int64_t at) { return (taken[static_cast<size_t>(at) / 64] >> (static_cast<size_t>(at) % 64)) & 1; };
    const auto take
        = [&](int64_t at) { taken[static_cast<size_t>(at) / 64] |= uint64_t(1) << (static_cast<size_t>(at) % 64); };
    const auto open = [&](int64_t column, int64_t row) {
        const int64_t at = column + row * width;
        return !isTaken(at) && matches(at);
    };
    std::vector<CellPosition> seeds { start };
    bool first = true;
    while (!seeds.empty()) {
        const CellPosition seed = seeds.back();
        seeds.pop_back();
        if (isTaken(seed.column + seed.row * width) || (!first && !open(seed.column, seed.row)))
            continue;
        first = false;
        // The seed's run along its row, all taken and visited.
        int64_t left = seed.column, right = seed.column;
        while (left > 0 && open(left - 1, seed.row))
            --left;
        while (right + 1 < width && open(right + 1, seed.row))
            ++right;
        for (int64_t column = left; column <= right; ++column) {
            const int64_t at = column + seed.row * width;
            take(at);
            visit(CellPosition { column, seed.row }, at);
        }
        // One seed for each run of open cells above and below it.
        for (const int64_t row : { seed.row - 1, seed.row + 1 }) {
            if (row < 0 || row >= height)
                continue;
            bool inRun = false;
            for (int64_t column = left; column <= right; ++column) {
                const bool isOpen = open(column, row);
                if (isOpen && !inRun)
                    seeds.push_back({ column, row });
                inRun = isOpen;
            }
        }
    }
}

} // namespace pixmoor::mapcells
