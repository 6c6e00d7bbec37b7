/*
 * Drives the canvas widget with made-up Qt mouse, pen, wheel and pinch events and checks what
 * reaches the editor model, the widget's state and its picture. A test with a widget builds its
 * own ViewSetup, so no model or view is shared between tests. The event helpers use sendEvent,
 * which returns only after the widget has handled the event, so strokes and zoom steps can be
 * checked at once. Values the view reports to the model through queued calls, and repaints of the
 * window, need processEvents first. After a change made straight on the model, refresh() brings
 * the view up to date. The grid tests measure a grabbed picture or call the line-placing functions
 * without a widget.
 */
#include "app/canvas/CanvasTestSupport.hpp"
#include "app/canvas/CanvasView.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTabletEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pixmoor {
namespace {

using canvas_testing::blank;
using canvas_testing::makeEditor;
using canvas_testing::setPixel;

// A canvas view of a model at a fixed zoom, shown in a window of the given size.
struct ViewSetup {
    // Declared before the view, so it is initialised first and destroyed last: the view is built
    // from it, and members go in reverse order.
    std::shared_ptr<EditorModel> editor;
    std::unique_ptr<CanvasView> view;

    // An empty zoom makes the view follow the fit: a 64 × 48 document in 400 × 300 points would
    // fit 6.25 times and is shown at 6. The role decides whether presses paint (canvas) or move
    // the magnifier (overview).
    ViewSetup(PixelDocument document, QSize size, std::optional<double> zoom, CanvasRole role = CanvasRole::canvas)
        : editor(makeEditor(std::move(document)))
    {
        // Set before the view exists, so its first refresh already finds this zoom and the tests
        // start without a zoom change of their own.
        editor->setZoomScale(zoom);
        view = std::make_unique<CanvasView>(editor, role);
        // The size comes before the refresh, because the fit scale and the place of the document
        // both depend on it. Nothing here runs the event loop, so queued reports are still pending
        // when the constructor returns.
        view->resize(size);
        view->show();
        view->refresh();
    }

    // The view point at the middle of a document pixel.
    QPointF at(int64_t x, int64_t y) const
    {
        // Read anew at every call, so the point stays right after a scroll or zoom. The half pixel
        // aims at the middle, away from the edges where rounding could pick a neighbour: at zoom
        // 4, column 2 gives 2.5 × 4 = 10 points right of the origin.
        const CanvasViewport v = view->viewport();
        return QPointF(
            v.originX + (double(x) + 0.5) * v.horizontalScale(), v.originY + (double(y) + 0.5) * v.verticalScale);
    }
    // The stored byte, not a colour. Rows follow one another without gaps, so in a document 32
    // wide, pixel (5, 3) is byte 3 × 32 + 5 = 101. Coordinates are not checked.
    uint8_t pixel(int64_t x, int64_t y) const
    {
        return editor->document().pixels()[size_t(y * editor->document().width() + x)];
    }
};

// The button is the one whose change caused the event; held is the set still down once it has
// happened. Qt keeps these apart, and the gesture tests depend on both being given as a real mouse
// would give them.
void mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
    Qt::KeyboardModifiers modifiers = {})
{
    // The event can live on the stack because sendEvent neither queues it nor takes ownership;
    // postEvent would need one from the heap.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

// The held set includes the button just pressed, so a press of another button must pass both
// arguments, or the event would claim that the left button is down.
void press(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonPress, at, button, held);
}
// A move is caused by no button, so the left one appears only in the held set; that is what makes
// it a drag and not a hover.
void drag(QWidget* w, QPointF at, Qt::KeyboardModifiers modifiers = {})
{
    mouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
}
// By default nothing is held afterwards, since the released button has already left the set. A
// test that lets go of one of two buttons passes the one still down.
void release(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = {})
{
    mouse(w, QEvent::MouseButtonRelease, at, button, held);
}

