/*
 * Turns pointer positions, scroll offsets and row offsets into cells, pattern numbers and layer
 * indices. The functions hold no state; each result follows from the arguments alone. Palette
 * calls build on one another: a geometry comes first, then cells under two points, their rectangle
 * and at last its pattern numbers. Positions become whole numbers through one rounding helper, so
 * that the views agree on which cell a point belongs to.
 */
#include "app/maps/MapViewGeometry.hpp"

#include "formats/project/ProjectPart.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace pixmoor::mapview {

namespace {

constexpr std::array<double, 7> steps { 1, 2, 3, 4, 6, 8, 12 };

// Rounds down rather than towards zero: -0.5 gives -1, so a point just left of the map is not
// taken for column 0. The clamp comes before the cast because converting a double beyond the range
// of int64_t is undefined.
int64_t floored(double value)
{
    constexpr double limit = 9.0e15;
    return int64_t(std::floor(std::clamp(value, -limit, limit)));
}

} // namespace

CanvasHit canvasHit(QPointF location, int64_t cell, double scale)
{
    // With cells of 16 pixels at scale 2 a cell spans 32 points, so x = 70 is column 2 and pixel
    // 35. Both factors must be above zero.
    const double points = double(cell) * scale;
    return { floored(location.x() / points), floored(location.y() / points),
        { floored(location.x() / scale), floored(location.y() / scale) } };
}

FrameLines screenFrameLines(int64_t width, int64_t height, std::optional<int64_t> columns)
{
    // A step below 1 would keep the loop below from ending.
    const int64_t step = columns && *columns >= 1 ? *columns : ProjectMap::defaultTilemapColumns;
    FrameLines lines;
    for (int64_t column = 0; column <= width; column += step)
        lines.columns.push_back(column);
    for (int64_t row = 0; row <= height; row += 32)
        lines.rows.push_back(row);
    return lines;
}

int64_t placedTiles(const ProjectMap& map)
{
    const auto layer
        = std::ranges::find_if(map.layers, [](const MapLayer& layer) { return layer.kind == MapLayer::Kind::tiles; });
    if (layer == map.layers.end() || !layer->cells)
        return 0;
    int64_t placed = 0;
    layer->cells->forEachLeaf([&](const auto& leaf) {
        placed += std::ranges::count_if(leaf, [](const auto& cell) { return cell.has_value(); });
    });
    return placed;
}

std::pair<int64_t, int64_t> visibleCells(double from, double points, double step, int64_t count)
{
    if (step <= 0 || count <= 0)
        return { 0, 0 };
    const int64_t first = std::clamp<int64_t>(floored(from / step), 0, count);
    // The end cell is included, and the lower bound `first` keeps the range from turning round.
    // From 50 over 100 points at step 32 in 10 cells gives {1, 5}; a span starting at 400 gives
    // the empty {10, 10}.
    const int64_t last = std::clamp<int64_t>(floored((from + points) / step) + 1, first, count);
    return { first, last };
}

PaletteGeometry paletteGeometry(const PixelDocument& document)
{
    PaletteGeometry geometry;
    geometry.pattern = document.format.mode.patternSize().value_or(8);
    geometry.columns = document.format.width / geometry.pattern;
    geometry.rows = document.format.height / geometry.pattern;
    // Whole division: a width of 64 is magnified 3 times, and one of 256 would get 0, hence the
    // lower bound of 1.
    const int64_t magnification = document.format.width > 0 ? std::max<int64_t>(216 / document.format.width, 1) : 1;
    geometry.cellPoints = magnification * geometry.pattern;
    return geometry;
}

std::pair<int64_t, int64_t> paletteCell(const PaletteGeometry& geometry, QPointF location)
{
    // The inner max keeps the upper bound from falling below 0 in an empty palette, as std::clamp
    // requires.
    const auto clamp
        = [](int64_t value, int64_t count) { return std::clamp<int64_t>(value, 0, std::max<int64_t>(count - 1, 0)); };
    return { clamp(floored(location.x() / double(geometry.cellPoints)), geometry.columns),
        clamp(floored(location.y() / double(geometry.cellPoints)), geometry.rows) };
}

PaletteRect paletteRect(const PaletteGeometry& geometry, QPointF from, QPointF to)
{
    const auto [c0, r0] = paletteCell(geometry, from);
    const auto [c1, r1] = paletteCell(geometry, to);
    return { std::min(c0, c1), std::min(r0, r1), std::abs(c1 - c0) + 1, std::abs(r1 - r0) + 1 };
}

std::vector<int64_t> patternNumbers(const PaletteRect& rect, int64_t columns)
{
    std::vector<int64_t> numbers;
    for (int64_t dy = 0; dy < rect.height; ++dy)
        for (int64_t dx = 0; dx < rect.width; ++dx)
            numbers.push_back((rect.row + dy) * columns + rect.column + dx);
    return numbers;
}

std::vector<int64_t> displayedLayers(int64_t count)
{
    std::vector<int64_t> layers;
    for (int64_t index = count - 1; index >= 0; --index)
        layers.push_back(index);
    return layers;
}

LayerMove layerMove(const std::set<int64_t>& rowOffsets, int64_t destination, int64_t count)
{
    const std::vector<int64_t> shown = displayedLayers(count);
    LayerMove move;
    for (int64_t offset : rowOffsets)
        if (offset >= 0 && offset < count)
            move.fromOffsets.insert(shown[size_t(offset)]);
    // The list runs backwards, so the gap above a row is the slot after its layer. With 4 layers,
    // destination 1 lies above layer 2 and becomes 3; destination 4, below the last row, becomes
    // 0.
    move.toOffset = destination >= 0 && destination < count ? shown[size_t(destination)] + 1 : 0;
    return move;
}

double zoomedIn(double scale)
{
    // The comparison is strict, so a scale already on a step moves on: 4 and 5 both go to 6.
    const auto found = std::ranges::find_if(steps, [&](double step) { return step > scale; });
    return found == steps.end() ? scale : *found;
}

double zoomedOut(double scale)
{
    const auto found = std::ranges::find_if(steps.rbegin(), steps.rend(), [&](double step) { return step < scale; });
    return found == steps.rend() ? scale : *found;
}

} // namespace pixmoor::mapview
