#pragma once

#include "maps/MapTarget.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor {

struct ProjectMap;
struct PixelDocument;

// A map cell of a layer, by the layer's index in `layers`.
struct MapCell {
    int64_t layer = 0;
    int64_t column = 0;
    int64_t row = 0;

    friend bool operator==(const MapCell&, const MapCell&) = default;
};

// An item by its layer's index and its position in that layer's items.
struct MapItemReference {
    int64_t layer = 0;
    int64_t index = 0;

    friend bool operator==(const MapItemReference&, const MapItemReference&) = default;
};

// One broken machine limit: the text shown to the user and the cells (in scan
// order) or items (in list order) that break it.
struct MapBreach {
    std::string message;
    std::vector<MapCell> cells;
    std::vector<MapItemReference> items;

    friend bool operator==(const MapBreach&, const MapBreach&) = default;
};

// The ZX Spectrum Next's limits for a map: the hardware tilemap's 8 × 8 4-bit
// tiles, its 256 or 512 tile numbers and bank 5 (tile patterns and tilemap),
// and for every target the 128 sprites and 16 KB of sprite patterns.
namespace MapRules {

// Bytes of one 8 × 8 tile at 4 bits a pixel.
inline constexpr int64_t tileBytes = 32;
// Bytes of bank 5, which holds the tile patterns and the tilemap.
inline constexpr int64_t tilemapMemory = 16384;
// Bytes of sprite pattern memory.
inline constexpr int64_t patternMemory = 16384;
inline constexpr int64_t spriteCount = 128;

// The map's target when set; else tilemap for a tiles4 tile part and layer2
// otherwise (no tile part included).
MapTarget target(const ProjectMap& map, const PixelDocument* tiles);

// Every broken limit, in the order of the checks: pixel format, distinct tiles,
// tile numbers and bank 5 (tilemap maps only), then sprite count and sprite
// patterns. Empty when the map keeps every limit.
std::vector<MapBreach> breaches(const ProjectMap& map, const PixelDocument* tiles, const PixelDocument* sprites);

// None when nothing is broken; else the map's name + " cannot be exported. " +
// the first breach's message.
std::optional<std::string> exportRefusal(
    const ProjectMap& map, const PixelDocument* tiles, const PixelDocument* sprites);

} // namespace MapRules

} // namespace pixmoor
