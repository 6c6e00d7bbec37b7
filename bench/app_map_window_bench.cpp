// The map editor window at its default size (1400 × 900) on the offscreen
// platform, editing a 1024 × 1024-cell map of 8-pixel tiles with every cell
// filled and a values layer over it: one frame is one synchronous repaint of
// the canvas after the change.
//
// Figures beside their baselines from the same run:
// - BM_ScrollFrame: the canvas scrolled by 97 points, then repainted;
// - BM_ZoomFrame: the scale stepped between 3 and 4, then repainted;
// - BM_PlainFrame: a repaint with nothing changed, beside BM_FillFrame, a
//   1400 × 900 picture filled once: what a frame costs at the least.
// Every frame must stay well under 16 ms; p95_ms is the 95th percentile of
// the frames of a run.
// - BM_FillUndoRedoFrame: on a map whose cells are all one tile, a flood fill
//   of the whole map through the window's model, its undo and its redo on the
//   window's stack, each followed by the window's queued refresh and one
//   repaint of the canvas (fill_ms, undo_ms, redo_ms), beside BM_CopyMapCells, one plain copy of the
//   map's cells as a vector. "peak MiB" is the process's resident peak so far.
//
// In a document window (sidebar, menus and the map editor) on a project that
// holds the 1024 × 1024 map, edited once since the project was opened (a
// whole-map fill), and a 40 × 32 map:
// - BM_StampMove/0 and /1: one pointer move of a stamp drag on the big map
//   (0) and on the 40 × 32 map (1), each followed by the window's queued
//   refresh and the canvas's repaint; BM_HoverMove the same move without a
//   button held. Beside BM_CopyShownCells, one plain copy of the cells the
//   canvas shows.
// - BM_ExportDialog/4 and /5 (the Tiled and LDtk exports of the big map):
//   dialog_ms, from the menu item to the save dialog's question, and
//   export_ms, from the answer until the files are written (on the export's
//   own thread; the window is free meanwhile).
//
// With PIXMOOR_MAP_SHOT set to a file name, the program first saves a picture
// of the window there; with PIXMOOR_EXPORT_SHOT, one of the window while the
// LDtk export of the big map runs.

#include "BenchApplication.hpp"
#include "MapBenchSupport.hpp"
#include "app/maps/MapCanvas.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/ArtworkMapDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "app/maps/MapToolstrip.hpp"
#include "editor/MapEditorModel.hpp"
#include "editor/UndoManager.hpp"
#include "formats/project/ProjectPart.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <chrono>


using namespace pixmoor;

namespace {

constexpr int64_t side = 1024;

Project filledProject(bool uniform = false)
{
    ProjectPart tiles;
    tiles.name = "Tiles";
    tiles.document = PixelDocument::blank(TargetMode::tiles4, 128, 64, false);
    std::vector<uint8_t> pixels(tiles.document.pixels().size());
    for (size_t index = 0; index < pixels.size(); ++index) {
        const size_t x = index % 128, y = index / 128;
        pixels[index] = uint8_t(((x / 8) + (y / 8) * 3 + ((x % 8 == 0 || y % 8 == 0) ? 7 : 0) + (x * y) % 3) % 16);
    }
    tiles.document.setPixels(SharedBytes(std::move(pixels)));
    ProjectPart sprites;
    sprites.name = "Sprites";
    sprites.document = PixelDocument::blank(TargetMode::sprites8, 64, 64, false);
    ProjectMap map("World", side, side, "Tiles", "Sprites");
    for (int64_t row = 0; row < side; ++row)
        for (int64_t column = 0; column < side; ++column)
            map.setEntry(*TileEntry::make(uniform ? 1 : (column / 3 + row / 2 * 5) % 128, 0), 0, column, row);
    map.layers.emplace_back("Solid", MapLayer::Kind::values, side, side);
    for (int64_t cell = 0; cell < side * 4; cell += 3)
        (*map.layers[1].values)[size_t(cell * 37 % (side * side))] = cell % 9;
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, side, side);
    for (int64_t item = 0; item < 40; ++item)
        map.layers[2].items->push_back(
            MapItem { "Object " + std::to_string(item), "", item % 64, 24 * item, 16 * item, {} });
    return *Project::fromParts({ tiles, sprites }, { std::move(map) });
}

using bench::application;

struct Window {
    explicit Window(bool uniform = false)
        : document(filledProject(uniform))
        , maps(document)
        , manager(new QUndoStackManager(&stack))
        , model(maps, document.mapIDs().front())
        , view(model)
    {
        view.setUndoManager(manager);
        view.resize(1400, 900);
        view.show();
        view.refreshNow();
        QCoreApplication::processEvents();
        frame();
    }
    MapCanvas* canvas() { return view.canvas(); }
    void frame() { canvas()->surface()->repaint(); }

    ArtworkDocument document;
    ArtworkMapDocument maps;
    QUndoStack stack;
    QUndoStackManager* manager;
    MapEditorModel model;
    MapEditorView view;
};