// Takes the angle before the pixels, the reverse of Qt's constructor. Angles are in eighths of a
// degree, 120 to a usual wheel notch; pixel deltas are what trackpads send. A test fills in one of
// the two and leaves the other null to choose the kind of device.
void wheel(QWidget* w, QPointF at, QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers modifiers = {})
{
    QWheelEvent event(at, w->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// For a zoom gesture the value is the change of scale and not the factor, so 0.3 means 1.3 times
// as large. A pinch is a begin, one or more zooms and an end, and the view settles on a zoom step
// only at the end.
void pinch(QWidget* w, Qt::NativeGestureType type, double value, QPointF at)
{
    // The same point serves as local and as scene position, which is right because the view is a
    // window of its own with no parent.
    QNativeGestureEvent event(
        type, QPointingDevice::primaryPointingDevice(), 2, at, at, w->mapToGlobal(at), value, QPointF(), 0);
    QApplication::sendEvent(w, &event);
}

// A pen of the test's own; it must go before the application object does.
std::unique_ptr<QPointingDevice> makePen()
{
    // The Pressure capability is declared because the tests are about pressure; the last two
    // arguments are the number of points it can report at once and its number of buttons.
    return std::make_unique<QPointingDevice>(QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus,
        QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1,
        3);
}

// Follows the same button rules as the mouse helpers: a move names no button but holds the left
// one, and a release names the left one and holds none. Tilt, rotation and height stay at zero.
void tablet(const QPointingDevice* pen, QWidget* w, QEvent::Type type, QPointF at, double pressure)
{
    QTabletEvent event(type, pen, at, w->mapToGlobal(at), pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
        type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(w, &event);
}

// ---- Pointer gestures --------------------------------------------------------------------

TEST(CanvasViewPointer, MouseDragDrawsAPencilLineThroughTheModel)
{
    // At zoom 4 the 32 × 24 document takes 128 × 96 of the view's 200 × 160 points, which leaves a
    // margin on all sides. The points sent are columns 2, 6 and 10, so the pixels between them are
    // set only if the view joins successive positions into a line.
    ViewSetup s(blank(TargetMode::next320, 32, 24), QSize(200, 160), 4.0);
    press(s.view.get(), s.at(2, 3));
    drag(s.view.get(), s.at(6, 3));
    drag(s.view.get(), s.at(10, 3));
    EXPECT_TRUE(s.view->isStroking());
    release(s.view.get(), s.at(10, 3));
    EXPECT_FALSE(s.view->isStroking());

    for (int64_t x = 2; x <= 10; ++x)
        EXPECT_NE(s.pixel(x, 3), 0) << x;
    // The neighbours at both ends and the row below stay clear, which shows a line one pixel thick
    // that goes no further than the pointer. The whole drag is one entry on the undo stack.
    EXPECT_EQ(s.pixel(1, 3), 0);
    EXPECT_EQ(s.pixel(11, 3), 0);
    EXPECT_EQ(s.pixel(6, 4), 0);
    EXPECT_EQ(s.editor->undoStack().size(), 1u);
    // The view shows the line: its picture is of the model's last revision.
    EXPECT_EQ(s.view->imageRevision(), s.editor->revision());
    EXPECT_EQ(s.view->image().pixelIndex(6, 3), s.pixel(6, 3));
}

TEST(CanvasViewPointer, PressOnTheMarginStartsNothing)
{
    ViewSetup s(blank(TargetMode::next320, 32, 24), QSize(200, 160), 4.0);
    const PixelDocument before = s.editor->document();
    // This is a QRectF, whose right() and bottom() are the left or top plus the size, so they are
    // the first coordinates outside. With the integer QRect they would still be inside, and the
    // points below would test something else.
    const QRectF rect = s.view->drawingRect();
    // The maximum edges lie outside the document.
    for (QPointF outside : { QPointF(rect.left() - 1, rect.top() + 5), QPointF(rect.right(), rect.top() + 5),
             QPointF(rect.left() + 5, rect.bottom()) }) {
        // The drag that follows goes over the document itself. It must not paint either, since a
        // gesture belongs to the place where it was pressed.
        press(s.view.get(), outside);
        EXPECT_FALSE(s.view->isStroking());
        drag(s.view.get(), s.at(5, 5));
        release(s.view.get(), s.at(5, 5));
    }
    EXPECT_EQ(s.editor->document(), before);
    // The minimum edges belong to it.
    press(s.view.get(), rect.topLeft());
    EXPECT_TRUE(s.view->isStroking());
    release(s.view.get(), rect.topLeft());
    EXPECT_NE(s.pixel(0, 0), 0);
}

TEST(CanvasViewPointer, DragsAndReleasesOutsideUseTheNearestEdgePixel)
{
    ViewSetup s(blank(TargetMode::next320, 32, 24), QSize(200, 160), 4.0);
    press(s.view.get(), s.at(20, 5));
    // Column 199 of the view is in the right-hand margin, beyond the document's edge. The position
    // is held to column 31, so the line runs from 20 to 31 and nothing is lost when the pointer
    // leaves.
    drag(s.view.get(), QPointF(199, s.at(20, 5).y()));
    release(s.view.get(), QPointF(199, s.at(20, 5).y()));
    for (int64_t x = 20; x < 32; ++x)
        EXPECT_NE(s.pixel(x, 5), 0) << x;
}

TEST(CanvasViewPointer, TheOtherButtonsReleaseEndsTheGesture)
{
    ViewSetup s(blank(TargetMode::next320, 32, 24), QSize(200, 160), 4.0);
    press(s.view.get(), s.at(2, 2));
    // A right press during the left gesture is ignored, its release ends the gesture there.
    press(s.view.get(), s.at(8, 2), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_FALSE(s.editor->secondaryButton());
    release(s.view.get(), s.at(8, 2), Qt::RightButton, Qt::LeftButton);
    EXPECT_FALSE(s.view->isStroking());
    EXPECT_EQ(s.editor->undoStack().size(), 1u);
    EXPECT_NE(s.pixel(8, 2), 0);
    // The left button is still down at this point, and its release comes when no gesture is left
    // to end. Comparing whole documents shows that this late release, at another place, paints
    // nothing.
    const PixelDocument after = s.editor->document();
    release(s.view.get(), s.at(20, 20));
    EXPECT_EQ(s.editor->document(), after);

    // A right press alone is the secondary button's gesture.
    press(s.view.get(), s.at(4, 10), Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(s.editor->secondaryButton());
    release(s.view.get(), s.at(4, 10), Qt::RightButton);
}

TEST(CanvasViewPointer, ShiftIsReadAtEveryEvent)
{
    ViewSetup s(blank(TargetMode::next320, 32, 24), QSize(200, 160), 4.0);
    // Both pixel checks come before the release because that event carries no Shift, and the
    // modifier counts only for the event that brings it.
    press(s.view.get(), s.at(0, 0));
    drag(s.view.get(), s.at(10, 2), Qt::ShiftModifier);
    // Held to the horizontal: the shifted drag ends on row 0.
    EXPECT_NE(s.pixel(10, 0), 0);
    EXPECT_EQ(s.pixel(10, 2), 0);
    release(s.view.get(), s.at(10, 2));
}

TEST(CanvasViewPointer, TabletPressureReachesTheModelAndMouseClearsIt)
{
    ViewSetup s(blank(TargetMode::next320, 32, 24), QSize(200, 160), 4.0);
    const auto pen = makePen();
    tablet(pen.get(), s.view.get(), QEvent::TabletPress, s.at(3, 3), 0.25);
    EXPECT_TRUE(s.view->isStroking());
    EXPECT_EQ(s.editor->pressure(), std::optional<double>(0.25));
    tablet(pen.get(), s.view.get(), QEvent::TabletMove, s.at(6, 3), 0.75);
    // The pen reports 0 as it leaves the surface. Taking that over would replace the last real
    // pressure, so 0.75 must survive the release.
    EXPECT_EQ(s.editor->pressure(), std::optional<double>(0.75));
    // The release keeps the last pressure.
    tablet(pen.get(), s.view.get(), QEvent::TabletRelease, s.at(6, 3), 0.0);
    EXPECT_FALSE(s.view->isStroking());
    EXPECT_EQ(s.editor->pressure(), std::optional<double>(0.75));
    EXPECT_NE(s.pixel(5, 3), 0);

    // A mouse has no pressure, so its press sets the value back to empty; otherwise the 0.75 of
    // the earlier pen stroke would go on shaping mouse strokes.
    press(s.view.get(), s.at(3, 8));
    EXPECT_EQ(s.editor->pressure(), std::nullopt);
    release(s.view.get(), s.at(3, 8));
}

TEST(CanvasViewPointer, HidingTheViewMidStrokeCancelsIt)
{
    ViewSetup s(blank(TargetMode::next320, 32, 24), QSize(200, 160), 4.0);
    const PixelDocument before = s.editor->document();
    press(s.view.get(), s.at(2, 2));
    drag(s.view.get(), s.at(12, 2));
    // An assertion, because the comparison after hiding means something only if the stroke had
    // already changed the document.
    ASSERT_NE(s.editor->document(), before);
    s.view->hide();
    EXPECT_FALSE(s.view->isStroking());
    EXPECT_EQ(s.editor->document(), before);
    EXPECT_FALSE(s.editor->strokeInProgress());
    // A cancelled stroke is taken back whole and leaves no undo entry, unlike a released one,
    // which leaves one.
    EXPECT_EQ(s.editor->undoStack().size(), 0u);
}

TEST(CanvasViewPointer, AirbrushTimerRunsWhileTheStrokeDoes)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(300, 240), 4.0);
    s.editor->selectTool(PaintTool::airbrush);
    s.view->refresh();
    EXPECT_FALSE(s.view->isSpraying());
    press(s.view.get(), s.at(30, 20));
    ASSERT_TRUE(s.view->isSpraying());
    // Each pulse sprays once more at the last position.
    for (int pulse = 0; pulse < 3; ++pulse) {
        // The pulses are called directly, so the test neither waits for the clock nor depends on
        // it. A higher revision is the sign that paint was added, and the view's picture must
        // catch up within the same call.
        const int64_t revision = s.editor->revision();
        s.view->sprayPulse();
        EXPECT_GT(s.editor->revision(), revision);
        EXPECT_EQ(s.view->imageRevision(), s.editor->revision());
    }
    release(s.view.get(), s.at(30, 20));
    EXPECT_FALSE(s.view->isSpraying());

    // A tool change during the stroke stops the timer at its next pulse.
    press(s.view.get(), s.at(30, 20));
    ASSERT_TRUE(s.view->isSpraying());
    // The tool is changed on the model while the button is down, so the view hears of it only at
    // the next pulse. That pulse must stop the timer and leave the revision alone, or the pencil
    // would be made to spray.
    s.editor->setTool(PaintTool::pencil);
    const int64_t revision = s.editor->revision();
    s.view->sprayPulse();
    EXPECT_FALSE(s.view->isSpraying());
    EXPECT_EQ(s.editor->revision(), revision);
    release(s.view.get(), s.at(30, 20));

    // Other tools never start it.
    press(s.view.get(), s.at(10, 10));
    EXPECT_FALSE(s.view->isSpraying());
    release(s.view.get(), s.at(10, 10));
}

TEST(CanvasViewPointer, SprayTimerPulsesThirtyTimesASecond)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(300, 240), 4.0);
    s.editor->selectTool(PaintTool::airbrush);
    press(s.view.get(), s.at(30, 20));
    // A whole-number division: 33 milliseconds, or slightly more than thirty pulses a second. The
    // precise timer type matters because Qt's default coarse type may be off by about 5 percent.
    EXPECT_EQ(s.view->sprayTimer().interval(), 1000 / 30);
    EXPECT_EQ(s.view->sprayTimer().timerType(), Qt::PreciseTimer);
    release(s.view.get(), s.at(30, 20));
}

// ---- Overview and detail ------------------------------------------------------------------------

TEST(CanvasViewMagnifier, OverviewClicksAndDragsMoveTheMagnifier)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(128, 96), std::nullopt, CanvasRole::overview);
    press(s.view.get(), s.at(10, 12));
    // The braces stand in parentheses because the preprocessor would otherwise split the macro's
    // arguments at the comma inside them.
    EXPECT_EQ(s.editor->magnifierCentre(), (PixelPoint { 10, 12 }));
    drag(s.view.get(), s.at(40, 30));
    EXPECT_EQ(s.editor->magnifierCentre(), (PixelPoint { 40, 30 }));
    // A point far outside the view is held to the last column and row, 63 and 47, so the
    // magnifier's centre always names a pixel of the document.
    release(s.view.get(), QPointF(500, 500));
    EXPECT_EQ(s.editor->magnifierCentre(), (PixelPoint { 63, 47 }));
    // The overview never paints.
    EXPECT_EQ(s.editor->undoStack().size(), 0u);
    EXPECT_EQ(s.editor->document(), blank(TargetMode::next320, 64, 48));
}

