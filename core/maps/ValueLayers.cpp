/*
 * Resolves, paints and flood-fills the cells of values layers. A painted cell holds its own
 * number; an unpainted one takes the layer's property value for the tile in the same cell of a
 * source tiles layer. Single lookups and whole-layer resolution share the Fallback built by
 * fallbackOf, so they agree on unpainted cells. Flood fill works from the resolved numbers, while
 * painting writes straight to the stored cells.
 */
#include "maps/ValueLayers.hpp"

#include "maps/MapCells.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"

namespace pixmoor {

namespace {

// What an unpainted cell of a layer reads from: its property and source cells.
struct Fallback {
    // Both pointers are borrowed, from the caller's property span and from the map, so a Fallback
    // must not outlive either. A null in either one makes every unpainted cell read 0.
    const TileProperty* property = nullptr;
    const MapCellList* sourceCells = nullptr;

    int64_t valueAt(size_t index) const
    {
        if (!property || !sourceCells)
            return 0;
        // The index is not tested here; it must be a cell of the map, row-major. An empty source
        // cell gives 0.
        const auto& entry = (*sourceCells)[index];
        return entry ? property->value(entry->tile()) : 0;
    }
};

Fallback fallbackOf(const ProjectMap& map, int64_t layer, std::span<const TileProperty> properties)
{
    const MapLayer* found = mapcells::layerAt(map, layer);
    if (!found || !found->property)
        return {};
    Fallback fallback;
    // When two properties share a name, the first in the span wins.
    for (const auto& property : properties)
        if (property.name == *found->property) {
            fallback.property = &property;
            break;
        }
    if (auto source = sourceLayer(map, layer))
        fallback.sourceCells = mapcells::cellsOf(map, *source);
    return fallback;
}

} // namespace

std::optional<int64_t> sourceLayer(const ProjectMap& map, int64_t layer)
{
    const MapLayer* found = mapcells::layerAt(map, layer);
    if (!found)
        return std::nullopt;
    // Remembers the first tiles layer while the search for the named source goes on. With tiles
    // layers "A" at 0 and "B" at 2, source "B" gives 2, while a missing or unmatched source gives
    // 0.
    std::optional<int64_t> first;
    for (size_t index = 0; index < map.layers.size(); ++index) {
        const MapLayer& candidate = map.layers[index];
        if (candidate.kind != MapLayer::Kind::tiles)
            continue;
        if (found->source && candidate.name == *found->source)
            return static_cast<int64_t>(index);
        if (!first)
            first = static_cast<int64_t>(index);
    }
    return first;
}

ResolvedValue value(
    const ProjectMap& map, int64_t layer, int64_t column, int64_t row, std::span<const TileProperty> properties)
{
    if (column < 0 || row < 0 || column >= map.width || row >= map.height)
        return {};
    const auto* values = mapcells::valuesOf(map, layer);
    if (!values)
        return {};
    // Cells are row-major: column 3, row 2 on a map 10 wide is index 23. The bounds test above
    // must come first, since column 10 would otherwise land on the next row.
    const auto index = static_cast<size_t>(column + row * map.width);
    // The test asks whether a number is present, not whether it is nonzero, so a painted 0 hides
    // the fallback.
    if (const auto& painted = (*values)[index])
        return { *painted, true };
    return { fallbackOf(map, layer, properties).valueAt(index), false };
}

std::expected<std::vector<int64_t>, MapSizeError> resolvedValues(
    const ProjectMap& map, int64_t layer, std::span<const TileProperty> properties)
{
    auto count = map.storageCells();
    if (!count)
        return std::unexpected(count.error());
    std::vector<int64_t> result(*count, 0);
    // A layer without values, or a map without cells, returns the zeros made above, one for each
    // cell.
    const auto* values = *count ? mapcells::valuesOf(map, layer) : nullptr;
    if (!values)
        return result;
    // The property and source are looked up once for the whole layer.
    const Fallback fallback = fallbackOf(map, layer, properties);
    // Leaf by leaf, not a walk from the root for each cell.
    size_t index = 0;
    values->forEachLeaf([&](std::span<const std::optional<int64_t>> leaf) {
        for (const auto& painted : leaf) {
            // index runs on across leaves, so it matches the result and the source cells only
            // while leaves arrive in cell order.
            result[index] = painted ? *painted : fallback.valueAt(index);
            ++index;
        }
    });
    return result;
}

// Painting none clears the cells, which then read from the fallback again. The value is stored as
// given, without clamping to the property's range.
void paintValue(ProjectMap& map, std::optional<int64_t> value, int64_t layer, const MapRegion& region)
{
    auto* values = mapcells::valuesOf(map, layer);
    if (!values || region.width <= 0 || region.height <= 0)
        return;
    const auto columns = mapcells::clip(region.column, region.width, map.width);
    const auto rows = mapcells::clip(region.row, region.height, map.height);
    for (int64_t row = rows.first; row < rows.last; ++row)
        for (int64_t column = columns.first; column < columns.last; ++column)
            (*values)[static_cast<size_t>(column + row * map.width)] = value;
}

void floodFillValue(ProjectMap& map, int64_t value, int64_t layer, int64_t column, int64_t row,
    std::span<const TileProperty> properties)
{
    if (column < 0 || row < 0 || column >= map.width || row >= map.height)
        return;
    if (!mapcells::valuesOf(map, layer))
        return;
    // A values layer that fits the map is already in memory, so its size is too.
    const auto resolved = resolvedValues(map, layer, properties);
    if (!resolved)
        return;
    auto& values = *mapcells::valuesOf(map, layer);
    const auto index = [&](int64_t c, int64_t r) { return c + r * map.width; };
    const int64_t target = (*resolved)[static_cast<size_t>(index(column, row))];

    // Matching uses resolved numbers, so a painted 2 joins an unpainted neighbour whose tile has
    // property value 2. Both end up painted, even where the new value equals the old.
    mapcells::forEachConnected(
        map, { column, row }, [&](int64_t at) { return (*resolved)[static_cast<size_t>(at)] == target; },
        [&](CellPosition, int64_t at) { values[static_cast<size_t>(at)] = value; });
}

} // namespace pixmoor
