/*
 * Checks, on small in-memory documents, how brush, line, rectangle, fill, clear and eyedropper
 * calls change stored pixel and cell bytes. A typical test makes a blank document, adjusts a
 * PaintSettings, paints, then compares the changed points with a literal list in row order and
 * reads single bytes back. Cell bytes carry the colours in attribute modes and a palette offset in
 * the nibble modes, so many expectations are packed values. PixelDocument copies share their
 * buffers until one is written, and several tests use that sharing to show that a call wrote
 * nothing.
 */
#include "document/PixelDocument.hpp"
#include "paint/BrushFootprint.hpp"
#include "paint/Fill.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PaintTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using namespace pixmoor;
using Points = std::vector<PixelPoint>;

namespace {

using pixmoor::support::document;

// The points whose stored pixel byte differs from `background`, row-major.
Points changedPixels(const PixelDocument& d, uint8_t background = 0)
{
    Points points;
    // Walking the bytes by index gives row order, x being the remainder and y the quotient of the
    // width. Callers compare the result with ordered lists, so this order matters.
    for (int64_t i = 0; i < int64_t(d.pixels().size()); ++i)
        if (d.pixels()[size_t(i)] != background)
            points.push_back({ i % d.width(), i / d.width() });
    return points;
}

using pixmoor::support::pixelAt;

uint8_t cellAt(const PixelDocument& d, PixelPoint p)
{
    // Pixels in the same cell read the same byte here, so a stroke on one pixel can change what
    // this returns for its neighbours.
    return d.attributes()[size_t(d.format.cellIndex(p))];
}

PaintSettings withRamp(uint8_t first, uint8_t last)
{
    PaintSettings settings;
    // Fills slot 0 and leaves the other default ramps alone. The cycle and shade tests step
    // through this range, with the colour after `last` being `first` again.
    settings.colourRamps[0] = ColourRamp(first, last, true);
    return settings;
}

} // namespace

TEST(PaintSettings, Defaults)
{
    const PaintSettings s;
    EXPECT_EQ(s.index, 7);
    EXPECT_EQ(s.ink, 7);
    EXPECT_EQ(s.paper, 0);
    EXPECT_FALSE(s.bright);
    EXPECT_FALSE(s.paperBit);
    EXPECT_TRUE(s.writeInk && s.writePaper && s.writeBright);
    EXPECT_FALSE(s.writeFlash || s.flash);
    EXPECT_EQ(s.brushSize, 1);
    EXPECT_FALSE(s.roundBrush || s.erasing);
    EXPECT_EQ(s.eraseIndex, 0);
    EXPECT_FALSE(s.customBrush.has_value());
    EXPECT_EQ(s.stampSpacing, 1);
    EXPECT_EQ(s.symmetry, SymmetrySettings {});
    EXPECT_EQ(s.paintMode, BrushPaintMode::matte);
    // Six slots exist from the start, which is why withRamp can assign slot 0 without growing the
    // vector.
    EXPECT_EQ(s.colourRamps, std::vector<ColourRamp>(6, ColourRamp(0, 7, false)));
    EXPECT_FALSE(s.reverseRamp);
    EXPECT_EQ(s.perspective, PerspectiveSettings {});
    EXPECT_FALSE(s.perspective.enabled);
    EXPECT_EQ(s.antialias, AntialiasLevel::none);
}

TEST(PaintSettings, DerivedSwitches)
{
    struct Row {
        bool writeInk, writePaper, paperBit;
        bool drawsPaper, keepsInk, keepsPaper;
    };
    // When just one of INK and PAPER is written, that one decides what is drawn and paperBit has
    // no say: the third row draws paper with paperBit off, the fourth draws ink with it on. When
    // both are written paperBit chooses. With neither, drawsPaper is false even though paperBit is
    // set, while writePixel still takes the bit from paperBit, as the SpectrumBitmapOnlyPaper case
    // shows.
    for (const Row& r : { Row { true, true, false, false, false, false }, Row { true, true, true, true, false, false },
             Row { false, true, false, true, true, false }, Row { true, false, true, false, false, true },
             Row { false, false, true, false, false, false } }) {
        PaintSettings s;
        s.writeInk = r.writeInk;
        s.writePaper = r.writePaper;
        s.paperBit = r.paperBit;
        EXPECT_EQ(s.drawsPaper(), r.drawsPaper);
        EXPECT_EQ(s.keepsSpectrumPixel(true), r.keepsInk);
        EXPECT_EQ(s.keepsSpectrumPixel(false), r.keepsPaper);
        EXPECT_EQ(s.writesInkAndPaper(), r.writeInk && r.writePaper);
        EXPECT_EQ(s.writesBitmapOnly(), !r.writeInk && !r.writePaper);
    }
}

