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
// Every frame must stay well under 16 ms.
// - BM_FillUndoRedoFrame: on a map whose cells are all one tile, a flood fill
//   of the whole map through the window's model, its undo and its redo on the
//   window's stack, each followed by the window's queued refresh and one
//   repaint of the canvas (fill_ms, undo_ms, redo_ms), beside BM_CopyMapCells, one plain copy of the
//   map's cells as a vector. "peak MiB" is the process's resident peak so far.
//
// With PIXMOOR_MAP_SHOT set to a file name, the program first saves a picture
// of the window there.

#include "BenchApplication.hpp"
#include "MapBenchSupport.hpp"
#include "app/maps/MapCanvas.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/ArtworkMapDocument.hpp"
#include "editor/MapEditorModel.hpp"
#include "editor/UndoManager.hpp"
#include "formats/ProjectPart.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QUndoStack>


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

void BM_PlainFrame(benchmark::State& state)
{
    application();
    Window window;
    for (auto _ : state)
        window.frame();
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

void BM_ScrollFrame(benchmark::State& state)
{
    application();
    Window window;
    QScrollBar* horizontal = window.canvas()->horizontalScrollBar();
    QScrollBar* vertical = window.canvas()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        ++step;
        horizontal->setValue((step * 97) % horizontal->maximum());
        vertical->setValue((step * 61) % vertical->maximum());
        window.frame();
    }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

void BM_ZoomFrame(benchmark::State& state)
{
    application();
    Window window;
    int step = 0;
    for (auto _ : state) {
        ++step;
        window.model.setScale(step % 2 ? 4 : 3);
        window.canvas()->refresh();
        window.frame();
    }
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
