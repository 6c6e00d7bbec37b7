/*
 * Checks how patterns are flipped, cut out of a document, laid out into a new one, split from a
 * sprite sheet, previewed and written as bytes. Small helpers paint known values into the current
 * frame, and palette banks are set directly in that frame's attributes before the document goes to
 * the function being tested. Adding a frame makes it current, so what is painted before and after
 * that call lands in different frames. Cutting, sheet and byte results may be absent, so those
 * tests assert success before they read them.
 */
#include "formats/patterns/Pattern.hpp"
#include "formats/patterns/PatternFile.hpp"

#include "document/Json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <numeric>

using namespace pixmoor;

namespace {

// A pattern whose every index is its position (mod 256), so flips show.
Pattern numbered(int64_t width, int64_t height, uint8_t offset = 0)
{
    // The index buffer must hold exactly width × height bytes, row by row, because the tests
    // address it as y * width + x.
    Pattern p { width, height, std::vector<uint8_t>(size_t(width * height)) };
    // The cast wraps at 256. A 16 × 16 pattern therefore holds every byte value once, whatever the
    // offset: with offset 7, position 248 holds 255 and position 249 holds 0.
    for (size_t i = 0; i < p.indices.size(); ++i)
        p.indices[i] = uint8_t(i + offset);
    return p;
}

Pattern filled(int64_t width, int64_t height, uint8_t index)
{
    return { width, height, std::vector<uint8_t>(size_t(width * height), index) };
}

// Writes a pixel byte (and, in the bank modes, the cell byte) of the current frame.
void put(PixelDocument& doc, int64_t x, int64_t y, uint8_t pixel)
{
    // Pixels are stored row by row, so (17, 1) on a canvas 32 wide is entry 49. This touches the
    // pixel buffer alone; a test that needs a bank sets the cell's attribute itself.
    doc.frame().pixels.set(size_t(y * doc.width() + x), pixel);
}

// Fills a square of the current frame with one pixel byte.
void fillSquare(PixelDocument& doc, int64_t x0, int64_t y0, int64_t size, uint8_t pixel)
{
    // The upper bounds are exclusive and nothing is clipped, so the caller must keep the whole
    // square on the canvas.
    for (int64_t y = y0; y < y0 + size; ++y)
        for (int64_t x = x0; x < x0 + size; ++x)
            put(doc, x, y, pixel);
}

} // namespace

// ---- Flips -------------------------------------------------------------------

struct SourcePixelCase {
    // Flags are given in the order mirrorX, mirrorY, rotate.
    PatternFlips flips;
    // The pixel of the unflipped pattern that should appear at the top left corner once the flags
    // are applied.
    PixelPoint source;
};

class PatternSourcePixel : public testing::TestWithParam<SourcePixelCase> { };

TEST_P(PatternSourcePixel, OfTheTopLeftCorner)
{
    // The last argument is the side of the square, so mirroring a coordinate is 15 minus it.
    EXPECT_EQ(GetParam().flips.sourcePixel(0, 0, 16), GetParam().source);
}

// The cases with several flags fix the order: mirroring acts on the rotated result. Rotation alone
// takes (x, y) from (y, 15 - x), so the corner comes from (0, 15). Adding mirrorX looks up x = 15
// first, which gives (0, 0). With all three, (15, 15) is looked up and gives (15, 0).
INSTANTIATE_TEST_SUITE_P(Flags, PatternSourcePixel,
    testing::Values(SourcePixelCase { { false, false, true }, { 0, 15 } },
        SourcePixelCase { { true, false, true }, { 0, 0 } }, SourcePixelCase { { false, true, false }, { 0, 15 } },
        SourcePixelCase { { true, false, false }, { 15, 0 } }, SourcePixelCase { { false, false, false }, { 0, 0 } },
        SourcePixelCase { { true, true, true }, { 15, 0 } }));

