#pragma once

#include "maps/MapItem.hpp"
#include "maps/MapLayer.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace pixmoor {

struct ProjectMap;
struct MapSizeError;

// Changing a map's layer stack and the items of its objects and sprites
// layers. Layers are addressed by their index (0 is the bottom layer), items by
// their index in a layer's items (0 is drawn first). A layer index that names no
// layer, and an invalid move, leave the map unchanged. None of these look at a
// layer's kind beyond the storage it holds, or at `locked`.

// Appends a layer of the map's size on top and returns its index; refused,
// with the map unchanged, when a tiles or values layer of that size cannot be
// held in memory. A values layer comes without property and source.
std::expected<int64_t, MapSizeError> addLayer(ProjectMap& map, MapLayer::Kind kind, std::string name);
// Removes a layer; a map keeps at least one layer once it has one.
void removeLayer(ProjectMap& map, int64_t at);
// Moves the layers at the offsets, in their former order, in front of the layer
// that stood at `toOffset` (0 ... layer count; the count moves them to the top).
void moveLayers(ProjectMap& map, const std::set<int64_t>& fromOffsets, int64_t toOffset);
// The base itself when no layer bears it, else base + " 2", " 3", … (exact text).
std::string unusedLayerName(const ProjectMap& map, std::string_view base);

// Appends the item on top of a layer with items and returns its index; none for
// a layer without items.
std::optional<int64_t> addItem(ProjectMap& map, MapItem item, int64_t layer);
// Replaces or removes an item; an index outside the layer's items is ignored.
void setItem(ProjectMap& map, MapItem item, int64_t at, int64_t layer);
void removeItem(ProjectMap& map, int64_t at, int64_t layer);
// The topmost item whose square box of side `size` (map pixels) holds the point:
// 0 ≤ x − item.x < size and 0 ≤ y − item.y < size. None when no box holds it.
std::optional<int64_t> item(const ProjectMap& map, int64_t atX, int64_t y, int64_t layer, int64_t size);
// The base itself when no item of any layer bears it, else base + " 2", " 3", ….
std::string unusedItemName(const ProjectMap& map, std::string_view base);

} // namespace pixmoor