TEST(PaintSettings, BrushSizeAtPressure)
{
    PaintSettings s;
    s.brushSize = 5;
    EXPECT_EQ(s.brushSizeAtPressure(std::nullopt), 5);
    EXPECT_EQ(s.brushSizeAtPressure(0.5), 3); // 2.5 rounds up
    // 5 × 0.1 is 0.5, and the result must still be a brush of at least one pixel.
    EXPECT_EQ(s.brushSizeAtPressure(0.1), 1);
    EXPECT_EQ(s.brushSizeAtPressure(2.0), 5);
    // Values this large do not fit an int64_t, and converting such a double is undefined in C++,
    // so the size has to be limited before the conversion.
    EXPECT_EQ(s.brushSizeAtPressure(-1e300), 1);
    EXPECT_EQ(s.brushSizeAtPressure(1e300), 5);
    // NaN fails every ordered comparison, so an ordinary clamp would not catch it. It gives the
    // full size, as no pressure does.
    EXPECT_EQ(s.brushSizeAtPressure(std::nan("")), 5);
}

// ---- Brush footprint ----------------------------------------------------------

TEST(BrushFootprint, RoundAndSquareSizes)
{
    // Indexed by size less one. From size 4 on the round brush loses its corners: 16 - 4 = 12
    // offsets at size 4 and 25 - 4 = 21 at size 5.
    const std::vector<size_t> round { 1, 4, 9, 12, 21, 32, 37, 52 };
    for (int64_t n = 1; n <= 8; ++n) {
        EXPECT_EQ(BrushFootprint::offsets(n, true).size(), round[size_t(n - 1)]) << n;
        EXPECT_EQ(BrushFootprint::offsets(n, false).size(), size_t(n * n)) << n;
    }
    EXPECT_EQ(BrushFootprint::offsets(32, true).size(), 812u);
    EXPECT_EQ(BrushFootprint::offsets(32, false).size(), 1024u);
    // Out-of-range sizes are clamped.
    EXPECT_EQ(BrushFootprint::offsets(0, true).size(), 1u);
    EXPECT_EQ(BrushFootprint::offsets(-7, false).size(), 1u);
    // 32 is the largest footprint, so a brushSize of 40 paints exactly like 32.
    EXPECT_TRUE(std::ranges::equal(BrushFootprint::offsets(40, true), BrushFootprint::offsets(32, true)));
    // Sizes 1 to 3 are the same round or square.
    for (int64_t n = 1; n <= 3; ++n)
        EXPECT_TRUE(std::ranges::equal(BrushFootprint::offsets(n, true), BrushFootprint::offsets(n, false)));
}

TEST(BrushFootprint, EvenBrushesReachUpAndLeftAndRunRowByRow)
{
    // An even size has no middle pixel, so its offsets run from -n/2 to n/2 - 1; for size 2 that
    // is -1 to 0, which puts the extra pixel above and to the left of the point.
    EXPECT_TRUE(
        std::ranges::equal(BrushFootprint::offsets(2, false), Points { { -1, -1 }, { 0, -1 }, { -1, 0 }, { 0, 0 } }));
    // Size 4 round: offsets -2...1 on each axis, the four corners left out.
    const auto round4 = BrushFootprint::offsets(4, true);
    const std::set<PixelPoint> set(round4.begin(), round4.end());
    EXPECT_FALSE(
        set.contains({ -2, -2 }) || set.contains({ 1, -2 }) || set.contains({ -2, 1 }) || set.contains({ 1, 1 }));
    EXPECT_TRUE(
        set.contains({ -2, -1 }) && set.contains({ 1, 0 }) && set.contains({ -1, -2 }) && set.contains({ 0, 1 }));
    // Row order is part of the contract: the plain stamp test below compares offsets, moved to the
    // stamp's point, directly with the row-ordered result of changedPixels.
    for (int64_t n : { 4, 7, 32 })
        for (bool round : { false, true })
            EXPECT_TRUE(std::ranges::is_sorted(BrushFootprint::offsets(n, round),
                [](PixelPoint a, PixelPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }));
}

TEST(Painting, PlainStampIsTheFootprintClippedToTheCanvas)
{
    PixelDocument d = document(TargetMode::next320, 64, 64);
    PaintSettings s;
    s.index = 9;
    s.brushSize = 4;
    s.roundBrush = true;
    paint(d, { 10, 10 }, s);
    Points expected;
    for (PixelPoint o : BrushFootprint::offsets(4, true))
        expected.push_back({ 10 + o.x, 10 + o.y });
    EXPECT_EQ(changedPixels(d), expected);

    // At the corner only the part on the canvas is painted.
    PixelDocument corner = document(TargetMode::next320, 64, 64);
    s.roundBrush = false;
    s.brushSize = 40; // paints 32 across: offsets -16...15
    paint(corner, { 0, 0 }, s);
    // Of the offsets -16...15 about (0, 0), just 0...15 land on the canvas on each axis, leaving a
    // 16 × 16 quarter.
    EXPECT_EQ(changedPixels(corner).size(), 16u * 16u);
}

// ---- writePixel by mode -------------------------------------------------------

struct WriteCase {
    const char* name;
    TargetMode mode;
    int64_t width, height;
    // Applied to default settings, so a case names just what it changes. By default INK, PAPER and
    // BRIGHT are written and FLASH is not.
    std::function<void(PaintSettings&)> configure;
    uint8_t oldPixel;
    uint8_t oldCell; // ignored in modes without cells
    uint8_t pixel;
    // The expected cell byte after the write; like oldCell, it is not read for a mode without
    // cells.
    uint8_t cell;
    std::optional<uint8_t> transparentValue = std::nullopt; // overrides the mode's default when set
};

