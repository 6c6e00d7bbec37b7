// Placing an item with the map editor in a project of ten maps, each an
// objects layer of 100,000 items (a million items together, within the
// project's count of 1 Mi): the placement is checked against the counts of
// layers, items and item properties of all maps together.
//
// Figures beside their baseline from the same run:
// - BM_PlaceItemAmongTenMaps: one click of the stamp tool that adds an item
//   to the first map, through the model onto the window's undo stack, beside
//   BM_PlaceItemInOneMap (the same click in a project of that one map, whose
//   check has no other map to count) and BM_CopyItems (one copy of a
//   layer's 100,000 items, which the placement makes since the undo step
//   keeps the list it changes).
// Each click is undone outside the timing, so every click meets the same maps.

#include "../tests/editor/MapEditorTestSupport.hpp"
#include "QtApplication.hpp"

#include "maps/LayerOperations.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

constexpr int64_t itemsAMap = 100'000;

ProjectMap mapOfItems(std::string name)
{
    ProjectMap map(std::move(name), 64, 64, "Tiles", "Sprites");
    map.layers.emplace_back("Objects", MapLayer::Kind::objects, 64, 64);
    std::vector<MapItem> items(itemsAMap);
    for (int64_t i = 0; i < itemsAMap; ++i) {
        items[size_t(i)].name = "Object " + std::to_string(i + 1);
        items[size_t(i)].x = i % 512;
        items[size_t(i)].y = i / 512;
    }
    map.layers[1].items = MapItemList(std::move(items));
    return map;
}

Project projectOfMaps(int count)
{
    std::vector<ProjectMap> maps;
    for (int i = 0; i < count; ++i)
        maps.push_back(mapOfItems("Map " + std::to_string(i + 1)));
    return *Project::fromParts(
        { support::part("Tiles", TargetMode::tiles4), support::part("Sprites", TargetMode::sprites8) },
        std::move(maps));
}

void placeItems(benchmark::State& state, int maps)
{
    bench::applicationOf<QCoreApplication>();
    MemoryMapDocument document(projectOfMaps(maps));
    QUndoStack stack;
    MapEditorModel model(document, document.mapIDs.front());
    model.setUndoManager(new QUndoStackManager(&stack));
    model.setActiveLayer(1);
    model.setTool(MapEditorModel::Tool::stamp);
    const size_t before = document.project().maps().front().layers[1].items->size();
    for (auto _ : state) {
        model.setPointer({ 40, 40 });
        model.dragBegan(5, 5);
        model.dragEnded(5, 5);
        state.PauseTiming();
        if (document.project().maps().front().layers[1].items->size() != before + 1) {
            state.SkipWithError("no item placed");
            break;
        }
        stack.undo();
        state.ResumeTiming();
    }
}

void BM_PlaceItemAmongTenMaps(benchmark::State& state)
{
    placeItems(state, 10);
}
BENCHMARK(BM_PlaceItemAmongTenMaps)->Unit(benchmark::kMillisecond);

void BM_PlaceItemInOneMap(benchmark::State& state)
{
    placeItems(state, 1);
}
BENCHMARK(BM_PlaceItemInOneMap)->Unit(benchmark::kMillisecond);

void BM_CopyItems(benchmark::State& state)
{
    const ProjectMap map = mapOfItems("Map");
    for (auto _ : state) {
        const MapItemList& items = *map.layers[1].items;
        std::vector<MapItem> copy(items.begin(), items.end());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyItems)->Unit(benchmark::kMillisecond);

} // namespace
