/*
 * Checks the preset palettes at both ends of their use. A preset's source must hold its colours at
 * its own bit depth, while palette(count) must give them at three bits a channel, padded with
 * black up to count, or give nothing when count is too small. fitting(count) is held to the same
 * size rule over the whole list. The expected tables follow the order of allCases(), so adding or
 * moving a preset means changing them too.
 */
#include "formats/palettes/PresetPalette.hpp"

#include "formats/PalettePrinting.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace pixmoor;
using Bits = PixmoorPalette::Bits;
using Colour = PixmoorPalette::Colour;

namespace pixmoor {
// Has to stand in the namespace of PresetPalette: GoogleTest finds it by argument-dependent
// lookup, also for the elements of a vector, and would otherwise print a failed preset in a
// generic form.
void PrintTo(PresetPalette preset, std::ostream* os)
{
    *os << preset.rawValue();
}
} // namespace pixmoor

namespace {

std::vector<PresetPalette> presets(std::initializer_list<PresetPalette::Value> values)
{
    // The two pointers pick the vector's iterator-pair constructor, which converts each enumerator
    // to a PresetPalette.
    return { values.begin(), values.end() };
}

} // namespace

TEST(PresetPalette, CasesNamesDepthsAndCounts)
{
    struct Row {
        std::string rawValue, name;
        int64_t depth;
        size_t colours;
    };
    // Rows are matched to allCases() by index, so their order counts as well as their contents.
    const std::vector<Row> expected {
        { "zxSpectrum", "ZX Spectrum", 8, 16 },
        { "workbench13", "Amiga Workbench 1.3", 4, 4 },
        { "workbench20", "Amiga Workbench 2.0", 4, 4 },
        { "atariST", "Atari ST desktop", 3, 16 },
        { "commodore64", "Commodore 64 (Velmor)", 8, 16 },
        { "cga", "CGA", 8, 16 },
        { "msx", "MSX", 8, 16 },
        { "amstradCPC", "Amstrad CPC", 8, 27 },
        { "gameBoy", "Game Boy", 8, 4 },
        { "pico8", "PICO-8", 8, 16 },
    };
    // Stops the test on a mismatch, as the loop indexes allCases() up to the size of the table.
    ASSERT_EQ(PresetPalette::allCases().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const PresetPalette preset = PresetPalette::allCases()[i];
        const Row& row = expected[i];
        EXPECT_EQ(preset.rawValue(), row.rawValue);
        EXPECT_EQ(PresetPalette::fromRawValue(row.rawValue), preset);
        EXPECT_EQ(preset.name(), row.name);
        const PixmoorPalette source = preset.source();
        EXPECT_EQ(source.name, row.name);
        EXPECT_EQ(source.bits, (Bits { row.depth, row.depth, row.depth })) << row.rawValue;
        EXPECT_EQ(source.colours.size(), row.colours) << row.rawValue;
        EXPECT_TRUE(source.flags.empty());
        EXPECT_FALSE(source.target);
        EXPECT_TRUE(source.isValid()) << row.rawValue;
    }
    // Lookup takes the raw value only; the display name of the same preset finds nothing.
    EXPECT_FALSE(PresetPalette::fromRawValue("ZX Spectrum"));
}

TEST(PresetPalette, SourcesFollowTheirTables)
{
    const auto spectrum = PresetPalette(PresetPalette::zxSpectrum).source().colours;
    EXPECT_EQ(spectrum[0], (Colour { 0, 0, 0 }));
    EXPECT_EQ(spectrum[1], (Colour { 0, 0, 216 }));
    EXPECT_EQ(spectrum[2], (Colour { 216, 0, 0 }));
    // The index works as bits: 1 is blue, 2 red, 4 green, and 8 raises the level from 216 to 255.
    // Entry 14 is 8 + 4 + 2, bright red and green, so yellow; entry 8 has no colour bit and stays
    // black.
    EXPECT_EQ(spectrum[4], (Colour { 0, 216, 0 }));
    EXPECT_EQ(spectrum[7], (Colour { 216, 216, 216 }));
    EXPECT_EQ(spectrum[8], (Colour { 0, 0, 0 }));
    EXPECT_EQ(spectrum[14], (Colour { 255, 255, 0 }));

    const auto cpc = PresetPalette(PresetPalette::amstradCPC).source().colours;
    EXPECT_EQ(cpc[0], (Colour { 0, 0, 0 }));
    EXPECT_EQ(cpc[1], (Colour { 0, 0, 128 }));
    EXPECT_EQ(cpc[3], (Colour { 128, 0, 0 }));
    // The entries checked here fit a base-three index, 9 × green + 3 × red + blue, with digits 0,
    // 1 and 2 for 0, 128 and 255. White is 18 + 6 + 2 = 26, the last of 27.
    EXPECT_EQ(cpc[9], (Colour { 0, 128, 0 }));
    EXPECT_EQ(cpc[26], (Colour { 255, 255, 255 }));

    // Sources are not scaled to eight bits: these channels run to 15, and those of the Atari ST to
    // 7.
    EXPECT_EQ(PresetPalette(PresetPalette::workbench13).source().colours,
        (std::vector<Colour> { { 0, 5, 10 }, { 15, 15, 15 }, { 0, 0, 2 }, { 15, 8, 0 } }));
    EXPECT_EQ(PresetPalette(PresetPalette::atariST).source().colours[9], (Colour { 7, 3, 3 }));
    EXPECT_EQ(PresetPalette(PresetPalette::pico8).source().colours[8], (Colour { 0xFF, 0x00, 0x4D }));
}

