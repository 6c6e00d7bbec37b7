/*
 * Turns maps and pixel documents into bytes: indexed PNG pictures, tilemap bytes, value bytes and
 * packed property bytes, and puts export errors into words. A picture is built in a fixed order:
 * exportpng::start() gives the signature and header, the caller appends its own chunks, and
 * exportpng::finish() adds the compressed rows and the end chunk. The map exporters walk cells by
 * a single index, row by row, so index = row × width + column. Nothing is kept between calls; a
 * refusal comes back as an ExportError or an empty optional.
 */
#include "exports/MapExport.hpp"

#include "exports/ExportPNG.hpp"

#include "document/DocumentImage.hpp"
#include "document/MemoryRefusal.hpp"
#include "document/PixelDocument.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"
#include "maps/MapCells.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"
#include "maps/ValueLayers.hpp"

#include <algorithm>

namespace pixmoor {

namespace {

// description() turns the same two fields back into a MapSizeError, so width has to stay in
// `column` and height in `row` on both sides.
MapExport::ExportError tooLarge(const MapSizeError& error)
{
    return { MapExport::ExportError::Kind::mapTooLarge, 0, error.width, error.height, 0 };
}

} // namespace

// Each kind of the enum has a case that returns, and there is no default, so a compiler can warn
// when a new kind is added without its text. The empty string at the end is for a value outside
// the enum.
std::string MapExport::description(const ExportError& error)
{
    switch (error.kind) {
    case ExportError::Kind::noTiles: return "The tile part has no patterns.";
    case ExportError::Kind::outOfMemory: return memoryRanOut("exporting the map");
    case ExportError::Kind::tileOutOfRange:
        return "Tile " + std::to_string(error.tile) + " at column " + std::to_string(error.column) + ", row "
            + std::to_string(error.row) + " is past the tilemap's tiles 0 to " + std::to_string(error.limit) + ".";
    case ExportError::Kind::mapTooLarge: return pixmoor::description(MapSizeError { error.column, error.row });
    case ExportError::Kind::unencodable: return "The map holds a name that is not valid text.";
    case ExportError::Kind::tilePastPatterns:
        return "Tile " + std::to_string(error.tile) + " at column " + std::to_string(error.column) + ", row "
            + std::to_string(error.row) + " of layer \"" + error.layer + "\" in map \"" + error.map
            + "\" is past the tile part's " + std::to_string(error.limit) + " patterns.";
    case ExportError::Kind::objectPastTiles:
    case ExportError::Kind::spritePastPatterns: {
        // Both kinds share one sentence; this flag swaps the three words that differ.
        const bool sprite = error.kind == ExportError::Kind::spritePastPatterns;
        return std::string(sprite ? "Sprite" : "Object") + " \"" + error.item + "\" at " + std::to_string(error.column)
            + ", " + std::to_string(error.row) + " on layer \"" + error.layer + "\" in map \"" + error.map + "\" shows "
            + (sprite ? "pattern " : "tile ") + std::to_string(error.tile) + ", outside the "
            + (sprite ? "sprite" : "tile") + " part's " + std::to_string(error.limit) + " patterns.";
    }
    case ExportError::Kind::valuesTooLarge:
        return "The values of map \"" + error.map + "\" reach " + std::to_string(error.tile)
            + ", more than the exported values picture can show (up to " + std::to_string(error.limit) + ").";
    case ExportError::Kind::intGridTooLarge:
        return "The values of layer \"" + error.layer + "\" in map \"" + error.map + "\" reach "
            + std::to_string(error.tile) + ", more than an LDtk export defines (up to " + std::to_string(error.limit)
            + ").";
    case ExportError::Kind::cancelled: return "The export was cancelled.";
    }
    return {};
}

namespace {

// An 8-bit indexed PNG of `width` × `height` indices (rows packed) over the
// colour table (0xAARRGGBB); a tRNS chunk carries the alphas up to the last
// entry that is not opaque.
std::optional<std::vector<uint8_t>> indexedPNG(int64_t width, int64_t height, std::span<const uint8_t> indices,
    int64_t bytesPerLine, std::span<const uint32_t> table)
{
    using namespace PixmoorPNG;
    // PNG allows neither an empty palette nor an empty picture, and one-byte indices reach at most
    // 256 entries.
    if (table.empty() || table.size() > 256 || width < 1 || height < 1)
        return std::nullopt;

    // Colour type 3 is PNG's indexed colour, which needs the PLTE chunk added below.
    auto out = exportpng::start(width, height, 3);

    // PLTE has no room for alpha, so each entry is split over two lists: 0x80FF4010 puts 255, 64,
    // 16 into the palette and 128 into the alphas.
    std::vector<uint8_t> palette;
    palette.reserve(table.size() * 3);
    std::vector<uint8_t> alphas;
    for (uint32_t colour : table) {
        palette.insert(palette.end(), { uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour) });
        alphas.push_back(uint8_t(colour >> 24));
    }
    appendChunk("PLTE", palette, out);
    // Readers take entries without a tRNS value as opaque, so trailing 255s can go: alphas 0, 255,
    // 128, 255, 255 are stored as 0, 255, 128. A fully opaque table ends up empty and gets no
    // chunk. tRNS has to come after PLTE and before the picture data.
    while (!alphas.empty() && alphas.back() == 255)
        alphas.pop_back();
    if (!alphas.empty())
        appendChunk("tRNS", alphas, out);

