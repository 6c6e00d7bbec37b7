/*
 * Builds map layers, tests whether their storage fits their kind, and converts them to and from
 * JSON. One table of kinds and names serves both directions of a kind's stored form. Reading a
 * layer takes whatever storage the JSON has without comparing it with the kind, so a layer just
 * read can hold the wrong lists or the wrong number of cells until holdsStorageOfKind() is asked.
 */
#include "maps/MapLayer.hpp"

#include "document/RawNames.hpp"
#include "maps/MapJson.hpp"
#include "maps/ProjectMap.hpp"

namespace pixmoor {

namespace {

// The names must stand in the order of the enumerators, because rawValue() indexes them with the
// enumerator's number: sprites is 3 and so reads the fourth name.
constexpr RawNames<MapLayer::Kind, 4> kindNames {
    { MapLayer::Kind::tiles, MapLayer::Kind::values, MapLayer::Kind::objects, MapLayer::Kind::sprites },
    { "tiles", "values", "objects", "sprites" },
};

template <class List> bool holds(const std::optional<List>& list, int64_t count)
{
    // Both sides are compared unsigned, so a negative count matches no list: −1 becomes
    // 18446744073709551615.
    return list && static_cast<uint64_t>(list->size()) == static_cast<uint64_t>(count);
}

} // namespace

std::span<const MapLayer::Kind> MapLayer::Kind::allCases()
{
    return kindNames.allCases();
}

std::optional<MapLayer::Kind> MapLayer::Kind::fromRawValue(std::string_view raw)
{
    return kindNames.find(raw);
}

std::string_view MapLayer::Kind::rawValue() const
{
    return kindNames.names[m_value];
}

MapLayer::MapLayer(std::string name, Kind kind, int64_t width, int64_t height)
    : name(std::move(name))
    , kind(kind)
{
    // A size past what memory can hold is outside the caller's contract (`make`
    // reports it); it gets no cells, and so makes an invalid map, rather than a
    // failed allocation.
    const size_t count = ProjectMap::storageCells(width, height).value_or(0);
    // Each case fills just one optional, and fills it even when the count is 0: a tiles layer of 0
    // × 5 cells holds an empty list rather than none, which holdsStorageOfKind() needs.
    switch (kind) {
    case Kind::tiles: cells.emplace(count); break;
    case Kind::values: values.emplace(count); break;
    case Kind::objects:
    case Kind::sprites: items.emplace(); break;
    }
}

std::expected<MapLayer, MapSizeError> MapLayer::make(std::string name, Kind kind, int64_t width, int64_t height)
{
    // Items do not depend on the map's size, so objects and sprites layers are accepted with any
    // size.
    if (kind == Kind::tiles || kind == Kind::values)
        if (auto count = ProjectMap::storageCells(width, height); !count)
            return std::unexpected(count.error());
    return MapLayer(std::move(name), kind, width, height);
}

bool MapLayer::holdsStorageOfKind(int64_t cellCount) const
{
    switch (kind) {
    case Kind::tiles: return holds(cells, cellCount) && !values && !items;
    case Kind::values: return holds(values, cellCount) && !cells && !items;
    case Kind::objects:
    case Kind::sprites: return items && !cells && !values;
    }
    // Reached only when the kind holds a number that is none of the four enumerators.
    return false;
}

void to_json(nlohmann::json& json, const MapLayer::Kind& kind)
{
    json = kind.rawValue();
}

void from_json(const nlohmann::json& json, MapLayer::Kind& kind)
{
    kind = kindNames.read(json);
}

namespace {

template <class Json> Json layerJson(const MapLayer& layer)
{
    Json json = Json::object();
    json["name"] = layer.name;
    json["kind"] = std::string(layer.kind.rawValue());
    json["visible"] = layer.visible;
    json["locked"] = layer.locked;
    if (layer.cells)
        json["cells"] = tileCellsJson<Json>(*layer.cells);
    if (layer.values) {
        auto array = Json::array();
        // Unpainted cells are written as null, so that a value's position in the array still gives
        // its cell.
        for (const auto& value : *layer.values) {
            if (value)
                array.push_back(*value);
            else
                array.push_back(nullptr);
        }
        json["values"] = std::move(array);
    }
    mapjson::putIfPresent(json, "items", layer.items);
    mapjson::putIfPresent(json, "property", layer.property);
    mapjson::putIfPresent(json, "source", layer.source);
    return json;
}

} // namespace

void to_json(nlohmann::json& json, const MapLayer& layer)
{
    json = layerJson<nlohmann::json>(layer);
}

void to_json(nlohmann::ordered_json& json, const MapLayer& layer)
{
    json = layerJson<nlohmann::ordered_json>(layer);
}

void from_json(const nlohmann::json& json, MapLayer& layer)
{
    // Everything is read into a local layer and moved out at the end, so a reader that throws
    // halfway leaves the caller's layer as it was.
    MapLayer result;
    result.name = json::stringAt(json, "name");
    result.kind = json::decodeValue<MapLayer::Kind>(json::required(json, "kind"));
    result.visible = json::booleanAt(json, "visible");
    result.locked = json::booleanAt(json, "locked");
    if (const auto* cells = json::optional(json, "cells"))
        result.cells = tileCellsFromJson(*cells);
    if (const auto* values = json::optional(json, "values")) {
        json::expectArray(*values);
        std::vector<std::optional<int64_t>> list;
        list.reserve(values->size());
        for (const auto& element : *values) {
            if (element.is_null())
                list.push_back(std::nullopt);
            else
                list.push_back(json::integer(element));
        }
        result.values = std::move(list);
    }
    if (const auto* items = json::optional(json, "items"))
        result.items = json::arrayOf<MapItem>(*items);
    result.property = mapjson::readIfPresent(json, "property", json::string);
    result.source = mapjson::readIfPresent(json, "source", json::string);
    layer = std::move(result);
}

} // namespace pixmoor
