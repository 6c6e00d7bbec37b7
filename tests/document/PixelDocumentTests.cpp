/*
 * Checks that a PixelDocument turns stored pixel bytes, cell attributes and palettes into the
 * right colours for its target mode, and that isValid() refuses documents whose parts disagree.
 * Most tests start from the blank document of a mode, write bytes through the mutable frame(),
 * then read the outcome with colourIndex(), colourIndices() or rgb(). Buffers are shared between
 * copies until one is written, so sharing is asserted next to the values. Colours have three
 * components of 0 to 7, and the first tests pin their conversion to bytes and JSON.
 */
#include "document/Json.hpp"
#include "document/PixelDocument.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace pixmoor;
using RGB = std::array<uint8_t, 3>;

TEST(NextColour, ClampsAndConverts)
{
    NextColour c(-3, 9, 4);
    EXPECT_EQ(c, NextColour(0, 7, 4));
    EXPECT_EQ(c.rgbBytes(), (RGB {0, 255, 145}));
    std::vector<int> levels;
    for (int v = 0; v < 8; ++v)
        levels.push_back(NextColour(v, 0, 0).rgbBytes()[0]);
    // Levels are v * 255 / 7 rounded down: 2 gives 72.86 and so 72, not 73.
    EXPECT_EQ(levels, (std::vector<int> {0, 36, 72, 109, 145, 182, 218, 255}));
    // unchecked() skips the clamping that the constructor does, so the 8 survives for isValid() to
    // reject.
    EXPECT_FALSE(NextColour::unchecked(8, 0, 0).isValid());
}

TEST(NextColour, StarterPalette)
{
    const auto& p = NextColour::starterPalette();
    ASSERT_EQ(p.size(), 256u);
    EXPECT_EQ(p[0], NextColour(0, 0, 0));
    // The index packs three bits of red, three of green and two of blue: 0xE3 is 111 000 11. The
    // two blue bits widen from 0, 1, 2, 3 to 0, 3, 5, 7, which is why 0x6D (011 011 01) is an even
    // grey.
    EXPECT_EQ(p[0xE3], NextColour(7, 0, 7));
    EXPECT_EQ(p[255], NextColour(7, 7, 7));
    EXPECT_EQ(p[0x6D], NextColour(3, 3, 3));
    EXPECT_EQ(p[1], NextColour(0, 0, 3));
    EXPECT_EQ(p[2], NextColour(0, 0, 5));
}

TEST(NextColour, JsonKeepsOutOfRangeComponents)
{
    EXPECT_EQ(nlohmann::json(NextColour(1, 2, 3)).dump(), R"({"blue":3,"green":2,"red":1})");
    // A 9 fits in a byte, so decoding keeps it and leaves the range check to isValid(); 256 does
    // not fit and fails the decoding itself.
    auto decoded = decodeJson<NextColour>(std::string_view(R"({"red":9,"green":2,"blue":3})"));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->isValid());
    EXPECT_EQ(decodeJson<NextColour>(std::string_view(R"({"red":256,"green":2,"blue":3})")).error(),
        JsonError::dataCorrupted);
}

class EveryMode : public testing::TestWithParam<TargetMode> {};

TEST_P(EveryMode, BlankDocumentIsValid)
{
    TargetMode mode = GetParam();
    PixelDocument document(mode);
    EXPECT_TRUE(document.isValid()) << mode.rawValue();
    EXPECT_EQ(document.assets.size(), 1u);
    EXPECT_EQ(document.asset().name, "Asset 1");
    EXPECT_EQ(document.width(), mode.width());
    EXPECT_EQ(int64_t(document.palette.size()), mode.colourCount());
    EXPECT_EQ(document.transparentValue, mode.defaultTransparentValue());
    EXPECT_EQ(int64_t(document.pixels().size()), mode.width() * mode.height());
    EXPECT_EQ(int64_t(document.attributes().size()), document.format.cellCount());
    EXPECT_EQ(document.frameDelay(), FrameDelay::standard());
    EXPECT_EQ(document.loopMode(), LoopMode::loop);

    // A larger valid canvas is valid too.
    CanvasFormat big(mode, 4096, 64, false);
    EXPECT_TRUE(PixelDocument(big).isValid());
}

