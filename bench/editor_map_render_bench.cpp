// The map editor's rendered picture of a 1024 × 1024-cell map of 8-pixel
// tiles (an 8192 × 8192 picture), every cell filled, as the canvas asks for it
// on every paint.
//
// Figures beside their baselines from the same run:
// - BM_RedrawUnchanged: renderedImage() with nothing changed since the last
//   paint (the document's change count answers), beside BM_Render, one
//   drawing of the map by the renderer alone.
// - BM_RedrawEqualMapStored: an equal map built apart stored in the map's
//   place (the count moved, so the map and tile document are compared by
//   value and the picture kept), beside BM_MapCompare, one comparison of two
//   equal maps that share nothing.
// - BM_RenderAfterOneCell: one cell changed and stored, then renderedImage(),
//   beside BM_Render.

#include "../tests/editor/MapEditorTestSupport.hpp"
#include "QtApplication.hpp"

#include "maps/MapRenderer.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

constexpr int64_t side = 1024;

Project filledProject()
{
    ProjectPart tiles = support::part("Tiles", TargetMode::tiles4, 128, 64, false);
    std::vector<uint8_t> pixels(tiles.document.pixels().size());
    for (size_t index = 0; index < pixels.size(); ++index)
        pixels[index] = uint8_t(index * 5 % 16);
    tiles.document.setPixels(SharedBytes(std::move(pixels)));
    ProjectMap map("World", side, side, "Tiles", std::nullopt);
    for (int64_t row = 0; row < side; ++row)
        for (int64_t column = 0; column < side; ++column)
            map.setEntry(tile((column + row * 3) % 128), 0, column, row);
    return *Project::fromParts({ tiles }, { std::move(map) });
}

void BM_Render(benchmark::State& state)
{
    const Project project = filledProject();
    for (auto _ : state) {
        auto bytes = MapRenderer::rgba(project.maps().front(), project.parts().front().document, std::nullopt);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);

void BM_MapCompare(benchmark::State& state)
{
    // Built apart, so that no leaf of cells is shared.
    const Project project = filledProject();
    const Project other = filledProject();
    const ProjectMap& map = project.maps().front();
    const ProjectMap& copy = other.maps().front();
    if (map.layers.front().cells->sharesLeafWith(*copy.layers.front().cells, 0))
        state.SkipWithError("the maps share their cells");
    for (auto _ : state) {
        const bool equal = map == copy;
        if (!equal)
            state.SkipWithError("the maps differ");
        benchmark::DoNotOptimize(equal);
    }
}
BENCHMARK(BM_MapCompare)->Unit(benchmark::kMicrosecond);

void BM_RedrawUnchanged(benchmark::State& state)
{
    bench::applicationOf<QCoreApplication>();
    MemoryMapDocument document(filledProject());
    MapEditorModel model(document, document.mapIDs.front());
    const qint64 key = model.renderedImage().cacheKey();
    for (auto _ : state) {
        const QImage image = model.renderedImage();
        if (image.cacheKey() != key)
            state.SkipWithError("the picture was drawn again");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RedrawUnchanged)->Unit(benchmark::kMicrosecond);

void BM_RedrawEqualMapStored(benchmark::State& state)
{
    bench::applicationOf<QCoreApplication>();
    MemoryMapDocument document(filledProject());
    MapEditorModel model(document, document.mapIDs.front());
    const qint64 key = model.renderedImage().cacheKey();
    // Two maps equal to the shown one, each built apart from it and from the
    // other, stored in turn: every store brings cells the picture's map does
    // not share.
    const ProjectMap maps[2] = { filledProject().maps().front(), filledProject().maps().front() };
    int64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        document.setMap(maps[round++ % 2], model.id());
        state.ResumeTiming();
        const QImage image = model.renderedImage();
        if (image.cacheKey() != key)
            state.SkipWithError("the picture was drawn again");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RedrawEqualMapStored)->Unit(benchmark::kMicrosecond);

void BM_RenderAfterOneCell(benchmark::State& state)
{
    bench::applicationOf<QCoreApplication>();
    MemoryMapDocument document(filledProject());
    MapEditorModel model(document, document.mapIDs.front());
    model.renderedImage();
    ProjectMap map = *model.map();
    int64_t step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++step;
        map.setEntry(tile((step + 1) % 128), 0, step % side, step / side % side);
        document.setMap(map, model.id());
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.renderedImage());
    }
}
BENCHMARK(BM_RenderAfterOneCell)->Unit(benchmark::kMillisecond);

} // namespace
