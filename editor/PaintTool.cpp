/*
 * Turns a tool into its display name or icon name, and a display name back into its tool. Both
 * tables are listed in the order of the enum, so adding or moving a tool means changing the enum,
 * allCases() and both tables together.
 */
#include "editor/PaintTool.hpp"

#include "document/RawNames.hpp"

namespace pixmoor {

namespace {
constexpr RawNames<PaintTool, 16> toolNames {
    PaintTool::allCases(),
    { "Dotted", "Pencil", "Line", "Curve", "Polygon", "Filled Freehand", "Rectangle", "Circle", "Ellipse", "Fill",
        "Airbrush", "Eraser", "Select", "Stamp", "Text", "Colour Picker" },
};

// Indexed like allCases().
constexpr std::array<std::string_view, 16> imageNames { "circle.dotted", "pencil.tip", "line.diagonal",
    "point.topleft.down.to.point.bottomright.curvepath", "pentagon", "scribble.variable", "rectangle", "circle", "oval",
    "drop.fill", "aqi.medium", "eraser", "rectangle.dashed", "seal", "textformat", "eyedropper" };
} // namespace

std::optional<PaintTool> PaintTool::fromRawValue(std::string_view raw)
{
    return toolNames.find(raw);
}

std::string_view PaintTool::rawValue() const
{
    return toolNames.name(*this);
}

std::string_view PaintTool::systemImage() const
{
    // The enum value is the position: pencil is 1, giving "pencil.tip".
    return imageNames[m_value];
}

} // namespace pixmoor
