/*
 * Covers custom brushes from their making to their effect on a document: most tests build a brush
 * from a selection, put it in the paint settings, paint at a point and compare pixels and cell
 * attributes. The others change or read a brush directly, by turning, flipping, origin snapping
 * and JSON, or check how a stroke is split into stamps. Attribute modes get separate cases, since
 * there a brush carries cell bytes beside its pixels and must keep to whole cells. Paint settings
 * are often reused within a test, so the order of the steps matters.
 */
#include "document/Json.hpp"
#include "document/PixelDocument.hpp"
#include "paint/BrushPath.hpp"
#include "paint/BrushStamp.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PixelBrush.hpp"
#include "paint/PixelSelection.hpp"
#include "paint/PaintTestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace pixmoor;
using Points = std::vector<PixelPoint>;

namespace {

using pixmoor::support::pixelAt;

// A brush of the mode made from a selection filled by f(x, y), with the mode's
// blank palette and cells of `cell`.
PixelBrush brushOf(
    TargetMode mode, int64_t width, int64_t height, std::function<uint8_t(int64_t, int64_t)> f, uint8_t cell = 0x38)
{
    // Brushes made here treat colour 0 as transparent. A test that wants colour 0 drawn has to
    // call setTransparentIndex(std::nullopt) afterwards.
    return PixelBrush::fromSelection(support::selectionOf(mode, width, height, f, cell), std::nullopt, std::nullopt);
}

// Lists the pixels that differ from the background, row by row from the top and left to right
// within a row. Expected lists must use the same order. In a document 320 wide, index 965 becomes
// (5, 3). A pixel painted in the background colour itself does not show up.
Points changed(const PixelDocument& d, uint8_t background = 0)
{
    Points points;
    for (int64_t i = 0; i < int64_t(d.pixels().size()); ++i)
        if (d.pixels()[size_t(i)] != background)
            points.push_back({ i % d.width(), i / d.width() });
    return points;
}

} // namespace

TEST(PixelBrush, FromSelectionMakesColourZeroTransparentUnderMatteOnly)
{
    // A 3 × 1 brush of colours 5, 0, 6 in a next320 document filled with 9.
    PixelBrush brush
        = brushOf(TargetMode::next320, 3, 1, [](int64_t x, int64_t) { return uint8_t(x == 1 ? 0 : 5 + x / 2); });
    EXPECT_EQ(brush.transparentIndex, 0);
    EXPECT_FALSE(brush.transparencyMask);
    EXPECT_TRUE(brush.isValid());
    PixelDocument d(TargetMode::next320);
    d.frame().pixels.assign(size_t(d.width() * d.height()), 9);
    PaintSettings s;
    s.customBrush = brush;
    paint(d, { 10, 10 }, s); // handle (1, 0): the brush covers x = 9 ... 11
    EXPECT_EQ(pixelAt(d, 9, 10), 5);
    EXPECT_EQ(pixelAt(d, 10, 10), 9); // transparent: left as it was
    EXPECT_EQ(pixelAt(d, 11, 10), 6);
    // The same stamp again: opaque ignores transparency, so the middle pixel now becomes 0.
    s.paintMode = BrushPaintMode::opaque;
    paint(d, { 10, 10 }, s);
    EXPECT_EQ(pixelAt(d, 10, 10), 0);
    // Colour mode: the brush's shape in the current colour.
    s.paintMode = BrushPaintMode::colour;
    s.index = 77;
    paint(d, { 20, 10 }, s);
    // Three pixels differ from 9 after the opaque stamp at x = 9 to 11. The colour stamp at x = 19
    // to 21 adds only two, because its middle pixel is transparent.
    EXPECT_EQ(changed(d, 9).size(), 3u + 2u);
    EXPECT_EQ(pixelAt(d, 19, 10), 77);
    EXPECT_EQ(pixelAt(d, 20, 10), 9);
}

