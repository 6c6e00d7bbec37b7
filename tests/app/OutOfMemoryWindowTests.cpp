// Running out of memory while a window saves or opens: the window says memory
// ran out and keeps its document as it was.
#include "PostedEvents.hpp"
#include "app/SheetPlacement.hpp"
#include "app/WindowFixture.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/maps/MapToolstrip.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "document/MemoryRefusal.hpp"
#include "formats/files/DocumentFile.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pixmoor {
namespace {

// The window's visible alerts (its memory alert is made with it, hidden).
int alertsShown(DocumentWindow* window)
{
    int shown = 0;
    for (QMessageBox* alert : window->findChildren<QMessageBox*>())
        shown += alert->isVisible() ? 1 : 0;
    return shown;
}

class OutOfMemoryWindow : public support::WindowFixture, public ::testing::Test { };

// The writer's thread runs out of memory: the exception stays on that
// thread, the alert says so, the file is not made and the document is still
// edited.
TEST_F(OutOfMemoryWindow, ASaveThatRunsOutIsRefusedAndTheDocumentStaysEdited)
{
    DocumentWindow* window = editedWindow();
    const PixelDocument before = window->artwork().project().parts().front().document;
    window->artwork().setWriter(
        [](const Project&, const QString&, const DocumentContentType&) -> std::expected<void, DocumentWriteError> {
            throw std::bad_alloc();
        });
    const QString file = path("Castle.pixmoor");
    window->saveTo(file);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (alert = window->findChild<QMessageBox*>(QStringLiteral("Alert"))) != nullptr; }, eventCeilingMs));
    EXPECT_EQ(alert->text(), QStringLiteral("The document “Castle.pixmoor” could not be saved."));
    EXPECT_EQ(alert->informativeText(),
        QStringLiteral("Memory ran out while writing the file. Close other documents or programs, then try again."));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(window->artwork().isModified());
    EXPECT_EQ(window->artwork().project().parts().front().document, before);
}

// What running out of memory throws in the middle of a command.
struct RunningOut {
    const char* name;
    std::function<void()> raise;
};

const RunningOut runningOut[] = {
    { "BadAlloc", [] { throw std::bad_alloc(); } },
    // A container asked to grow past what can be had.
    { "LengthError", [] { throw std::length_error("vector::reserve"); } },
    // A thread with no memory for its stack.
    { "NoThread", [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); } },
};

// How a command reaches the window: each through the application's events.
enum class Delivery { queuedCall, shortcut };

struct GuardCase {
    RunningOut thrown;
    Delivery delivery;
};