TEST(CanvasViewMagnifier, OverviewPressIsIgnoredDuringAGesture)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(128, 96), std::nullopt, CanvasRole::overview);
    s.editor->setSelecting(true);
    // Turning selection on is enough for the model to count a gesture as running, without any
    // pointer event. While it runs, a press on the overview must not move the centre.
    ASSERT_TRUE(s.editor->gestureInProgress());
    const PixelPoint centre = s.editor->magnifierCentre();
    press(s.view.get(), s.at(10, 12));
    EXPECT_FALSE(s.view->isStroking());
    EXPECT_EQ(s.editor->magnifierCentre(), centre);
}

TEST(CanvasViewMagnifier, DetailReportsTheRegionItShows)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(120, 60), std::nullopt, CanvasRole::detail);
    s.editor->setMagnifierEnabled(true);
    s.editor->setMagnifierScale(4);
    s.editor->setMagnifierCentre(PixelPoint { 20, 20 });
    s.view->refresh();
    // Written from a queued call, not during the refresh.
    EXPECT_NE(s.editor->magnifierRegion(), s.view->viewport().visibleRegion());
    QApplication::processEvents();
    EXPECT_EQ(s.editor->magnifierRegion(), s.view->viewport().visibleRegion());
    // At scale 4 the view of 120 × 60 points is 30 × 15 pixels large, centred on the middle of
    // pixel (20, 20). Across, that is 20.5 ± 15, from 5.5 to 35.5, which touches columns 5 to 35,
    // so 31. Down, it is 20.5 ± 7.5, from 13 to 28, exactly 15 rows.
    EXPECT_EQ(s.editor->magnifierRegion(), (PixelRegion { 5, 13, 31, 15 }));

    // Not while the magnifier is off.
    s.editor->setMagnifierEnabled(false);
    s.editor->setMagnifierCentre(PixelPoint { 40, 30 });
    s.view->refresh();
    QApplication::processEvents();
    // The region is still the one reported before, though the centre has moved: while the
    // magnifier is off the view leaves the model's last value as it stands.
    EXPECT_EQ(s.editor->magnifierRegion(), (PixelRegion { 5, 13, 31, 15 }));
}

TEST(CanvasViewMagnifier, DetailScrollMovesTheCentreAgainstTheFingers)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(120, 60), std::nullopt, CanvasRole::detail);
    s.editor->setMagnifierScale(4);
    s.editor->setMagnifierCentre(PixelPoint { 20, 20 });
    // At scale 4 the deltas are −2.5 and 2 pixels, and they are subtracted: 20 + 2.5 is rounded to
    // 23, and 20 − 2 is 18.
    wheel(s.view.get(), QPointF(60, 30), QPoint(), QPoint(-10, 8));
    EXPECT_EQ(s.editor->magnifierCentre(), (PixelPoint { 23, 18 }));
    // Stopped at the edges.
    wheel(s.view.get(), QPointF(60, 30), QPoint(), QPoint(-4000, 4000));
    EXPECT_EQ(s.editor->magnifierCentre(), (PixelPoint { 63, 0 }));
}

// One pinch and the magnifier scale it should leave, starting from 12. The name becomes part of
// the test's name, so it has to be unique and made of letters and digits.
struct DetailPinchCase {
    std::string name;
    PixelDocument document;
    double factor;
    int64_t scale;
};

class CanvasViewDetailPinch : public ::testing::TestWithParam<DetailPinchCase> { };

TEST_P(CanvasViewDetailPinch, ScalesTheMagnifier)
{
    const DetailPinchCase& row = GetParam();
    ViewSetup s(row.document, QSize(120, 60), std::nullopt, CanvasRole::detail);
    s.editor->setMagnifierScale(12);
    pinch(s.view.get(), Qt::BeginNativeGesture, 0, QPointF(60, 30));
    // The event wants the change and not the factor, hence the minus 1. A factor of 0.01 is sent
    // as −0.99.
    pinch(s.view.get(), Qt::ZoomNativeGesture, row.factor - 1, QPointF(60, 30));
    pinch(s.view.get(), Qt::EndNativeGesture, 0, QPointF(60, 30));
    EXPECT_EQ(s.editor->magnifierScale(), row.scale);
}

// From 12, a factor of 1.1 gives 13.2, which is 13 in whole steps, but 14 for Hi-Res, where only
// even scales are used. A factor of 0.9 gives 10.8, whose nearest even number is 10. The last two
// give 108 and 0.12 and stop at the limits, 32 and 2.
INSTANTIATE_TEST_SUITE_P(Scales, CanvasViewDetailPinch,
    ::testing::Values(DetailPinchCase { "Spectrum", blank(TargetMode::spectrum, 64, 48), 1.1, 13 },
        DetailPinchCase { "HiResEvenSteps", blank(TargetMode::timexHiRes, 512, 192), 1.1, 14 },
        DetailPinchCase { "HiResDown", blank(TargetMode::timexHiRes, 512, 192), 0.9, 10 },
        DetailPinchCase { "AtMost32", blank(TargetMode::spectrum, 64, 48), 9, 32 },
        DetailPinchCase { "AtLeast2", blank(TargetMode::spectrum, 64, 48), 0.01, 2 }),
    [](const ::testing::TestParamInfo<DetailPinchCase>& info) { return info.param.name; });

