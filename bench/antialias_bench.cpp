// Brush transforms and antialiased strokes, each beside a baseline of the same
// run:
// - rotating a 640 × 640 spectrum brush by 90 degrees (the largest box a
//   brush may have), beside a plain copy of
//   the same number of output pixels, byte by byte;
// - an antialiased stroke at the high level from corner to corner of a
//   4096 × 4096 canvas, beside the plain (whole-pixel) line over the same
//   points, and beside an antialiased stroke of a quarter of the length: its
//   cost follows the stroke's length, not the 16 million pixels of its box;
// - a resampling whose token is stopped while it runs, timed until it
//   returns, beside the whole resampling.
#include "document/PixelDocument.hpp"
#include "paint/BrushTransform.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/Resampler.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stop_token>

using namespace pixmoor;

namespace {

PixelBrush spectrumBrush()
{
    PixelBrush b;
    b.mode = TargetMode::spectrum;
    b.width = 640;
    b.height = 640;
    b.palette.assign(size_t(TargetMode(TargetMode::spectrum).colourCount()), NextColour(1, 2, 3));
    b.pixels.resize(640 * 640);
    for (size_t i = 0; i < b.pixels.size(); ++i)
        b.pixels[i] = uint8_t((i * 7 / 3 + i / 640) % 2);
    b.attributes.resize(80 * 80);
    for (size_t i = 0; i < b.attributes.size(); ++i)
        b.attributes[i] = uint8_t(i * 13 % 128);
    b.transparentIndex = 0;
    return b;
}

BrushTransform rotation()
{
    BrushTransform t;
    t.kind = BrushTransformKind::rotate;
    t.angle = 90;
    return t;
}

void BM_RotateSpectrumBrush640(benchmark::State& state)
{
    const PixelBrush brush = spectrumBrush();
    int64_t pixels = 0;
    for (auto _ : state) {
        auto result = transformed(brush, rotation());
        pixels = result ? result->width * result->height : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["outputPixels"] = double(pixels);
}
BENCHMARK(BM_RotateSpectrumBrush640)->Unit(benchmark::kMillisecond);

// Baseline: writing as many output bytes as the rotation makes, one at a time.
void BM_Baseline_CopyRotatedSizeBytes(benchmark::State& state)
{
    const PixelBrush brush = spectrumBrush();
    const auto result = transformed(brush, rotation());
    const size_t count = size_t(result->width * result->height);
    std::vector<uint8_t> out(count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i)
            out[i] = brush.pixels[i % brush.pixels.size()];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_CopyRotatedSizeBytes)->Unit(benchmark::kMillisecond);

PaintSettings strokeSettings(AntialiasLevel level)
{
    PaintSettings s;
    s.antialias = level;
    s.brushSize = 5;
    s.roundBrush = true;
    s.index = 200;
    return s;
}

// The stroke from (0, 0) to a point `range(0)` pixels down the diagonal.
void strokeOn4096(benchmark::State& state, AntialiasLevel level)
{
    const PixelDocument blank = PixelDocument::blank(TargetMode::next320, 4096, 4096, false);
    const PaintSettings settings = strokeSettings(level);
    const int64_t end = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        PixelDocument d = blank;
        state.ResumeTiming();
        line(d, { 0, 0 }, { end, end }, settings);
        benchmark::DoNotOptimize(d.pixels().data());
    }
    state.counters["length"] = double(end);
}

void BM_AntialiasedStrokeHigh(benchmark::State& state)
{
    strokeOn4096(state, AntialiasLevel::high);
}
BENCHMARK(BM_AntialiasedStrokeHigh)->Arg(1023)->Arg(4095)->Unit(benchmark::kMillisecond);

void BM_Baseline_PlainStroke(benchmark::State& state)
{
    strokeOn4096(state, AntialiasLevel::none);
}
BENCHMARK(BM_Baseline_PlainStroke)->Arg(4095)->Unit(benchmark::kMillisecond);

// Resampling of the spectrum brush through the general resampler.
std::optional<PixelBrush> resampleBrush(const PixelBrush& brush, std::stop_token stop)
{
    const BrushSampler mirror = [](double x, double y) {
        return std::optional(PixelPoint { 639 - int64_t(x), int64_t(y) });
    };
    return resampled(brush, 640, 640, { 320, 320 }, { 0, 0 }, mirror, std::move(stop));
}

void BM_Baseline_WholeResampling(benchmark::State& state)
{
    const PixelBrush brush = spectrumBrush();
    for (auto _ : state)
        benchmark::DoNotOptimize(resampleBrush(brush, {}));
}
BENCHMARK(BM_Baseline_WholeResampling)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time from the stop request, made by the sampler itself a quarter of
// the way through, until the resampling returns nothing.
void BM_CancelledResamplingReturns(benchmark::State& state)
{
    const PixelBrush brush = spectrumBrush();
    bool cancelled = true;
    for (auto _ : state) {
        std::stop_source source;
        std::chrono::steady_clock::time_point requested;
        int64_t calls = 0;
        const BrushSampler stopping = [&](double x, double y) {
            if (++calls == 640 * 160) {
                requested = std::chrono::steady_clock::now();
                source.request_stop();
            }
            return std::optional(PixelPoint { 639 - int64_t(x), int64_t(y) });
        };
        const auto result = resampled(brush, 640, 640, { 320, 320 }, { 0, 0 }, stopping, source.get_token());
        const auto returned = std::chrono::steady_clock::now();
        cancelled = cancelled && !result;
        state.SetIterationTime(std::chrono::duration<double>(returned - requested).count());
    }
    state.counters["allCancelled"] = cancelled ? 1 : 0;
}
BENCHMARK(BM_CancelledResamplingReturns)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