TEST_P(EveryMode, CopyOnWriteIsHonest)
{
    PixelDocument source(GetParam());
    source.assets.push_back(source.asset());
    PixelDocument copy = source;
    EXPECT_EQ(copy, source);
    // This has to be checked before the writes below, since the first write to the copy ends the
    // sharing.
    EXPECT_TRUE(copy.pixels().sharesStorageWith(source.pixels()));

    copy.frame().pixels.set(0, 1);
    copy.frame().attributes.set(0, 3);
    EXPECT_NE(copy, source);
    EXPECT_EQ(source.pixels()[0], 0);
    EXPECT_NE(source.attributes()[0], 3);
    // The other asset still shares its bytes with the source.
    EXPECT_TRUE(copy.assets[1].frame().pixels.sharesStorageWith(source.assets[1].frame().pixels));
}

// The raw value of a mode becomes part of the test name, and GoogleTest accepts just letters,
// digits and underscores there, without duplicates.
INSTANTIATE_TEST_SUITE_P(Modes, EveryMode, testing::ValuesIn(TargetMode::allCases().begin(), TargetMode::allCases().end()),
    [](const auto& info) { return std::string(info.param.rawValue()); });

TEST(PixelDocument, FramesOfModesWithoutCellsShareOneFiller)
{
    PixelDocument a(TargetMode::next320);
    PixelDocument b(TargetMode::loRes);
    EXPECT_TRUE(a.attributes().sharesStorageWith(b.attributes()));
    EXPECT_EQ(a.attributes(), SharedBytes(768, 7));
}

TEST(PixelDocument, SpectrumColours)
{
    PixelDocument document(TargetMode::spectrum);
    EXPECT_EQ(document.colourIndex({5, 5}), 0);
    // Normal colours use 205 for a lit component and bright ones 255. Bit 0 is blue, bit 1 red,
    // bit 2 green and bit 3 BRIGHT, so 12 (8 + 4) is bright green and 8 is black again.
    EXPECT_EQ(document.rgb(7), (RGB {205, 205, 205}));
    EXPECT_EQ(document.rgb(15), (RGB {255, 255, 255}));
    EXPECT_EQ(document.rgb(8), (RGB {0, 0, 0}));
    EXPECT_EQ(document.rgb(2), (RGB {205, 0, 0}));
    EXPECT_EQ(document.rgb(12), (RGB {0, 255, 0}));
    EXPECT_EQ(document.colourCount(), 16);
    EXPECT_EQ(document.palette, NextColour::starterPalette());

    document.frame().pixels.set(0, 1);
    document.frame().attributes.set(0, 0x47);
    // 0x47 is BRIGHT with paper 0 and ink 7. A set pixel takes the ink, 8 + 7 = 15.
    EXPECT_EQ(document.colourIndex({0, 0}), 15);
    EXPECT_EQ(document.colourIndex({1, 0}), 8); // paper 0 with BRIGHT
    document.ulaPlus = PixelDocument::ulaPlusDefault();
    // With ULAplus the same attribute picks from 64 entries: BRIGHT adds 16 and paper adds 8, so
    // ink 7 is 16 + 7 = 23 and paper 0 is 16 + 8 = 24.
    EXPECT_EQ(document.colourIndex({0, 0}), 23);
    EXPECT_EQ(document.colourIndex({1, 0}), 24);
    EXPECT_EQ(document.colourCount(), 64);
    EXPECT_TRUE(document.isValid());
    EXPECT_EQ(document.colourIndices()[0], 23);
    // Points outside the canvas, left of it or at x = 256 just past its right edge, give 0 instead
    // of reading the buffers.
    EXPECT_EQ(document.colourIndex({-1, 0}), 0);
    EXPECT_EQ(document.colourIndex({256, 0}), 0);
}

TEST(PixelDocument, TimexHiColourCellsAreOneRowHigh)
{
    PixelDocument document(TargetMode::timexHiColour);
    document.frame().attributes.set(size_t(document.format.cellIndex({8, 1})), 0x0A); // paper 1, ink 2
    document.frame().pixels.set(256 + 8, 1);
    EXPECT_EQ(document.colourIndex({8, 1}), 2);
    EXPECT_EQ(document.colourIndex({9, 1}), 1);
    // Same column, one row up: this pixel belongs to another cell, which still has its blank
    // attribute.
    EXPECT_EQ(document.colourIndex({8, 0}), 0);
    auto indices = document.colourIndices();
    EXPECT_EQ(indices[256 + 8], 2);
    EXPECT_EQ(indices[256 + 9], 1);
}

