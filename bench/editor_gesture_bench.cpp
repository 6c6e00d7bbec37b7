// Pointer strokes through the editor model: a 2,000-point pencil stroke through
// continueGesture on a 4096 × 4096 and a 256 × 192 next320 canvas, timed per
// point. Each run reports the median and the 95th percentile of one point's
// time (p50_us, p95_us), the first and last 200 points apart (early_us,
// late_us: a plain stroke's cost per point must not grow with its length),
// and, as the baseline from the same run, base_us: painting the same stamps
// straight into a document without the model.
//
// The antialiased stroke (antialias low, brush size 3) shows the whole stroke
// drawn from the baseline at every point, but works out again only the
// segments of its reduced path that changed and repaints only the pixels whose
// coverage changed; its path is still reduced whole at every point, so its
// cost grows slowly with its length. Besides the same figures it reports the
// mean point time of each fifth of the stroke (q1_us ... q5_us), and as
// baselines the cost of drawing the finished stroke once (whole_us: its
// coverage and painting, no model) and the plain pencil stroke's median point
// over the same path (plain_us). The third argument mirrors the stroke left to
// right: symmetry copies may land on one pixel twice, so the whole stroke is
// painted again at every point (only its coverage is kept).

#include "document/PixelDocument.hpp"
#include "editor/EditorModel.hpp"
#include "paint/Antialiasing.hpp"
#include "paint/CoverageMask.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

constexpr int pointCount = 2000;

// A wandering pointer path of short moves, as a hand drags.
std::vector<PixelPoint> strokePath(int64_t width, int64_t height)
{
    std::vector<PixelPoint> points;
    for (int i = 0; i < pointCount; ++i) {
        const double t = double(i) / pointCount;
        points.push_back({ int64_t(width / 2 + (width / 3) * std::sin(t * 6.283 * 3)),
            int64_t(height / 2 + (height / 3) * std::cos(t * 6.283 * 2)) });
    }
    return points;
}

double percentile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[size_t(q * double(values.size() - 1))];
}

double mean(const std::vector<double>& values, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += values[i];
    return sum / double(to - from);
}

void BM_PencilStroke(benchmark::State& state)
{
    const int64_t width = state.range(0), height = state.range(1);
    const std::vector<PixelPoint> path = strokePath(width, height);
    PaintSettings settings;
    settings.index = 7;
    settings.brushSize = 3;
    std::vector<double> times;
    double baseline = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<EditorModel>(
            PixelDocument::blank(TargetMode::next320, width, height, false), BrushModeSettings {}, false);
        model->setSettings(settings);
        times.clear();
        state.ResumeTiming();
        model->beginGesture(path[0].x, path[0].y, false);
        for (size_t i = 1; i < path.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            model->continueGesture(path[i].x, path[i].y, false);
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        model->endGesture(false);

        state.PauseTiming();
        PixelDocument plain = PixelDocument::blank(TargetMode::next320, width, height, false);
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 1; i < path.size(); ++i)
            line(plain, path[i - 1], path[i], settings);
        baseline = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count()
            / double(path.size() - 1);
        benchmark::DoNotOptimize(plain);
        state.ResumeTiming();
    }
    state.counters["p50_us"] = percentile(times, 0.5);
    state.counters["p95_us"] = percentile(times, 0.95);
    state.counters["early_us"] = mean(times, 0, 200);
    state.counters["late_us"] = mean(times, times.size() - 200, times.size());
    state.counters["base_us"] = baseline;
}

// A model on a blank next320 canvas painting with index 7 and brush size 3,
// mirrored left to right when `mirrored`.
std::unique_ptr<EditorModel> strokeModel(int64_t width, int64_t height, AntialiasLevel level, bool mirrored = false)
{
    auto model = std::make_unique<EditorModel>(
        PixelDocument::blank(TargetMode::next320, width, height, false), BrushModeSettings {}, false);
    PaintSettings settings;
    settings.index = 7;
    settings.brushSize = 3;
    if (mirrored)
        settings.symmetry.mode = SymmetryMode::leftRight;
    model->setSettings(settings);
    model->setAntialias(level);
    return model;
}

// Presses at the path's first point and moves through the rest, timing each
// move; the stroke is left running.
std::vector<double> strokeTimes(EditorModel& model, const std::vector<PixelPoint>& path)
{
    std::vector<double> times;
    model.beginGesture(path[0].x, path[0].y, false);
    for (size_t i = 1; i < path.size(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        model.continueGesture(path[i].x, path[i].y, false);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

void BM_AntialiasedStroke(benchmark::State& state)
{
    const int64_t width = state.range(0), height = state.range(1);
    const std::vector<PixelPoint> path = strokePath(width, height);
    std::vector<double> times;
    double whole = 0, plain = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = strokeModel(width, height, AntialiasLevel::low, state.range(2) != 0);
        state.ResumeTiming();
        times = strokeTimes(*model, path);

        state.PauseTiming();
        // The finished stroke drawn once, as the last point draws it.
        const PaintSettings settings = model->effectiveSettings();
        std::vector<PixelPoint> points;
        for (const AntialiasedStamp& s : model->antialiasedStamps())
            points.push_back(s.point);
        PixelDocument document = *model->baseline();
        const auto start = std::chrono::steady_clock::now();
        const std::vector<PixelPoint> reduced = CoverageMask::simplified(points, 0.75);
        paintCovered(document, strokeCoverage(reduced, false, settings).covered(settings.index), settings);
        whole = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(document);
        model->endGesture(false);
        auto plainModel = strokeModel(width, height, AntialiasLevel::none, state.range(2) != 0);
        plain = percentile(strokeTimes(*plainModel, path), 0.5);
        plainModel->endGesture(false);
        state.ResumeTiming();
    }
    state.counters["p50_us"] = percentile(times, 0.5);
    state.counters["p95_us"] = percentile(times, 0.95);
    state.counters["early_us"] = mean(times, 0, 200);
    state.counters["late_us"] = mean(times, times.size() - 200, times.size());
    const size_t fifth = times.size() / 5;
    for (size_t q = 0; q < 5; ++q)
        state.counters[std::string("q").append(std::to_string(q + 1)).append("_us")] = mean(times, q * fifth, (q + 1) * fifth);
    state.counters["whole_us"] = whole;
    state.counters["plain_us"] = plain;
}

} // namespace

BENCHMARK(BM_PencilStroke)->Args({ 4096, 4096 })->Args({ 256, 192 })->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AntialiasedStroke)
    ->Args({ 4096, 4096, 0 })
    ->Args({ 256, 192, 0 })
    ->Args({ 4096, 4096, 1 })
    ->Args({ 256, 192, 1 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