TEST(Pattern, RotationTurnsTheLeftColumnIntoTheTopRow)
{
    // 1 2      3 1
    // 3 4  ->  4 2
    const Pattern p { 2, 2, { 1, 2, 3, 4 } };
    EXPECT_EQ(p.oriented({ false, false, true }).indices, (std::vector<uint8_t> { 3, 1, 4, 2 }));
    EXPECT_EQ(p.oriented({ true, false, false }).indices, (std::vector<uint8_t> { 2, 1, 4, 3 }));
    EXPECT_EQ(p.oriented({ false, true, false }).indices, (std::vector<uint8_t> { 3, 4, 1, 2 }));
    // Rotation does nothing to a pattern that is not square.
    const Pattern wide { 2, 1, { 1, 2 } };
    EXPECT_EQ(wide.oriented({ false, false, true }), wide);
    // All 256 values differ, so the four mirror combinations, each with and without rotation, give
    // 8 distinct results. A 16 × 8 pattern ignores rotation and has 4, and a uniform one collapses
    // to 1.
    EXPECT_EQ(numbered(16, 16).orientations().size(), 8u);
    EXPECT_EQ(numbered(16, 8).orientations().size(), 4u);
    EXPECT_EQ(filled(8, 8, 3).orientations().size(), 1u);
}

TEST(Pattern, UniqueDropsFlipsAndRepeatsOfEarlierPatterns)
{
    const Pattern a = numbered(16, 16);
    const Pattern rotated = a.oriented({ false, false, true });
    // The offset keeps this from being a flip of the first pattern: its top left value is 7, while
    // the corners of the first are 0, 15, 240 and 255.
    const Pattern other = numbered(16, 16, 7);
    const Pattern mirroredOther = other.oriented({ true, true, false });
    const std::vector<Pattern> list { a, rotated, other, a, mirroredOther };
    // The first pattern of each group of flips is the one kept, unchanged and in list order.
    EXPECT_EQ(Pattern::unique(list), (std::vector<Pattern> { a, other }));

    // A 16 × 8 pattern and its "rotation" (a real quarter turn would be 8 × 16) stay apart.
    const Pattern wide = numbered(16, 8);
    // Built by hand because orienting a pattern that is not square leaves it unrotated. Entry (x,
    // y) comes from column y of row 7 - x, so the top left value is 112.
    Pattern tall { 8, 16, std::vector<uint8_t>(128) };
    for (int64_t y = 0; y < 16; ++y)
        for (int64_t x = 0; x < 8; ++x)
            tall.indices[size_t(y * 8 + x)] = wide.indices[size_t((7 - x) * 16 + y)];
    EXPECT_EQ(Pattern::unique(std::vector<Pattern> { wide, tall }).size(), 2u);
    // The same pixels in another palette bank are another pattern.
    EXPECT_EQ(Pattern::unique(std::vector<Pattern> { filled(8, 8, 0x01), filled(8, 8, 0x11) }).size(), 2u);
}

TEST(PatternFlips, JSONFormIsStrict)
{
    const PatternFlips flips { true, false, true };
    const nlohmann::json json = flips;
    EXPECT_EQ(json, nlohmann::json::parse(R"({"mirrorX":true,"mirrorY":false,"rotate":true})"));
    EXPECT_EQ(decodeJson<PatternFlips>(json), flips);
    // A missing flag is an error and does not default to false; likewise the number 1 is not taken
    // as true in the next check.
    EXPECT_EQ(decodeJson<PatternFlips>(std::string_view(R"({"mirrorX":true,"mirrorY":false})")).error(),
        JsonError::keyNotFound);
    EXPECT_EQ(decodeJson<PatternFlips>(std::string_view(R"({"mirrorX":1,"mirrorY":false,"rotate":true})")).error(),
        JsonError::typeMismatch);
    EXPECT_FALSE(PatternFlips {}.transforms());
}

TEST(SheetLayout, RawValues)
{
    ASSERT_EQ(SheetLayout::allCases().size(), 2u);
    EXPECT_EQ(SheetLayout(SheetLayout::oneAsset).rawValue(), "One asset");
    EXPECT_EQ(SheetLayout::fromRawValue("One asset per row"), SheetLayout::assetPerRow);
    // The lookup is case sensitive, and an unknown text gives no value instead of a default
    // layout.
    EXPECT_EQ(SheetLayout::fromRawValue("one asset"), std::nullopt);
}

// ---- Cutting -----------------------------------------------------------------

TEST(PatternCutting, FramesInOrderEachInReadingOrder)
{
    PixelDocument doc = PixelDocument::blank(TargetMode::sprites8, 32, 16, true);
    fillSquare(doc, 0, 0, 16, 1);
    fillSquare(doc, 16, 0, 16, 2);
    doc.addFrame(true);
    fillSquare(doc, 0, 0, 16, 3);
    fillSquare(doc, 16, 0, 16, 4);
    // Pixel (17, 1) is (1, 1) inside the right-hand pattern, which is index 1 * 16 + 1 = 17. A
    // single odd pixel shows that rows are gathered per pattern and not copied as canvas rows.
    put(doc, 17, 1, 9);
    const auto cut = patterns(doc, 16, 16);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->size(), 4u);
    EXPECT_EQ((*cut)[0], filled(16, 16, 1));
    EXPECT_EQ((*cut)[1], filled(16, 16, 2));
    EXPECT_EQ((*cut)[2], filled(16, 16, 3));
    EXPECT_EQ((*cut)[3].indices[17], 9);
    EXPECT_EQ((*cut)[3].indices[0], 4);
}

