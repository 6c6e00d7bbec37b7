/*
 * Checks colour ramps and the paint modes smear, blend and smooth by painting stamps on small
 * documents and reading pixels back. The ramp tests call the settings' lookups directly, with a
 * table of colours, phases and limits. The effect tests call paint with a stamp point and a
 * previous point: smear and blend take their sources at the offset between the two, while smooth
 * works from the stamp's own surroundings. Expected pixels are worked out by hand where the input
 * is small. With random or full-size input the tests compare whole documents or count pixels that
 * changed.
 */
#include "document/PixelDocument.hpp"
#include "paint/ColourRamp.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PixelEffects.hpp"
#include "paint/PaintTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace pixmoor;

namespace {

// Builds settings around the ramps under test. The list is moved in, then brought to exactly six
// entries, so a seventh ramp would be cut off.
PaintSettings withRamps(std::vector<ColourRamp> ramps, bool reverse = false)
{
    PaintSettings s;
    s.colourRamps = std::move(ramps);
    // The filler ramps are switched off and so yield no colours, which keeps them from matching a
    // colour in the cases below.
    s.colourRamps.resize(6, ColourRamp { 0, 7, false });
    s.reverseRamp = reverse;
    return s;
}

using pixmoor::support::setPixel;
using pixmoor::support::pixelAt;

// Leaves settings other than mode and size at their defaults, so a test that needs a ramp,
// symmetry or a round brush sets it afterwards.
PaintSettings effect(BrushPaintMode mode, int64_t size = 1)
{
    PaintSettings s;
    s.paintMode = mode;
    s.brushSize = size;
    return s;
}

} // namespace

TEST(ColourRamp, ColoursRunEitherWayAndVanishBeyondTheLimit)
{
    // Both ends belong to the ramp, so 2 to 6 gives five colours, and a first end above the last
    // one counts down.
    EXPECT_EQ(ColourRamp(2, 6, true).colours(256), (std::vector<uint8_t> { 2, 3, 4, 5, 6 }));
    EXPECT_EQ(ColourRamp(6, 2, true).colours(256), (std::vector<uint8_t> { 6, 5, 4, 3, 2 }));
    EXPECT_EQ(ColourRamp(4, 4, true).colours(8), (std::vector<uint8_t> { 4 }));
    EXPECT_EQ(ColourRamp(0, 255, true).colours(256).size(), 256u);
    EXPECT_TRUE(ColourRamp(2, 6, false).colours(256).empty());
    EXPECT_TRUE(ColourRamp(0, 7, true).colours(2).empty()) << "timexHiRes limit: the ramp is not clamped";
    // The limit is exclusive: with 8 colours the highest index is 7, so an end at 8 empties the
    // whole ramp.
    EXPECT_TRUE(ColourRamp(7, 8, true).colours(8).empty());
    EXPECT_EQ(rampLimit(TargetMode::spectrum), 8);
    EXPECT_EQ(rampLimit(TargetMode::timexHiColour), 8);
    EXPECT_EQ(rampLimit(TargetMode::next640), 16);
    EXPECT_EQ(rampLimit(TargetMode::timexHiRes), 2);
    EXPECT_EQ(rampLimit(TargetMode::sprites4), 256);
}

// One row of the table: a ramp setup, the arguments for both lookups and the two results expected
// from them.
struct RampCase {
    const char* name;
    std::vector<ColourRamp> ramps;
    bool reverse;
    int64_t limit;
    // cycled(colour, phase) and shaded(colour, foreground)
    uint8_t colour;
    // May be negative or far larger than the ramp, because cycling wraps round. Shading does not
    // use it.
    int64_t phase;
    uint8_t foreground;
    uint8_t cycled, shaded;
};

class RampSteps : public testing::TestWithParam<RampCase> { };

