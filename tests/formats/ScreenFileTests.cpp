/*
 * Checks the bytes of saved 256 × 192 Spectrum and Timex hi-colour screens: pixel bits first, then
 * attributes, then 64 ULAplus palette bytes when the document has a palette. The helpers build a
 * screen, a palette or an inked row, and the tests compare the result with offsets and values
 * worked out by hand. Output comes from the current frame of the current asset, so both indexes
 * must be set before the writer is called. A document of the wrong mode or size gives an empty
 * result.
 */
#include "formats/screens/ScreenFile.hpp"

#include "document/PixelDocument.hpp"

#include <gtest/gtest.h>

using namespace pixmoor;

namespace {

PixelDocument screenDocument(TargetMode mode)
{
    return PixelDocument::blank(mode, 256, 192, true);
}

std::vector<NextColour> rampULAPlus()
{
    std::vector<NextColour> colours;
    // Blue takes just four levels because the packed byte keeps two bits of it: 0, 3, 5 and 7
    // halve to 0, 1, 2 and 3. Entry 13 is red 5, green 1, blue 3, which packs to 32 + 20 + 1 = 53.
    for (int i = 0; i < 64; ++i)
        colours.push_back(NextColour(i % 8, (i / 8) % 8, std::array { 0, 3, 5, 7 }[i % 4]));
    return colours;
}

// Paints the whole pixel row y of the current frame ink.
void inkRow(PixelDocument& document, int64_t y)
{
    uint8_t* px = document.frame().pixels.mutableData();
    std::fill_n(px + y * document.width(), document.width(), uint8_t(1));
}

} // namespace

TEST(ScreenFile, SpectrumSizesAndLayout)
{
    PixelDocument document = screenDocument(TargetMode::spectrum);
    uint8_t* cells = document.frame().attributes.mutableData();
    // One byte per 8 × 8 cell, 32 × 24 of them. Steps of 7 make neighbouring cells differ, so a
    // shifted or transposed copy shows up.
    for (int i = 0; i < 768; ++i)
        cells[i] = uint8_t(i * 7);
    auto plain = ScreenFile::spectrum(document);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->size(), 6912u);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ((*plain)[size_t(6144 + i)], uint8_t(i * 7)) << i;

    document.ulaPlus = rampULAPlus();
    auto withPalette = ScreenFile::spectrum(document);
    ASSERT_TRUE(withPalette);
    ASSERT_EQ(withPalette->size(), 6976u);
    // The palette is appended, so the first 6912 bytes must not change.
    EXPECT_TRUE(std::equal(plain->begin(), plain->end(), withPalette->begin()));
    for (int i = 0; i < 64; ++i) {
        const NextColour& c = (*document.ulaPlus)[size_t(i)];
        EXPECT_EQ((*withPalette)[size_t(6912 + i)], uint8_t(c.green() * 32 + c.red() * 4 + c.blue() / 2)) << i;
    }
}

TEST(ScreenFile, TimexHiColourSizesAndAttributeOrder)
{
    PixelDocument document = screenDocument(TargetMode::timexHiColour);
    uint8_t* cells = document.frame().attributes.mutableData();
    // Column 0 of pixel row y carries the attribute byte y (wrapping at 256).
    for (int y = 0; y < 192; ++y)
        cells[y * 32] = uint8_t(y);
    auto bytes = ScreenFile::timexHiColour(document);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 12288u);
    // Attribute rows are interleaved like pixel rows: row 191 lies at 2 × 2048 + 7 × 256 + 7 × 32
    // = 6112 within the second 6144 bytes.
    EXPECT_EQ((*bytes)[6144 + 256], 1);
    EXPECT_EQ((*bytes)[6144 + 32], 8);
    EXPECT_EQ((*bytes)[6144 + 2048], 64);
    EXPECT_EQ((*bytes)[6144 + 6112], 191);
    EXPECT_EQ((*bytes)[6144 + 1], 7); // column 1 of row 0 keeps the blank byte

    document.ulaPlus = rampULAPlus();
    auto withPalette = ScreenFile::timexHiColour(document);
    ASSERT_TRUE(withPalette);
    EXPECT_EQ(withPalette->size(), 12352u);
}

struct RowCase {
    int64_t row;
    size_t firstByte;
};

class ScreenFileRows : public testing::TestWithParam<RowCase> { };

