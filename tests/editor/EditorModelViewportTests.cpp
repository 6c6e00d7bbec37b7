/*
 * Checks how an EditorModel steps through zoom levels and what a viewport reset restores. Each
 * test builds its own model with makeModel, so no view state passes between cases. One zoomIn()
 * and zoomOut() pair serves two views: with the magnifier enabled a step changes its scale,
 * otherwise it changes the canvas zoom. The two table-driven suites therefore check both the view
 * that should move and the one that should not.
 */
#include "EditorTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// The flag is the only difference between the two documents this makes, so cases using both show
// that it, not the mode or the size, changes the zoom steps.
PixelDocument halfWidthDocument(bool halfWidth)
{
    return PixelDocument::blank(TargetMode::next640, 640, 256, halfWidth);
}

} // namespace

TEST(EditorViewport, ResetFitsAndCentresTheMagnifier)
{
    auto model = makeModel(TargetMode::next320);
    EXPECT_EQ(model->viewportReset(), 1);
    model->setZoomScale(6.0);
    model->setMagnifierScale(20);
    model->setMagnifierCentre(PixelPoint { 3, 4 });
    model->setMagnifierEnabled(true);
    model->setMagnifierRegion(PixelRegion { 1, 2, 3, 4 });

    // No zoom scale means the canvas is fitted. The magnifier returns to scale 12 and to the
    // middle of the 320 × 256 canvas, (160, 128), while its enabled state and region survive.
    model->resetViewport();
    EXPECT_EQ(model->zoomScale(), std::nullopt);
    EXPECT_EQ(model->viewportReset(), 2);
    EXPECT_EQ(model->magnifierScale(), 12);
    EXPECT_EQ(model->magnifierCentre(), (PixelPoint { 160, 128 }));
    EXPECT_TRUE(model->magnifierEnabled());
    EXPECT_EQ(model->magnifierRegion(), (PixelRegion { 1, 2, 3, 4 }));
}

TEST(EditorViewport, MagnifierCentreStaysOnTheCanvasAndWaitsForGestures)
{
    auto model = makeModel(TargetMode::spectrum);
    // The canvas is 256 × 192, so -5 and 500 clamp to 0 and 191, each axis on its own.
    model->setMagnifierCentre(-5, 500);
    EXPECT_EQ(model->magnifierCentre(), (PixelPoint { 0, 191 }));
    model->setMagnifierCentre(300, -1);
    EXPECT_EQ(model->magnifierCentre(), (PixelPoint { 255, 0 }));

    // A baseline and a selection in progress each hold the centre still. The single check at the
    // end covers both calls, as either one getting through would leave (10, 10).
    model->setBaseline(model->document());
    model->setMagnifierCentre(10, 10);
    model->setBaseline(std::nullopt);
    model->setSelecting(true);
    model->setMagnifierCentre(10, 10);
    EXPECT_EQ(model->magnifierCentre(), (PixelPoint { 255, 0 }));
}

