#pragma once

#include "exports/MapExport.hpp"
#include "maps/TileOrientation.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace pixmoor {

struct ProjectMap;
struct ProjectPart;

namespace MapExport {

// The flip flags of a global tile number in a Tiled map.
inline constexpr uint32_t tiledHorizontalFlag = 0x80000000u;
inline constexpr uint32_t tiledVerticalFlag = 0x40000000u;
inline constexpr uint32_t tiledDiagonalFlag = 0x20000000u;
// The largest tile number a gid holds beside its flags.
inline constexpr int64_t tiledMaxGid = 0x1FFFFFFF;
// The widest picture of the values, in pixels.
inline constexpr int64_t maxValueStripWidth = int64_t(1) << 20;

// Tiled draws a tile flipped about its diagonal first (x and y swapped), then
// horizontally, then vertically.
struct TiledFlags {
    bool diagonal = false;
    bool horizontal = false;
    bool vertical = false;

    friend bool operator==(const TiledFlags&, const TiledFlags&) = default;
};

// The one combination of Tiled's flags that draws the orientation.
TiledFlags tiledFlags(TileOrientation orientation);

// The tile set object of a part whose picture is the file `image`, numbered
// from `firstgid`, cut at the part's own pattern size or else at `fallbackSize`;
// with the part's tile count.
std::pair<nlohmann::json, int64_t> tiledTileset(
    const ProjectPart& part, const std::string& image, int64_t firstgid, int64_t fallbackSize);

// A row of `count` opaque squares of `cell` pixels as an RGBA PNG, square i in
// valueColours[i mod 8]. None for a count or cell below 1 or a picture wider
// than maxValueStripWidth.
std::optional<std::vector<uint8_t>> valueStripPNG(int64_t count, int64_t cell);

// The map as a Tiled map (.tmj JSON, sorted keys, pretty-printed) followed by
// the pictures of its tile sets: the tile part's, the sprite part's (when a
// sprites layer uses it and its picture can be made) and the values' (when a
// value above 0 is shown). File names come from the map's and the parts' names,
// made safe and unique within the export. Refused for a tile part without
// patterns, a tile or item graphic past its part's patterns, values too large
// for their picture, or a name that is not UTF-8; `cancelled` once `stop` is
// asked for. `progress` hears how far the map's text has come.
std::expected<std::vector<ExportFile>, ExportError> tiled(const ProjectMap& map, const ProjectPart& tiles,
    const ProjectPart* sprites, const ExportProgress& progress = {}, std::stop_token stop = {});

} // namespace MapExport

} // namespace pixmoor
