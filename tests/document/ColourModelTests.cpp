/*
 * Checks the conversions between 9-bit colours, with three channels of levels 0 to 7, and the RGB,
 * HSV and CMYK models in floating point. Tables fix chosen values in each direction, including
 * ties, greys and out-of-range input, and a last test sends all 512 colours through each model and
 * back. The ways back to a colour end in rounding to levels, which absorbs the small errors of the
 * fractions.
 */
#include "document/ColourModel.hpp"

#include "document/NextColourPrinting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace pixmoor;

namespace {

// Every 9-bit colour, red slowest.
std::vector<NextColour> allColours()
{
    std::vector<NextColour> colours;
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 8; ++b)
                colours.emplace_back(r, g, b);
    return colours;
}

} // namespace

TEST(ColourModel, CasesAndRawValues)
{
    // An assertion that stops the test, since the lines below index the list.
    ASSERT_EQ(ColourModel::allCases().size(), 3u);
    EXPECT_EQ(ColourModel::allCases()[0], ColourModel::rgb);
    EXPECT_EQ(ColourModel::allCases()[1], ColourModel::hsv);
    EXPECT_EQ(ColourModel::allCases()[2], ColourModel::cmyk);
    for (ColourModel model : ColourModel::allCases())
        EXPECT_EQ(ColourModel::fromRawValue(model.rawValue()), model);
    EXPECT_EQ(ColourModel(ColourModel::cmyk).rawValue(), "CMYK");
    // Matching is case-sensitive: the raw values are accepted just as they are spelt.
    EXPECT_FALSE(ColourModel::fromRawValue("rgb"));
}

