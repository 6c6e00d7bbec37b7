// A save that takes seconds (a big project's), as a window shows it and as
// closing and quitting wait for it. The window's writer is held on its worker
// thread until the test lets it go, so the window is seen while it writes.
#include "PostedEvents.hpp"
#include "EventCeiling.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/shell/SaveIndicator.hpp"
#include "app/WindowFixture.hpp"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace pixmoor {
namespace {

// Holds each save of a document until released, then writes it as the
// program does. Released at the latest when it goes, so that no worker is
// left waiting for a window that is being deleted.
class HeldWriter {
public:
    explicit HeldWriter(ArtworkDocument& artwork)
    {
        artwork.setWriter([state = m_state](const Project& snapshot, const QString& path,
                              const DocumentContentType& contentType) {
            ++state->started;
            while (!state->released)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return writeDocument(snapshot, path, contentType);
        });
    }
    ~HeldWriter() { release(); }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    void release() { m_state->released = true; }
    int started() const { return m_state->started; }

private:
    struct State {
        std::atomic<bool> released { false };
        std::atomic<int> started { 0 };
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class RunningSave : public support::WindowFixture, public ::testing::Test {
protected:
    static bool deleted(const QPointer<DocumentWindow>& window)
    {
        return QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return window.isNull();
            },
            eventCeilingMs);
    }
};

// While the file is written the corner of the menu bar says which file, with
// a busy bar; the window goes on taking input; then it says the file is
// saved, and after a few seconds nothing.
TEST_F(RunningSave, TheMenuBarSaysWhatIsBeingWrittenAndWhenItIsDone)
{
    DocumentWindow* window = editedWindow();
    HeldWriter held(window->artwork());
    QSignalSpy saved(window, &DocumentWindow::saved);
    SaveIndicator& indicator = window->saveIndicator();
    EXPECT_EQ(window->menuBar()->cornerWidget(Qt::TopRightCorner), &indicator);
    EXPECT_TRUE(indicator.text().isEmpty());
    EXPECT_FALSE(indicator.isBusy());

    window->saveTo(path("Castle.pixmoor"));
    EXPECT_TRUE(window->isSaving());
    EXPECT_TRUE(indicator.isVisible());
    EXPECT_TRUE(indicator.isBusy());
    EXPECT_EQ(indicator.text(), QStringLiteral("Saving “Castle.pixmoor”…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.started() == 1; }, eventCeilingMs));
    // The GUI thread is free meanwhile: the window takes an edit.
    window->artwork().addPart(PixelDocument(TargetMode::sprites8));
    flushPostedEvents();
    EXPECT_TRUE(window->isSaving());
    EXPECT_EQ(saved.count(), 0);

    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, eventCeilingMs));
    EXPECT_FALSE(window->isSaving());
    EXPECT_FALSE(indicator.isBusy());
    EXPECT_EQ(indicator.text(), QStringLiteral("Saved “Castle.pixmoor”."));
    // The part added meanwhile is not in the file.
    EXPECT_TRUE(window->isWindowModified());
    ASSERT_TRUE(QTest::qWaitFor([&] { return indicator.text().isEmpty(); }, eventCeilingMs));
}

// A long name loses its middle, never the end of the sentence, and the
// indicator keeps its width (the menu bar lays out its corner once).
TEST_F(RunningSave, ALongNameIsShortenedInTheMiddle)
{
    DocumentWindow* window = editedWindow();
    HeldWriter held(window->artwork());
    SaveIndicator& indicator = window->saveIndicator();
    const int width = indicator.width();
    const QString name = QStringLiteral("A castle on the hill with a moat, two towers and a drawbridge.pixmoor");
    window->saveTo(m_folder.filePath(name));
    window->close();
    EXPECT_EQ(indicator.text(), QStringLiteral("Saving “%1”, then closing…").arg(name));
    auto* shown = indicator.findChild<QLabel*>(QStringLiteral("Save status"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->text().startsWith(QStringLiteral("Saving “A castle on"))) << shown->text().toStdString();
    EXPECT_TRUE(shown->text().endsWith(QStringLiteral("bridge.pixmoor”, then closing…"))) << shown->text().toStdString();
    EXPECT_TRUE(shown->text().contains(QChar(0x2026)));
    EXPECT_EQ(shown->toolTip(), indicator.text());
    QApplication::processEvents();
    EXPECT_EQ(indicator.width(), width);
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
}

// Save asked for again while a save runs is written after it, with what was
// edited meanwhile, and without asking whether the file changed on disk (the
// running save changes it).
TEST_F(RunningSave, ASaveAskedForWhileOneRunsFollowsIt)
{
    DocumentWindow* window = editedWindow();
    HeldWriter held(window->artwork());
    QSignalSpy saved(window, &DocumentWindow::saved);
    const QString file = path("Twice.pixmoor");
    window->saveTo(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.started() == 1; }, eventCeilingMs));
    window->artwork().addPart(PixelDocument(TargetMode::sprites8));
    const Project edited = window->artwork().project();
    window->save();
    EXPECT_EQ(window->prompt(), nullptr);
    EXPECT_EQ(held.started(), 1);

    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 2; }, eventCeilingMs));
    EXPECT_EQ(held.started(), 2);
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->prompt(), nullptr);
    EXPECT_EQ(readDocument(file).value(), edited);
}