// ---- Scrolling and zoom of the canvas ---------------------------------------------------------------

// The document position (in pixels, continuous) under a view point.
QPointF documentPoint(const CanvasView& view, QPointF at)
{
    // The reverse of ViewSetup::at but without its half pixel: the middle of pixel (2, 3) comes
    // back as (2.5, 3.5). Keeping the fraction lets the zoom tests compare anchors to within 1e-9.
    const CanvasViewport v = view.viewport();
    return QPointF((at.x() - v.originX) / v.horizontalScale(), (at.y() - v.originY) / v.verticalScale);
}

TEST(CanvasViewZoom, WheelZoomKeepsThePointUnderThePointer)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(400, 300), std::nullopt);
    const QPointF anchor(97, 211);
    const QPointF under = documentPoint(*s.view, anchor);
    const double fit = s.view->shownScale();
    // 400 / 64 and 300 / 48 are both 6.25, and the fit goes down to 6. The expected steps below
    // start from this value, so the test stops if it differs.
    ASSERT_EQ(fit, 6);

    wheel(s.view.get(), anchor, QPoint(0, 120), QPoint(), Qt::ControlModifier);
    EXPECT_EQ(s.view->shownScale(), 8);
    EXPECT_EQ(s.editor->zoomScale(), std::optional<double>(8));
    const QPointF after = documentPoint(*s.view, anchor);
    EXPECT_NEAR(after.x(), under.x(), 1e-9);
    EXPECT_NEAR(after.y(), under.y(), 1e-9);

    // The model's new zoom was the view's own: the next refresh leaves the view as it is.
    const ViewOffset offset = s.view->offset();
    s.view->refresh();
    EXPECT_EQ(s.view->offset(), offset);

    // Two notches back: two steps down.
    wheel(s.view.get(), anchor, QPoint(0, -240), QPoint(), Qt::ControlModifier);
    EXPECT_EQ(s.view->shownScale(), 4);
}

TEST(CanvasViewZoom, WheelScrollsTenPointsALineAndTrackpadsByTheirDeltas)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(400, 300), 8.0);
    wheel(s.view.get(), QPointF(100, 100), QPoint(0, -120));
    // One notch is 120, and it scrolls by the system's number of lines at ten points each. Reading
    // that number from Qt keeps the test independent of the desktop's settings; with 3 lines the
    // offset is −30.
    EXPECT_EQ(s.view->offset(), (ViewOffset { 0, -10.0 * QApplication::wheelScrollLines() }));
    wheel(s.view.get(), QPointF(100, 100), QPoint(0, 0), QPoint(7, 5));
    EXPECT_EQ(s.view->offset(), (ViewOffset { 7, 5 - 10.0 * QApplication::wheelScrollLines() }));
    // No further than half the scaled document from the centre.
    wheel(s.view.get(), QPointF(100, 100), QPoint(), QPoint(-5000, 5000));
    // At zoom 8 the document is 512 × 384 points, so the offset stops at 256 across and 192 down,
    // each with the sign of the scroll.
    EXPECT_EQ(s.view->offset(), (ViewOffset { -64 * 8 / 2, 48 * 8 / 2 }));
    // The model never learns the pan.
    EXPECT_EQ(s.editor->zoomScale(), std::optional<double>(8));
}

TEST(CanvasViewZoom, ScrollAndPinchDoNothingDuringAGesture)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(400, 300), 4.0);
    press(s.view.get(), s.at(3, 3));
    wheel(s.view.get(), QPointF(100, 100), QPoint(0, -120));
    wheel(s.view.get(), QPointF(100, 100), QPoint(0, 120), QPoint(), Qt::ControlModifier);
    // This pinch gets no end event. The scale must still be 4 after the zoom event, which shows
    // that it is refused as it arrives and not only when the pinch would settle.
    pinch(s.view.get(), Qt::BeginNativeGesture, 0, QPointF(100, 100));
    pinch(s.view.get(), Qt::ZoomNativeGesture, 1, QPointF(100, 100));
    EXPECT_EQ(s.view->offset(), ViewOffset {});
    EXPECT_EQ(s.view->shownScale(), 4);
    release(s.view.get(), s.at(3, 3));
}

TEST(CanvasViewZoom, PinchEndsOnTheNearestStepAnchoredAtThePointer)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(400, 300), 4.0);
    const QPointF anchor(150, 120);
    pinch(s.view.get(), Qt::BeginNativeGesture, 0, anchor);
    pinch(s.view.get(), Qt::ZoomNativeGesture, 0.3, anchor);
    // While the pinch runs the zoom follows the fingers and the model is not told.
    EXPECT_DOUBLE_EQ(s.view->shownScale(), 5.2);
    EXPECT_EQ(s.editor->zoomScale(), std::optional<double>(4));
    const QPointF under = documentPoint(*s.view, anchor);
    pinch(s.view.get(), Qt::EndNativeGesture, 0, anchor);
    EXPECT_EQ(s.view->shownScale(), 6);
    EXPECT_EQ(s.editor->zoomScale(), std::optional<double>(6));
    const QPointF after = documentPoint(*s.view, anchor);
    EXPECT_NEAR(after.x(), under.x(), 1e-9);
    EXPECT_NEAR(after.y(), under.y(), 1e-9);

    // Beyond the range it stops at 128.
    pinch(s.view.get(), Qt::BeginNativeGesture, 0, anchor);
    pinch(s.view.get(), Qt::ZoomNativeGesture, 100, anchor);
    EXPECT_EQ(s.view->shownScale(), 128);
    pinch(s.view.get(), Qt::EndNativeGesture, 0, anchor);
    EXPECT_EQ(s.editor->zoomScale(), std::optional<double>(128));
}

TEST(CanvasViewZoom, ModelZoomAndResetMoveTheView)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(400, 300), 8.0);
    // The pan moves the document off centre first. Without it the view's centre would lie over the
    // document's centre, and a zoom that merely re-centred would pass too.
    wheel(s.view.get(), QPointF(100, 100), QPoint(), QPoint(40, 24));
    const QPointF centre(200, 150);
    const QPointF under = documentPoint(*s.view, centre);

    // A zoom command keeps the point under the view's centre.
    s.editor->zoomIn();
    s.view->refresh();
    EXPECT_EQ(s.view->shownScale(), 12);
    EXPECT_NEAR(documentPoint(*s.view, centre).x(), under.x(), 1e-9);
    EXPECT_NEAR(documentPoint(*s.view, centre).y(), under.y(), 1e-9);

    // Fit Canvas re-centres at the fit.
    s.editor->resetViewport();
    s.view->refresh();
    EXPECT_EQ(s.view->zoom(), std::nullopt);
    EXPECT_EQ(s.view->offset(), ViewOffset {});
    EXPECT_EQ(s.view->shownScale(), 6);
}

