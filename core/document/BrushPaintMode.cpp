/*
 * Converts brush painting modes to and from their text names, which are also their JSON form. Two
 * parallel tables drive it: a name is looked up by linear search, and its position picks the mode.
 */
#include "document/BrushPaintMode.hpp"

#include "document/Json.hpp"

#include <array>

namespace pixmoor {

namespace {

constexpr std::array<BrushPaintMode, 9> all {
    BrushPaintMode::matte,
    BrushPaintMode::colour,
    BrushPaintMode::opaque,
    BrushPaintMode::shade,
    BrushPaintMode::cycle,
    BrushPaintMode::multiCycle,
    BrushPaintMode::smear,
    BrushPaintMode::blend,
    BrushPaintMode::smooth,
};

// Index i here must name all[i], and rawValue() indexes by the mode's own number, so the order of
// both tables has to follow those numbers.
constexpr std::array<std::string_view, 9> rawNames {
    "Matte",
    "Colour",
    "Opaque",
    "Shade",
    "Cycle",
    "MultiCycle",
    "Smear",
    "Blend",
    "Smooth",
};

} // namespace

std::span<const BrushPaintMode> BrushPaintMode::allCases()
{
    return all;
}

std::optional<BrushPaintMode> BrushPaintMode::fromRawValue(std::string_view raw)
{
    for (size_t i = 0; i < rawNames.size(); ++i)
        if (rawNames[i] == raw)
            return all[i];
    return std::nullopt;
}

std::string_view BrushPaintMode::rawValue() const
{
    return rawNames[m_value];
}

void to_json(nlohmann::json& json, const BrushPaintMode& mode)
{
    json = std::string(mode.rawValue());
}

void from_json(const nlohmann::json& json, BrushPaintMode& mode)
{
    auto parsed = BrushPaintMode::fromRawValue(json::string(json));
    if (!parsed)
        json::fail(JsonError::dataCorrupted, "unknown painting mode");
    mode = *parsed;
}

} // namespace pixmoor
