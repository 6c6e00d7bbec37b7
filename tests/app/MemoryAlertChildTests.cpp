// The memory alert with next to no memory left, as a user meets it: a fresh
// copy of this program shows a window on a map of 400,000 items, its canvas
// drawing them on threads of its own; then its address space is limited to
// what it has mapped, every block malloc still gives is taken but a few KiB,
// and deletes, undos and redos arrive as events. Memory runs out in them, or
// in the refresh after them: the window shows its memory alert, never dies
// of a signal, and its document is whole and saves once memory is free.

#include "EventCeiling.hpp"
#include "OutOfMemorySweep.hpp"
#include "RunFile.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/maps/MapToolstrip.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "app/shell/QtPoolThreads.hpp"
#include "document/WorkerPool.hpp"
#include "app/shell/DocumentContent.hpp"
#include "pictures/LimitedChild.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace pixmoor;

// Named, not anonymous: the tests build in unity batches.
namespace alertchild {

constexpr const char* stepTest = "MemoryAlertChild.DISABLED_Step";
constexpr size_t itemCount = 400'000;
// Deletes (each of an item chosen first), then undos and as many redos.
constexpr int deletes = 40;
constexpr int undos = 10;

std::unique_ptr<ArtworkDocument> manyItems()
{
    ProjectPart tiles { "Tiles", PixelDocument::blank(TargetMode::tiles4, 64, 64, true), {}, {}, {} };
    ProjectMap map("World", 256, 256, "Tiles", std::nullopt);
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, 256, 256);
    std::vector<MapItem> items;
    items.reserve(itemCount);
    for (size_t i = 0; i < itemCount; ++i)
        items.push_back(MapItem { "Object " + std::to_string(i), i % 3 == 0 ? "coin" : "", int64_t(i % 64),
            int64_t(i * 8 % 2048), int64_t(i / 256 % 2048), {} });
    map.layers.back().items = MapItemList(std::move(items));
    return std::make_unique<ArtworkDocument>(Project::fromParts({ std::move(tiles) }, { std::move(map) }).value());
}

size_t itemsOf(const Project& project)
{
    size_t count = 0;
    for (const ProjectMap& map : project.maps())
        for (const MapLayer& layer : map.layers)
            count += layer.items ? layer.items->size() : 0;
    return count;
}

// Every block malloc still gives, largest first, chained through the
// blocks themselves (a list of them would need memory of its own).
struct Taken {
    struct Block {
        Block* next;
        size_t size;
    };
    Block* last = nullptr;

    // A failed malloc tries one more of the threads' arenas, the next in
    // turn: a size is given up once it has failed in more than there are.
    void takeAll()
    {
        constexpr int failuresToGiveUp = 256;
        for (size_t size = size_t(1) << 30; size >= sizeof(Block); size /= 2)
            for (int failures = 0; failures < failuresToGiveUp;)
                if (void* memory = std::malloc(size)) {
                    last = new (memory) Block { last, size };
                    failures = 0;
                } else {
                    ++failures;
                }
    }
    // Gives back the last blocks taken (the smallest) until `bytes` are free.
    void giveBack(size_t bytes)
    {
        size_t given = 0;
        while (last && given < bytes) {
            given += last->size;
            std::free(std::exchange(last, last->next));
        }
    }
    void giveAll() { giveBack(SIZE_MAX); }
};

} // namespace alertchild