TEST(PixelBrush, TransparentIndexChangeDropsTheTransparencyMask)
{
    PixelBrush brush = brushOf(TargetMode::next320, 2, 1, [](int64_t, int64_t) { return uint8_t(0); });
    brush.transparencyMask = std::vector<uint8_t> { 1, 0 };
    // Setting the index it already has is not a change, so the mask must survive this call.
    brush.setTransparentIndex(0);
    EXPECT_TRUE(brush.transparencyMask);
    EXPECT_TRUE(brush.isTransparent(0, 0));
    EXPECT_FALSE(brush.isTransparent(1, 0)); // the mask, not the pixel value, decides
    brush.setTransparentIndex(3);
    // With the mask gone, the pixel value decides again: the pixel is 0 and the index is 3, so it
    // is drawn.
    EXPECT_FALSE(brush.transparencyMask);
    EXPECT_FALSE(brush.isTransparent(0, 0));
    brush.setTransparentIndex(std::nullopt);
    EXPECT_FALSE(brush.isTransparent(0, 0));
}

TEST(PixelBrush, OriginSnapsToCellsInAttributeModesOnly)
{
    const PixelBrush spectrum = brushOf(TargetMode::spectrum, 16, 16, [](int64_t, int64_t) { return uint8_t(1); });
    // The handle is half the size, and the origin is the stamp point minus the handle, rounded
    // down to a cell: 20 - 8 = 12 becomes 8.
    EXPECT_EQ(spectrum.handle(), (PixelPoint { 8, 8 }));
    EXPECT_EQ(spectrum.origin({ 20, 20 }), (PixelPoint { 8, 8 }));
    // 3 - 8 = -5 goes to -8 and -1 - 8 = -9 to -16. Integer division that rounds towards zero
    // would give 0 and -8 and shift brushes that hang over the top left edge.
    EXPECT_EQ(spectrum.origin({ 3, -1 }), (PixelPoint { -8, -16 })); // towards the top left
    const PixelBrush next = brushOf(TargetMode::next320, 16, 16, [](int64_t, int64_t) { return uint8_t(1); });
    EXPECT_EQ(next.origin({ 20, 20 }), (PixelPoint { 12, 12 }));
    const PixelBrush hiColour = brushOf(TargetMode::timexHiColour, 8, 3, [](int64_t, int64_t) { return uint8_t(1); });
    // The handle is (4, 1): x is 13 - 4 = 9, snapped to 8, while y is 5 - 1 = 4 and needs no
    // snapping.
    EXPECT_EQ(hiColour.origin({ 13, 5 }), (PixelPoint { 8, 4 })); // cells are one row high
}