TEST_P(ScreenFileRows, RowLandsAtItsInterleavedOffset)
{
    const auto [row, firstByte] = GetParam();
    PixelDocument document = screenDocument(TargetMode::spectrum);
    inkRow(document, row);
    auto bytes = ScreenFile::spectrum(document);
    ASSERT_TRUE(bytes);
    // Going through the whole pixel area also catches ink written to a second place.
    for (size_t i = 0; i < 6144; ++i) {
        const bool inRow = i >= firstByte && i < firstByte + 32;
        ASSERT_EQ((*bytes)[i], inRow ? 0xFF : 0x00) << "byte " << i;
    }
}

// The offset is (y / 64) × 2048 + (y % 8) × 256 + (y / 8 % 8) × 32. The cases sit on either side
// of each step: row 7 gives 1792, row 8 drops back to 32, and row 63 gives 1792 + 224 = 2016.
INSTANTIATE_TEST_SUITE_P(DisplayFile, ScreenFileRows,
    testing::Values(RowCase { 0, 0 }, RowCase { 1, 256 }, RowCase { 7, 1792 }, RowCase { 8, 32 }, RowCase { 63, 2016 },
        RowCase { 64, 2048 }, RowCase { 191, 6112 }),
    [](const testing::TestParamInfo<RowCase>& info) { return "Row" + std::to_string(info.param.row); });

TEST(ScreenFile, PixelBitsLeftmostInBitSeven)
{
    PixelDocument document = screenDocument(TargetMode::spectrum);
    uint8_t* px = document.frame().pixels.mutableData();
    px[0] = 1;
    px[7] = 1;
    px[8 + 1] = 200; // any non-zero pixel byte is ink
    auto bytes = ScreenFile::spectrum(document);
    ASSERT_TRUE(bytes);
    // Pixels 0 and 7 set bits 7 and 0, 128 + 1; pixel 9 is the second in its byte, hence 0x40
    // below.
    EXPECT_EQ((*bytes)[0], 129);
    EXPECT_EQ((*bytes)[1], 0x40);
}

TEST(ScreenFile, ULAPlusBytes)
{
    EXPECT_EQ(ScreenFile::ulaPlusByte(7, 7, 7), 255);
    // Green 2 × 32 + red 1 × 4 + blue 3 / 2 = 69.
    EXPECT_EQ(ScreenFile::ulaPlusByte(1, 2, 3), 69);
}

TEST(ScreenFile, OnlyFullScreensOfTheMatchingMode)
{
    for (TargetMode mode : { TargetMode::next320, TargetMode::sprites8, TargetMode::timexHiRes }) {
        PixelDocument document(mode);
        EXPECT_FALSE(ScreenFile::spectrum(document)) << mode.rawValue();
        EXPECT_FALSE(ScreenFile::timexHiColour(document)) << mode.rawValue();
    }
    EXPECT_FALSE(ScreenFile::timexHiColour(screenDocument(TargetMode::spectrum)));
    EXPECT_FALSE(ScreenFile::spectrum(screenDocument(TargetMode::timexHiColour)));

    // The current asset decides, whatever size the other assets have.
    PixelDocument document = screenDocument(TargetMode::spectrum);
    document.assets.push_back(Asset::blank("Small", TargetMode::spectrum, 64, 64, true));
    document.currentAsset = 1;
    // The format's size is set by hand to follow the current asset, here and on the way back.
    document.format.width = 64;
    document.format.height = 64;
    EXPECT_FALSE(ScreenFile::spectrum(document));
    document.currentAsset = 0;
    document.format.width = 256;
    document.format.height = 192;
    EXPECT_TRUE(ScreenFile::spectrum(document));
}

TEST(ScreenFile, WritesOnlyTheCurrentFrame)
{
    PixelDocument document = screenDocument(TargetMode::spectrum);
    // Copied while still blank, so the ink and attribute set below belong to frame 1 alone and
    // frame 0 must keep its blank bytes.
    document.asset().frames.push_back(document.frame());
    document.asset().currentFrame = 1;
    inkRow(document, 0);
    document.frame().attributes.set(0, 0x45);
    auto second = ScreenFile::spectrum(document);
    document.asset().currentFrame = 0;
    auto first = ScreenFile::spectrum(document);
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*second)[0], 0xFF);
    EXPECT_EQ((*second)[6144], 0x45);
    EXPECT_EQ((*first)[0], 0x00);
    EXPECT_EQ((*first)[6144], 0x07);
}
