/*
 * Converts a part kind to and from its text name, also for JSON; the switch in rawValue() is the
 * one table of names, which parsing searches too.
 */
#include "formats/PartKind.hpp"

#include "document/Json.hpp"

#include <array>

namespace pixmoor {

std::span<const PartKind> PartKind::allCases()
{
    // Static because the returned span only points at this array.
    static constexpr std::array<PartKind, 3> cases { screen, sprite, tile };
    return cases;
}

std::optional<PartKind> PartKind::fromRawValue(std::string_view raw)
{
    // The match is exact and case-sensitive: "tile" is found, "Tile" gives nullopt.
    for (PartKind kind : allCases())
        if (kind.rawValue() == raw)
            return kind;
    return std::nullopt;
}

std::string_view PartKind::rawValue() const
{
    switch (m_value) {
    case screen: return "screen";
    case sprite: return "sprite";
    case tile: return "tile";
    }
    // Reached only when m_value is none of the cases above.
    return "screen";
}

void to_json(nlohmann::json& json, const PartKind& kind)
{
    json = std::string(kind.rawValue());
}

void from_json(const nlohmann::json& json, PartKind& kind)
{
    auto parsed = PartKind::fromRawValue(json::string(json));
    if (!parsed)
        json::fail(JsonError::dataCorrupted, "unknown part kind");
    kind = *parsed;
}

} // namespace pixmoor
