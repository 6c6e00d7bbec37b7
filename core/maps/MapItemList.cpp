/*
 * Writes an item list as a JSON array, one template serving plain and ordered JSON alike.
 */
#include "maps/MapItemList.hpp"

#include <nlohmann/json.hpp>

namespace pixmoor {

namespace {

template <class Json> void itemsToJson(Json& json, const MapItemList& items)
{
    json = Json::array();
    // get_ref throws unless the value is already an array, so the assignment above comes first.
    auto& array = json.template get_ref<typename Json::array_t&>();
    array.reserve(items.size());
    items.forEachChunk([&](std::span<const MapItem> chunk) {
        for (const MapItem& item : chunk)
            array.emplace_back(item);
    });
}

} // namespace

void to_json(nlohmann::json& json, const MapItemList& items)
{
    itemsToJson(json, items);
}

void to_json(nlohmann::ordered_json& json, const MapItemList& items)
{
    itemsToJson(json, items);
}

} // namespace pixmoor