struct MagnifierZoom {
    const char* name;
    PixelDocument document;
    int64_t from;
    bool in;
    int64_t to;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's own
// namespace; without it a failing case would print as raw bytes.
void PrintTo(const MagnifierZoom& zoom, std::ostream* out)
{
    *out << zoom.name;
}

class EditorMagnifierZoom : public ::testing::TestWithParam<MagnifierZoom> { };

TEST_P(EditorMagnifierZoom, StepsAndLimits)
{
    const MagnifierZoom& zoom = GetParam();
    auto model = makeModel(zoom.document);
    model->setMagnifierEnabled(true);
    model->setZoomScale(4.0);
    model->setMagnifierScale(zoom.from);
    // Equal `to` and `from` mark a limit: the model must report that no step is possible, and the
    // step tried anyway must change nothing.
    EXPECT_EQ(zoom.in ? model->canZoomIn() : model->canZoomOut(), zoom.to != zoom.from);
    if (zoom.in)
        model->zoomIn();
    else
        model->zoomOut();
    EXPECT_EQ(model->magnifierScale(), zoom.to);
    // The canvas zoom is left alone while the magnifier is shown.
    EXPECT_EQ(model->zoomScale(), 4.0);
}

// Scales stop at 2 and 32. High resolution and half width documents step by even numbers: 12 goes
// to 14 or 10, and the odd 31 and 3 land on 32 and 2.
INSTANTIATE_TEST_SUITE_P(Scales, EditorMagnifierZoom,
    ::testing::Values(MagnifierZoom { "InFrom31", PixelDocument(TargetMode::spectrum), 31, true, 32 },
        MagnifierZoom { "InFrom32", PixelDocument(TargetMode::spectrum), 32, true, 32 },
        MagnifierZoom { "OutFrom3", PixelDocument(TargetMode::spectrum), 3, false, 2 },
        MagnifierZoom { "OutFrom2", PixelDocument(TargetMode::spectrum), 2, false, 2 },
        MagnifierZoom { "HiResInFrom12", PixelDocument(TargetMode::timexHiRes), 12, true, 14 },
        MagnifierZoom { "HiResInFrom31", PixelDocument(TargetMode::timexHiRes), 31, true, 32 },
        MagnifierZoom { "HiResOutFrom3", PixelDocument(TargetMode::timexHiRes), 3, false, 2 },
        MagnifierZoom { "HalfWidthInFrom12", halfWidthDocument(true), 12, true, 14 },
        MagnifierZoom { "HalfWidthOutFrom12", halfWidthDocument(true), 12, false, 10 },
        MagnifierZoom { "FullWidth640InFrom12", halfWidthDocument(false), 12, true, 13 }),
    [](const auto& info) { return std::string(info.param.name); });

struct CanvasZoomCase {
    const char* name;
    PixelDocument document;
    double fit;
    std::optional<double> scale;
    bool in;
    std::optional<double> expected; // none: no step, nothing changes
};

void PrintTo(const CanvasZoomCase& zoom, std::ostream* out)
{
    *out << zoom.name;
}

class EditorCanvasZoom : public ::testing::TestWithParam<CanvasZoomCase> { };

TEST_P(EditorCanvasZoom, StopsIncludeTheFitScale)
{
    const CanvasZoomCase& zoom = GetParam();
    auto model = makeModel(zoom.document);
    model->setCanvasFit(zoom.fit);
    model->setZoomScale(zoom.scale);
    EXPECT_EQ(zoom.in ? model->canZoomIn() : model->canZoomOut(), zoom.expected.has_value());
    if (zoom.in)
        model->zoomIn();
    else
        model->zoomOut();
    EXPECT_EQ(model->zoomScale(), zoom.expected ? zoom.expected : zoom.scale);
    EXPECT_EQ(model->magnifierScale(), 12);
}

const PixelDocument spectrum(TargetMode::spectrum);

// With no scale set, a step starts from the fit: 5 goes to 6 or 4. The fit is also a stop itself,
// so 6 goes out to 5 when the fit is 5. High resolution skips odd scales: 2 goes in to 4 and out
// past 1 to 0.5. A fit that is not a number adds no stop, and 2 goes to 3.
INSTANTIATE_TEST_SUITE_P(Stops, EditorCanvasZoom,
    ::testing::Values(CanvasZoomCase { "FittedIn", spectrum, 5, std::nullopt, true, 6 },
        CanvasZoomCase { "FittedOut", spectrum, 5, std::nullopt, false, 4 },
        CanvasZoomCase { "OutFrom1", spectrum, 5, 1, false, 0.5 },
        CanvasZoomCase { "OutToTheFitStop", spectrum, 5, 6, false, 5 },
        CanvasZoomCase { "FitOnAStep", spectrum, 4, 6, false, 4 },
        CanvasZoomCase { "BetweenStepsOut", spectrum, 4, 5.5, false, 4 },
        CanvasZoomCase { "HairAboveAStep", spectrum, 1, 3.0002, true, 4 },
        CanvasZoomCase { "Largest", spectrum, 128, 128, true, std::nullopt },
        CanvasZoomCase { "LargestFitBelow", spectrum, 2, 128, true, std::nullopt },
        CanvasZoomCase { "Smallest", spectrum, 0.5, 0.125, false, std::nullopt },
        CanvasZoomCase { "HiResSkipsOdd", PixelDocument(TargetMode::timexHiRes), 2, 2, true, 4 },
        CanvasZoomCase { "HiResOutFrom2", PixelDocument(TargetMode::timexHiRes), 2, 2, false, 0.5 },
        CanvasZoomCase { "HalfWidthSkips3", halfWidthDocument(true), 2, 2, true, 4 },
        CanvasZoomCase { "FullWidth640Keeps3", halfWidthDocument(false), 2, 2, true, 3 },
        CanvasZoomCase { "NoFitReported", spectrum, std::nan(""), 2, true, 3 }),
    [](const auto& info) { return std::string(info.param.name); });