class WritePixel : public testing::TestWithParam<WriteCase> { };

TEST_P(WritePixel, WritesPixelAndCellByTheModesRules)
{
    const WriteCase& c = GetParam();
    PixelDocument d = document(c.mode, c.width, c.height);
    // Left alone when the case gives none, so the value the mode starts with stays in force.
    // Sprites8Erase depends on this: it expects 0xE3 although its eraseIndex is 5.
    if (c.transparentValue)
        d.transparentValue = c.transparentValue;
    // Must fit the smallest canvas in the list, the 8 × 8 tile. The coordinates differ, so mixing
    // up x and y would address another pixel.
    const PixelPoint p { 5, 6 };
    const bool hasCells = c.mode.cellData() != TargetMode::CellData::none;
    d.frame().pixels.set(size_t(p.y * d.width() + p.x), c.oldPixel);
    // Skipped for modes without cells because even this write would detach the shared buffer and
    // make the storage check below fail.
    if (hasCells)
        d.frame().attributes.set(size_t(d.format.cellIndex(p)), c.oldCell);
    // Taken after the old bytes are in place and before the call, so both the storage check and
    // the final comparison measure writePixel alone.
    const PixelDocument before = d;

    PaintSettings s;
    c.configure(s);
    writePixel(d, p.x, p.y, s);

    EXPECT_EQ(pixelAt(d, p), c.pixel);
    if (hasCells)
        EXPECT_EQ(cellAt(d, p), c.cell);
    else
        EXPECT_TRUE(d.attributes().sharesStorageWith(before.attributes())) << "cells of a cell-less mode detached";
    // Nothing else changed.
    d.frame().pixels.set(size_t(p.y * d.width() + p.x), c.oldPixel);
    if (hasCells)
        d.frame().attributes.set(size_t(d.format.cellIndex(p)), c.oldCell);
    // The two expected changes have been undone, so a stray write to another pixel, cell or field
    // would show as a difference. The buffers are separate by now; equality is by content.
    EXPECT_EQ(d, before);
}

