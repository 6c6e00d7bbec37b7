#include "maps/MapPainting.hpp"

#include "maps/MapCells.hpp"
#include "maps/ProjectMap.hpp"

#include <vector>

namespace pixmoor {

namespace {

// The mathematical remainder, in 0...divisor − 1 also for negative numbers.
int64_t modulo(int64_t value, int64_t divisor)
{
    const int64_t remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

// Every cell of the region that lies in the map, rows outer.
template <class Visit> void forEachCellIn(const ProjectMap& map, const MapRegion& region, Visit visit)
{
    if (region.width <= 0 || region.height <= 0)
        return;
    const auto columns = mapcells::clip(region.column, region.width, map.width);
    const auto rows = mapcells::clip(region.row, region.height, map.height);
    for (int64_t row = rows.first; row < rows.last; ++row)
        for (int64_t column = columns.first; column < columns.last; ++column)
            visit(column, row, static_cast<size_t>(column + row * map.width));
}

} // namespace

void stamp(ProjectMap& map, const TileBrush& brush, int64_t layer, int64_t column, int64_t row)
{
    auto* cells = mapcells::cellsOf(map, layer);
    if (!cells)
        return;
    // The brush clipped to the map, in brush cells (the brush is at most the size of memory).
    const MapRegion placed { column, row, brush.width(), brush.height() };
    forEachCellIn(map, placed, [&](int64_t c, int64_t r, size_t index) {
        if (auto entry = brush.entry(mapcells::offsetFrom(c, column), mapcells::offsetFrom(r, row)))
            (*cells)[index] = entry;
    });
}

void fill(ProjectMap& map, const MapRegion& region, const TileBrush& with, int64_t layer)
{
    auto* cells = mapcells::cellsOf(map, layer);
    if (!cells)
        return;
    forEachCellIn(map, region, [&](int64_t c, int64_t r, size_t index) {
        // c − column and r − row lie in 0...width − 1 and 0...height − 1 of the region.
        if (auto entry = with.entry(mapcells::offsetFrom(c, region.column) % with.width(),
                mapcells::offsetFrom(r, region.row) % with.height()))
            (*cells)[index] = entry;
    });
}

void floodFill(ProjectMap& map, int64_t layer, int64_t column, int64_t row, const TileBrush& with)
{
    if (column < 0 || row < 0 || column >= map.width || row >= map.height)
        return;
    auto* cells = mapcells::cellsOf(map, layer);
    if (!cells)
        return;
    const auto index = [&](int64_t c, int64_t r) { return c + r * map.width; };
    // The search reads the layer as it is (through a constant view, which
    // leaves its shared storage shared); the writes come after it, a run of
    // cells in a row at a time (a whole map of runs takes a few kilobytes).
    const MapCellList& reading = *cells;
    const std::optional<TileEntry> target = reading[static_cast<size_t>(index(column, row))];
    struct Run {
        int64_t row = 0;
        int64_t first = 0;
        int64_t last = 0; // the last column of the run
    };
    std::vector<Run> runs;
    mapcells::forEachConnected(
        map, { column, row }, [&](int64_t at) { return reading[static_cast<size_t>(at)] == target; },
        [&](CellPosition cell, int64_t) {
            if (!runs.empty() && runs.back().row == cell.row && runs.back().last + 1 == cell.column)
                runs.back().last = cell.column;
            else
                runs.push_back({ cell.row, cell.column, cell.column });
        });
    // A one-cell brush writes one entry everywhere: whole runs at once, whose
    // whole leaves share one leaf.
    const std::optional<TileEntry> single
        = with.width() == 1 && with.height() == 1 ? with.entry(0, 0) : std::nullopt;
    for (const Run& run : runs) {
        if (single) {
            // A copy of the entry itself: g++ otherwise takes the optional's
            // empty state for one whose entry is read uninitialised.
            const TileEntry entry = *single;
            cells->assign(static_cast<size_t>(index(run.first, run.row)),
                static_cast<size_t>(index(run.last, run.row)) + 1, std::optional<TileEntry>(entry));
            continue;
        }
        for (int64_t c = run.first; c <= run.last; ++c)
            if (auto entry = with.entry(modulo(c - column, with.width()), modulo(run.row - row, with.height())))
                (*cells)[static_cast<size_t>(index(c, run.row))] = entry;
    }
}

void erase(ProjectMap& map, const MapRegion& region, int64_t layer)
{
    auto* cells = mapcells::cellsOf(map, layer);
    if (!cells)
        return;
    forEachCellIn(map, region, [&](int64_t, int64_t, size_t index) { (*cells)[index].reset(); });
}

std::optional<TileBrush> brush(const ProjectMap& map, const MapRegion& from, int64_t layer)
{
    if (from.width < 1 || from.height < 1 || !ProjectMap::storageCells(from.width, from.height))
        return std::nullopt;
    std::vector<std::optional<TileEntry>> entries(static_cast<size_t>(from.width * from.height));
    if (const auto* cells = mapcells::cellsOf(map, layer))
        forEachCellIn(map, from, [&](int64_t c, int64_t r, size_t index) {
            entries[static_cast<size_t>(
                mapcells::offsetFrom(c, from.column) + mapcells::offsetFrom(r, from.row) * from.width)]
                = (*cells)[index];
        });
    return TileBrush::make(from.width, from.height, std::move(entries));
}

} // namespace pixmoor
