/*
 * Expands colour ramps into lists of indices and uses them to step colours. Cycling and shading
 * both take the first usable ramp that holds a colour, through rampContaining(), but cycling wraps
 * round its ends while shading stops there. A colour in no usable ramp is left unchanged.
 */
#include "paint/ColourRamp.hpp"

#include "document/Json.hpp"

#include <algorithm>

namespace pixmoor {

std::vector<ColourRamp> ColourRamp::defaultRamps()
{
    return std::vector<ColourRamp>(standardCount, ColourRamp { 0, 7, false });
}

std::vector<ColourRamp> ColourRamp::defaultRamps(int64_t limit)
{
    // A limit of 4 ends the ramps at 3, a limit of 16 at 7, and a limit of 1 or less at 0.
    const auto last = static_cast<uint8_t>(std::clamp<int64_t>(limit - 1, 0, 7));
    return std::vector<ColourRamp>(standardCount, ColourRamp { 0, last, false });
}

std::vector<uint8_t> ColourRamp::colours(int64_t limit) const
{
    // A ramp with either end at or above the limit counts as empty; it is not shortened to fit.
    if (!enabled || first >= limit || last >= limit)
        return {};
    std::vector<uint8_t> result;
    // Ramps may run downwards: 5 to 2 gives 5, 4, 3, 2. The counter is an int and the end is
    // tested after each push, so a ramp ending at 0 or 255 does not wrap.
    int step = last >= first ? 1 : -1;
    result.reserve(static_cast<size_t>((last - first) * step + 1));
    for (int c = first;; c += step) {
        result.push_back(static_cast<uint8_t>(c));
        if (c == last)
            break;
    }
    return result;
}

std::vector<uint8_t> rampContaining(std::span<const ColourRamp> ramps, uint8_t colour, int64_t limit)
{
    for (const auto& ramp : ramps) {
        auto colours = ramp.colours(limit);
        if (std::ranges::find(colours, colour) != colours.end())
            return colours;
    }
    return {};
}

namespace {

// Position of the first occurrence of colour in ramp, or -1.
int64_t positionIn(const std::vector<uint8_t>& ramp, uint8_t colour)
{
    auto it = std::ranges::find(ramp, colour);
    return it == ramp.end() ? -1 : static_cast<int64_t>(it - ramp.begin());
}

} // namespace

uint8_t cycledColour(std::span<const ColourRamp> ramps, bool reverse, uint8_t colour, int64_t phase, int64_t limit)
{
    auto ramp = rampContaining(ramps, colour, limit);
    int64_t i = positionIn(ramp, colour);
    if (i < 0)
        return colour;
    auto n = static_cast<int64_t>(ramp.size());
    // Reduce the phase first so that neither the negation nor the sum can overflow.
    int64_t step = phase % n;
    if (reverse)
        step = -step;
    // In the ramp 2 to 5, colour 4 is at i = 2: phase 3 gives place 1, colour 3, and reversed it
    // gives -1, brought back to place 3, colour 5.
    int64_t j = ((i + step) % n + n) % n;
    return ramp[static_cast<size_t>(j)];
}

uint8_t shadedColour(std::span<const ColourRamp> ramps, bool reverse, uint8_t colour, uint8_t foreground, int64_t limit)
{
    return shadedColours(ramps, reverse, foreground, limit)[colour];
}

std::array<uint8_t, 256> shadedColours(
    std::span<const ColourRamp> ramps, bool reverse, uint8_t foreground, int64_t limit)
{
    std::array<uint8_t, 256> shaded;
    for (size_t c = 0; c < shaded.size(); ++c)
        shaded[c] = uint8_t(c);
    // The foreground picks the ramp, so colours outside that ramp keep their own value even if
    // another ramp holds them. Without a ramp, `last` is -1 and the loop does not run.
    const auto ramp = rampContaining(ramps, foreground, limit);
    const auto last = static_cast<int64_t>(ramp.size()) - 1;
    // Backwards, so that a colour listed twice steps from its first place.
    for (int64_t i = last; i >= 0; --i)
        shaded[ramp[size_t(i)]] = ramp[size_t(std::clamp<int64_t>(reverse ? i - 1 : i + 1, 0, last))];
    return shaded;
}

void to_json(nlohmann::json& json, const ColourRamp& ramp)
{
    // Key by key, in place: no temporary the library's destructor would free.
    json = nlohmann::json::object();
    json["first"] = ramp.first;
    json["last"] = ramp.last;
    json["enabled"] = ramp.enabled;
}

void from_json(const nlohmann::json& json, ColourRamp& ramp)
{
    ramp.first = static_cast<uint8_t>(json::integerAt(json, "first", 0, 255));
    ramp.last = static_cast<uint8_t>(json::integerAt(json, "last", 0, 255));
    ramp.enabled = json::booleanAt(json, "enabled");
}

} // namespace pixmoor