struct FittingCase {
    int64_t colourCount;
    std::vector<PresetPalette> expected;
};

class PresetFitting : public testing::TestWithParam<FittingCase> { };

TEST_P(PresetFitting, ListsThePresetsThatFit)
{
    EXPECT_EQ(PresetPalette::fitting(GetParam().colourCount), GetParam().expected);
}

// A preset fits when it has no more colours than the count. 16 leaves out only the Amstrad CPC
// with its 27, and 27 is the smallest count that admits them all. The count is signed, so -1 must
// give an empty list and not wrap to a huge size. Results keep the order of allCases().
INSTANTIATE_TEST_SUITE_P(Counts, PresetFitting,
    testing::Values(FittingCase { 16,
                        presets({ PresetPalette::zxSpectrum, PresetPalette::workbench13, PresetPalette::workbench20,
                            PresetPalette::atariST, PresetPalette::commodore64, PresetPalette::cga, PresetPalette::msx,
                            PresetPalette::gameBoy, PresetPalette::pico8 }) },
        FittingCase { 2, {} }, FittingCase { -1, {} },
        FittingCase { 4, presets({ PresetPalette::workbench13, PresetPalette::workbench20, PresetPalette::gameBoy }) },
        FittingCase { 256, { PresetPalette::allCases().begin(), PresetPalette::allCases().end() } },
        FittingCase { 27, { PresetPalette::allCases().begin(), PresetPalette::allCases().end() } }));

TEST(PresetPalette, PaletteIsFittedToThreeBitsAndPaddedWithBlack)
{
    const auto cpc = PresetPalette(PresetPalette::amstradCPC).palette(256);
    ASSERT_TRUE(cpc);
    EXPECT_EQ(cpc->name, "Amstrad CPC");
    EXPECT_EQ(cpc->bits, Bits::rgb333());
    ASSERT_EQ(cpc->colours.size(), 256u);
    // 128 becomes 4 and 255 becomes 7.
    EXPECT_EQ(cpc->colours[1], (Colour { 0, 0, 4 }));
    EXPECT_EQ(cpc->colours[26], (Colour { 7, 7, 7 }));
    for (size_t i = 27; i < 256; ++i)
        EXPECT_EQ(cpc->colours[i], (Colour { 0, 0, 0 })) << "entry " << i;
    EXPECT_TRUE(cpc->flags.empty());
    EXPECT_FALSE(cpc->target);
    EXPECT_TRUE(cpc->isValid());

    // Too small a count gives no palette at all, not a shortened one: 27 colours into 16, then 4
    // into 3.
    EXPECT_FALSE(PresetPalette(PresetPalette::amstradCPC).palette(16));
    EXPECT_FALSE(PresetPalette(PresetPalette::gameBoy).palette(3));
    // A count equal to the preset's own size is accepted and adds no padding.
    const auto exact = PresetPalette(PresetPalette::amstradCPC).palette(27);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->colours.size(), 27u);
}

TEST(PresetPalette, FittedLevels)
{
    const auto spectrum = PresetPalette(PresetPalette::zxSpectrum).palette(16);
    ASSERT_TRUE(spectrum);
    for (size_t i = 0; i < 16; ++i) {
        const int64_t on = i < 8 ? 6 : 7;
        // Rebuilds the entry from its index bits, with 216 fitted to 6 and 255 to 7. Entry 6 is 4
        // + 2, giving { 6, 6, 0 }; entry 10 is 8 + 2, giving { 7, 0, 0 }.
        const Colour expected { i & 2 ? on : 0, i & 4 ? on : 0, i & 1 ? on : 0 };
        EXPECT_EQ(spectrum->colours[i], expected) << "entry " << i;
    }
    EXPECT_EQ(spectrum->colours[2], (Colour { 6, 0, 0 }));
    EXPECT_EQ(spectrum->colours[10], (Colour { 7, 0, 0 }));

    const auto workbench = PresetPalette(PresetPalette::workbench20).palette(16);
    ASSERT_TRUE(workbench);
    std::vector<Colour> expected { { 5, 5, 5 }, { 0, 0, 0 }, { 7, 7, 7 }, { 3, 4, 5 } };
    // The preset has four colours, so the other twelve entries must be black.
    expected.resize(16, Colour { 0, 0, 0 });
    EXPECT_EQ(workbench->colours, expected);

    const auto gameBoy = PresetPalette(PresetPalette::gameBoy).palette(4);
    ASSERT_TRUE(gameBoy);
    EXPECT_EQ(gameBoy->colours, (std::vector<Colour> { { 6, 7, 6 }, { 4, 5, 3 }, { 1, 3, 2 }, { 0, 1, 1 } }));

    // Already 3-bit: fitting changes nothing.
    EXPECT_EQ(PresetPalette(PresetPalette::atariST).palette(16)->colours,
        PresetPalette(PresetPalette::atariST).source().colours);
    EXPECT_EQ(PresetPalette(PresetPalette::commodore64).palette(16)->colours[2], (Colour { 3, 2, 1 }));
    // The source is { 0xFF, 0x00, 0x4D }; 0x4D is 77, and 77 × 7 / 255 is about 2.1, hence 2.
    EXPECT_EQ(PresetPalette(PresetPalette::pico8).palette(16)->colours[8], (Colour { 7, 0, 2 }));
}