TEST(PatternCutting, IndicesCarryThePaletteBank)
{
    PixelDocument doc = PixelDocument::blank(TargetMode::tiles4, 16, 8, true);
    fillSquare(doc, 0, 0, 8, 5);
    fillSquare(doc, 8, 0, 8, 5);
    // The canvas is two 8 × 8 cells wide, so cell 1 is the right-hand one. Bank 3 goes into the
    // high four bits: 3 * 16 + 5 = 0x35.
    doc.frame().attributes.set(1, 3);
    const auto cut = patterns(doc, 8, 8);
    ASSERT_TRUE(cut);
    EXPECT_EQ((*cut)[0], filled(8, 8, 0x05));
    EXPECT_EQ((*cut)[1], filled(8, 8, 0x35));
}

TEST(PatternCutting, Sprites4PatternsOfTwoByTwoCells)
{
    PixelDocument doc = PixelDocument::blank(TargetMode::sprites4, 64, 32, true);
    fillSquare(doc, 16, 16, 16, 9);
    // Cells are 16 × 16 here, four to a row, so index 4 + 1 is column 1 of row 1.
    doc.frame().attributes.set(4 + 1, 2); // the cell at (16, 16)
    const auto cut = patterns(doc, 32, 32);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->size(), 2u);
    EXPECT_EQ((*cut)[0].indices[0], 0);
    // One 32 × 32 pattern spans four cells, and each pixel takes the bank of its own cell: bank 2
    // and value 9 give 0x29, while the top left cell stays at 0.
    EXPECT_EQ((*cut)[0].indices[size_t(16 * 32 + 16)], 0x29);
    EXPECT_EQ((*cut)[1], filled(32, 32, 0));
}

struct RefusedCut {
    TargetMode mode;
    // The canvas size comes first, then the pattern size asked for.
    int64_t canvasWidth, canvasHeight, width, height;
};

class PatternCuttingRefused : public testing::TestWithParam<RefusedCut> { };

TEST_P(PatternCuttingRefused, GivesNoResult)
{
    const RefusedCut c = GetParam();
    const PixelDocument doc = PixelDocument::blank(c.mode, c.canvasWidth, c.canvasHeight, true);
    EXPECT_FALSE(patterns(doc, c.width, c.height));
}

// Dividing the canvas evenly is not enough: 8 × 16 is narrower than a sprites4 cell, 12 is no
// multiple of the 8 pixel tile, and next320 is refused although 16 divides both its sides. In the
// sprites8 case 48 leaves 16 over after one 32. Zero cannot be used as a divisor, and -8 leaves no
// remainder in 16, so a remainder test alone would let it through.
INSTANTIATE_TEST_SUITE_P(Sizes, PatternCuttingRefused,
    testing::Values(RefusedCut { TargetMode::sprites4, 32, 32, 8, 16 },
        RefusedCut { TargetMode::tiles4, 24, 24, 12, 8 }, RefusedCut { TargetMode::sprites8, 48, 16, 32, 16 },
        RefusedCut { TargetMode::next320, 320, 256, 16, 16 }, RefusedCut { TargetMode::tiles4, 16, 16, 0, 8 },
        RefusedCut { TargetMode::tiles4, 16, 16, -8, 8 }));

// ---- Laying out --------------------------------------------------------------

TEST(PatternLayout, NoPatternsGiveOneBlankStep)
{
    PixelDocument like = PixelDocument::blank(TargetMode::tiles4, 16, 16, true);
    const PixelDocument doc = documentFromPatterns({}, 5, like);
    // With no pattern to take a size from, the result is one 8 × 8 step of the mode. Neither the
    // 16 × 16 source nor the 5 columns affect it.
    EXPECT_EQ(doc.width(), 8);
    EXPECT_EQ(doc.height(), 8);
    EXPECT_TRUE(std::ranges::all_of(doc.pixels(), [](uint8_t p) { return p == 15; }));

    // The new document keeps its mode's own transparent value when the source has none.
    like.transparentValue.reset();
    EXPECT_EQ(documentFromPatterns({}, 5, like).pixels()[0], 15);
    const PixelDocument zero = documentFromPatterns({}, 5, PixelDocument(TargetMode::next320));
    // next320 has a step of a single pixel, and its blank fill is 0.
    EXPECT_EQ(zero.width(), 1);
    EXPECT_EQ(zero.pixels()[0], 0);
}

