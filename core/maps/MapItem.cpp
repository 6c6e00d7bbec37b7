#include "maps/MapItem.hpp"

#include "document/Json.hpp"

namespace pixmoor {

namespace {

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

void from_json(const nlohmann::json& json, MapItem& item)
{
    MapItem result;
    result.name = json::stringAt(json, "name");
    result.type = json::stringAt(json, "type");
    result.graphic = json::integerAt(json, "graphic");
    result.x = json::integerAt(json, "x");
    result.y = json::integerAt(json, "y");
    const auto& properties = json::required(json, "properties");
    json::expectObject(properties);
    for (const auto& [key, value] : properties.items())
        result.properties[key] = json::string(value);
    item = std::move(result);
}

} // namespace pixmoor
