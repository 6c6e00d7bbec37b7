// The "pixmoor-map" JSON export: a map with what a game needs of its tile part
// (tile size, tile properties, metatiles), cells spelled out as objects and
// values layers as their resolved values.
#include "exports/MapExport.hpp"

#include "formats/project/ProjectPart.hpp"
#include "maps/MapCells.hpp"
#include "maps/MapRules.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/ValueLayers.hpp"

#include "document/JsonWriter.hpp"
#include "maps/MapJson.hpp"

#include <nlohmann/json.hpp>

namespace pixmoor {

namespace {

// Keys are written sorted, as nlohmann::json keeps them; two-space indentation.

void writeEntry(json::Writer& out, const std::optional<TileEntry>& entry)
{
    // An empty cell still takes its place as null, so an element's position in the list keeps
    // telling its column and row.
    if (!entry) {
        out.null();
        return;
    }
    // The text follows the order of these calls, so a new key has to be put in at its sorted
    // place; the writer is not asked to sort.
    out.beginObject();
    out.member("belowULA", entry->belowULA());
    out.member("mirrorX", entry->mirrorX());
    out.member("mirrorY", entry->mirrorY());
    out.member("paletteOffset", entry->paletteOffset());
    out.member("rotate", entry->rotate());
    out.member("tile", entry->tile());
    out.endObject();
}

// A template because it serves both a map's cell list and a metatile's entries, which then come
// out in the same form.
template <class Entries> void writeEntries(json::Writer& out, const Entries& entries)
{
    out.beginArray();
    for (const auto& entry : entries)
        writeEntry(out, entry);
    out.endArray();
}

// Written straight into `out`, a cell or item at a time; its values layer's
// resolved values are the one list held whole.
std::expected<void, MapSizeError> writeLayer(
    json::Writer& out, const ProjectMap& map, size_t index, std::span<const TileProperty> properties)
{
    const MapLayer& layer = map.layers[index];
    // The two steps that can fail, resolving the values and counting the cells, run before
    // beginObject(), so a refused layer leaves no half-written object in `out`.
    std::vector<int64_t> resolved;
    if (layer.kind == MapLayer::Kind::values) {
        auto values = resolvedValues(map, int64_t(index), properties);
        if (!values)
            return std::unexpected(values.error());
        resolved = std::move(*values);
    }
    // Set for tiles layers only; further down it also decides whether the "tiles" key is written.
    std::optional<size_t> cellCount;
    if (layer.kind == MapLayer::Kind::tiles) {
        auto count = map.storageCells();
        if (!count)
            return std::unexpected(count.error());
        cellCount = *count;
    }
    out.beginObject();
    // Written ahead of "kind" because "items" sorts first. A layer without an item list gets no
    // key at all, while an empty list gives an empty array.
    if (layer.items) {
        out.key("items");
        out.beginArray();
        layer.items->forEachChunk([&](std::span<const MapItem> chunk) {
            for (const MapItem& item : chunk)
                writeJson(out, item, KeyOrder::sorted);
        });
        out.endArray();
    }
    out.member("kind", layer.kind.rawValue());
    out.member("locked", layer.locked);
    out.member("name", layer.name);
    if (layer.kind == MapLayer::Kind::values && layer.property)
        out.member("property", *layer.property);
    if (cellCount) {
        out.key("tiles");
        if (const auto* cells = mapcells::cellsOf(map, int64_t(index)))
            writeEntries(out, *cells);
        else {
            // A tiles layer without cells is written as if each cell were empty, so readers find
            // the full number of elements either way.
            out.beginArray();
            for (size_t cell = 0; cell < *cellCount; ++cell)
                out.null();
            out.endArray();
        }
    }
    if (layer.kind == MapLayer::Kind::values) {
        out.key("values");
        out.beginArray();
        // These are the full resolved numbers, not clamped to a byte as in MapExport::values().
        for (const int64_t value : resolved)
            out.integer(value);
        out.endArray();
    }
    out.member("visible", layer.visible);
    out.endObject();
    return {};
}

} // namespace

// Streams the whole document through one writer, from the map's keys through its layers to the
// tile part's metatiles and properties. An early return drops the text written so far together
// with `out`. Only the JSON library's exceptions are turned into an error here; others pass on to
// the caller.
std::expected<std::vector<uint8_t>, MapExport::ExportError> MapExport::pixmoorJSON(
    const ProjectMap& map, const ProjectPart& tiles)
{
    const PixelDocument& document = tiles.document;
    // A mode without patterns is treated as 8 × 8 tiles, and the count below uses the same size: a
    // 128 × 128 picture gives 16 × 16 = 256 tiles.
    const int64_t tileSize = document.format.mode.patternSize().value_or(8);
    const int64_t tileCount = (document.format.width / tileSize) * (document.format.height / tileSize);

    json::Writer out(json::Writer::Layout::pretty);
    // About the bytes the lists take, set aside once so that the text is
    // never moved as it grows (what is set aside and not written is never
    // touched): a cell's object at the depth of its list (about 185 bytes),
    // a value's line, an item's object.
    size_t estimate = 0;
    // A size that is refused counts as 0 here, since this is just for the estimate. The refusal
    // itself comes from writeLayer(), when a tiles or values layer needs the count.
    const size_t cells = map.storageCells().value_or(0);
    for (const MapLayer& layer : map.layers) {
        // A tiles layer of 64 × 32 sets aside 2048 × 200 = 409,600 bytes. The figure only saves
        // moves of the text and sets no limit on its length.
        if (layer.kind == MapLayer::Kind::tiles)
            estimate += cells * 200;
        else if (layer.kind == MapLayer::Kind::values)
            estimate += cells * 24;
        if (layer.items)
            estimate += layer.items->size() * 256;
    }
    out.reserve(estimate);
    try {
        out.beginObject();
        out.member("format", "pixmoor-map");
        out.member("height", map.height);
        out.key("layers");
        out.beginArray();
        for (size_t index = 0; index < map.layers.size(); ++index)
            if (!writeLayer(out, map, index, tiles.properties))
                return std::unexpected(ExportError { ExportError::Kind::mapTooLarge, 0, map.width, map.height, 0 });
        out.endArray();
        out.key("metatiles");
        out.beginArray();
        for (const auto& metatile : tiles.metatiles) {
            out.beginObject();
            out.member("height", metatile.height);
            out.member("name", metatile.name);
            out.key("tiles");
            writeEntries(out, metatile.entries);
            out.member("width", metatile.width);
            out.endObject();
        }
        out.endArray();
        out.member("name", map.name);
        // A map without a sprite part gets no key rather than a null; the same goes for
        // "tilePart".
        if (map.spritePart)
            out.member("spritePart", *map.spritePart);
        out.member("target", MapRules::target(map, &document).rawValue());
        // Patterns are square, so "tileHeight" and "tileWidth" carry the same number; they stand
        // apart only because of the sorted keys.
        out.member("tileHeight", tileSize);
        if (map.tilePart)
            out.member("tilePart", *map.tilePart);
        out.key("tileProperties");
        out.beginArray();
        for (const auto& property : tiles.properties) {
            out.beginObject();
            if (property.kind == TileProperty::Kind::choice) {
                out.key("choices");
                out.beginArray();
                for (const auto& choice : property.choices)
                    out.string(choice);
                out.endArray();
            }
            out.member("kind", property.kind.rawValue());
            out.member("name", property.name);
            out.key("values");
            out.beginArray();
            // Asks for each tile by number instead of copying the stored list, so the array has
            // tileCount elements however many values the property stores.
            for (int64_t tile = 0; tile < tileCount; ++tile)
                out.integer(property.value(tile));
            out.endArray();
            out.endObject();
        }
        out.endArray();
        out.member("tileWidth", tileSize);
        out.member("tiles512", map.tiles512.value_or(false));
        out.member("version", int64_t(1));
        out.member("width", map.width);
        out.endObject();
    } catch (const nlohmann::json::exception&) {
        // The exception can come from deep inside open arrays and objects; the unfinished text is
        // simply abandoned.
        return std::unexpected(ExportError { ExportError::Kind::unencodable, 0, 0, 0, 0 });
    }
    return out.takeText();
}

} // namespace pixmoor
