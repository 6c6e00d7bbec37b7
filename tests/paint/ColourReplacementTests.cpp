/*
 * Tests swapping one colour for another in a document, through the returned count as well as the
 * changed data. What gets rewritten depends on the mode: attribute modes change INK and PAPER in
 * whole cells and count fields, indexed modes change pixels, and the 4-bit modes match the full
 * colour but write only the low nibble. A selection is clipped to the frame and may carry a mask,
 * whereas canvas scope ignores both. A refused request returns 0 and must leave the storage shared
 * with earlier copies.
 */
#include "paint/ColourReplacement.hpp"

#include "document/PixelDocument.hpp"
#include "paint/PaintTestSupport.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace pixmoor;

namespace {

using pixmoor::support::setPixel;
using pixmoor::support::pixelAt;

// Coordinates are in pixels, not cells, so any pixel of a cell addresses it.
void setCell(PixelDocument& d, int64_t x, int64_t y, uint8_t value)
{
    d.frame().attributes.set(size_t(d.format.cellIndex({ x, y })), value);
}

uint8_t cellAt(const PixelDocument& d, int64_t x, int64_t y)
{
    return d.attributes()[size_t(d.format.cellIndex({ x, y }))];
}

// Packs INK into bits 0 to 2, PAPER into bits 3 to 5, then bright and flash. INK 2 on PAPER 2 with
// both flags gives 2 + 16 + 64 + 128 = 0xD2. Nothing is masked, so colours must be 0 to 7; an INK
// of 8 would spill into PAPER.
constexpr uint8_t attribute(uint8_t ink, uint8_t paper, bool bright = false, bool flash = false)
{
    return uint8_t(ink | paper << 3 | (bright ? 0x40 : 0) | (flash ? 0x80 : 0));
}

ColourReplacement request(uint8_t source, uint8_t target, ReplacementFields fields = ReplacementFields::both)
{
    return { source, target, ReplacementScope::canvas, fields };
}

ColourReplacement inSelection(uint8_t source, uint8_t target)
{
    return { source, target, ReplacementScope::selection, ReplacementFields::both };
}

} // namespace

TEST(ColourReplacement, Defaults)
{
    // The default replaces 7 by 0 on the whole canvas, in both fields.
    const ColourReplacement plain;
    EXPECT_EQ(plain, (ColourReplacement { 7, 0, ReplacementScope::canvas, ReplacementFields::both }));
    ASSERT_EQ(ReplacementScope::allCases().size(), 2u);
    EXPECT_EQ(ReplacementScope(ReplacementScope::canvas).rawValue(), "Canvas");
    EXPECT_EQ(ReplacementScope::fromRawValue("Selection"), ReplacementScope::selection);
    ASSERT_EQ(ReplacementFields::allCases().size(), 3u);
    EXPECT_EQ(ReplacementFields(ReplacementFields::both).rawValue(), "INK and PAPER");
    EXPECT_EQ(ReplacementFields::fromRawValue("PAPER"), ReplacementFields::paper);
    EXPECT_EQ(ReplacementFields::fromRawValue("ink"), std::nullopt);
}

// Requests that must be refused: nothing changes, not even the sharing of the frame.
struct RefusedCase {
    const char* name;
    TargetMode mode;
    ColourReplacement request;
    std::optional<PixelRegion> region;
    // Length of a mask filled with ones; without a value no mask is passed at all, which differs
    // from passing an empty one.
    std::optional<size_t> maskLength;
};

class RefusedReplacement : public testing::TestWithParam<RefusedCase> { };

TEST_P(RefusedReplacement, ReturnsZeroAndKeepsTheDocument)
{
    const auto& c = GetParam();
    // This copy shares its storage with the original until one of them is written to, which is
    // what the storage checks below depend on.
    PixelDocument document(c.mode);
    // Every pixel and cell would match a source of 0 or 7.
    const PixelDocument before = document;
    // The span below only points into this vector, so the vector has to outlive the call.
    std::vector<uint8_t> mask(c.maskLength.value_or(0), 1);
    const auto maskSpan = c.maskLength ? std::optional<std::span<const uint8_t>>(mask) : std::nullopt;
    EXPECT_EQ(replaceColours(document, c.request, c.region, maskSpan), 0);
    EXPECT_EQ(document, before);
    // Equality alone would miss a write that stores the same values. A detached buffer reveals it,
    // and would also cost memory for a request that did nothing.
    EXPECT_TRUE(document.pixels().sharesStorageWith(before.pixels()));
    EXPECT_TRUE(document.attributes().sharesStorageWith(before.attributes()));
}

