/*
 * Turns a MapTarget into its stored name, its title and JSON, and reads names and JSON back, from
 * two small tables.
 */
#include "maps/MapTarget.hpp"

#include "document/RawNames.hpp"
#include "maps/MapJson.hpp"

#include <array>

namespace pixmoor {

namespace {

// Both rows keep the enum's order, because rawValue() uses m_value as an index: layer2 is 1, so
// its name stands second.
constexpr RawNames<MapTarget, 2> targetNames {
    { MapTarget::tilemap, MapTarget::layer2 },
    { "tilemap", "layer2" },
};
constexpr std::array<std::string_view, 2> targetTitles { "Next Tilemap", "Layer 2" };

} // namespace

std::span<const MapTarget> MapTarget::allCases()
{
    return targetNames.allCases();
}

std::optional<MapTarget> MapTarget::fromRawValue(std::string_view raw)
{
    return targetNames.find(raw);
}

std::string_view MapTarget::rawValue() const
{
    return targetNames.names[m_value];
}

std::string_view MapTarget::title() const
{
    return targetTitles[m_value];
}

void to_json(nlohmann::json& json, const MapTarget& target)
{
    json = std::string(target.rawValue());
}

void from_json(const nlohmann::json& json, MapTarget& target)
{
    target = targetNames.read(json);
}

} // namespace pixmoor
