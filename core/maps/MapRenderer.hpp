#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace pixmoor {

struct ProjectMap;
struct PixelDocument;
struct MapSizeError;
struct MapRegion;

// Draws the tiles layers of a map, one cell as one pattern of the map's tile
// part, into a premultiplied RGBA picture (4 bytes a pixel, red, green, blue,
// alpha, rows from the top). Values, objects and sprites layers are not drawn.
namespace MapRenderer {

// The opacity, out of 255, of the layers other than the active one.
inline constexpr int64_t dimmedAlpha = 102;
// The largest picture drawn: 1 GiB of RGBA, enough for 1024 × 1024 cells of
// 16-pixel patterns. A larger map is refused rather than failing an allocation.
inline constexpr uint64_t maxImageBytes = uint64_t(1) << 30;

// The picture of (width × cell) × (height × cell) pixels, cell being the tile
// part's pattern size; empty for a tile part without patterns or a map without
// cells. With `active` none every visible tiles layer is drawn opaque;
// otherwise that layer is opaque and the others are laid over with opacity
// dimmedAlpha (an index that names no layer dims them all). Refused past
// maxImageBytes.
std::expected<std::vector<uint8_t>, MapSizeError> rgba(
    const ProjectMap& map, const PixelDocument& tiles, std::optional<int64_t> active);

// Draws the cells of a region (clipped to the map) again into a picture that
// rgba() made for a map of the same size and tile document, so that after a
// change of a few cells the rest is left as it was. False, with nothing
// drawn, when the picture's size does not fit the map.
bool redraw(std::span<uint8_t> image, const ProjectMap& map, const PixelDocument& tiles, std::optional<int64_t> active,
    const MapRegion& cells);

} // namespace MapRenderer

} // namespace pixmoor
