// Whole-canvas fills of a 4096 × 4096 next320 canvas, each beside its
// baseline in the same run: a memset of the same bytes, in memory written
// before (BM_MemsetTouchedMemory/16777216). The anchors of fresh memory of
// the same size follow it, and BM_CompareAndStorePass, a plain pass that reads
// each byte, compares it with the target and stores the new colour (what a
// fill must at least do per pixel, but no baseline: it is several times a
// memset). A fill walks the flood region in row runs over a byte mask and
// allocates about one byte per pixel (the mask), never lists of points.
#include "document/PixelDocument.hpp"
#include "paint/Fill.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"

#include "CountingAllocator.hpp"
#include "FreshMemory.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts the bytes the program allocates, to show a fill's memory per pixel.
using counting_allocator::bytes;

using namespace pixmoor;

namespace {

constexpr int64_t side = 4096;
constexpr int64_t pixelCount = side * side;

void perPixelBytes(benchmark::State& state, int64_t before)
{
    state.counters["alloc_bytes_per_pixel"] = double(bytes.load() - before) / double(state.iterations() * pixelCount);
}

// A solid flood fill of the whole canvas; the colour alternates so that every
// fill covers the whole canvas again.
void BM_SolidFill(benchmark::State& state)
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, side, side, false);
    PaintSettings settings;
    const FillSettings fill;
    const int64_t before = bytes.load();
    uint8_t colour = 1;
    for (auto _ : state) {
        settings.index = colour;
        pixmoor::fill(document, { 0, 0 }, settings, fill);
        colour = colour == 1 ? 2 : 1;
        benchmark::DoNotOptimize(document.pixels().data());
    }
    perPixelBytes(state, before);
}
BENCHMARK(BM_SolidFill)->Unit(benchmark::kMillisecond);

// A horizontal gradient (nearest palette colours) over the whole blank canvas.
void BM_GradientFill(benchmark::State& state)
{
    PaintSettings settings;
    settings.index = 0xE3;
    FillSettings fill;
    fill.style = FillStyle::gradient;
    fill.backgroundIndex = 0x1C;
    int64_t allocated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PixelDocument document = PixelDocument::blank(TargetMode::next320, side, side, false);
        const int64_t before = bytes.load();
        state.ResumeTiming();
        pixmoor::fill(document, { 0, 0 }, settings, fill);
        benchmark::DoNotOptimize(document.pixels().data());
        state.PauseTiming();
        allocated += bytes.load() - before;
        state.ResumeTiming();
    }
    state.counters["alloc_bytes_per_pixel"] = double(allocated) / double(state.iterations() * pixelCount);
}
BENCHMARK(BM_GradientFill)->Unit(benchmark::kMillisecond);

// Baseline: a memset of the same bytes, written before; then the anchors of fresh memory.
BENCHMARK(BM_MemsetTouchedMemory)->Arg(pixelCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetFreshMemory)->Arg(pixelCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetFreshHugePages)->Arg(pixelCount)->Unit(benchmark::kMillisecond);

// Not a baseline: a compare-and-store pass over the same bytes.
void BM_CompareAndStorePass(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(pixelCount), 0);
    uint8_t target = 0, colour = 1;
    for (auto _ : state) {
        for (uint8_t& p : pixels)
            if (p == target)
                p = colour;
        std::swap(target, colour);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CompareAndStorePass)->Unit(benchmark::kMillisecond);

} // namespace
