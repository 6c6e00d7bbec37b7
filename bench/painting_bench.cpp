// A freehand stroke with a large round brush and 16 radial copies, timed per
// stamp, beside plain byte writes of the same pixels in the same run. The
// stroke should cost a small multiple of the plain writes (the extra is the
// rotation arithmetic and the hole filling of each copy), and allocate only a
// constant few times per stamp, never per pixel.
#include "document/PixelDocument.hpp"
#include "paint/BrushFootprint.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"

#include "CountingAllocator.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

// Counts every allocation of the program, to show that painting does not allocate per pixel.
using counting_allocator::allocations;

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

// Paints the stroke with the settings, timed, and counts per stamp.
void measureStroke(benchmark::State& state, const PaintSettings& settings, int64_t copies)
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, canvasSide, canvasSide, false);
    const auto points = strokePoints();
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

// The stroke through paint(); Arg = number of copies (1: no symmetry).
void BM_PaintStroke(benchmark::State& state)
{
    measureStroke(state, strokeSettings(state.range(0)), state.range(0));
}
BENCHMARK(BM_PaintStroke)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// The same stroke about a centre off the pixel grid (but not at a quarter or
// a half, where turned-back positions fall between pixels), where no
// rotation's copies are the half-turned reflection of another's, so that every
// one is worked out; Arg = number of copies.
void BM_PaintStrokeOffGrid(benchmark::State& state)
{
    PaintSettings settings = strokeSettings(state.range(0));
    settings.symmetry.centreX = double(canvasSide) * 0.5 - 0.2;
    settings.symmetry.centreY = double(canvasSide) * 0.5 - 0.4;
    measureStroke(state, settings, state.range(0));
}
BENCHMARK(BM_PaintStrokeOffGrid)->Arg(16)->Unit(benchmark::kMillisecond);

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

// The painting modes that read colours, against matte, with the same stroke:
// a size-32 round brush with six radial copies over a canvas of random
// colours. Arg: 0 matte, 1 shade along a ramp of all 256 colours, 2 blend
// without ramps, 3 blend within that full ramp. The ramp's candidates are
// worked out once per stamp, so the ramp costs little beside its absence.
void BM_ModeStroke(benchmark::State& state)
{
    constexpr int64_t side = 1024, stamps = 40;
    PixelDocument document = PixelDocument::blank(TargetMode::next320, side, side, false);
    std::mt19937 random(7);
    for (size_t i = 0; i < size_t(side * side); ++i)
        document.frame().pixels.set(i, uint8_t(random()));
    PaintSettings settings;
    settings.index = 0x20;
    settings.brushSize = brushSize;
    settings.roundBrush = true;
    settings.symmetry.mode = SymmetryMode::radial;
    const int64_t variant = state.range(0);
    settings.paintMode = variant == 0 ? BrushPaintMode::matte
        : variant == 1                ? BrushPaintMode::shade
                                      : BrushPaintMode::blend;
    if (variant == 1 || variant == 3)
        settings.colourRamps[0] = ColourRamp(0, 255, true);
    auto points = linePoints({ 700, 400 }, { 700, 400 + stamps - 1 }, 1);
    const int64_t before = allocations.load();
    for (auto _ : state) {
        for (size_t k = 0; k < points.size(); ++k)
            paint(document, points[k], settings, int64_t(k), k ? std::optional(points[k - 1]) : std::nullopt);
        benchmark::DoNotOptimize(document.pixels().data());
    }
    state.counters["per_stamp"] = benchmark::Counter(
        double(stamps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_stamp"] = double(allocations.load() - before) / double(state.iterations() * stamps);
}
BENCHMARK(BM_ModeStroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
