#pragma once

#include "document/TargetMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pixmoor {

// A short run of consecutive colours along which the shade and cycle painting
// modes step and within which blending stays. The colours are palette indices,
// or INK/PAPER colour numbers 0...7 in the attribute modes.
struct ColourRamp {
    uint8_t first = 0;
    // May be below `first`: the run then counts down.
    uint8_t last = 7;
    // A disabled ramp takes part in nothing.
    bool enabled = false;

    // The number of ramps every paint setting and stored option carries.
    static constexpr size_t standardCount = 6;

    ColourRamp() = default;
    constexpr ColourRamp(uint8_t first, uint8_t last, bool enabled)
        : first(first)
        , last(last)
        , enabled(enabled)
    {
    }

    // The six default ramps: 0...7, all disabled.
    static std::vector<ColourRamp> defaultRamps();
    // The six default ramps fitted to `limit` colours (rampLimit of a mode):
    // 0...7, or 0 to the last colour where there are fewer, all disabled.
    static std::vector<ColourRamp> defaultRamps(int64_t limit);

    // The run's colours from `first` to `last`; empty when disabled or when either
    // end is at or above `limit` (such a ramp is treated as empty, never clamped).
    std::vector<uint8_t> colours(int64_t limit) const;

    friend bool operator==(const ColourRamp&, const ColourRamp&) = default;
};

// How many colours a ramp may address in a mode: 8 INK/PAPER numbers in the
// attribute modes, the mode's palette size otherwise.
constexpr int64_t rampLimit(TargetMode mode)
{
    return mode.usesAttributes() ? 8 : mode.colourCount();
}

// The colours of the first ramp, in array order, whose colours contain `colour`;
// empty when none does.
std::vector<uint8_t> rampContaining(std::span<const ColourRamp> ramps, uint8_t colour, int64_t limit);

// `colour` stepped `phase` places along its own ramp, wrapping at the ends
// (backwards when `reverse`); unchanged when no ramp holds it.
uint8_t cycledColour(std::span<const ColourRamp> ramps, bool reverse, uint8_t colour, int64_t phase, int64_t limit);

// `colour` stepped one place along the ramp of `foreground` (backwards when
// `reverse`), stopping at the ends; unchanged when that ramp does not hold it.
uint8_t shadedColour(
    std::span<const ColourRamp> ramps, bool reverse, uint8_t colour, uint8_t foreground, int64_t limit);
// shadedColour() of every colour 0...255 at once, for painters that shade many
// pixels with one foreground: the ramp is looked up once, not per pixel.
std::array<uint8_t, 256> shadedColours(
    std::span<const ColourRamp> ramps, bool reverse, uint8_t foreground, int64_t limit);

void to_json(nlohmann::json& json, const ColourRamp& ramp);
// All three keys are required; "first" and "last" must be integers 0...255.
void from_json(const nlohmann::json& json, ColourRamp& ramp);

} // namespace pixmoor
