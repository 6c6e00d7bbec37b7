/*
 * Checks the palette edits of copying, exchanging, spreading and clearing by running them on a
 * PixelDocument and comparing its palette with a snapshot or with literal colours. Fixed-palette
 * modes and out-of-range indices must leave the palette as it was, while the other cases pin down
 * which entries an edit may touch. Spreads get a table of worked examples, run through one
 * parameterised test, followed by checks of index order and of the full 256-entry range.
 */
#include "paint/PaletteEditing.hpp"

#include "document/NextColourPrinting.hpp"
#include "document/PixelDocument.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace pixmoor;

namespace {

// A 256-colour document whose first entries are the given colours.
PixelDocument withColours(std::vector<NextColour> colours, TargetMode mode = TargetMode::next320)
{
    PixelDocument document(mode);
    // Entries past the given colours keep the mode's default palette. The copy does no bounds
    // check, so the list must not be longer than that palette.
    std::ranges::copy(colours, document.palette.begin());
    return document;
}

std::vector<NextColour> entries(const PixelDocument& document, size_t first, size_t last)
{
    // Both ends are included, hence the + 1. With first one above last the count wraps round to 0
    // and the result is empty.
    const auto span = std::span(document.palette).subspan(first, last - first + 1);
    return { span.begin(), span.end() };
}

} // namespace

TEST(SpreadModel, CasesAndRawValues)
{
    ASSERT_EQ(SpreadModel::allCases().size(), 2u);
    EXPECT_EQ(SpreadModel::allCases()[0].rawValue(), "RGB");
    EXPECT_EQ(SpreadModel::allCases()[1].rawValue(), "HSV");
    EXPECT_EQ(SpreadModel::fromRawValue("HSV"), SpreadModel::hsv);
    EXPECT_FALSE(SpreadModel::fromRawValue("CMYK"));
}

TEST(PaletteEditing, FixedPalettesNeverChange)
{
    for (TargetMode mode : { TargetMode::spectrum, TargetMode::timexHiColour, TargetMode::timexHiRes }) {
        PixelDocument document(mode);
        // Entries 0 and 1 must exist, or the calls below could be refused for their indices and
        // not for the mode.
        ASSERT_GE(document.palette.size(), 2u) << mode.rawValue();
        const auto before = document.palette;
        copyPaletteEntry(document, 0, 1);
        exchangePaletteEntries(document, 0, 1);
        spreadPalette(document, 0, uint8_t(document.palette.size() - 1), SpreadModel::rgb);
        spreadPalette(document, 0, uint8_t(document.palette.size() - 1), SpreadModel::hsv);
        clearPalette(document, NextColour(1, 2, 3));
        EXPECT_EQ(document.palette, before) << mode.rawValue();
    }
}

TEST(PaletteEditing, CopyAndExchangeTouchOnlyTheNamedEntries)
{
    const PixelDocument original = withColours({ { 7, 0, 0 }, { 0, 7, 0 }, { 0, 0, 7 } });

    PixelDocument copied = original;
    copyPaletteEntry(copied, 2, 0);
    // Comparing up to entry 3 takes in one default colour past the three set here, so a write that
    // runs over shows up.
    EXPECT_EQ(entries(copied, 0, 3), entries(withColours({ { 0, 0, 7 }, { 0, 7, 0 }, { 0, 0, 7 } }), 0, 3));
    copied = original;
    copyPaletteEntry(copied, 1, 1);
    EXPECT_EQ(copied.palette, original.palette);

    PixelDocument exchanged = original;
    exchangePaletteEntries(exchanged, 0, 2);
    EXPECT_EQ(entries(exchanged, 0, 3), entries(withColours({ { 0, 0, 7 }, { 0, 7, 0 }, { 7, 0, 0 } }), 0, 3));
    exchanged = original;
    exchangePaletteEntries(exchanged, 1, 1);
    EXPECT_EQ(exchanged.palette, original.palette);
}

TEST(PaletteEditing, IndicesBeyondThePaletteChangeNothing)
{
    // next640 has a 16-entry palette: index 16 is out of range.
    PixelDocument document(TargetMode::next640);
    ASSERT_EQ(document.palette.size(), 16u);
    const auto before = document.palette;
    copyPaletteEntry(document, 16, 0);
    copyPaletteEntry(document, 0, 16);
    exchangePaletteEntries(document, 3, 200);
    // One end is valid and the other is one past the last entry: the whole spread must be dropped,
    // not shortened to the entries that exist.
    spreadPalette(document, 0, 16, SpreadModel::rgb);
    spreadPalette(document, 255, 2, SpreadModel::hsv);
    EXPECT_EQ(document.palette, before);
}

TEST(PaletteEditing, EditsLeavePixelsPriorityAndTransparencyAlone)
{
    PixelDocument document = withColours({ { 7, 0, 0 }, { 0, 7, 0 }, { 0, 0, 7 } });
    document.priorityEntries = { 1, 2 };
    document.transparentIndex = 2;
    // Taken once the priority entries and transparent index are set, so the comparisons run
    // against those values and not the defaults.
    const PixelDocument before = document;
    copyPaletteEntry(document, 0, 1);
    exchangePaletteEntries(document, 1, 2);
    spreadPalette(document, 0, 9, SpreadModel::hsv);
    clearPalette(document, NextColour(3, 3, 3));
    EXPECT_EQ(document.priorityEntries, before.priorityEntries);
    EXPECT_EQ(document.transparentIndex, before.transparentIndex);
    EXPECT_EQ(document.assets, before.assets);
}