// Revert to Saved is off while the file is being replaced, and on again
// once it is written, for the changes made meanwhile.
TEST_F(RunningSave, RevertIsOffWhileTheFileIsWritten)
{
    DocumentWindow* window = editedWindow();
    HeldWriter held(window->artwork());
    QSignalSpy saved(window, &DocumentWindow::saved);
    QAction* revert = nullptr;
    QMenu* file = nullptr;
    for (QAction* item : window->menuBar()->actions())
        if (item->menu() && item->menu()->title() == QStringLiteral("&File"))
            file = item->menu();
    ASSERT_NE(file, nullptr);
    for (QAction* item : file->actions())
        if (item->text() == QStringLiteral("Revert to Saved"))
            revert = item;
    ASSERT_NE(revert, nullptr);
    window->saveTo(path("Revert.pixmoor"));
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, eventCeilingMs));

    HeldWriter again(window->artwork());
    window->artwork().addPart(PixelDocument(TargetMode::sprites8));
    window->save();
    window->artwork().addPart(PixelDocument(TargetMode::tiles4));
    emit file->aboutToShow();
    EXPECT_FALSE(revert->isEnabled());
    again.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 2; }, eventCeilingMs));
    emit file->aboutToShow();
    EXPECT_TRUE(revert->isEnabled());
}

struct CloseCase {
    const char* name;
    bool quit; // File > Quit, else the window's own close
    bool editedMeanwhile; // an edit after the save began
};

class CloseDuringSave : public RunningSave, public ::testing::WithParamInterface<CloseCase> { };

// Closing (or quitting) while a save runs asks nothing then: the window says
// it closes after the save and waits. Once the file is written it closes, or,
// when it was edited after the save began, asks about those changes alone;
// that question's Save writes them and closes.
TEST_P(CloseDuringSave, WaitsForTheSaveThenAsksOnlyAboutLaterChanges)
{
    const CloseCase& row = GetParam();
    DocumentWindow* window = editedWindow();
    QPointer<DocumentWindow> alive = window;
    HeldWriter held(window->artwork());
    QSignalSpy saved(window, &DocumentWindow::saved);
    const QString file = path("Closing.pixmoor");
    window->saveTo(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.started() == 1; }, eventCeilingMs));
    if (row.editedMeanwhile)
        window->artwork().addPart(PixelDocument(TargetMode::sprites8));
    const Project last = window->artwork().project();

    if (row.quit)
        m_app.quit();
    else
        EXPECT_FALSE(window->close());
    flushPostedEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->prompt(), nullptr);
    EXPECT_EQ(window->saveIndicator().text(), QStringLiteral("Saving “Closing.pixmoor”, then closing…"));
    // Asking again changes nothing.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(window->prompt(), nullptr);

    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, eventCeilingMs));
    if (!row.editedMeanwhile) {
        EXPECT_TRUE(deleted(alive));
        EXPECT_TRUE(m_app.windows().empty());
        EXPECT_EQ(readDocument(file).value(), last);
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->prompt() && window->prompt()->isVisible(); }, eventCeilingMs));
    EXPECT_EQ(window->prompt()->objectName(), QStringLiteral("Close prompt"));
    EXPECT_FALSE(window->isSaving());
    QTest::mouseClick(window->prompt()->findChild<QPushButton*>(QStringLiteral("Save")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 2; }, eventCeilingMs));
    EXPECT_EQ(held.started(), 2);
    EXPECT_TRUE(deleted(alive));
    EXPECT_EQ(readDocument(file).value(), last);
}

INSTANTIATE_TEST_SUITE_P(RunningSave, CloseDuringSave,
    ::testing::Values(CloseCase { "close", false, false }, CloseCase { "closeEdited", false, true },
        CloseCase { "quit", true, false }, CloseCase { "quitEdited", true, true }),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A save that fails while the window waits to close keeps the window open
// (with the failure's alert) and ends the quit.
TEST_F(RunningSave, AFailedSaveKeepsTheWindowAndEndsTheQuit)
{
    DocumentWindow* window = editedWindow();
    QPointer<DocumentWindow> alive = window;
    HeldWriter held(window->artwork());
    QSignalSpy saved(window, &DocumentWindow::saved);
    QSignalSpy cancelled(window, &DocumentWindow::closeCancelled);
    window->saveTo(path("missing-folder/Doc.pixmoor"));
    m_app.quit();
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, eventCeilingMs));
    flushPostedEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(cancelled.count(), 1);
    ASSERT_TRUE(window->prompt());
    EXPECT_TRUE(window->prompt()->text().contains(QStringLiteral("could not be saved")));
    EXPECT_TRUE(window->saveIndicator().text().isEmpty());
    window->prompt()->close();
}

} // namespace
} // namespace pixmoor
