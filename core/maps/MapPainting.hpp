#pragma once

#include "maps/MapRegion.hpp"
#include "maps/TileBrush.hpp"

#include <cstdint>
#include <optional>

namespace pixmoor {

struct ProjectMap;

// Painting the tiles layers of a map with a tile brush, and copying from them.
// Each works on one layer by its index and changes nothing but that layer's
// cells, writing whole entries. Shared rules: cells outside the map are skipped
// (brushes and regions are clipped); a hole in the brush leaves the cell under
// it unchanged; a layer without cells is never changed; `visible` and `locked`
// are not looked at. A layer index that names no layer changes nothing.

// The brush with its top-left cell at (column, row).
void stamp(ProjectMap& map, const TileBrush& brush, int64_t layer, int64_t column, int64_t row);
// The brush repeated across the region from its top-left cell.
void fill(ProjectMap& map, const MapRegion& region, const TileBrush& with, int64_t layer);
// The 4-connected area of cells equal to the start cell (whole entries, or
// both empty), found on the layer as it was, painted with the brush repeated
// from the start cell in both directions (the start cell gets its top-left entry).
void floodFill(ProjectMap& map, int64_t layer, int64_t column, int64_t row, const TileBrush& with);
// Empties the region's cells.
void erase(ProjectMap& map, const MapRegion& region, int64_t layer);
// The region's cells as a brush: holes where the region leaves the map, where a
// cell is empty and on a layer without cells. None when the region is empty (or
// too large to hold, see ProjectMap::maxCells).
std::optional<TileBrush> brush(const ProjectMap& map, const MapRegion& from, int64_t layer);

} // namespace pixmoor