TEST(CanvasViewZoom, ViewReportsItsFitScale)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(400, 300), std::nullopt);
    // Still the model's starting value, because the view's report is queued and no events have
    // been processed since it was built.
    EXPECT_EQ(s.editor->canvasFit(), 1.0);
    QApplication::processEvents();
    EXPECT_EQ(s.editor->canvasFit(), 6.0);
    // Following the fit, a resize fits again and reports it.
    s.view->resize(200, 150);
    QApplication::processEvents();
    EXPECT_EQ(s.view->shownScale(), 3);
    EXPECT_EQ(s.editor->canvasFit(), 3.0);
    // A view of no size reports nothing.
    s.view->resize(0, 150);
    // A width of 0 would give a fit of 0, which is no usable scale, so the last good value of 3
    // stays in the model.
    QApplication::processEvents();
    EXPECT_EQ(s.editor->canvasFit(), 3.0);
}

TEST(CanvasViewZoom, FixedZoomKeepsScaleAndOffsetAcrossResizes)
{
    ViewSetup s(blank(TargetMode::next320, 64, 48), QSize(400, 300), 4.0);
    wheel(s.view.get(), QPointF(100, 100), QPoint(), QPoint(30, 20));
    s.view->resize(500, 350);
    EXPECT_EQ(s.view->shownScale(), 4);
    EXPECT_EQ(s.view->offset(), (ViewOffset { 30, 20 }));
}

// ---- Cursor, accessibility and the picture -------------------------------------------------------------

// A zoomed-out 4096 × 4096 canvas with its grids on still shows its picture:
// the drawing grid and the attribute grid are thinned to a coarse guide
// instead of covering every point.
struct ZoomedOutGridCase {
    // The mode selects which drawing helpers are the defaults, and with them the attribute cells.
    // The zoom is in view points per pixel, so 0.125 shows 4096 pixels in 512 points.
    TargetMode mode;
    double zoom;
};

class CanvasViewZoomedOutGrid : public ::testing::TestWithParam<ZoomedOutGridCase> { };

TEST_P(CanvasViewZoomedOutGrid, LeavesMostOfThePictureClear)
{
    const auto [mode, zoom] = GetParam();
    ViewSetup s(blank(mode, 4096, 4096), QSize(640, 480), zoom);
    DrawingHelpers helpers = DrawingHelpers::forMode(mode);
    helpers.grid.showCustom = true;
    helpers.grid.showAttributes = true;
    helpers.grid.spacingX = helpers.grid.spacingY = 8;
    s.editor->setDrawingHelpers(helpers);
    s.view->refresh();
    const QImage shot = s.view->grab().toImage();
    // The view's coordinates are used directly as pixel positions in the shot, which holds at a
    // device pixel ratio of 1. Cutting the rectangle to the shot matters at zoom 0.5, where the
    // document is 2048 points wide and only 640 are in the picture.
    const QRect drawn = s.view->drawingRect().toAlignedRect().intersected(shot.rect());
    ASSERT_GT(drawn.width() * drawn.height(), 10000);
    // The blank picture is black; a grid line tints what it crosses.
    int64_t tinted = 0;
    // Adds up the brightest channel of every pixel, 0 to 255, and does not count tinted pixels.
    // The strongest channel is taken so that a line counts the same whatever the colour of its
    // grid.
    for (int y = drawn.top(); y <= drawn.bottom(); ++y)
        for (int x = drawn.left(); x <= drawn.right(); ++x)
            tinted += std::max({ qRed(shot.pixel(x, y)), qGreen(shot.pixel(x, y)), qBlue(shot.pixel(x, y)) });
    // The mean brightness over the canvas: a grid over every point lights it
    // as much as its colour's alpha does (over a third), lines at least
    // minimumGridGap apart a little.
    const double light = double(tinted) / 255.0 / double(drawn.width() * drawn.height());
    EXPECT_LT(light, 0.22) << mode.rawValue();
    EXPECT_GT(light, 0.01) << mode.rawValue(); // the grid is still there
}

INSTANTIATE_TEST_SUITE_P(Modes, CanvasViewZoomedOutGrid,
    ::testing::Values(ZoomedOutGridCase { TargetMode::next320, 0.125 },
        ZoomedOutGridCase { TargetMode::spectrum, 0.125 }, ZoomedOutGridCase { TargetMode::next320, 0.5 }));

// The attribute grid of a 4096 × 4096 canvas, measured on the screen at
// every zoom, 1:2 and 1:1 included: every cell line is drawn while the lines
// are at least minimumGridGap points apart (a ULA grid at 1:1 shows each cell),
// and a grid that would form a mesh shows every Nth line, never closer.
struct GridSpacingCase {
    // Holds the plain enum value and not the TargetMode class; a TargetMode is made from it where
    // the raw name is needed.
    TargetMode::Value mode;
    double zoom;
    int columnGap; // view points between drawn lines
    int rowGap;
};

class CanvasViewGridSpacing : public ::testing::TestWithParam<GridSpacingCase> { };

// The view columns (or rows) where a line of the grid runs: those lit far
// more than the darkest one (a line across the other axis lights them all
// alike); neighbours lit by one line count once, at the first.
std::vector<int> litLines(const QImage& shot, const QRect& drawn, bool columns)
{
    // Holds the mean green of every column or row. The rectangle must not be empty: the division
    // needs at least one pixel across, and minmax needs at least one value. The caller makes sure
    // of this by asserting sizes over 200.
    std::vector<double> light;
    const int count = columns ? drawn.width() : drawn.height();
    const int across = columns ? drawn.height() : drawn.width();
    for (int i = 0; i < count; ++i) {
        double sum = 0;
        for (int j = 0; j < across; ++j) {
            const QRgb pixel = columns ? shot.pixel(drawn.left() + i, drawn.top() + j)
                                       : shot.pixel(drawn.left() + j, drawn.top() + i);
            sum += qGreen(pixel);
        }
        light.push_back(sum / across);
    }
    const auto [darkest, lightest] = std::ranges::minmax(light);
    const double typical = darkest;
    // Halfway between the darkest and the lightest line. With means of 10, 90, 90, 10, 10, 90 the
    // threshold is 50 and the result is 1 and 5: index 2 is dropped because its neighbour before
    // it is lit too. In an even picture darkest and threshold meet, and the extra margin of 8
    // keeps every index from counting as a line.
    const double threshold = typical + (lightest - typical) / 2;
    std::vector<int> lines;
    for (int i = 0; i < count; ++i)
        if (light[size_t(i)] > typical + 8 && light[size_t(i)] >= threshold
            && (lines.empty() || (i > 0 && light[size_t(i - 1)] < threshold)))
            lines.push_back(i);
    return lines;
}

