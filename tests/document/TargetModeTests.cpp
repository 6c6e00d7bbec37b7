/*
 * Pins down the constants of the target modes, the rules that canvas formats derive from them, and
 * the machines that display them. Expected values are written out as literals, so changing a
 * mode's cell size, title or defaults fails the line that names it. Properties that must hold for
 * the whole set are checked in loops over TargetMode::allCases(), which take in a new mode by
 * themselves, whereas the literal counts of modes have to be edited by hand. The last test carries
 * a format through JSON and back, then checks which error each kind of bad input gives. The tests
 * share no state and can run in any order.
 */
#include "document/CanvasFormat.hpp"
#include "document/Json.hpp"
#include "document/Machine.hpp"
#include "document/TargetMode.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace pixmoor;

// One row of the validity table: a canvas size in a mode, and whether isValid() must accept it.
struct SizeCase {
    TargetMode mode;
    int64_t width, height;
    bool valid;
};

class CanvasValidity : public testing::TestWithParam<SizeCase> {};

// Runs once per row. The half-width flag is held at false, so the table says nothing about its
// effect on validity.
TEST_P(CanvasValidity, FollowsTheModesAlignment)
{
    auto c = GetParam();
    EXPECT_EQ(CanvasFormat(c.mode, c.width, c.height, false).isValid(), c.valid)
        << c.mode.rawValue() << " " << c.width << "x" << c.height;
}

// The rejected rows each break one multiple: 190 = 23 * 8 + 6 and 250 = 31 * 8 + 2 miss 8, 24
// misses the 16 of a sprite, and 12 misses the 8 of a tile. timexHiColour accepts a height of 191
// because its cells are one pixel high.
INSTANTIATE_TEST_SUITE_P(Table, CanvasValidity,
    testing::Values(SizeCase {TargetMode::spectrum, 256, 192, true}, SizeCase {TargetMode::spectrum, 256, 190, false},
        SizeCase {TargetMode::timexHiColour, 256, 191, true}, SizeCase {TargetMode::timexHiColour, 250, 192, false},
        SizeCase {TargetMode::sprites8, 16, 24, false}, SizeCase {TargetMode::tiles4, 8, 12, false},
        SizeCase {TargetMode::next320, 317, 255, true}, SizeCase {TargetMode::timexHiRes, 1, 1, true},
        SizeCase {TargetMode::sprites4, 32, 16, true}));

TEST(CanvasFormat, RangeLimitsHoldInEveryMode)
{
    // The other side is 16 and the upper limit 4096, both multiples of 8 and 16, so alignment
    // cannot cause a rejection here and only the range 1 to 4096 is tested.
    for (TargetMode mode : TargetMode::allCases()) {
        EXPECT_FALSE(CanvasFormat(mode, 0, 16, false).isValid()) << mode.rawValue();
        EXPECT_FALSE(CanvasFormat(mode, 16, 0, false).isValid()) << mode.rawValue();
        EXPECT_FALSE(CanvasFormat(mode, 4097, 16, false).isValid()) << mode.rawValue();
        EXPECT_FALSE(CanvasFormat(mode, 16, 4097, false).isValid()) << mode.rawValue();
        EXPECT_TRUE(CanvasFormat(mode, 4096, 4096, false).isValid()) << mode.rawValue();
        // The default size of every mode is valid.
        EXPECT_TRUE(CanvasFormat::make(mode, std::nullopt, std::nullopt, false).isValid()) << mode.rawValue();
    }
}

TEST(CanvasFormat, CellCountsAndIndices)
{
    // In next320 the count stays 768 even for a single pixel, so it must not be worked out from
    // the canvas size.
    EXPECT_EQ(CanvasFormat(TargetMode::next320, 320, 256, false).cellCount(), 768);
    EXPECT_EQ(CanvasFormat(TargetMode::next320, 1, 1, false).cellCount(), 768);
    // 256 / 8 = 32 columns times 192 one-pixel rows gives 6144; spectrum has 192 / 8 = 24 rows,
    // hence 768.
    EXPECT_EQ(CanvasFormat(TargetMode::timexHiColour, 256, 192, false).cellCount(), 6144);
    EXPECT_EQ(CanvasFormat(TargetMode::spectrum, 256, 192, false).cellCount(), 768);
    EXPECT_EQ(CanvasFormat(TargetMode::sprites4, 16, 16, false).cellCount(), 1);
    EXPECT_EQ(CanvasFormat(TargetMode::sprites4, 32, 16, false).cellCount(), 2);
    EXPECT_EQ(CanvasFormat(TargetMode::tiles4, 64, 32, false).cellCount(), 32);
    // Column 9 / 8 = 1 and row 17 / 8 = 2, both rounded down, so the index is 2 * 32 + 1 = 65.
    EXPECT_EQ(CanvasFormat(TargetMode::spectrum, 256, 192, false).cellIndex({9, 17}), 65);
    EXPECT_EQ(CanvasFormat(TargetMode::timexHiColour, 256, 192, false).cellIndex({9, 17}), 17 * 32 + 1);
    EXPECT_EQ(CanvasFormat(TargetMode::spectrum, 256, 192, false).cellColumns(), 32);
    // Columns follow the width here although cellCount() does not, so the two cannot be combined
    // to get a number of rows.
    EXPECT_EQ(CanvasFormat(TargetMode::next320, 320, 256, false).cellColumns(), 320);
}

