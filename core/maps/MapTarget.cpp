#include "maps/MapTarget.hpp"

#include "document/Json.hpp"

#include <array>

namespace pixmoor {

namespace {

constexpr std::array<MapTarget, 2> allTargets { MapTarget::tilemap, MapTarget::layer2 };
constexpr std::array<std::string_view, 2> targetNames { "tilemap", "layer2" };
constexpr std::array<std::string_view, 2> targetTitles { "Next Tilemap", "Layer 2" };

} // namespace

std::span<const MapTarget> MapTarget::allCases()
{
    return allTargets;
}

std::optional<MapTarget> MapTarget::fromRawValue(std::string_view raw)
{
    for (size_t i = 0; i < targetNames.size(); ++i)
        if (targetNames[i] == raw)
            return allTargets[i];
    return std::nullopt;
}

std::string_view MapTarget::rawValue() const
{
    return targetNames[m_value];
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
    auto read = MapTarget::fromRawValue(json::string(json));
    if (!read)
        json::fail(JsonError::dataCorrupted, "unknown map target");
    target = *read;
}

} // namespace pixmoor
