/*
 * Converts map items to and from JSON. Writing goes either through a JSON value, built by one
 * template for both nlohmann types, or straight to a writer without building that value. The keys
 * are spelled out separately in the template, in both branches of the direct writer and in the
 * reader, so a new field has to be added to each.
 */
#include "maps/MapItem.hpp"

#include "document/Json.hpp"
#include "document/JsonWriter.hpp"
#include "maps/MapJson.hpp"

namespace pixmoor {

namespace {

// Keys are inserted in the order `ordered_json` keeps; with plain `json` the container sorts them,
// so one body serves both.
template <class Json> Json itemJson(const MapItem& item)
{
    auto properties = Json::object();
    for (const auto& [key, value] : item.properties)
        properties[key] = value;
    Json json = Json::object();
    json["name"] = item.name;
    json["type"] = item.type;
    json["graphic"] = item.graphic;
    json["x"] = item.x;
    json["y"] = item.y;
    json["properties"] = std::move(properties);
    return json;
}

} // namespace

void to_json(nlohmann::json& json, const MapItem& item)
{
    json = itemJson<nlohmann::json>(item);
}

void to_json(nlohmann::ordered_json& json, const MapItem& item)
{
    json = itemJson<nlohmann::ordered_json>(item);
}

void writeJson(json::Writer& out, const MapItem& item, KeyOrder order)
{
    const auto properties = [&] {
        out.key("properties");
        out.beginObject();
        for (const auto& [key, value] : item.properties)
            out.member(key, value);
        out.endObject();
    };
    out.beginObject();
    // This order must match the insertion order in `itemJson`, and the other branch is
    // alphabetical, as sorted `json` would give. The property keys come from a std::map, so they
    // are sorted either way.
    if (order == KeyOrder::asSet) {
        out.member("name", item.name);
        out.member("type", item.type);
        out.member("graphic", item.graphic);
        out.member("x", item.x);
        out.member("y", item.y);
        properties();
    } else {
        out.member("graphic", item.graphic);
        out.member("name", item.name);
        properties();
        out.member("type", item.type);
        out.member("x", item.x);
        out.member("y", item.y);
    }
    out.endObject();
}

void from_json(const nlohmann::json& json, MapItem& item)
{
    // Filled separately and moved at the end, so an exception while reading leaves the caller's
    // item as it was.
    MapItem result;
    result.name = json::stringAt(json, "name");
    result.type = json::stringAt(json, "type");
    result.graphic = json::integerAt(json, "graphic");
    result.x = json::integerAt(json, "x");
    result.y = json::integerAt(json, "y");
    const auto& properties = json::required(json, "properties");
    // Has to come before the loop, since `items()` also iterates arrays, with the positions as
    // keys: ["a"] would read as property "0" with value "a".
    json::expectObject(properties);
    for (const auto& [key, value] : properties.items())
        result.properties[key] = json::string(value);
    item = std::move(result);
}

} // namespace pixmoor