TEST_P(CanvasViewGridSpacing, DrawsEveryLineUnlessTheyWouldFormAMesh)
{
    const auto [mode, zoom, columnGap, rowGap] = GetParam();
    ViewSetup s(blank(mode, 4096, 4096), QSize(640, 480), zoom);
    DrawingHelpers helpers = DrawingHelpers::forMode(mode);
    // The other two grids are off, because their lines would be lit as well and litLines cannot
    // tell one grid from another.
    helpers.grid.showCustom = false;
    helpers.grid.showPixels = false;
    helpers.grid.showAttributes = true;
    s.editor->setDrawingHelpers(helpers);
    s.view->refresh();
    const QImage shot = s.view->grab().toImage();
    const QRect drawn = s.view->drawingRect().toAlignedRect().intersected(shot.rect());
    ASSERT_GT(drawn.width(), 200);
    ASSERT_GT(drawn.height(), 200);
    for (const bool columns : { true, false }) {
        const int gap = columns ? columnGap : rowGap;
        const std::vector<int> lines = litLines(shot, drawn, columns);
        EXPECT_GE(lines.size(), 3u) << zoom << (columns ? " columns" : " rows");
        // A tolerance of one point, since a line can fall on either side of a pixel boundary. At
        // least three lines are asked for above so that this loop really compares gaps; with fewer
        // than two it would pass without checking anything.
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_NEAR(lines[i] - lines[i - 1], gap, 1)
                << zoom << (columns ? " columns " : " rows ") << lines[i - 1] << " and " << lines[i];
    }
}

// Hi-Colour cells are 8 wide and 1 high, so the axes thin separately. At 0.5 the columns are 4
// points apart and all drawn, while rows half a point apart show every 8th line. At 0.25 columns
// show every 2nd and rows every 16th, so both gaps are 4 again.
INSTANTIATE_TEST_SUITE_P(Zooms, CanvasViewGridSpacing,
    ::testing::Values(GridSpacingCase { TargetMode::timexHiColour, 0.5, 4, 4 },
        GridSpacingCase { TargetMode::timexHiColour, 1.0, 8, 4 },
        GridSpacingCase { TargetMode::timexHiColour, 0.25, 4, 4 },
        GridSpacingCase { TargetMode::timexHiColour, 2.0, 16, 4 },
        GridSpacingCase { TargetMode::timexHiColour, 4.0, 32, 4 }, GridSpacingCase { TargetMode::spectrum, 0.5, 4, 4 },
        GridSpacingCase { TargetMode::spectrum, 1.0, 8, 8 }, GridSpacingCase { TargetMode::spectrum, 0.25, 4, 4 },
        GridSpacingCase { TargetMode::spectrum, 4.0, 32, 32 }),
    [](const ::testing::TestParamInfo<GridSpacingCase>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the zoom is
        // written in whole percent: 0.25 becomes 25 and no decimal point appears.
        return std::string(TargetMode(info.param.mode).rawValue()) + "_at_" + std::to_string(int(info.param.zoom * 100))
            + "_percent";
    });

// How many lines each grid draws over a whole canvas: the exact counts where
// the lines are not a mesh, every Nth line where they would be.
TEST(CanvasRenderer, GridLineCountsOfWholeCanvases)
{
    struct Case {
        const char* name;
        TargetMode mode;
        int64_t width;
        int64_t height;
        double scale;
        int64_t firstX, stepX, firstY, stepY;
        size_t columns;
        size_t rows;
        int64_t firstColumn;
    };
    // Both outer edges count, so 256 pixels in cells of 8 give 32 + 1 = 33 columns. At 1:4 the
    // lines would be 2 points apart, so every 2nd is kept: 256 / 16 + 1 = 17 and 192 / 16 + 1 =
    // 13. The custom grid starts at 5 and ends at 317, which makes 40.
    for (const Case& row : {
             // Attribute grids: ULA cells of 8 × 8, Hi-Colour cells of 8 × 1.
             Case { "ULA at 1:1", TargetMode::spectrum, 256, 192, 1, 0, 8, 0, 8, 33, 25, 0 },
             Case { "ULA at 1:2", TargetMode::spectrum, 256, 192, 0.5, 0, 8, 0, 8, 33, 25, 0 },
             Case { "ULA at 3:1", TargetMode::spectrum, 256, 192, 3, 0, 8, 0, 8, 33, 25, 0 },
             Case { "ULA at 1:4, a mesh", TargetMode::spectrum, 256, 192, 0.25, 0, 8, 0, 8, 17, 13, 0 },
             Case { "Hi-Colour at 4:1", TargetMode::timexHiColour, 256, 192, 4, 0, 8, 0, 1, 33, 193, 0 },
             Case { "Hi-Colour at 8:1", TargetMode::timexHiColour, 256, 192, 8, 0, 8, 0, 1, 33, 193, 0 },
             Case { "Hi-Colour at 3:1, rows a mesh", TargetMode::timexHiColour, 256, 192, 3, 0, 8, 0, 1, 33, 97, 0 },
             Case { "Hi-Colour at 1:1, rows a mesh", TargetMode::timexHiColour, 256, 192, 1, 0, 8, 0, 1, 33, 49, 0 },
             // A custom grid whose first line is column 5 (origin −3, spacing 8).
             Case { "custom grid", TargetMode::next320, 320, 256, 1, 5, 8, 0, 8, 40, 33, 5 },
             // The pixel grid, drawn from 4 points a pixel, is never thinned.
             Case { "pixel grid at 4:1", TargetMode::spectrum, 256, 192, 4, 0, 1, 0, 1, 257, 193, 0 },
             // Half-width pixels: 8 pixels at 1:1 are 4 points apart.
             Case { "Hi-Res 8-pixel grid", TargetMode::timexHiRes, 512, 192, 1, 0, 8, 0, 8, 65, 25, 0 },
             Case { "Hi-Res 4-pixel grid, a mesh", TargetMode::timexHiRes, 512, 192, 1, 0, 4, 0, 4, 65, 49, 0 },
         }) {
        CanvasViewport viewport;
        // The last argument makes pixels half as wide as high, for Hi-Res alone. At scale 1 a
        // pixel is then half a point wide, so columns every 4 pixels are 2 points apart and
        // thinned, while rows every 4 are kept.
        viewport.canvas = CanvasFormat(row.mode, row.width, row.height, row.mode == TargetMode::timexHiRes);
        viewport.verticalScale = row.scale;
        const GridLinePlaces places = gridLinePlaces(
            viewport, PixelRegion { 0, 0, row.width, row.height }, row.firstX, row.stepX, row.firstY, row.stepY);
        EXPECT_EQ(places.columns.size(), row.columns) << row.name;
        EXPECT_EQ(places.rows.size(), row.rows) << row.name;
        ASSERT_FALSE(places.columns.empty()) << row.name;
        EXPECT_EQ(places.columns.front(), row.firstColumn) << row.name;
        // Not strictly less: a line at the full width or height closes the last cell and belongs
        // to the grid.
        EXPECT_LE(places.columns.back(), row.width) << row.name;
        EXPECT_LE(places.rows.back(), row.height) << row.name;
    }
}

