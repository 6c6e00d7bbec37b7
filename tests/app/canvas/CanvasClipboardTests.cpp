#include "EventCeiling.hpp"
#include "PostedEvents.hpp"
#include "app/canvas/CanvasView.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "app/WindowFixture.hpp"
#include "editor/EditorModel.hpp"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace pixmoor {
namespace {

// A paste moves nothing but the pasted picture: in a whole document window,
// at Fit and zoomed in, the canvas keeps its size, its scroll position and the
// part of the picture it shows. Before, a paste onto a picture whose edge lay
// a few points from the view's edge scrolled the canvas by those points, to
// keep a margin around the paste, and the rows at the far side went out of
// view until Fit.
enum class PasteSpot {
    topLeft, // deselected: the paste lands at the top left
    whole, // the whole picture onto itself
    bottomRight, // a block onto its own place in the bottom right corner
};

struct StillPasteCase {
    const char* name;
    bool zoomedIn; // else at Fit, the picture as tall as the view allows
    PasteSpot spot;
};

// A document window of one part, whose queued set-up runs in waitFor().
class ClipboardWindow : public support::WindowFixture {
protected:
    DocumentWindow* openWindow(const PixelDocument& document)
    {
        return shownWindow(std::make_unique<ArtworkDocument>(document), QSize(1280, 720));
    }
    static QAction* enabledAction(QWidget& window, const QString& text)
    {
        for (QAction* action : window.findChildren<QAction*>())
            if (action->text() == text && action->isEnabled())
                return action;
        return nullptr;
    }
};

class CanvasPasteStill : public ClipboardWindow, public ::testing::TestWithParam<StillPasteCase> {
protected:
    // Delivers the layout requests, queued calls and zero-time timers that
    // are pending, and what they post in turn, until none is left; then the
    // canvas must hold still for a further round. False after the event
    // ceiling of changes.
    static bool settled(const CanvasView& canvas)
    {
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < eventCeilingMs) {
            const QSize size = canvas.size();
            const QRectF picture = canvas.drawingRect();
            if (flushPostedEvents() && canvas.size() == size && canvas.drawingRect() == picture)
                return true;
        }
        return false;
    }
};

