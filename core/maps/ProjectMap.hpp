#pragma once

#include "maps/MapLayer.hpp"
#include "maps/MapTarget.hpp"
#include "maps/TileEntry.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor {

// A tile map of a project: width × height cells drawn over the patterns of the
// project part named `tilePart`, as a stack of layers (the first is drawn first).
// A map names its parts and never holds them.
// The cells of a map whose storage cannot be held in memory (or whose
// width × height does not even fit in 64 bits). `width` and `height` are the
// size that was asked for.
struct MapSizeError {
    int64_t width = 0;
    int64_t height = 0;

    friend bool operator==(const MapSizeError&, const MapSizeError&) = default;
};

// "A map of W × H cells is too large to hold in memory."
std::string description(const MapSizeError& error);

struct ProjectMap {
    // The most cells one layer's storage, or any list made by the map's size,
    // may hold: 8192 × 8192 cells (a values layer of them takes 1 GiB). The
    // new-map sheet makes maps of at most 1024 × 1024 cells, but a stored map
    // keeps whatever size it was written with; what allocates by a map's size
    // checks it against this bound first.
    static constexpr int64_t maxCells = int64_t(1) << 26;
    // The machine tilemap's column count when `tilemapColumns` is absent.
    static constexpr int64_t defaultTilemapColumns = 40;

    std::string name;
    // Columns and rows, in cells.
    int64_t width = 0;
    int64_t height = 0;
    // Exact names of the project parts the tiles layers and the sprites layers draw from.
    std::optional<std::string> tilePart;
    std::optional<std::string> spritePart;
    std::vector<MapLayer> layers;
    // None follows the tile part's mode.
    std::optional<MapTarget> target;
    // The machine tilemap's 512-tile mode; none reads as false.
    std::optional<bool> tiles512;
    // Columns of the machine tilemap; none stands for 40.
    std::optional<int64_t> tilemapColumns;

    ProjectMap() = default;
    // A new map with one visible, unlocked tiles layer "Tiles" of width × height
    // empty cells and no target, tiles512 or tilemapColumns. Nothing is tested
    // here; the project tests the name and `isValid` when the map is added.
    ProjectMap(std::string name, int64_t width, int64_t height, std::optional<std::string> tilePart,
        std::optional<std::string> spritePart);

    // width × height when both are at least 1 and the product fits in 64 bits, else none.
    std::optional<int64_t> cellCount() const;
    // The number of cells a list made by the map's size holds: width × height
    // (0 when either is below 1), refused when it passes maxCells.
    std::expected<size_t, MapSizeError> storageCells() const;
    static std::expected<size_t, MapSizeError> storageCells(int64_t width, int64_t height);
    // The column count of the machine tilemap: `tilemapColumns`, or 40 when absent.
    // A stored file may hold any integer here, 0 and negative numbers included;
    // whatever steps by it must treat a count below 1 as no step at all.
    int64_t tilemapColumnCount() const { return tilemapColumns.value_or(defaultTilemapColumns); }

    // True when width and height are at least 1, their product fits in 64 bits,
    // and every layer holds exactly the storage of its kind. A map without layers
    // is valid. Names, part names, tilemapColumns, tile numbers and item positions
    // are not looked at.
    bool isValid() const;

    // The entry of a cell of a layer: none outside the map (checked before the
    // layer index), for a layer without cells, or for an empty cell. Any kind
    // of layer that has cells answers. An index outside `layers` gives none.
    std::optional<TileEntry> entry(int64_t layer, int64_t column, int64_t row) const;
    // Writes (or, with none, empties) a cell; does nothing outside the map, on a
    // layer without cells, or for a layer index outside `layers`.
    void setEntry(std::optional<TileEntry> entry, int64_t layer, int64_t column, int64_t row);

    friend bool operator==(const ProjectMap&, const ProjectMap&) = default;

private:
    // Element column + row × width of a list of `count` cells; none outside the
    // map or past the end of the list.
    std::optional<size_t> cellIndex(int64_t column, int64_t row, size_t count) const;
};

// Keyed JSON: "name", "width", "height" and "layers" always; "tilePart",
// "spritePart", "target", "tiles512" and "tilemapColumns" only when set.
// Reading requires the four, accepts the others as absent, and fails with:
// keyNotFound / typeMismatch for missing keys and wrong JSON types;
// dataCorrupted for an unknown layer kind or target, or a tile cell outside
// 0...0xFFFFFF (context "tile entry N out of range"). Sizes and tilemapColumns
// are kept as stored: reading allocates only by the length of the lists in the
// text. A map read successfully may still be invalid (a zero width, a layer
// without its storage); callers test `isValid`.
//
// The keys are written in the order name, width, height, tilePart, spritePart,
// layers, target, tiles512, tilemapColumns (ordered_json), or sorted (json).
void to_json(nlohmann::json& json, const ProjectMap& map);
void to_json(nlohmann::ordered_json& json, const ProjectMap& map);
void from_json(const nlohmann::json& json, ProjectMap& map);

} // namespace pixmoor