TEST(PixelBrush, RotationAndFlips)
{
    // 3 × 2: rows (0 1 2) and (3 4 5).
    PixelBrush brush = brushOf(TargetMode::next320, 3, 2, [](int64_t x, int64_t y) { return uint8_t(x + 3 * y); });
    // The hole in the mask and the anchor share the place (2, 0), so after the turn both must be
    // found at the same new place. A pixel (x, y) moves to (height - 1 - y, x), here (1, 2), which
    // is the last entry of the turned mask.
    brush.mask = std::vector<uint8_t> { 1, 1, 0, 1, 1, 1 };
    brush.anchor = PixelPoint { 2, 0 };
    brush.rotateClockwise();
    EXPECT_EQ(brush.width, 2);
    EXPECT_EQ(brush.height, 3);
    EXPECT_EQ(brush.pixels, (std::vector<uint8_t> { 3, 0, 4, 1, 5, 2 })); // first row: old left column, bottom up
    EXPECT_EQ(*brush.mask, (std::vector<uint8_t> { 1, 1, 1, 1, 1, 0 }));
    EXPECT_EQ(brush.anchor, (PixelPoint { 1, 2 }));

    PixelBrush flipped = brushOf(TargetMode::next320, 4, 1, [](int64_t x, int64_t) { return uint8_t(x); });
    flipped.anchor = PixelPoint { 1, 0 };
    flipped.flip(true);
    EXPECT_EQ(flipped.pixels, (std::vector<uint8_t> { 3, 2, 1, 0 }));
    // Mirrored within the width: 4 - 1 - 1 = 2.
    EXPECT_EQ(flipped.anchor, (PixelPoint { 2, 0 }));
    // The anchor may lie well outside the brush. This one sits at the upper limit and lands on the
    // lower one; a flip from top to bottom leaves x alone.
    flipped.anchor = PixelPoint { 0, 16384 };
    flipped.flip(false); // 1 - 1 - 16384 is clamped
    EXPECT_EQ(flipped.anchor, (PixelPoint { 0, -16384 }));

    // Spectrum cells move with their pixels.
    PixelBrush cells = brushOf(TargetMode::spectrum, 16, 8, [](int64_t x, int64_t) { return uint8_t(x < 8); });
    cells.attributes = { 0x01, 0x02 };
    cells.flip(true);
    EXPECT_EQ(cells.attributes, (std::vector<uint8_t> { 0x02, 0x01 }));
    // The left half was ink and the right half paper, so the first pixel is paper once the halves
    // have changed places.
    EXPECT_EQ(cells.pixels[0], 0);
    cells.rotateClockwise();
    EXPECT_EQ(cells.width, 8);
    EXPECT_EQ(cells.height, 16);
    // A clockwise turn brings the left cell to the top, so the order of the bytes stays the same
    // although the cells now stand one above the other.
    EXPECT_EQ(cells.attributes, (std::vector<uint8_t> { 0x02, 0x01 }));
    // Takes pixel coordinates: row 12 lies in the second cell.
    EXPECT_EQ(cells.attribute(3, 12), 0x01);

    // HiColour cells cannot turn; an invalid brush is left as it is.
    PixelBrush hiColour = brushOf(TargetMode::timexHiColour, 8, 2, [](int64_t, int64_t) { return uint8_t(1); });
    const PixelBrush before = hiColour;
    // Cells of 8 × 1 would become 1 × 8, which the mode does not have. The call does nothing and
    // reports nothing, so a caller has to compare if it wants to know.
    hiColour.rotateClockwise();
    EXPECT_EQ(hiColour, before);
    PixelBrush invalid = brush;
    invalid.pixels.pop_back();
    const PixelBrush invalidBefore = invalid;
    invalid.flip(true);
    invalid.rotateClockwise();
    EXPECT_EQ(invalid, invalidBefore);
}

// One way to break a brush. The name becomes part of the test's name and also selects the brush to
// start from, so a row for a Spectrum brush must have a name that begins with "Spectrum".
struct BrushValidityCase {
    const char* name;
    std::function<void(PixelBrush&)> change;
};

class PixelBrushValidity : public testing::TestWithParam<BrushValidityCase> { };

// Each broken brush is refused by isValid and paints nothing.
TEST_P(PixelBrushValidity, BrokenBrushesPaintNothing)
{
    const bool attributes = std::string_view(GetParam().name).starts_with("Spectrum");
    PixelBrush brush = attributes ? brushOf(TargetMode::spectrum, 8, 8, [](int64_t, int64_t) { return uint8_t(1); })
                                  : brushOf(TargetMode::next320, 4, 4, [](int64_t, int64_t) { return uint8_t(3); });
    // The starting brush has to be valid, or a refusal would say nothing about the change made
    // next.
    ASSERT_TRUE(brush.isValid());
    GetParam().change(brush);
    EXPECT_FALSE(brush.isValid());
    PixelDocument d(attributes ? TargetMode::spectrum : TargetMode::next320);
    const PixelDocument before = d;
    PaintSettings s;
    s.customBrush = brush;
    // Symmetry makes further copies of the stamp, and those must not reach the document either.
    s.symmetry.mode = SymmetryMode::radial;
    paint(d, { 40, 40 }, s);
    // stamp is called directly as well, without settings, so that this way in is shown to refuse
    // the brush too.
    stamp(d, brush, { 40, 40 }, s.symmetry, nullptr);
    EXPECT_EQ(d, before);
}

