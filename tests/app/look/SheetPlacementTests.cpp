#include "EventCeiling.hpp"
#include "PostedEvents.hpp"
#include "app/SheetPlacement.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/panels/ImageImportFlow.hpp"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMoveEvent>
#include <QProgressDialog>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace pixmoor {
namespace {

struct PlacementCase {
    const char* name;
    QRect window;
    QSize sheet;
    QPoint expected;
};

class SheetPlacement : public ::testing::TestWithParam<PlacementCase> { };

// Centred over the window; where that reaches past the screen's available
// area, moved inside it; where the sheet is larger, at the area's top left.
TEST_P(SheetPlacement, CentredOverTheWindowInsideTheArea)
{
    const QRect available(0, 30, 1280, 690);
    EXPECT_EQ(SheetPlacer::placement(GetParam().window, GetParam().sheet, available), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetPlacement,
    ::testing::Values(PlacementCase { "centred", QRect(100, 100, 800, 500), QSize(400, 300), QPoint(300, 200) },
        PlacementCase { "oddSizes", QRect(101, 101, 801, 501), QSize(401, 301), QPoint(301, 201) },
        PlacementCase { "pastTheRight", QRect(900, 100, 800, 500), QSize(400, 300), QPoint(880, 200) },
        PlacementCase { "pastTheBottom", QRect(100, 400, 800, 500), QSize(400, 400), QPoint(300, 320) },
        PlacementCase { "aboveTheTop", QRect(100, -400, 800, 500), QSize(400, 300), QPoint(300, 30) },
        PlacementCase { "tallerThanTheArea", QRect(100, 100, 800, 500), QSize(400, 900), QPoint(300, 30) },
        PlacementCase { "widerThanTheArea", QRect(100, 100, 800, 500), QSize(1400, 300), QPoint(0, 200) }),
    [](const auto& info) { return std::string(info.param.name); });

// A window over most of the screen, with a sheet made for it.
struct SheetOverWindow {
    SheetOverWindow()
    {
        const QRect available = window.screen()->availableGeometry();
        window.setGeometry(available.adjusted(40, 20, -80, -60));
        window.show();
        sheet = new QDialog(&window);
        sheet->setWindowTitle(QStringLiteral("New Map"));
        auto* column = new QVBoxLayout(sheet);
        content = new QLabel(QStringLiteral("Name"));
        column->addWidget(content);
        makeSheet(sheet);
    }

    QWidget window;
    QDialog* sheet;
    QLabel* content;
};

// Opened, the sheet stands centred over its window, as wide as its title
// needs; it stays centred and inside the screen as its content grows past
// the screen, and it follows its window.
TEST(SheetPlacer, KeepsTheSheetCentredOverItsWindowAndInsideTheScreen)
{
    SheetOverWindow over;
    over.sheet->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return over.sheet->isVisible(); }, eventCeilingMs));
    EXPECT_TRUE(testing::placedOverItsWindow(*over.sheet));
    EXPECT_GE(over.sheet->width(), SheetPlacer::titleWidth(*over.sheet));
    EXPECT_EQ(over.sheet->windowModality(), Qt::WindowModal);

    // The content grows: the sheet grows about its centre.
    over.content->setMinimumSize(500, 200);
    over.sheet->resize(over.sheet->sizeHint());
    EXPECT_TRUE(testing::placedOverItsWindow(*over.sheet));
    // Taller than the screen: inside the screen from its top.
    const QRect available = over.window.screen()->availableGeometry();
    over.sheet->resize(500, available.height() + 200);
    EXPECT_EQ(over.sheet->frameGeometry().top(), available.top());

    over.sheet->resize(500, 200);
    over.window.move(over.window.pos() + QPoint(30, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return testing::placedOverItsWindow(*over.sheet); }, eventCeilingMs));
    over.window.resize(over.window.size() - QSize(100, 50));
    EXPECT_TRUE(QTest::qWaitFor([&] { return testing::placedOverItsWindow(*over.sheet); }, eventCeilingMs));
}

// The user drags the sheet as soon as it stands drawn over its window: each
// place the window system reports from then on is kept, however many, and
// the sheet then grows about its own centre where the user put it.
TEST(SheetPlacer, KeepsWhereTheUserDragsItRightAfterItOpens)
{
    SheetOverWindow over;
    over.sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(over.sheet, eventCeilingMs));
    ASSERT_TRUE(flushPostedEvents());
    ASSERT_TRUE(testing::placedOverItsWindow(*over.sheet));
    for (int step = 1; step <= 6; ++step) {
        // A drag is the window system's to make: it reports where to.
        const QPoint to = over.sheet->pos() + QPoint(-12, 9);
        over.sheet->windowHandle()->setFramePosition(to);
        ASSERT_TRUE(QTest::qWaitFor([&] { return over.sheet->pos() == to; }, eventCeilingMs)) << "drag " << step;
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_EQ(over.sheet->pos(), to) << "drag " << step;
    }
    const QPoint centre = over.sheet->geometry().center();
    over.content->setMinimumSize(over.content->width() + 60, over.content->height() + 40);
    over.sheet->resize(over.sheet->sizeHint());
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_LE((over.sheet->geometry().center() - centre).manhattanLength(), 2);
    EXPECT_FALSE(testing::placedOverItsWindow(*over.sheet));

    // Its window moves: the sheet goes with it, over its centre again.
    over.window.move(over.window.pos() + QPoint(20, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return testing::placedOverItsWindow(*over.sheet); }, eventCeilingMs));
}