TEST(PatternLayout, TenPatternsInFourColumns)
{
    PixelDocument like = PixelDocument::blank(TargetMode::tiles4, 8, 8, true);
    like.palette[3] = NextColour(1, 2, 3);
    like.setTransparentIndex(200); // ignored: tiles4 has a transparent value instead
    std::vector<Pattern> list;
    // Pattern i lies in bank i with a value from 1 to 3, so no two are equal. Pattern 9 holds 9 *
    // 16 + 1 + 0 = 145.
    for (uint8_t i = 0; i < 10; ++i)
        list.push_back(filled(8, 8, uint8_t(i * 16 + 1 + i % 3)));
    const PixelDocument doc = documentFromPatterns(list, 4, like);
    ASSERT_EQ(doc.width(), 32);
    // Ten patterns in four columns need three rows, the last one partly filled: 3 * 8 = 24.
    ASSERT_EQ(doc.height(), 24);
    EXPECT_TRUE(doc.isValid());
    EXPECT_EQ(doc.palette[3], NextColour(1, 2, 3));
    EXPECT_EQ(doc.transparentIndex, std::nullopt);
    EXPECT_EQ(doc.transparentValue, like.transparentValue);
    // Pattern 9 sits at column 1 of row 2, in bank 9; the rest of that row is the blank fill.
    EXPECT_EQ(doc.pixels()[size_t(16 * 32 + 8)], 1);
    EXPECT_EQ(doc.attributes()[size_t(2 * 4 + 1)], 9);
    EXPECT_EQ(doc.colourIndex({ 8, 16 }), 9 * 16 + 1);
    // Slot 10 has no pattern, so it shows the transparent value 15 in bank 0.
    EXPECT_EQ(doc.pixels()[size_t(16 * 32 + 16)], 15);
    EXPECT_EQ(doc.attributes()[size_t(2 * 4 + 2)], 0);
    // Cutting the layout gives the patterns back, then the blank slots.
    const auto back = patterns(doc, 8, 8);
    ASSERT_TRUE(back);
    // The cut returns 12 patterns for a list of 10. This form of std::equal stops at the end of
    // the list, so the two blank slots are not compared.
    EXPECT_TRUE(std::equal(list.begin(), list.end(), back->begin()));
}

TEST(PatternLayout, PatternsOfAnotherSizeAreCutToTheirSlot)
{
    const PixelDocument like = PixelDocument::blank(TargetMode::sprites8, 16, 16, true);
    const std::vector<Pattern> list { filled(16, 16, 1), filled(32, 32, 2), filled(16, 16, 3) };
    const PixelDocument doc = documentFromPatterns(list, 3, like);
    // Three slots of 16 pixels. The 32 × 32 pattern does not widen its slot: it covers columns 16
    // to 31, and column 32 belongs to the third pattern.
    EXPECT_EQ(doc.width(), 48);
    EXPECT_EQ(doc.pixels()[15], 1);
    EXPECT_EQ(doc.pixels()[31], 2);
    EXPECT_EQ(doc.pixels()[32], 3);
}

// ---- Sprite sheets -----------------------------------------------------------

namespace {

// A 64 × 32 sprites4 sheet with eight 16 × 16 sprites: sprite i (reading
// order) holds value `values[i]` everywhere; 3 is the transparent value.
PixelDocument sheet4(const std::array<uint8_t, 8>& values)
{
    PixelDocument sheet = PixelDocument::blank(TargetMode::sprites4, 64, 32, true);
    // Four sprites fit in a row of 64 pixels, so sprite 5 starts at (16, 16).
    for (int i = 0; i < 8; ++i)
        fillSquare(sheet, (i % 4) * 16, (i / 4) * 16, 16, values[size_t(i)]);
    return sheet;
}

} // namespace

