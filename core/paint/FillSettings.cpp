/*
 * Ties the values of three fill option enums to their text names. Each enum has one constant
 * table, and its allCases(), fromRawValue() and rawValue() all read that table, so listing,
 * parsing and naming draw on the same entries. The tables are local to this file and never change.
 */
#include "paint/FillSettings.hpp"

#include "document/RawNames.hpp"

namespace pixmoor {

namespace {

// Values and names are matched by position, so a new style needs an entry at the same place in
// both lists and a higher count: brushTile and "Brush tile" are both fourth.
constexpr RawNames<FillStyle, 7> styleNames {
    { FillStyle::solid, FillStyle::pattern, FillStyle::gradient, FillStyle::brushTile, FillStyle::brushStretch,
        FillStyle::brushWrap, FillStyle::brushPerspective },
    { "Solid", "Pattern", "Gradient", "Brush tile", "Brush stretch", "Brush wrap", "Brush perspective" },
};

constexpr RawNames<FillPattern, 3> patternNames {
    { FillPattern::checker, FillPattern::stripes, FillPattern::dots },
    { "Checker", "Stripes", "Dots" },
};

constexpr RawNames<GradientDirection, 3> directionNames {
    { GradientDirection::horizontal, GradientDirection::vertical, GradientDirection::radial },
    { "Horizontal", "Vertical", "Radial" },
};

} // namespace

std::span<const FillStyle> FillStyle::allCases()
{
    return styleNames.allCases();
}

std::optional<FillStyle> FillStyle::fromRawValue(std::string_view raw)
{
    return styleNames.find(raw);
}

std::string_view FillStyle::rawValue() const
{
    return styleNames.name(*this);
}

std::span<const FillPattern> FillPattern::allCases()
{
    return patternNames.allCases();
}

std::optional<FillPattern> FillPattern::fromRawValue(std::string_view raw)
{
    return patternNames.find(raw);
}

std::string_view FillPattern::rawValue() const
{
    return patternNames.name(*this);
}

std::span<const GradientDirection> GradientDirection::allCases()
{
    return directionNames.allCases();
}

std::optional<GradientDirection> GradientDirection::fromRawValue(std::string_view raw)
{
    return directionNames.find(raw);
}

std::string_view GradientDirection::rawValue() const
{
    return directionNames.name(*this);
}

} // namespace pixmoor
