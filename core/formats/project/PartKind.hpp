#pragma once

#include "document/TargetMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace pixmoor {

// What a project part holds, decided by its document's screen mode: a screen,
// a set of hardware sprites or a set of tiles. Its JSON form is its raw value.
class PartKind {
public:
    enum Value : uint8_t {
        screen,
        sprite,
        tile,
    };

    constexpr PartKind() = default;
    constexpr PartKind(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // sprites4 and sprites8 hold sprites, tiles4 holds tiles, every other mode a screen.
    static constexpr PartKind fromMode(TargetMode mode)
    {
        switch (mode) {
        case TargetMode::sprites4:
        case TargetMode::sprites8: return sprite;
        case TargetMode::tiles4: return tile;
        default: return screen;
        }
    }

    // screen, sprite, tile.
    static std::span<const PartKind> allCases();
    // Exactly "screen", "sprite" or "tile", case-sensitive.
    static std::optional<PartKind> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = screen;
};

void to_json(nlohmann::json& json, const PartKind& kind);
void from_json(const nlohmann::json& json, PartKind& kind);

} // namespace pixmoor

template <> struct std::hash<pixmoor::PartKind> {
    size_t operator()(pixmoor::PartKind kind) const noexcept { return std::hash<uint8_t> {}(kind.value()); }
};
