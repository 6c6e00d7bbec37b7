#include "document/PixelDocument.hpp"
#include "paint/Fill.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/PixelBrush.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace pixmoor;

namespace {

// A whole-canvas brush-perspective fill of a blank Layer 2 canvas with a
// 4 × 1 brush of colours 1, 2, 3, 4 (handle column 2).
class PerspectiveFill : public testing::Test {
protected:
    PixelDocument start { TargetMode::nextLayer2 };
    PaintSettings settings;
    FillSettings fill;

    void SetUp() override
    {
        PixelBrush brush;
        brush.mode = TargetMode::nextLayer2;
        brush.width = 4;
        brush.height = 1;
        brush.pixels = { 1, 2, 3, 4 };
        brush.palette = start.palette;
        ASSERT_TRUE(brush.isValid());
        settings.customBrush = brush;
        fill.style = FillStyle::brushPerspective;
    }

    PixelDocument filled() const
    {
        PixelDocument document = start;
        pixmoor::fill(document, { 0, 0 }, settings, fill);
        return document;
    }
};

} // namespace

TEST_F(PerspectiveFill, RepeatsTheBrushOverTheFlatPlane)
{
    // Perspective painting need not be on; the default plane is the canvas
    // with its origin at the canvas centre (128, 96) on the handle pixel's centre.
    const PixelDocument document = filled();
    EXPECT_EQ(document.colourIndex({ 125, 0 }), 1);
    EXPECT_EQ(document.colourIndex({ 127, 0 }), 3);
    EXPECT_EQ(document.colourIndex({ 128, 50 }), 4);
    EXPECT_EQ(document.colourIndex({ 129, 191 }), 1);
    // Negative plane positions wrap the same way.
    EXPECT_EQ(document.colourIndex({ 1, 7 }), 1);
    EXPECT_EQ(document.colourIndex({ 0, 7 }), 4);
    for (int64_t x = 0; x + 4 < 256; ++x)
        EXPECT_EQ(document.colourIndex({ x, 0 }), document.colourIndex({ x + 4, 0 })) << x;
}

TEST_F(PerspectiveFill, NearerPlaneWidensEachBrushPixel)
{
    settings.perspective.depth = -384; // four canvas pixels a brush pixel
    const PixelDocument document = filled();
    for (int64_t x = 0; x + 16 < 256; ++x)
        EXPECT_EQ(document.colourIndex({ x, 3 }), document.colourIndex({ x + 16, 3 })) << x;
    // Columns 126 to 129 lie under brush pixel 2 (plane -0.375 … 0.375 around the handle's centre).
    for (int64_t x = 126; x <= 129; ++x)
        EXPECT_EQ(document.colourIndex({ x, 3 }), 3) << x;
    EXPECT_EQ(document.colourIndex({ 125, 3 }), 2);
    EXPECT_EQ(document.colourIndex({ 130, 3 }), 4);
}

TEST_F(PerspectiveFill, PaintsNothingWithoutAPlane)
{
    settings.perspective.pitch = 180.5; // invalid
    EXPECT_EQ(filled(), start);
    // Edge-on: no pixel centre shows a plane point.
    settings.perspective.pitch = 90;
    EXPECT_EQ(filled(), start);
}

TEST_F(PerspectiveFill, TiltedPlaneLeavesPixelsBeyondTheHorizon)
{
    // Tipped steeply: the plane's horizon lies at 96 + 512 × cot 85° ≈ 140.8,
    // so the rows below it look past the plane and keep their colours.
    settings.perspective.pitch = 85;
    const PixelDocument document = filled();
    EXPECT_NE(document.colourIndex({ 10, 0 }), start.colourIndex({ 10, 0 }));
    EXPECT_NE(document.colourIndex({ 10, 139 }), start.colourIndex({ 10, 139 }));
    for (int64_t y = 142; y < 192; ++y)
        EXPECT_EQ(document.colourIndex({ 10, y }), start.colourIndex({ 10, y })) << y;
}
