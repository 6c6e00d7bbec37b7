#include "document/PixelDocument.hpp"
#include "paint/Antialiasing.hpp"
#include "paint/BrushStamp.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PerspectiveProjection.hpp"
#include "paint/PixelBrush.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stop_token>
#include <string>

using namespace pixmoor;

namespace {

// A brush of the document's palette.
PixelBrush paletteBrush(const PixelDocument& document, int64_t width, int64_t height)
{
    PixelBrush brush;
    brush.mode = document.format.mode;
    brush.width = width;
    brush.height = height;
    // Colours 1 … 4 (1, 0, 1, 0 … where there are only two).
    const int64_t colours = std::min<int64_t>(document.format.mode.colourCount(), 5);
    for (int64_t i = 0; i < width * height; ++i)
        brush.pixels.push_back(uint8_t((1 + i % 4) % colours));
    if (brush.mode.usesAttributes()) {
        for (auto& p : brush.pixels)
            p = p % 2;
        brush.attributes.assign(size_t(width / brush.mode.cellWidth() * (height / brush.mode.cellHeight())), 0x16);
    }
    brush.palette = document.palette;
    return brush;
}

PaintSettings perspectiveSettings(const PixelBrush& brush)
{
    PaintSettings settings;
    settings.customBrush = brush;
    settings.perspective.enabled = true;
    return settings;
}

// The pixels that differ from the blank document, as (x, y) → stored byte.
std::map<std::pair<int64_t, int64_t>, uint8_t> changes(const PixelDocument& before, const PixelDocument& after)
{
    std::map<std::pair<int64_t, int64_t>, uint8_t> result;
    for (int64_t y = 0; y < after.height(); ++y)
        for (int64_t x = 0; x < after.width(); ++x) {
            const size_t i = size_t(y * after.width() + x);
            if (before.pixels()[i] != after.pixels()[i])
                result[{ x, y }] = after.pixels()[i];
        }
    return result;
}

struct FlatPlaneCase {
    const char* name;
    TargetMode mode;
    SymmetryMode symmetry;
};

void PrintTo(const FlatPlaneCase& row, std::ostream* out)
{
    *out << row.name;
}

class PerspectiveFlatPlane : public testing::TestWithParam<FlatPlaneCase> { };

} // namespace

// On the default plane (no tilt, reference distance, scale 1) a brush pixel
// is one canvas pixel, also where pixels are half as wide, so the perspective
// stamp is the flat stamp, symmetry copies included.
TEST_P(PerspectiveFlatPlane, PaintsTheFlatStamp)
{
    const PixelDocument start(GetParam().mode);
    PaintSettings settings = perspectiveSettings(paletteBrush(start, 5, 3));
    settings.symmetry.mode = GetParam().symmetry;
    // Inside the smallest canvas (16 × 16 in sprites4).
    PixelDocument tilted = start;
    paint(tilted, { 9, 7 }, settings);
    settings.perspective.enabled = false;
    PixelDocument flat = start;
    paint(flat, { 9, 7 }, settings);
    EXPECT_FALSE(changes(start, flat).empty());
    EXPECT_EQ(tilted.pixels(), flat.pixels());
    EXPECT_EQ(tilted.attributes(), flat.attributes());
}

INSTANTIATE_TEST_SUITE_P(Table, PerspectiveFlatPlane,
    testing::Values(FlatPlaneCase { "layer2", TargetMode::nextLayer2, SymmetryMode::off },
        FlatPlaneCase { "layer2Mirrored", TargetMode::nextLayer2, SymmetryMode::both },
        FlatPlaneCase { "hiRes", TargetMode::timexHiRes, SymmetryMode::off },
        FlatPlaneCase { "sprites4Radial", TargetMode::sprites4, SymmetryMode::radial }),
    [](const testing::TestParamInfo<FlatPlaneCase>& info) { return std::string(info.param.name); });