TEST(SpriteSheet, AssetPerRowAndOneAsset)
{
    // Sprites 2 and 5 hold the transparent value 3 and are left out, so each row of four gives
    // three frames and the single asset gets six. Its last frame is then sprite 7, with value 7.
    PixelDocument sheet = sheet4({ 1, 2, 3, 4, 5, 3, 6, 7 });
    sheet.setFrameDelay(FrameDelay::milliseconds(40));
    const auto rows = documentFromSheet(sheet, 16, 16, SheetLayout::assetPerRow, false);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->assets.size(), 2u);
    EXPECT_EQ(rows->assets[0].name, "Asset 1");
    EXPECT_EQ(rows->assets[1].name, "Asset 2");
    EXPECT_EQ(rows->assets[0].frames.size(), 3u);
    EXPECT_EQ(rows->assets[1].frames.size(), 3u);
    EXPECT_EQ(rows->assets[1].frameDelay, FrameDelay::milliseconds(40));
    EXPECT_EQ(rows->assets[1].frames[0].pixels[0], 5);
    EXPECT_EQ(rows->width(), 16);
    EXPECT_EQ(rows->currentAsset, 0);
    EXPECT_TRUE(rows->isValid());

    const auto one = documentFromSheet(sheet, 16, 16, SheetLayout::oneAsset, false);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->assets.size(), 1u);
    EXPECT_EQ(one->assets[0].frames.size(), 6u);
    EXPECT_EQ(one->assets[0].frames[5].pixels[0], 7);
    EXPECT_EQ(one->assets[0].currentFrame, 0);
}

TEST(SpriteSheet, TransparentSprites)
{
    PixelDocument sheet = sheet4({ 3, 3, 3, 3, 3, 3, 3, 3 });
    const auto empty = documentFromSheet(sheet, 16, 16, SheetLayout::assetPerRow, false);
    ASSERT_TRUE(empty);
    // A sheet with nothing but transparent sprites still gives one asset with one blank frame, so
    // the document is never left without a frame.
    ASSERT_EQ(empty->assets.size(), 1u);
    ASSERT_EQ(empty->assets[0].frames.size(), 1u);
    EXPECT_TRUE(std::ranges::all_of(empty->assets[0].frames[0].pixels, [](uint8_t p) { return p == 3; }));

    // Without a transparent value nothing counts as empty.
    sheet.transparentValue.reset();
    const auto kept = documentFromSheet(sheet, 16, 16, SheetLayout::oneAsset, false);
    ASSERT_TRUE(kept);
    // All eight sprites are alike, yet all are kept, because dropping repeats is switched off by
    // the last argument.
    EXPECT_EQ(kept->assets[0].frames.size(), 8u);
}

TEST(SpriteSheet, RepeatsAreDroppedWithinEachAsset)
{
    // Sprite 0 and the mirror image of it in the second row.
    PixelDocument sheet = PixelDocument::blank(TargetMode::sprites8, 16, 32, true);
    for (int64_t y = 0; y < 16; ++y)
        for (int64_t x = 0; x < 16; ++x) {
            // x + 16 * y runs from 0 to 255 without a repeat, so the sprite differs from its own
            // mirror image and only a comparison that considers flips can match the two.
            put(sheet, x, y, uint8_t(x + 16 * y));
            put(sheet, 15 - x, y + 16, uint8_t(x + 16 * y));
        }
    const auto rows = documentFromSheet(sheet, 16, 16, SheetLayout::assetPerRow, true);
    ASSERT_TRUE(rows);
    // Each row is its own asset, so the mirrored sprite is not compared with the one above it. In
    // one asset the two meet and the second is dropped.
    EXPECT_EQ(rows->assets.size(), 2u);
    const auto one = documentFromSheet(sheet, 16, 16, SheetLayout::oneAsset, true);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->assets[0].frames.size(), 1u);
    EXPECT_FALSE(
        documentFromSheet(PixelDocument::blank(TargetMode::tiles4, 16, 16, true), 8, 8, SheetLayout::oneAsset, true));
}

// ---- Preview -----------------------------------------------------------------

