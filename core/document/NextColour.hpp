#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pixmoor {

// One 9-bit colour: red, green and blue levels 0...7. The element of every
// document palette and of the ULA+ palette.
class NextColour {
public:
    constexpr NextColour() = default;
    // Clamps each component into 0...7.
    constexpr NextColour(int64_t red, int64_t green, int64_t blue)
        : m_red(clamp(red)), m_green(clamp(green)), m_blue(clamp(blue))
    {
    }
    // Stores the components as given (decoded values are not clamped; see isValid).
    static constexpr NextColour unchecked(uint8_t red, uint8_t green, uint8_t blue)
    {
        NextColour c;
        c.m_red = red;
        c.m_green = green;
        c.m_blue = blue;
        return c;
    }

    constexpr uint8_t red() const { return m_red; }
    constexpr uint8_t green() const { return m_green; }
    constexpr uint8_t blue() const { return m_blue; }

    constexpr bool isValid() const { return m_red <= 7 && m_green <= 7 && m_blue <= 7; }

    // 8-bit channels, level × 255 / 7 with integer division. Only for valid colours.
    constexpr std::array<uint8_t, 3> rgbBytes() const
    {
        return {static_cast<uint8_t>(m_red * 255 / 7), static_cast<uint8_t>(m_green * 255 / 7),
            static_cast<uint8_t>(m_blue * 255 / 7)};
    }

    // The colour as unit RGB, HSV and CMYK values and back (ColourModel.hpp
    // defines the value types; ColourModel.cpp the conversions). Every way back
    // quantises each channel, so any input gives a valid colour.
    struct Unit;
    struct HSV;
    struct CMYK;
    Unit unit() const;
    HSV hsv() const;
    CMYK cmyk() const;
    static NextColour fromUnitRed(double red, double green, double blue);
    static NextColour fromHue(double hue, double saturation, double value);
    static NextColour fromCyan(double cyan, double magenta, double yellow, double black);

    // The 256-colour palette of new documents: RRRGGGBB with the 2-bit blue
    // widened through 0, 3, 5, 7.
    static const std::vector<NextColour>& starterPalette();

    friend constexpr bool operator==(const NextColour&, const NextColour&) = default;

private:
    static constexpr uint8_t clamp(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 7 ? 7 : v)); }

    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
};

// Squared distance on the 0...7 levels.
constexpr int64_t squaredDistance(const NextColour& a, const NextColour& b)
{
    int64_t dr = int64_t(a.red()) - b.red(), dg = int64_t(a.green()) - b.green(), db = int64_t(a.blue()) - b.blue();
    return dr * dr + dg * dg + db * db;
}

void to_json(nlohmann::json& json, const NextColour& colour);
void from_json(const nlohmann::json& json, NextColour& colour);

} // namespace pixmoor