// One rule at every zoom: lines closer than minimumGridGap are thinned to
// the nearest power of two that puts them at least that far apart.
TEST(CanvasRenderer, GridThinningDrawsTheWholeGridOrACoarseGuide)
{
    struct Case {
        int64_t spacing;
        double scale;
        int64_t every;
    };
    // The step doubles until the gap reaches 4 points. A spacing of 1 at 3.9 needs 2, giving 7.8;
    // at 0.01 it needs 512, giving 5.12, since 256 gives only 2.56. A spacing or scale of zero has
    // no gap to widen and gives 1.
    for (const auto [spacing, scale, every] : { Case { 8, 3, 1 }, Case { 8, 2, 1 }, Case { 8, 1, 1 },
             Case { 8, 0.5, 1 }, Case { 8, 0.25, 2 }, Case { 8, 0.125, 4 }, Case { 1, 16, 1 }, Case { 1, 8, 1 },
             Case { 1, 4, 1 }, Case { 1, 3.9, 2 }, Case { 1, 2, 2 }, Case { 1, 1, 4 }, Case { 1, 0.5, 8 },
             Case { 3, 1, 2 }, Case { 1, 0.01, 512 }, Case { 256, 0.001, 16 }, Case { 0, 1, 1 }, Case { 8, 0, 1 } }) {
        EXPECT_EQ(gridThinning(spacing, scale), every) << spacing << " at " << scale;
        // The first check says the lines are far enough apart, the second that half the step would
        // not have been, so together they pin the smallest power of two. The largest product in
        // the table is 256 × 16 = 4096, so the limit of 8192 leaves out none of these rows.
        if (spacing > 0 && scale > 0 && spacing * every < 8192) {
            EXPECT_GE(double(spacing * every) * scale, minimumGridGap) << spacing << " at " << scale;
        }
        if (every > 1 && spacing * every < 8192) {
            EXPECT_LT(double(spacing * every / 2) * scale, minimumGridGap) << spacing << " at " << scale;
        }
    }
}

TEST(CanvasViewDisplay, CursorFollowsToolAndPlacement)
{
    ViewSetup s(blank(TargetMode::next320, 32, 24), QSize(200, 160), 4.0);
    const std::pair<PaintTool, Qt::CursorShape> rows[] = {
        { PaintTool::pencil, Qt::CrossCursor },
        { PaintTool::text, Qt::IBeamCursor },
        { PaintTool::stamp, Qt::PointingHandCursor },
        { PaintTool::eraser, Qt::BitmapCursor },
        { PaintTool::fill, Qt::CrossCursor },
    };
    for (const auto& [tool, shape] : rows) {
        s.editor->setTool(tool);
        s.view->refresh();
        EXPECT_EQ(s.view->cursorShape(), shape) << int(tool);
        EXPECT_EQ(s.view->cursor().shape(), shape) << int(tool);
    }
    // A stamp waiting to be placed outranks the tool, which is still the fill tool from the last
    // row. The overview keeps its pointing hand even then, as a press there only moves the
    // magnifier.
    s.editor->setPendingStamp(true);
    s.view->refresh();
    EXPECT_EQ(s.view->cursor().shape(), Qt::OpenHandCursor);

    ViewSetup overview(blank(TargetMode::next320, 32, 24), QSize(200, 160), std::nullopt, CanvasRole::overview);
    overview.editor->setPendingStamp(true);
    overview.view->refresh();
    EXPECT_EQ(overview.view->cursor().shape(), Qt::PointingHandCursor);
}

TEST(CanvasViewDisplay, AccessibilityNamesAndValue)
{
    PixelDocument document = blank(TargetMode::next320, 32, 24);
    // Fills row by row: 120 pixels are three full rows of 32 and 24 pixels of the fourth.
    for (int64_t i = 0; i < 120; ++i)
        setPixel(document, i % 32, i / 32, 3);
    ViewSetup s(document, QSize(200, 160), 4.0);
    EXPECT_EQ(s.view->accessibleName(), QStringLiteral("Pixel painting canvas"));
    EXPECT_EQ(s.view->accessibilityValue(), QStringLiteral("Zoom 4:1, 120 pixels set"));

    ViewSetup empty(blank(TargetMode::next320, 32, 24), QSize(200, 160), 0.5);
    EXPECT_EQ(empty.view->accessibilityValue(), QStringLiteral("Zoom 1:2, 0 pixels set"));

    ViewSetup detail(document, QSize(200, 160), std::nullopt, CanvasRole::detail);
    EXPECT_EQ(detail.view->accessibleName(), QStringLiteral("Magnified pixel editing canvas"));
    EXPECT_EQ(detail.view->accessibilityValue(), QString());
    ViewSetup overview(document, QSize(200, 160), std::nullopt, CanvasRole::overview);
    EXPECT_EQ(overview.view->accessibleName(), QStringLiteral("Artwork overview; click to move magnifier"));
}

TEST(CanvasViewDisplay, PictureFollowsRevisionsAndPaletteChangesSwapTheTable)
{
    PixelDocument document = blank(TargetMode::next320, 32, 24);
    setPixel(document, 5, 5, 7);
    ViewSetup s(document, QSize(200, 160), 4.0);
    EXPECT_EQ(s.view->image().pixelIndex(5, 5), 7);
    // Kept only to compare addresses. constBits() does not detach the image, whereas bits() could
    // copy the pixels and change the very address being tested.
    const uchar* bits = s.view->image().constBits();

    s.editor->setForegroundColour(7);
    // The foreground index picks the entry that the palette edit changes, so it has to be set
    // before the edit begins.
    s.editor->beginPaletteEdit();
    s.editor->setPaletteColour(NextColour(1, 2, 3));
    s.view->refresh();
    EXPECT_EQ(s.view->imageRevision(), s.editor->revision());
    const auto [r, g, b] = s.editor->document().rgb(7);
    EXPECT_EQ(s.view->image().color(7), qRgb(r, g, b));
    // Three bits of blue are spread over 0 to 255: 3 × 255 / 7 is about 109. The pixel buffer
    // below is still the same one, so the edit replaced the colour table and did not build the
    // picture again.
    EXPECT_EQ(qBlue(s.view->image().color(7)), 109);
    EXPECT_EQ(s.view->image().constBits(), bits);
}

TEST(CanvasViewDisplay, OnionSkinsFollowTheToggles)
{
    PixelDocument document = blank(TargetMode::next320, 16, 16);
    document.addFrame(true);
    document.addFrame(true);
    document.selectFrame(0);
    ViewSetup s(document, QSize(100, 100), 4.0);
    // Frame 0 of 3: nothing before it, and after it frame 1.
    s.editor->setOnionPrevious(true);
    s.view->refresh();
    EXPECT_TRUE(s.view->onions().empty());
    s.editor->setOnionNext(true);
    s.view->refresh();
    ASSERT_EQ(s.view->onions().size(), 1u);
    // The next frame has the green tint. It is entry 0 here only because there is no previous
    // frame; on frame 1 the previous one, tinted red, comes first. Code that reads the list cannot
    // tell the direction from the index alone.
    EXPECT_EQ(s.view->onions()[0].tint, QColor::fromRgbF(0.55f, 1.0f, 0.65f));

    s.editor->selectFrame(1);
    s.view->refresh();
    ASSERT_EQ(s.view->onions().size(), 2u);
    EXPECT_EQ(s.view->onions()[0].tint, QColor::fromRgbF(1.0f, 0.55f, 0.55f));

    // On the last frame the next one is frame 0 only in loop mode.
    s.editor->selectFrame(2);
    s.editor->setLoopMode(LoopMode::once);
    s.view->refresh();
    EXPECT_EQ(s.view->onions().size(), 1u);
    s.editor->setLoopMode(LoopMode::loop);
    s.view->refresh();
    EXPECT_EQ(s.view->onions().size(), 2u);
}

} // namespace
} // namespace pixmoor

