// The window's Save with too little memory: a fresh copy of this program
// opens a project into a window as the program does, then limits its address
// space to what it has mapped plus a budget and chooses Save. Every budget
// ends with the file saved (and opening again) or with the window's alert
// saying memory ran out, the window still open on its document; never with a
// signal, a hang or another failure.

#include "EventCeiling.hpp"
#include "OutOfMemorySweep.hpp"
#include "RunFile.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentContent.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PixmoorApp.hpp"
#include "app/shell/QtPoolThreads.hpp"
#include "app/shell/SaveIndicator.hpp"
#include "document/WorkerPool.hpp"
#include "formats/ManyParts.hpp"
#include "pictures/LimitedChild.hpp"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include <malloc.h>

using namespace pixmoor;

namespace {

using child::MiB;

constexpr const char* stepTest = "WindowSaveOutOfMemoryChild.DISABLED_Step";
constexpr size_t mapItemCount = 400'000;

// A project of a tile part, a sprite part and one 256 × 256 map whose objects
// layer holds mapItemCount items, written once for the test program's run.
const std::filesystem::path& manyItemsFile()
{
    static const scratch::RunFile file("many-items.pixmoor", [](const std::filesystem::path& path) {
        ProjectPart tiles { "Tiles", PixelDocument::blank(TargetMode::tiles4, 64, 64, true), {}, {}, {} };
        ProjectPart sprites { "Sprites", PixelDocument::blank(TargetMode::sprites8, 64, 64, false), {}, {}, {} };
        ProjectMap map("World", 256, 256, "Tiles", "Sprites");
        map.layers.emplace_back("Objects", MapLayer::Kind::objects, 256, 256);
        std::vector<MapItem> items;
        items.reserve(mapItemCount);
        for (size_t i = 0; i < mapItemCount; ++i)
            items.push_back(MapItem { "Object " + std::to_string(i), i % 3 == 0 ? "coin" : "", int64_t(i % 64),
                int64_t(i * 8 % 2048), int64_t(i / 256 % 2048), {} });
        map.layers.back().items = MapItemList(std::move(items));
        const auto project = Project::fromParts({ std::move(tiles), std::move(sprites) }, { std::move(map) });
        if (!project)
            return;
        const auto bytes = project->encoded();
        if (bytes)
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    });
    return file.path();
}

// How the child chooses Save: the File menu's item, as a click delivers it
// (through the application's events and their guard), or save() called
// straight, outside any event, where the save must refuse on its own. Or the
// child opens the file under the limit, with the program started before it.
constexpr const char* throughMenu = "menu";
constexpr const char* straight = "straight";
constexpr const char* opening = "open";

QAction* saveItem(DocumentWindow* window)
{
    for (QAction* menu : window->menuBar()->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                if (item->text() == QLatin1String("Save"))
                    return item;
    return nullptr;
}

// The project as the parent checks it: how many parts, maps and items.
struct Shape {
    size_t parts = 0;
    size_t maps = 0;
    size_t items = 0;
    friend bool operator==(const Shape&, const Shape&) = default;
};

Shape shapeOf(const Project& project)
{
    Shape shape { project.parts().size(), project.maps().size(), 0 };
    for (const ProjectMap& map : project.maps())
        for (const MapLayer& layer : map.layers)
            shape.items += layer.items ? layer.items->size() : 0;
    return shape;
}

std::ostream& operator<<(std::ostream& out, const Shape& shape)
{
    return out << shape.parts << " parts, " << shape.maps << " maps, " << shape.items << " items";
}

// The child's side of an open: the program started, the limit set, the file
// opened as the Open dialog opens it. It opens into a window that shows the
// project, or is refused with a text that says memory ran out; the program
// runs on either way.
[[noreturn]] void openUnderTheLimit(PixmoorApp& app, const QString& file)
{
    using namespace child;
    // Told without allocating: the copy of an error's text only shares it.
    bool opened = false, failed = false;
    QString error;
    QObject::connect(&app, &PixmoorApp::opened, &app, [&] { opened = true; });
    QObject::connect(&app, &PixmoorApp::openFailed, &app, [&](const QString&, const QString& text) {
        failed = true;
        error = text;
    });
    QCoreApplication::processEvents();
    mallopt(M_ARENA_MAX, 1);
    if (!limitAddressSpace())
        leave(notStarted, "no limit");
    app.openFile(file);
    if (!QTest::qWaitFor([&] { return opened || failed; }, eventCeilingMs))
        leaveSaying(failedOtherwise, "the open neither ended nor failed");
    QCoreApplication::processEvents();
    if (failed) {
        if (!error.contains(QLatin1String("memory"), Qt::CaseInsensitive))
            leaveSaying(failedOtherwise, "the open failed for another reason than memory");
        leave(refusedForMemory);
    }
    const std::vector<DocumentWindow*> windows = app.windows();
    if (windows.size() != 1 || !windows.front()->isVisible())
        leaveSaying(failedOtherwise, "no window shows the opened project");
    if (windows.front()->artwork().project().parts().empty())
        leaveSaying(failedOtherwise, "the window shows no part");
    leave(succeeded);
}

} // namespace

// The child's side: the file is the project to copy, the step how to choose
// Save and where the copy goes ("menu:/tmp/…").
TEST(WindowSaveOutOfMemoryChild, DISABLED_Step)
{
    using namespace child;
    // As the program starts.
    keepQtPoolThreads();
    WorkerPool::shared().run([] {}).wait();
    const std::string step = stepArgument(stepVariable);
    const std::string how = step.substr(0, step.find(':'));
    const std::filesystem::path copy = step.substr(step.find(':') + 1);
    std::error_code copied;
    std::filesystem::copy_file(
        stepArgument(fileVariable), copy, std::filesystem::copy_options::overwrite_existing, copied);
    if (copied)
        leave(notStarted, "the project could not be copied");
    PixmoorApp app;
    if (how == opening)
        openUnderTheLimit(app, QString::fromStdString(copy.string()));
    QSignalSpy opened(&app, &PixmoorApp::opened);
    QSignalSpy failed(&app, &PixmoorApp::openFailed);
    app.openFile(QString::fromStdString(copy.string()));
    if (!QTest::qWaitFor([&] { return opened.count() + failed.count() > 0; }, eventCeilingMs))
        leave(notStarted, "the project neither opened nor failed");
    if (failed.count() > 0)
        leave(notStarted, "the project did not open: " + failed.front().at(1).toString().toStdString());
    const QPointer<DocumentWindow> window = app.windows().front();
    if (!QTest::qWaitForWindowExposed(window, eventCeilingMs))
        leave(notStarted, "the window was not shown");
    QAction* save = saveItem(window);
    if (!save)
        leave(notStarted, "no Save item");
    const size_t parts = window->artwork().project().parts().size();
    const size_t maps = window->artwork().project().maps().size();
    // Told without allocating: the copy of an error's text only shares it.
    bool ended = false, refused = false;
    QString error;
    QObject::connect(window, &DocumentWindow::saved, window, [&](const std::optional<QString>& saved) {
        ended = true;
        refused = saved.has_value();
        if (saved)
            error = *saved;
    });
    QCoreApplication::processEvents();
    // A thread's first allocation may reserve a malloc arena of its own, 64 MiB
    // of address space that the limit counts though nothing uses it: the
    // threads share the arenas there are.
    mallopt(M_ARENA_MAX, 1);
    if (!limitAddressSpace())
        leave(notStarted, "no limit");
    if (how == throughMenu)
        QMetaObject::invokeMethod(save, &QAction::trigger, Qt::QueuedConnection);
    else
        window->save();
    const auto alerted = [&] { return window && window->prompt() && window->prompt()->isVisible(); };
    // The save ends with its result, or memory ran out and no save runs:
    // other work of the window (its painting, say) may run out while the
    // file is written, and the save still ends.
    if (!QTest::qWaitFor([&] { return ended || (alerted() && !window->isSaving()); }, eventCeilingMs))
        leaveSaying(failedOtherwise, "the save neither ended nor showed an alert");
    // An alert and then the end of the save, or the end alone: the end says
    // more, and it comes in the same turn of the loop as its alert.
    QCoreApplication::processEvents();
    if (!window || !window->isVisible())
        leaveSaying(failedOtherwise, "the window is gone");
    if (window->artwork().project().parts().size() != parts || window->artwork().project().maps().size() != maps)
        leaveSaying(failedOtherwise, "the window's project changed");
    if (ended && !refused)
        leave(succeeded);
    if (!alerted())
        leaveSaying(failedOtherwise, "the save was refused with no alert");
    const QString said = window->prompt()->text() + window->prompt()->informativeText();
    if (!said.contains(QLatin1String("Memory ran out")))
        leaveSaying(failedOtherwise, "the alert does not say that memory ran out");
    if (window->saveIndicator().isBusy())
        leaveSaying(failedOtherwise, "the indicator still says that the file is being saved");
    leave(refusedForMemory);
}

namespace {

struct SweepCase {
    const char* name;
    const std::filesystem::path& (*file)();
    Shape shape;
    // The budgets of this case, from the sweep below; the case that ends at
    // its last one must end saved there.
    size_t firstBudget;
    size_t budgetCount;
};

class WindowSaveOutOfMemory : public ::testing::TestWithParam<SweepCase> { };

// Every MiB from none to 8, then coarser to 256: past the writer's thread
// (8 MiB of stack) and through the memory the writing takes. The last is
// enough for either project, the window's own drawing while the file is
// written included (the map's save is refused at +256 MiB and saved at +384
// when quiet; under a heavy load a run at +384 has been refused, the window's
// other work overlapping the save as it does not when quiet).
const std::vector<uint64_t> budgetsMiB { 0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64, 96, 128, 160, 192, 256,
    384, 512 };
constexpr int runsPerBudget = 3;

// The budgets of `sweep`, in turn.
std::vector<uint64_t> budgetsOf(const SweepCase& sweep)
{
    const size_t end = std::min(budgetsMiB.size(), sweep.firstBudget + sweep.budgetCount);
    return { budgetsMiB.begin() + ptrdiff_t(sweep.firstBudget), budgetsMiB.begin() + ptrdiff_t(end) };
}

// Whether `sweep` ends at the last budget, where memory is enough.
bool endsTheSweep(const SweepCase& sweep)
{
    return sweep.firstBudget + sweep.budgetCount >= budgetsMiB.size();
}

// One run of a budget: the copy of the project it worked on, removed with
// it, and how the child ended.
struct BudgetRun {
    std::filesystem::path copy;
    std::optional<child::ProgramRun> outcome;
    std::string what; // "with N MiB to spare, run R", for messages

