/*
 * Builds the shared 256-colour starter palette once and converts colours to and from JSON objects
 * with red, green and blue numbers.
 */
#include "document/NextColour.hpp"

#include "document/Json.hpp"

namespace pixmoor {

const std::vector<NextColour>& NextColour::starterPalette()
{
    static const std::vector<NextColour> palette = [] {
        constexpr std::array<int64_t, 4> blues {0, 3, 5, 7};
        std::vector<NextColour> colours;
        colours.reserve(256);
        // Index 227 (binary 111 000 11) gives red 7, green 0, blue 7.
        for (int i = 0; i < 256; ++i)
            colours.emplace_back((i >> 5) & 7, (i >> 2) & 7, blues[i & 3]);
        return colours;
    }();
    return palette;
}

void to_json(nlohmann::json& json, const NextColour& colour)
{
    json = nlohmann::json {{"red", colour.red()}, {"green", colour.green()}, {"blue", colour.blue()}};
}

void from_json(const nlohmann::json& json, NextColour& colour)
{
    auto red = json::integerAt(json, "red", 0, 255);
    auto green = json::integerAt(json, "green", 0, 255);
    auto blue = json::integerAt(json, "blue", 0, 255);
    // Kept unclamped, so a component of 8...255 survives decoding and makes isValid() false.
    colour = NextColour::unchecked(uint8_t(red), uint8_t(green), uint8_t(blue));
}

} // namespace pixmoor