// Some rows break a rule and others simply find nothing. A region side may be at most 640, and a
// mask needs exactly one byte per region pixel, so 15 fails for 4 × 4 and 65 for 8 × 8. A region
// from -640 with width 640 ends at column 0 and touches no pixel. Replacing 0x00 by 0x10 changes
// no low nibble, and 0x15 needs a bank 1 that no cell of the blank document has.
INSTANTIATE_TEST_SUITE_P(Requests, RefusedReplacement,
    testing::Values(RefusedCase { "SpectrumSourceNine", TargetMode::spectrum, request(9, 0), {}, {} },
        RefusedCase { "SpectrumTargetEight", TargetMode::spectrum, request(7, 8), {}, {} },
        RefusedCase { "EqualColours", TargetMode::spectrum, request(3, 3), {}, {} },
        RefusedCase { "HiColourTargetEight", TargetMode::timexHiColour, request(7, 8), {}, {} },
        RefusedCase { "HiResTargetTwo", TargetMode::timexHiRes, request(0, 2), {}, {} },
        RefusedCase { "Next640TargetSixteen", TargetMode::next640, request(0, 16), {}, {} },
        RefusedCase { "SelectionWithoutRegion", TargetMode::next320, inSelection(0, 1), {}, {} },
        RefusedCase { "RegionWidth641", TargetMode::next640, inSelection(0, 1), PixelRegion { 0, 0, 641, 4 }, {} },
        RefusedCase { "RegionHeight641", TargetMode::next640, inSelection(0, 1), PixelRegion { 0, 0, 4, 641 }, {} },
        RefusedCase { "RegionEmpty", TargetMode::next320, inSelection(0, 1), PixelRegion { 0, 0, 0, 4 }, {} },
        RefusedCase { "RegionFarLeft", TargetMode::next320, inSelection(0, 1), PixelRegion { -641, 0, 640, 4 }, {} },
        RefusedCase { "RegionFarAbove", TargetMode::next320, inSelection(0, 1), PixelRegion { 0, -641, 4, 640 }, {} },
        RefusedCase { "RegionPastRight", TargetMode::next320, inSelection(0, 1), PixelRegion { 321, 0, 4, 4 }, {} },
        RefusedCase { "RegionAtRightEdge", TargetMode::next320, inSelection(0, 1), PixelRegion { 320, 0, 4, 4 }, {} },
        RefusedCase { "RegionAtBottomEdge", TargetMode::spectrum, inSelection(7, 1), PixelRegion { 0, 192, 8, 8 }, {} },
        RefusedCase {
            "RegionLeftOfFrame", TargetMode::next320, inSelection(0, 1), PixelRegion { -640, 0, 640, 4 }, {} },
        RefusedCase { "MaskTooShort", TargetMode::next320, inSelection(0, 1), PixelRegion { 0, 0, 4, 4 }, 15 },
        RefusedCase { "MaskTooLong", TargetMode::spectrum, inSelection(7, 1), PixelRegion { 0, 0, 8, 8 }, 65 },
        RefusedCase { "NibbleAlreadyTarget", TargetMode::loRes16, request(0x00, 0x10), {}, {} },
        RefusedCase { "SourceInNoBank", TargetMode::sprites4, request(0x15, 0x13), {}, {} }),
    [](const auto& info) { return std::string(info.param.name); });

// The result counts fields, not cells: the first cell adds 2, the next two add 1 each, which makes
// 4. Bright and flash must survive the change.
TEST(ColourReplacement, SpectrumCountsEachMatchingField)
{
    PixelDocument document(TargetMode::spectrum);
    setCell(document, 0, 0, attribute(2, 2, true, true)); // both fields match
    setCell(document, 8, 0, attribute(2, 7)); // INK only
    setCell(document, 16, 0, attribute(7, 2, true)); // PAPER only
    setCell(document, 24, 0, attribute(3, 4)); // neither
    // Blank cells are INK 7 PAPER 0: no 2 anywhere else.
    EXPECT_EQ(replaceColours(document, request(2, 5)), 4);
    EXPECT_EQ(cellAt(document, 0, 0), attribute(5, 5, true, true));
    EXPECT_EQ(cellAt(document, 8, 0), attribute(5, 7));
    EXPECT_EQ(cellAt(document, 16, 0), attribute(7, 5, true));
    EXPECT_EQ(cellAt(document, 24, 0), attribute(3, 4));
    EXPECT_EQ(cellAt(document, 32, 0), attribute(7, 0));
}

