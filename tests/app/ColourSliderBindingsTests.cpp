/*
 * Checks the link between a stored colour and the sliders that edit it, in both directions. One
 * table feeds colours to channelValue and compares the figure a slider shows; a second sends a
 * slider value through a ChannelBinding and compares the colour it leaves behind. The bindings
 * hold no colour of their own here: their read and write callbacks work on a local variable of the
 * test, so a later read must see what was last put there.
 */
#include "app/shell/ColourSliderBindings.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pixmoor {
namespace {

struct ShownCase {
    NextColour colour;
    ColourChannel channel;
    // Hue is in degrees, red and green are levels as stored, blue is a position in the level list,
    // and the other channels are fractions from 0 to 1.
    double shown;
};

class ChannelShown : public ::testing::TestWithParam<ShownCase> { };

TEST_P(ChannelShown, SliderShowsTheChannelOfTheColour)
{
    const ShownCase& c = GetParam();
    // Apart from 0, no level equals its position (4 is at 2, 7 is at 3), so a mix-up of the two
    // fails the blue rows.
    const std::vector<int64_t> blueLevels { 0, 2, 4, 7 };
    EXPECT_NEAR(channelValue(c.channel, c.colour, blueLevels), c.shown, 0.005);
}

// (7,3,0): R 7, G 3, B 0; H 25.7°, S 100 %, V 100 %; C 0, M 57 %, Y 100 %, K 0.
INSTANTIATE_TEST_SUITE_P(Table, ChannelShown,
    ::testing::Values(ShownCase { { 7, 3, 0 }, ColourChannel::red, 7 },
        ShownCase { { 7, 3, 0 }, ColourChannel::green, 3 }, ShownCase { { 7, 3, 0 }, ColourChannel::blue, 0 },
        ShownCase { { 7, 3, 0 }, ColourChannel::hue, 180.0 / 7 },
        ShownCase { { 7, 3, 0 }, ColourChannel::saturation, 1 }, ShownCase { { 7, 3, 0 }, ColourChannel::value, 1 },
        ShownCase { { 7, 3, 0 }, ColourChannel::cyan, 0 }, ShownCase { { 7, 3, 0 }, ColourChannel::magenta, 4.0 / 7 },
        ShownCase { { 7, 3, 0 }, ColourChannel::yellow, 1 }, ShownCase { { 7, 3, 0 }, ColourChannel::black, 0 },
        // Blue is a position among the offered levels; a level not offered shows 0.
        ShownCase { { 0, 0, 7 }, ColourChannel::blue, 3 }, ShownCase { { 0, 0, 4 }, ColourChannel::blue, 2 },
        ShownCase { { 0, 0, 5 }, ColourChannel::blue, 0 }, ShownCase { { 0, 0, 0 }, ColourChannel::black, 1 },
        ShownCase { { 3, 3, 3 }, ColourChannel::saturation, 0 }));

// The fraction is cut off, not rounded: hue 180/7 = 25.71 gives 25, where rounding would give 26.
TEST(ChannelShownFigures, MatchTheRoundedFiguresOfTheSliders)
{
    const NextColour orange { 7, 3, 0 };
    EXPECT_EQ(std::trunc(channelValue(ColourChannel::hue, orange)), 25);
    EXPECT_EQ(std::trunc(100 * channelValue(ColourChannel::magenta, orange)), 57);
}

struct StoredCase {
    NextColour colour;
    ColourChannel channel;
    double value;
    NextColour stored;
};

class ChannelStored : public ::testing::TestWithParam<StoredCase> { };

TEST_P(ChannelStored, NewSliderValueStoresTheNearestColour)
{
    const StoredCase& c = GetParam();
    NextColour colour = c.colour;
    // Counts reads because one set must work from a single reading of the colour; the red and blue
    // rows, which change nothing, are held to it too.
    int reads = 0;
    const ChannelBinding binding = channelBinding(
        c.channel,
        [&] {
            ++reads;
            return colour;
        },
        [&](NextColour made) { colour = made; });
    binding.set(c.value);
    EXPECT_EQ(colour, c.stored);
    EXPECT_EQ(reads, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ChannelStored,
    ::testing::Values(
        // Hue across a grey keeps it grey: saturation comes from the stored colour.
        StoredCase { { 3, 3, 3 }, ColourChannel::hue, 120, { 3, 3, 3 } },
        StoredCase { { 7, 0, 0 }, ColourChannel::hue, 120, { 0, 7, 0 } },
        StoredCase { { 7, 0, 0 }, ColourChannel::hue, 240, { 0, 0, 7 } },
        // Saturation 0 is a grey of the present value.
        StoredCase { { 7, 3, 0 }, ColourChannel::saturation, 0, { 7, 7, 7 } },
        StoredCase { { 7, 3, 0 }, ColourChannel::value, 0, { 0, 0, 0 } },
        // Black 1 is black whatever the rest.
        StoredCase { { 7, 3, 0 }, ColourChannel::black, 1, { 0, 0, 0 } },
        StoredCase { { 2, 5, 6 }, ColourChannel::black, 1, { 0, 0, 0 } },
        StoredCase { { 7, 7, 7 }, ColourChannel::cyan, 1, { 0, 7, 7 } },
        StoredCase { { 7, 7, 7 }, ColourChannel::yellow, 1, { 7, 7, 0 } },
        StoredCase { { 7, 3, 0 }, ColourChannel::magenta, 0, { 7, 7, 0 } },
        // R, G and B are stored by the colour popup, not here.
        StoredCase { { 7, 3, 0 }, ColourChannel::red, 2, { 7, 3, 0 } },
        StoredCase { { 7, 3, 0 }, ColourChannel::blue, 1, { 7, 3, 0 } }));

TEST(ChannelBindingTest, ReadsTheColourAfreshOnEveryRead)
{
    NextColour colour { 7, 0, 0 };
    const ChannelBinding hue = channelBinding(
        ColourChannel::hue, [&] { return colour; }, [&](NextColour c) { colour = c; });
    EXPECT_NEAR(hue.get(), 0, 1e-9);
    colour = NextColour { 0, 7, 0 };
    EXPECT_NEAR(hue.get(), 120, 1e-9);
    // Only reads are tested here, so the write callback is empty. With two levels offered, blue 7
    // is position 1.
    const ChannelBinding blue = channelBinding(
        ColourChannel::blue, [&] { return colour; }, [](NextColour) {}, { 0, 7 });
    EXPECT_EQ(blue.get(), 0);
    colour = NextColour { 0, 0, 7 };
    EXPECT_EQ(blue.get(), 1);
}

} // namespace
} // namespace pixmoor
