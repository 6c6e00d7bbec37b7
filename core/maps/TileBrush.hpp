#pragma once

#include "maps/TileEntry.hpp"
#include "maps/TileOrientation.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace pixmoor {

struct Metatile;

// The rectangle of optional tile cells the map tools paint with: a single tile,
// a metatile, a rectangle of the tile palette, or cells copied from a map.
// Invariant: width ≥ 1, height ≥ 1 and exactly width × height entries,
// row-major from the top-left; none is a hole, which leaves the map cell under
// it unchanged when the brush is painted. The three are fixed when it is made.
class TileBrush {
public:
    // A brush of tile 0.
    TileBrush()
        : TileBrush(TileEntry())
    {
    }
    // A 1 × 1 brush of one entry.
    explicit TileBrush(TileEntry entry);

    // None unless width ≥ 1, height ≥ 1 and the entries number exactly width × height.
    static std::optional<TileBrush> make(int64_t width, int64_t height, std::vector<std::optional<TileEntry>> entries);
    // The metatile's cells, holes included; none for a metatile whose size and
    // entries disagree (one made by hand rather than read or made by `Metatile::make`).
    static std::optional<TileBrush> fromMetatile(const Metatile& metatile);

    int64_t width() const { return m_width; }
    int64_t height() const { return m_height; }
    const std::vector<std::optional<TileEntry>>& entries() const { return m_entries; }

    // Element column + row × width; none (a hole) outside the brush.
    std::optional<TileEntry> entry(int64_t column, int64_t row) const;

    // The brush as it looks under the orientation: width and height exchanged
    // when it turns, each cell taken from the orientation's source cell, and each
    // present entry's own orientation followed by the brush's.
    TileBrush oriented(TileOrientation orientation) const;
    // Every present entry with this palette offset; holes stay holes. An offset
    // outside 0...15 (which no cell can hold) is brought into that range.
    TileBrush withPaletteOffset(int64_t offset) const;

    friend bool operator==(const TileBrush&, const TileBrush&) = default;

private:
    TileBrush(int64_t width, int64_t height, std::vector<std::optional<TileEntry>> entries);

    int64_t m_width = 1;
    int64_t m_height = 1;
    std::vector<std::optional<TileEntry>> m_entries;
};

} // namespace pixmoor