void BM_FillFrame(benchmark::State& state)
{
    application();
    QImage picture(1400, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), Qt::black);
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_FillFrame)->Unit(benchmark::kMillisecond);

// Times each step and reports the 95th percentile as p95_ms.
struct FrameTimes {
    std::vector<double> milliseconds;
    template <class Step> void time(Step step)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    void report(benchmark::State& state)
    {
        if (milliseconds.empty())
            return;
        std::ranges::sort(milliseconds);
        state.counters["p95_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 95 / 100)];
    }
};

void BM_PlainFrame(benchmark::State& state)
{
    application();
    Window window;
    FrameTimes times;
    for (auto _ : state)
        times.time([&] { window.frame(); });
    times.report(state);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

void BM_ScrollFrame(benchmark::State& state)
{
    application();
    Window window;
    QScrollBar* horizontal = window.canvas()->horizontalScrollBar();
    QScrollBar* vertical = window.canvas()->verticalScrollBar();
    int step = 0;
    FrameTimes times;
    for (auto _ : state) {
        ++step;
        times.time([&] {
            horizontal->setValue((step * 97) % horizontal->maximum());
            vertical->setValue((step * 61) % vertical->maximum());
            window.frame();
        });
    }
    times.report(state);
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

void BM_ZoomFrame(benchmark::State& state)
{
    application();
    Window window;
    int step = 0;
    FrameTimes times;
    for (auto _ : state) {
        ++step;
        times.time([&] {
            window.model.setScale(step % 2 ? 4 : 3);
            window.canvas()->refresh();
            window.frame();
        });
    }
    times.report(state);
}
BENCHMARK(BM_ZoomFrame)->Unit(benchmark::kMillisecond);

// Counts the paint events of the widget it watches.
struct PaintCounter : QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int64_t count = 0;
};

void BM_CopyMapCells(benchmark::State& state)
{
    application();
    bench::copyMapCells(state, filledProject(true).maps().front());
}
BENCHMARK(BM_CopyMapCells)->Unit(benchmark::kMillisecond);

void BM_FillUndoRedoFrame(benchmark::State& state)
{
    application();
    Window window(true);
    // The window's own queued refresh and the repaint it asks for; a repaint
    // here only when the events brought none, so that each step is one paint.
    PaintCounter paints;
    window.canvas()->surface()->installEventFilter(&paints);
    const auto show = [&] {
        const int64_t before = paints.count;
        QCoreApplication::processEvents();
        if (paints.count == before)
            window.frame();
    };
    // Each fill covers the whole map, flipping every cell's tile.
    bench::fillUndoRedo(
        state, window.model, [](int64_t round) { return *TileEntry::make(2 + round % 2, 0); }, show);
    const double rounds = double(state.iterations());
    state.counters["steps"] = double(window.stack.count());
    state.counters["paints/step"] = double(paints.count) / (3 * rounds);
    state.counters["peak MiB"] = bench::peakMiB();
}
BENCHMARK(BM_FillUndoRedoFrame)->Unit(benchmark::kMillisecond);

// Runs the events until done() (at most a minute).
template <class Done> bool waitUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// The document window of a project of the big map and a 40 × 32 map, the
// big map changed in every cell since the project was opened, showing the
// map `shown` (0 the big one).
struct ProjectWindowBench {
    explicit ProjectWindowBench(int shown)
    {
        Project project = filledProject();
        ProjectMap room("Room", 40, 32, "Tiles", "Sprites");
        for (int64_t row = 0; row < 32; ++row)
            for (int64_t column = 0; column < 40; ++column)
                room.setEntry(*TileEntry::make((column + row) % 128, 0), 0, column, row);
        project = *Project::fromParts(project.parts(), { project.maps().front(), room });
        window = std::make_unique<DocumentWindow>(std::make_unique<ArtworkDocument>(project));
        window->resize(1400, 900);
        window->show();
        QCoreApplication::processEvents();
        ArtworkDocument& artwork = window->artwork();
        ProjectMap big = artwork.project().maps().front();
        for (int64_t row = 0; row < side; ++row)
            for (int64_t column = 0; column < side; ++column)
                big.setEntry(*TileEntry::make((column + row) % 128, 0), 0, column, row);
        artwork.setMap(big, artwork.mapIDs().front());
        artwork.setCurrentMapID(artwork.mapIDs()[size_t(shown)]);
        QCoreApplication::processEvents();
        view = window->findChild<MapEditorView*>();
        view->refreshNow();
        QCoreApplication::processEvents();
        surface = view->canvas()->surface();
    }
    ~ProjectWindowBench()
    {
        window->close();
        QCoreApplication::processEvents();
    }
    MapEditorModel& model() { return view->editor(); }
    // The window's own work after an event: its queued refresh and repaint.
    static void settle() { QCoreApplication::processEvents(); }
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, surface->mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(surface, &event);
    }

    std::unique_ptr<DocumentWindow> window;
    MapEditorView* view = nullptr;
    QWidget* surface = nullptr;
};

// The canvas point of the middle of cell (column, row) at the model's scale.
QPoint cellPoint(MapEditorModel& model, int64_t column, int64_t row)
{
    const double a = double(model.cellSize()) * model.scale();
    return QPoint(MapCanvas::inset + int((double(column) + 0.5) * a), MapCanvas::inset + int((double(row) + 0.5) * a));
}

void BM_StampMove(benchmark::State& state)
{
    application();
    ProjectWindowBench bench(int(state.range(0)));
    MapEditorModel& model = bench.model();
    model.setTool(MapEditorModel::Tool::stamp);
    model.setBrush(TileBrush(*TileEntry::make(5, 0)));
    bench.send(QEvent::MouseButtonPress, cellPoint(model, 1, 1), Qt::LeftButton);
    ProjectWindowBench::settle();
    int64_t step = 0;
    for (auto _ : state) {
        ++step;
        // Back and forth along the rows the canvas shows.
        bench.send(QEvent::MouseMove, cellPoint(model, 1 + step % 30, 1 + step / 30 % 20), Qt::LeftButton);
        ProjectWindowBench::settle();
    }
    bench.send(QEvent::MouseButtonRelease, cellPoint(model, 1, 1), Qt::NoButton);
    ProjectWindowBench::settle();
    state.counters["steps"] = double(bench.window->undoStack().count());
}
BENCHMARK(BM_StampMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HoverMove(benchmark::State& state)
{
    application();
    ProjectWindowBench bench(int(state.range(0)));
    MapEditorModel& model = bench.model();
    int64_t step = 0;
    for (auto _ : state) {
        ++step;
        bench.send(QEvent::MouseMove, cellPoint(model, 1 + step % 30, 1 + step / 30 % 20), Qt::NoButton);
        ProjectWindowBench::settle();
    }
}
BENCHMARK(BM_HoverMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The cells a 1400 × 900 window shows of the map at the default scale, copied
// row by row into a vector.
void BM_CopyShownCells(benchmark::State& state)
{
    application();
    const ProjectMap map = filledProject().maps().front();
    const int64_t columns = 1400 / 24 + 1, rows = 900 / 24 + 1;
    const MapCellList& cells = *map.layers.front().cells;
    for (auto _ : state) {
        std::vector<std::optional<TileEntry>> shown;
        shown.reserve(size_t(columns * rows));
        for (int64_t row = 0; row < rows; ++row)
            for (int64_t column = 0; column < columns; ++column)
                shown.push_back(cells[size_t(column + row * side)]);
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_CopyShownCells)->Unit(benchmark::kMicrosecond);

void BM_ExportDialog(benchmark::State& state)
{
    application();
    ProjectWindowBench bench(0);
    QTemporaryDir folder;
    QToolButton* exporter = bench.view->toolstrip()->control<QToolButton>("Map export");
    using Clock = std::chrono::steady_clock;
    Clock::time_point asked;
    bench.view->setTargetChooser([&](QWidget*, const QString& name, bool, auto done) {
        asked = Clock::now();
        done(folder.filePath(name));
    });
    const auto milliseconds = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double dialog = 0, written = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        exporter->menu()->actions().at(int(state.range(0)))->trigger();
        QCoreApplication::processEvents();
        const auto answered = asked;
        waitUntil([&] { return !bench.view->exportRunning(); });
        const auto end = Clock::now();
        dialog += milliseconds(answered - start);
        written += milliseconds(end - answered);
        state.PauseTiming();
        for (const QString& entry : QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QDir(folder.filePath(entry)).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["dialog_ms"] = dialog / double(state.iterations());
    state.counters["export_ms"] = written / double(state.iterations());
}
BENCHMARK(BM_ExportDialog)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    application();
    if (const QString shot = qEnvironmentVariable("PIXMOOR_MAP_SHOT"); !shot.isEmpty()) {
        Window window;
        window.model.setActiveLayer(1);
        window.model.setSelection(MapRegion { 3, 2, 4, 3 });
        window.canvas()->horizontalScrollBar()->setValue(0);
        window.view.refreshNow();
        QCoreApplication::processEvents();
        window.view.grab().save(shot);
    }
    if (const QString shot = qEnvironmentVariable("PIXMOOR_EXPORT_SHOT"); !shot.isEmpty()) {
        ProjectWindowBench bench(0);
        bench.window->resize(1280, 720);
        bench.window->move(0, 0);
        QTemporaryDir folder;
        bench.view->setTargetChooser(
            [&](QWidget*, const QString& name, bool, auto done) { done(folder.filePath(name)); });
        bench.view->toolstrip()->control<QToolButton>("Map export")->menu()->actions().at(5)->trigger();
        QCoreApplication::processEvents();
        waitUntil([&] {
            return !bench.view->exportRunning()
                || (bench.view->exportProgress() && bench.view->exportProgress()->isVisible()
                    && bench.view->exportProgress()->value() > 100);
        });
        QElapsedTimer pause;
        pause.start();
        waitUntil([&] { return pause.elapsed() > 100; });
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        if (bench.view->exportProgress())
            bench.view->exportProgress()->cancel();
        waitUntil([&] { return !bench.view->exportRunning(); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
