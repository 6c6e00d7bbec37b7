#pragma once

#include <cstdint>

namespace pixmoor {

// How a filled area is coloured. Only the solid style is painted so far; the
// pattern, gradient and brush styles join it with their options.
class FillStyle {
public:
    enum Value : uint8_t {
        solid,
        pattern,
        gradient,
        brushTile,
        brushStretch,
        brushWrap,
        brushPerspective,
    };

    constexpr FillStyle() = default;
    constexpr FillStyle(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // The four styles that lay the custom brush over the area.
    constexpr bool usesBrush() const
    {
        return m_value == brushTile || m_value == brushStretch || m_value == brushWrap || m_value == brushPerspective;
    }

private:
    Value m_value = solid;
};

// The options of every filled area (flood fill, filled shapes).
struct FillSettings {
    FillStyle style = FillStyle::solid;
    // The background colour of the palette modes (what the eraser and the
    // secondary button paint there).
    uint8_t backgroundIndex = 0;

    friend bool operator==(const FillSettings&, const FillSettings&) = default;
};

} // namespace pixmoor
