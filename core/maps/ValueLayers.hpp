#pragma once

#include "maps/MapRegion.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace pixmoor {

struct ProjectMap;
struct MapSizeError;
struct TileProperty;

// Values layers: every cell is painted with its own value, or unpainted and
// then takes the value that the layer's tile property (`property`, by name,
// the first of equal names) gives the tile under it in the source tiles layer,
// or 0. The tile properties are those of the map's tile part; callers pass them.

// A cell's value and whether it was painted.
struct ResolvedValue {
    int64_t value = 0;
    bool painted = false;

    friend bool operator==(const ResolvedValue&, const ResolvedValue&) = default;
};

// The tiles layer whose tiles the layer's unpainted cells follow: the first
// tiles layer named `source`, else the first tiles layer; none without tiles
// layers (or for an index that names no layer).
std::optional<int64_t> sourceLayer(const ProjectMap& map, int64_t layer);

// One cell's value; 0, not painted, outside the map and on a layer without values.
ResolvedValue value(
    const ProjectMap& map, int64_t layer, int64_t column, int64_t row, std::span<const TileProperty> properties);

// Every cell's value, row-major (zeros for a layer without values; empty for a
// map of no cells). Refused when a list of the map's size cannot be held.
std::expected<std::vector<int64_t>, MapSizeError> resolvedValues(
    const ProjectMap& map, int64_t layer, std::span<const TileProperty> properties);

// Paints (or, with none, unpaints) the region clipped to the map.
void paintValue(ProjectMap& map, std::optional<int64_t> value, int64_t layer, const MapRegion& region);

// Paints the 4-connected area of cells whose resolved values, as they were
// before the fill, equal the start cell's. Every cell of the area becomes painted.
void floodFillValue(ProjectMap& map, int64_t value, int64_t layer, int64_t column, int64_t row,
    std::span<const TileProperty> properties);

} // namespace pixmoor
