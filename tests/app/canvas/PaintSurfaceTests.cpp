/*
 * Checks how a paint surface arranges its views and keeps them in step with an editor. The tests
 * build a blank document and an editor, attach a surface, give it a size and show it before
 * reading any view. Control runs both ways: editor commands replace, scale or scroll the views,
 * while the detail's stepper writes back to the editor. Geometry and scale text are read at once,
 * but images and scrolling are read after the event loop has run, because those updates are
 * deferred.
 */
#include "app/canvas/CanvasTestSupport.hpp"
#include "app/canvas/CanvasView.hpp"
#include "app/canvas/PaintSurface.hpp"

#include <QApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using canvas_testing::blank;
using canvas_testing::makeEditor;

struct SplitCase {
    // Becomes part of the gtest test name, so it must be unique and hold only letters and digits.
    std::string name;
    QSize area;
    QRect overview;
    QRect detail;
};

class PaintSurfaceSplit : public ::testing::TestWithParam<SplitCase> { };

TEST_P(PaintSurfaceSplit, PlacesOverviewAndDetail)
{
    const SplitCase& row = GetParam();
    auto editor = makeEditor(blank(TargetMode::spectrum, 256, 192));
    editor->setMagnifierEnabled(true);
    PaintSurface surface(editor);
    surface.resize(row.area);
    surface.show();
    // An ASSERT leaves the test here on null, before the pointer is used. No events are processed
    // after show(), so the columns must already have their final geometry.
    ASSERT_NE(surface.overviewColumn(), nullptr);
    EXPECT_EQ(surface.canvasView(), nullptr);
    EXPECT_EQ(surface.overviewColumn()->geometry(), row.overview);
    EXPECT_EQ(surface.detailColumn()->geometry(), row.detail);
}