TEST(PatternPreview, SourceAndPreviewAgree)
{
    // 40 pixels hold two whole 16 pixel squares and an incomplete one from column 32 on.
    PixelDocument doc = PixelDocument::blank(TargetMode::sprites8, 40, 16, true);
    for (int64_t x = 0; x < 40; ++x)
        for (int64_t y = 0; y < 16; ++y)
            put(doc, x, y, uint8_t(x * 3 + y));
    const PatternFlips rotate { false, false, true };
    // (16, 0) is the top left corner of the second square. Rotation takes that corner from (0, 15)
    // within the square, which is (16, 15) on the canvas.
    EXPECT_EQ(patternSource(doc, { 16, 0 }, rotate), (PixelPoint { 16, 15 }));
    // The incomplete square at the right edge, points off the canvas and plain flags keep the point.
    EXPECT_EQ(patternSource(doc, { 33, 2 }, rotate), (PixelPoint { 33, 2 }));
    EXPECT_EQ(patternSource(doc, { -1, 2 }, rotate), (PixelPoint { -1, 2 }));
    EXPECT_EQ(patternSource(doc, { 3, 2 }, PatternFlips {}), (PixelPoint { 3, 2 }));

    const PixelDocument preview = previewingPatterns(doc, rotate);
    for (int64_t y = 0; y < 16; ++y)
        for (int64_t x = 0; x < 40; ++x) {
            const PixelPoint from = patternSource(doc, { x, y }, rotate);
            ASSERT_EQ(preview.pixels()[size_t(y * 40 + x)], doc.pixels()[size_t(from.y * 40 + from.x)]);
        }
    // The loop above would also pass if neither function moved anything; this shows that the
    // rotation changed the image.
    EXPECT_NE(preview.pixels(), doc.pixels());
    EXPECT_EQ(previewingPatterns(doc, PatternFlips {}), doc);
    // A mode without patterns comes back unchanged, even with a flag set.
    const PixelDocument screen(TargetMode::next320);
    EXPECT_EQ(previewingPatterns(screen, rotate), screen);
}

// ---- Pattern files -----------------------------------------------------------

TEST(PatternFile, TileBytesPackTwoPixelsABytePatternAfterPattern)
{
    PixelDocument doc = PixelDocument::blank(TargetMode::tiles4, 16, 8, true);
    for (int64_t x = 0; x < 8; ++x)
        put(doc, x, 0, uint8_t(x + 1));
    // The first pixel of the second tile. A tile takes 8 * 8 / 2 = 32 bytes, so it lands in byte
    // 32, in the high four bits: 0xA0. The fifth byte is 0 because it belongs to the first tile's
    // second row.
    put(doc, 8, 0, 0xA);
    doc.frame().attributes.set(0, 5); // banks are not written
    const auto bytes = PatternFile::tiles(doc);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 64u);
    EXPECT_EQ(
        std::vector<uint8_t>(bytes->begin(), bytes->begin() + 5), (std::vector<uint8_t> { 0x12, 0x34, 0x56, 0x78, 0 }));
    EXPECT_EQ((*bytes)[32], 0xA0);
    EXPECT_FALSE(PatternFile::sprites(doc));
}

TEST(PatternFile, SpriteBytes)
{
    PixelDocument doc8 = PixelDocument::blank(TargetMode::sprites8, 32, 16, true);
    for (int64_t y = 0; y < 16; ++y)
        for (int64_t x = 0; x < 32; ++x)
            put(doc8, x, y, uint8_t(x + y * 32));
    const auto bytes8 = PatternFile::sprites(doc8);
    ASSERT_TRUE(bytes8);
    ASSERT_EQ(bytes8->size(), 512u);
    // Bytes follow each pattern's own rows of 16. Written as canvas rows, byte 16 would be 16, the
    // first pixel of the right pattern.
    EXPECT_EQ((*bytes8)[16], 32); // the left pattern's second row
    EXPECT_EQ((*bytes8)[256], 16); // the right pattern's first pixel

    PixelDocument doc4 = PixelDocument::blank(TargetMode::sprites4, 16, 32, true);
    put(doc4, 0, 16, 0x7);
    put(doc4, 1, 16, 0x2);
    doc4.addFrame(true); // only the current frame is written
    put(doc4, 0, 0, 0x1);
    const auto bytes4 = PatternFile::sprites(doc4);
    ASSERT_TRUE(bytes4);
    ASSERT_EQ(bytes4->size(), 256u);
    EXPECT_EQ((*bytes4)[0], 0x10);
    // The second pattern starts at byte 128, as 16 * 16 pixels take half a byte each. The first
    // frame would give 0x72 here; the current one is blank at that place.
    EXPECT_EQ((*bytes4)[128], 0x00);

    EXPECT_FALSE(PatternFile::tiles(doc4));
    EXPECT_FALSE(PatternFile::sprites(PixelDocument(TargetMode::next320)));
    EXPECT_FALSE(PatternFile::sprites(PixelDocument(TargetMode::tiles4)));
}