TEST(ColourModel, QuantisingRoundsHalvesUpAndHoldsToTheLevels)
{
    // 0.5 × 7 = 3.5 goes up to 4, and 0.49 × 7 = 3.43 goes down to 3.
    EXPECT_EQ(quantisedLevel(0.5), 4);
    EXPECT_EQ(quantisedLevel(0.49), 3);
    EXPECT_EQ(quantisedLevel(1.7), 7);
    EXPECT_EQ(quantisedLevel(-0.2), 0);
    // NaN fails every ordered comparison, so limiting by comparisons alone may let it through to
    // an integer conversion; it has to end as level 0. Infinities go to the nearest end.
    EXPECT_EQ(quantisedLevel(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(quantisedLevel(std::numeric_limits<double>::infinity()), 7);
    EXPECT_EQ(quantisedLevel(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(NextColour::fromUnitRed(1.5, -1, std::numeric_limits<double>::quiet_NaN()), NextColour(7, 0, 0));
}

struct HSVCase {
    NextColour colour;
    double hue, saturation, value;
};

// Prints the colour alone, which is the input; the expected numbers appear in the failed
// comparison.
void PrintTo(const HSVCase& c, std::ostream* os)
{
    PrintTo(c.colour, os);
}

class ColourToHSV : public testing::TestWithParam<HSVCase> { };

TEST_P(ColourToHSV, MatchesTheTable)
{
    const auto c = GetParam();
    const auto hsv = c.colour.hsv();
    // Sevenths have no exact binary value, hence the tolerance.
    EXPECT_NEAR(hsv.hue, c.hue, 1e-9) << testing::PrintToString(c.colour);
    EXPECT_NEAR(hsv.saturation, c.saturation, 1e-9) << testing::PrintToString(c.colour);
    EXPECT_NEAR(hsv.value, c.value, 1e-9) << testing::PrintToString(c.colour);
}

// Greys have no hue and black would divide 0 by 0 for its saturation, so both are set to 0. For {
// 2, 4, 6 } blue is the maximum and the spread is 4: hue (4 + (2 - 4) / 4) × 60 = 210, saturation
// 4 / 6, value 6 / 7.
INSTANTIATE_TEST_SUITE_P(Table, ColourToHSV,
    testing::Values(HSVCase { { 0, 0, 0 }, 0, 0, 0 }, HSVCase { { 7, 7, 7 }, 0, 0, 1 },
        HSVCase { { 4, 4, 4 }, 0, 0, 4 / 7.0 }, HSVCase { { 7, 0, 0 }, 0, 1, 1 }, HSVCase { { 0, 7, 0 }, 120, 1, 1 },
        HSVCase { { 0, 0, 7 }, 240, 1, 1 }, HSVCase { { 7, 0, 7 }, 300, 1, 1 }, HSVCase { { 7, 7, 0 }, 60, 1, 1 },
        HSVCase { { 0, 7, 7 }, 180, 1, 1 },
        // Ties: red and green both at the maximum go to red.
        HSVCase { { 7, 7, 3 }, 60, 4 / 7.0, 1 },
        // A red maximum with blue above green: a negative sector wraps to 330°.
        HSVCase { { 6, 0, 3 }, 330, 1, 6 / 7.0 }, HSVCase { { 2, 4, 6 }, 210, 4 / 6.0, 6 / 7.0 }));

struct FromHSVCase {
    double hue, saturation, value;
    NextColour colour;
};

// Prints the three inputs; the colour is the expected result and shows in the comparison.
void PrintTo(const FromHSVCase& c, std::ostream* os)
{
    *os << c.hue << "°, " << c.saturation << ", " << c.value;
}

class HSVToColour : public testing::TestWithParam<FromHSVCase> { };

TEST_P(HSVToColour, MatchesTheTable)
{
    const auto c = GetParam();
    EXPECT_EQ(NextColour::fromHue(c.hue, c.saturation, c.value), c.colour) << testing::PrintToString(c);
}

// Hues wrap by whole turns: 420 is 60 and -30 is 330. At 30° green is halfway, and 3.5 rounds up
// to 4. A saturation of 2 makes green and blue 1 - 2 = -1, held to level 0, while -1 makes them 2,
// held to 7, so that row is white.
INSTANTIATE_TEST_SUITE_P(Table, HSVToColour,
    testing::Values(FromHSVCase { 60, 1, 1, { 7, 7, 0 } }, FromHSVCase { 420, 1, 1, { 7, 7, 0 } },
        FromHSVCase { -60, 1, 1, { 7, 0, 7 } }, FromHSVCase { 30, 1, 1, { 7, 4, 0 } },
        FromHSVCase { 0, 1, 1, { 7, 0, 0 } }, FromHSVCase { 360, 1, 1, { 7, 0, 0 } },
        FromHSVCase { -30, 1, 1, { 7, 0, 4 } }, FromHSVCase { 120, 1, 1, { 0, 7, 0 } },
        FromHSVCase { 180, 1, 1, { 0, 7, 7 } }, FromHSVCase { 240, 1, 1, { 0, 0, 7 } },
        FromHSVCase { 270, 1, 1, { 4, 0, 7 } }, FromHSVCase { -720.5, 0, 0.5, { 4, 4, 4 } },
        FromHSVCase { 0, 0, 1, { 7, 7, 7 } },
        // Out-of-range saturation and value are not clamped first; the levels are.
        FromHSVCase { 0, 2, 1, { 7, 0, 0 } }, FromHSVCase { 120, 1, 2, { 0, 7, 0 } },
        FromHSVCase { 0, -1, 1, { 7, 7, 7 } }));

TEST(ColourModel, NonFiniteHueIsTakenAsRed)
{
    // Neither value can be wrapped into a turn, so hue 0 stands in and the result is still a
    // definite colour.
    EXPECT_EQ(NextColour::fromHue(std::numeric_limits<double>::quiet_NaN(), 1, 1), NextColour(7, 0, 0));
    EXPECT_EQ(NextColour::fromHue(std::numeric_limits<double>::infinity(), 1, 1), NextColour(7, 0, 0));
}

struct CMYKCase {
    NextColour colour;
    double cyan, magenta, yellow, black;
};

void PrintTo(const CMYKCase& c, std::ostream* os)
{
    PrintTo(c.colour, os);
}

class ColourToCMYK : public testing::TestWithParam<CMYKCase> { };

TEST_P(ColourToCMYK, MatchesTheTable)
{
    const auto c = GetParam();
    const auto cmyk = c.colour.cmyk();
    EXPECT_NEAR(cmyk.cyan, c.cyan, 1e-9) << testing::PrintToString(c.colour);
    EXPECT_NEAR(cmyk.magenta, c.magenta, 1e-9) << testing::PrintToString(c.colour);
    EXPECT_NEAR(cmyk.yellow, c.yellow, 1e-9) << testing::PrintToString(c.colour);
    EXPECT_NEAR(cmyk.black, c.black, 1e-9) << testing::PrintToString(c.colour);
}

// Black is 1 minus the largest channel, and the inks are measured against that channel. For { 0,
// 2, 4 } black is 3 / 7, cyan (4 - 0) / 4 = 1 and magenta (4 - 2) / 4 = 0.5. Pure black would
// divide by 0, so its inks are 0.
INSTANTIATE_TEST_SUITE_P(Table, ColourToCMYK,
    testing::Values(CMYKCase { { 0, 0, 0 }, 0, 0, 0, 1 }, CMYKCase { { 7, 7, 7 }, 0, 0, 0, 0 },
        CMYKCase { { 7, 0, 0 }, 0, 1, 1, 0 }, CMYKCase { { 0, 7, 7 }, 1, 0, 0, 0 },
        CMYKCase { { 3, 3, 3 }, 0, 0, 0, 4 / 7.0 }, CMYKCase { { 0, 2, 4 }, 1, 0.5, 0, 3 / 7.0 }));

TEST(ColourModel, CMYKToColour)
{
    EXPECT_EQ(NextColour::fromCyan(0, 0, 0, 0.5), NextColour(4, 4, 4));
    EXPECT_EQ(NextColour::fromCyan(0, 0, 0, 0), NextColour(7, 7, 7));
    EXPECT_EQ(NextColour::fromCyan(0, 0, 0, 1), NextColour(0, 0, 0));
    EXPECT_EQ(NextColour::fromCyan(1, 0, 1, 0), NextColour(0, 7, 0));
    // Inks are not limited beforehand: red is 1 + 1 = 2, held to 7, green is 1 - 2 = -1, held to
    // 0, and blue is 0.5, which rounds up to 4.
    EXPECT_EQ(NextColour::fromCyan(-1, 2, 0.5, 0), NextColour(7, 0, 4));
}

TEST(ColourModel, EveryColourRoundTripsThroughEachModel)
{
    for (NextColour colour : allColours()) {
        const auto unit = colour.unit();
        EXPECT_EQ(NextColour::fromUnitRed(unit.red, unit.green, unit.blue), colour) << testing::PrintToString(colour);
        const auto hsv = colour.hsv();
        EXPECT_GE(hsv.hue, 0) << testing::PrintToString(colour);
        // 360 is excluded, so red has one hue, 0, although fromHue also accepts 360.
        EXPECT_LT(hsv.hue, 360) << testing::PrintToString(colour);
        // The result must match exactly: the error would have to reach half a level, 1 / 14, to
        // change it.
        EXPECT_EQ(NextColour::fromHue(hsv.hue, hsv.saturation, hsv.value), colour) << testing::PrintToString(colour);
        const auto cmyk = colour.cmyk();
        EXPECT_EQ(NextColour::fromCyan(cmyk.cyan, cmyk.magenta, cmyk.yellow, cmyk.black), colour)
            << testing::PrintToString(colour);
    }
}