TEST_P(CanvasPasteStill, KeepsTheViewWhereItWas)
{
    const StillPasteCase& row = GetParam();
    // Zoomed in, a whole HD screen at 1:1 scrolled to its top left corner.
    // At Fit, a picture with as many cell rows as leave less than a cell row
    // of the view free, so that its top and bottom edges lie a few points
    // from the view's (as a whole HD screen at 1:2 on a 1280 × 720 screen).
    DocumentWindow* window = openWindow(PixelDocument::blank(TargetMode::spectrum, 1920, 1080, false));
    EditorModel* editor = nullptr;
    ASSERT_TRUE(waitFor([&] { return (editor = window->projectWindow().focusedEditor()) != nullptr; }));
    auto* canvas = window->findChild<CanvasView*>(QStringLiteral("canvas"));
    ASSERT_NE(canvas, nullptr);
    int64_t width = 1920, height = 1080;
    if (row.zoomedIn) {
        editor->setZoomScale(1.0);
        ASSERT_TRUE(waitFor([&] { return canvas->shownScale() == 1.0; }));
        const QPointF corner = canvas->drawingRect().topLeft();
        QWheelEvent scroll(QPointF(50, 50), canvas->mapToGlobal(QPointF(50, 50)),
            QPoint(int(-corner.x()), int(-corner.y())), QPoint(), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &scroll);
        ASSERT_TRUE(waitFor([&] {
            const QPointF at = canvas->drawingRect().topLeft();
            return std::abs(at.x()) < 1 && std::abs(at.y()) < 1;
        }));
    } else {
        // Laid out: the canvas follows the fit it reports.
        ASSERT_TRUE(waitFor([&] { return editor->canvasFit() == canvas->shownScale(); }));
        ASSERT_GT(canvas->height(), 40);
        ASSERT_GT(canvas->width(), 256);
        width = 256;
        height = (canvas->height() - 4) / 8 * 8;
        editor->setDocument(PixelDocument::blank(TargetMode::spectrum, width, height, false));
        ASSERT_TRUE(waitFor([&] { return canvas->shownScale() == 1.0 && editor->canvasFit() == 1.0; }));
        ASSERT_LT(canvas->drawingRect().top(), CanvasView::revealMargin) << canvas->height() << " for " << height;
    }
    switch (row.spot) {
    case PasteSpot::topLeft: editor->setSelection(PixelRegion { 0, 0, 64, 64 }); break;
    case PasteSpot::whole: editor->selectAll(); break;
    case PasteSpot::bottomRight: editor->setSelection(PixelRegion { width - 64, height - 64, 64, 64 }); break;
    }
    editor->copySelection();
    ASSERT_FALSE(editor->errorMessage()) << *editor->errorMessage();
    if (row.spot == PasteSpot::topLeft)
        editor->deselect();
    // The selection's own changes to the toolbar and status line are laid
    // out first, whenever their posted events and timers run.
    ASSERT_TRUE(settled(*canvas));

    const QSize size = canvas->size();
    const ViewOffset offset = canvas->offset();
    const QRectF picture = canvas->drawingRect();
    const PixelRegion shown = canvas->viewport().visibleRegion();
    const double scale = canvas->shownScale();

    // Paste as the user does, from the Edit menu's command.
    QAction* paste = enabledAction(*window, QStringLiteral("Paste"));
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    ASSERT_TRUE(waitFor([&] { return editor->pendingPaste().has_value(); }));
    // The toolbar and the status line change with a floating paste; their
    // layout runs from posted events and timers.
    ASSERT_TRUE(settled(*canvas));

    EXPECT_EQ(canvas->size(), size) << row.name;
    EXPECT_EQ(canvas->offset(), offset) << row.name;
    EXPECT_EQ(canvas->drawingRect(), picture) << row.name;
    EXPECT_EQ(canvas->viewport().visibleRegion(), shown) << row.name;
    EXPECT_EQ(canvas->shownScale(), scale) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Pastes, CanvasPasteStill,
    ::testing::Values(StillPasteCase { "fitTopLeft", false, PasteSpot::topLeft },
        StillPasteCase { "fitWhole", false, PasteSpot::whole },
        StillPasteCase { "fitBottomRight", false, PasteSpot::bottomRight },
        StillPasteCase { "zoomedInTopLeft", true, PasteSpot::topLeft }),
    [](const ::testing::TestParamInfo<StillPasteCase>& info) { return std::string(info.param.name); });

// Copy of a selection too large for the clipboard answers at once: Ctrl+C on
// a whole HD Spectrum screen shows the refusal without gathering the
// selection's pixels (which took about two seconds, the window frozen).
class CanvasCopyRefusal : public ClipboardWindow, public ::testing::Test { };

TEST_F(CanvasCopyRefusal, TooLargeSelectionIsRefusedBeforeAnythingIsGathered)
{
    DocumentWindow* window = openWindow(PixelDocument::blank(TargetMode::spectrum, 1920, 1080, false));
    EditorModel* editor = nullptr;
    ASSERT_TRUE(waitFor([&] { return (editor = window->projectWindow().focusedEditor()) != nullptr; }));
    editor->selectAll();
    QTest::qWait(0);
    QAction* copy = enabledAction(*window, QStringLiteral("Copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    copy->trigger();
    // The alert shown (the window's memory alert waits hidden beside it).
    const auto shown = [window]() -> QMessageBox* {
        for (QMessageBox* alert : window->findChildren<QMessageBox*>())
            if (alert->isVisible())
                return alert;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return shown() != nullptr; }));
    EXPECT_TRUE(shown()->text().startsWith(
        QStringLiteral("The selection (1920 × 1080 pixels) is too large to copy")));
    EXPECT_EQ(editor->copiesGathered(), 0);
}

} // namespace
} // namespace pixmoor
