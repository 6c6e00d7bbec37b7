// Perspective painting, each figure beside a baseline from the same run:
// sampling every pixel of the largest projected box (640 × 640, one plane
// solve per pixel) beside the same walk through a plain scaling sampler, and
// a whole-canvas brush-perspective fill beside the brush-tile fill, and a
// perspective stamp (projected and resampled, or sampled with partial coverage)
// beside the flat stamp of the brush it projects to.
#include "document/PixelDocument.hpp"
#include "paint/Fill.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PerspectiveProjection.hpp"
#include "paint/PixelBrush.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace pixmoor;

namespace {

const CanvasFormat layer2 { TargetMode::nextLayer2, 256, 192, false };

PixelBrush makeBrush(int64_t side)
{
    PixelBrush brush;
    brush.mode = TargetMode::nextLayer2;
    brush.width = side;
    brush.height = side;
    brush.pixels.resize(size_t(side * side));
    for (size_t i = 0; i < brush.pixels.size(); ++i)
        brush.pixels[i] = uint8_t(i * 7);
    brush.palette = PixelDocument(TargetMode::nextLayer2).palette;
    return brush;
}

PerspectiveSettings tilted()
{
    PerspectiveSettings settings;
    settings.enabled = true;
    settings.pitch = 20;
    settings.yaw = -15;
    settings.roll = 5;
    settings.depth = -100;
    settings.brushScale = 2;
    return settings;
}

template <typename Sampler> int64_t sampleBox(PixelPoint origin, int64_t width, int64_t height, const Sampler& sampler)
{
    int64_t hits = 0;
    for (int64_t r = 0; r < height; ++r)
        for (int64_t c = 0; c < width; ++c)
            if (const auto p = sampler(double(origin.x + c) + 0.5, double(origin.y + r) + 0.5))
                hits += p->x + p->y;
    return hits;
}

void BM_ProjectedBoxSampling(benchmark::State& state)
{
    const auto projected = projectedBrush(makeBrush(200), { 128, 96 }, layer2, tilted());
    if (!projected) {
        state.SkipWithError("no projection");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(sampleBox(projected->origin, projected->width, projected->height, projected->sampler));
    state.counters["pixels"] = double(projected->width * projected->height);
    state.SetItemsProcessed(state.iterations() * projected->width * projected->height);
}
BENCHMARK(BM_ProjectedBoxSampling)->Unit(benchmark::kMicrosecond);

// Baseline: the same box walked with a plain scaling sampler behind the same std::function.
void BM_ScaledBoxSampling(benchmark::State& state)
{
    const auto projected = projectedBrush(makeBrush(200), { 128, 96 }, layer2, tilted());
    if (!projected) {
        state.SkipWithError("no projection");
        return;
    }
    const ProjectedBrush plain { projected->origin, projected->width, projected->height,
        [](double x, double y) -> std::optional<PixelPoint> {
            const double bx = x / 3.2, by = y / 3.2;
            if (bx < 0 || by < 0 || bx >= 200 || by >= 200)
                return std::nullopt;
            return PixelPoint { int64_t(std::floor(bx)), int64_t(std::floor(by)) };
        } };
    for (auto _ : state)
        benchmark::DoNotOptimize(sampleBox(plain.origin, plain.width, plain.height, plain.sampler));
    state.SetItemsProcessed(state.iterations() * plain.width * plain.height);
}
BENCHMARK(BM_ScaledBoxSampling)->Unit(benchmark::kMicrosecond);

void fillCanvas(benchmark::State& state, FillStyle style)
{
    PaintSettings settings;
    settings.customBrush = makeBrush(16);
    settings.perspective = tilted();
    FillSettings fill;
    fill.style = style;
    const PixelDocument start(TargetMode::nextLayer2);
    for (auto _ : state) {
        PixelDocument document = start;
        pixmoor::fill(document, { 0, 0 }, settings, fill);
        benchmark::DoNotOptimize(document.frame().pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 192);
}

void BM_PerspectiveFill(benchmark::State& state)
{
    fillCanvas(state, FillStyle::brushPerspective);
}
BENCHMARK(BM_PerspectiveFill)->Unit(benchmark::kMicrosecond);

// Baseline: the same canvas filled with the brush tiled flat.
void BM_TileFill(benchmark::State& state)
{
    fillCanvas(state, FillStyle::brushTile);
}
BENCHMARK(BM_TileFill)->Unit(benchmark::kMicrosecond);

// One stamp of a 48 × 48 brush on the tilted plane (about 60 × 60 canvas
// pixels): Arg 0 projects, resamples and stamps it, Arg 1 samples it with
// partial coverage at the high level (16 samples a pixel).
void BM_PerspectiveStamp(benchmark::State& state)
{
    PaintSettings settings;
    settings.customBrush = makeBrush(48);
    settings.perspective = tilted();
    settings.antialias = state.range(0) ? AntialiasLevel::high : AntialiasLevel::none;
    const PixelDocument start(TargetMode::nextLayer2);
    PixelDocument document = start;
    for (auto _ : state) {
        paint(document, { 128, 96 }, settings);
        benchmark::DoNotOptimize(document.frame().pixels.data());
    }
    if (const auto box = projectedBrush(*settings.customBrush, { 128, 96 }, layer2, settings.perspective))
        state.counters["box_pixels"] = double(box->width * box->height);
}
BENCHMARK(BM_PerspectiveStamp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Baseline: the brush that stamp projects to, stamped flat at the same point.
void BM_ProjectedBrushFlatStamp(benchmark::State& state)
{
    PaintSettings settings;
    const auto brush = projected(makeBrush(48), { 128, 96 }, layer2, tilted());
    if (!brush) {
        state.SkipWithError("no projection");
        return;
    }
    settings.customBrush = *brush;
    PixelDocument document(TargetMode::nextLayer2);
    for (auto _ : state) {
        paint(document, { 128, 96 }, settings);
        benchmark::DoNotOptimize(document.frame().pixels.data());
    }
}
BENCHMARK(BM_ProjectedBrushFlatStamp)->Unit(benchmark::kMicrosecond);

} // namespace
