#pragma once

#include "maps/MapLayer.hpp"
#include "maps/MapTarget.hpp"
#include "maps/TileEntry.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor {

// A tile map of a project: width × height cells drawn over the patterns of the
// project part named `tilePart`, as a stack of layers (the first is drawn first).
// A map names its parts and never holds them.
struct ProjectMap {
    // The largest width and height, in cells, of a map. The editor makes maps of
    // 1 to 1024 cells a side; the reader refuses larger sizes and `isValid` does
    // not accept them, so the renderer and the exporters, which allocate by the
    // map's size, are bounded (a 1024 × 1024 map over 16 × 16 patterns renders
    // into 16384 × 16384 RGBA pixels).
    static constexpr int64_t maxSide = 1024;
    // The machine tilemap's column count when `tilemapColumns` is absent.
    static constexpr int64_t defaultTilemapColumns = 40;
    // A stored column count must be a positive step (the screen frame walks the
    // map by it) and small enough that the tilemap's memory arithmetic
    // (columns × 32 rows × 2 bytes) stays far from overflow; the hardware uses 40 or 80.
    static constexpr int64_t minTilemapColumns = 1;
    static constexpr int64_t maxTilemapColumns = 1024;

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

    // width × height when both lie in 1...maxSide, else none.
    std::optional<int64_t> cellCount() const;

    // True when width and height lie in 1...maxSide, tilemapColumns (when set)
    // in minTilemapColumns...maxTilemapColumns, and every layer holds exactly the
    // storage of its kind. A map without layers is valid. Names, part names,
    // tile numbers and item positions are not looked at.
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
// dataCorrupted for an unknown layer kind or target, a tile cell outside
// 0...0xFFFFFF (context "tile entry N out of range"), a width or height above
// ProjectMap::maxSide, or a tilemapColumns outside its range. A map read
// successfully may still be invalid (a zero width, a layer without its
// storage); callers test `isValid`.
void to_json(nlohmann::json& json, const ProjectMap& map);
void from_json(const nlohmann::json& json, ProjectMap& map);

} // namespace pixmoor
