// An honest values layer of 1024 × 1024 cells, painted with small values in
// rows of varying runs (2 bytes a cell), read and painted as the editor and
// the renderer do: every cell read one by one, the whole layer resolved,
// rectangles painted over it and a flood fill. Its form decides how a cell
// is read; these figures are the ones to set beside another build's. Each
// Wide figure is the same on the same layer with its values past 4 bytes
// (8 bytes a cell and which are painted).
//
// Figures beside their baseline from the same run:
// - BM_ReadEachValue, BM_ResolveValues: beside BM_PlainPass, one pass adding
//   up a plain vector of the layer's values.
// - BM_PaintRectangles, BM_FloodFillValues: painting on a layer whose leaves
//   a kept copy shares (an undo step), so that each paint writes what the
//   editor's paint writes.
#include "maps/ProjectMap.hpp"
#include "maps/ValueLayers.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <vector>

using namespace pixmoor;

namespace {

constexpr int64_t side = 1024;

constexpr int64_t wideScale = int64_t(1) << 33;

// The layer, its values times `scale`.
ProjectMap paintedMapOf(int64_t scale)
{
    ProjectMap made("M", side, side, std::nullopt, std::nullopt);
    made.layers.emplace_back("V", MapLayer::Kind::values, side, side);
    for (int64_t row = 0; row < side; ++row)
        for (int64_t column = 0; column < side; column += 1 + (row + column) % 37)
            paintValue(
                made, ((row * 7 + column) % 2000 - 1000) * scale, 1, { column, row, 1 + (row + column) % 37, 1 });
    return made;
}

const ProjectMap& paintedMap()
{
    static const ProjectMap map = paintedMapOf(1);
    return map;
}

const ProjectMap& wideMap()
{
    static const ProjectMap map = paintedMapOf(wideScale);
    return map;
}

void BM_PlainPass(benchmark::State& state)
{
    const std::vector<int64_t> values = *resolvedValues(paintedMap(), 1, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(std::accumulate(values.begin(), values.end(), int64_t(0)));
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond);

void readEachValue(benchmark::State& state, const ProjectMap& map)
{
    const MapValueList& values = *map.layers[1].values;
    for (auto _ : state) {
        int64_t sum = 0;
        for (size_t i = 0; i < values.size(); ++i)
            sum += values[i].value_or(0);
        benchmark::DoNotOptimize(sum);
    }
}

void resolveValues(benchmark::State& state, const ProjectMap& map)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(resolvedValues(map, 1, {}));
}

void paintRectangles(benchmark::State& state, const ProjectMap& painted, int64_t scale)
{
    ProjectMap map = painted;
    int64_t round = 0;
    for (auto _ : state) {
        const ProjectMap kept = map;
        for (int64_t i = 0; i < 256; ++i)
            paintValue(map, round % 500 * scale, 1, { (i * 61 + round) % side, (i * 37) % side, 48, 3 });
        ++round;
        benchmark::DoNotOptimize(map);
    }
}

void floodFillValues(benchmark::State& state, const ProjectMap& painted, int64_t scale)
{
    ProjectMap map = painted;
    int64_t round = 0;
    for (auto _ : state) {
        const ProjectMap kept = map;
        floodFillValue(map, (5000 + round % 2) * scale, 1, 0, 0, {});
        ++round;
        benchmark::DoNotOptimize(map);
    }
}

void BM_ReadEachValue(benchmark::State& state)
{
    readEachValue(state, paintedMap());
}
BENCHMARK(BM_ReadEachValue)->Unit(benchmark::kMillisecond);

void BM_ResolveValues(benchmark::State& state)
{
    resolveValues(state, paintedMap());
}
BENCHMARK(BM_ResolveValues)->Unit(benchmark::kMillisecond);

void BM_PaintRectangles(benchmark::State& state)
{
    paintRectangles(state, paintedMap(), 1);
}
BENCHMARK(BM_PaintRectangles)->Unit(benchmark::kMillisecond);

void BM_FloodFillValues(benchmark::State& state)
{
    floodFillValues(state, paintedMap(), 1);
}
BENCHMARK(BM_FloodFillValues)->Unit(benchmark::kMillisecond);

void BM_ReadEachValueWide(benchmark::State& state)
{
    readEachValue(state, wideMap());
}
BENCHMARK(BM_ReadEachValueWide)->Unit(benchmark::kMillisecond);

void BM_ResolveValuesWide(benchmark::State& state)
{
    resolveValues(state, wideMap());
}
BENCHMARK(BM_ResolveValuesWide)->Unit(benchmark::kMillisecond);

void BM_PaintRectanglesWide(benchmark::State& state)
{
    paintRectangles(state, wideMap(), wideScale);
}
BENCHMARK(BM_PaintRectanglesWide)->Unit(benchmark::kMillisecond);

void BM_FloodFillValuesWide(benchmark::State& state)
{
    floodFillValues(state, wideMap(), wideScale);
}
BENCHMARK(BM_FloodFillValuesWide)->Unit(benchmark::kMillisecond);

} // namespace