// Rows try to break a single rule, so related data is adjusted where needed. An empty transparency
// mask is not the same as none: when present, it must have one entry for each pixel. The names may
// hold only letters and digits here, as GoogleTest builds test names from them.
INSTANTIATE_TEST_SUITE_P(Cases, PixelBrushValidity,
    testing::Values(BrushValidityCase { "ZeroWidth", [](PixelBrush& b) { b.width = 0; } },
        BrushValidityCase { "TooWide", [](PixelBrush& b) { b.width = 641; } },
        BrushValidityCase { "ShortPixels", [](PixelBrush& b) { b.pixels.pop_back(); } },
        BrushValidityCase { "ShortPalette", [](PixelBrush& b) { b.palette.pop_back(); } },
        BrushValidityCase { "WideColour", [](PixelBrush& b) { b.palette[0] = NextColour::unchecked(8, 0, 0); } },
        BrushValidityCase { "ShortMask", [](PixelBrush& b) { b.mask = std::vector<uint8_t>(3, 1); } },
        BrushValidityCase {
            "ShortTransparencyMask", [](PixelBrush& b) { b.transparencyMask = std::vector<uint8_t>(); } },
        BrushValidityCase { "FarAnchor",
            [](PixelBrush& b) {
                // One past the limit of 16384.
                b.anchor = PixelPoint { 16385, 0 };
            } },
        BrushValidityCase { "CellsInIndexedMode", [](PixelBrush& b) { b.attributes = { 7 }; } },
        BrushValidityCase { "PixelBeyondColours",
            [](PixelBrush& b) {
                b.mode = TargetMode::next640;
                // The palette shrinks to the mode's 16 colours, so that the only thing wrong is
                // pixel value 16, where 15 is the highest allowed.
                b.palette.resize(16);
                b.pixels[0] = 16;
            } },
        BrushValidityCase { "SpectrumPixelAboveOne", [](PixelBrush& b) { b.pixels[5] = 2; } },
        BrushValidityCase { "SpectrumHalfCell",
            [](PixelBrush& b) {
                b.height = 4;
                // 8 × 4 = 32 pixels keep the count right, leaving the half cell as the fault to be
                // found.
                b.pixels.resize(32);
            } },
        BrushValidityCase { "SpectrumMissingCell", [](PixelBrush& b) { b.attributes.clear(); } },
        BrushValidityCase { "SpectrumTransparentTwo", [](PixelBrush& b) { b.transparentIndex = 2; } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelBrush, SpectrumWriteSwitchesPickInkOrPaperPixels)
{
    // Left half ink, right half paper; the cell is INK 2 on PAPER 5.
    PixelBrush brush = brushOf(
        TargetMode::spectrum, 8, 8, [](int64_t x, int64_t) { return uint8_t(x < 4); }, 0x2A);
    // Otherwise the paper pixels, which are 0, would count as transparent and the right half would
    // not be painted.
    brush.setTransparentIndex(std::nullopt);
    PixelDocument d(TargetMode::spectrum);
    PaintSettings s;
    s.customBrush = brush;
    s.writeInk = false; // only PAPER
    paint(d, { 4, 4 }, s);
    // Bits 3 to 5 hold PAPER and bits 0 to 2 INK: 5 × 8 + 7 = 0x2F.
    EXPECT_EQ(d.attributes()[0], 0x2F); // PAPER 5 from the brush, the blank cell's INK 7 kept
    EXPECT_EQ(pixelAt(d, 0, 0), 0); // ink pixels skipped (the blank document is paper)
    EXPECT_EQ(pixelAt(d, 7, 0), 0);

    // Both written: the brush's cell and bits; without settings the whole cell byte.
    PixelDocument both(TargetMode::spectrum);
    s.writeInk = true;
    paint(both, { 4, 4 }, s);
    EXPECT_EQ(both.attributes()[0], 0x2A);
    EXPECT_EQ(pixelAt(both, 0, 3), 1);
    EXPECT_EQ(pixelAt(both, 6, 3), 0);
    PixelDocument raw(TargetMode::spectrum);
    PixelBrush flashing = brush;
    // 0xAA is 0x2A with the top bit, FLASH, set. With no settings passed, the cell byte is taken
    // over whole, this bit included.
    flashing.attributes = { 0xAA };
    stamp(raw, flashing, { 4, 4 }, SymmetrySettings {}, nullptr);
    EXPECT_EQ(raw.attributes()[0], 0xAA);
    EXPECT_EQ(pixelAt(raw, 1, 1), 1);
}

TEST(PixelBrush, NibbleBrushesKeepTheBankUnlessPaperIsWritten)
{
    // sprites4: a one-pixel brush of colour 0x35 (bank 3, nibble 5); the
    // target cell has bank 2, whose colours differ from bank 3's.
    PixelDocument d(TargetMode::sprites4);
    // Entry i spreads its bits over the three components. Bank 2 then has 4 or 5 as second
    // component and bank 3 has 6 or 7, so no colour of one bank occurs in the other.
    for (size_t i = 0; i < d.palette.size(); ++i)
        d.palette[i] = NextColour(uint8_t(i & 7), uint8_t((i >> 3) & 7), uint8_t((i >> 6) & 3));
    d.frame().attributes.set(0, 2);
    PixelBrush brush = brushOf(TargetMode::sprites4, 1, 1, [](int64_t, int64_t) { return uint8_t(0x35); });
    // With the same palette on both sides, the colour that is searched for is exactly the
    // document's own entry 0x35.
    brush.palette = d.palette;
    brush.setTransparentIndex(std::nullopt);
    PaintSettings s;
    s.customBrush = brush;
    s.writePaper = false;
    paint(d, { 3, 3 }, s);
    // The bank belongs to the whole cell, and changing it would recolour the other pixels there.
    // With paper writing off it stays, and the pixel takes the nearest colour that bank 2 offers.
    EXPECT_EQ(d.attributes()[0], 2); // bank kept
    // Nearest in bank 2 to colour 0x35 = (5, 6, 0): 0x25 = (5, 4, 0) or 0x2D = (5, 5, 0).
    EXPECT_EQ(d.colourIndex({ 3, 3 }), 0x2D);
    s.writePaper = true;
    paint(d, { 3, 3 }, s);
    EXPECT_EQ(d.attributes()[0], 3); // the exact colour, in its own bank
    // Bank and nibble together give the index: 3 × 16 + 5 = 0x35.
    EXPECT_EQ(d.colourIndex({ 3, 3 }), 0x35);
}

TEST(PixelBrush, BrushesOfOtherCellsPaintNothing)
{
    PixelDocument d(TargetMode::spectrum);
    const PixelDocument before = d;
    PaintSettings s;
    s.customBrush = brushOf(TargetMode::next320, 4, 4, [](int64_t, int64_t) { return uint8_t(3); });
    EXPECT_FALSE(s.customBrush->isCompatible(TargetMode::spectrum));
    // Having attributes is not what decides: a brush without cells fits sprites4, though that mode
    // keeps a bank for each cell.
    EXPECT_TRUE(s.customBrush->isCompatible(TargetMode::sprites4));
    paint(d, { 10, 10 }, s);
    EXPECT_EQ(d, before);
    // Both modes have attributes, but cells of 8 × 1 and 8 × 8 do not match.
    EXPECT_FALSE(brushOf(TargetMode::timexHiColour, 8, 8, [](int64_t, int64_t) {
        return uint8_t(1);
    }).isCompatible(TargetMode::spectrum));
}

TEST(PixelBrush, SymmetryCopiesAndModes)
{
    // A 2 × 1 brush with left/right symmetry about x = 10: the mirror is reversed.
    PixelBrush brush = brushOf(TargetMode::next320, 2, 1, [](int64_t x, int64_t) { return uint8_t(4 + x); });
    // Puts the left brush pixel on the stamp point, so the brush covers x = 2 and 3.
    brush.anchor = PixelPoint { 0, 0 };
    PixelDocument d(TargetMode::next320);
    PaintSettings s;
    s.customBrush = brush;
    s.symmetry.mode = SymmetryMode::leftRight;
    s.symmetry.centreX = 10.0;
    paint(d, { 2, 3 }, s);
    // Mirroring about 10 takes x to 20 - x, so 2 goes to 18 and 3 to 17. The colours travel with
    // their pixels, which puts 4 on the right of the copy.
    EXPECT_EQ(changed(d), (Points { { 2, 3 }, { 3, 3 }, { 17, 3 }, { 18, 3 } }));
    EXPECT_EQ(pixelAt(d, 18, 3), 4);
    EXPECT_EQ(pixelAt(d, 17, 3), 5);

    // MultiCycle steps each brush colour along its own ramp.
    PixelDocument cycled(TargetMode::next320);
    // Symmetry has to be cleared, or the following stamps would be mirrored as well.
    s.symmetry = SymmetrySettings {};
    s.paintMode = BrushPaintMode::multiCycle;
    s.colourRamps[0] = ColourRamp(4, 6, true);
    // Two steps along the ramp from 4 to 6: 4 goes to 6, while 5 goes to 6 and then wraps round to
    // 4.
    paint(cycled, { 2, 3 }, s, 2);
    EXPECT_EQ(pixelAt(cycled, 2, 3), 6);
    EXPECT_EQ(pixelAt(cycled, 3, 3), 4);

    // Shade moves each covered pixel once along the current colour's ramp.
    PixelDocument shaded(TargetMode::next320);
    shaded.frame().pixels.assign(size_t(shaded.width() * shaded.height()), 4);
    s.paintMode = BrushPaintMode::shade;
    // The current colour only selects the ramp, since 5 lies within 4 to 6. The new value comes
    // from what is under the brush: 4 moves one step to 5.
    s.index = 5;
    paint(shaded, { 2, 3 }, s);
    EXPECT_EQ(changed(shaded, 4), (Points { { 2, 3 }, { 3, 3 } }));
    EXPECT_EQ(pixelAt(shaded, 3, 3), 5);
}

TEST(PixelBrush, PixelEffectsWorkOverTheBrushShape)
{
    // Smear drags what lay under the previous stamp, only where the brush has pixels.
    PixelBrush brush = brushOf(TargetMode::next320, 3, 1, [](int64_t x, int64_t) { return uint8_t(x == 1 ? 0 : 9); });
    brush.anchor = PixelPoint { 0, 0 };
    PixelDocument d(TargetMode::next320);
    // Puts 20, 21 and 22 in row 5, the place of the previous stamp, so that each smeared pixel
    // shows where it came from.
    for (int64_t x = 0; x < 3; ++x)
        d.frame().pixels.set(size_t(5 * d.width() + x), uint8_t(20 + x));
    PaintSettings s;
    s.customBrush = brush;
    s.paintMode = BrushPaintMode::smear;
    // The last argument is the previous stamp point. Pixels are fetched from the row above, and
    // the brush's own colour 9 is not drawn.
    paint(d, { 0, 6 }, s, 1, PixelPoint { 0, 5 });
    EXPECT_EQ(pixelAt(d, 0, 6), 20);
    EXPECT_EQ(pixelAt(d, 1, 6), 0); // transparent brush pixel: not part of the shape
    EXPECT_EQ(pixelAt(d, 2, 6), 22);
}

TEST(BrushPath, SpacingCarriesOverBetweenMoves)
{
    // The path remembers its last position and the distance since the last stamp, so these calls
    // depend on their order.
    BrushPath path;
    EXPECT_EQ(path.points({ 0, 0 }, 4), (Points { { 0, 0 } }));
    // Stamps fall at 4 and 8, and 2 pixels of the way are left over. The next move adds 2 more,
    // which makes a full spacing and a stamp at 12.
    EXPECT_EQ(path.points({ 10, 0 }, 4), (Points { { 4, 0 }, { 8, 0 } }));
    EXPECT_EQ(path.points({ 12, 0 }, 4), (Points { { 12, 0 } }));
    // No movement gives no stamp, so holding still does not paint the same place again.
    EXPECT_TRUE(path.points({ 12, 0 }, 4).empty());
    EXPECT_EQ(path.points({ 12, 2 }, 0), (Points { { 12, 1 }, { 12, 2 } })); // spacing below 1 is 1
}

TEST(PixelBrush, JsonRoundTripAndStrictReading)
{
    PixelBrush brush = brushOf(TargetMode::spectrum, 8, 8, [](int64_t x, int64_t y) { return uint8_t((x + y) & 1); });
    const nlohmann::json plainJson = brush;
    // Optional parts that are not set are left out of the JSON, not written as null.
    EXPECT_FALSE(plainJson.contains("mask"));
    EXPECT_FALSE(plainJson.contains("anchor"));
    EXPECT_EQ(plainJson["transparentIndex"], 0);
    brush.mask = std::vector<uint8_t>(64, 1);
    (*brush.mask)[3] = 0;
    brush.transparencyMask = std::vector<uint8_t>(64, 0);
    brush.anchor = PixelPoint { -3, 7 };
    const nlohmann::json full = brush;
    // Mask entries are written as booleans, although the brush stores them as bytes.
    EXPECT_EQ(full["mask"][3], false);
    EXPECT_EQ(full["anchor"], (nlohmann::json { { "x", -3 }, { "y", 7 } }));
    EXPECT_EQ(decodeJson<PixelBrush>(full), brush);
    brush.transparentIndex.reset();
    EXPECT_EQ(decodeJson<PixelBrush>(nlohmann::json(brush)), brush);

    // Each call works on its own copy, so full stays complete for the checks that follow.
    auto without = [&](const char* key) {
        nlohmann::json j = full;
        j.erase(key);
        return decodeJson<PixelBrush>(j);
    };
    EXPECT_EQ(without("palette").error(), JsonError::keyNotFound);
    EXPECT_TRUE(without("anchor").has_value());
    nlohmann::json longPixels = full;
    // One value more than the largest brush of 640 × 640 can hold, which reading refuses by
    // itself, before any check against width and height.
    longPixels["pixels"] = std::vector<int>(640 * 640 + 1, 0);
    EXPECT_EQ(decodeJson<PixelBrush>(longPixels).error(), JsonError::dataCorrupted);
    nlohmann::json badMask = full;
    // A number is not accepted in place of a boolean, even 0 or 1.
    badMask["mask"][0] = 1;
    EXPECT_EQ(decodeJson<PixelBrush>(badMask).error(), JsonError::typeMismatch);
    nlohmann::json badIndex = full;
    // One more than a byte can hold; it must be refused and not wrap round to 0.
    badIndex["transparentIndex"] = 256;
    EXPECT_FALSE(decodeJson<PixelBrush>(badIndex).has_value());
    // Reading leaves validity to isValid.
    nlohmann::json inconsistent = full;
    // 9 × 8 would need 72 pixels and there are 64, yet decoding succeeds. Code that loads a brush
    // therefore has to call isValid itself.
    inconsistent["width"] = 9;
    ASSERT_TRUE(decodeJson<PixelBrush>(inconsistent).has_value());
    EXPECT_FALSE(decodeJson<PixelBrush>(inconsistent)->isValid());
}
