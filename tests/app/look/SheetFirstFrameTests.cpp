// Every sheet and file dialog shows its first frame where it stays: centred
// over its window, inside the screen, at the size it keeps. What a later
// placement would mend (a sheet shown before it is laid out, a dialog placed
// before its size is known) is seen here in the first frame painted. The
// program's screen is the test's: CTest runs these at 1280 × 720 and
// 1920 × 1080 too.
#include "BlankParts.hpp"
#include "EventCeiling.hpp"
#include "PostedEvents.hpp"
#include "app/SheetPlacement.hpp"
#include "app/controls/FileDialogs.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/maps/ItemSheet.hpp"
#include "app/panels/BackgroundRunner.hpp"
#include "app/panels/ImageImportSheet.hpp"
#include "app/shell/NewDocumentSheet.hpp"
#include "app/shell/PanelSheet.hpp"
#include "app/shell/SaveConfirmation.hpp"
#include "pictures/PictureSamples.hpp"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pixmoor {
namespace {

// The geometry of the first top-level dialog exposed while it lives: the
// frame the user first sees.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch() { qApp->installEventFilter(this); }
    ~FirstFrameWatch() override { qApp->removeEventFilter(this); }

    // The dialog while it lives; whether one was seen at all.
    QPointer<QDialog> dialog;
    bool seen = false;
    QRect frame, geometry;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Expose)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<QDialog*>(top);
                    shown && shown->isVisible() && shown->windowHandle() == watched) {
                    dialog = shown;
                    seen = true;
                    frame = shown->frameGeometry();
                    geometry = shown->geometry();
                }
        return QObject::eventFilter(watched, event);
    }
};

// The frame `frame` centred over `window` (within a pixel, or stopped at
// the screen's edge) and inside `available`.
::testing::AssertionResult centredInside(const QRect& frame, const QRect& window, const QRect& available)
{
    const auto where = [&] {
        return QStringLiteral("first frame %1,%2 %3×%4 over window %5,%6 %7×%8 on %9×%10")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(window.x())
            .arg(window.y())
            .arg(window.width())
            .arg(window.height())
            .arg(available.width())
            .arg(available.height())
            .toStdString();
    };
    if (!available.contains(frame))
        return ::testing::AssertionFailure() << "reaches past the screen: " << where();
    const int dx = (frame.left() + frame.right()) - (window.left() + window.right());
    const int dy = (frame.top() + frame.bottom()) - (window.top() + window.bottom());
    const bool xStopped = frame.left() == available.left() || frame.right() == available.right();
    const bool yStopped = frame.top() == available.top() || frame.bottom() == available.bottom();
    if ((std::abs(dx) > 2 && !xStopped) || (std::abs(dy) > 2 && !yStopped))
        return ::testing::AssertionFailure() << "off its window's centre: " << where();
    return ::testing::AssertionSuccess();
}

std::shared_ptr<const SourceImage> stripedPicture(int64_t width, int64_t height)
{
    return std::make_shared<const SourceImage>(samples::picture(
        width, height, [](int64_t x, int64_t y) { return samples::opaque(uint8_t(x * 5), uint8_t(y * 3), 90); }));
}

struct FirstFrameCase {
    const char* name;
    // Opens the sheet over `window`; `held` keeps what the sheet's work waits
    // on (a preview the test holds back).
    std::function<void(QWidget& window, std::shared_ptr<ManualRunner>& held)> open;
    // The sheet runs its own event loop (exec) until the test closes it.
    bool modal = false;
};

