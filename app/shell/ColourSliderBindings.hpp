#pragma once

#include "document/NextColour.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pixmoor {

// The channels of the colour sliders: R, G, B; H, S, V; C, M, Y, K.
enum class ColourChannel : uint8_t { red, green, blue, hue, saturation, value, cyan, magenta, yellow, black };

// What a channel's slider shows for a colour: the level for R and G; for B the
// position of the colour's blue among `blueLevels` (0 when it is not there);
// hue in degrees; the rest as unit values.
double channelValue(ColourChannel channel, NextColour colour, const std::vector<int64_t>& blueLevels = {});

// The colour an H, S, V, C, M, Y or K slider stores for the value `v`: the
// colour's other components, read from `colour` now, with this one replaced,
// made into the nearest 9-bit colour. None for R, G and B, which the colour
// popup stores itself.
std::optional<NextColour> colourWithChannel(ColourChannel channel, NextColour colour, double v);

// A slider's two-way binding over a colour's get and set pair. The getter is
// called afresh on every read and change; nothing is cached, so components
// left alone are always recomputed from the stored 9-bit colour.
struct ChannelBinding {
    std::function<double()> get;
    std::function<void(double)> set;
};
ChannelBinding channelBinding(ColourChannel channel, std::function<NextColour()> colour,
    std::function<void(NextColour)> setColour, std::vector<int64_t> blueLevels = {});

} // namespace pixmoor