TEST_P(RampSteps, Table)
{
    const auto& c = GetParam();
    // Both lookups run on the same settings, so each row also shows how they differ: cycling wraps
    // at the ends of a ramp, shading stops there.
    auto settings = withRamps(c.ramps, c.reverse);
    EXPECT_EQ(settings.cycled(c.colour, c.phase, c.limit), c.cycled);
    EXPECT_EQ(settings.shaded(c.colour, c.foreground, c.limit), c.shaded);
}

// The same five colours in opposite orders, so a step forward from 4 gives 5 in the first and 3 in
// the second.
const ColourRamp up26 { 2, 6, true };
const ColourRamp down62 { 6, 2, true };

// In "cycleWraps" colour 4 is at position 2 of five; phase 3 leads to 5, which wraps to 0, colour
// 2. Reversed, 2 - 3 = -1 wraps to 4, colour 6. "extremePhase" takes the remainder before
// negating, since the smallest int64_t has no positive counterpart: the remainder is -3, negated
// 3, so colour 2 moves to 5. Colours outside the matching ramp, or in an emptied one, come back
// unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, RampSteps,
    testing::Values(RampCase { "cycleWraps", { up26 }, false, 256, 4, 3, 3, 2, 5 },
        RampCase { "reversed", { up26 }, true, 256, 4, 3, 3, 6, 3 },
        RampCase { "shadeStopsAtTheTop", { up26 }, false, 256, 6, 0, 3, 6, 6 },
        RampCase { "shadeStopsAtTheBottomReversed", { up26 }, true, 256, 2, 1, 3, 6, 2 },
        RampCase { "notInTheRamp", { up26 }, false, 256, 7, 3, 3, 7, 7 },
        RampCase { "shadeUsesTheForegroundsRamp", { up26, ColourRamp { 10, 12, true } }, false, 256, 4, 1, 11, 5, 4 },
        RampCase { "countingDown", { down62 }, false, 256, 4, 1, 3, 3, 3 },
        RampCase { "negativePhase", { up26 }, false, 256, 3, -3, 3, 5, 4 },
        RampCase { "phaseWholeTurns", { up26 }, false, 256, 3, 5 * 1000003, 3, 3, 4 },
        RampCase { "extremePhase", { up26 }, true, 256, 2, std::numeric_limits<int64_t>::min(), 2,
            uint8_t(2 + ((-(std::numeric_limits<int64_t>::min() % 5)) % 5 + 5) % 5), 2 },
        RampCase { "limitEmptiesTheRamp", { ColourRamp { 0, 7, true } }, false, 2, 1, 1, 1, 1, 1 },
        RampCase { "firstMatchingRampWins", { ColourRamp { 4, 6, true }, ColourRamp { 5, 9, true } }, false, 256, 5, 1,
            5, 6, 6 },
        RampCase { "laterRampWhenTheFirstIsDisabled", { ColourRamp { 4, 6, false }, ColourRamp { 5, 9, true } }, false,
            256, 5, 1, 5, 6, 6 },
        RampCase { "laterRampWhenTheFirstIsDisabled2", { ColourRamp { 4, 6, false }, ColourRamp { 9, 5, true } }, false,
            256, 5, 1, 5, 9, 5 },
        RampCase { "defaultRampsChangeNothing", {}, false, 256, 3, 2, 3, 3, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelEffects, SmearAndBlendDoNothingOnTheFirstStamp)
{
    auto d = PixelDocument(TargetMode::next320);
    // The fixed seed gives the same noise on each run. Noise is needed because on a flat area a
    // stamp could run and still change nothing.
    std::mt19937 random(7);
    for (int64_t y = 0; y < 20; ++y)
        for (int64_t x = 0; x < 20; ++x)
            setPixel(d, x, y, uint8_t(random()));
    for (BrushPaintMode mode : { BrushPaintMode::smear, BrushPaintMode::blend }) {
        auto copy = d;
        // Without a previous point there is no offset to fetch sources from, so the document must
        // stay equal to its copy.
        paint(copy, { 10, 10 }, effect(mode, 5), 0, std::nullopt);
        EXPECT_EQ(copy, d) << mode.rawValue();
    }
    auto smoothed = d;
    paint(smoothed, { 10, 10 }, effect(BrushPaintMode::smooth, 5), 0, std::nullopt);
    EXPECT_NE(smoothed, d) << "smooth works without a previous point";
}

TEST(PixelEffects, SmearDragsThePreviousStampsPixels)
{
    auto d = PixelDocument(TargetMode::next320);
    setPixel(d, 5, 5, 9);
    setPixel(d, 4, 5, 3);
    auto settings = effect(BrushPaintMode::smear, 2); // square 2 × 2 footprint
    // The stamp covers x 5 and 6, and the move of one pixel to the right makes x 4 and 5 the
    // sources. Copying in place from the left would first put 3 at x 5 and then carry that 3 on to
    // x 6, where 9 is expected.
    paint(d, { 6, 5 }, settings, 1, PixelPoint { 5, 5 });
    // Every source was read before any target was written.
    EXPECT_EQ(pixelAt(d, 6, 5), 9);
    EXPECT_EQ(pixelAt(d, 5, 5), 3);
    EXPECT_EQ(pixelAt(d, 4, 5), 3) << "outside the new stamp";

    // A source off the canvas leaves its target alone.
    auto edge = PixelDocument(TargetMode::next320);
    setPixel(edge, 0, 0, 44);
    paint(edge, { 0, 0 }, effect(BrushPaintMode::smear), 1, PixelPoint { -1, 0 });
    EXPECT_EQ(pixelAt(edge, 0, 0), 44);
}

TEST(PixelEffects, SmearInNibbleModesWritesTheLowNibbleAndKeepsBanks)
{
    auto d = PixelDocument::blank(TargetMode::sprites4, 32, 16, false);
    // Cells are 16 pixels wide here, so x 15 lies in cell 0 with bank 2 and x 16 in cell 1 with
    // bank 5.
    d.frame().attributes.set(0, 2);
    d.frame().attributes.set(1, 5);
    setPixel(d, 15, 3, 0xA); // colour 0x2A
    paint(d, { 16, 3 }, effect(BrushPaintMode::smear), 1, PixelPoint { 15, 3 });
    EXPECT_EQ(pixelAt(d, 16, 3), 0xA);
    EXPECT_EQ(d.attributes()[1], 5);
    // What moves is the nibble, not the visible colour: 0xA reads as 0x2A at the source and as
    // 0x5A under the target's bank.
    EXPECT_EQ(d.colourIndex({ 16, 3 }), 0x5A);
}

TEST(PixelEffects, SymmetryCopiesDragTheirOwnSources)
{
    auto d = PixelDocument::blank(TargetMode::next320, 16, 8, false);
    setPixel(d, 2, 2, 9);
    setPixel(d, 13, 2, 8);
    auto settings = effect(BrushPaintMode::smear);
    settings.symmetry.mode = SymmetryMode::leftRight;
    // On a canvas 16 wide the mirror of x is 15 - x, so the second stamp lands at 12 and drags
    // from 13. The different values 9 and 8 show that it does not reuse the first stamp's source.
    paint(d, { 3, 2 }, settings, 1, PixelPoint { 2, 2 });
    EXPECT_EQ(pixelAt(d, 3, 2), 9);
    EXPECT_EQ(pixelAt(d, 12, 2), 8);
}

TEST(PixelEffects, BlendMixesWithinTheRamp)
{
    auto d = PixelDocument::blank(TargetMode::next320, 16, 8, false);
    d.palette[1] = { 0, 0, 0 };
    d.palette[2] = { 2, 2, 2 };
    d.palette[3] = { 4, 4, 4 };
    d.palette[40] = { 2, 2, 2 }; // the same grey outside the ramp is not a candidate
    auto settings = withRamps({ ColourRamp { 1, 3, true } });
    settings.paintMode = BrushPaintMode::blend;
    settings.index = 2;
    setPixel(d, 5, 1, 3);
    setPixel(d, 6, 1, 1);
    setPixel(d, 5, 2, 3);
    setPixel(d, 6, 2, 7); // outside the ramp: untouched
    // Levels 4 and 0 average to 2, which is index 2 of the ramp.
    paint(d, { 6, 1 }, settings, 1, PixelPoint { 5, 1 });
    EXPECT_EQ(pixelAt(d, 6, 1), 2);
    paint(d, { 6, 2 }, settings, 1, PixelPoint { 5, 2 });
    EXPECT_EQ(pixelAt(d, 6, 2), 7);

    // Without a ramp the whole palette is a candidate; the mean of a colour with
    // itself keeps the current index even where an equal colour comes first.
    auto plain = PixelDocument::blank(TargetMode::next320, 16, 8, false);
    // A plain search from index 0 would meet 17 before 200, so the result shows that the current
    // index is preferred when colours tie.
    plain.palette[200] = plain.palette[17];
    setPixel(plain, 1, 1, 200);
    setPixel(plain, 2, 1, 200);
    paint(plain, { 2, 1 }, effect(BrushPaintMode::blend), 1, PixelPoint { 1, 1 });
    EXPECT_EQ(pixelAt(plain, 2, 1), 200);
}

class FlatSmooth : public testing::TestWithParam<TargetMode> { };

TEST_P(FlatSmooth, ChangesNothing)
{
    auto d = PixelDocument(GetParam());
    auto settings = effect(BrushPaintMode::smooth, 4);
    // A flat area: all pixels paper in the attribute modes, else all one colour
    // (index 1 has a duplicate colour in no blank palette).
    if (!GetParam().usesAttributes())
        for (int64_t y = 0; y < d.height(); ++y)
            for (int64_t x = 0; x < d.width(); ++x)
                setPixel(d, x, y, 1);
    auto before = d;
    // The two corners matter because there the neighbourhood reaches past the canvas. Missing
    // neighbours must not pull the average away from the flat colour.
    for (PixelPoint p : { PixelPoint { 0, 0 }, PixelPoint { 5, 6 }, PixelPoint { d.width() - 1, d.height() - 1 } })
        paint(d, p, settings, 0, std::nullopt);
    EXPECT_EQ(d, before);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, FlatSmooth,
    testing::ValuesIn(TargetMode::allCases().begin(), TargetMode::allCases().end()),
    [](const auto& info) { return std::string(info.param.rawValue()); });

TEST(PixelEffects, SmoothSoftensAnIsolatedPixel)
{
    auto d = PixelDocument(TargetMode::next320);
    setPixel(d, 10, 10, 0xFF); // white on black
    paint(d, { 10, 10 }, effect(BrushPaintMode::smooth), 0, std::nullopt);
    // A = white × 4/16 = level 1.75; starter blues are 0, 3, 5, 7, so the nearest is (2, 2, 3).
    const uint8_t result = pixelAt(d, 10, 10);
    EXPECT_NE(result, 0xFF);
    // Red and green go from 1.75 to 2. Blue 3 is 1.25 away and blue 0 is 1.75 away, so 3 wins. The
    // colour is compared, not the index.
    EXPECT_EQ(d.palette[result], NextColour(2, 2, 3));
}

TEST(PixelEffects, SmoothWithOnlyInkNeverTurnsInkIntoPaper)
{
    auto d = PixelDocument(TargetMode::spectrum);
    std::mt19937 random(11);
    for (int64_t y = 0; y < 64; ++y)
        for (int64_t x = 0; x < 64; ++x)
            setPixel(d, x, y, random() % 3 == 0 ? 1 : 0);
    for (size_t cell = 0; cell < 768; ++cell)
        d.frame().attributes.set(cell, uint8_t(cell % 2 ? 0x47 : 0x0E)); // white on black, yellow on blue

    // Counts pixels that went from one value to the other, so a flip in one direction cannot hide
    // one in the opposite direction.
    auto count = [](const PixelDocument& before, const PixelDocument& after, uint8_t from, uint8_t to) {
        int64_t n = 0;
        for (int64_t y = 0; y < before.height(); ++y)
            for (int64_t x = 0; x < before.width(); ++x)
                n += pixelAt(before, x, y) == from && pixelAt(after, x, y) == to;
        return n;
    };
    // Takes the document by value, so each call starts from the same unsmoothed pixels. Centres 5
    // apart with a brush of 5 put the stamps side by side over the 64 by 64 patch.
    auto smoothAll = [](PixelDocument d, const PaintSettings& settings) {
        for (int64_t y = 2; y < 64; y += 5)
            for (int64_t x = 2; x < 64; x += 5)
                paint(d, { x, y }, settings, 0, std::nullopt);
        return d;
    };

    auto inkOnly = effect(BrushPaintMode::smooth, 5);
    inkOnly.writeInk = true;
    inkOnly.writePaper = false;
    auto smoothed = smoothAll(d, inkOnly);
    EXPECT_EQ(count(d, smoothed, 1, 0), 0);
    EXPECT_GT(count(d, smoothed, 0, 1), 0) << "paper pixels can still become ink";
    EXPECT_EQ(smoothed.attributes(), d.attributes()) << "cells never change";

    auto both = effect(BrushPaintMode::smooth, 5);
    // The control for the zero count above: with the same pixels and stamps but both writes
    // allowed, ink does turn to paper.
    EXPECT_GT(count(d, smoothAll(d, both), 1, 0), 0) << "writing both, ink pixels do turn to paper";

    auto paperOnly = effect(BrushPaintMode::smooth, 5);
    paperOnly.writeInk = false;
    EXPECT_EQ(count(d, smoothAll(d, paperOnly), 0, 1), 0);
}

TEST(PixelEffects, AttributeBlendDithersBetweenPaperAndInk)
{
    // Half-way between PAPER and INK: the ordered dither sets the cells whose
    // threshold is below one half, 8 of every 16.
    auto d = PixelDocument(TargetMode::spectrum);
    d.frame().attributes.set(0, 0x38 | 0x40); // BRIGHT white paper, black ink
    for (int64_t y = 0; y < 4; ++y)
        for (int64_t x = 0; x < 4; ++x)
            setPixel(d, x, y, 1);
    auto settings = effect(BrushPaintMode::blend, 4);
    // The previous point is 4 to the left, so each paper target is averaged with an ink source
    // from the same cell.
    paint(d, { 6, 2 }, settings, 1, PixelPoint { 2, 2 }); // targets x 4...7 take sources x 0...3
    int ink = 0;
    for (int64_t y = 0; y < 4; ++y)
        for (int64_t x = 4; x < 8; ++x)
            ink += pixelAt(d, x, y);
    EXPECT_EQ(ink, 8);
    // Column 4 is column 0 of the matrix, which repeats every 4 pixels. 0.5/16 is below one half
    // and gives ink, 8.5/16 is above it and gives paper.
    EXPECT_EQ(pixelAt(d, 4, 0), 1) << "threshold 0.5/16 at (0, 0) of the matrix";
    EXPECT_EQ(pixelAt(d, 5, 0), 0) << "threshold 8.5/16";
}

TEST(PixelEffects, EffectsNeverWriteOutsideTheCanvas)
{
    for (TargetMode mode : TargetMode::allCases()) {
        auto d = PixelDocument(mode);
        for (BrushPaintMode m : { BrushPaintMode::smear, BrushPaintMode::blend, BrushPaintMode::smooth }) {
            // A brush of 32 at a corner overhangs the canvas, and radial symmetry adds further
            // copies of the stamp.
            auto settings = effect(m, 32);
            settings.roundBrush = true;
            settings.symmetry.mode = SymmetryMode::radial;
            paint(d, { 0, 0 }, settings, 1, PixelPoint { d.width() - 1, d.height() - 1 });
            // The previous point is itself far outside, so here the sources as well as the targets
            // fall off the canvas.
            paint(d, { d.width() - 1, 3 }, settings, 2, PixelPoint { -40, 900 });
        }
        EXPECT_TRUE(d.isValid()) << mode.rawValue();
    }
}
