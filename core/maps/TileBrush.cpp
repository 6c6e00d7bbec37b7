/*
 * Holds a rectangle of optional tile cells, row by row, and makes changed copies of it. Lists from
 * elsewhere pass through make, since the constructor that takes a size tests nothing; oriented
 * calls that constructor directly with a list it has built to fit.
 */
#include "maps/TileBrush.hpp"

#include "maps/Metatile.hpp"

#include <algorithm>

namespace pixmoor {

TileBrush::TileBrush(TileEntry entry)
    : m_entries { entry }
{
}

TileBrush::TileBrush(int64_t width, int64_t height, std::vector<std::optional<TileEntry>> entries)
    : m_width(width)
    , m_height(height)
    , m_entries(std::move(entries))
{
}

std::optional<TileBrush> TileBrush::make(int64_t width, int64_t height, std::vector<std::optional<TileEntry>> entries)
{
    int64_t count = 0;
    // The exact match matters later: entry and oriented index the list by size alone, without
    // looking at its length.
    if (width < 1 || height < 1 || __builtin_mul_overflow(width, height, &count)
        || static_cast<uint64_t>(count) != entries.size())
        return std::nullopt;
    return TileBrush(width, height, std::move(entries));
}

std::optional<TileBrush> TileBrush::fromMetatile(const Metatile& metatile)
{
    return make(metatile.width, metatile.height, metatile.entries);
}

std::optional<TileEntry> TileBrush::entry(int64_t column, int64_t row) const
{
    if (column < 0 || row < 0 || column >= m_width || row >= m_height)
        return std::nullopt;
    return m_entries[static_cast<size_t>(column + row * m_width)];
}

TileBrush TileBrush::oriented(TileOrientation orientation) const
{
    const bool turns = orientation.turns();
    // A turn swaps the sides, so a 3 × 2 brush becomes 2 × 3.
    const int64_t width = turns ? m_height : m_width;
    const int64_t height = turns ? m_width : m_height;
    std::vector<std::optional<TileEntry>> entries;
    entries.reserve(m_entries.size());
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            // The loops walk the new brush and ask where each cell came from, so entries can be
            // appended in order.
            const TilePosition from = orientation.source(x, y, m_width, m_height);
            std::optional<TileEntry> cell = m_entries[static_cast<size_t>(from.x + from.y * m_width)];
            // Moving cells is not enough: each tile's own orientation must be combined with the
            // brush's.
            if (cell)
                cell->setOrientation(cell->orientation().then(orientation));
            entries.push_back(cell);
        }
    return TileBrush(width, height, std::move(entries));
}

TileBrush TileBrush::withPaletteOffset(int64_t offset) const
{
    // Offsets out of range are clamped, so -3 becomes 0.
    const int64_t stored = std::clamp<int64_t>(offset, 0, TileEntry::maxPaletteOffset);
    TileBrush result = *this;
    for (auto& cell : result.m_entries)
        if (cell)
            cell = cell->withPaletteOffset(stored);
    return result;
}

} // namespace pixmoor
