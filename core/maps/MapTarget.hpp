#pragma once

#include "document/TargetMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace pixmoor {

// The machine layer a map is made for: the Next's hardware tilemap or Layer 2.
class MapTarget {
public:
    enum Value : uint8_t { tilemap, layer2 };

    constexpr MapTarget() = default;
    constexpr MapTarget(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // tilemap, layer2.
    static std::span<const MapTarget> allCases();
    // "tilemap" or "layer2", exactly; none for any other text.
    static std::optional<MapTarget> fromRawValue(std::string_view raw);
    // The target a tile part's mode suggests: tilemap for tiles4, layer2 otherwise.
    static constexpr MapTarget following(TargetMode mode) { return mode == TargetMode::tiles4 ? tilemap : layer2; }

    std::string_view rawValue() const;
    // "Next Tilemap" or "Layer 2".
    std::string_view title() const;

private:
    Value m_value = tilemap;
};

// Stored as its raw value; any other string fails with JsonError::dataCorrupted.
void to_json(nlohmann::json& json, const MapTarget& target);
void from_json(const nlohmann::json& json, MapTarget& target);

} // namespace pixmoor

template <> struct std::hash<pixmoor::MapTarget> {
    size_t operator()(const pixmoor::MapTarget& target) const noexcept { return std::hash<int>()(target.value()); }
};
