#include "editor/MapEditorModel.hpp"

#include "exports/LdtkExport.hpp"
#include "exports/TiledExport.hpp"
#include "formats/ProjectPart.hpp"

#include <algorithm>
#include <array>

namespace pixmoor {

namespace {

using Export = MapEditorModel::Export;

constexpr std::array<Export, 7> allExports { Export::tilemap, Export::tilemapNoAttributes, Export::values,
    Export::properties, Export::tiled, Export::ldtk, Export::json };

// The layer of a kind an export writes: the active layer when it has that
// kind, else the lowest of that kind.
std::optional<int64_t> exportLayer(const ProjectMap& map, std::optional<int64_t> active, MapLayer::Kind kind)
{
    if (active)
        return active;
    const auto found = std::ranges::find_if(map.layers, [&](const MapLayer& layer) { return layer.kind == kind; });
    return found == map.layers.end() ? std::nullopt : std::optional<int64_t>(found - map.layers.begin());
}

ExportBundle single(std::string name, std::vector<uint8_t> data)
{
    return ExportBundle({ ExportFile { std::move(name), std::move(data) } });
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
    assign(m_exportProblem, std::move(problem), Field::exportProblem);
}

std::string MapEditorModel::exportBaseName(std::string_view name)
{
    std::string out(name);
    std::ranges::replace_if(
        out, [](char c) { return c == '/' || c == ':' || c == '\\'; }, '-');
    return out;
}

void MapEditorModel::exportMap(Export kind)
{
    const ProjectMap* map = m_document->findMap(m_id);
    const ProjectPart* tiles = map ? tilePartOf(*map) : nullptr;
    if (!tiles)
        return;
    const ProjectPart* sprites = partNamed(map->spritePart);
    if (auto refusal = MapRules::exportRefusal(*map, &tiles->document, sprites ? &sprites->document : nullptr)) {
        setExportProblem(std::move(*refusal));
        return;
    }
    auto built = buildExport(kind, *map, *tiles, sprites);
    if (!built)
        setExportProblem(std::move(built.error()));
    else
        setPendingExport(std::move(*built));
}

std::expected<MapEditorModel::PendingExport, std::string> MapEditorModel::buildExport(
    Export kind, const ProjectMap& map, const ProjectPart& tiles, const ProjectPart* sprites) const
{
    const std::string base = exportBaseName(map.name);
    const auto failed = [](const MapExport::ExportError& error) { return std::unexpected(description(error)); };
    switch (kind) {
    case Export::tilemap:
    case Export::tilemapNoAttributes: {
        const auto layer = exportLayer(map, activeTilesLayer(), MapLayer::Kind::tiles);
        if (!layer)
            return std::unexpected("The map has no Tiles layer.");
        auto bytes = MapExport::tilemap(map, *layer, kind == Export::tilemap);
        if (!bytes)
            return failed(bytes.error());
        return PendingExport { single(base + ".map", std::move(*bytes)), base + ".map" };
    }
    case Export::values: {
        const auto layer = exportLayer(map, activeValuesLayer(), MapLayer::Kind::values);
        if (!layer)
            return std::unexpected("The map has no Values layer.");
        auto bytes = MapExport::values(map, *layer, tiles.properties);
        if (!bytes)
            return failed(bytes.error());
        return PendingExport { single(base + ".bin", std::move(*bytes)),
            base + " " + exportBaseName(map.layers[size_t(*layer)].name) + ".bin" };
    }
    case Export::properties: {
        const int64_t cell = tiles.document.format.mode.patternSize().value_or(8);
        const int64_t count = (tiles.document.format.width / cell) * (tiles.document.format.height / cell);
        auto bytes = MapExport::propertyBytes(tiles.properties, count);
        if (!bytes)
            return std::unexpected("The tile properties need more than 8 bits a tile.");
        // The part's name goes into the names as the map's does: no path.
        const std::string part = exportBaseName(tiles.name);
        return PendingExport { single(part + ".bin", std::move(*bytes)), part + " properties.bin" };
    }
    case Export::tiled: {
        auto files = MapExport::tiled(map, tiles, sprites);
        if (!files)
            return failed(files.error());
        return PendingExport { ExportBundle(std::move(*files)), base + " Tiled" };
    }
    case Export::ldtk: {
        if (auto refusal = MapExport::ldtkRefusal(map))
            return std::unexpected(std::move(*refusal));
        auto files = MapExport::ldtk(map, tiles, sprites, ldtkIID);
        if (!files)
            return failed(files.error());
        return PendingExport { ExportBundle(std::move(*files)), base + " LDtk" };
    }
    case Export::json: {
        auto bytes = MapExport::pixmoorJSON(map, tiles);
        if (!bytes)
            return failed(bytes.error());
        return PendingExport { single(base + ".json", std::move(*bytes)), base + ".json" };
    }
    }
    return std::unexpected("The map could not be exported.");
}

} // namespace pixmoor