TEST(ColourReplacement, FieldsLimitWhatChanges)
{
    PixelDocument blank(TargetMode::spectrum);
    setCell(blank, 0, 0, attribute(2, 2));
    setCell(blank, 8, 8, attribute(1, 2));

    // Both variants start from copies of the same document, so the first replacement cannot affect
    // the second. INK 2 occurs in one cell, PAPER 2 in two.
    PixelDocument inks = blank;
    EXPECT_EQ(replaceColours(inks, request(2, 6, ReplacementFields::ink)), 1);
    EXPECT_EQ(cellAt(inks, 0, 0), attribute(6, 2));
    EXPECT_EQ(cellAt(inks, 8, 8), attribute(1, 2));

    PixelDocument papers = blank;
    EXPECT_EQ(replaceColours(papers, request(2, 6, ReplacementFields::paper)), 2);
    EXPECT_EQ(cellAt(papers, 0, 0), attribute(2, 6));
    EXPECT_EQ(cellAt(papers, 8, 8), attribute(1, 6));
}

TEST(ColourReplacement, AttributeCellsChangeWhateverTheirPixelsShow)
{
    // A default spectrum canvas shows only PAPER 0 pixels; every cell's INK 7 still changes.
    PixelDocument document(TargetMode::spectrum);
    EXPECT_EQ(replaceColours(document, request(7, 1)), 32 * 24);
    EXPECT_EQ(cellAt(document, 255, 191), attribute(1, 0));
    // Only attributes were rewritten; the pixel bits must remain those of a fresh document.
    EXPECT_EQ(document.pixels(), PixelDocument(TargetMode::spectrum).pixels());
}

TEST(ColourReplacement, OneSelectedPixelChangesItsWholeCell)
{
    PixelDocument document(TargetMode::spectrum);
    // Pixel (13, 21) falls into cell column 13 / 8 = 1 and row 21 / 8 = 2, whose corner is (8,
    // 16). The neighbours to the right and below stay as they were.
    EXPECT_EQ(replaceColours(document, inSelection(7, 3), PixelRegion { 13, 21, 1, 1 }), 1);
    EXPECT_EQ(cellAt(document, 8, 16), attribute(3, 0));
    EXPECT_EQ(cellAt(document, 16, 16), attribute(7, 0));
    EXPECT_EQ(cellAt(document, 8, 24), attribute(7, 0));
}

TEST(ColourReplacement, HiColourCellsAreOnePixelHigh)
{
    PixelDocument document(TargetMode::timexHiColour);
    // 16 × 2 pixels starting mid-cell: columns 4...19 touch three cells a row.
    EXPECT_EQ(replaceColours(document, inSelection(7, 2), PixelRegion { 4, 10, 16, 2 }), 6);
    for (int64_t y : { 10, 11 })
        for (int64_t x : { 0, 8, 16 })
            EXPECT_EQ(cellAt(document, x, y), attribute(2, 0)) << x << "," << y;
    // The row above and the cell to the right lie just outside the selection, so they show whether
    // the rounding to cells reaches too far.
    EXPECT_EQ(cellAt(document, 0, 9), attribute(7, 0));
    EXPECT_EQ(cellAt(document, 24, 10), attribute(7, 0));
    // Cell-aligned, the same rectangle handles four cells.
    PixelDocument aligned(TargetMode::timexHiColour);
    // Columns 8 to 23 cover exactly two cells in each of two rows.
    EXPECT_EQ(replaceColours(aligned, inSelection(7, 2), PixelRegion { 8, 10, 16, 2 }), 4);
}

TEST(ColourReplacement, MaskedOutPixelsDoNotReachTheirCell)
{
    PixelDocument document(TargetMode::spectrum);
    // A 16 × 8 region over two cells; the mask keeps only the right cell's pixels.
    std::vector<uint8_t> mask(16 * 8, 0);
    for (int64_t y = 0; y < 8; ++y)
        mask[size_t(y * 16 + 15)] = 1;
    // Eight pixels of the right cell are selected, yet the count is 1, because a cell is handled
    // once however many of its pixels are selected.
    EXPECT_EQ(replaceColours(document, inSelection(7, 4), PixelRegion { 0, 0, 16, 8 }, mask), 1);
    EXPECT_EQ(cellAt(document, 0, 0), attribute(7, 0));
    EXPECT_EQ(cellAt(document, 8, 0), attribute(4, 0));
}