// A plane at distance 128 (depth −384) is four times nearer than the
// reference: every brush pixel becomes a 4 × 4 block, through every entry that
// stamps a custom brush.
TEST(PerspectivePainting, NearerPlaneDrawsTheBrushFourTimesLarger)
{
    const PixelDocument start(TargetMode::nextLayer2);
    PaintSettings settings = perspectiveSettings(paletteBrush(start, 2, 2));
    settings.perspective.depth = -384;
    // Handle (1, 1) under pixel (100, 80): brush pixel (0, 0) covers 94 … 97 × 74 … 77.
    std::map<std::pair<int64_t, int64_t>, uint8_t> expected;
    for (int64_t y = 74; y < 82; ++y)
        for (int64_t x = 94; x < 102; ++x)
            expected[{ x, y }] = uint8_t(1 + (x - 94) / 4 + 2 * ((y - 74) / 4));

    PixelDocument painted = start;
    paint(painted, { 100, 80 }, settings);
    EXPECT_EQ(changes(start, painted), expected) << "paint";
    PixelDocument stroked = start;
    line(stroked, { 100, 80 }, { 100, 80 }, settings);
    EXPECT_EQ(changes(start, stroked), expected) << "line";
    PixelDocument stamped = start;
    stamp(stamped, *settings.customBrush, { 100, 80 }, settings.symmetry, &settings);
    EXPECT_EQ(changes(start, stamped), expected) << "stamp";

    // Farther than the reference it shrinks: at distance 1024 the 2 × 2 brush is one pixel.
    settings.perspective.depth = 512;
    PixelDocument far = start;
    paint(far, { 100, 80 }, settings);
    EXPECT_EQ(changes(start, far).size(), 1u);
}

// An edge-on plane (pitch 90) shows no plane point at any canvas pixel, so a
// perspective stamp paints nothing, with or without antialiasing; the eraser
// ignores the plane and erases with the plain brush.
TEST(PerspectivePainting, EdgeOnPlanePaintsNothing)
{
    PixelDocument start(TargetMode::next320);
    PaintSettings settings = perspectiveSettings(paletteBrush(start, 4, 4));
    settings.perspective.pitch = 90;
    for (AntialiasLevel level : AntialiasLevel::allCases()) {
        settings.antialias = level;
        PixelDocument document = start;
        paint(document, { 60, 60 }, settings);
        EXPECT_EQ(document.pixels(), start.pixels()) << level.rawValue();
    }

    settings.antialias = AntialiasLevel::none;
    PaintSettings dot;
    dot.index = 9;
    dot.brushSize = 3;
    paint(start, { 60, 60 }, dot);
    settings.erasing = true;
    PixelDocument erased = start;
    paint(erased, { 60, 60 }, settings);
    settings.perspective.enabled = false;
    PixelDocument plain = start;
    paint(plain, { 60, 60 }, settings);
    EXPECT_NE(erased.pixels(), start.pixels());
    EXPECT_EQ(erased.pixels(), plain.pixels());
}

TEST(PerspectivePainting, ProjectedBrushCoversTheBoxFromItsAnchor)
{
    const PixelDocument layer2(TargetMode::nextLayer2);
    PerspectiveSettings plane;
    plane.enabled = true;
    plane.depth = -384;
    const PixelBrush brush = paletteBrush(layer2, 2, 2);
    const auto near = projected(brush, { 100, 80 }, layer2.format, plane);
    ASSERT_TRUE(near);
    EXPECT_TRUE(near->isValid());
    // The box is 9 × 9 from (94, 74): its last row and column show no brush pixel.
    EXPECT_EQ(near->width, 9);
    EXPECT_EQ(near->height, 9);
    EXPECT_EQ(near->anchor, (PixelPoint { 6, 6 }));
    EXPECT_EQ(near->origin({ 100, 80 }), (PixelPoint { 94, 74 }));
    EXPECT_EQ(near->pixels[0], 1);
    EXPECT_EQ(near->pixels[size_t(7 * 9 + 7)], 4);
    EXPECT_TRUE(near->includesPixel(7, 7));
    EXPECT_FALSE(near->includesPixel(8, 0));

    // A Spectrum brush keeps to whole cells: its box and brush are cell-aligned.
    const PixelDocument spectrum(TargetMode::spectrum);
    const auto cells = projected(paletteBrush(spectrum, 8, 8), { 13, 13 }, spectrum.format, plane);
    ASSERT_TRUE(cells);
    EXPECT_TRUE(cells->isValid());
    EXPECT_EQ(cells->width % 8, 0);
    EXPECT_EQ(cells->height % 8, 0);
    EXPECT_EQ(cells->origin({ 13, 13 }).x % 8, 0);

    plane.pitch = 90;
    EXPECT_FALSE(projected(brush, { 100, 80 }, layer2.format, plane));
}

