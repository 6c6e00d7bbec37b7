#include "maps/MapItemList.hpp"

#include <nlohmann/json.hpp>

namespace pixmoor {

void to_json(nlohmann::json& json, const MapItemList& items)
{
    json = items.list();
}

void to_json(nlohmann::ordered_json& json, const MapItemList& items)
{
    json = items.list();
}

} // namespace pixmoor
