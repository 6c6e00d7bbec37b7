// The map canvas alone (1000 × 700 points, offscreen platform) on a map of
// 256 × 256 cells of 8-pixel tiles whose objects layer holds 1 Mi items:
// /0 every item on one cell, /1 the items spread over the map, two map
// pixels apart, /2 every item on one cell with graphics in no order.
// - BM_ShowItems: a canvas made and shown, until the item at cell (1, 1)
//   shows. gui_ms is the processor time of the GUI thread meanwhile (its
//   polls for the item included), wall_ms the time until the item shows.
// - BM_ItemsFrame: a synchronous repaint of the shown canvas with nothing
//   changed.
// - BM_SelectItem: an item selected, until the canvas shows its outline.
// The figures of a version are to be read beside those of the one before it,
// built from the same file in the same run.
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

#include <ctime>
#include <memory>

using namespace pixmoor;

namespace {

constexpr int64_t side = 256;
constexpr size_t itemCount = size_t(1) << 20;

enum Layout : int64_t { stacked, spread, shuffled };

Project itemsProject(int64_t layout)
{
    ProjectPart tiles;
    tiles.name = "Tiles";
    tiles.document = PixelDocument::blank(TargetMode::tiles4, 128, 64, false);
    std::vector<uint8_t> pixels(tiles.document.pixels().size());
    for (size_t index = 0; index < pixels.size(); ++index)
        pixels[index] = uint8_t((index * 7 + index / 128) % 16);
    tiles.document.setPixels(SharedBytes(std::move(pixels)));
    ProjectMap map("World", side, side, "Tiles", std::nullopt);
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, side, side);
    std::vector<MapItem> items(itemCount);
    uint32_t random = 1;
    for (size_t i = 0; i < itemCount; ++i) {
        random = random * 1664525u + 1013904223u;
        items[i].graphic = layout == shuffled ? int64_t(random >> 25) : 1;
        items[i].x = layout == spread ? int64_t(i % 1024) * 2 : 8;
        items[i].y = layout == spread ? int64_t(i / 1024) * 2 : 8;
    }
    map.layers[1].items = MapItemList(std::move(items));
    return *Project::fromParts({ tiles }, { std::move(map) });
}

double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Canvas {
    explicit Canvas(int64_t layout)
        : document(itemsProject(layout))
        , maps(document)
        , model(maps, document.mapIDs().front())
    {
        model.setActiveLayer(1);
    }
    // The points of the middle of the item at map pixel (8, 8).
    QRect probe() const
    {
        const int at = MapCanvas::inset + int(12 * model.scale());
        return QRect(at, at, 2, 2);
    }
    ArtworkDocument document;
    ArtworkMapDocument maps;
    MapEditorModel model;
    std::unique_ptr<MapCanvas> canvas;

    void show()
    {
        canvas = std::make_unique<MapCanvas>(model);
        canvas->resize(1000, 700);
        canvas->show();
        QCoreApplication::processEvents();
    }
    // The points of the item at map pixel (8, 8) with its outline.
    QRect outline() const
    {
        const int at = MapCanvas::inset + int(8 * model.scale());
        const int size = int(8 * model.scale());
        return QRect(at - 2, at - 2, size + 4, size + 4);
    }
    QImage probed(QRect points) const { return canvas->surface()->grab(points).toImage(); }
    QImage probed() const { return probed(probe()); }
    // Until the points differ from `before`: events handled, a millisecond's
    // sleep between looks.
    void until(const QImage& before, std::optional<QRect> points = std::nullopt) const
    {
        QElapsedTimer ceiling;
        ceiling.start();
        while (probed(points.value_or(probe())) == before && ceiling.elapsed() < 600000) {
            QThread::msleep(1);
            QCoreApplication::processEvents();
        }
    }
};

// The probe's points where the map shows no item.
QImage bare()
{
    bench::application();
    ProjectMap map("World", side, side, "Tiles", std::nullopt);
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, side, side);
    ProjectPart tiles;
    tiles.name = "Tiles";
    tiles.document = PixelDocument::blank(TargetMode::tiles4, 128, 64, false);
    ArtworkDocument document(*Project::fromParts({ tiles }, { std::move(map) }));
    ArtworkMapDocument maps(document);
    MapEditorModel model(maps, document.mapIDs().front());
    MapCanvas canvas(model);
    canvas.resize(1000, 700);
    canvas.show();
    QCoreApplication::processEvents();
    const int at = MapCanvas::inset + int(12 * model.scale());
    return canvas.surface()->grab(QRect(at, at, 2, 2)).toImage();
}

void BM_ShowItems(benchmark::State& state)
{
    bench::application();
    const QImage empty = bare();
    Canvas fixture(state.range(0));
    double gui = 0, wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double start = threadMilliseconds();
        fixture.show();
        fixture.until(empty);
        // The repaint the item's arrival asked for, if any.
        QCoreApplication::processEvents();
        gui += threadMilliseconds() - start;
        wall += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        fixture.canvas.reset();
        state.ResumeTiming();
    }
    state.counters["gui_ms"] = gui / double(state.iterations());
    state.counters["wall_ms"] = wall / double(state.iterations());
}
BENCHMARK(BM_ShowItems)->Arg(stacked)->Arg(spread)->Arg(shuffled)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ItemsFrame(benchmark::State& state)
{
    bench::application();
    const QImage empty = bare();
    Canvas fixture(state.range(0));
    fixture.show();
    fixture.until(empty);
    for (auto _ : state)
        fixture.canvas->surface()->repaint();
}
BENCHMARK(BM_ItemsFrame)->Arg(stacked)->Arg(spread)->Arg(shuffled)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectItem(benchmark::State& state)
{
    bench::application();
    const QImage empty = bare();
    Canvas fixture(state.range(0));
    fixture.show();
    fixture.until(empty);
    double gui = 0;
    int64_t round = 0;
    for (auto _ : state) {
        const QImage before = fixture.probed(fixture.outline());
        const double start = threadMilliseconds();
        // The last item at map pixel (8, 8), then none.
        fixture.model.setSelectedItem(round++ % 2 == 0
                ? std::optional<int64_t>(state.range(0) == spread ? 4 * 1024 + 4 : int64_t(itemCount) - 1)
                : std::nullopt);
        fixture.canvas->refresh();
        fixture.until(before, fixture.outline());
        gui += threadMilliseconds() - start;
    }
    state.counters["gui_ms"] = gui / double(state.iterations());
}
BENCHMARK(BM_SelectItem)->Arg(stacked)->Arg(spread)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
