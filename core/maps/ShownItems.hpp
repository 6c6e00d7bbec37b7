#pragma once

#include "maps/MapItemList.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace pixmoor {

// Which items of a large items layer a picture of part of the map needs, so
// that what drawing them costs follows what the picture shows rather than
// what the layer holds.
//
// The map canvas draws an item as its box (side `size` map pixels, at
// `scale` points a map pixel) filled with its pattern or a grey square, then
// outlined with a one-point pen along the box's edges: the outline covers the
// points from the box's left edge to its right edge inclusive, so its right
// and bottom edges lie on the first points of the map pixels just past the
// box. At a whole scale every map pixel is a block of scale × scale points
// and an item touches four kinds of point in a block: its top-left corner,
// the rest of its top row, the rest of its left column, and the rest.
namespace ShownItems {

// A rectangle of map pixels, [left, right) × [top, bottom).
struct Area {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Area&, const Area&) = default;
};

// How the items of one layer are drawn.
struct Look {
    // The box's side in map pixels.
    int64_t size = 8;
    // Points a map pixel.
    double scale = 1;
    // The layer is drawn at full opacity: a pattern then replaces every
    // point of its box.
    bool opaque = true;
    // Graphics from 0 below this have a pattern; every other one is a grey
    // square, which blends.
    int64_t patternCount = 0;
    // The item drawn with the selection's outline (two points wide), kept
    // whatever lies over it.
    std::optional<size_t> selected;
};

// Blends drawn over a point past which what lay under them is left out.
// Every blend the canvas draws over an item (an outline, a grey square, a
// pattern at half opacity) has an opacity of a quarter or more, so what lay
// under 64 of them weighs less than (3/4)^64 of a level: only rounding is
// left of it, and rounding to whole levels keeps two pictures that differ
// by d levels within ceil(3d/4) of each other at each such blend, so the
// difference ends at three levels of 255 at most.
inline constexpr uint8_t hidingBlends = 64;

// The items to draw, ascending, for a picture of `area` that shows exactly
// what drawing every one of `candidates` (ascending indices into `items`:
// the items that reach the area) shows, but for points under more than
// hidingBlends blends of later items, where it may differ by up to three
// levels in a channel. An item is left out when every point of the area that
// it touches is later either replaced by a drawn pattern or blended over by
// hidingBlends drawn blends. At a whole scale of 1 or more this is judged
// for each kind of point of each map pixel; at other scales a map pixel is
// taken whole, only patterns and grey squares are counted, and an item is
// taken to touch the map pixels about its box within a point's reach.
// Empty when `stop` is asked for.
std::vector<uint32_t> shown(const MapItemList& items, std::span<const uint32_t> candidates, const Area& area,
    const Look& look, std::stop_token stop = {});

// The items of one layer by where they stand, so that those reaching part of
// the map are found without a look at the rest.
class Grid {
public:
    Grid() = default;
    // Gathers the items whose box and outline (size + 1 map pixels a side)
    // meet `bounds`; the others can never show there. Empty when `stop` is
    // asked for.
    static Grid make(const MapItemList& items, int64_t size, const Area& bounds, std::stop_token stop = {});
    // The grid of `items` made from `before`, the grid of the list `was`
    // (same size and bounds): only the items between what the two lists
    // have alike at their start and at their end are looked at, so a grid
    // follows an edit of a few items in one pass over its entries rather
    // than a look at every item and a sort. None when the lists differ in
    // more than `most` items, or when `stop` is asked for.
    static std::optional<Grid> edited(const Grid& before, const MapItemList& was, const MapItemList& items,
        size_t most = 4096, std::stop_token stop = {});

    // The indices, ascending, of the gathered items whose box and outline,
    // widened by `margin` map pixels on every side, meet `area`.
    std::vector<uint32_t> meeting(const Area& area, int64_t margin = 0) const;

    size_t size() const { return m_entries.size(); }
    int64_t itemSize() const { return m_size; }
    const Area& bounds() const { return m_bounds; }

private:
    struct Entry {
        // The cell the item's top-left corner stands in, row then column,
        // then the item's index: sorted, the items of each cell follow each
        // other in the layer's order.
        uint64_t key;
        int64_t x;
        int64_t y;
        friend bool operator<(const Entry& a, const Entry& b) { return a.key < b.key; }
    };
    uint64_t cellOf(int64_t x, int64_t y) const;
    bool gathers(const MapItem& item) const;

    std::vector<Entry> m_entries;
    int64_t m_size = 0;
    Area m_bounds;
    int64_t m_columns = 0;
    int64_t m_rows = 0;
};

} // namespace ShownItems

} // namespace pixmoor