    // Each row: filter type 0, then its indices.
    const auto rowBytes = size_t(width);
    std::vector<uint8_t> rows;
    rows.reserve((rowBytes + 1) * size_t(height));
    for (int64_t y = 0; y < height; ++y) {
        rows.push_back(0);
        // Source rows start bytesPerLine apart, while only `width` bytes of each are copied, so
        // any padding between rows stays out of the picture. The caller must supply at least
        // (height − 1) × bytesPerLine + width indices.
        const uint8_t* row = indices.data() + size_t(y * bytesPerLine);
        rows.insert(rows.end(), row, row + rowBytes);
    }
    return exportpng::finish(std::move(out), rows);
}

} // namespace

// The signature and IHDR must open a PNG. Chunks such as PLTE, tRNS or sRGB are appended to the
// returned bytes before they are handed to finish(). Width and height are written as 32-bit
// numbers, so callers check their range first.
std::vector<uint8_t> exportpng::start(int64_t width, int64_t height, uint8_t colourType)
{
    using namespace PixmoorPNG;
    std::vector<uint8_t> out(signature.begin(), signature.end());
    std::vector<uint8_t> header;
    appendUInt32(header, uint32_t(width));
    appendUInt32(header, uint32_t(height));
    // 8 bits, the colour type, deflate, no filter choice, no interlace.
    header.insert(header.end(), { 8, colourType, 0, 0, 0 });
    appendChunk("IHDR", header, out);
    return out;
}

// `rows` holds the uncompressed picture, each row led by its filter byte. `out` is taken by value
// so that callers can move their buffer in and get it back completed; when the compression gives
// no stream, that buffer is dropped.
std::optional<std::vector<uint8_t>> exportpng::finish(std::vector<uint8_t> out, std::span<const uint8_t> rows)
{
    using namespace PixmoorPNG;
    auto stream = deflated(rows);
    if (!stream)
        return std::nullopt;
    appendChunk("IDAT", *stream, out);
    appendChunk("IEND", {}, out);
    return out;
}

// The colour table goes in just as image() gives it, without the added clear entries and the
// cleared transparent value of patternsPNG().
std::optional<std::vector<uint8_t>> MapExport::png(const PixelDocument& document)
{
    const auto picture = image(document);
    if (!picture)
        return std::nullopt;
    return indexedPNG(picture->width, picture->height, { picture->pixels.data(), picture->pixels.size() },
        picture->bytesPerLine, picture->colourTable);
}

