#pragma once

#include <bitset>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace pixmoor {

struct ProjectMap;
struct PixelDocument;
struct MapSizeError;
struct MapRegion;
struct MapItem;

// Draws the tiles layers of a map, one cell as one pattern of the map's tile
// part, into a premultiplied RGBA picture (4 bytes a pixel, red, green, blue,
// alpha, rows from the top). Values, objects and sprites layers are not drawn;
// of the items of objects and sprites layers, which the map canvas must draw
// for its picture is worked out here (drawnItems).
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

// An items layer as the map canvas draws it: each item in the layer's order,
// its box filled with its pattern (or a grey square) and then outlined, over
// what is drawn already, at one opacity for the whole layer. Every one of
// these operations blends a fixed colour over each pixel it covers, which
// maps each channel of that pixel monotonically and on its own: drawn again
// and again, a fixed sequence of such operations moves a channel of n bits
// at most 2^n - 1 times and then leaves it where it is. So a block of items
// repeated in a row more than `settledRepeats` times draws exactly what
// `settledRepeats` repetitions draw, wherever its items stand, on a picture
// of up to 10 bits a channel (every window's backing store).
inline constexpr uint32_t settledRepeats = 1024;
// The longest block whose repetitions are looked for.
inline constexpr size_t longestRepeatedBlock = 8;

// The pixels of a pattern of up to 16 × 16 pixels (rows first from the
// top-left, a row as long as the pattern) that replace what is under them
// when the pattern is drawn at full opacity; its other pixels leave what is
// under them as it is.
using PatternCover = std::bitset<256>;
// The cover of the pattern `graphic` of a part; none for a graphic without a
// pattern, or one whose pixels do not all either replace or leave what is
// under them.
using PatternCovers = std::function<std::optional<PatternCover>(int64_t graphic)>;

// The covers of the patterns of `part` as the map canvas draws them (the
// pixels and colour table of its image(), DocumentImage, made at the first
// question); no function when its patterns are larger than a cover.
PatternCovers patternCovers(const PixelDocument& part);

// The indices, ascending, of the items that draw the same picture as the
// whole list. Two items draw the same when they stand at the same place with
// the same look: the same pattern among the part's `patternCount` (every
// graphic past them draws the same grey square) and the same outline (only
// the item at index `selected` has its own).
// - Every block of up to longestRepeatedBlock items repeated in a row past
//   settledRepeats times keeps only settledRepeats of its repetitions.
// - With `covers` (a layer drawn at full opacity), of a run of items in a row
//   at one place, none of them selected and each with a cover, only the last
//   settledRepeats and, of those before them, the last to cover each pixel
//   are kept: the last item to cover a pixel decides its colour, and the
//   outlines of the items after it, settledRepeats of them at least, have
//   settled what lies under the outline.
// Empty when `stop` is asked for before the end; every index when the list
// has more items than an index holds.
std::vector<uint32_t> drawnItems(std::span<const MapItem> items, std::optional<size_t> selected, int64_t patternCount,
    const PatternCovers& covers = {}, std::stop_token stop = {});

} // namespace MapRenderer

} // namespace pixmoor
