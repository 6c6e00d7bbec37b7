// The map renderer on maps of 64 × 64, 256 × 256 and 1024 × 1024 cells, with
// 8-pixel (tiles4) and 16-pixel (sprites8) patterns and 1 or 4 tiles layers
// (the upper three dimmed). Beside each figure, its baseline: the same picture
// allocated and filled one plain byte copy per pixel and layer, without
// orientation, palette or blending. "s/cell" is the time per map cell and
// layer; "image MiB" the picture the renderer allocates (its only allocation
// that grows with the map) and "peak MiB" the process's resident peak so far.
//
// BM_ShownItems: 1 Mi items of an objects layer gathered by place, and which
// of them a picture of the whole map at scale 1, drawn at full opacity,
// needs: /0 all on one cell of one graphic, /1 spread two pixels apart, /2
// all on one cell with graphics in no order. "s/item" is the time per item; beside it BM_ItemsPassed, one
// plain pass over the items reading each one's place.
#include "MapBenchSupport.hpp"

#include "document/PixelDocument.hpp"
#include "maps/MapItem.hpp"
#include "maps/MapRenderer.hpp"
#include "maps/ShownItems.hpp"
#include "maps/ProjectMap.hpp"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace pixmoor;

namespace {

PixelDocument tilePart(TargetMode mode)
{
    // 16 × 16 patterns of either size, with varied pixels.
    const int64_t side = mode.patternSize().value() * 16;
    PixelDocument document = PixelDocument::blank(mode, side, side, true);
    uint8_t* pixels = document.frame().pixels.mutableData();
    for (int64_t i = 0; i < side * side; ++i)
        pixels[i] = uint8_t((i * 7 + i / side) & (mode.storesNibbles() ? 15 : 255));
    document.transparentValue = 0;
    return document;
}

ProjectMap mapOf(int64_t side, int64_t layers)
{
    ProjectMap map("Bench", side, side, "T", std::nullopt);
    map.layers.clear();
    for (int64_t layer = 0; layer < layers; ++layer) {
        MapLayer tiles("L", MapLayer::Kind::tiles, side, side);
        for (size_t i = 0; i < tiles.cells->size(); ++i) {
            auto entry = TileEntry::make(int64_t((i * 31 + size_t(layer)) % 256), int64_t(i % 16)).value();
            entry.setOrientation(TileOrientation::allCases()[(i / 3) % 8]);
            (*tiles.cells)[i] = entry;
        }
        map.layers.push_back(std::move(tiles));
    }
    return map;
}

void counters(benchmark::State& state, int64_t side, int64_t layers, int64_t imageBytes)
{
    // Seconds per cell and layer (printed with an SI prefix: 91n is 91 ns).
    state.counters["s/cell"] = benchmark::Counter(double(side * side * layers) * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["image MiB"] = double(imageBytes) / (1024.0 * 1024.0);
    state.counters["peak MiB"] = bench::peakMiB();
}

TargetMode modeOf(int64_t cell)
{
    return cell == 8 ? TargetMode::tiles4 : TargetMode::sprites8;
}

void BM_Render(benchmark::State& state)
{
    const int64_t side = state.range(0), cell = state.range(1), layers = state.range(2);
    const PixelDocument tiles = tilePart(modeOf(cell));
    const ProjectMap map = mapOf(side, layers);
    int64_t bytes = 0;
    for (auto _ : state) {
        auto image = MapRenderer::rgba(map, tiles, layers > 1 ? std::optional<int64_t>(0) : std::nullopt);
        if (!image)
            state.SkipWithError("refused");
        bytes = int64_t(image->size());
        benchmark::DoNotOptimize(image->data());
    }
    counters(state, side, layers, bytes);
}

// The same picture filled by a plain copy of each pattern byte, layer by layer.
void BM_PlainFill(benchmark::State& state)
{
    const int64_t side = state.range(0), cell = state.range(1), layers = state.range(2);
    const PixelDocument tiles = tilePart(modeOf(cell));
    const uint8_t* source = tiles.pixels().data();
    const int64_t imageWidth = side * cell;
    int64_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> image(size_t(imageWidth * imageWidth * 4), 0);
        for (int64_t layer = 0; layer < layers; ++layer)
            for (int64_t y = 0; y < imageWidth; ++y) {
                uint8_t* out = image.data() + y * imageWidth * 4;
                for (int64_t x = 0; x < imageWidth; ++x)
                    out[x * 4] = source[(y % cell) * tiles.format.width + (x % cell)];
            }
        bytes = int64_t(image.size());
        benchmark::DoNotOptimize(image.data());
    }
    counters(state, side, layers, bytes);
}

void sizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({ "cells", "px", "layers" })->Unit(benchmark::kMillisecond);
    for (int64_t side : { 64, 256, 1024 })
        for (int64_t cell : { 8, 16 })
            for (int64_t layers : { 1, 4 })
                bench->Args({ side, cell, layers });
}

} // namespace

std::vector<MapItem> benchItems(int64_t layout)
{
    std::vector<MapItem> items(size_t(1) << 20);
    uint32_t random = 1;
    for (size_t i = 0; i < items.size(); ++i) {
        random = random * 1664525u + 1013904223u;
        items[i].graphic = layout == 2 ? int64_t(random >> 25) : 1;
        items[i].x = layout == 1 ? int64_t(i % 1024) * 2 : 8;
        items[i].y = layout == 1 ? int64_t(i / 1024) * 2 : 8;
    }
    return items;
}

void itemCounters(benchmark::State& state, size_t count)
{
    state.counters["s/item"] = benchmark::Counter(
        double(count) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The items of a 256 × 256 map gathered by place, and those a picture of
// the whole map at scale 1 needs.
void BM_ShownItems(benchmark::State& state)
{
    const std::vector<MapItem> items = benchItems(state.range(0));
    const ShownItems::Area map { 0, 0, 256 * 8, 256 * 8 };
    size_t drawn = 0;
    for (auto _ : state) {
        const auto grid = ShownItems::Grid::make(items, 8, map);
        const auto kept = ShownItems::shown(
            items, grid.meeting(map), map, ShownItems::Look { 8, 1, true, 256, std::nullopt });
        drawn = kept.size();
        benchmark::DoNotOptimize(kept.data());
    }
    itemCounters(state, items.size());
    state.counters["drawn"] = double(drawn);
}

void BM_ItemsPassed(benchmark::State& state)
{
    const std::vector<MapItem> items = benchItems(state.range(0));
    for (auto _ : state) {
        int64_t sum = 0;
        for (const MapItem& item : items)
            sum += item.x ^ item.y;
        benchmark::DoNotOptimize(sum);
    }
    itemCounters(state, items.size());
}

BENCHMARK(BM_Render)->Apply(sizes);
BENCHMARK(BM_PlainFill)->Apply(sizes);
BENCHMARK(BM_ShownItems)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsPassed)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
