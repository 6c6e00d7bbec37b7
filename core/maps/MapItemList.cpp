#include "maps/MapItemList.hpp"

#include <nlohmann/json.hpp>

namespace pixmoor {

std::vector<MapItem>& MapItemList::own()
{
    if (!m_items)
        m_items = std::make_shared<std::vector<MapItem>>();
    else if (m_items.use_count() > 1)
        m_items = std::make_shared<std::vector<MapItem>>(*m_items);
    return *m_items;
}

const std::vector<MapItem>& MapItemList::none()
{
    static const std::vector<MapItem> empty;
    return empty;
}

void to_json(nlohmann::json& json, const MapItemList& items)
{
    json = items.list();
}

void to_json(nlohmann::ordered_json& json, const MapItemList& items)
{
    json = items.list();
}

} // namespace pixmoor
