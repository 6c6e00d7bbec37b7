#include "app/shell/WindowSizeKeeper.hpp"

#include <QApplication>
#include <QSettings>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

struct ParseCase {
    const char* text;
    std::optional<QSize> size;
};

class StoredSizeText : public ::testing::TestWithParam<ParseCase> { };

TEST_P(StoredSizeText, ParsesOnlySizesAboveZero)
{
    EXPECT_EQ(WindowSizeKeeper::parsedSize(QString::fromLatin1(GetParam().text)), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredSizeText,
    ::testing::Values(ParseCase { "{1000, 700}", QSize(1000, 700) }, ParseCase { "{1400,900}", QSize(1400, 900) },
        ParseCase { " { 1200.4 , 800.6 } ", QSize(1200, 801) }, ParseCase { "{0, 700}", std::nullopt },
        ParseCase { "{1000, -5}", std::nullopt }, ParseCase { "", std::nullopt }, ParseCase { "no size", std::nullopt },
        ParseCase { "{1000}", std::nullopt }, ParseCase { "{1e300, 700}", std::nullopt },
        ParseCase { "1000, 700", std::nullopt }));

class WindowSizing : public ::testing::Test {
protected:
    void SetUp() override { QSettings().remove(QString::fromLatin1(WindowSizeKeeper::key)); }
    void TearDown() override { QSettings().remove(QString::fromLatin1(WindowSizeKeeper::key)); }
    static QVariant stored() { return QSettings().value(QString::fromLatin1(WindowSizeKeeper::key)); }
    static void store(const QString& text) { QSettings().setValue(QString::fromLatin1(WindowSizeKeeper::key), text); }

    // A window with its keeper, shown.
    QSize openedSize()
    {
        QWidget window;
        new WindowSizeKeeper(&window);
        window.show();
        QApplication::processEvents();
        return window.size();
    }
};

TEST_F(WindowSizing, NewWindowsOpenAtTheStoredSizeOrTheDefault)
{
    EXPECT_EQ(openedSize(), QSize(1400, 900));
    store(QStringLiteral("{1000, 700}"));
    EXPECT_EQ(openedSize(), QSize(1000, 700));
    for (const char* text : { "{0, 700}", "{1000, -5}", "not a size" }) {
        store(QString::fromLatin1(text));
        EXPECT_EQ(openedSize(), QSize(1400, 900)) << text;
    }
}

TEST_F(WindowSizing, SizesOnceAndStoresOnlyTheUsersResize)
{
    QWidget window;
    auto* keeper = new WindowSizeKeeper(&window);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(keeper->sized());
    // Sizes set in code, the restore included, store nothing.
    window.resize(900, 600);
    QApplication::processEvents();
    QThread::msleep(WindowSizeKeeper::settleMilliseconds + 50);
    QApplication::processEvents();
    EXPECT_FALSE(stored().isValid());

    // Shown again: the size is not restored a second time.
    window.hide();
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(900, 600));

    window.resize(1200, 800);
    keeper->userResizeEnded();
    EXPECT_EQ(stored().toString(), QStringLiteral("{1200, 800}"));
    EXPECT_EQ(openedSize(), QSize(1200, 800));
}

TEST_F(WindowSizing, ResizesFromTheWindowSystemAreStoredWhenTheySettle)
{
    QWidget window;
    new WindowSizeKeeper(&window);
    window.show();
    QApplication::processEvents();
    // The platform reports a size the user gave the window.
    window.windowHandle()->resize(1100, 750);
    for (int i = 0; i < 100 && !stored().isValid(); ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(stored().toString(), QStringLiteral("{1100, 750}"));
}

} // namespace
} // namespace pixmoor
