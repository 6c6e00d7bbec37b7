/*
 * Edits a document's palette in place: one entry copied, two swapped, a run blended between its
 * ends, or the whole palette set to one colour. An edit first checks that the mode lets its
 * palette change and that the indices it was given lie inside the palette; otherwise it returns
 * with nothing touched. The spread passes its two end colours to a ramp, which turns them into
 * three numbers each and mixes those for the entries between.
 */
#include "paint/PaletteEditing.hpp"

#include "document/ColourModel.hpp"
#include "document/PixelDocument.hpp"
#include "document/RawNames.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace pixmoor {

namespace {

constexpr RawNames<SpreadModel, 2> modelNames {
    { SpreadModel::rgb, SpreadModel::hsv },
    { "RGB", "HSV" },
};

bool editable(const PixelDocument& document, uint8_t index)
{
    return document.format.mode.hasEditablePalette() && index < document.palette.size();
}

double between(double start, double end, double t)
{
    return start + (end - start) * t;
}

// The colour at t (0 < t < 1) of a ramp between two colours.
class Ramp {
public:
    Ramp(NextColour start, NextColour end, SpreadModel model)
        : m_model(model)
    {
        if (model == SpreadModel::rgb) {
            const auto s = start.unit(), e = end.unit();
            m_start = { s.red, s.green, s.blue };
            m_end = { e.red, e.green, e.blue };
            return;
        }
        const auto s = start.hsv(), e = end.hsv();
        // The hue goes the short way round; exactly opposite hues go downwards.
        double d = e.hue - s.hue;
        // From hue 350 to hue 10 the difference is -340, which becomes 20, so the ramp climbs
        // through 360 instead of falling through 180.
        while (d >= 180)
            d -= 360;
        while (d < -180)
            d += 360;
        m_start = { s.hue, s.saturation, s.value };
        // The end hue stays unwrapped so that mixing is a straight line: 350 to 10 is held as 350
        // to 370, and fromHue() can be handed 360 at the middle.
        m_end = { s.hue + d, e.saturation, e.value };
    }

    NextColour at(double t) const
    {
        const double a = between(m_start[0], m_end[0], t);
        const double b = between(m_start[1], m_end[1], t);
        const double c = between(m_start[2], m_end[2], t);
        return m_model == SpreadModel::rgb ? NextColour::fromUnitRed(a, b, c) : NextColour::fromHue(a, b, c);
    }

private:
    SpreadModel m_model;
    std::array<double, 3> m_start {};
    std::array<double, 3> m_end {};
};

} // namespace

std::span<const SpreadModel> SpreadModel::allCases()
{
    return modelNames.allCases();
}

std::optional<SpreadModel> SpreadModel::fromRawValue(std::string_view raw)
{
    return modelNames.find(raw);
}

std::string_view SpreadModel::rawValue() const
{
    return modelNames.name(*this);
}

void copyPaletteEntry(PixelDocument& document, uint8_t source, uint8_t destination)
{
    if (editable(document, source) && editable(document, destination))
        document.setPaletteColour(document.palette[source], destination);
}

void exchangePaletteEntries(PixelDocument& document, uint8_t first, uint8_t second)
{
    if (!editable(document, first) || !editable(document, second))
        return;
    // Kept by value, because the next line overwrites this entry.
    const NextColour firstColour = document.palette[first];
    document.setPaletteColour(document.palette[second], first);
    document.setPaletteColour(firstColour, second);
}

void spreadPalette(PixelDocument& document, uint8_t from, uint8_t to, SpreadModel model)
{
    if (!editable(document, from) || !editable(document, to) || from == to)
        return;
    // std::minmax returns references, here to the two parameters, which live until the function
    // returns.
    const auto [lo, hi] = std::minmax(from, to);
    const int n = hi - lo;
    const Ramp ramp(document.palette[lo], document.palette[hi], model);
    // Indices 2 and 6 give n = 4 and write entries 3, 4 and 5 at t = 0.25, 0.5 and 0.75;
    // neighbouring indices write nothing.
    for (int i = 1; i < n; ++i)
        document.palette[size_t(lo + i)] = ramp.at(double(i) / n);
}

void clearPalette(PixelDocument& document, NextColour to)
{
    if (document.format.mode.hasEditablePalette())
        std::ranges::fill(document.palette, to);
}

} // namespace pixmoor
