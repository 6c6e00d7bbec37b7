/*
 * Checks the brush preview in three stages: the layout arithmetic, the raster with one image pixel
 * per brush pixel, and the widget that paints the raster scaled to the layout. Two small builders
 * supply the brushes, one coloured by a Spectrum attribute byte and one by palette entries. The
 * raster and the layout fail separately: a brush with missing pixels has no raster but still has a
 * layout, while one without a size has neither. Widget tests must call show() before they expect a
 * raster.
 */
#include "app/controls/BrushPreview.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pixmoor {
namespace {

// An 8 × 8 Spectrum brush of one cell: the left half ink, the right half paper.
PixelBrush attributeBrush(uint8_t attribute)
{
    PixelBrush brush;
    brush.mode = TargetMode::spectrum;
    brush.width = 8;
    brush.height = 8;
    // The entries keep their default value, so the differing colours the tests expect can only
    // come from the attribute byte.
    brush.palette.resize(size_t(brush.mode.colourCount()));
    brush.pixels.resize(64);
    // Value 1 is ink and fills columns 0 to 3; columns 4 to 7 keep the 0 that resize() wrote,
    // which is paper.
    for (int64_t y = 0; y < 8; ++y)
        for (int64_t x = 0; x < 4; ++x)
            brush.pixels[size_t(y * 8 + x)] = 1;
    brush.attributes = { attribute };
    return brush;
}

// A palette brush of the given pixel values, one row.
PixelBrush paletteBrush(std::vector<uint8_t> pixels)
{
    PixelBrush brush;
    brush.mode = TargetMode::nextLayer2;
    // The width must be taken before the vector is moved from below. An empty vector gives a width
    // of 0, which the test of invalid brushes relies on.
    brush.width = int64_t(pixels.size());
    brush.height = 1;
    brush.palette.resize(size_t(brush.mode.colourCount()));
    // Channels run from 0 to 7. Entry 0 is left at its default, which the raster test expects to
    // show as black.
    brush.palette[1] = NextColour(7, 3, 0);
    brush.palette[2] = NextColour(0, 7, 7);
    brush.pixels = std::move(pixels);
    return brush;
}

QRgb opaque(int red, int green, int blue)
{
    // QImage::pixel() returns the alpha as well, so expected colours need 255 there to compare
    // equal.
    return qRgba(red, green, blue, 255);
}

struct LayoutCase {
    const char* name;
    QSizeF view;
    int64_t width, height;
    // Width of a brush pixel relative to its height; 0.5 makes it half as wide as it is tall.
    double aspect;
    PixelPoint handle;
    // Points per brush pixel down the view; across, it is multiplied by the aspect.
    double scale;
    QPointF origin;
    QSizeF size;
    // Centre of the handle pixel in view coordinates, hence half a pixel beyond its top left.
    QPointF cross;
};

class BrushPreviewLayoutTest : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(BrushPreviewLayoutTest, FitsCentresAndMarksTheHandle)
{
    const LayoutCase& c = GetParam();
    const auto layout = brushPreviewLayout(c.view, c.width, c.height, c.aspect, c.handle);
    // The layout is optional; stopping here keeps the lines below from reading an empty one.
    ASSERT_TRUE(layout);
    EXPECT_DOUBLE_EQ(layout->scale, c.scale);
    EXPECT_EQ(layout->origin, c.origin);
    EXPECT_EQ(layout->size, c.size);
    EXPECT_EQ(layout->cross, c.cross);
}

// The scale is the smaller of the two fits, and the brush is centred in what is left over. For
// "square", 200 / 8 = 25 and 160 / 8 = 20 give 20, the origin is (200 - 160) / 2 = 20, and the
// cross is at 20 + 4.5 × 20 = 110. For "halfWidth", 16 columns count as 8, so the height decides
// with 160 / 16 = 10, and the cross is at 120 + 8.5 × 10 × 0.5 = 162.5.
INSTANTIATE_TEST_SUITE_P(Cases, BrushPreviewLayoutTest,
    ::testing::Values(
        LayoutCase { "square", { 200, 160 }, 8, 8, 1, { 4, 4 }, 20, { 20, 0 }, { 160, 160 }, { 110, 90 } },
        LayoutCase { "halfWidth", { 320, 160 }, 16, 16, 0.5, { 8, 8 }, 10, { 120, 0 }, { 80, 160 }, { 162.5, 85 } },
        // The handle of a brush 5 wide is column 2: the cross sits on the brush's exact centre.
        LayoutCase { "oddWidth", { 100, 100 }, 5, 1, 1, { 2, 0 }, 20, { 0, 40 }, { 100, 20 }, { 50, 50 } },
        // Wider than the view's proportion: the width touches, the brush is reduced.
        LayoutCase {
            "reduced", { 100, 100 }, 400, 100, 1, { 0, 0 }, 0.25, { 0, 37.5 }, { 100, 25 }, { 0.125, 37.625 } },
        // A handle far outside the brush stays where it is; painting clips it.
        LayoutCase { "farAnchor", { 200, 160 }, 8, 8, 1, { -100, 3 }, 20, { 20, 0 }, { 160, 160 }, { -1970, 70 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrushPreviewLayout, NothingToFitGivesNoLayout)
{
    // NaN compares false with everything, so a plain "aspect <= 0" test would let it through.
    // Infinity is above 0 and would bring the scale down to 0, so it needs its own check too.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        QSizeF view;
        int64_t width, height;
        double aspect;
    };
    // Damaged brush files can hold any size; none of these may divide by zero.
    for (const Row& row : { Row { { 200, 160 }, 0, 8, 1 }, Row { { 200, 160 }, 8, 0, 1 },
             Row { { 200, 160 }, -8, 8, 1 }, Row { { 200, 160 }, 8, -1, 1 }, Row { { 200, 160 }, 8, 8, 0 },
             Row { { 200, 160 }, 8, 8, -1 }, Row { { 200, 160 }, 8, 8, nan }, Row { { 200, 160 }, 8, 8, inf },
             Row { { 0, 160 }, 8, 8, 1 }, Row { { 200, 0 }, 8, 8, 1 } }) {
        EXPECT_EQ(brushPreviewLayout(row.view, row.width, row.height, row.aspect, { 0, 0 }), std::nullopt)
            << row.width << "x" << row.height << " aspect " << row.aspect << " view " << row.view.width();
    }
}

TEST(BrushPreviewRaster, AttributeBrushesShowTheStandardColours)
{
    struct Row {
        uint8_t attribute;
        QRgb ink, paper;
    };
    // In the attribute byte, bits 0 to 2 are INK, bits 3 to 5 PAPER, bit 6 BRIGHT and bit 7 FLASH.
    // 0x0D is 00 001 101: paper 1, ink 5, not bright, so its channels reach 205 instead of 255.
    for (const Row& row : {
             Row { 0x42, opaque(255, 0, 0), opaque(0, 0, 0) }, // BRIGHT, PAPER 0, INK 2
             Row { 0x02, opaque(205, 0, 0), opaque(0, 0, 0) },
             Row { 0xC2, opaque(255, 0, 0), opaque(0, 0, 0) }, // FLASH changes nothing
             Row { 0x0D, opaque(0, 205, 205), opaque(0, 0, 205) }, // INK 5 cyan, PAPER 1 blue
             Row { 0x7E, opaque(255, 255, 0), opaque(255, 255, 255) }, // INK 6 yellow, PAPER 7
         }) {
        const QImage raster = brushPreviewRaster(attributeBrush(row.attribute));
        ASSERT_EQ(raster.size(), QSize(8, 8));
        EXPECT_EQ(raster.pixel(0, 0), row.ink) << int(row.attribute);
        // Columns 3 and 4 are the two sides of the ink and paper border, so an edge shifted by one
        // column shows up here.
        EXPECT_EQ(raster.pixel(3, 7), row.ink) << int(row.attribute);
        EXPECT_EQ(raster.pixel(4, 0), row.paper) << int(row.attribute);
        EXPECT_EQ(raster.pixel(7, 7), row.paper) << int(row.attribute);
    }
}

TEST(BrushPreviewRaster, PaletteBrushesShowTheirColours)
{
    const QImage raster = brushPreviewRaster(paletteBrush({ 1, 2, 0 }));
    ASSERT_EQ(raster.size(), QSize(3, 1));
    // A channel of 3 out of 7 becomes 3 × 255 / 7 = 109.3, stored as 109.
    EXPECT_EQ(raster.pixel(0, 0), opaque(255, 109, 0));
    EXPECT_EQ(raster.pixel(1, 0), opaque(0, 255, 255));
    EXPECT_EQ(raster.pixel(2, 0), opaque(0, 0, 0));
}

TEST(BrushPreviewRaster, MaskAndTransparencyLeavePixelsClear)
{
    struct Row {
        const char* name;
        std::optional<uint8_t> transparentIndex;
        // The two masks work in opposite directions: a 1 in mask keeps the pixel, a 1 in
        // transparencyMask clears it.
        std::optional<std::vector<uint8_t>> mask, transparencyMask;
        std::vector<bool> drawn;
    };
    // With a transparent index, a transparency mask replaces the comparison by value: in the
    // "transparencyMask" row, pixels 0 and 3 hold the index 0 but are drawn, and only pixel 1 is
    // clear. The shape mask applies on top: in "nothingLeft" it keeps just pixel 1, whose value is
    // the transparent index, so nothing is drawn.
    for (const Row& row :
        {
            Row { "none", std::nullopt, std::nullopt, std::nullopt, { true, true, true, true } },
            Row { "index", 0, std::nullopt, std::nullopt, { false, true, true, false } },
            Row {
                "transparencyMask", 0, std::nullopt, std::vector<uint8_t> { 0, 1, 0, 0 }, { true, false, true, true } },
            // Without a transparent index the transparency mask means nothing.
            Row { "maskWithoutIndex", std::nullopt, std::nullopt, std::vector<uint8_t> { 1, 1, 1, 1 },
                { true, true, true, true } },
            Row { "shape", std::nullopt, std::vector<uint8_t> { 1, 0, 1, 0 }, std::nullopt,
                { true, false, true, false } },
            Row { "nothingLeft", 1, std::vector<uint8_t> { 0, 1, 0, 0 }, std::nullopt, { false, false, false, false } },
        }) {
        PixelBrush brush = paletteBrush({ 0, 1, 2, 0 });
        brush.transparentIndex = row.transparentIndex;
        brush.mask = row.mask;
        brush.transparencyMask = row.transparencyMask;
        // An invalid brush gives a null raster, so a mistake in a row is caught here and not
        // mistaken for a transparency failure.
        ASSERT_TRUE(brush.isValid()) << row.name;
        const QImage raster = brushPreviewRaster(brush);
        ASSERT_EQ(raster.size(), QSize(4, 1)) << row.name;
        // Only alpha is compared; the colour stored under a clear pixel is left open.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(qAlpha(raster.pixel(x, 0)), row.drawn[size_t(x)] ? 255 : 0) << row.name << " x " << x;
    }
}

TEST(BrushPreviewRaster, InvalidBrushesHaveNone)
{
    PixelBrush shortPixels = paletteBrush({ 1, 2, 0 });
    // The width stays 3 with two values left, so the count no longer matches width × height.
    shortPixels.pixels.pop_back();
    PixelBrush zero = paletteBrush({});
    PixelBrush negative = paletteBrush({ 1 });
    negative.width = -1;
    for (const PixelBrush& brush : { shortPixels, zero, negative })
        EXPECT_TRUE(brushPreviewRaster(brush).isNull()) << brush.width;
}

TEST(BrushPreview, LabelNamesSizeAndHandle)
{
    PixelBrush brush = paletteBrush(std::vector<uint8_t>(16 * 8, 1));
    // The builder made a row of 128 pixels; 16 × 8 keeps that count, so the brush stays valid.
    brush.width = 16;
    brush.height = 8;
    BrushPreview view(brush, 1, false);
    // With no anchor set, the handle is the middle pixel, 16 / 2 and 8 / 2. The label is right
    // even though the view is never shown.
    EXPECT_EQ(view.accessibleName(), "Brush preview, 16 by 8 pixels, handle 8, 4");
    brush.anchor = PixelPoint { 0, 7 };
    view.setBrush(brush);
    EXPECT_EQ(view.accessibleName(), "Brush preview, 16 by 8 pixels, handle 0, 7");
}

TEST(BrushPreview, RasterIsMadeOnShowAndOnlyForANewBrush)
{
    BrushPreview view(attributeBrush(0x42), 1, true);
    view.resize(200, 160);
    EXPECT_TRUE(view.raster().isNull());
    view.show();
    ASSERT_FALSE(view.raster().isNull());
    // QImage's cache key stays the same for shared copies and differs for a newly made image, so
    // it tells whether the raster was rebuilt.
    const qint64 key = view.raster().cacheKey();

    view.setAspect(0.5);
    view.setShowAnchor(false);
    // This is a separate but equal brush: brushes are compared by content, so setting the same one
    // again costs no new raster.
    view.setBrush(attributeBrush(0x42));
    EXPECT_EQ(view.raster().cacheKey(), key);
    ASSERT_TRUE(view.layout());
    // The aspect affects only the layout: the scale stays 20 and the width becomes 8 × 0.5 × 20 =
    // 80.
    EXPECT_EQ(view.layout()->size, QSizeF(80, 160));

    view.setBrush(attributeBrush(0x02));
    ASSERT_FALSE(view.raster().isNull());
    EXPECT_NE(view.raster().cacheKey(), key);
    EXPECT_EQ(view.raster().pixel(0, 0), opaque(205, 0, 0));

    // A hidden view waits until it is shown.
    view.hide();
    view.setBrush(attributeBrush(0x0D));
    // The old raster is dropped at once, so a hidden view cannot come back with the previous
    // brush's colours.
    EXPECT_TRUE(view.raster().isNull());
    view.show();
    EXPECT_EQ(view.raster().pixel(0, 0), opaque(0, 205, 205));
}

TEST(BrushPreview, DrawsTheBrushScaledWithTheCrossOnTheGround)
{
    // BRIGHT, PAPER 7 (white), INK 2 (red).
    BrushPreview view(attributeBrush(0x7A), 1, true);
    view.resize(200, 160);
    view.show();
    // grab() paints the widget into an image. The coordinates below equal view points only at a
    // device pixel ratio of 1.
    const QImage shot = view.grab().toImage();
    const QRgb ground = brushPreviewGround().rgb();
    const QRgb red = opaque(255, 0, 0);
    const QRgb white = opaque(255, 255, 255);
    const QRgb cyan = QColor(Qt::cyan).rgb();
    EXPECT_EQ(shot.pixel(5, 80), ground);
    // The layout is that of the "square" case, so the brush covers x 20 to 179; 19 and 180 are the
    // first columns outside it.
    EXPECT_EQ(shot.pixel(19, 80), ground);
    EXPECT_EQ(shot.pixel(180, 80), ground);
    // Each brush pixel a solid 20 × 20 block, hard-edged.
    EXPECT_EQ(shot.pixel(20, 0), red);
    // Ink ends at x 99 and paper starts at 100. Smooth scaling would blend these two neighbours.
    EXPECT_EQ(shot.pixel(99, 159), red);
    EXPECT_EQ(shot.pixel(100, 0), white);
    EXPECT_EQ(shot.pixel(179, 159), white);
    // The cross: cyan on the handle pixel's middle, 7 points each way, edged in black.
    EXPECT_EQ(shot.pixel(110, 90), cyan);
    EXPECT_EQ(shot.pixel(116, 90), cyan);
    EXPECT_EQ(shot.pixel(110, 96), cyan);
    // x 113 is clear of the vertical arm, so rows 91 and 88 show only the black edging below and
    // above the horizontal one.
    EXPECT_EQ(shot.pixel(113, 91), opaque(0, 0, 0));
    EXPECT_EQ(shot.pixel(113, 88), opaque(0, 0, 0));
    // x 118 is 8 points from the centre, past the arm and its edge. The next point lies between
    // two arms. Both show the white paper underneath.
    EXPECT_EQ(shot.pixel(118, 90), white);
    EXPECT_EQ(shot.pixel(114, 94), white);

    view.setShowAnchor(false);
    EXPECT_EQ(view.grab().toImage().pixel(110, 90), white);
}

TEST(BrushPreview, BrushesThatCannotBeDrawnShowTheGround)
{
    const QRgb ground = brushPreviewGround().rgb();
    // Invalid but sized: the ground and the cross.
    PixelBrush shortPixels = attributeBrush(0x42);
    // One value is missing but the width and height remain, so there is a layout to place the
    // cross with and no raster to paint.
    shortPixels.pixels.pop_back();
    BrushPreview invalid(shortPixels, 1, true);
    invalid.resize(200, 160);
    invalid.show();
    const QImage shot = invalid.grab().toImage();
    // This point lies in the ink half and would be red if the brush were painted.
    EXPECT_EQ(shot.pixel(30, 10), ground);
    EXPECT_EQ(shot.pixel(110, 90), QColor(Qt::cyan).rgb());

    // No size at all: the ground only, everywhere.
    for (int64_t side : { 0, -4 }) {
        PixelBrush damaged = attributeBrush(0x42);
        damaged.width = side;
        BrushPreview view(damaged, 1, true);
        view.resize(60, 40);
        view.show();
        // Without a layout the cross has no position either, so it stays away although it is
        // switched on.
        EXPECT_FALSE(view.layout());
        const QImage image = view.grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), ground) << side << " at " << x << "," << y;
    }
}

} // namespace
} // namespace pixmoor