TEST(PixelDocument, NibbleModes)
{
    PixelDocument sprites(TargetMode::sprites4);
    EXPECT_EQ(sprites.attributes()[0], 0);
    EXPECT_EQ(sprites.transparentValue, 3);
    sprites.frame().pixels.set(0, 5);
    sprites.frame().attributes.set(0, 2);
    // The attribute is the palette bank and the pixel the low nibble: 2 * 16 + 5 = 0x25.
    // storedColourIndex() goes the other way and drops the bank, so 0x35 is stored as 5.
    EXPECT_EQ(sprites.colourIndex({0, 0}), 0x25);
    EXPECT_EQ(sprites.colourIndices()[0], 0x25);
    EXPECT_EQ(sprites.storedColourIndex(0x35), 5);

    PixelDocument lores(TargetMode::loRes16);
    lores.loResOffset = 4;
    lores.frame().pixels.set(1, 9);
    // Here one offset serves the whole document instead of an attribute per cell: 4 * 16 + 9 =
    // 0x49.
    EXPECT_EQ(lores.colourIndex({1, 0}), 0x49);
    EXPECT_EQ(lores.colourIndices()[1], 0x49);
    EXPECT_EQ(lores.cellPaletteOffset(1, 0), 4);
}

TEST(PixelDocument, PlainIndexModesShareTheirPixelsAsIndices)
{
    PixelDocument document(TargetMode::next320);
    EXPECT_TRUE(document.colourIndices().sharesStorageWith(document.pixels()));
}

TEST(PixelDocument, TimexHiRes)
{
    PixelDocument document(TargetMode::timexHiRes);
    EXPECT_EQ(document.palette, (std::vector<NextColour> {NextColour(5, 5, 5), NextColour(0, 0, 0)}));
    // Entry 0 is the paper and entry 1 the ink. The bytes are the Spectrum's 205, not the 182 that
    // rgbBytes() would make of a component of 5.
    EXPECT_EQ(document.rgb(0), (RGB {205, 205, 205}));
    EXPECT_EQ(document.rgb(1), (RGB {0, 0, 0}));
    document.hiResInk = 1;
    EXPECT_FALSE(document.isValid()); // palette must follow the ink
    document.palette = PixelDocument::hiResColours(1);
    EXPECT_TRUE(document.isValid());
    EXPECT_EQ(document.rgb(1), (RGB {0, 0, 205}));
    // The paper is the complement of the ink, 7 - 1 = 6, which is yellow.
    EXPECT_EQ(document.rgb(0), (RGB {205, 205, 0}));
}

TEST(PixelDocument, Next640Palette)
{
    PixelDocument document(TargetMode::next640);
    ASSERT_EQ(document.palette.size(), 16u);
    EXPECT_EQ(document.palette[2], NextColour(5, 0, 0));
    EXPECT_EQ(document.palette[8], NextColour(0, 0, 0));
    EXPECT_EQ(document.palette[15], NextColour(7, 7, 7));
}

TEST(PixelDocument, UlaPlusHelpers)
{
    const auto& plus = PixelDocument::ulaPlusDefault();
    ASSERT_EQ(plus.size(), 64u);
    EXPECT_EQ(plus[7], NextColour(5, 5, 5));
    EXPECT_EQ(plus[16 + 7], NextColour(7, 7, 7));
    EXPECT_EQ(plus[8 + 2], NextColour(5, 0, 0));
    EXPECT_EQ(PixelDocument::ulaPlusRegister(3, true, true, false), 3 | 8 | 16);
    // Blue has two bits here and must be 0, 3, 5 or 7, so 4 becomes 3, 6 becomes 5 and 1 becomes
    // 0. Red and green keep their value up to 7.
    EXPECT_EQ(PixelDocument::ulaPlusColour(NextColour(7, 7, 4)), NextColour(7, 7, 3));
    EXPECT_EQ(PixelDocument::ulaPlusColour(NextColour::unchecked(9, 2, 6)), NextColour(7, 2, 5));
    EXPECT_EQ(PixelDocument::ulaPlusColour(NextColour(0, 0, 1)), NextColour(0, 0, 0));

    PixelDocument document(TargetMode::spectrum);
    EXPECT_EQ(document.spectrumRGB(2, true, true, true), (RGB {255, 0, 0}));
    document.ulaPlus = plus;
    (*document.ulaPlus)[PixelDocument::ulaPlusRegister(2, true, false, true)] = NextColour(1, 2, 3);
    // Once the table is set, it decides the colour in place of the fixed Spectrum ones.
    EXPECT_EQ(document.spectrumRGB(2, true, false, true), NextColour(1, 2, 3).rgbBytes());
}

