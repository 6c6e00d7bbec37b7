#include "maps/MapRenderer.hpp"

#include "document/DocumentImage.hpp"
#include "document/PixelDocument.hpp"
#include "maps/MapCells.hpp"
#include "maps/MapItem.hpp"
#include "maps/MapRegion.hpp"
#include "maps/ProjectMap.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace pixmoor {

namespace {

// The picture's size in pixels and bytes, all checked; none past the limit.
std::optional<std::pair<int64_t, int64_t>> imageSize(const ProjectMap& map, int64_t cell)
{
    int64_t imageWidth = 0, imageHeight = 0, pixels = 0;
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
    const int64_t cell = *tiles.format.mode.patternSize();

    // Patterns of the document, numbered row-major over its canvas. A frame
    // whose pixels do not cover the canvas offers none.
    const int64_t rowLength = tiles.format.width;
    const SharedBytes& source = tiles.pixels();
    const int64_t columns = rowLength / cell;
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
                        if (tiles.transparentValue && value == *tiles.transparentValue)
                            continue;
                        const int64_t index = bank + value;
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
    if (!size || image.size() != size_t(size->first * size->second) * 4)
        return false;
    const int64_t column0 = std::clamp<int64_t>(cells.column, 0, map.width);
    const int64_t row0 = std::clamp<int64_t>(cells.row, 0, map.height);
    const int64_t column1 = std::clamp<int64_t>(cells.column + std::max<int64_t>(cells.width, 0), column0, map.width);
    const int64_t row1 = std::clamp<int64_t>(cells.row + std::max<int64_t>(cells.height, 0), row0, map.height);
    const int64_t cell = *patternSize;
    for (int64_t y = row0 * cell; y < row1 * cell; ++y)
        std::fill_n(image.data() + size_t((y * size->first + column0 * cell) * 4),
            size_t((column1 - column0) * cell * 4), uint8_t(0));
    drawCells(image.data(), size->first, map, tiles, active, column0, row0, column1, row1);
    return true;
}

MapRenderer::PatternCovers MapRenderer::patternCovers(const PixelDocument& part)
{
    const std::optional<int64_t> size = part.format.mode.patternSize();
    if (!size || *size < 1 || size_t(*size * *size) > PatternCover().size())
        return {};
    // Numbered as the canvas numbers them: row-major over the document. The
    // picture is made at the first question.
    const int64_t side = *size;
    const int64_t columns = part.format.width / side;
    const int64_t count = columns * (part.format.height / side);
    auto picture = std::make_shared<std::optional<std::optional<DocumentImage>>>();
    return [picture, document = part, side, columns, count](int64_t graphic) -> std::optional<PatternCover> {
        if (!*picture)
            *picture = image(document);
        const std::optional<DocumentImage>& made = **picture;
        if (!made)
            return std::nullopt;
        const DocumentImage* shared = &*made;
        if (graphic < 0 || graphic >= count)
            return std::nullopt;
        const int64_t left = graphic % columns * side;
        const int64_t top = graphic / columns * side;
        if (left + side > shared->width || top + side > shared->height)
            return std::nullopt;
        PatternCover cover;
        for (int64_t y = 0; y < side; ++y)
            for (int64_t x = 0; x < side; ++x) {
                const uint8_t index = shared->pixelIndex(left + x, top + y);
                if (index >= shared->colourTable.size())
                    return std::nullopt;
                const uint32_t alpha = shared->colourTable[index] >> 24;
                if (alpha == 255)
                    cover.set(size_t(y * side + x));
                else if (alpha != 0)
                    return std::nullopt;
            }
        return cover;
    };
}

std::vector<uint32_t> MapRenderer::drawnItems(std::span<const MapItem> items, std::optional<size_t> selected,
    int64_t patternCount, const PatternCovers& covers, std::stop_token stop)
{
    if (items.size() > std::numeric_limits<uint32_t>::max()) {
        std::vector<uint32_t> every(items.size());
        std::iota(every.begin(), every.end(), uint32_t(0));
        return every;
    }
    size_t looked = 0;
    const auto stopped = [&] { return looked++ % 65536 == 0 && stop.stop_requested(); };

    // First the runs at one place: of each, its last settledRepeats items and
    // before them the last to cover each pixel. What is not worth a look
    // (no covers, a run too short) is passed on whole.
    std::vector<uint32_t> order;
    std::unordered_map<int64_t, std::optional<PatternCover>> known;
    const auto coverOf = [&](size_t index) -> const std::optional<PatternCover>& {
        const int64_t graphic = items[index].graphic;
        auto found = known.find(graphic);
        if (found == known.end())
            found = known.emplace(graphic, covers(graphic)).first;
        return found->second;
    };
    // The end of the items in a row at the place of the last one looked at,
    // the selected one not among them: covers are asked for only in a run
    // long enough to drop some.
    size_t placeEnd = 0;
    for (size_t index = 0; index < items.size();) {
        size_t end = index;
        if (covers) {
            if (index >= placeEnd) {
                placeEnd = index;
                while (placeEnd < items.size() && items[placeEnd].x == items[index].x
                    && items[placeEnd].y == items[index].y && selected != placeEnd) {
                    if (stopped())
                        return {};
                    ++placeEnd;
                }
            }
            if (placeEnd - index > settledRepeats)
                while (end < placeEnd && coverOf(end)) {
                    if (stopped())
                        return {};
                    ++end;
                }
        }
        if (end - index <= settledRepeats) {
            end = std::max(end, index + 1);
            for (; index < end; ++index)
                order.push_back(uint32_t(index));
            if (stopped())
                return {};
            continue;
        }
        const size_t last = end - settledRepeats;
        PatternCover covered;
        for (size_t item = last; item < end; ++item)
            covered |= *coverOf(item);
        const size_t before = order.size();
        for (size_t item = last; item-- > index;) {
            const PatternCover& cover = *coverOf(item);
            if ((cover & ~covered).any()) {
                order.push_back(uint32_t(item));
                covered |= cover;
            }
            if (stopped())
                return {};
        }
        std::reverse(order.begin() + std::ptrdiff_t(before), order.end());
        for (size_t item = last; item < end; ++item)
            order.push_back(uint32_t(item));
        index = end;
    }

    // What an item draws: its place, its pattern (-1 for the grey square)
    // and whether it has the selection's outline.
    const auto same = [&](uint32_t a, uint32_t b) {
        const MapItem& first = items[a];
        const MapItem& second = items[b];
        const auto pattern
            = [&](const MapItem& item) { return item.graphic >= 0 && item.graphic < patternCount ? item.graphic : -1; };
        return first.x == second.x && first.y == second.y && pattern(first) == pattern(second)
            && (selected == a) == (selected == b);
    };

    // Then the repeated blocks.
    std::vector<uint32_t> kept;
    // For each block length p, how many of the last kept items in a row equal
    // the item p places before them: the last run[p] + p kept items repeat
    // their last p.
    std::array<size_t, longestRepeatedBlock + 1> run {};
    // The block length whose repetitions are settled (0 for none): the kept
    // list ends with at least settledRepeats repetitions of its last `period`
    // items, and `pending` holds the items that have followed them so far,
    // each equal to its place in the block. A whole block of them is dropped.
    size_t period = 0;
    std::vector<uint32_t> pending;
    pending.reserve(longestRepeatedBlock);
    const auto keep = [&](uint32_t index) {
        kept.push_back(index);
        const size_t last = kept.size() - 1;
        for (size_t p = 1; p <= longestRepeatedBlock; ++p)
            run[p] = last >= p && same(kept[last], kept[last - p]) ? run[p] + 1 : 0;
    };
    for (const uint32_t item : order) {
        if (stopped())
            return {};
        if (period) {
            if (same(item, kept[kept.size() - period + pending.size()])) {
                pending.push_back(item);
                if (pending.size() == period)
                    pending.clear();
                continue;
            }
            // The repetition ends: what followed it is drawn.
            for (uint32_t followed : pending)
                keep(followed);
            pending.clear();
            period = 0;
        }
        keep(item);
        for (size_t p = 1; p <= longestRepeatedBlock; ++p)
            if ((run[p] + p) % p == 0 && (run[p] + p) / p >= settledRepeats) {
                period = p;
                break;
            }
    }
    for (uint32_t followed : pending)
        kept.push_back(followed);
    return kept;
}

} // namespace pixmoor
