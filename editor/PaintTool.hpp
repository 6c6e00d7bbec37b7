#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pixmoor {

// The sixteen painting tools. The raw value is the name shown in menus and in
// the tool grid; the order of allCases() is the order in which they are listed.
// The tool is editing state only: it is stored with neither the document nor the part.
class PaintTool {
public:
    enum Value : uint8_t {
        dotted,
        pencil,
        line,
        curve,
        polygon,
        freehandShape,
        rectangle,
        circle,
        ellipse,
        fill,
        airbrush,
        eraser,
        select,
        stamp,
        text,
        sample,
    };

    constexpr PaintTool() = default;
    constexpr PaintTool(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static constexpr std::array<PaintTool, 16> allCases()
    {
        return { dotted, pencil, line, curve, polygon, freehandShape, rectangle, circle, ellipse, fill, airbrush,
            eraser, select, stamp, text, sample };
    }
    // Exactly one of the sixteen display names, case-sensitive.
    static std::optional<PaintTool> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    // The name of the icon shown beside the tool (an SVG shipped with the program).
    std::string_view systemImage() const;

private:
    Value m_value = pencil;
};

} // namespace pixmoor

template <> struct std::hash<pixmoor::PaintTool> {
    size_t operator()(const pixmoor::PaintTool& tool) const noexcept { return std::hash<int>()(tool.value()); }
};
