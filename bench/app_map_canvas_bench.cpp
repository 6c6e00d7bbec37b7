// The map canvas (1000 × 700 points, offscreen platform) on three maps of
// many items, with an 8-pixel tile part of 128 patterns, the items layer
// active:
// /0 spread: a map of 16 × 12 cells whose 1 Mi items stand at every one of
//    its 128 × 96 pixels some 85 times, the places taken in turn, so that no
//    two items in a row are alike;
// /1 scattered: 50,000 items at random places of a 64 × 48 map;
// /2 stacked: 1 Mi items on one cell of a 256 × 256 map.
// Each figure is the processor time of the GUI thread (gui_ms) for one thing
// a user does, from the doing until the canvas shows its outcome and has
// painted all it shows once more (as the arrival of background work asks):
// - BM_Shown: a canvas made and shown, until its items show;
// - BM_Zoom: a step in (3 to 4) and another (4 to 6), each painted whole at
//   once, until a 40-point square shows what a canvas made at that scale
//   shows (zoom1_ms, zoom2_ms);
// - BM_Select: an item selected, until its outline shows;
// - BM_Delete: the selected item deleted, until it is gone;
// - BM_StampRefused (the two maps at the item count): a stamp of one more
//   item, refused, and the window's repaint.
// Waits poll every 20 ms; each poll paints only its 40-point square. The
// figures of a version are to be read beside those of the one before it,
// built from this file in the same run.
#include "BenchApplication.hpp"
#include "app/maps/MapCanvas.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/ArtworkMapDocument.hpp"
#include "editor/MapEditorModel.hpp"
#include "formats/project/ProjectPart.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>

using namespace pixmoor;

namespace {

enum Layout : int64_t { spread, scattered, stacked };

struct Made {
    std::optional<Project> project;
    // A map pixel that an item covers, to look at.
    int64_t x;
    int64_t y;
    // An item whose box covers it, and is drawn last there.
    int64_t item;
};

Made itemsProject(int64_t layout)
{
    ProjectPart tiles;
    tiles.name = "Tiles";
    tiles.document = PixelDocument::blank(TargetMode::tiles4, 128, 64, false);
    std::vector<uint8_t> pixels(tiles.document.pixels().size());
    for (size_t index = 0; index < pixels.size(); ++index)
        pixels[index] = uint8_t((index * 7 + index / 128) % 16);
    tiles.document.setPixels(SharedBytes(std::move(pixels)));
    const int64_t width = layout == spread ? 16 : layout == scattered ? 64 : 256;
    const int64_t height = layout == spread ? 12 : layout == scattered ? 48 : 256;
    ProjectMap map("World", width, height, "Tiles", std::nullopt);
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, width, height);
    const size_t count = layout == scattered ? 50000 : size_t(1) << 20;
    std::vector<MapItem> items(count);
    std::mt19937 random(7);
    for (size_t i = 0; i < count; ++i) {
        MapItem& item = items[i];
        item.name = "Object " + std::to_string(i + 1);
        if (layout == spread) {
            const int64_t place = int64_t(i % 12288);
            item.x = place % 128;
            item.y = place / 128;
            item.graphic = (int64_t(i / 12288) + place) % 128;
        } else if (layout == scattered) {
            item.x = int64_t(random() % 512);
            item.y = int64_t(random() % 384);
            item.graphic = int64_t(random() % 128);
        } else {
            item.x = 8;
            item.y = 8;
            item.graphic = 1;
        }
    }
    // The last item wholly inside the map and in view at scale 6.
    size_t last = count - 1;
    while (last > 0
        && (items[last].x + 8 > std::min<int64_t>(width * 8, 140)
            || items[last].y + 8 > std::min<int64_t>(height * 8, 100)))
        --last;
    Made made { std::nullopt, items[last].x + 3, items[last].y + 3, int64_t(last) };
    map.layers[1].items = MapItemList(std::move(items));
    made.project = *Project::fromParts({ tiles }, { std::move(map) });
    return made;
}