// Projection is background work for the editor's preview: a stop request ends
// it with no result.
TEST(PerspectivePainting, ProjectionStopsWhenAsked)
{
    const PixelDocument layer2(TargetMode::nextLayer2);
    PerspectiveSettings plane;
    plane.enabled = true;
    plane.pitch = 30;
    const PixelBrush brush = paletteBrush(layer2, 64, 64);
    std::stop_source source;
    EXPECT_TRUE(projected(brush, { 128, 96 }, layer2.format, plane, source.get_token()));
    EXPECT_TRUE(projectedSamples(brush, { 128, 96 }, layer2.format, plane, AntialiasLevel::high, source.get_token()));
    source.request_stop();
    EXPECT_FALSE(projected(brush, { 128, 96 }, layer2.format, plane, source.get_token()));
    EXPECT_FALSE(projectedSamples(brush, { 128, 96 }, layer2.format, plane, AntialiasLevel::high, source.get_token()));
}

// Each box pixel holds the brush pixels under its sub-samples, in the level's
// offset order: on a tilted plane a pixel on the brush's edge shows the brush
// under some of its samples only.
TEST(PerspectivePainting, SamplesFollowTheLevelsOffsets)
{
    const PixelDocument layer2(TargetMode::nextLayer2);
    PerspectiveSettings plane;
    plane.enabled = true;
    plane.yaw = 25;
    plane.roll = 10;
    plane.brushScale = 1.3;
    const PixelBrush brush = paletteBrush(layer2, 6, 5);
    const auto box = projectedBrush(brush, { 70, 50 }, layer2.format, plane);
    ASSERT_TRUE(box);
    for (AntialiasLevel level : AntialiasLevel::allCases()) {
        const auto samples = projectedSamples(brush, { 70, 50 }, layer2.format, plane, level);
        ASSERT_TRUE(samples);
        EXPECT_EQ(samples->origin, box->origin);
        EXPECT_EQ(samples->width, box->width);
        EXPECT_EQ(samples->height, box->height);
        const auto offsets = level.sampleOffsets();
        ASSERT_EQ(samples->perPixel, int64_t(offsets.size()));
        int64_t partial = 0;
        for (int64_t r = 0; r < samples->height; ++r)
            for (int64_t c = 0; c < samples->width; ++c) {
                int64_t hits = 0;
                for (size_t k = 0; k < offsets.size(); ++k) {
                    const auto expected = box->sampler(
                        double(box->origin.x + c) + offsets[k].x, double(box->origin.y + r) + offsets[k].y);
                    EXPECT_EQ(samples->at(c, r, int64_t(k)), expected);
                    hits += expected ? 1 : 0;
                }
                partial += hits > 0 && hits < int64_t(offsets.size()) ? 1 : 0;
            }
        if (level != AntialiasLevel::none) {
            EXPECT_GT(partial, 0) << level.rawValue();
        }
    }
}

namespace {

// A next320 canvas whose palette is black but for white (1) and grey (2), so
// that blends have one obvious nearest colour; the brush is one white pixel.
class CoveredStamp : public testing::Test {
protected:
    PixelDocument start { TargetMode::next320 };
    PaintSettings settings;

    void SetUp() override
    {
        start.palette.assign(start.palette.size(), NextColour(0, 0, 0));
        start.palette[1] = NextColour(7, 7, 7);
        start.palette[2] = NextColour(2, 2, 2);
        PixelBrush brush;
        brush.mode = TargetMode::next320;
        brush.width = 1;
        brush.height = 1;
        brush.pixels = { 1 };
        brush.palette = start.palette;
        ASSERT_TRUE(brush.isValid());
        settings = perspectiveSettings(brush);
        settings.antialias = AntialiasLevel::high;
    }

    std::map<std::pair<int64_t, int64_t>, uint8_t> painted(PixelPoint at = { 100, 80 }) const
    {
        PixelDocument document = start;
        paint(document, at, settings);
        return changes(start, document);
    }
};

} // namespace

