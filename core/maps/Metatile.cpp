/*
 * Builds metatiles and converts them to and from JSON. make() and from_json() both hand one out
 * only when isValid() accepts it: sides of at least 1, and exactly width × height entries.
 */
#include "maps/Metatile.hpp"

#include "document/Json.hpp"

namespace pixmoor {

std::optional<Metatile> Metatile::make(
    std::string name, int64_t width, int64_t height, std::vector<std::optional<TileEntry>> entries)
{
    Metatile metatile;
    metatile.name = std::move(name);
    metatile.width = width;
    metatile.height = height;
    metatile.entries = std::move(entries);
    if (!metatile.isValid())
        return std::nullopt;
    return metatile;
}

bool Metatile::isValid() const
{
    if (width < 1 || height < 1)
        return false;
    // A huge width and height can multiply past 64 bits to any small number.
    int64_t count = 0;
    // For example, 2^32 by 2^32 would wrap to 0 and match an empty list.
    if (__builtin_mul_overflow(width, height, &count))
        return false;
    // Both sides are at least 1 here, so the cast keeps the value and an empty list never passes.
    return static_cast<uint64_t>(count) == entries.size();
}

namespace {

// Made in place in `json`, whose owner frees what was made should memory run out.
template <class Json> void metatileJson(Json& json, const Metatile& metatile)
{
    // The order of these assignments is the key order in ordered_json; plain json sorts its keys.
    json = Json::object();
    json["name"] = metatile.name;
    json["width"] = metatile.width;
    json["height"] = metatile.height;
    json["entries"] = tileCellsJson<Json>(metatile.entries);
}

} // namespace

void to_json(nlohmann::json& json, const Metatile& metatile)
{
    metatileJson(json, metatile);
}

void to_json(nlohmann::ordered_json& json, const Metatile& metatile)
{
    metatileJson(json, metatile);
}

void from_json(const nlohmann::json& json, Metatile& metatile)
{
    // Read into a local, so that a failure leaves `metatile` as it was.
    Metatile result;
    result.name = json::stringAt(json, "name");
    result.width = json::integerAt(json, "width");
    result.height = json::integerAt(json, "height");
    result.entries = tileCellsFromJson(json::required(json, "entries"));
    if (!result.isValid())
        json::fail(JsonError::dataCorrupted, "metatile size does not match its entries");
    metatile = std::move(result);
}

} // namespace pixmoor
