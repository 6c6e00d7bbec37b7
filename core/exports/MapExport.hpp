#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixmoor {

struct PixelDocument;
struct ProjectMap;
struct ProjectPart;
struct TileProperty;

// One file of a multi-file export: its name within the export folder, with
// its extension, and its contents.
struct ExportFile {
    std::string name;
    std::vector<uint8_t> data;

    friend bool operator==(const ExportFile&, const ExportFile&) = default;
};

// The exporters of a map. Each is a pure function from a map and the parts it
// names to bytes; none writes a file (the map editor does).
namespace MapExport {

// Why an export gives no bytes.
struct ExportError {
    enum class Kind : uint8_t {
        // The tile part has no patterns (a screen mode) or no picture.
        noTiles,
        // A cell's tile number does not fit the tilemap format: above 255, or
        // above 511 in the 512-tile mode. `tile`, `column` and `row` name it;
        // `limit` is the largest number the format holds.
        tileOutOfRange,
        // A list made by the map's size cannot be held in memory; `column` and
        // `row` hold the map's width and height.
        mapTooLarge,
        // The JSON writer refused a text (a name that is not UTF-8).
        unencodable,
        // A cell of a tiles layer names a tile past the tile part's patterns:
        // `tile` at `column`, `row` of the layer `layer` of the map `map`;
        // `limit` is the tile part's pattern count.
        tilePastPatterns,
        // An item of an objects layer shows a tile outside the tile part's
        // patterns: `tile` is its graphic, `limit` the pattern count, `item`,
        // `layer` and `map` name it, `column` and `row` hold its x and y.
        objectPastTiles,
        // The same for an item of a sprites layer and the sprite part's patterns.
        spritePastPatterns,
        // The values of the map's values layers reach `tile`, more than the
        // picture of the values can show (its limit in `limit`).
        valuesTooLarge,
        // A values layer (`layer` of `map`) reaches `tile`, past the largest
        // value the LDtk export defines (`limit`).
        intGridTooLarge,
        // The export was stopped before it was done.
        cancelled,
        // The system had no memory to give while the export was made.
        outOfMemory,
    };

    Kind kind = Kind::noTiles;
    int64_t tile = 0;
    int64_t column = 0;
    int64_t row = 0;
    int64_t limit = 0;
    std::string map;
    std::string layer;
    std::string item;

    static ExportError noTiles() { return {}; }
    static ExportError outOfMemory() { return { Kind::outOfMemory, 0, 0, 0, 0, {}, {}, {} }; }

    friend bool operator==(const ExportError&, const ExportError&) = default;
};

// The text the map editor shows: "The tile part has no patterns.", "Tile 300
// at column 4, row 2 is past the tilemap's tiles 0 to 255.", "Tile 130 at
// column 2, row 1 of layer "Ground" in map "Level 1" is past the tile part's
// 128 patterns.", …
std::string description(const ExportError& error);

// How far a long export has come, 0 to 1, told now and then on the thread
// that makes it.
using ExportProgress = std::function<void(double)>;

// The colours of map values (red, green, blue), in this order.
inline constexpr std::array<std::array<uint8_t, 3>, 8> valueColours { {
    { 230, 40, 40 },
    { 40, 90, 230 },
    { 40, 180, 70 },
    { 230, 210, 40 },
    { 240, 140, 30 },
    { 150, 60, 200 },
    { 40, 200, 220 },
    { 240, 110, 170 },
} };

// The document's current frame as an 8-bit indexed PNG over its colour table;
// none when the document gives no picture (an empty palette).
std::optional<std::vector<uint8_t>> png(const PixelDocument& document);

// The picture of a tile set: the document's patterns as a map draws them. In
// the pattern modes each pixel holds its colour index over the full colour
// table (in the 4-bit modes its pattern's bank above its 4-bit value, so that a
// cell in its pattern's own bank shows the map's colours), an index past the
// palette is clear, and the transparent value is clear in every bank; other
// modes give png(). None when the document gives no picture.
std::optional<std::vector<uint8_t>> patternsPNG(const PixelDocument& document);

// The number of cell × cell patterns the document's canvas is cut into, row by
// row: (width ÷ cell) × (height ÷ cell); 0 for a cell below 1.
int64_t patternCount(const PixelDocument& document, int64_t cell);

// Refuses a map whose tiles layers hold a tile number at or past `tileCount`,
// whose objects layers hold an item graphic outside 0 to tileCount − 1, or,
// with a sprite count, whose sprites layers hold one outside 0 to
// spriteCount − 1 (without one, sprites layers are not looked at): a tile set
// export would draw another set's pattern, or none, where the map editor
// draws nothing. Layers are looked at in map order, cells row by row; the
// first offender is named.
std::expected<void, ExportError> checkPatterns(
    const ProjectMap& map, int64_t tileCount, std::optional<int64_t> spriteCount);

// The layer's cells row by row, one byte each (the low 8 bits of the tile), or
// two with `attributes`: then the second holds palette offset (bits 7-4),
// mirrorX (3), mirrorY (2), rotate (1) and, in bit 0, bit 8 of the tile in the
// 512-tile mode, else belowULA. Empty cells, and every cell of a layer without
// cells, are zero bytes. A tile number the format cannot hold is refused.
std::expected<std::vector<uint8_t>, ExportError> tilemap(const ProjectMap& map, int64_t layer, bool attributes);

// The layer's resolved values row by row, each clamped to 0...255 as one byte.
std::expected<std::vector<uint8_t>, ExportError> values(
    const ProjectMap& map, int64_t layer, std::span<const TileProperty> properties);

// The bits a property's values take in the property bytes: 1 for a flag, the
// smallest b with 2^b ≥ the number of choices (at least 1) for a choice, 8 for
// a number.
int64_t bitWidth(const TileProperty& property);

// One byte a tile, 0 to tileCount − 1: the properties' values packed from the
// least significant bit in list order, each masked to its width. None when the
// widths add up to more than 8 (or for a tile count past any part's patterns).
std::optional<std::vector<uint8_t>> propertyBytes(std::span<const TileProperty> properties, int64_t tileCount);

// The "pixmoor-map" JSON document (version 1) of a map over its tile part:
// sorted keys, pretty-printed, UTF-8.
std::expected<std::vector<uint8_t>, ExportError> pixmoorJSON(const ProjectMap& map, const ProjectPart& tiles);

} // namespace MapExport

} // namespace pixmoor

template <> struct std::hash<pixmoor::MapExport::ExportError> {
    size_t operator()(const pixmoor::MapExport::ExportError& error) const noexcept
    {
        size_t seed = size_t(error.kind);
        for (int64_t part : { error.tile, error.column, error.row, error.limit })
            seed = seed * 1000003u ^ std::hash<int64_t>()(part);
        for (const std::string* text : { &error.map, &error.layer, &error.item })
            seed = seed * 1000003u ^ std::hash<std::string>()(*text);
        return seed;
    }
};