TEST(PixelDocument, ColourIndexMapPrefersEarlierEntriesOnTies)
{
    PixelDocument document(TargetMode::next320);
    EXPECT_EQ(document.colourIndexMap(document.palette).size(), 256u);
    EXPECT_EQ(document.colourIndexMap(document.palette)[77], 77);
    std::vector<NextColour> grey {NextColour(3, 3, 3)};
    EXPECT_EQ(document.colourIndexMap(grey), (std::vector<uint8_t> {0x6D}));

    document.palette.assign(256, NextColour(7, 7, 7));
    document.palette[4] = NextColour(1, 1, 0);
    document.palette[9] = NextColour(1, 0, 1);
    std::vector<NextColour> foreign {NextColour(1, 1, 1)};
    // Entries 4 and 9 are each one step away from (1, 1, 1), in blue and in green, and the white
    // ones are much farther. The lower index wins.
    EXPECT_EQ(document.colourIndexMap(foreign), (std::vector<uint8_t> {4}));
}

TEST(PixelDocument, ColourIndexMapLimitedToTheBank)
{
    auto document = PixelDocument::blank(TargetMode::sprites4, 32, 16, false);
    document.frame().attributes.set(1, 2); // the second pattern uses bank 2
    std::vector<NextColour> foreign {document.palette[0x25], document.palette[0x05]};
    // Unlimited: exact matches anywhere in the palette.
    EXPECT_EQ(document.colourIndexMap(foreign), (std::vector<uint8_t> {0x25, 0x05}));
    // Limited to the bank at (20, 0): both must come from 0x20...0x2F.
    auto limited = document.colourIndexMap(foreign, {20, 0}, true);
    // The first colour exists in bank 2 and maps exactly; the second comes from bank 0 and has to
    // settle for a near match.
    EXPECT_EQ(limited[0], 0x25);
    EXPECT_GE(limited[1], 0x20);
    EXPECT_LE(limited[1], 0x2F);
    // Limited at (0, 0) with the palette unchanged is still limited to bank 0 in a nibble mode.
    auto bank0 = document.colourIndexMap(document.palette, {0, 0}, true);
    EXPECT_LE(bank0[0x25], 0x0F);
}

TEST(PixelDocument, ValidityFailures)
{
    PixelDocument spectrum(TargetMode::spectrum);
    // A Spectrum pixel chooses between paper and ink, so 2 has no meaning.
    spectrum.frame().pixels.set(3, 2);
    EXPECT_FALSE(spectrum.isValid());

    PixelDocument next640(TargetMode::next640);
    next640.palette = NextColour::starterPalette();
    EXPECT_FALSE(next640.isValid());

    PixelDocument next320(TargetMode::next320);
    next320.transparentValue = 0;
    EXPECT_FALSE(next320.isValid());

    PixelDocument sprites8(TargetMode::sprites8);
    sprites8.transparentValue.reset();
    EXPECT_FALSE(sprites8.isValid());

    PixelDocument plus(TargetMode::spectrum);
    plus.ulaPlus = PixelDocument::ulaPlusDefault();
    (*plus.ulaPlus)[5] = NextColour(1, 1, 4);
    EXPECT_FALSE(plus.isValid());

    PixelDocument tiles(TargetMode::tiles4);
    // A bank number has to fit in a nibble, so 15 is the highest.
    tiles.frame().attributes.set(0, 16);
    EXPECT_FALSE(tiles.isValid());

    PixelDocument fixed(TargetMode::timexHiColour);
    fixed.transparentIndex = 0;
    EXPECT_FALSE(fixed.isValid());

    PixelDocument prio(TargetMode::next640);
    // Priority entries are palette indices, and this mode has 16 colours: 15 is the last one.
    prio.priorityEntries = {15};
    EXPECT_TRUE(prio.isValid());
    prio.priorityEntries = {16};
    EXPECT_FALSE(prio.isValid());

    PixelDocument badDelay(TargetMode::loRes);
    badDelay.asset().frameDelay = {0, 10};
    EXPECT_FALSE(badDelay.isValid());

    PixelDocument badSize(TargetMode::loRes);
    badSize.format.width = 100;
    EXPECT_FALSE(badSize.isValid());
}