TEST(ColourReplacement, IndexedPixelsCountOneEach)
{
    PixelDocument document(TargetMode::next320);
    setPixel(document, 3, 4, 9);
    setPixel(document, 319, 255, 9);
    setPixel(document, 5, 5, 10);
    // One match sits in the very last pixel of the 320 × 256 canvas, so a loop that ends early
    // would return 1.
    EXPECT_EQ(replaceColours(document, request(9, 200)), 2);
    EXPECT_EQ(pixelAt(document, 3, 4), 200);
    EXPECT_EQ(pixelAt(document, 319, 255), 200);
    EXPECT_EQ(pixelAt(document, 5, 5), 10);
    // A second run finds no source colour left, so repeating a request is harmless and returns 0.
    EXPECT_EQ(replaceColours(document, request(9, 200)), 0);
}

TEST(ColourReplacement, Sprites4ComparesBankAndNibble)
{
    PixelDocument document = PixelDocument::blank(TargetMode::sprites4, 32, 16, true);
    setCell(document, 0, 0, 2); // left cell: bank 2
    setCell(document, 16, 0, 1); // right cell: bank 1
    setPixel(document, 1, 1, 5);
    setPixel(document, 2, 2, 5);
    setPixel(document, 3, 3, 6);
    setPixel(document, 17, 1, 5);
    // Source 0x25 means nibble 5 in a cell with bank 2. The pixel at (3, 3) has the wrong nibble,
    // and the one at (17, 1) has the wrong bank, so two remain. Of the target 0x13 only the 3 is
    // written.
    EXPECT_EQ(replaceColours(document, request(0x25, 0x13)), 2);
    EXPECT_EQ(pixelAt(document, 1, 1), 3);
    EXPECT_EQ(pixelAt(document, 2, 2), 3);
    EXPECT_EQ(pixelAt(document, 3, 3), 6);
    EXPECT_EQ(pixelAt(document, 17, 1), 5);
    // The bank stays, so the colour shown is now 0x23.
    EXPECT_EQ(cellAt(document, 0, 0), 2);
    EXPECT_EQ(document.colourIndex({ 1, 1 }), 0x23);
}

TEST(ColourReplacement, NibbleModesCountOnlyChangedBytes)
{
    // Source 0x25 and target 0x35 share the nibble 5: matching pixels keep their byte.
    PixelDocument tiles = PixelDocument::blank(TargetMode::tiles4, 16, 8, true);
    setCell(tiles, 0, 0, 2);
    setPixel(tiles, 1, 1, 5);
    const PixelDocument before = tiles;
    EXPECT_EQ(replaceColours(tiles, request(0x25, 0x35)), 0);
    // With nothing to change, the pixel buffer must not be detached from its copy, just as for a
    // refused request.
    EXPECT_TRUE(tiles.pixels().sharesStorageWith(before.pixels()));
    // tiles4 cells are 8 × 8: the pixel in the second cell (bank 0) does not match.
    setPixel(tiles, 9, 1, 5);
    // Only the low nibble A of 0x2A is stored. The bank is 2 in both colours, so this time the
    // colour shown is the target itself.
    EXPECT_EQ(replaceColours(tiles, request(0x25, 0x2A)), 1);
    EXPECT_EQ(pixelAt(tiles, 1, 1), 0xA);
    EXPECT_EQ(pixelAt(tiles, 9, 1), 5);

    PixelDocument lores(TargetMode::loRes16);
    // The offset acts as the high nibble for the whole canvas: a stored 4 shows as 0x34. A source
    // of 0x04 therefore matches nothing, while 0x34 finds the pixel.
    lores.loResOffset = 3;
    setPixel(lores, 7, 7, 4);
    EXPECT_EQ(replaceColours(lores, request(0x04, 0x05)), 0);
    EXPECT_EQ(replaceColours(lores, request(0x34, 0x05)), 1);
    EXPECT_EQ(pixelAt(lores, 7, 7), 5);
    EXPECT_EQ(lores.loResOffset, 3);
}

