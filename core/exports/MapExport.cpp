#include "exports/MapExport.hpp"

#include "document/DocumentImage.hpp"
#include "document/PixelDocument.hpp"
#include "formats/PixmoorPNGChunks.hpp"
#include "maps/MapCells.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"
#include "maps/ValueLayers.hpp"

#include <algorithm>

namespace pixmoor {

namespace {

MapExport::ExportError tooLarge(const MapSizeError& error)
{
    return { MapExport::ExportError::Kind::mapTooLarge, 0, error.width, error.height, 0 };
}

} // namespace

std::string MapExport::description(const ExportError& error)
{
    switch (error.kind) {
    case ExportError::Kind::noTiles: return "The tile part has no patterns.";
    case ExportError::Kind::tileOutOfRange:
        return "Tile " + std::to_string(error.tile) + " at column " + std::to_string(error.column) + ", row "
            + std::to_string(error.row) + " is past the tilemap's tiles 0 to " + std::to_string(error.limit) + ".";
    case ExportError::Kind::mapTooLarge: return pixmoor::description(MapSizeError { error.column, error.row });
    case ExportError::Kind::unencodable: return "The map holds a name that is not valid text.";
    }
    return {};
}

std::optional<std::vector<uint8_t>> MapExport::png(const PixelDocument& document)
{
    using namespace PixmoorPNG;
    const auto picture = image(document);
    if (!picture || picture->colourTable.empty() || picture->colourTable.size() > 256 || picture->width < 1
        || picture->height < 1)
        return std::nullopt;

    std::vector<uint8_t> out(signature.begin(), signature.end());
    std::vector<uint8_t> header;
    appendUInt32(header, uint32_t(picture->width));
    appendUInt32(header, uint32_t(picture->height));
    header.insert(header.end(), { 8, 3, 0, 0, 0 }); // 8 bits, indexed colour, deflate, no filter choice, no interlace
    appendChunk("IHDR", header, out);

    std::vector<uint8_t> palette;
    palette.reserve(picture->colourTable.size() * 3);
    for (uint32_t colour : picture->colourTable)
        palette.insert(palette.end(), { uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour) });
    appendChunk("PLTE", palette, out);

    // Each row: filter type 0, then its indices.
    const auto width = size_t(picture->width);
    std::vector<uint8_t> rows;
    rows.reserve((width + 1) * size_t(picture->height));
    for (int64_t y = 0; y < picture->height; ++y) {
        rows.push_back(0);
        const uint8_t* row = picture->pixels.data() + size_t(y * picture->bytesPerLine);
        rows.insert(rows.end(), row, row + width);
    }
    auto stream = deflated(rows);
    if (!stream)
        return std::nullopt;
    appendChunk("IDAT", *stream, out);
    appendChunk("IEND", {}, out);
    return out;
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
    std::vector<uint8_t> out(*count * stride, 0);
    const auto* cells = *count ? mapcells::cellsOf(map, layer) : nullptr;
    if (!cells)
        return out;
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
            const bool bit0 = tiles512 ? (tile >> 8) & 1 : entry->belowULA();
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
        int64_t bits = 1;
        while ((uint64_t(1) << bits) < property.choices.size())
            ++bits;
        return bits;
    }
    }
    return 8;
}

std::optional<std::vector<uint8_t>> MapExport::propertyBytes(
    std::span<const TileProperty> properties, int64_t tileCount)
{
    int64_t total = 0;
    for (const auto& property : properties) {
        total += bitWidth(property);
        if (total > 8)
            return std::nullopt;
    }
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
            byte |= (unsigned(property.value(int64_t(tile))) & mask) << shift;
            shift += width;
        }
        out[tile] = uint8_t(byte);
    }
    return out;
}

} // namespace pixmoor
