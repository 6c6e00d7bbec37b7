#include "maps/MapItem.hpp"

#include "document/Json.hpp"

namespace pixmoor {

void to_json(nlohmann::json& json, const MapItem& item)
{
    auto properties = nlohmann::json::object();
    for (const auto& [key, value] : item.properties)
        properties[key] = value;
    json = nlohmann::json {
        { "name", item.name },
        { "type", item.type },
        { "graphic", item.graphic },
        { "x", item.x },
        { "y", item.y },
        { "properties", std::move(properties) },
    };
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
