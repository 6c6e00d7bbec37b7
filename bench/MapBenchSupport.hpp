#pragma once

// What the map benchmarks share: fill, undo and redo timed through a map
// model, the baseline of one plain copy of a map layer's cells, and the
// process's resident peak.
#include "maps/ProjectMap.hpp"
#include "maps/TileBrush.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include <optional>
#include <string>
#include <vector>

namespace pixmoor::bench {

// One plain copy of the first layer's cells as a vector per iteration: what
// an edit that copies the whole map would cost at the least.
inline void copyMapCells(benchmark::State& state, const ProjectMap& map)
{
    const std::vector<std::optional<TileEntry>> cells = map.layers.front().cells->vector();
    for (auto _ : state) {
        std::vector<std::optional<TileEntry>> copy = cells;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

// Rounds of a flood fill at cell (5, 5) with a map model's fill tool, its undo
// and its redo, each followed by shown() (what makes the step seen: nothing
// for a model alone), as the counters fill_ms, undo_ms and redo_ms. Each
// round's fill paints tile brush(round) over what the last round left.
template <class Model, class Brush, class Shown>
void fillUndoRedo(benchmark::State& state, Model& model, Brush brush, Shown shown)
{
    model.setTool(Model::Tool::fill);
    using Clock = std::chrono::steady_clock;
    const auto milliseconds = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double fill = 0, undo = 0, redo = 0;
    int64_t round = 0;
    for (auto _ : state) {
        model.setBrush(TileBrush(brush(round++)));
        const auto start = Clock::now();
        model.dragBegan(5, 5);
        model.dragEnded(5, 5);
        shown();
        const auto filled = Clock::now();
        model.undo();
        shown();
        const auto undone = Clock::now();
        model.redo();
        shown();
        const auto redone = Clock::now();
        fill += milliseconds(filled - start);
        undo += milliseconds(undone - filled);
        redo += milliseconds(redone - undone);
    }
    const double rounds = double(state.iterations());
    state.counters["fill_ms"] = fill / rounds;
    state.counters["undo_ms"] = undo / rounds;
    state.counters["redo_ms"] = redo / rounds;
}

// The map item `index` of the honest item maps (map_open_bench's and
// map_save_bench's): named and numbered apart, on a grid of 2048 columns, with
// one property.
inline MapItem benchItem(int64_t index)
{
    return { "Item " + std::to_string(index), "enemy", index % 256, index % 2048, index / 8,
        { { "hp", std::to_string(index % 10) } } };
}

// A side × side map of `layers` tiles layers painted as a user paints them:
// every fifth cell empty, odd layers mirroring some tiles and using palette
// offsets (map_open_bench's and map_save_bench's honest painted map).
inline ProjectMap paintedLayersMap(int layers, int64_t side = 1024)
{
    ProjectMap map("World", side, side, "Tiles", std::nullopt);
    map.layers.clear();
    for (int layer = 0; layer < layers; ++layer) {
        MapLayer made("Layer " + std::to_string(layer), MapLayer::Kind::tiles, side, side);
        for (int64_t cell = 0; cell < side * side; ++cell) {
            if (cell % 5 == 0)
                continue;
            const int64_t tile = (cell * 7 + layer * 13) % 256;
            const bool flagged = layer % 2 == 1 && cell % 3 == 0;
            (*made.cells)[size_t(cell)] = TileEntry::make(tile, flagged ? cell % 16 : 0, flagged, false);
        }
        map.layers.push_back(std::move(made));
    }
    return map;
}

// The process's resident peak so far, in MiB.
inline double peakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace pixmoor::bench
