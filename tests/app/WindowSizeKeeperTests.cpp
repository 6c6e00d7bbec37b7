/*
 * Checks how a window's size is read from its stored text, fitted into the screen's available area
 * and written back. Two tables feed plain values to parsedSize and fittedSize, while the
 * WindowSizing tests show real widgets with a keeper and look at their size and at the setting.
 * That setting is state shared between tests, so the fixture removes it before and after each one.
 * The expected sizes for shown windows come from fittedSize too, so the arithmetic itself is
 * pinned only by its table.
 */
#include "EventCeiling.hpp"
#include "app/look/WindowFitter.hpp"
#include "app/shell/WindowSizeKeeper.hpp"

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

struct ParseCase {
    const char* text;
    // Empty when the text must be refused.
    std::optional<QSize> size;
};

class StoredSizeText : public ::testing::TestWithParam<ParseCase> { };

TEST_P(StoredSizeText, ParsesOnlySizesAboveZero)
{
    EXPECT_EQ(WindowSizeKeeper::parsedSize(QString::fromLatin1(GetParam().text)), GetParam().size);
}

// Spaces and fractions are accepted, and each number is rounded to the nearest whole: 1200.4 gives
// 1200 and 800.6 gives 801. The braces are required, and 1e300 is refused although it is above
// zero, being far beyond what an int holds.
INSTANTIATE_TEST_SUITE_P(Table, StoredSizeText,
    ::testing::Values(ParseCase { "{1000, 700}", QSize(1000, 700) }, ParseCase { "{1400,900}", QSize(1400, 900) },
        ParseCase { " { 1200.4 , 800.6 } ", QSize(1200, 801) }, ParseCase { "{0, 700}", std::nullopt },
        ParseCase { "{1000, -5}", std::nullopt }, ParseCase { "", std::nullopt }, ParseCase { "no size", std::nullopt },
        ParseCase { "{1000}", std::nullopt }, ParseCase { "{1e300, 700}", std::nullopt },
        ParseCase { "1000, 700", std::nullopt }));

struct FitCase {
    // Without the frame, as is the fitted size; the available area has to hold both together.
    QSize wanted;
    QRect available;
    QMargins frame;
    QSize fitted;
};

class FittedWindowSize : public ::testing::TestWithParam<FitCase> { };

TEST_P(FittedWindowSize, NeverReachesPastTheAvailableArea)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(WindowFitter::fittedSize(c.wanted, c.available, c.frame), c.fitted);
}

// Each side is the smaller of the wanted length and the available length less the frame: in the
// second row 693 - 37 leaves 656 for the height, while the width is cut to 1280. The area's
// position does not matter (the row at x 1920), and an empty area leaves the wanted size as it is.
INSTANTIATE_TEST_SUITE_P(Table, FittedWindowSize,
    ::testing::Values(FitCase { QSize(1400, 900), QRect(0, 0, 1920, 1050), QMargins(0, 37, 0, 0), QSize(1400, 900) },
        // A 1280 × 720 screen with a panel of 27 points: the frame's title bar counts too.
        FitCase { QSize(1400, 900), QRect(0, 27, 1280, 693), QMargins(0, 37, 0, 0), QSize(1280, 656) },
        FitCase { QSize(1400, 900), QRect(0, 0, 1280, 720), QMargins(4, 40, 4, 4), QSize(1272, 676) },
        FitCase { QSize(1000, 700), QRect(0, 0, 1280, 720), QMargins(4, 40, 4, 4), QSize(1000, 676) },
        FitCase { QSize(3000, 2000), QRect(1920, 0, 2560, 1440), QMargins(1, 30, 1, 1), QSize(2558, 1409) },
        FitCase { QSize(1400, 900), QRect(), QMargins(4, 40, 4, 4), QSize(1400, 900) }));

class WindowSizing : public ::testing::Test {
protected:
    void SetUp() override { QSettings().remove(QString::fromLatin1(WindowSizeKeeper::key)); }
    void TearDown() override { QSettings().remove(QString::fromLatin1(WindowSizeKeeper::key)); }
    static QVariant stored() { return QSettings().value(QString::fromLatin1(WindowSizeKeeper::key)); }
    static void store(const QString& text) { QSettings().setValue(QString::fromLatin1(WindowSizeKeeper::key), text); }

