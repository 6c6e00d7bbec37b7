// Map editing on a 1024 × 1024 map in a project of 20 parts (screens, sprite
// and tile sets): a stamp drag over 200 cells, each move storing the map back
// into the document, and the history that 100 such drags leave behind.
//
// Figures beside their baselines from the same run:
// - BM_StampDragChanged: one dragChanged of the drag, beside BM_MapCopy (one
//   plain copy of the map) and BM_StampOnly (the stamp alone on a map held here).
// - BM_HundredSteps: history_MiB, the heap that 100 "Map Edit" steps on the
//   window's stack hold, beside map_MiB (one map's cells) and project_MiB (the
//   pixel bytes of the 20 parts, which the steps share rather than copy).
// - BM_FillUndoRedo: a flood fill of the whole 1024 × 1024 map through the
//   model, its undo and its redo on the window's stack (fill_ms, undo_ms,
//   redo_ms), beside BM_CopyMapCells (one plain copy of the map's cells as a
//   vector) and BM_FillCellsOnly (the flood fill alone, on a map whose cells
//   a kept history shares as the model's does).
//   fill_ms includes the snapshot the step keeps.

#include "../tests/editor/MapEditorTestSupport.hpp"
#include "QtApplication.hpp"
#include "MapBenchSupport.hpp"

#include "maps/MapPainting.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <malloc.h>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

constexpr int64_t side = 1024;
constexpr int64_t dragCells = 200;
constexpr double mebibyte = 1024.0 * 1024.0;

Project twentyPartProject()
{
    std::vector<ProjectPart> parts;
    parts.push_back(support::part("Tiles", TargetMode::tiles4));
    parts.push_back(support::part("Sprites", TargetMode::sprites8));
    for (int index = 0; parts.size() < 20; ++index)
        parts.push_back(
            support::part("Screen " + std::to_string(index), index % 2 ? TargetMode::next320 : TargetMode::spectrum));
    ProjectMap map("World", side, side, "Tiles", "Sprites");
    return *Project::fromParts(std::move(parts), { std::move(map) });
}

double projectPixelMiB(const Project& project)
{
    double bytes = 0;
    for (const auto& part : project.parts())
        for (const auto& asset : part.document.assets)
            for (const auto& frame : asset.frames)
                bytes += double(frame.pixels.size() + frame.attributes.size());
    return bytes / mebibyte;
}

double mapMiB(const ProjectMap& map)
{
    double bytes = 0;
    for (const auto& layer : map.layers)
        if (layer.cells)
            bytes += double(layer.cells->size() * sizeof(std::optional<TileEntry>));
    return bytes / mebibyte;
}

// One stamp drag of 200 cells along a diagonal band starting at `offset`.
void stampDrag(MapEditorModel& model, int64_t offset)
{
    model.dragBegan(offset % side, 0);
    for (int64_t step = 1; step < dragCells; ++step)
        model.dragChanged((offset + step) % side, step);
    model.dragEnded((offset + dragCells - 1) % side, dragCells - 1);
}

void BM_MapCopy(benchmark::State& state)
{
    const ProjectMap map = twentyPartProject().maps().front();
    for (auto _ : state) {
        ProjectMap copy = map;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_MapCopy)->Unit(benchmark::kMillisecond);

void BM_StampOnly(benchmark::State& state)
{
    ProjectMap map = twentyPartProject().maps().front();
    const TileBrush brush(tile(3));
    int64_t cell = 0;
    for (auto _ : state) {
        stamp(map, brush, 0, cell % side, cell % dragCells);
        ++cell;
    }
}
BENCHMARK(BM_StampOnly);

void BM_StampDragChanged(benchmark::State& state)
{
    bench::applicationOf<QCoreApplication>();
    MemoryMapDocument document(twentyPartProject());
    QUndoStack stack;
    MapEditorModel model(document, document.mapIDs.front());
    model.setUndoManager(new QUndoStackManager(&stack));
    int64_t cell = 0;
    model.dragBegan(0, 0);
    for (auto _ : state) {
        ++cell;
        model.dragChanged(cell % side, cell % dragCells);
    }
    model.dragEnded(0, 0);
}
BENCHMARK(BM_StampDragChanged)->Unit(benchmark::kMillisecond);

void BM_CopyMapCells(benchmark::State& state)
{
    bench::copyMapCells(state, twentyPartProject().maps().front());
}
BENCHMARK(BM_CopyMapCells)->Unit(benchmark::kMillisecond);

void BM_FillCellsOnly(benchmark::State& state)
{
    // The map as the model's fill finds it: its cells shared with the steps
    // the history keeps (each round's map before its fill stays, as an undo
    // step does), so that the fill writes what the model's fill writes.
    ProjectMap map = twentyPartProject().maps().front();
    std::vector<ProjectMap> history;
    int64_t round = 0;
    for (auto _ : state) {
        history.push_back(map);
        floodFill(map, 0, 5, 5, TileBrush(tile(1 + round++ % 2)));
        benchmark::DoNotOptimize(map);
    }
    state.counters["steps"] = double(history.size());
}
BENCHMARK(BM_FillCellsOnly)->Unit(benchmark::kMillisecond);

void BM_FillUndoRedo(benchmark::State& state)
{
    bench::applicationOf<QCoreApplication>();
    MemoryMapDocument document(twentyPartProject());
    QUndoStack stack;
    MapEditorModel model(document, document.mapIDs.front());
    model.setUndoManager(new QUndoStackManager(&stack));
    // Every fill covers the whole map: the first turns it from empty to tile
    // 1, and each next one (after undo and redo) flips the tile.
    bench::fillUndoRedo(state, model, [](int64_t round) { return tile(1 + round % 2); }, [] {});
    state.counters["steps"] = double(stack.count());
}
BENCHMARK(BM_FillUndoRedo)->Unit(benchmark::kMillisecond);

void BM_HundredSteps(benchmark::State& state)
{
    bench::applicationOf<QCoreApplication>();
    for (auto _ : state) {
        MemoryMapDocument document(twentyPartProject());
        QUndoStack stack;
        MapEditorModel model(document, document.mapIDs.front());
        model.setUndoManager(new QUndoStackManager(&stack));
        const size_t heapBefore = mallinfo2().uordblks;
        for (int64_t drag = 0; drag < 100; ++drag) {
            model.setBrush(TileBrush(tile(1 + drag % 500)));
            stampDrag(model, drag * 7);
        }
        const size_t heapAfter = mallinfo2().uordblks;
        state.counters["steps"] = double(stack.count());
        state.counters["history_MiB"] = double(heapAfter - heapBefore) / mebibyte;
        state.counters["map_MiB"] = mapMiB(document.project().maps().front());
        state.counters["project_MiB"] = projectPixelMiB(document.project());
    }
}
BENCHMARK(BM_HundredSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