// 640 × 640 is the largest region accepted, and it may hang over the edge. At (318, 250) only 2
// columns and 6 rows are left inside the frame, hence 12.
TEST(ColourReplacement, SelectionIsClippedToTheFrame)
{
    PixelDocument document(TargetMode::next320);
    // Every pixel is 0: x -10 with width 20 scans columns 0...9, rows 0...3.
    EXPECT_EQ(replaceColours(document, inSelection(0, 7), PixelRegion { -10, 0, 20, 4 }), 40);
    EXPECT_EQ(pixelAt(document, 9, 3), 7);
    EXPECT_EQ(pixelAt(document, 10, 3), 0);
    EXPECT_EQ(pixelAt(document, 9, 4), 0);
    // Past the bottom-right corner.
    EXPECT_EQ(replaceColours(document, inSelection(0, 7), PixelRegion { 318, 250, 640, 640 }), 12);
}

TEST(ColourReplacement, MaskIsIndexedFromTheRegionCorner)
{
    PixelDocument document(TargetMode::loRes);
    // A 4 × 3 region hanging 2 pixels off the left edge; the mask's third column is x 0.
    std::vector<uint8_t> mask(12, 0);
    // The index is (x + 2) + (y - 5) × 4, so (0, 6) is entry 6 and (1, 7) is entry 11. Clipping
    // must not shift this origin, or the wrong pixels would be picked.
    mask[2 + 1 * 4] = 1; // (0, 6)
    mask[3 + 2 * 4] = 1; // (1, 7)
    // Entry 0 stands for pixel (-2, 5), which is selected but outside the frame, so it is not
    // counted.
    mask[0 + 0 * 4] = 1; // off the canvas
    EXPECT_EQ(replaceColours(document, inSelection(0, 9), PixelRegion { -2, 5, 4, 3 }, mask), 2);
    EXPECT_EQ(pixelAt(document, 0, 6), 9);
    EXPECT_EQ(pixelAt(document, 1, 7), 9);
    EXPECT_EQ(pixelAt(document, 0, 5), 0);
    EXPECT_EQ(pixelAt(document, 1, 6), 0);
}

TEST(ColourReplacement, CanvasScopeIgnoresRegionAndMask)
{
    PixelDocument document(TargetMode::loRes);
    const std::vector<uint8_t> badMask(3, 0);
    // In selection scope the width of 9999 and the mask of 3 bytes would each cause a refusal.
    // Here all 128 × 96 = 12288 pixels are still replaced.
    EXPECT_EQ(replaceColours(document, request(0, 1), PixelRegion { 0, 0, 9999, 1 }, badMask), 128 * 96);
}

TEST(ColourReplacement, WorksOnTheCurrentFrameOfTheCurrentAsset)
{
    PixelDocument document(TargetMode::next320);
    document.addFrame(true);
    document.addAsset();
    document.resizeAsset(16, 16);
    ASSERT_EQ(document.currentAsset, 1);
    const PixelDocument before = document;
    // The resized asset has 16 × 16 = 256 pixels, so the count shows that neither the other asset
    // nor its extra frame was touched.
    EXPECT_EQ(replaceColours(document, request(0, 1)), 256);
    EXPECT_EQ(document.assets[0], before.assets[0]);
}

TEST(ColourReplacement, StopsBeforeTheNextRowWhenCancelled)
{
    PixelDocument document(TargetMode::next320);
    std::stop_source stop;
    stop.request_stop();
    const PixelDocument before = document;
    EXPECT_EQ(replaceColours(document, request(0, 1), std::nullopt, std::nullopt, stop.get_token()), 0);
    EXPECT_EQ(document, before);

    // Attribute modes go through cells instead of pixels, so the stop request is tested there as
    // well.
    PixelDocument cells(TargetMode::spectrum);
    EXPECT_EQ(replaceColours(cells, request(7, 1), std::nullopt, std::nullopt, stop.get_token()), 0);
}

TEST(ColourReplacement, RunsOnACopyInABackgroundThread)
{
    const PixelDocument shown(TargetMode::next320);
    // Starts at -1 so that a worker that did not run cannot be mistaken for one that found
    // nothing.
    int64_t count = -1;
    PixelDocument preview;
    // std::jthread passes its own stop token as the first argument. The document is captured by
    // copy, and the lambda is mutable because that copy is edited and then moved out.
    std::jthread worker([&, copy = shown](std::stop_token stop) mutable {
        count = replaceColours(copy, request(0, 3), std::nullopt, std::nullopt, stop);
        preview = std::move(copy);
    });
    // The worker writes count and preview by reference, so they may be read only after this join.
    worker.join();
    EXPECT_EQ(count, 320 * 256);
    EXPECT_EQ(pixelAt(shown, 0, 0), 0);
    EXPECT_EQ(pixelAt(preview, 0, 0), 3);
}
