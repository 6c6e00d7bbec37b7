/*
 * Turns a choice from the export menu into files in two stages, so that costly work waits until a
 * place has been chosen. exportMap looks up the map and its parts, and prepareExport either gives
 * a refusal text or freezes copies of them in an ExportSource together with the name to offer.
 * PendingExport::build later reads nothing but that source, which is why it needs neither the
 * model nor the document and can leave the main thread. Both stages switch over the same kinds and
 * share helpers for layer choice, property bytes and names, so a new kind needs a branch in each.
 */
#include "editor/MapEditorModel.hpp"

#include "exports/LdtkExport.hpp"
#include "exports/TiledExport.hpp"
#include "exports/MapExport.hpp"
#include "formats/project/ProjectPart.hpp"

#include <algorithm>
#include <array>
#include <new>

namespace pixmoor {

namespace {

using Export = MapEditorModel::Export;

// The order here is the order allCases gives, and fromRawValue searches this list alone, so a kind
// left out cannot be found by its title.
constexpr std::array<Export, 7> allExports { Export::tilemap, Export::tilemapNoAttributes, Export::values,
    Export::properties, Export::tiled, Export::ldtk, Export::json };

// The layer of a kind an export writes: the active layer when it has that
// kind, else the lowest of that kind.
std::optional<int64_t> exportLayer(const ProjectMap& map, std::optional<int64_t> active, MapLayer::Kind kind)
{
    // Taken without checking its kind or range, so a caller must pass an index already known to be
    // a layer of `kind`, or none.
    if (active)
        return active;
    // Index 0 is the lowest layer: with values, tiles, tiles and no active index, a search for
    // tiles gives 1.
    const auto found = std::ranges::find_if(map.layers, [&](const MapLayer& layer) { return layer.kind == kind; });
    return found == map.layers.end() ? std::nullopt : std::optional<int64_t>(found - map.layers.begin());
}

ExportBundle single(std::string name, std::vector<uint8_t> data)
{
    return ExportBundle({ ExportFile { std::move(name), std::move(data) } });
}

// One byte a pattern of the tile part; none when the properties need more
// than 8 bits a tile.
std::optional<std::vector<uint8_t>> propertyBytes(const ProjectPart& tiles)
{
    // A mode without a pattern size counts in 8-pixel cells. The divisions drop partial cells: 130
    // by 64 pixels at 8 gives 16 * 8 = 128 patterns.
    const int64_t cell = tiles.document.format.mode.patternSize().value_or(8);
    const int64_t count = (tiles.document.format.width / cell) * (tiles.document.format.height / cell);
    return MapExport::propertyBytes(tiles.properties, count);
}

} // namespace

std::span<const Export> Export::allCases()
{
    return allExports;
}

std::optional<Export> Export::fromRawValue(std::string_view raw)
{
    for (Export kind : allExports)
        if (kind.rawValue() == raw)
            return kind;
    return std::nullopt;
}

std::string_view Export::rawValue() const
{
    // These titles are also the keys fromRawValue matches, including the single ellipsis
    // character; a title typed with three dots finds nothing.
    switch (m_value) {
    case tilemap: return "Tilemap (.map)…";
    case tilemapNoAttributes: return "Tilemap without Attributes (.map)…";
    case values: return "Value Layer (.bin)…";
    case properties: return "Tile Properties (.bin)…";
    case tiled: return "Tiled Map (.tmj)…";
    case ldtk: return "LDtk Project (.ldtk)…";
    case json: return "Pixmoor Map JSON…";
    }
    return "Tilemap (.map)…";
}

void MapEditorModel::setPendingExport(std::optional<PendingExport> pending)
{
    m_pendingExport = std::move(pending);
    emit changed(Field::pendingExport);
}

void MapEditorModel::setExportProblem(std::optional<std::string> problem)
{
    // Repeating the same text emits nothing, so an identical second refusal is announced only if
    // the problem was cleared in between.
    assign(m_exportProblem, std::move(problem), Field::exportProblem);
}

std::string MapEditorModel::exportBaseName(std::string_view name)
{
    // Replaces byte for byte, so the length stays and an empty name stays empty: "Cave/B1: east"
    // becomes "Cave-B1- east". UTF-8 text survives, since these ASCII bytes never occur inside a
    // multi-byte character.
    std::string out(name);
    std::ranges::replace_if(
        out, [](char c) { return c == '/' || c == ':' || c == '\\'; }, '-');
    return out;
}

// Copies of what an export reads: the map and its parts share their storage
// with the document, so taking them costs no cells.
struct MapEditorModel::ExportSource {
    Export kind;
    ProjectMap map;
    ProjectPart tiles;
    std::optional<ProjectPart> sprites;
    // The layer the kind writes (tilemap and values exports).
    std::optional<int64_t> layer;
    // The stem of the names (exportBaseName of the map's name).
    std::string base;
};


void MapEditorModel::exportMap(Export kind)
{
    const ProjectMap* map = m_document->findMap(m_id);
    const ProjectPart* tiles = map ? tilePartOf(*map) : nullptr;
    if (!tiles)
        return;
    const ProjectPart* sprites = partNamed(map->spritePart);
    // A map without a sprite part is still checked, with null standing for the missing document.
    if (auto refusal = MapRules::exportRefusal(*map, &tiles->document, sprites ? &sprites->document : nullptr)) {
        setExportProblem(std::move(*refusal));
        return;
    }
    // The pointers above hold only until the project changes. prepareExport copies what they point
    // to before either setter emits a signal, and nothing uses them afterwards.
    auto prepared = prepareExport(kind, *map, *tiles, sprites);
    if (!prepared)
        setExportProblem(std::move(prepared.error()));
    else
        setPendingExport(std::move(*prepared));
}

std::expected<MapEditorModel::PendingExport, std::string> MapEditorModel::prepareExport(
    Export kind, const ProjectMap& map, const ProjectPart& tiles, const ProjectPart* sprites) const
{
    auto source = std::make_shared<ExportSource>(ExportSource { kind, map, tiles,
        sprites ? std::optional(*sprites) : std::nullopt, std::nullopt, exportBaseName(map.name) });
    const std::string& base = source->base;
    // Gives `source` away, so it can be called once and `source->layer` must be set before. `base`
    // stays valid because the moved pointer keeps the same object alive, and the name is built
    // before the move.
    const auto pending = [&](std::string name, bool folder) {
        return PendingExport { std::move(name), folder, std::move(source) };
    };
    switch (kind) {
    case Export::tilemap:
    case Export::tilemapNoAttributes:
        source->layer = exportLayer(map, activeTilesLayer(), MapLayer::Kind::tiles);
        if (!source->layer)
            return std::unexpected("The map has no Tiles layer.");
        return pending(base + ".map", false);
    case Export::values:
        source->layer = exportLayer(map, activeValuesLayer(), MapLayer::Kind::values);
        if (!source->layer)
            return std::unexpected("The map has no Values layer.");
        // The layer's name is cleaned separately because `base` covers only the map's: map "Cave"
        // with layer "Hit/Zone" offers "Cave Hit-Zone.bin".
        return pending(base + " " + exportBaseName(map.layers[size_t(*source->layer)].name) + ".bin", false);
    case Export::properties: {
        // Run only to learn whether the properties fit; the bytes are dropped and build makes them
        // again from the copied part.
        if (!propertyBytes(tiles))
            return std::unexpected("The tile properties need more than 8 bits a tile.");
        // The part's name goes into the names as the map's does: no path.
        return pending(exportBaseName(tiles.name) + " properties.bin", false);
    }
    case Export::tiled:
    case Export::ldtk:
        if (!tiles.document.format.mode.patternSize())
            return std::unexpected("The tile part has no patterns.");
        if (kind == Export::ldtk)
            if (auto refusal = MapExport::ldtkRefusal(map))
                return std::unexpected(std::move(*refusal));
        return pending(base + (kind == Export::tiled ? " Tiled" : " LDtk"), true);
    case Export::json: return pending(base + ".json", false);
    }
    return std::unexpected("The map could not be exported.");
}

std::expected<ExportBundle, std::string> MapEditorModel::PendingExport::build(
    const MapExport::ExportProgress& progress, std::stop_token stop) const
{
    // A default-constructed PendingExport has no source and ends here with a message instead of a
    // null dereference.
    if (!source)
        return std::unexpected("The map could not be exported.");
    const ExportSource& from = *source;
    const ProjectMap& map = from.map;
    const ProjectPart& tiles = from.tiles;
    const ProjectPart* sprites = from.sprites ? &*from.sprites : nullptr;
    const std::string& base = from.base;
    const auto failed = [](const MapExport::ExportError& error) { return std::unexpected(description(error)); };
    switch (from.kind) {
    case Export::tilemap:
    case Export::tilemapNoAttributes: {
        // prepareExport has set the layer for this kind, so the fallback to 0 matters only for a
        // source made without one. The last argument is true for the plain tilemap kind and false
        // for the one without attributes.
        auto bytes = MapExport::tilemap(map, from.layer.value_or(0), from.kind == Export::tilemap);
        if (!bytes)
            return failed(bytes.error());
        return single(base + ".map", std::move(*bytes));
    }
    case Export::values: {
        auto bytes = MapExport::values(map, from.layer.value_or(0), tiles.properties);
        if (!bytes)
            return failed(bytes.error());
        return single(base + ".bin", std::move(*bytes));
    }
    case Export::properties: {
        auto bytes = propertyBytes(tiles);
        if (!bytes)
            return std::unexpected("The tile properties need more than 8 bits a tile.");
        return single(exportBaseName(tiles.name) + ".bin", std::move(*bytes));
    }
    case Export::tiled: {
        // Progress and the stop token reach only the two folder exports; the single-file branches
        // run to their end without looking at either.
        auto files = MapExport::tiled(map, tiles, sprites, progress, stop);
        if (!files)
            return failed(files.error());
        return ExportBundle(std::move(*files));
    }
    case Export::ldtk: {
        auto files = MapExport::ldtk(map, tiles, sprites, ldtkIID, progress, stop);
        if (!files)
            return failed(files.error());
        return ExportBundle(std::move(*files));
    }
    case Export::json: {
        auto bytes = MapExport::pixmoorJSON(map, tiles);
        if (!bytes)
            return failed(bytes.error());
        return single(base + ".json", std::move(*bytes));
    }
    }
    return std::unexpected("The map could not be exported.");
}

} // namespace pixmoor
