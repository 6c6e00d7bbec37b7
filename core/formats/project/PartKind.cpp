/*
 * Ties each part kind to its spelling through one table, which serves the listing, the lookup by
 * name and both JSON conversions.
 */
#include "formats/project/PartKind.hpp"

#include "document/RawNames.hpp"

#include <array>

namespace pixmoor {

namespace {
// Kinds and names pair by position: reordering one list alone would change the spelling written to
// JSON.
constexpr RawNames<PartKind, 3> kindNames {
    {PartKind::screen, PartKind::sprite, PartKind::tile},
    {"screen", "sprite", "tile"},
};
} // namespace

std::span<const PartKind> PartKind::allCases()
{
    return kindNames.allCases();
}

std::optional<PartKind> PartKind::fromRawValue(std::string_view raw)
{
    return kindNames.find(raw);
}

std::string_view PartKind::rawValue() const
{
    return kindNames.name(*this);
}

void to_json(nlohmann::json& json, const PartKind& kind)
{
    json = std::string(kind.rawValue());
}

void from_json(const nlohmann::json& json, PartKind& kind)
{
    kind = kindNames.read(json);
}

} // namespace pixmoor