void PrintTo(const FirstFrameCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<FirstFrameCase> firstFrameCases()
{
    auto importSheet = [](int64_t width, int64_t height) {
        return [width, height](QWidget& window, std::shared_ptr<ManualRunner>& held) {
            held = std::make_shared<ManualRunner>();
            auto* sheet = new ImageImportSheet(
                stripedPicture(width, height), NewDocumentChoice::defaultChoice(), [](const PixelDocument&) {}, held,
                &window);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
        };
    };
    auto fileDialog = [](QFileDialog::AcceptMode mode) {
        return [mode](QWidget& window, std::shared_ptr<ManualRunner>&) {
            auto* dialog = new QFileDialog(&window, QStringLiteral("Import Image"));
            dialog->setAcceptMode(mode);
            openFileDialog(dialog, [](std::optional<QString>) {});
        };
    };
    return {
        { "Alert",
            [](QWidget& window, std::shared_ptr<ManualRunner>&) {
                openAlert(&window, QStringLiteral("Problem alert"),
                    QStringLiteral("Adding a frame would make 65,537 frames; a document holds at most 65,536."));
            } },
        { "NewDocumentSheet",
            [](QWidget& window, std::shared_ptr<ManualRunner>&) {
                NewDocumentSheet::openOnStoredChoice([](const NewDocumentChoice&) {}, &window);
            } },
        // The preview is still being made when the sheet shows.
        { "ImportSheetWhilePreviewIsBusy", importSheet(64, 48) },
        { "ImportSheetOfALargePicture", importSheet(4096, 4096) },
        { "ImportFileDialog", fileDialog(QFileDialog::AcceptOpen) },
        { "SaveFileDialog", fileDialog(QFileDialog::AcceptSave) },
        { "OpenFileDialogRun",
            [](QWidget& window, std::shared_ptr<ManualRunner>&) {
                QFileDialog dialog(&window, QStringLiteral("Open"));
                dialog.setFileMode(QFileDialog::ExistingFiles);
                runFileDialog(dialog);
            },
            true },
        { "ItemSheet",
            [](QWidget& window, std::shared_ptr<ManualRunner>&) {
                MapItem item;
                item.name = "Door";
                item.properties = { { "health", "100" } };
                auto* sheet = new ItemSheet(
                    item, [](MapItem) {}, &window);
                sheet->setAttribute(Qt::WA_DeleteOnClose);
                sheet->open();
            } },
    };
}

class SheetFirstFrame : public ::testing::TestWithParam<FirstFrameCase> { };

TEST_P(SheetFirstFrame, IsCentredOverItsWindowInsideTheScreenAndStays)
{
    const FirstFrameCase& c = GetParam();
    QWidget window;
    const QRect available = window.screen()->availableGeometry();
    window.setGeometry(available.adjusted(40, 40, -40, -40));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, eventCeilingMs));
    // A window manager frames the window after it shows (and may move it):
    // sheets open over windows long framed. Without one nothing frames it.
    (void)QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, eventCeilingMs);
    flushPostedEvents();

    FirstFrameWatch watch;
    std::shared_ptr<ManualRunner> held;
    QRect kept;
    bool closed = false;
    if (c.modal) {
        // Its own event loop runs until the dialog's first frame is seen.
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            if (!watch.dialog || !watch.dialog->isVisible())
                return;
            poll->stop();
            testing::saveScreenShot(QString::fromLatin1(c.name));
            kept = watch.dialog->frameGeometry();
            watch.dialog->reject();
            closed = true;
        });
        poll->start(10);
    }
    c.open(window, held);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.seen; }, eventCeilingMs)) << "no sheet was shown";
    EXPECT_TRUE(centredInside(watch.frame, window.frameGeometry(), available));
    if (!c.modal)
        testing::saveScreenShot(QString::fromLatin1(c.name));
    if (c.modal) {
        EXPECT_TRUE(closed);
        EXPECT_EQ(kept, watch.frame);
        return;
    }

    // It stays where it first showed, at its first size, while its preview
    // is busy and when the preview comes.
    flushPostedEvents();
    ASSERT_TRUE(watch.dialog);
    EXPECT_EQ(watch.dialog->geometry(), watch.geometry) << "while busy";
    if (held)
        held->finishAll();
    flushPostedEvents();
    ASSERT_TRUE(watch.dialog);
    EXPECT_EQ(watch.dialog->geometry(), watch.geometry);
    EXPECT_TRUE(testing::placedOverItsWindow(*watch.dialog));
    watch.dialog->close();
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetFirstFrame, ::testing::ValuesIn(firstFrameCases()),
    [](const ::testing::TestParamInfo<FirstFrameCase>& info) { return std::string(info.param.name); });

// The "Save as PNG?" alert runs its own event loop: its first frame, and
// where it stands a while later, are centred over its window each of several
// times it shows.
TEST(SheetFirstFrameRepeated, SaveAsPngAlertIsCentredEveryTime)
{
    QWidget window;
    const QRect available = window.screen()->availableGeometry();
    window.setGeometry(available.adjusted(40, 40, -40, -40));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, eventCeilingMs));
    (void)QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, eventCeilingMs);
    flushPostedEvents();
    const Project project = *Project::fromParts(
        { support::part("Title", TargetMode::spectrum), support::part("Hero", TargetMode::sprites8) });
    for (int show = 0; show < 4; ++show) {
        SCOPED_TRACE(show);
        FirstFrameWatch watch;
        QRect kept;
        bool centredLater = false;
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            if (!watch.dialog || !watch.dialog->isVisible())
                return;
            poll->stop();
            // What the window system did with it meanwhile is in too.
            flushPostedEvents();
            kept = watch.dialog->frameGeometry();
            centredLater = bool(testing::placedOverItsWindow(*watch.dialog));
            testing::saveScreenShot(QStringLiteral("SaveAsPngAlert%1").arg(show));
            watch.dialog->reject();
        });
        poll->start(10);
        EXPECT_FALSE(confirmSave(&window, project, DocumentContentType::png()));
        delete poll;
        ASSERT_TRUE(watch.seen) << "no alert was shown";
        EXPECT_EQ(watch.dialog, nullptr) << "the alert outlived its answer";
        EXPECT_TRUE(centredInside(watch.frame, window.frameGeometry(), available));
        EXPECT_TRUE(centredLater);
        EXPECT_EQ(kept, watch.frame);
    }
}

} // namespace
} // namespace pixmoor