// Works on a copy of the colour table, so the indices in the picture stay as they are. With
// transparent value 3 in a 4-bit mode, entries 0x03, 0x13, 0x23 and so on lose their alpha but
// keep their colour; in the other pattern modes only entry 3 does.
std::optional<std::vector<uint8_t>> MapExport::patternsPNG(const PixelDocument& document)
{
    const TargetMode mode = document.format.mode;
    if (!mode.patternSize())
        return png(document);
    // The document's own picture: each pixel's colour index (in the 4-bit
    // modes its pattern's bank above its 4-bit value) over rgb(i) of every
    // palette entry, as a map cell in the pattern's own bank draws it. Tools
    // without palette offsets then show every pattern in its own colours.
    const auto picture = image(document);
    if (!picture)
        return std::nullopt;

    // An index past the palette shows nothing in a map: the table grows by
    // clear entries up to the largest index.
    std::vector<uint32_t> table = picture->colourTable;
    // With 16 entries and a largest index of 20, the table grows to 21. An index is one byte, so
    // this growth cannot pass the 256 entries indexedPNG() accepts. The picture must hold at least
    // one pixel, since an empty range has no maximum.
    const uint8_t largest = std::ranges::max(picture->pixels.span());
    if (largest >= table.size())
        table.resize(size_t(largest) + 1, 0u);
    // The transparent value is left undrawn in every bank: whether a pixel is
    // clear depends on its index alone (its low 4 bits in the 4-bit modes), so
    // the palette's own alphas can say it.
    if (const auto clear = document.transparentValue)
        for (size_t index = 0; index < table.size(); ++index)
            if ((mode.storesNibbles() ? index & 0x0F : index) == *clear)
                table[index] &= 0x00FFFFFFu;
    return indexedPNG(picture->width, picture->height, { picture->pixels.data(), picture->pixels.size() },
        picture->bytesPerLine, table);
}

// Only whole patterns count: a 130 × 20 canvas with cell 8 gives 16 × 2 = 32, and the strips left
// at the right and bottom are ignored. Negative sizes count as 0, and the check on `cell` prevents
// a division by zero.
int64_t MapExport::patternCount(const PixelDocument& document, int64_t cell)
{
    if (cell < 1)
        return 0;
    return (std::max<int64_t>(document.format.width, 0) / cell) * (std::max<int64_t>(document.format.height, 0) / cell);
}

std::expected<void, MapExport::ExportError> MapExport::checkPatterns(
    const ProjectMap& map, int64_t tileCount, std::optional<int64_t> spriteCount)
{
    for (size_t index = 0; index < map.layers.size(); ++index) {
        const MapLayer& layer = map.layers[index];
        if (layer.kind == MapLayer::Kind::tiles) {
            const auto* cells = mapcells::cellsOf(map, int64_t(index));
            // A layer without cells names no tile, so it cannot hold one past the end.
            if (!cells)
                continue;
            for (size_t at = 0; at < cells->size(); ++at) {
                const auto& entry = (*cells)[at];
                // The index is turned back into a position for the message: index 21 in a map 8
                // wide is column 5, row 2.
                if (entry && entry->tile() >= tileCount)
                    return std::unexpected(ExportError { ExportError::Kind::tilePastPatterns, entry->tile(),
                        int64_t(at) % map.width, int64_t(at) / map.width, tileCount, map.name, layer.name, {} });
            }
        }
        const bool sprites = layer.kind == MapLayer::Kind::sprites;
        if ((layer.kind != MapLayer::Kind::objects && !sprites) || !layer.items || (sprites && !spriteCount))
            continue;
        // Objects layers draw from the tile part, so they share the tile count with the cells.
        const int64_t count = sprites ? *spriteCount : tileCount;
        // The first item past its part, if any.
        const MapItem* past = nullptr;
        // The walk goes on over later chunks after a hit, so the lambda returns at once when
        // `past` is set; otherwise a later item could replace the first. `past` points into the
        // layer's own items and is read before anything could change them.
        layer.items->forEachChunk([&past, count](std::span<const MapItem> chunk) {
            if (past)
                return;
            for (const MapItem& item : chunk)
                if (item.graphic < 0 || item.graphic >= count) {
                    past = &item;
                    return;
                }
        });
        if (past)
            return std::unexpected(
                ExportError { sprites ? ExportError::Kind::spritePastPatterns : ExportError::Kind::objectPastTiles,
                    past->graphic, past->x, past->y, count, map.name, layer.name, past->name });
    }
    return {};
}

