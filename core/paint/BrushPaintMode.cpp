/*
 * Maps painting modes to and from their stored names, with listing, lookup, naming and JSON
 * reading all going through one table so that they cannot disagree.
 */
#include "paint/BrushPaintMode.hpp"

#include "document/RawNames.hpp"

#include <array>

namespace pixmoor {

namespace {

// The two lists pair up by position: a mode and its name must sit at the same index, and the count
// must grow with them.
constexpr RawNames<BrushPaintMode, 9> modeNames {
    { BrushPaintMode::matte, BrushPaintMode::colour, BrushPaintMode::opaque, BrushPaintMode::shade,
        BrushPaintMode::cycle, BrushPaintMode::multiCycle, BrushPaintMode::smear, BrushPaintMode::blend,
        BrushPaintMode::smooth },
    { "Matte", "Colour", "Opaque", "Shade", "Cycle", "MultiCycle", "Smear", "Blend", "Smooth" },
};

} // namespace

std::span<const BrushPaintMode> BrushPaintMode::allCases()
{
    return modeNames.allCases();
}

std::optional<BrushPaintMode> BrushPaintMode::fromRawValue(std::string_view raw)
{
    return modeNames.find(raw);
}

std::string_view BrushPaintMode::rawValue() const
{
    return modeNames.name(*this);
}

void to_json(nlohmann::json& json, const BrushPaintMode& mode)
{
    json = std::string(mode.rawValue());
}

void from_json(const nlohmann::json& json, BrushPaintMode& mode)
{
    mode = modeNames.read(json);
}

} // namespace pixmoor
