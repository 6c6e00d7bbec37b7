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
// map) whose indices (column + row × width) satisfy `matches`: an explicit
// stack and a bit a cell of the map for the cells seen (an eighth of a byte a
// cell, set aside untouched, so the cost grows with the area). Each cell of
// the area is passed to `visit` once, the start cell first; neighbours are
// examined left, right, above, below. The map's cell count must be one its
// layers hold (at most ProjectMap::maxCells).
template <class Matches, class Visit>
void forEachConnected(const ProjectMap& map, CellPosition start, Matches matches, Visit visit)
{
    const auto index = [&](CellPosition cell) { return cell.column + cell.row * map.width; };
    std::vector<CellPosition> stack { start };
    std::vector<uint64_t> seen(static_cast<size_t>((map.width * map.height + 63) / 64));
    const auto firstSight = [&](int64_t at) {
        uint64_t& word = seen[static_cast<size_t>(at) / 64];
        const uint64_t bit = uint64_t(1) << (static_cast<size_t>(at) % 64);
        const bool first = (word & bit) == 0;
        word |= bit;
        return first;
    };
    firstSight(index(start));
    while (!stack.empty()) {
        const CellPosition cell = stack.back();
        stack.pop_back();
        visit(cell, index(cell));
        for (const CellPosition next :
            { CellPosition { cell.column - 1, cell.row }, CellPosition { cell.column + 1, cell.row },
                CellPosition { cell.column, cell.row - 1 }, CellPosition { cell.column, cell.row + 1 } }) {
            if (next.column < 0 || next.row < 0 || next.column >= map.width || next.row >= map.height)
                continue;
            const int64_t at = index(next);
            if (matches(at) && firstSight(at))
                stack.push_back(next);
        }
    }
}

} // namespace pixmoor::mapcells