namespace pixmoor {
namespace {

TEST(CanvasViewDisplay, OnionSkinsOfUnchangedFramesAreKeptWhileThePartIsPainted)
{
    PixelDocument document = blank(TargetMode::next320, 32, 24);
    document.addFrame(true);
    document.addFrame(true);
    document.selectFrame(1);
    ViewSetup s(document, QSize(200, 160), 4.0);
    s.editor->setOnionPrevious(true);
    s.editor->setOnionNext(true);
    s.view->refresh();
    ASSERT_EQ(s.view->onions().size(), 2u);
    // QImage gives altered or newly made pixels a new cache key, so an equal key shows that the
    // very same picture was kept, which comparing pixels could not.
    const qint64 previous = s.view->onions()[0].image.cacheKey(), next = s.view->onions()[1].image.cacheKey();

    press(s.view.get(), s.at(2, 2));
    drag(s.view.get(), s.at(9, 2));
    release(s.view.get(), s.at(9, 2));
    ASSERT_EQ(s.view->onions().size(), 2u);
    EXPECT_EQ(s.view->onions()[0].image.cacheKey(), previous);
    EXPECT_EQ(s.view->onions()[1].image.cacheKey(), next);

    // A palette change makes them again, in the new colours.
    s.editor->setForegroundColour(0);
    s.editor->beginPaletteEdit();
    s.editor->setPaletteColour(NextColour(7, 7, 7));
    s.view->refresh();
    ASSERT_EQ(s.view->onions().size(), 2u);
    EXPECT_NE(s.view->onions()[0].image.cacheKey(), previous);
    // Entry 0 is now full white, and the red tint multiplies it: 255 × 0.55 is about 140 for green
    // and blue. A QColor made from a QRgb leaves the alpha out, so the skin's opacity plays no
    // part in the comparison.
    EXPECT_EQ(QColor(s.view->onions()[0].image.color(0)), QColor(255, 140, 140));
}

} // namespace
} // namespace pixmoor

namespace pixmoor {
namespace {

// What the window shows after a stroke's partial repaints against a whole fresh drawing.
TEST(CanvasViewDisplay, PartialRepaintsShowWhatAWholeRepaintWould)
{
    PixelDocument document = blank(TargetMode::next320, 64, 48);
    ViewSetup s(document, QSize(300, 220), 4.0);
    QApplication::processEvents();
    press(s.view.get(), s.at(3, 3));
    for (int64_t x = 4; x < 40; x += 3) {
        drag(s.view.get(), s.at(x, 3 + x / 4));
        // Lets the window paint after each move. Without it Qt would merge the pending updates
        // into one larger repaint, and the small partial ones would never be tested.
        QApplication::processEvents();
    }
    // Mid-stroke: only the changed pixels have been drawn again since the press.
    QApplication::processEvents();
    const QImage onScreen
        = s.view->screen()->grabWindow(s.view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // grab() has the widget draw itself completely into a new picture, while grabWindow() above
    // copies what is already on the screen. Both are brought to one format so that the comparison
    // is about pixels alone.
    const QImage whole = s.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onScreen.size(), whole.size());
    EXPECT_TRUE(onScreen == whole);
    release(s.view.get(), s.at(40, 12));
}

} // namespace
} // namespace pixmoor

namespace pixmoor {
namespace {

// A stroke drawn with the view, with the symmetry and antialiasing of one case.
struct SymmetricRepaintCase {
    const char* name;
    SymmetryMode symmetry;
    int64_t segments;
    AntialiasLevel antialias;
    double zoom;

    // Found by GoogleTest through the argument's type; without it a failing case would be printed
    // as raw bytes.
    friend void PrintTo(const SymmetricRepaintCase& c, std::ostream* out) { *out << c.name; }
};

class CanvasViewSymmetricRepaint : public ::testing::TestWithParam<SymmetricRepaintCase> { };

// Collects the rectangles of the paint events a widget receives.
class PaintRegions : public QObject {
public:
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        // False passes the event on to the widget. Returning true would swallow the paint, and the
        // screen would keep its old content.
        return false;
    }
};

// The copies of a stroke are repainted apart, and what the window shows then
// (guides over the picture included) is what a whole fresh drawing shows.
TEST_P(CanvasViewSymmetricRepaint, PartsRepaintedApartShowWhatAWholeRepaintWould)
{
    const SymmetricRepaintCase& c = GetParam();
    ViewSetup s(blank(TargetMode::next320, 640, 480), QSize(400, 300), c.zoom);
    PaintSettings settings = s.editor->settings();
    settings.brushSize = 3;
    settings.index = 5;
    settings.symmetry.mode = c.symmetry;
    settings.symmetry.segments = c.segments;
    s.editor->setSettings(settings);
    s.editor->setAntialias(c.antialias);
    s.view->refresh();
    // Gets the first full paint out of the way before the filter is installed, so that only the
    // stroke's repaints are recorded.
    QApplication::processEvents();

    PaintRegions paints;
    s.view->installEventFilter(&paints);
    // Beside the centre (320, 240), so that the copies lie around it in view.
    press(s.view.get(), s.at(380, 220));
    QApplication::processEvents();
    for (int64_t k = 1; k < 12; ++k) {
        drag(s.view.get(), s.at(380 + k, 220 + k / 2));
        QApplication::processEvents();
    }
    // The filter goes before grab(), because that sends the widget a paint event for its whole
    // area, which would then be the last region recorded.
    s.view->removeEventFilter(&paints);
    const QImage onScreen
        = s.view->screen()->grabWindow(s.view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = s.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onScreen.size(), whole.size());
    EXPECT_TRUE(onScreen == whole);
    release(s.view.get(), s.at(392, 226));

    // Each move repainted its copies apart: less than half their bounds.
    ASSERT_FALSE(paints.regions.empty());
    const QRegion& last = paints.regions.back();
    // Without symmetry there is a single patch and nothing to keep apart, so only the comparison
    // of pictures applies.
    if (c.symmetry != SymmetryMode::off) {
        EXPECT_GT(last.rectCount(), 1);
        int64_t area = 0;
        // The rectangles of a QRegion do not overlap, so their areas can simply be added. A
        // repaint of the bounding rectangle would give the full area and fail, even though the
        // picture on the screen would be right.
        for (const QRect& r : last)
            area += int64_t(r.width()) * r.height();
        EXPECT_LT(area * 2, int64_t(last.boundingRect().width()) * last.boundingRect().height());
    }
}

INSTANTIATE_TEST_SUITE_P(Strokes, CanvasViewSymmetricRepaint,
    ::testing::Values(SymmetricRepaintCase { "plain", SymmetryMode::off, 4, AntialiasLevel::none, 2.0 },
        SymmetricRepaintCase { "antialiasedRadial16", SymmetryMode::radial, 16, AntialiasLevel::low, 2.0 },
        SymmetricRepaintCase { "antialiasedRadial6Zoom1", SymmetryMode::radial, 6, AntialiasLevel::low, 1.0 },
        SymmetricRepaintCase { "antialiasedMirrored", SymmetryMode::both, 4, AntialiasLevel::high, 3.0 },
        SymmetricRepaintCase { "pencilRadial16", SymmetryMode::radial, 16, AntialiasLevel::none, 2.0 }),
    [](const ::testing::TestParamInfo<SymmetricRepaintCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pixmoor
