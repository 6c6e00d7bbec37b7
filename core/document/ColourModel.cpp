/*
 * Converts colours whose channels are whole levels 0 to 7 to and from RGB, HSV and CMYK values
 * held as doubles. Outward conversions start from unit(); inward ones work out three unit channels
 * and hand them to quantised(), so clamping and rounding happen in one place.
 */
#include "document/ColourModel.hpp"

#include "document/RawNames.hpp"

#include <algorithm>
#include <cmath>

namespace pixmoor {

namespace {

// Both lists run in the same order; a new model needs its case and its name at the same position.
constexpr RawNames<ColourModel, 3> modelNames {
    { ColourModel::rgb, ColourModel::hsv, ColourModel::cmyk },
    { "RGB", "HSV", "CMYK" },
};

NextColour quantised(double red, double green, double blue)
{
    return NextColour(quantisedLevel(red), quantisedLevel(green), quantisedLevel(blue));
}

} // namespace

std::span<const ColourModel> ColourModel::allCases()
{
    return modelNames.allCases();
}

std::optional<ColourModel> ColourModel::fromRawValue(std::string_view raw)
{
    return modelNames.find(raw);
}

std::string_view ColourModel::rawValue() const
{
    return modelNames.name(*this);
}

int64_t quantisedLevel(double unit)
{
    // Written as "not >= 0" so that NaN takes this branch too.
    if (!(unit >= 0))
        return 0;
    // Capping before the cast keeps infinity out of the integer conversion. 0.5 gives 3.5, which
    // rounds to 4.
    return int64_t(std::round(std::min(unit, 1.0) * 7));
}

NextColour::Unit NextColour::unit() const
{
    return { red() / 7.0, green() / 7.0, blue() / 7.0 };
}

NextColour NextColour::fromUnitRed(double red, double green, double blue)
{
    return quantised(red, green, blue);
}

NextColour::HSV NextColour::hsv() const
{
    const auto [r, g, b] = unit();
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    const double delta = max - min;
    // Greys, black included, leave here, so delta and max are both above 0 in the divisions below.
    if (!(delta > 0))
        return { 0, 0, max };
    // Ties go to red, then green.
    double sector;
    if (r == max)
        sector = std::fmod((g - b) / delta, 6.0);
    else if (g == max)
        sector = (b - r) / delta + 2;
    else
        sector = (r - g) / delta + 4;
    // The red sector can be negative: levels 7, 0, 7 give -1, and adding 360 turns -60 into 300.
    return { std::fmod(sector * 60 + 360, 360.0), delta / max, max };
}

NextColour NextColour::fromHue(double hue, double saturation, double value)
{
    // Callers pass finite hues; anything else is taken as red rather than
    // letting NaN choose a sector.
    if (!std::isfinite(hue))
        hue = 0;
    // std::fmod keeps the dividend's sign, so this lands in [0, 6): -30 gives 5.5.
    const double h = std::fmod(std::fmod(hue, 360.0) + 360, 360.0) / 60;
    const double chroma = saturation * value;
    // The middle channel before m is added. Hue 30 at full saturation and value gives h 0.5 and x
    // 0.5, so levels 7, 4, 0.
    const double x = chroma * (1 - std::abs(std::fmod(h, 2.0) - 1));
    const double m = value - chroma;
    double red = 0, green = 0, blue = 0;
    switch (std::clamp(int(h), 0, 5)) {
    case 0: red = chroma, green = x; break;
    case 1: red = x, green = chroma; break;
    case 2: green = chroma, blue = x; break;
    case 3: green = x, blue = chroma; break;
    case 4: red = x, blue = chroma; break;
    default: red = chroma, blue = x; break;
    }
    return quantised(m + red, m + green, m + blue);
}

NextColour::CMYK NextColour::cmyk() const
{
    const auto [r, g, b] = unit();
    const double black = 1 - std::max({ r, g, b });
    // For black, rest would be 0 and the divisions below would give NaN.
    if (black >= 1)
        return { 0, 0, 0, 1 };
    const double rest = 1 - black;
    return { (1 - r - black) / rest, (1 - g - black) / rest, (1 - b - black) / rest, black };
}

NextColour NextColour::fromCyan(double cyan, double magenta, double yellow, double black)
{
    // Inverts cmyk(): with black k, (1 - (1 - r - k) / (1 - k)) * (1 - k) comes back to r.
    return quantised((1 - cyan) * (1 - black), (1 - magenta) * (1 - black), (1 - yellow) * (1 - black));
}

} // namespace pixmoor
