#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pixmoor {

// How a filled area is coloured: a solid colour, a two-colour pattern, a
// gradient, or the custom brush laid over the area. The raw values are also
// the titles shown for the styles.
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

    static std::span<const FillStyle> allCases();
    // Exactly the raw values, case-sensitive.
    static std::optional<FillStyle> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

    // The four styles that lay the custom brush over the area.
    constexpr bool usesBrush() const
    {
        return m_value == brushTile || m_value == brushStretch || m_value == brushWrap || m_value == brushPerspective;
    }

private:
    Value m_value = solid;
};

// The pattern of the pattern style, anchored at the canvas origin.
class FillPattern {
public:
    enum Value : uint8_t {
        checker,
        stripes,
        dots,
    };

    constexpr FillPattern() = default;
    constexpr FillPattern(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static std::span<const FillPattern> allCases();
    static std::optional<FillPattern> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = checker;
};

// The direction of the gradient style.
class GradientDirection {
public:
    enum Value : uint8_t {
        horizontal,
        vertical,
        radial,
    };

    constexpr GradientDirection() = default;
    constexpr GradientDirection(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static std::span<const GradientDirection> allCases();
    static std::optional<GradientDirection> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = horizontal;
};

// The options of every filled area (flood fill, filled shapes). Never stored.
struct FillSettings {
    FillStyle style = FillStyle::solid;
    FillPattern pattern = FillPattern::checker;
    // Side of one pattern cell in pixels, used within 1 ... 8.
    int64_t patternScale = 1;
    // Pattern style: background pixels are left as they are (attribute modes:
    // unless only PAPER is written).
    bool transparentBackground = false;
    // The background colour of the palette modes: the second colour of
    // patterns and gradients there (and what the eraser and the secondary
    // button paint).
    uint8_t backgroundIndex = 0;
    GradientDirection direction = GradientDirection::horizontal;
    // Gradient: the foreground at the start (left, top or centre).
    bool reverse = false;
    // Gradient: ordered two-colour dither instead of the nearest palette
    // colours (the attribute modes always dither).
    bool dither = false;
    // Brush styles: transparent brush pixels are painted too.
    bool brushOpaque = false;

    friend bool operator==(const FillSettings&, const FillSettings&) = default;
};

} // namespace pixmoor