// An attribute byte is FLASH 0x80, BRIGHT 0x40, PAPER times 8, plus INK. In the first case FLASH
// is not written and stays, giving 0x80 + 0x40 + 5 × 8 + 2 = 0xEA. In the nibble modes with cells
// the index is split: 0x35 stores pixel 5 and cell 3, with writeInk gating the pixel and
// writePaper the cell. Modes with fewer colours keep the low bits, so index 21 becomes 5 in
// next640 and 3 becomes 1 in timexHiRes. Erasing changes the pixel and leaves the cell as it was.
INSTANTIATE_TEST_SUITE_P(Modes, WritePixel,
    testing::Values(
        // Attribute modes. Cell 0x80: FLASH on, INK 0, PAPER 0.
        WriteCase { "SpectrumInkAndPaper", TargetMode::spectrum, 256, 192,
            [](PaintSettings& s) { s.ink = 2, s.paper = 5, s.bright = true; }, 0, 0x80, 1, 0xEA },
        WriteCase { "SpectrumInkAndPaperAsPaper", TargetMode::spectrum, 256, 192,
            [](PaintSettings& s) { s.ink = 2, s.paper = 5, s.paperBit = true; }, 1, 0x80, 0, 0xAA },
        WriteCase { "SpectrumFlashWritten", TargetMode::spectrum, 256, 192,
            [](PaintSettings& s) { s.writeFlash = true; }, 0, 0x80, 1, 0x07 },
        WriteCase { "SpectrumFlashSet", TargetMode::spectrum, 256, 192,
            [](PaintSettings& s) { s.writeFlash = true, s.flash = true; }, 0, 0x00, 1, 0x87 },
        WriteCase { "SpectrumBrightKept", TargetMode::spectrum, 256, 192,
            [](PaintSettings& s) { s.writeBright = false, s.ink = 1, s.paper = 2; }, 0, 0x40 | 0x12, 1, 0x40 | 0x11 },
        WriteCase { "SpectrumInkOnly", TargetMode::spectrum, 256, 192,
            [](PaintSettings& s) { s.writePaper = false, s.ink = 3, s.paper = 6, s.paperBit = true; }, 0, 0x2A, 1,
            0x2B },
        WriteCase { "SpectrumPaperOnly", TargetMode::spectrum, 256, 192,
            [](PaintSettings& s) { s.writeInk = false, s.ink = 3, s.paper = 6; }, 1, 0x2A, 0, 0x32 },
        // Neither INK nor PAPER: the bit still changes, the colours stay.
        WriteCase { "SpectrumBitmapOnly", TargetMode::spectrum, 256, 192,
            [](PaintSettings& s) { s.writeInk = false, s.writePaper = false, s.ink = 3, s.paper = 6; }, 0, 0x2A, 1,
            0x2A },
        WriteCase { "SpectrumBitmapOnlyPaper", TargetMode::spectrum, 256, 192,
            [](PaintSettings& s) { s.writeInk = false, s.writePaper = false, s.paperBit = true; }, 1, 0x2A, 0, 0x2A },
        WriteCase { "SpectrumErase", TargetMode::spectrum, 256, 192,
            [](PaintSettings& s) { s.erasing = true, s.eraseIndex = 5; }, 1, 0xD3, 0, 0xD3 },
        WriteCase { "TimexHiColour", TargetMode::timexHiColour, 256, 192,
            [](PaintSettings& s) { s.ink = 4, s.paper = 1; }, 0, 0x80, 1, 0x8C },
        WriteCase { "TimexHiColourErase", TargetMode::timexHiColour, 256, 192,
            [](PaintSettings& s) { s.erasing = true; }, 1, 0x8C, 0, 0x8C },
        // Nibble modes with a palette offset per cell.
        WriteCase { "Sprites4", TargetMode::sprites4, 16, 16, [](PaintSettings& s) { s.index = 0x35; }, 9, 7, 5, 3 },
        WriteCase { "Sprites4PixelOnly", TargetMode::sprites4, 16, 16,
            [](PaintSettings& s) { s.index = 0x35, s.writePaper = false; }, 9, 7, 5, 7 },
        WriteCase { "Sprites4OffsetOnly", TargetMode::sprites4, 16, 16,
            [](PaintSettings& s) { s.index = 0x35, s.writeInk = false; }, 9, 7, 9, 3 },
        WriteCase { "Tiles4", TargetMode::tiles4, 8, 8, [](PaintSettings& s) { s.index = 0xA1; }, 0, 0, 1, 0xA },
        WriteCase { "Sprites4Erase", TargetMode::sprites4, 16, 16,
            [](PaintSettings& s) { s.erasing = true, s.eraseIndex = 9; }, 5, 4, 3, 4 },
        WriteCase { "Tiles4Erase", TargetMode::tiles4, 8, 8, [](PaintSettings& s) { s.erasing = true; }, 5, 4, 0xF, 4 },
        WriteCase { "LoRes16", TargetMode::loRes16, 128, 96, [](PaintSettings& s) { s.index = 0x35; }, 0, 0, 5, 0 },
        WriteCase { "LoRes16Erase", TargetMode::loRes16, 128, 96,
            [](PaintSettings& s) { s.erasing = true, s.eraseIndex = 0x35; }, 9, 0, 5, 0 },
        // Index modes.
        WriteCase { "Next320", TargetMode::next320, 320, 256, [](PaintSettings& s) { s.index = 200; }, 0, 0, 200, 0 },
        WriteCase {
            "NextLayer2", TargetMode::nextLayer2, 256, 192, [](PaintSettings& s) { s.index = 255; }, 0, 0, 255, 0 },
        WriteCase { "LoRes", TargetMode::loRes, 128, 96, [](PaintSettings& s) { s.index = 99; }, 0, 0, 99, 0 },
        WriteCase { "Sprites8", TargetMode::sprites8, 16, 16, [](PaintSettings& s) { s.index = 0xE3; }, 0, 0, 0xE3, 0 },
        WriteCase { "Next640", TargetMode::next640, 640, 256, [](PaintSettings& s) { s.index = 21; }, 0, 0, 5, 0 },
        WriteCase { "TimexHiRes", TargetMode::timexHiRes, 512, 192, [](PaintSettings& s) { s.index = 3; }, 0, 0, 1, 0 },
        WriteCase { "Next320Erase", TargetMode::next320, 320, 256,
            [](PaintSettings& s) { s.erasing = true, s.eraseIndex = 9; }, 200, 0, 9, 0 },
        WriteCase { "Next640Erase", TargetMode::next640, 640, 256,
            [](PaintSettings& s) { s.erasing = true, s.eraseIndex = 21; }, 3, 0, 5, 0 },
        WriteCase { "TimexHiResErase", TargetMode::timexHiRes, 512, 192,
            [](PaintSettings& s) { s.erasing = true, s.eraseIndex = 3; }, 0, 0, 1, 0 },
        // A transparent value wins over the erase index.
        WriteCase { "Sprites8Erase", TargetMode::sprites8, 16, 16,
            [](PaintSettings& s) { s.erasing = true, s.eraseIndex = 5; }, 1, 0, 0xE3, 0 },
        WriteCase { "Next320TransparentValueErase", TargetMode::next320, 320, 256,
            [](PaintSettings& s) { s.erasing = true, s.eraseIndex = 5; }, 1, 0, 227, 0, 227 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Painting, PointsOffTheCanvasAreSkippedWithoutDetaching)
{
    const PixelDocument source = document(TargetMode::spectrum, 256, 192);
    PixelDocument d = source;
    PaintSettings s;
    // Size 8 reaches from -4 to 3, so even the nearest of these points leaves the whole stamp
    // outside. At INT64_MAX adding an offset would overflow, so the point has to be rejected
    // before that sum.
    s.brushSize = 8;
    for (PixelPoint p : { PixelPoint { -10, 5 }, PixelPoint { 300, 5 }, PixelPoint { 5, -10 }, PixelPoint { 5, 200 },
             PixelPoint { INT64_MAX, INT64_MIN } }) {
        writePixel(d, p.x, p.y, s);
        paint(d, p, s);
    }
    line(d, { INT64_MIN, 0 }, { INT64_MIN, 3 }, s);
    // A line towards a point absurdly far away neither walks nor paints.
    line(d, { 5, 5 }, { INT64_MAX / 2, 5 }, s);
    rectangle(d, { 5, 5 }, { int64_t(1) << 40, 9 }, s);
    // The list still holds the start point when the end is out of reach, yet the line call above
    // paints nothing at (5, 5). An empty stroke therefore cannot be inferred from this list.
    EXPECT_EQ(linePoints({ 5, 5 }, { int64_t(1) << 40, 5 }, 1), (Points { { 5, 5 } }));
    // Shared storage is a stricter test than equal bytes: asking for writable data would already
    // detach the buffer, even if no value changed.
    EXPECT_TRUE(d.pixels().sharesStorageWith(source.pixels()));
    EXPECT_TRUE(d.attributes().sharesStorageWith(source.attributes()));
}

TEST(Painting, CopyOnWriteDetachesOnlyThePaintedFrame)
{
    PixelDocument source = document(TargetMode::next320, 320, 256);
    // The second frame starts as a copy of the first and can share its pixel buffer, so painting
    // frame 0 has to detach from its sibling as well as from `source`.
    source.asset().frames.push_back(source.asset().frames.front());
    PixelDocument d = source;
    PaintSettings s;
    s.brushSize = 9;
    s.roundBrush = true;
    s.symmetry.mode = SymmetryMode::radial;
    paint(d, { 100, 100 }, s);
    EXPECT_FALSE(d.pixels().sharesStorageWith(source.pixels()));
    EXPECT_EQ(changedPixels(source).size(), 0u);
    EXPECT_TRUE(d.asset().frames[1].pixels.sharesStorageWith(source.asset().frames[1].pixels));
    // Modes without cells keep sharing the one filler buffer.
    EXPECT_TRUE(d.attributes().sharesStorageWith(Frame::fillerCells()));
}

// ---- Painting modes of the plain brush ------------------------------------------

TEST(Painting, LineSpacingAndPhases)
{
    // Cycle mode makes the phase visible: stamp k gets the colour k ramp steps on.
    PixelDocument d = document(TargetMode::next320, 32, 8);
    PaintSettings s = withRamp(2, 6);
    s.index = 2;
    s.paintMode = BrushPaintMode::cycle;
    s.stampSpacing = 3;
    line(d, { 0, 0 }, { 5, 0 }, s);
    // The walk has steps 0 to 5 and a stamp falls on every third, so the end point gets none. The
    // phase counts stamps and not pixels: the one at x = 3 has phase 1 and colour 3, not 2 + 3.
    EXPECT_EQ(changedPixels(d), (Points { { 0, 0 }, { 3, 0 } }));
    EXPECT_EQ(pixelAt(d, { 0, 0 }), 2);
    EXPECT_EQ(pixelAt(d, { 3, 0 }), 3);
}

TEST(Painting, LinePoints)
{
    // The longer axis moves one pixel a step and the other is rounded: y is 1/3 at step 1, giving
    // 0, and 2/3 at step 2, giving 1.
    EXPECT_EQ(linePoints({ 0, 0 }, { 3, 1 }, 1), (Points { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 } }));
    // A spacing of 0 acts as 1. Rounding mirrors for negative directions, so x stays 0 at -1/3 and
    // becomes -1 at -2/3.
    EXPECT_EQ(linePoints({ 0, 0 }, { -1, -3 }, 0), (Points { { 0, 0 }, { 0, -1 }, { -1, -2 }, { -1, -3 } }));
    EXPECT_EQ(linePoints({ 2, 2 }, { 2, 2 }, 5), (Points { { 2, 2 } }));
    // The end is kept here because 6 is a multiple of the spacing; with 5 steps, on the next line,
    // the last point is 3.
    EXPECT_EQ(linePoints({ 0, 0 }, { 6, 0 }, 3), (Points { { 0, 0 }, { 3, 0 }, { 6, 0 } }));
    EXPECT_EQ(linePoints({ 0, 0 }, { 5, 0 }, 3), (Points { { 0, 0 }, { 3, 0 } }));
    // Every step moves one pixel (8-connected) and the walk ends at the end point.
    for (PixelPoint end : { PixelPoint { 7, -3 }, PixelPoint { -2, 9 }, PixelPoint { -8, -8 }, PixelPoint { 0, -5 } }) {
        const Points points = linePoints({ 1, 1 }, end, 1);
        EXPECT_EQ(points.back(), end);
        // One point for each step along the longer axis plus the start: from (1, 1) to (7, -3)
        // that is max(6, 4) + 1 = 7.
        EXPECT_EQ(points.size(), size_t(std::max(std::abs(end.x - 1), std::abs(end.y - 1)) + 1));
    }
}

TEST(Painting, CycleStampsOneColourEach)
{
    PaintSettings s = withRamp(2, 6);
    s.index = 4;
    s.paintMode = BrushPaintMode::cycle;
    s.brushSize = 3;
    PixelDocument d = document(TargetMode::next320, 32, 32);
    paint(d, { 5, 5 }, s, 3); // 4 + 3 wraps round the ramp 2...6 to 2
    for (PixelPoint p : changedPixels(d))
        EXPECT_EQ(pixelAt(d, p), 2);
    EXPECT_EQ(changedPixels(d).size(), 9u);

    // Attribute modes cycle INK (or PAPER when that is what the stroke draws).
    PixelDocument spectrum = document(TargetMode::spectrum, 256, 192);
    s.ink = 5;
    s.paper = 2;
    paint(spectrum, { 4, 4 }, s, 1);
    // INK 5 moves one step to 6 while PAPER 2 is written as set: 2 × 8 + 6 = 0x16.
    EXPECT_EQ(cellAt(spectrum, { 4, 4 }), 0x16); // PAPER 2, INK 6
    s.paperBit = true;
    paint(spectrum, { 4, 4 }, s, 1);
    // Now PAPER steps from 2 to 3. INK returns to 5, not the 6 left in the cell, because cycling
    // starts from the settings and not from what is on the canvas.
    EXPECT_EQ(cellAt(spectrum, { 4, 4 }), 0x1D); // PAPER 3, INK 5
}

TEST(Painting, ShadeMovesEachColourOnce)
{
    // A 5 by 5 brush in one Spectrum cell holding ink and paper pixels: the cell's
    // INK and PAPER each move one step, however many pixels the brush covers.
    PixelDocument d = document(TargetMode::spectrum, 256, 192);
    d.frame().attributes.set(0, 0x22); // PAPER 4, INK 2
    // Both kinds of pixel are needed under the brush, since an ink pixel moves the cell's INK and
    // a paper pixel its PAPER. These two, at (2, 2) and (3, 3), are the ink ones; the stamp covers
    // 1...5 on each axis, inside cell 0.
    d.frame().pixels.set(2 * 256 + 2, 1);
    d.frame().pixels.set(3 * 256 + 3, 1);
    PaintSettings s = withRamp(0, 7);
    s.ink = 2;
    s.brushSize = 5;
    s.paintMode = BrushPaintMode::shade;
    s.symmetry.mode = SymmetryMode::both;
    s.symmetry.centreX = 3.0; // the copies fall on the same cell again
    paint(d, { 3, 3 }, s);
    EXPECT_EQ(d.attributes()[0], 0x2B); // PAPER 5, INK 3
    EXPECT_EQ(changedPixels(d), (Points { { 2, 2 }, { 3, 3 } })); // the bitmap is untouched

    // Only PAPER written: ink pixels are left alone, paper moves once.
    d.frame().attributes.set(0, 0x22);
    s.writeInk = false;
    paint(d, { 3, 3 }, s);
    // PAPER goes from 4 to 5 and INK stays 2: 5 × 8 + 2 = 0x2A.
    EXPECT_EQ(d.attributes()[0], 0x2A);

    // Index modes: every pixel once, even where symmetry copies overlap.
    PixelDocument next = document(TargetMode::next320, 16, 16);
    next.frame().pixels.assign(16 * 16, 4);
    PaintSettings n = withRamp(2, 6);
    n.index = 3;
    n.brushSize = 3;
    n.paintMode = BrushPaintMode::shade;
    n.symmetry.mode = SymmetryMode::leftRight;
    n.symmetry.centreX = 5.0;
    paint(next, { 5, 5 }, n);
    // The stamp covers columns 4 to 6, and its mirror about 5.0 falls on the same nine pixels.
    // Shading once for each copy would take them from 4 to 6 instead of the 5 checked below.
    EXPECT_EQ(changedPixels(next, 4).size(), 9u);
    for (PixelPoint p : changedPixels(next, 4))
        EXPECT_EQ(pixelAt(next, p), 5);

    // Nibble modes shade the colour index with its bank and store the nibble.
    PixelDocument sprites = document(TargetMode::sprites4, 16, 16);
    // Bank 2 with nibble 4 is colour 0x24, inside the ramp 0x20...0x2F. One step gives 0x25, of
    // which nibble 5 is stored and the bank remains. Looking up the bare nibble 4 would miss the
    // ramp.
    sprites.frame().attributes.set(0, 2);
    sprites.frame().pixels.set(0, 4);
    PaintSettings bank = withRamp(0x20, 0x2F);
    bank.index = 0x21;
    bank.paintMode = BrushPaintMode::shade;
    paint(sprites, { 0, 0 }, bank);
    EXPECT_EQ(pixelAt(sprites, { 0, 0 }), 5);
    EXPECT_EQ(sprites.attributes()[0], 2);
}

TEST(Painting, TheEraserAlwaysUsesThePlainBrush)
{
    PixelDocument d = document(TargetMode::next320, 32, 32);
    d.frame().pixels.assign(32 * 32, 9);
    PaintSettings s;
    s.erasing = true;
    s.brushSize = 2;
    s.paintMode = BrushPaintMode::shade;
    PixelBrush brush;
    brush.mode = TargetMode::next320;
    // The brush has a size but no pixel data, so the erasing path must not read from it. The
    // expected result is the 2 × 2 square of brushSize, not this 5 × 5 area.
    brush.width = brush.height = 5;
    s.customBrush = brush;
    paint(d, { 10, 10 }, s);
    EXPECT_EQ(changedPixels(d, 9), (Points { { 9, 9 }, { 10, 9 }, { 9, 10 }, { 10, 10 } }));
}

TEST(Painting, RectangleOutline)
{
    PixelDocument d = document(TargetMode::next320, 16, 16);
    PaintSettings s;
    // The corners come in reverse, the larger one first, and must give the same outline as any
    // other order: rows of four, two and four points.
    rectangle(d, { 4, 3 }, { 1, 1 }, s);
    EXPECT_EQ(changedPixels(d),
        (Points {
            { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 1, 2 }, { 4, 2 }, { 1, 3 }, { 2, 3 }, { 3, 3 }, { 4, 3 } }));

    // Dashes run on round the corners, and the start is not stamped twice.
    PixelDocument dashed = document(TargetMode::next320, 16, 16);
    s = withRamp(0, 15);
    s.index = 1;
    s.stampSpacing = 3;
    s.paintMode = BrushPaintMode::cycle;
    rectangle(dashed, { 0, 0 }, { 4, 4 }, s); // 16 outline steps: stamps at steps 0, 3, ..., 15
    // The walk goes right, down, left and up, four steps a side. Steps 0, 3, 6, 9, 12 and 15 are
    // (0, 0), (3, 0), (4, 2), (3, 4), (0, 4) and (0, 1), so the spacing is not restarted at a
    // corner. The list here is in row order, not stamping order.
    EXPECT_EQ(changedPixels(dashed), (Points { { 0, 0 }, { 3, 0 }, { 0, 1 }, { 4, 2 }, { 0, 4 }, { 3, 4 } }));
    // Stamp k is painted in colour 1 + k: the closing step 16 back at the start is not stamped.
    EXPECT_EQ(pixelAt(dashed, { 0, 0 }), 1);
    EXPECT_EQ(pixelAt(dashed, { 4, 2 }), 3);
    EXPECT_EQ(pixelAt(dashed, { 0, 1 }), 6);

    PixelDocument dot = document(TargetMode::next320, 16, 16);
    rectangle(dot, { 2, 2 }, { 2, 2 }, PaintSettings {});
    // With both corners equal there is no outline to walk, but the single point is still painted.
    EXPECT_EQ(changedPixels(dot), (Points { { 2, 2 } }));
}

// ---- Flood fill -------------------------------------------------------------------

TEST(Painting, FloodRegionIsFourConnectedAndCrossesCells)
{
    // Ink pixels along row 6 from x = 5 to 10 cross from cell 0 into cell 1;
    // the cells have different colours. (11, 7) touches only diagonally.
    PixelDocument d = document(TargetMode::spectrum, 256, 192);
    d.frame().attributes.set(0, 0x0A);
    d.frame().attributes.set(1, 0x21);
    for (int64_t x = 5; x <= 10; ++x)
        d.frame().pixels.set(size_t(6 * 256 + x), 1);
    d.frame().pixels.set(size_t(5 * 256 + 7), 1);
    d.frame().pixels.set(size_t(7 * 256 + 11), 1);
    // Breadth first from (7, 6), neighbours left, right, up, down.
    EXPECT_EQ(
        floodRegion(d, { 7, 6 }), (Points { { 7, 6 }, { 6, 6 }, { 8, 6 }, { 7, 5 }, { 5, 6 }, { 9, 6 }, { 10, 6 } }));
    EXPECT_TRUE(floodRegion(d, { -1, 6 }).empty());
    // Eight ink pixels are set in all: six in the run, one above it and the diagonal one. The
    // paper around them is one connected region.
    EXPECT_EQ(floodRegion(d, { 0, 0 }).size(), size_t(256 * 192 - 8));

    // Filling paints the region: the cells get the settings' colours.
    PaintSettings s;
    s.paperBit = true; // turn the ink run into paper
    s.ink = 1;
    s.paper = 6;
    // The region is matched on the stored bit, so the different cell colours do not stop it at x =
    // 8.
    fill(d, { 7, 6 }, s, FillSettings {});
    EXPECT_EQ(changedPixels(d), (Points { { 11, 7 } }));
    EXPECT_EQ(d.attributes()[0], 0x31);
    // PAPER 6 and INK 1 pack to 6 × 8 + 1 = 0x31. The pixel at (11, 7) keeps its ink bit but lies
    // in this cell, so it takes the new INK as well.
    EXPECT_EQ(d.attributes()[1], 0x31);
}

TEST(Painting, FloodRegionMatchesNibblesWhateverTheBank)
{
    PixelDocument d = document(TargetMode::sprites4, 32, 16);
    // The canvas is two 16 × 16 cells side by side. Nibble 4 therefore stands for colour 0x14 on
    // the left and 0x94 on the right, yet the fill must cross between them.
    d.frame().attributes.set(0, 1);
    d.frame().attributes.set(1, 9);
    d.frame().pixels.assign(32 * 16, 4);
    d.frame().pixels.set(3, 2); // one pixel of another nibble
    EXPECT_EQ(floodRegion(d, { 0, 0 }).size(), size_t(32 * 16 - 1));
    PaintSettings s;
    s.index = 0x57;
    fill(d, { 31, 15 }, s, FillSettings {});
    EXPECT_EQ(changedPixels(d, 7), (Points { { 3, 0 } }));
    // Index 0x57 writes nibble 7 and offset 5. The untouched pixel at (3, 0) shares this cell, so
    // its bank changes along with the filled ones.
    EXPECT_EQ(d.attributes()[0], 5);
    EXPECT_EQ(d.attributes()[1], 5);
}

TEST(Painting, FillPixelsPaintsEachPixelOnce)
{
    PixelDocument d = document(TargetMode::next320, 8, 8);
    PaintSettings s;
    s.index = 3;
    s.brushSize = 5; // a fill paints pixels, not stamps
    s.paintMode = BrushPaintMode::cycle;
    // The points are unsorted, one is repeated and two are off the canvas. (8, 0) is the telling
    // one: on an 8-wide canvas, its unchecked index 8 would paint (0, 1).
    fillPixels(d, Points { { 5, 5 }, { 1, 1 }, { 1, 1 }, { -3, 2 }, { 8, 0 } }, s, FillSettings {});
    EXPECT_EQ(changedPixels(d), (Points { { 1, 1 }, { 5, 5 } }));
    // The pixel holds the plain index 3 although cycle mode is set and the point was listed twice.
    EXPECT_EQ(pixelAt(d, { 1, 1 }), 3);
}

// ---- Clear and the eyedropper -------------------------------------------------------

TEST(Painting, ClearGivesBlankFrames)
{
    for (TargetMode mode : TargetMode::allCases()) {
        PixelDocument d(mode);
        // Copied before the stroke, so clearing has to bring back the mode's own starting pixels
        // and cells, whatever byte values those are.
        const PixelDocument blank = d;
        PaintSettings s;
        s.index = 0x35;
        s.brushSize = 6;
        paint(d, { 3, 3 }, s);
        clear(d);
        EXPECT_EQ(d, blank) << mode.rawValue();
        EXPECT_TRUE(d.isValid());
    }
}

TEST(Painting, EyedropperSamplesTheColour)
{
    PixelDocument d = document(TargetMode::spectrum, 256, 192);
    d.frame().attributes.set(0, 0x4A); // BRIGHT, PAPER 1, INK 2
    PaintSettings keep;
    // These values differ from the defaults, so the checks below can tell fields carried over from
    // `keep` from fields that were reset.
    keep.flash = true;
    keep.index = 99;
    keep.writeInk = false;
    const auto sampled = sampledSettings(d, { 3, 3 }, keep);
    ASSERT_TRUE(sampled);
    EXPECT_EQ(sampled->ink, 2);
    EXPECT_EQ(sampled->paper, 1);
    EXPECT_TRUE(sampled->bright);
    // The pixel at (3, 3) is still 0, a paper pixel, so sampling also selects painting with PAPER.
    EXPECT_TRUE(sampled->paperBit);
    // The cell 0x4A has its FLASH bit clear, so this true comes from `keep`: FLASH is not sampled.
    EXPECT_TRUE(sampled->flash);
    EXPECT_EQ(sampled->index, 99);
    EXPECT_FALSE(sampled->writeInk);
    // x = 256 is one past the last column. Without a bounds check its index would fall on the
    // first pixel of the next row.
    EXPECT_FALSE(sampledSettings(d, { 256, 0 }, keep));
    EXPECT_FALSE(sampledSettings(d, { 0, -1 }, keep));
}

// Whatever is painted, sampling it gives settings that paint the same again.
TEST(Painting, EyedropperRoundTripsWhatWasPainted)
{
    struct Row {
        TargetMode mode;
        uint8_t index;
    };
    // Each index fits its mode, since a larger one would not come back: 21 in next640 is stored as
    // 5. For the two modes with cells, 0x35 and 0xC9 must be joined again from the cell and the
    // nibble.
    for (const Row& r :
        { Row { TargetMode::next320, 200 }, Row { TargetMode::sprites4, 0x35 }, Row { TargetMode::tiles4, 0xC9 },
            Row { TargetMode::next640, 13 }, Row { TargetMode::timexHiRes, 1 }, Row { TargetMode::sprites8, 0x80 } }) {
        PixelDocument d(r.mode);
        PaintSettings s;
        s.index = r.index;
        paint(d, { 2, 3 }, s);
        // Sampling starts from fresh settings, whose index is 7, so the painted index can only
        // have come from the document.
        const auto sampled = sampledSettings(d, { 2, 3 }, PaintSettings {});
        ASSERT_TRUE(sampled);
        EXPECT_EQ(sampled->index, r.index) << r.mode.rawValue();
    }
    for (TargetMode mode : { TargetMode::spectrum, TargetMode::timexHiColour }) {
        for (bool paperBit : { false, true }) {
            PixelDocument d(mode);
            PaintSettings s;
            s.ink = 3;
            s.paper = 6;
            s.bright = true;
            s.paperBit = paperBit;
            paint(d, { 9, 9 }, s);
            auto sampled = sampledSettings(d, { 9, 9 }, PaintSettings {});
            ASSERT_TRUE(sampled);
            // Comparing whole settings works because each field the sampler leaves alone has its
            // default value on both sides; a new non-default field in `s` that is not sampled
            // would break this.
            EXPECT_EQ(*sampled, s);
        }
    }
}