    // The frame the test's window system puts around a shown window (none
    // told: the one the keeper assumes).
    static QMargins frameOf(const QWidget& window)
    {
        const QRect outer = window.frameGeometry(), inner = window.geometry();
        if (outer == inner)
            return WindowFitter::assumedFrame;
        // QRect's right() and bottom() lie one short of the true edge, but on both rectangles, so
        // the differences are exact.
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom());
    }

    // A window with its keeper, shown: its size, and the size it should have
    // wanting `wanted` on the test's screen.
    std::pair<QSize, QSize> opened(QSize wanted)
    {
        QWidget window;
        new WindowSizeKeeper(&window);
        window.show();
        QApplication::processEvents();
        // The frame is read only now, after the window was shown and its events ran.
        return { window.size(),
            WindowFitter::fittedSize(wanted, window.screen()->availableGeometry(), frameOf(window)) };
    }
    void expectOpenedAt(QSize wanted, const char* what = "")
    {
        const auto [size, expected] = opened(wanted);
        EXPECT_EQ(size, expected) << what;
    }
};

TEST_F(WindowSizing, NewWindowsOpenAtTheStoredSizeOrTheDefault)
{
    expectOpenedAt(QSize(1400, 900));
    store(QStringLiteral("{500, 400}"));
    // Compared with the stored size itself, not a fitted one, so the screen must have room for 500
    // × 400 and its frame.
    EXPECT_EQ(opened(QSize(500, 400)).first, QSize(500, 400));
    store(QStringLiteral("{1000, 700}"));
    expectOpenedAt(QSize(1000, 700));
    for (const char* text : { "{0, 700}", "{1000, -5}", "not a size" }) {
        store(QString::fromLatin1(text));
        expectOpenedAt(QSize(1400, 900), text);
    }
}

// The first size and a larger stored one are fitted into the screen's
// available area, frame included; the stored size is kept for a larger screen.
TEST_F(WindowSizing, OpensInsideTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char* text : { "", "{5000, 4000}" }) {
        if (*text)
            store(QString::fromLatin1(text));
        QWidget window;
        new WindowSizeKeeper(&window);
        window.show();
        QApplication::processEvents();
        // pos() includes the frame and size() does not, so growing the size by the frame gives the
        // whole outer rectangle.
        const QRect whole = QRect(window.pos(), window.size().grownBy(frameOf(window)));
        EXPECT_TRUE(available.contains(whole)) << text;
        // Being inside the screen is not enough: a window shrunk to almost nothing would be too.
        EXPECT_GT(window.height(), available.height() / 2) << text;
    }
    EXPECT_EQ(stored().toString(), QStringLiteral("{5000, 4000}"));
}

TEST_F(WindowSizing, SizesOnceAndStoresOnlyTheUsersResize)
{
    QWidget window;
    auto* keeper = new WindowSizeKeeper(&window);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(keeper->sized());
    // Sizes set in code, the restore included, store nothing.
    window.resize(500, 400);
    QApplication::processEvents();
    // Outlasts the settling time, so that a store wrongly begun by the resize would have happened
    // by the check below.
    QThread::msleep(WindowSizeKeeper::settleMilliseconds + 50);
    QApplication::processEvents();
    EXPECT_FALSE(stored().isValid());

    // Shown again: the size is not restored a second time.
    window.hide();
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(500, 400));

    window.resize(600, 450);
    // Stores at once: no events run between this call and the check.
    keeper->userResizeEnded();
    EXPECT_EQ(stored().toString(), QStringLiteral("{600, 450}"));
    EXPECT_EQ(opened(QSize(600, 450)).first, QSize(600, 450));
}

TEST_F(WindowSizing, ResizesFromTheWindowSystemAreStoredWhenTheySettle)
{
    QWidget window;
    new WindowSizeKeeper(&window);
    window.show();
    QApplication::processEvents();
    // The platform reports a size the user gave the window.
    window.windowHandle()->resize(550, 420);
    // If nothing is ever stored, the loop ends here and the comparison below fails instead of the
    // test hanging.
    const auto deadline = std::chrono::steady_clock::now() + eventCeiling;
    while (!stored().isValid() && std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(stored().toString(), QStringLiteral("{550, 420}"));
}

} // namespace
} // namespace pixmoor
