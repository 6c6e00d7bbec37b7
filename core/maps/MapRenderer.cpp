/*
 * Draws a map's visible tiles layers into an RGBA picture, either whole or for one region of
 * cells. Both entry points check the sizes first and then hand a range of cells to the same
 * drawing routine, which lays the layers over each other in list order, the last on top. That
 * routine checks no bounds of the picture and blends with what is already there, so its callers
 * must give it a picture of the map's exact size with the range's pixels zeroed.
 */
#include "maps/MapRenderer.hpp"

#include "document/PixelDocument.hpp"
#include "maps/MapCells.hpp"
#include "maps/MapRegion.hpp"
#include "maps/ProjectMap.hpp"

#include <algorithm>
#include <array>

namespace pixmoor {

namespace {

// The picture's size in pixels and bytes, all checked; none past the limit.
std::optional<std::pair<int64_t, int64_t>> imageSize(const ProjectMap& map, int64_t cell)
{
    int64_t imageWidth = 0, imageHeight = 0, pixels = 0;
    // The limit is compared in pixels, as multiplying by 4 first could overflow. It allows
    // 268,435,456 pixels, which 1024 × 1024 cells of 16-pixel patterns (16,384 pixels a side)
    // reach exactly.
    if (__builtin_mul_overflow(map.width, cell, &imageWidth) || __builtin_mul_overflow(map.height, cell, &imageHeight)
        || __builtin_mul_overflow(imageWidth, imageHeight, &pixels)
        || uint64_t(pixels) > MapRenderer::maxImageBytes / 4)
        return std::nullopt;
    return std::pair(imageWidth, imageHeight);
}

// Draws the cells of columns [column0, column1) and rows [row0, row1) into a
// picture of the map's size whose pixels there are all zero.
void drawCells(uint8_t* image, int64_t imageWidth, const ProjectMap& map, const PixelDocument& tiles,
    std::optional<int64_t> active, int64_t column0, int64_t row0, int64_t column1, int64_t row1)
{
    // Dereferenced without a test: both callers return early for a mode that has no pattern size.
    const int64_t cell = *tiles.format.mode.patternSize();

    // Patterns of the document, numbered row-major over its canvas. A frame
    // whose pixels do not cover the canvas offers none.
    const int64_t rowLength = tiles.format.width;
    const SharedBytes& source = tiles.pixels();
    const int64_t columns = rowLength / cell;
    // Partial patterns at the right and bottom edges are not counted. A canvas narrower than one
    // pattern gives 0 columns and so 0 patterns, and the tile test below then skips every cell
    // before anything is divided by columns.
    const int64_t patternCount
        = source.size() >= size_t(rowLength * tiles.format.height) ? columns * (tiles.format.height / cell) : 0;
    const bool nibbles = tiles.format.mode.storesNibbles();

    std::array<std::array<uint8_t, 3>, 256> colours {};
    const size_t colourCount = std::min<size_t>(tiles.palette.size(), colours.size());
    for (size_t i = 0; i < colourCount; ++i)
        colours[i] = tiles.rgb(uint8_t(i));

    // For each orientation, the document offset (from the pattern's top-left)
    // of the source of every drawn pixel of a cell, rows outer.
    std::array<std::vector<int64_t>, 8> offsets;
    // Working out the turned and mirrored positions once here leaves one table lookup a pixel in
    // the drawing loop. With rows of 128 pixels, a source position of (3, 2) is stored as 3 + 2 ×
    // 128 = 259.
    for (TileOrientation orientation : TileOrientation::allCases()) {
        auto& table = offsets[size_t(orientation.rawValue())];
        table.reserve(size_t(cell * cell));
        for (int64_t y = 0; y < cell; ++y)
            for (int64_t x = 0; x < cell; ++x) {
                const TilePosition from = orientation.source(x, y, cell, cell);
                table.push_back(from.x + from.y * rowLength);
            }
    }

    const uint8_t* sourcePixels = source.data();
    for (size_t layerIndex = 0; layerIndex < map.layers.size(); ++layerIndex) {
        const MapLayer& layer = map.layers[layerIndex];
        if (layer.kind != MapLayer::Kind::tiles || !layer.visible)
            continue;
        const auto* cells = mapcells::cellsOf(map, int64_t(layerIndex));
        if (!cells)
            continue;
        const bool opaque = !active || *active == int64_t(layerIndex);
        for (int64_t row = row0; row < row1; ++row)
            for (int64_t column = column0; column < column1; ++column) {
                const auto& entry = (*cells)[size_t(column + row * map.width)];
                if (!entry || entry->tile() >= patternCount)
                    continue;
                const int64_t tile = entry->tile();
                // With 16-pixel patterns on a canvas 128 wide there are 8 columns, so tile 10 lies
                // in pattern row 1, column 2, and starts at 1 × 16 × 128 + 2 × 16 = 2080.
                const uint8_t* pattern = sourcePixels + (tile / columns) * cell * rowLength + (tile % columns) * cell;
                const int64_t bank = nibbles ? 16 * entry->paletteOffset() : 0;
                const auto& table = offsets[size_t(entry->orientation().rawValue())];
                uint8_t* out = image + size_t((row * cell * imageWidth + column * cell) * 4);
                for (int64_t y = 0; y < cell; ++y, out += imageWidth * 4) {
                    const int64_t* rowOffsets = table.data() + y * cell;
                    for (int64_t x = 0; x < cell; ++x) {
                        uint8_t value = pattern[rowOffsets[x]];
                        if (nibbles)
                            value &= 0x0F;
                        // Tested before the bank is added, so the transparent value is see-through
                        // under every palette offset. If it is 0, a pixel of 0 with offset 2 is
                        // skipped, although its palette index would be 32.
                        if (tiles.transparentValue && value == *tiles.transparentValue)
                            continue;
                        const int64_t index = bank + value;
                        // An index past the palette has no colour and leaves the pixel as the
                        // layers below made it.
                        if (size_t(index) >= colourCount)
                            continue;
                        const auto& colour = colours[size_t(index)];
                        uint8_t* pixel = out + x * 4;
                        if (opaque) {
                            pixel[0] = colour[0];
                            pixel[1] = colour[1];
                            pixel[2] = colour[2];
                            pixel[3] = 255;
                        } else {
                            // Weights of 102 and 153 out of 255, with the colour premultiplied by
                            // the first. A red of 200 over an empty pixel gives 80 with alpha 102;
                            // over an opaque red of 100 it gives 140, and the alpha stays 255.
                            constexpr int64_t keep = 255 - MapRenderer::dimmedAlpha;
                            for (int channel = 0; channel < 3; ++channel)
                                pixel[channel] = uint8_t(
                                    (MapRenderer::dimmedAlpha * colour[size_t(channel)] + keep * pixel[channel]) / 255);
                            pixel[3] = uint8_t((keep * pixel[3] + MapRenderer::dimmedAlpha * 255) / 255);
                        }
                    }
                }
            }
    }
}

} // namespace

std::expected<std::vector<uint8_t>, MapSizeError> MapRenderer::rgba(
    const ProjectMap& map, const PixelDocument& tiles, std::optional<int64_t> active)
{
    const auto patternSize = tiles.format.mode.patternSize();
    if (!patternSize || map.width < 1 || map.height < 1)
        return std::vector<uint8_t>();
    const auto size = imageSize(map, *patternSize);
    if (!size)
        return std::unexpected(MapSizeError { map.width, map.height });
    std::vector<uint8_t> image(size_t(size->first * size->second) * 4, 0);
    drawCells(image.data(), size->first, map, tiles, active, 0, 0, map.width, map.height);
    return image;
}

bool MapRenderer::redraw(std::span<uint8_t> image, const ProjectMap& map, const PixelDocument& tiles,
    std::optional<int64_t> active, const MapRegion& cells)
{
    const auto patternSize = tiles.format.mode.patternSize();
    if (!patternSize || map.width < 1 || map.height < 1)
        return false;
    const auto size = imageSize(map, *patternSize);
    // The drawing writes through a bare pointer, so this comparison is what keeps it inside the
    // caller's picture.
    if (!size || image.size() != size_t(size->first * size->second) * 4)
        return false;
    const int64_t column0 = std::clamp<int64_t>(cells.column, 0, map.width);
    const int64_t row0 = std::clamp<int64_t>(cells.row, 0, map.height);
    // The end is clamped to no less than the start, so a region wholly outside the map becomes
    // empty rather than negative. Column −2 with width 5 gives columns 0 to 2.
    const int64_t column1 = std::clamp<int64_t>(cells.column + std::max<int64_t>(cells.width, 0), column0, map.width);
    const int64_t row1 = std::clamp<int64_t>(cells.row + std::max<int64_t>(cells.height, 0), row0, map.height);
    const int64_t cell = *patternSize;
    // The old pixels have to go first: transparent pixels write nothing and would leave the former
    // tile showing, and dimmed layers would be blended over their own earlier result.
    for (int64_t y = row0 * cell; y < row1 * cell; ++y)
        std::fill_n(image.data() + size_t((y * size->first + column0 * cell) * 4),
            size_t((column1 - column0) * cell * 4), uint8_t(0));
    drawCells(image.data(), size->first, map, tiles, active, column0, row0, column1, row1);
    return true;
}

} // namespace pixmoor