TEST(PaletteEditing, ClearSetsEveryEntry)
{
    PixelDocument document(TargetMode::next320);
    ASSERT_EQ(document.palette.size(), 256u);
    clearPalette(document, NextColour(2, 5, 1));
    EXPECT_EQ(document.palette, std::vector<NextColour>(256, NextColour(2, 5, 1)));
}

// One spread example. The start colour goes to the lower index and the end colour to the higher,
// whichever of from and to is larger.
struct SpreadCase {
    std::string name;
    NextColour start;
    NextColour end;
    uint8_t from, to;
    SpreadModel model;
    std::vector<NextColour> expected; // the entries strictly between
};

// GoogleTest finds this by argument-dependent lookup and names the case in failure messages
// instead of dumping its bytes.
void PrintTo(const SpreadCase& c, std::ostream* os)
{
    *os << c.name;
}

class Spread : public testing::TestWithParam<SpreadCase> { };

TEST_P(Spread, FillsTheEntriesBetween)
{
    const auto c = GetParam();
    // std::minmax returns references, which stay valid here because c is a named local copy.
    const auto [lo, hi] = std::minmax(c.from, c.to);
    PixelDocument document(TargetMode::next320);
    document.palette[lo] = c.start;
    document.palette[hi] = c.end;
    const PixelDocument before = document;
    spreadPalette(document, c.from, c.to, c.model);
    // For neighbouring indices such as 1 and 0 this asks for entries 1 to 0, the empty range,
    // which matches an empty expected list.
    EXPECT_EQ(entries(document, lo + 1, hi - 1), c.expected);
    // Both ends and everything outside them stay.
    for (size_t i = 0; i < document.palette.size(); ++i) {
        if (i <= lo || i >= hi) {
            EXPECT_EQ(document.palette[i], before.palette[i]) << "entry " << i;
        }
    }
}

// RGB steps each channel evenly and rounds halves up: red to blue over 0 to 4 gives red 5.25, 3.5,
// 1.75, so 5, 4, 2. HSV takes the shorter way round the hue circle: from 0° back to 240° the steps
// are 330°, 300° and 270°, so the first is 7, 0, 3.5, stored as 7, 0, 4. A grey has no hue and
// counts as 0°, so halfway to green (120°) lies at 60° with half the saturation.
INSTANTIATE_TEST_SUITE_P(Examples, Spread,
    testing::Values(SpreadCase { "greyRamp", { 0, 0, 0 }, { 7, 7, 7 }, 0, 7, SpreadModel::rgb,
                        { { 1, 1, 1 }, { 2, 2, 2 }, { 3, 3, 3 }, { 4, 4, 4 }, { 5, 5, 5 }, { 6, 6, 6 } } },
        SpreadCase { "redToBlueHSVPassesThroughMagenta", { 7, 0, 0 }, { 0, 0, 7 }, 0, 4, SpreadModel::hsv,
            { { 7, 0, 4 }, { 7, 0, 7 }, { 4, 0, 7 } } },
        SpreadCase { "redToBlueRGB", { 7, 0, 0 }, { 0, 0, 7 }, 0, 4, SpreadModel::rgb,
            { { 5, 0, 2 }, { 4, 0, 4 }, { 2, 0, 5 } } },
        SpreadCase { "greyStartsAtHueZero", { 4, 4, 4 }, { 0, 7, 0 }, 0, 4, SpreadModel::hsv,
            { { 5, 4, 4 }, { 6, 6, 3 }, { 4, 6, 2 } } },
        SpreadCase { "indicesGivenHighFirst", { 7, 0, 0 }, { 0, 0, 7 }, 4, 0, SpreadModel::hsv,
            { { 7, 0, 4 }, { 7, 0, 7 }, { 4, 0, 7 } } },
        SpreadCase { "oneBetween", { 0, 0, 0 }, { 6, 6, 6 }, 0, 2, SpreadModel::rgb, { { 3, 3, 3 } } },
        SpreadCase { "nothingBetween", { 0, 0, 0 }, { 7, 7, 7 }, 1, 0, SpreadModel::rgb, {} }),
    [](const auto& info) { return info.param.name; });

TEST(PaletteEditing, SpreadIsTheSameWhicheverIndexComesFirst)
{
    for (SpreadModel model : SpreadModel::allCases()) {
        PixelDocument forwards = withColours({});
        forwards.palette[2] = NextColour(1, 6, 2);
        forwards.palette[10] = NextColour(7, 1, 5);
        PixelDocument backwards = forwards;
        spreadPalette(forwards, 2, 10, model);
        spreadPalette(backwards, 10, 2, model);
        EXPECT_EQ(forwards.palette, backwards.palette) << model.rawValue();
        EXPECT_NE(forwards.palette, withColours({}).palette) << model.rawValue();
    }
}

TEST(PaletteEditing, SpreadAcrossTheWholePalette)
{
    PixelDocument document(TargetMode::next320);
    document.palette[0] = NextColour(0, 0, 0);
    document.palette[255] = NextColour(7, 0, 7);
    spreadPalette(document, 255, 0, SpreadModel::rgb);
    for (int k = 0; k < 256; ++k) {
        // Dividing by 255.0 keeps the fraction: entry 18 gives 0.49 and level 0, entry 19 gives
        // 0.52 and level 1. No entry falls exactly on a half, so the expected values don't depend
        // on how ties round.
        const int level = int(std::lround(k * 7 / 255.0));
        EXPECT_EQ(document.palette[size_t(k)], NextColour(level, 0, level)) << "entry " << k;
    }
}