double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Canvas {
    explicit Canvas(int64_t layout, double scale = 3)
        : made(itemsProject(layout))
        , document(*made.project)
        , maps(document)
        , model(maps, document.mapIDs().front())
    {
        model.setActiveLayer(1);
        model.setScale(scale);
    }
    Made made;
    ArtworkDocument document;
    ArtworkMapDocument maps;
    MapEditorModel model;
    std::unique_ptr<MapCanvas> canvas;

    // 40 points about the looked-at map pixel.
    QRect probe() const
    {
        const double scale = model.scale();
        return QRect(MapCanvas::inset + int(double(made.x) * scale) - 20,
            MapCanvas::inset + int(double(made.y) * scale) - 20, 40, 40);
    }
    QImage probed() const
    {
        return canvas->surface()->grab(probe()).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    void show()
    {
        canvas = std::make_unique<MapCanvas>(model);
        canvas->resize(1000, 700);
        canvas->show();
        QCoreApplication::processEvents();
    }
    // Paints what shows, as the window does after a change.
    void paint() const { canvas->surface()->repaint(); }
    // Until `done` holds, events handled between looks.
    template <typename Done> void until(Done done) const
    {
        QElapsedTimer ceiling;
        ceiling.start();
        while (!done()) {
            if (ceiling.elapsed() > 1800000) {
                std::fputs("the canvas never showed what was waited for\n", stderr);
                std::abort();
            }
            QThread::msleep(20);
            QCoreApplication::processEvents();
        }
    }
    // What shows at the probe once the canvas has settled.
    QImage settled(const QImage& bare)
    {
        until([&] { return probed() != bare; });
        // A picture may arrive in parts: the probe is looked at until two
        // looks a second apart agree.
        QImage last = probed();
        for (;;) {
            QThread::msleep(1000);
            QCoreApplication::processEvents();
            const QImage now = probed();
            if (now == last)
                return now;
            last = now;
        }
    }
};

// What the probe shows where the map has no items.
QImage bare(int64_t layout, double scale)
{
    Canvas fixture(layout, scale);
    ProjectMap map = *fixture.document.map(fixture.document.mapIDs().front());
    map.layers[1].items->clear();
    fixture.document.setMap(std::move(map), fixture.document.mapIDs().front());
    fixture.show();
    return fixture.probed();
}

// What a canvas made at `scale` shows at the probe, once settled.
QImage reference(int64_t layout, double scale)
{
    const QImage empty = bare(layout, scale);
    Canvas fixture(layout, scale);
    fixture.show();
    return fixture.settled(empty);
}

void BM_Shown(benchmark::State& state)
{
    bench::application();
    const QImage empty = bare(state.range(0), 3);
    Canvas fixture(state.range(0));
    double gui = 0;
    for (auto _ : state) {
        const double start = threadMilliseconds();
        fixture.show();
        fixture.paint();
        fixture.until([&] { return fixture.probed() != empty; });
        fixture.paint();
        gui += threadMilliseconds() - start;
        state.PauseTiming();
        fixture.canvas.reset();
        state.ResumeTiming();
    }
    state.counters["gui_ms"] = gui / double(state.iterations());
}
BENCHMARK(BM_Shown)->Arg(spread)->Arg(scattered)->Arg(stacked)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Zoom(benchmark::State& state)
{
    bench::application();
    const QImage at4 = reference(state.range(0), 4);
    const QImage at6 = reference(state.range(0), 6);
    const QImage empty = bare(state.range(0), 3);
    Canvas fixture(state.range(0));
    fixture.show();
    fixture.settled(empty);
    double first = 0, second = 0;
    for (auto _ : state) {
        for (const auto& [scale, shown, figure] : { std::tuple(4.0, &at4, &first), std::tuple(6.0, &at6, &second) }) {
            const double start = threadMilliseconds();
            fixture.model.setScale(scale);
            fixture.canvas->refresh();
            fixture.paint();
            fixture.until([&] { return fixture.probed() == *shown; });
            fixture.paint();
            *figure += threadMilliseconds() - start;
        }
    }
    state.counters["zoom1_ms"] = first / double(state.iterations());
    state.counters["zoom2_ms"] = second / double(state.iterations());
}
BENCHMARK(BM_Zoom)->Arg(spread)->Arg(scattered)->Arg(stacked)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Select(benchmark::State& state)
{
    bench::application();
    const QImage empty = bare(state.range(0), 3);
    Canvas fixture(state.range(0));
    fixture.model.setTool(MapEditorModel::Tool::select);
    fixture.show();
    fixture.settled(empty);
    double gui = 0;
    for (auto _ : state) {
        const QImage before = fixture.probed();
        const double start = threadMilliseconds();
        fixture.model.setSelectedItem(fixture.made.item);
        fixture.canvas->refresh();
        fixture.paint();
        fixture.until([&] { return fixture.probed() != before; });
        fixture.paint();
        gui += threadMilliseconds() - start;
    }
    state.counters["gui_ms"] = gui / double(state.iterations());
}
BENCHMARK(BM_Select)->Arg(spread)->Arg(scattered)->Arg(stacked)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Delete(benchmark::State& state)
{
    bench::application();
    const QImage empty = bare(state.range(0), 3);
    Canvas fixture(state.range(0));
    fixture.model.setTool(MapEditorModel::Tool::select);
    fixture.model.setSelectedItem(fixture.made.item);
    fixture.show();
    fixture.settled(empty);
    double gui = 0;
    for (auto _ : state) {
        const QImage before = fixture.probed();
        const double start = threadMilliseconds();
        fixture.model.deleteSelectedItem();
        fixture.canvas->refresh();
        fixture.paint();
        fixture.until([&] { return fixture.probed() != before; });
        fixture.paint();
        gui += threadMilliseconds() - start;
    }
    state.counters["gui_ms"] = gui / double(state.iterations());
}
BENCHMARK(BM_Delete)->Arg(spread)->Arg(scattered)->Arg(stacked)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StampRefused(benchmark::State& state)
{
    bench::application();
    const QImage empty = bare(state.range(0), 3);
    Canvas fixture(state.range(0));
    fixture.model.setTool(MapEditorModel::Tool::stamp);
    fixture.show();
    fixture.settled(empty);
    double gui = 0;
    for (auto _ : state) {
        const double start = threadMilliseconds();
        fixture.model.setPointer(MapEditorModel::Point { 20, 20 });
        fixture.model.dragBegan(2, 2);
        fixture.model.dragEnded(2, 2);
        fixture.canvas->refresh();
        fixture.paint();
        QCoreApplication::processEvents();
        gui += threadMilliseconds() - start;
        if (!fixture.model.editProblem())
            state.SkipWithError("the stamp was not refused");
    }
    state.counters["gui_ms"] = gui / double(state.iterations());
}
BENCHMARK(BM_StampRefused)->Arg(spread)->Arg(stacked)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
