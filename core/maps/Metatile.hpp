#pragma once

#include "maps/TileEntry.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor {

// A named rectangle of tile cells that the map editor uses as a ready-made brush.
// Invariant (kept by `make` and by reading): width ≥ 1, height ≥ 1 and exactly
// width × height entries, row-major from the top-left, none for an empty cell.
struct Metatile {
    std::string name;
    // In cells.
    int64_t width = 1;
    int64_t height = 1;
    std::vector<std::optional<TileEntry>> entries { std::nullopt };

    // None unless width ≥ 1, height ≥ 1 and the entries number exactly width × height.
    static std::optional<Metatile> make(
        std::string name, int64_t width, int64_t height, std::vector<std::optional<TileEntry>> entries);

    // Whether the size and the entries agree (computed without overflow).
    bool isValid() const;

    friend bool operator==(const Metatile&, const Metatile&) = default;
};

// Keys "name", "width", "height", "entries" (packed cells, null for an empty
// cell), all written and all required. Reading fails with dataCorrupted for a
// cell outside the packed range and for a metatile that breaks the invariant
// above, so a metatile read from a file can always become a brush.
// ordered_json keeps the order above (a metatile written on its own); json
// sorts the keys (the project manifest).
void to_json(nlohmann::json& json, const Metatile& metatile);
void to_json(nlohmann::ordered_json& json, const Metatile& metatile);
void from_json(const nlohmann::json& json, Metatile& metatile);

} // namespace pixmoor