    BudgetRun() = default;
    BudgetRun(const BudgetRun&) = delete;
    BudgetRun& operator=(const BudgetRun&) = delete;
    ~BudgetRun()
    {
        std::error_code ignored;
        std::filesystem::remove(copy, ignored);
    }
};

// The runs of one budget side by side, each a fresh process on a copy of its
// own; `how` picks each run's step (throughMenu, straight or opening).
std::vector<std::unique_ptr<BudgetRun>> runBudget(
    const SweepCase& sweep, uint64_t budget, const std::function<const char*(int run)>& how)
{
    const std::filesystem::path& file = sweep.file();
    std::vector<std::unique_ptr<BudgetRun>> runs;
    std::vector<std::future<std::optional<child::ProgramRun>>> started;
    for (int run = 0; run < runsPerBudget; ++run) {
        auto& made = runs.emplace_back(std::make_unique<BudgetRun>());
        made->copy
            = scratch::processPath(std::string(sweep.name) + "-" + how(run) + "-" + std::to_string(run) + ".pixmoor");
        made->what = "with " + std::to_string(budget) + " MiB to spare, run " + std::to_string(run);
        const std::string step = std::string(how(run)) + ":" + made->copy.string();
        started.push_back(std::async(std::launch::async,
            [step, &file, budget] { return child::runStep(stepTest, step, file.string(), budget * MiB); }));
    }
    for (int run = 0; run < runsPerBudget; ++run)
        runs[size_t(run)]->outcome = started[size_t(run)].get();
    return runs;
}

// A run that ended with its step done or refused for memory; any other end
// (a signal, a hang, another failure) with what the child said. The run has
// an outcome.
::testing::AssertionResult doneOrRefused(const BudgetRun& run)
{
    const child::ProgramRun& outcome = *run.outcome;
    if (outcome.exitCode == child::succeeded || outcome.exitCode == child::refusedForMemory)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << run.what << " ended with " << outcome.exitCode << " " << outcome.ended
                                         << ": " << outcome.errors;
}

} // namespace

// Three fresh processes for each budget, side by side: the first and third
// choose the File menu's Save, the second calls save() outside any event.
// Each ends saved, the file then opening again whole, or refused with the
// memory alert and the window kept.
TEST_P(WindowSaveOutOfMemory, EveryLimitSavesOrShowsTheMemoryAlertAndKeepsTheWindow)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    const SweepCase& sweep = GetParam();
    ASSERT_TRUE(std::filesystem::exists(sweep.file()));
    int refusals = 0;
    std::optional<int> last;
    for (const uint64_t budget : budgetsOf(sweep)) {
        const auto runs = runBudget(sweep, budget, [](int run) { return run == 1 ? straight : throughMenu; });
        for (const auto& run : runs) {
            ASSERT_TRUE(run->outcome) << "this program cannot be found to run again";
            EXPECT_TRUE(doneOrRefused(*run));
            const int exitCode = run->outcome->exitCode;
            if (exitCode == child::succeeded) {
                const auto reread = readDocument(QString::fromStdString(run->copy.string()));
                EXPECT_TRUE(reread) << run->what << ": the saved file does not open";
                if (reread) {
                    EXPECT_EQ(shapeOf(*reread), sweep.shape) << run->what;
                }
            }
            refusals += exitCode == child::refusedForMemory ? 1 : 0;
            last = exitCode;
        }
    }
    // Whether the smallest budgets refuse depends on what the child's heap has
    // free under its mapping when the limit comes (a thread's stack that glibc
    // keeps for the next thread, freed blocks of the open), so a sweep where
    // every budget saves is no fault: the refusal itself is shown by the
    // guard's own tests.
    if (refusals == 0)
        std::fprintf(stderr, "every budget of %s saved\n", sweep.name);
    if (endsTheSweep(sweep)) {
        EXPECT_EQ(last, child::succeeded) << "enough memory, and still no save";
    }
}