// At scale 1.5 the pixel's brush square reaches a quarter into each side
// neighbour and a sixteenth into each corner one: the centre takes white, the
// sides a quarter of white over black (grey), the corners keep their black.
TEST_F(CoveredStamp, PartlyCoveredPixelsBlendWithTheColourUnder)
{
    settings.perspective.brushScale = 1.5;
    const std::map<std::pair<int64_t, int64_t>, uint8_t> expected { { { 100, 80 }, 1 }, { { 99, 80 }, 2 },
        { { 101, 80 }, 2 }, { { 100, 79 }, 2 }, { { 100, 81 }, 2 } };
    EXPECT_EQ(painted(), expected);

    // Symmetry copies every covered pixel.
    settings.symmetry.mode = SymmetryMode::leftRight;
    settings.symmetry.centreX = 150.5;
    auto mirrored = expected;
    for (const auto& [p, v] : expected)
        mirrored[{ 301 - p.first, p.second }] = v;
    EXPECT_EQ(painted(), mirrored);

    // In colour mode the hits take the settings' colour: grey at the centre,
    // and a quarter of grey over black stays black.
    settings.symmetry.mode = SymmetryMode::off;
    settings.paintMode = BrushPaintMode::colour;
    settings.index = 2;
    EXPECT_EQ(painted(), (std::map<std::pair<int64_t, int64_t>, uint8_t> { { { 100, 80 }, 2 } }));
}

// On the default plane every box pixel is fully covered: the covered stamp
// is the flat stamp at every level.
TEST_F(CoveredStamp, FullCoverageIsTheFlatStamp)
{
    PixelBrush brush = *settings.customBrush;
    brush.width = 3;
    brush.height = 2;
    brush.pixels = { 1, 2, 1, 2, 1, 2 };
    settings.customBrush = brush;
    PaintSettings flat = settings;
    flat.perspective.enabled = false;
    flat.antialias = AntialiasLevel::none;
    PixelDocument expected = start;
    paint(expected, { 100, 80 }, flat);
    for (AntialiasLevel level : { AntialiasLevel::low, AntialiasLevel::high }) {
        settings.antialias = level;
        EXPECT_EQ(painted(), changes(start, expected)) << level.rawValue();
    }
}

// Over a transparent pixel coverage below a half leaves it, from a half on
// paints the full colour.
TEST_F(CoveredStamp, TransparentPixelsTakeTheColourFromHalfCoverage)
{
    start.transparentIndex = 0;
    settings.perspective.brushScale = 1.5; // sides a quarter covered
    EXPECT_EQ(painted(), (std::map<std::pair<int64_t, int64_t>, uint8_t> { { { 100, 80 }, 1 } }));
    settings.perspective.brushScale = 2; // sides half covered, corners a quarter
    const std::map<std::pair<int64_t, int64_t>, uint8_t> expected { { { 100, 80 }, 1 }, { { 99, 80 }, 1 },
        { { 101, 80 }, 1 }, { { 100, 79 }, 1 }, { { 100, 81 }, 1 } };
    EXPECT_EQ(painted(), expected);
}

// In sprites4 PAPER writes the brush colour's palette bank into the cells,
// INK the pixel nibbles; INK off leaves the pixels.
TEST(PerspectivePainting, CoveredStampInSprites4WritesBanksAndNibbles)
{
    const PixelDocument start(TargetMode::sprites4);
    PixelBrush brush;
    brush.mode = TargetMode::sprites4;
    brush.width = 2;
    brush.height = 2;
    brush.pixels.assign(4, 0x35);
    brush.palette = start.palette;
    PaintSettings settings = perspectiveSettings(brush);
    settings.antialias = AntialiasLevel::low;
    const uint8_t colour = start.colourIndexMap(brush.palette)[0x35];
    ASSERT_EQ(colour, 0x35);

    PixelDocument both = start;
    paint(both, { 5, 5 }, settings);
    const int64_t cell = start.format.cellIndex({ 5, 5 });
    EXPECT_EQ(both.attributes()[size_t(cell)], 3);
    EXPECT_EQ(both.pixels()[size_t(5 * start.width() + 5)], 5);
    EXPECT_EQ(both.pixels()[size_t(4 * start.width() + 4)], 5);

    settings.writeInk = false;
    PixelDocument cellsOnly = start;
    paint(cellsOnly, { 5, 5 }, settings);
    EXPECT_EQ(cellsOnly.attributes()[size_t(cell)], 3);
    EXPECT_EQ(cellsOnly.pixels(), start.pixels());
}