std::expected<std::vector<uint8_t>, MapExport::ExportError> MapExport::tilemap(
    const ProjectMap& map, int64_t layer, bool attributes)
{
    auto count = map.storageCells();
    if (!count)
        return std::unexpected(tooLarge(count.error()));
    const bool tiles512 = map.tiles512.value_or(false);
    const int64_t limit = tiles512 ? 511 : 255;
    const size_t stride = attributes ? 2 : 1;
    // Filled with zeros up front, so empty cells and layers without cells need no writing below.
    std::vector<uint8_t> out(*count * stride, 0);
    const auto* cells = *count ? mapcells::cellsOf(map, layer) : nullptr;
    if (!cells)
        return out;
    // `out` is sized from storageCells(), so the cell list must not be longer than that count.
    for (size_t index = 0; index < cells->size(); ++index) {
        const auto& entry = (*cells)[index];
        if (!entry)
            continue;
        const int64_t tile = entry->tile();
        if (tile > limit)
            return std::unexpected(ExportError { ExportError::Kind::tileOutOfRange, tile, int64_t(index) % map.width,
                int64_t(index) / map.width, limit });
        out[index * stride] = uint8_t(tile & 0xFF);
        if (attributes) {
            // In the 512-tile mode this bit is taken by the tile number, so belowULA does not
            // reach the output.
            const bool bit0 = tiles512 ? (tile >> 8) & 1 : entry->belowULA();
            // Tile 300 in the 512-tile mode with palette offset 2 and mirrorX gives the bytes 44
            // and 0x29: 300 − 256 = 44, then 2 << 4, plus 8 for the mirror, plus 1 for bit 8 of
            // the tile.
            out[index * stride + 1] = uint8_t(entry->paletteOffset() << 4 | (entry->mirrorX() ? 8 : 0)
                | (entry->mirrorY() ? 4 : 0) | (entry->rotate() ? 2 : 0) | (bit0 ? 1 : 0));
        }
    }
    return out;
}

std::expected<std::vector<uint8_t>, MapExport::ExportError> MapExport::values(
    const ProjectMap& map, int64_t layer, std::span<const TileProperty> properties)
{
    auto resolved = resolvedValues(map, layer, properties);
    if (!resolved)
        return std::unexpected(tooLarge(resolved.error()));
    std::vector<uint8_t> out(resolved->size());
    // Clamped rather than cut to a byte: 300 becomes 255 and −5 becomes 0, where a plain cast
    // would give 44 and 251.
    std::ranges::transform(
        *resolved, out.begin(), [](int64_t value) { return uint8_t(std::clamp<int64_t>(value, 0, 255)); });
    return out;
}

int64_t MapExport::bitWidth(const TileProperty& property)
{
    switch (property.kind) {
    case TileProperty::Kind::flag: return 1;
    case TileProperty::Kind::number: return 8;
    case TileProperty::Kind::choice: {
        // Starts at 1 so that a list of no choices or a single one still takes a bit. Five choices
        // give 3, since 2 and 4 are too few and 8 is enough.
        int64_t bits = 1;
        while ((uint64_t(1) << bits) < property.choices.size())
            ++bits;
        return bits;
    }
    }
    return 8;
}

// Packs a flag, a choice of five and a choice of four at shifts 0, 1 and 4; their values 1, 3 and
// 2 then give 1 + 6 + 32 = 39. Reordering the list moves the bits, so whoever reads the bytes has
// to use the same order.
std::optional<std::vector<uint8_t>> MapExport::propertyBytes(
    std::span<const TileProperty> properties, int64_t tileCount)
{
    int64_t total = 0;
    for (const auto& property : properties) {
        total += bitWidth(property);
        if (total > 8)
            return std::nullopt;
    }
    // Bounds the size of the list before it is allocated.
    if (tileCount > TileProperty::maxPatterns)
        return std::nullopt;
    std::vector<uint8_t> out(size_t(std::max<int64_t>(tileCount, 0)), 0);
    for (size_t tile = 0; tile < out.size(); ++tile) {
        int64_t shift = 0;
        unsigned byte = 0;
        for (const auto& property : properties) {
            const int64_t width = bitWidth(property);
            // A stored value wider than its property (or negative) keeps only
            // its own bits, so it never spills into its neighbours'.
            const auto mask = (1u << width) - 1;
            // A flag holding 4 adds 0, since only its lowest bit counts, and −1 in a three-bit
            // choice adds 7.
            byte |= (unsigned(property.value(int64_t(tile))) & mask) << shift;
            shift += width;
        }
        out[tile] = uint8_t(byte);
    }
    return out;
}

} // namespace pixmoor