TEST(CanvasFormat, DefaultsAndAspect)
{
    auto sprites = CanvasFormat::make(TargetMode::sprites8, std::nullopt, std::nullopt, false);
    EXPECT_EQ(sprites.width, 16);
    EXPECT_EQ(sprites.height, 16);
    auto hiRes = CanvasFormat::make(TargetMode::timexHiRes, std::nullopt, std::nullopt, false);
    EXPECT_EQ(hiRes.width, 512);
    EXPECT_EQ(hiRes.height, 192);
    EXPECT_EQ(hiRes.pixelAspect(), 0.5);
    // For next640 the format's flag decides the aspect, while the mode alone reports 0.5. next320
    // stays at 1.0 even with the flag set.
    EXPECT_EQ(CanvasFormat(TargetMode::next640, 640, 256, true).pixelAspect(), 0.5);
    EXPECT_EQ(CanvasFormat(TargetMode::next640, 640, 256, false).pixelAspect(), 1.0);
    EXPECT_EQ(TargetMode(TargetMode::next640).pixelAspect(), 0.5);
    EXPECT_EQ(CanvasFormat(TargetMode::next320, 320, 256, true).pixelAspect(), 1.0);
}

TEST(TargetMode, RawValuesAreExactCaseNames)
{
    // An assertion that ends the test, so that the index 4 used below is known to be in range.
    ASSERT_EQ(TargetMode::allCases().size(), 11u);
    for (TargetMode mode : TargetMode::allCases())
        EXPECT_EQ(TargetMode::fromRawValue(mode.rawValue()), mode);
    EXPECT_EQ(TargetMode::fromRawValue("spectrum"), TargetMode::spectrum);
    EXPECT_FALSE(TargetMode::fromRawValue("Spectrum"));
    EXPECT_FALSE(TargetMode::fromRawValue(""));
    EXPECT_EQ(TargetMode::allCases()[4], TargetMode::timexHiColour);
}

TEST(TargetMode, TitlesUseMiddleDotAndMultiplicationSign)
{
    // The literals are split before digits because a hex escape takes in every hex digit that
    // follows: unsplit, \x97 and 256 would be read as one escape.
    EXPECT_EQ(TargetMode(TargetMode::next320).title(), "Next 256 Colour \xC2\xB7 320\xC3\x97" "256");
    EXPECT_EQ(TargetMode(TargetMode::spectrum).shortTitle(), "ULA \xC2\xB7 256\xC3\x97" "192, 8\xC3\x97" "8 attributes");
    EXPECT_EQ(TargetMode(TargetMode::timexHiColour).cellSizeTitle(), "8 \xC3\x97 1");
    EXPECT_EQ(TargetMode(TargetMode::next320).cellSizeTitle(), "1 \xC3\x97 1");
    EXPECT_EQ(TargetMode(TargetMode::sprites4).cellSizeTitle(), "16 \xC3\x97 16");
}

