/*
 * Ties a slider to one channel of a colour held elsewhere. channelBinding() makes a getter and a
 * setter that both fetch the colour when called, so no copy of it can go stale. The setter
 * replaces one HSV or CMYK channel and passes on the rebuilt colour; for red, green and blue it
 * passes on nothing.
 */
#include "app/shell/ColourSliderBindings.hpp"

#include "document/ColourModel.hpp"

#include <algorithm>

namespace pixmoor {

double channelValue(ColourChannel channel, NextColour colour, const std::vector<int64_t>& blueLevels)
{
    const NextColour::HSV hsv = colour.hsv();
    const NextColour::CMYK cmyk = colour.cmyk();
    switch (channel) {
    case ColourChannel::red: return colour.red();
    case ColourChannel::green: return colour.green();
    case ColourChannel::blue: {
        // Blue reads as its position in the list of levels, not as its own value: with levels 0,
        // 36 and 73, a blue of 73 gives 2. A blue that is not listed gives 0, the same as the
        // first level.
        const auto found = std::find(blueLevels.begin(), blueLevels.end(), int64_t(colour.blue()));
        return found == blueLevels.end() ? 0 : double(found - blueLevels.begin());
    }
    case ColourChannel::hue: return hsv.hue;
    case ColourChannel::saturation: return hsv.saturation;
    case ColourChannel::value: return hsv.value;
    case ColourChannel::cyan: return cmyk.cyan;
    case ColourChannel::magenta: return cmyk.magenta;
    case ColourChannel::yellow: return cmyk.yellow;
    case ColourChannel::black: return cmyk.black;
    }
    return 0;
}

std::optional<NextColour> colourWithChannel(ColourChannel channel, NextColour colour, double v)
{
    // Starting from the present colour keeps the other channels: a new hue goes with the old
    // saturation and value.
    NextColour::HSV hsv = colour.hsv();
    NextColour::CMYK cmyk = colour.cmyk();
    switch (channel) {
    case ColourChannel::red:
    case ColourChannel::green:
    case ColourChannel::blue: return std::nullopt;
    case ColourChannel::hue: hsv.hue = v; break;
    case ColourChannel::saturation: hsv.saturation = v; break;
    case ColourChannel::value: hsv.value = v; break;
    case ColourChannel::cyan: cmyk.cyan = v; break;
    case ColourChannel::magenta: cmyk.magenta = v; break;
    case ColourChannel::yellow: cmyk.yellow = v; break;
    case ColourChannel::black: cmyk.black = v; break;
    }
    // The RGB channels have already returned, so whatever is not HSV here is CMYK.
    if (channel == ColourChannel::hue || channel == ColourChannel::saturation || channel == ColourChannel::value)
        return NextColour::fromHue(hsv.hue, hsv.saturation, hsv.value);
    return NextColour::fromCyan(cmyk.cyan, cmyk.magenta, cmyk.yellow, cmyk.black);
}

ChannelBinding channelBinding(ColourChannel channel, std::function<NextColour()> colour,
    std::function<void(NextColour)> setColour, std::vector<int64_t> blueLevels)
{
    ChannelBinding binding;
    // The getter copies the colour function and has to be made first, because the setter below
    // moves it away.
    binding.get
        = [channel, colour, blueLevels = std::move(blueLevels)] { return channelValue(channel, colour(), blueLevels); };
    binding.set = [channel, colour = std::move(colour), setColour = std::move(setColour)](double v) {
        // An empty result means setColour is not called.
        if (const auto made = colourWithChannel(channel, colour(), v))
            setColour(*made);
    };
    return binding;
}

} // namespace pixmoor