// The child's side: the step is the KiB left after the blocks are taken and
// the file the window saves to at the end.
TEST(MemoryAlertChild, DISABLED_Step)
{
    using namespace child;
    using namespace alertchild;
    // As the program starts.
    keepQtPoolThreads();
    WorkerPool::shared().run([] {}).wait();
    const size_t leftBytes = std::strtoull(stepArgument(stepVariable).c_str(), nullptr, 10) * 1024;
    const QString saveTo = QString::fromStdString(stepArgument(fileVariable));

    PixmoorApp app;
    auto* window = new DocumentWindow(manyItems(), &app);
    window->resize(1280, 720);
    window->show();
    if (!QTest::qWaitForWindowExposed(window, eventCeilingMs))
        leave(notStarted, "the window was not shown");
    window->artwork().setCurrentMapID(window->artwork().mapIDs().front());
    QCoreApplication::processEvents();
    MapEditorView* view = window->projectWindow().focusedMapView();
    MapEditorModel* editor = window->projectWindow().focusedMapEditor();
    if (!view || !editor)
        leave(notStarted, "the map is not shown");
    editor->setActiveLayer(1);
    editor->setScale(2);
    QCoreApplication::processEvents();
    MapToolstrip* strip = view->toolstrip();
    auto* remove = strip->control<QPushButton>(QStringLiteral("Delete item"));
    auto* undo = strip->control<QToolButton>(QStringLiteral("Map Undo"));
    auto* redo = strip->control<QToolButton>(QStringLiteral("Map Redo"));
    if (!remove || !undo || !redo)
        leave(notStarted, "the toolstrip has no Delete Item, Undo or Redo");

    // The commands arrive as events, each as a click would end (the strip
    // read again first, as its refresh after the last command would have).
    // Posted before the limit: what they run is what runs out.
    for (int round = 0; round < deletes; ++round)
        QMetaObject::invokeMethod(
            remove,
            [editor, strip, remove, round] {
                editor->setSelectedItem(1000 + round);
                strip->refresh();
                remove->click();
            },
            Qt::QueuedConnection);
    for (QToolButton* button : { undo, redo })
        for (int step = 0; step < undos; ++step)
            QMetaObject::invokeMethod(
                button,
                [strip, button] {
                    strip->refresh();
                    button->click();
                },
                Qt::QueuedConnection);
    bool done = false;
    QMetaObject::invokeMethod(window, [&done] { done = true; }, Qt::QueuedConnection);

    // The limit at the process's size, and every block malloc still gives
    // taken but `leftBytes`.
    rlimit limit {};
    const auto mapped = mappedBytes();
    if (!mapped || getrlimit(RLIMIT_AS, &limit) != 0)
        leave(notStarted, "no limit");
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = *mapped;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        leave(notStarted, "no limit");
    Taken taken;
    taken.takeAll();
    taken.giveBack(leftBytes);

    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    const bool alerted = window->memoryAlert() && window->memoryAlert()->isVisible();

    // Memory is free again: the document is whole and saves.
    taken.giveAll();
    limit.rlim_cur = hard;
    setrlimit(RLIMIT_AS, &limit);
    if (!window->isVisible())
        leaveSaying(failedOtherwise, "the window is gone");
    const size_t left = itemsOf(window->artwork().project());
    if (left > itemCount || left < itemCount - deletes)
        leaveSaying(failedOtherwise, "the window's map lost items it was not asked to delete");
    if (window->memoryAlert())
        window->memoryAlert()->close();
    bool saved = false, refused = false;
    QObject::connect(window, &DocumentWindow::saved, window, [&](const std::optional<QString>& error) {
        saved = true;
        refused = error.has_value();
    });
    window->saveTo(saveTo);
    if (!QTest::qWaitFor([&] { return saved; }, eventCeilingMs))
        leaveSaying(failedOtherwise, "the save did not end");
    if (refused)
        leaveSaying(failedOtherwise, "the save was refused with memory free");
    std::fprintf(stderr, "%zu items left\n", left);
    leave(alerted ? refusedForMemory : succeeded);
}

namespace alertchild {

struct AlertCase {
    const char* name;
    size_t leftKiB;
};

class MemoryAlert : public ::testing::TestWithParam<AlertCase> { };

// Runs a few times side by side: the threads that draw the map race the alert
// for what memory there is. Every run shows the alert (the deletes run out
// long before the last one), ends without a signal, and saves a whole map.
TEST_P(MemoryAlert, ShowsWithNextToNoMemoryLeftAndTheDocumentSaves)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    constexpr int runs = 3;
    std::vector<std::filesystem::path> files;
    std::vector<std::future<std::optional<child::ProgramRun>>> started;
    for (int run = 0; run < runs; ++run) {
        files.push_back(
            scratch::processPath(std::string("alert-") + GetParam().name + "-" + std::to_string(run) + ".pixmoor"));
        started.push_back(std::async(std::launch::async, [file = files.back(), left = GetParam().leftKiB] {
            return child::runStep(stepTest, std::to_string(left), file.string(), 0);
        }));
    }
    for (int run = 0; run < runs; ++run) {
        const auto outcome = started[size_t(run)].get();
        const std::filesystem::path& file = files[size_t(run)];
        ASSERT_TRUE(outcome) << "this program cannot be found to run again";
        EXPECT_EQ(outcome->exitCode, child::refusedForMemory)
            << "run " << run << " ended with " << outcome->exitCode << " " << outcome->ended << ": "
            << outcome->errors;
        if (outcome->exitCode == child::refusedForMemory || outcome->exitCode == child::succeeded) {
            const auto reread = readDocument(QString::fromStdString(file.string()));
            EXPECT_TRUE(reread) << "run " << run << ": the saved file does not open";
            if (reread) {
                const size_t items = itemsOf(*reread);
                EXPECT_LE(items, itemCount);
                EXPECT_GE(items, itemCount - deletes);
            }
        }
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
}

INSTANTIATE_TEST_SUITE_P(Left, MemoryAlert,
    ::testing::Values(AlertCase { "64KiB", 64 }, AlertCase { "None", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace alertchild
