// A freehand stroke with a large round brush and 16 radial copies, timed per
// stamp, beside plain byte writes of the same pixels in the same run. The
// stroke should cost a small multiple of the plain writes (the extra is the
// rotation arithmetic and the hole filling of each copy), and allocate only a
// constant few times per stamp, never per pixel.
// The counting operator new below is malloc-based; GCC cannot see that and
// warns that every delete frees memory from a "mismatched" allocator.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "document/PixelDocument.hpp"
#include "paint/BrushFootprint.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// Counts every allocation of the program, to show that painting does not allocate per pixel.
static std::atomic<int64_t> allocations { 0 };

void* operator new(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

using namespace pixmoor;

namespace {

constexpr int64_t canvasSide = 4096;
constexpr int64_t stampCount = 500;
constexpr int64_t brushSize = 32;

// 500 stamp points of a vertical stroke 1000 pixels right of the centre, so
// that every copy lies on the canvas.
std::vector<PixelPoint> strokePoints()
{
    auto points = linePoints({ 3048, 1800 }, { 3048, 1800 + stampCount - 1 }, 1);
    points.resize(stampCount);
    return points;
}

PaintSettings strokeSettings(int64_t copies)
{
    PaintSettings settings;
    settings.index = 0x5A;
    settings.brushSize = brushSize;
    settings.roundBrush = true;
    if (copies > 1) {
        settings.symmetry.mode = SymmetryMode::radial;
        settings.symmetry.segments = copies;
    }
    return settings;
}

void perStampCounters(benchmark::State& state, int64_t allocationsBefore, int64_t pixelWrites)
{
    state.counters["per_stamp"] = benchmark::Counter(
        double(stampCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["writes_per_stamp"] = double(pixelWrites) / double(stampCount);
    state.counters["allocs_per_stamp"]
        = double(allocations.load() - allocationsBefore) / double(state.iterations() * stampCount);
}

// The stroke through paint(); Arg = number of copies (1: no symmetry).
void BM_PaintStroke(benchmark::State& state)
{
    const int64_t copies = state.range(0);
    PixelDocument document = PixelDocument::blank(TargetMode::next320, canvasSide, canvasSide, false);
    const auto points = strokePoints();
    const PaintSettings settings = strokeSettings(copies);
    paint(document, points[0], settings); // detach once, outside the timing
    const int64_t before = allocations.load();
    for (auto _ : state) {
        for (size_t k = 0; k < points.size(); ++k)
            paint(document, points[k], settings, int64_t(k), k ? std::optional(points[k - 1]) : std::nullopt);
        benchmark::DoNotOptimize(document.pixels().data());
    }
    const int64_t footprint = int64_t(BrushFootprint::offsets(brushSize, true).size());
    perStampCounters(state, before, footprint * copies * stampCount);
}
BENCHMARK(BM_PaintStroke)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// Baseline: the same number of pixel bytes stored directly, footprint by
// footprint around each copy's (precomputed) centre.
void BM_PlainWrites(benchmark::State& state)
{
    const int64_t copies = state.range(0);
    std::vector<uint8_t> pixels(size_t(canvasSide * canvasSide), 0);
    const auto points = strokePoints();
    const auto footprint = BrushFootprint::offsets(brushSize, true);
    const SymmetrySettings symmetry = strokeSettings(copies).symmetry;
    const CanvasFormat format(TargetMode::next320, canvasSide, canvasSide, false);
    std::vector<std::vector<PixelPoint>> centres;
    for (PixelPoint p : points)
        centres.push_back(symmetry.points(p, format));
    const int64_t before = allocations.load();
    for (auto _ : state) {
        for (const auto& stamp : centres)
            for (PixelPoint c : stamp)
                for (PixelPoint o : footprint)
                    pixels[size_t((c.y + o.y) * canvasSide + c.x + o.x)] = 0x5A;
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    perStampCounters(state, before, int64_t(footprint.size()) * copies * stampCount);
}
BENCHMARK(BM_PlainWrites)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