class MemoryGuard : public support::WindowFixture, public ::testing::TestWithParam<GuardCase> {
protected:
    static void deliver(QAction* command, Delivery delivery)
    {
        if (delivery == Delivery::queuedCall)
            QMetaObject::invokeMethod(command, &QAction::trigger, Qt::QueuedConnection);
        else
            QTest::keyClick(
                qobject_cast<QWidget*>(command->parent()), Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    }
};

// A command whose work runs out of memory on the GUI thread: the window says
// memory ran out, once however often the same work runs out while the alert
// is up, and stays open on the document it had, still edited.
TEST_P(MemoryGuard, ACommandThatRunsOutShowsTheMemoryAlertAndTheWindowKeepsItsDocument)
{
    DocumentWindow* window = editedWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, eventCeilingMs));
    const Project before = window->artwork().project();
    auto* command = new QAction(QStringLiteral("Run Out"), window);
    command->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F12));
    window->addAction(command);
    int runs = 0;
    QObject::connect(command, &QAction::triggered, window, [&runs, raise = GetParam().thrown.raise] {
        ++runs;
        raise();
    });
    deliver(command, GetParam().delivery);
    ASSERT_TRUE(waitFor([&] { return window->prompt() && window->prompt()->isVisible(); }));
    EXPECT_EQ(window->prompt()->text(), QString::fromStdString(memoryRanOut(commandInProgress)));
    EXPECT_EQ(runs, 1);
    deliver(command, Delivery::queuedCall);
    ASSERT_TRUE(waitFor([&] { return runs == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(alertsShown(window), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEdited());
    EXPECT_EQ(window->artwork().project(), before);
}

INSTANTIATE_TEST_SUITE_P(Thrown, MemoryGuard,
    ::testing::Values(GuardCase { runningOut[0], Delivery::queuedCall },
        GuardCase { runningOut[1], Delivery::queuedCall }, GuardCase { runningOut[2], Delivery::queuedCall },
        GuardCase { runningOut[0], Delivery::shortcut }),
    [](const auto& info) {
        return std::string(info.param.thrown.name)
            + (info.param.delivery == Delivery::queuedCall ? "ByQueuedCall" : "ByShortcut");
    });

// A map of one tile part with patterns and an objects layer of `count` items.
std::unique_ptr<ArtworkDocument> mapWithItems(size_t count)
{
    ProjectMap map("World", 16, 16, "Tiles", std::nullopt);
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, 16, 16);
    std::vector<MapItem> items;
    for (size_t i = 0; i < count; ++i)
        items.push_back(MapItem { "Object " + std::to_string(i), "", 0, int64_t(i * 8 % 128), int64_t(i / 16 * 8), {} });
    map.layers.back().items = MapItemList(std::move(items));
    return std::make_unique<ArtworkDocument>(
        Project::fromParts({ ProjectPart { "Tiles", PixelDocument(TargetMode::tiles4), {}, {}, {} } }, { std::move(map) })
            .value());
}

size_t itemCount(const DocumentWindow& window)
{
    return window.artwork().project().maps().front().layers.back().items->size();
}

// An item deleted by the toolstrip's button, the map's checks after it
// running out of memory: the delete is made once, the window's memory alert
// says that the edit was made (not that the command failed), the checks are
// tried again a second later, quietly while they still run out, and the
// view shows the map whole once they no longer do.
TEST_F(OutOfMemoryWindow, ARefreshThatRunsOutAfterAnEditSaysTheEditWasMade)
{
    DocumentWindow* window = shownWindow(mapWithItems(20));
    window->artwork().setCurrentMapID(window->artwork().mapIDs().front());
    QCoreApplication::processEvents();
    MapEditorView* view = window->projectWindow().focusedMapView();
    ASSERT_NE(view, nullptr);
    MapEditorModel& editor = *window->projectWindow().focusedMapEditor();
    editor.setActiveLayer(1);
    editor.setSelectedItem(4);
    view->refreshNow();
    int checks = 0;
    bool runsOut = true;
    view->setBeforeChecks([&] {
        ++checks;
        if (runsOut)
            throw std::bad_alloc();
    });
    auto* remove = view->toolstrip()->control<QPushButton>(QStringLiteral("Delete item"));
    ASSERT_TRUE(remove && remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window->prompt() && window->prompt()->isVisible(); }));
    EXPECT_EQ(itemCount(*window), 19u);
    EXPECT_GE(checks, 1);
    EXPECT_EQ(alertsShown(window), 1);
    QMessageBox* alert = window->prompt();
    EXPECT_EQ(alert, window->memoryAlert());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(alert, eventCeilingMs));
    flushPostedEvents();
    testing::saveScreenShot(QStringLiteral("MapRefreshMemoryAlert"));
    const QString said = alert->text();
    EXPECT_FALSE(said.contains(QStringLiteral("carrying out the command")));
    EXPECT_TRUE(said.startsWith(QStringLiteral("The edit was made")));
    EXPECT_TRUE(said.contains(QStringLiteral("memory")));
    // The retry runs out as well, and says nothing more.
    alert->close();
    const int told = checks;
    ASSERT_TRUE(waitFor([&] { return checks > told; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(alertsShown(window), 0);
    EXPECT_EQ(itemCount(*window), 19u);
    // Memory is free again: the next try shows the map whole.
    runsOut = false;
    const int before = checks;
    ASSERT_TRUE(waitFor([&] { return checks > before; }));
    EXPECT_EQ(alertsShown(window), 0);
    EXPECT_EQ(itemCount(*window), 19u);
    EXPECT_TRUE(window->artwork().isModified());
    // And the edit is one step: undone once, the item is back.
    editor.undo();
    EXPECT_EQ(itemCount(*window), 20u);
}

// Throws where a close is handled, as a close prompt that could not be built.
class FailingClose final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            throw std::bad_alloc();
        return false;
    }
};

// A close that runs out of memory is not done: the window stays, with its
// document, and says why.
TEST_F(OutOfMemoryWindow, ACloseThatRunsOutKeepsTheWindowAndItsDocument)
{
    DocumentWindow* window = editedWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, eventCeilingMs));
    const Project before = window->artwork().project();
    FailingClose failing;
    window->installEventFilter(&failing);
    EXPECT_FALSE(window->close());
    window->removeEventFilter(&failing);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(waitFor([&] { return window->prompt() && window->prompt()->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window->prompt(), eventCeilingMs));
    flushPostedEvents();
    testing::saveScreenShot(QStringLiteral("MemoryAlert"));
    EXPECT_EQ(window->prompt()->text(), QString::fromStdString(memoryRanOut(commandInProgress)));
    EXPECT_EQ(window->artwork().project(), before);
    EXPECT_TRUE(window->isEdited());
}

} // namespace
} // namespace pixmoor