// Before the sheet is drawn where it was placed, the window system reports
// it at places of its own choosing, more than a few: each is taken back, and
// the sheet stands over its window. Drawn there, it keeps a place the user
// drags it to.
TEST(SheetPlacer, TakesBackEachPlaceTheWindowSystemChoseBeforeTheSheetWasPlaced)
{
    // Notes each place the window system reports (a frame's, as a window's
    // position is) and where the sheet stands once the placer has seen it.
    struct Reports : QObject {
        std::vector<std::pair<QPoint, QPoint>> moves;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* sheet = static_cast<QWidget*>(watched);
            if (event->type() == QEvent::Move && event->spontaneous()) {
                const QPoint frame = sheet->geometry().topLeft() - sheet->frameGeometry().topLeft();
                moves.emplace_back(static_cast<QMoveEvent*>(event)->pos() - frame, sheet->pos());
            }
            return false;
        }
    } reports;
    QWidget window;
    const QRect available = window.screen()->availableGeometry();
    window.setGeometry(available.adjusted(40, 20, -80, -60));
    window.show();
    auto* sheet = new QDialog(&window);
    sheet->setWindowTitle(QStringLiteral("New Map"));
    (new QVBoxLayout(sheet))->addWidget(new QLabel(QStringLiteral("Name")));
    // Before the placer's, so that it sees the placer's answer.
    sheet->installEventFilter(&reports);
    makeSheet(sheet);
    // Not drawn yet: the window system has not shown it where it was placed.
    sheet->setUpdatesEnabled(false);
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, eventCeilingMs));
    ASSERT_TRUE(flushPostedEvents());
    const QPoint placed = sheet->pos();
    const QPoint elsewhere = available.topLeft() + QPoint(3, 5);
    constexpr int times = 6;
    for (int time = 1; time <= times; ++time)
        sheet->windowHandle()->setFramePosition(elsewhere + QPoint(time, 0));
    const auto reported = [&](QPoint at) {
        return std::any_of(
            reports.moves.begin(), reports.moves.end(), [at](const auto& move) { return move.first == at; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported(elsewhere + QPoint(times, 0)); }, eventCeilingMs));
    ASSERT_TRUE(flushPostedEvents());
    for (const auto& [at, then] : reports.moves)
        EXPECT_EQ(then, placed) << "reported at " << at.x() << "," << at.y();
    EXPECT_TRUE(testing::placedOverItsWindow(*sheet));

    sheet->setUpdatesEnabled(true);
    sheet->repaint();
    ASSERT_TRUE(flushPostedEvents());
    sheet->windowHandle()->setFramePosition(elsewhere);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->pos() == elsewhere; }, eventCeilingMs));
    sheet->removeEventFilter(&reports);
}

// Alerts and progress sheets made as sheets are placed alike, and as wide as
// their titles need.
TEST(SheetPlacer, ProgressSheetShowsItsWholeTitle)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    auto* progress = new QProgressDialog(&window);
    progress->setWindowTitle(QStringLiteral("Export"));
    progress->setLabelText(QStringLiteral("Exporting “W”…"));
    progress->setRange(0, 0);
    makeSheet(progress);
    progress->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->isVisible(); }, eventCeilingMs));
    EXPECT_TRUE(testing::placedOverItsWindow(*progress));
}

struct AlertCase {
    const char* name;
    QString title;
    QString text;
    QString detail;
};

class AlertWidth : public ::testing::TestWithParam<AlertCase> { };

// An alert made a sheet shows its whole title in the title bar: a message box
// sizes itself for its text, and a short text under a long title left the
// title cut. Shown twice, with the title changed between, it fits each.
TEST_P(AlertWidth, IsAtLeastAsWideAsItsTitle)
{
    QWidget window;
    window.resize(1000, 600);
    window.show();
    auto* alert = new QMessageBox(QMessageBox::Warning, GetParam().title, GetParam().text, QMessageBox::Ok, &window);
    alert->setInformativeText(GetParam().detail);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    makeSheet(alert);
    for (const QString& title : { GetParam().title, GetParam().title + QStringLiteral(" Once More") }) {
        alert->setWindowTitle(title);
        alert->open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return alert->isVisible(); }, eventCeilingMs));
        EXPECT_GE(alert->width(), SheetPlacer::titleWidth(*alert)) << title.toStdString();
        EXPECT_TRUE(testing::placedOverItsWindow(*alert));
        alert->hide();
    }
    alert->close();
}

INSTANTIATE_TEST_SUITE_P(Alerts, AlertWidth,
    ::testing::Values(AlertCase { "importAlert", QString::fromLatin1(ImageImportFlow::alertTitle),
                          QStringLiteral("The file is not a picture Pixmoor can read."), {} },
        AlertCase { "shortTextAndDetail", QStringLiteral("Could Not Save the Palette Library"),
            QStringLiteral("No room."), QStringLiteral("The disk is full.") },
        AlertCase { "longText", QStringLiteral("Export Refused"),
            QStringLiteral("The map “Level 1” uses 300 tiles, more than the 256 the export can name; merge or "
                           "remove some tiles first."),
            {} }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pixmoor
