#pragma once

#include "document/NextColour.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pixmoor {

// The three models the colour sliders offer. The raw value is the text shown
// for the model.
class ColourModel {
public:
    enum Value : uint8_t {
        rgb,
        hsv,
        cmyk,
    };

    constexpr ColourModel() = default;
    constexpr ColourModel(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // In declaration order.
    static std::span<const ColourModel> allCases();
    // Exactly the raw values ("RGB", "HSV", "CMYK"), case-sensitive.
    static std::optional<ColourModel> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = rgb;
};

// A colour's channels as unit values: level / 7.
struct NextColour::Unit {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// Hue in degrees (0 <= hue < 360 when computed from a colour), saturation and
// value as unit values.
struct NextColour::HSV {
    double hue = 0;
    double saturation = 0;
    double value = 0;
};

// Unit values; black alone is 1 for the black colour.
struct NextColour::CMYK {
    double cyan = 0;
    double magenta = 0;
    double yellow = 0;
    double black = 0;
};

// The level 0...7 of a unit value: held to at most 1, times 7, rounded with
// halves away from zero; negative values and NaN give 0. Every conversion into
// a colour ends here.
int64_t quantisedLevel(double unit);

} // namespace pixmoor

template <> struct std::hash<pixmoor::ColourModel> {
    size_t operator()(const pixmoor::ColourModel& model) const noexcept { return std::hash<int>()(model.value()); }
};