// The same projects opened by a program started before the limit: every
// budget opens the project into its window or refuses it naming memory, with
// no signal, three fresh processes a budget; the last opens it.
TEST_P(WindowSaveOutOfMemory, EveryLimitOpensOrSaysMemoryRanOut)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    const SweepCase& sweep = GetParam();
    ASSERT_TRUE(std::filesystem::exists(sweep.file()));
    std::optional<int> last;
    for (const uint64_t budget : budgetsOf(sweep)) {
        const auto runs = runBudget(sweep, budget, [](int) { return opening; });
        for (const auto& run : runs) {
            ASSERT_TRUE(run->outcome) << "this program cannot be found to run again";
            EXPECT_TRUE(doneOrRefused(*run));
            last = run->outcome->exitCode;
        }
    }
    if (endsTheSweep(sweep)) {
        EXPECT_EQ(last, child::succeeded) << "enough memory, and still not opened";
    }
}

// The map's sweep is two cases, the small budgets and the large, which run
// side by side as tests of their own: each run opens and writes 400,000 items.
INSTANTIATE_TEST_SUITE_P(Projects, WindowSaveOutOfMemory,
    ::testing::Values(SweepCase { "SmallParts", []() -> const std::filesystem::path& { return manyParts::file(true); },
                          Shape { size_t(manyParts::partCount), 0, 0 }, 0, budgetsMiB.size() },
        SweepCase { "ManyItems", manyItemsFile, Shape { 2, 1, mapItemCount }, 0, 12 },
        SweepCase { "ManyItemsLarger", manyItemsFile, Shape { 2, 1, mapItemCount }, 12, budgetsMiB.size() }),
    [](const auto& info) { return std::string(info.param.name); });