TEST(TargetMode, Constants)
{
    EXPECT_EQ(TargetMode(TargetMode::next640).colourCount(), 16);
    EXPECT_EQ(TargetMode(TargetMode::timexHiRes).colourCount(), 2);
    EXPECT_EQ(TargetMode(TargetMode::loRes16).colourCount(), 256);
    EXPECT_EQ(TargetMode(TargetMode::sprites4).defaultTransparentValue(), 0x03);
    EXPECT_EQ(TargetMode(TargetMode::sprites8).defaultTransparentValue(), 0xE3);
    EXPECT_EQ(TargetMode(TargetMode::tiles4).defaultTransparentValue(), 0x0F);
    EXPECT_FALSE(TargetMode(TargetMode::next320).defaultTransparentValue());
    EXPECT_EQ(TargetMode(TargetMode::tiles4).patternSize(), 8);
    EXPECT_FALSE(TargetMode(TargetMode::loRes).patternSize());
    // Nibble storage and colour count are independent: loRes16 stores nibbles yet counts 256
    // colours, and next640 counts 16 without storing nibbles.
    EXPECT_TRUE(TargetMode(TargetMode::loRes16).storesNibbles());
    EXPECT_FALSE(TargetMode(TargetMode::next640).storesNibbles());
    EXPECT_FALSE(TargetMode(TargetMode::timexHiRes).hasEditablePalette());
    EXPECT_TRUE(TargetMode(TargetMode::loRes).hasEditablePalette());
    EXPECT_EQ(TargetMode(TargetMode::timexHiColour).sizeStepHeight(), 1);
    // The size step and the alignment are separate values: sprites4 steps by 16 while its
    // alignWidth() is 1.
    EXPECT_EQ(TargetMode(TargetMode::sprites4).sizeStepWidth(), 16);
    EXPECT_EQ(TargetMode(TargetMode::sprites4).alignWidth(), 1);
}

TEST(TargetMode, SharesCells)
{
    using M = TargetMode;
    EXPECT_FALSE(TargetMode(M::spectrum).sharesCells(M::timexHiColour));
    // Sharing is not equality of cell size: next320 has 1 by 1 cells and tiles4 has 8 by 8, yet
    // they share.
    EXPECT_TRUE(TargetMode(M::next320).sharesCells(M::tiles4));
    EXPECT_TRUE(TargetMode(M::timexHiColour).sharesCells(M::timexHiColour));
    EXPECT_FALSE(TargetMode(M::spectrum).sharesCells(M::loRes));
    for (TargetMode a : M::allCases())
        for (TargetMode b : M::allCases())
            EXPECT_EQ(a.sharesCells(b), b.sharesCells(a));
}

TEST(Machine, ModesAndFirstDisplaying)
{
    EXPECT_FALSE(Machine::firstDisplaying(TargetMode::nextLayer2));
    EXPECT_EQ(Machine::firstDisplaying(TargetMode::spectrum), Machine::spectrum);
    EXPECT_EQ(Machine::firstDisplaying(TargetMode::timexHiRes), Machine::timex);
    EXPECT_EQ(Machine::firstDisplaying(TargetMode::tiles4), Machine::next);
    // One fewer than the eleven modes, in line with nextLayer2 having no machine that displays it.
    EXPECT_EQ(Machine(Machine::next).modes().size(), 10u);
    EXPECT_EQ(Machine(Machine::next).title(), "ZX Spectrum Next");
    EXPECT_FALSE(Machine(Machine::timex).offersULAPlus());
    EXPECT_TRUE(Machine(Machine::spectrum).offersULAPlus());
    EXPECT_EQ(Machine::fromRawValue("timex"), Machine::timex);
    EXPECT_FALSE(Machine::fromRawValue("Timex"));
}

TEST(CanvasFormatJson, RoundTripsAndRequiresEveryKey)
{
    CanvasFormat format(TargetMode::timexHiColour, 256, 191, true);
    nlohmann::json j = format;
    // nlohmann::json keeps object keys sorted, so the text is alphabetical whatever order the
    // fields are written in.
    EXPECT_EQ(j.dump(), R"({"halfWidth":true,"height":191,"mode":"timexHiColour","width":256})");
    EXPECT_EQ(decodeJson<CanvasFormat>(j), format);

    // halfWidth is left out: a missing key is an error and does not fall back to false.
    EXPECT_EQ(decodeJson<CanvasFormat>(std::string_view(R"({"mode":"spectrum","width":256,"height":192})")).error(),
        JsonError::keyNotFound);
    // A string is the right type for mode, but the name matches no case exactly, so this is
    // corrupt data and not a type mismatch.
    EXPECT_EQ(decodeJson<CanvasFormat>(
                  std::string_view(R"({"mode":"Spectrum","width":256,"height":192,"halfWidth":false})"))
                  .error(),
        JsonError::dataCorrupted);
    // A number in quotes is not converted.
    EXPECT_EQ(decodeJson<CanvasFormat>(
                  std::string_view(R"({"mode":"spectrum","width":"256","height":192,"halfWidth":false})"))
                  .error(),
        JsonError::typeMismatch);
    // Decoding does not test validity.
    EXPECT_TRUE(decodeJson<CanvasFormat>(
        std::string_view(R"({"mode":"spectrum","width":5,"height":192,"halfWidth":false})")));
}