// Side by side, the overview gets 36% of the width: 1000 gives 360, one point is left as a gap,
// and the detail takes the remaining 639. Stacked, it gets 30% of the height: 1000 gives 300, then
// the gap, then 699. Equal sides count as wide, so 500 × 500 splits into 180, 1 and 319.
INSTANTIATE_TEST_SUITE_P(Areas, PaintSurfaceSplit,
    ::testing::Values(SplitCase { "Wide", QSize(1000, 600), QRect(0, 0, 360, 600), QRect(361, 0, 639, 600) },
        SplitCase { "Tall", QSize(600, 1000), QRect(0, 0, 600, 300), QRect(0, 301, 600, 699) },
        SplitCase { "SquareIsSideBySide", QSize(500, 500), QRect(0, 0, 180, 500), QRect(181, 0, 319, 500) }),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(PaintSurface, MagnifierSwitchReplacesTheViews)
{
    auto editor = makeEditor(blank(TargetMode::spectrum, 256, 192));
    PaintSurface surface(editor);
    surface.resize(800, 500);
    surface.show();
    ASSERT_NE(surface.canvasView(), nullptr);
    EXPECT_EQ(surface.canvasView()->geometry(), QRect(0, 0, 800, 500));
    EXPECT_EQ(surface.canvasView()->role(), CanvasRole::canvas);

    editor->setMagnifierEnabled(true);
    // The swap happens inside setMagnifierEnabled(), with no event processing in between. A view
    // pointer fetched before the switch must not be used after it.
    EXPECT_EQ(surface.canvasView(), nullptr);
    ASSERT_NE(surface.overviewView(), nullptr);
    ASSERT_NE(surface.detailView(), nullptr);
    EXPECT_EQ(surface.overviewView()->role(), CanvasRole::overview);
    EXPECT_EQ(surface.detailView()->role(), CanvasRole::detail);
    // The overview's caption takes 30 points, the detail's scale bar 36.
    EXPECT_EQ(surface.overviewView()->geometry(), QRect(0, 30, 288, 470));
    // View geometry is relative to its column, so x is 0 here although the detail column starts at
    // 289. The width is 800 - 288 - 1 = 511 and the height 500 - 36 = 464.
    EXPECT_EQ(surface.detailView()->geometry(), QRect(0, 36, 511, 464));

    // Crossing w = h makes the pair anew, stacked.
    CanvasView* before = surface.detailView();
    surface.resize(500, 800);
    EXPECT_NE(surface.detailView(), before);
    // Stacked now, so the overview takes 30% of the height: 800 gives 240.
    EXPECT_EQ(surface.overviewColumn()->geometry(), QRect(0, 0, 500, 240));

    editor->setMagnifierEnabled(false);
    ASSERT_NE(surface.canvasView(), nullptr);
    EXPECT_EQ(surface.overviewView(), nullptr);
}

TEST(PaintSurface, ScaleBarFollowsAndSetsTheMagnifierScale)
{
    auto editor = makeEditor(blank(TargetMode::spectrum, 256, 192));
    editor->setMagnifierEnabled(true);
    PaintSurface surface(editor);
    surface.resize(800, 500);
    surface.show();
    QSpinBox* stepper = surface.detailScaleStepper();
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(surface.detailScaleText()->text(), QStringLiteral("Detail · 12×"));
    EXPECT_EQ(stepper->accessibleName(), QStringLiteral("Detail scale"));
    EXPECT_EQ(stepper->minimum(), 2);
    EXPECT_EQ(stepper->maximum(), 32);
    EXPECT_EQ(stepper->singleStep(), 1);

    // The stepper drives the editor here; zoomOut() below goes the other way and must bring both
    // the stepper and the text back to 12.
    stepper->stepUp();
    EXPECT_EQ(editor->magnifierScale(), 13);
    EXPECT_EQ(surface.detailScaleText()->text(), QStringLiteral("Detail · 13×"));
    editor->zoomOut();
    EXPECT_EQ(stepper->value(), 12);
    EXPECT_EQ(surface.detailScaleText()->text(), QStringLiteral("Detail · 12×"));
    // QSpinBox clamps to its maximum, so 40 reaches the editor as 32.
    stepper->setValue(40);
    EXPECT_EQ(editor->magnifierScale(), 32);
}

TEST(PaintSurface, HalfWidthDocumentsStepByTwo)
{
    auto editor = makeEditor(blank(TargetMode::timexHiRes, 512, 192));
    editor->setMagnifierEnabled(true);
    PaintSurface surface(editor);
    surface.resize(800, 500);
    surface.show();
    // One step must be 2 for this mode, so a single stepUp() takes the scale from 12 to 14, never
    // to an odd value.
    EXPECT_EQ(surface.detailScaleStepper()->singleStep(), 2);
    surface.detailScaleStepper()->stepUp();
    EXPECT_EQ(editor->magnifierScale(), 14);
}

TEST(PaintSurface, ModelChangesReachTheViewsOnce)
{
    auto editor = makeEditor(blank(TargetMode::next320, 64, 48));
    PaintSurface surface(editor);
    surface.resize(400, 300);
    surface.show();
    // Drains the updates caused by show(), so that the revision read next is one the view has
    // already drawn.
    QApplication::processEvents();
    CanvasView* view = surface.canvasView();
    const int64_t revision = editor->revision();
    editor->setShowPriority(true);
    editor->setShowPriority(false);
    // Both changes are made, yet the view still holds the old image: it catches up in the event
    // loop, and one pass then brings it to the latest revision.
    EXPECT_EQ(view->imageRevision(), revision);
    QApplication::processEvents();
    EXPECT_EQ(view->imageRevision(), editor->revision());
    // The zoom commands reach the view too.
    editor->setZoomScale(2.0);
    QApplication::processEvents();
    EXPECT_EQ(view->shownScale(), 2);
}

void scrollWheel(QWidget* view, QPoint pixels)
{
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    // The distance goes in as the pixel delta and the angle delta stays empty. Negative values
    // scroll towards the bottom right. sendEvent() delivers at once and takes no ownership, so an
    // event on the stack is fine.
    QWheelEvent event(
        at, view->mapToGlobal(at), pixels, QPoint(), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
}

// The view area, in document pixels, that a canvas view shows.
QRectF shownPixels(const CanvasView& view)
{
    // The origin is where the document's top left lies in the view, so it turns negative after
    // scrolling. An origin of -400 at a scale of 4 puts document pixel 100 at the view's edge.
    const CanvasViewport v = view.viewport();
    return QRectF(-v.originX / v.horizontalScale(), -v.originY / v.verticalScale, view.width() / v.horizontalScale(),
        view.height() / v.verticalScale);
}

// A paste lands at the top left of a large canvas (no selection to land on):
// the canvas scrolls to it, or the magnifier moves to it, so that it can be seen.
TEST(PaintSurface, APasteOutOfViewIsScrolledIntoView)
{
    auto editor = makeEditor(blank(TargetMode::next320, 4096, 4096));
    editor->setSelection(PixelRegion { 2000, 2000, 74, 58 });
    editor->copySelection();
    // With a selection left, the paste would not land at the top left, and the rectangles below
    // would be wrong.
    editor->deselect();
    editor->setZoomScale(4.0);
    PaintSurface surface(editor);
    surface.resize(800, 600);
    surface.show();
    QApplication::processEvents();
    CanvasView* view = surface.canvasView();
    ASSERT_NE(view, nullptr);
    // The user scrolls away from the top left.
    for (int step = 0; step < 20; ++step)
        scrollWheel(view, QPoint(-400, -400));
    QApplication::processEvents();
    const QRectF pasted(0, 0, 74, 58);
    // Without this the later check could pass even if paste() scrolled nothing.
    ASSERT_FALSE(shownPixels(*view).intersects(pasted));

    editor->paste();
    ASSERT_TRUE(editor->pendingPaste());
    ASSERT_EQ(editor->selection(), (PixelRegion { 0, 0, 74, 58 }));
    QApplication::processEvents();
    EXPECT_TRUE(shownPixels(*view).contains(pasted)) << shownPixels(*view).x() << "," << shownPixels(*view).y();
    // Only the position may change. At scale 4 the paste takes 296 × 232 points, which fit in the
    // view without zooming out.
    EXPECT_EQ(view->shownScale(), 4.0);

    // Scrolled away again, dragging what floats is the user's business: only
    // a new paste scrolls.
    scrollWheel(view, QPoint(-400, -400));
    QApplication::processEvents();
    EXPECT_FALSE(shownPixels(*view).contains(pasted));
    // This paste lands on the same region as the first, so a scroll that depended on the selection
    // changing could miss it.
    editor->paste();
    QApplication::processEvents();
    EXPECT_TRUE(shownPixels(*view).contains(pasted));

    // With the magnifier on, the detail moves to the paste (its top left,
    // where the paste is larger than what the detail shows).
    editor->setMagnifierEnabled(true);
    // The canvas view has been replaced by the overview and detail, so `view` must not be used
    // from here on.
    QApplication::processEvents();
    editor->setMagnifierCentre(3000, 3000);
    QApplication::processEvents();
    editor->paste();
    for (int round = 0; round < 5; ++round)
        QApplication::processEvents();
    const PixelRegion region = editor->magnifierRegion();
    // Only the top-left corner has to be covered: the region starts at or before 0 on both axes
    // and is not empty. Left around 3000, it would fail.
    EXPECT_TRUE(region.x <= 0 && region.y <= 0 && region.width > 0 && region.height > 0)
        << region.x << "," << region.y << " " << region.width << "×" << region.height;
}

} // namespace
} // namespace pixmoor
