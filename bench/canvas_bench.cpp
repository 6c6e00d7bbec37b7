// The canvas from a pointer event to the finished repaint, in an offscreen
// 1400 × 900 paint surface (the editor window's canvas area):
//
// - PencilRepaint: pencil moves across a 4096 × 4096 next320 canvas at zoom 1,
//   and across a 256 × 192 spectrum canvas at zoom 4. Each move is one mouse
//   event sent to the view and the event loop run until its repaint is done.
//   Counters: p50_ms, p95_ms of one move on the wall clock, cpu_p95_ms in this
//   thread's processor time (steady on a busy machine), split into
//   event_cpu_p95_ms (the mouse event: the model's move and the canvas taking
//   its picture) and paint_cpu_p95_ms (the paint events); model_p95_ms, the
//   baseline from the same run: the same moves through the model alone (no
//   view, processor time), so the difference is what the canvas adds.
// - StrokeRepaint: brush strokes (brush size 3) on the 4096 × 4096 canvas at
//   zoom 1, antialiased or not, without symmetry, mirrored, or with 16 radial
//   copies, with the repaint. Beside the figures above, plain_p95_ms: the same
//   stroke without antialiasing with its repaint, from the same run;
//   copy_p95_ms: a plain copy of the screen pixels each move repainted;
//   area_per_move, area_p95: the view points a move repainted (the repainted
//   rectangles, not their bounds).
// - PaletteRepaint: a colour-table change (one palette entry, a live edit) on
//   the 4096 × 4096 canvas until the view has drawn it again (wall and
//   processor time); baseline full_repaint_cpu_ms: a repaint of the whole
//   view with nothing changed.
// - SliderRepaint: the foreground colour's R slider moved one step during a
//   drag, from its value change to the finished canvas repaint, on the
//   4096 × 4096 next320 canvas and on a 640 × 256 next640 document of 50
//   frames; baseline full_repaint_cpu_ms as above.

#include "BenchApplication.hpp"
#include "app/canvas/CanvasView.hpp"
#include "app/canvas/PaintSurface.hpp"
#include "app/controls/ColourSliders.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/RealSlider.hpp"
#include "document/PixelDocument.hpp"
#include "editor/EditorModel.hpp"
#include "paint/BrushModeSettings.hpp"
#include "paint/PaintSettings.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace pixmoor;

namespace {

using Clock = std::chrono::steady_clock;

using bench::application;

double percentile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[size_t(q * double(values.size() - 1))];
}

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// This thread's processor time in milliseconds: unlike the wall clock it does
// not count the time other programs of a busy machine take the processor away.
double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A wandering hand-drawn path over the visible part of the canvas, in view points.
std::vector<QPointF> pointerPath(QRectF area, int count)
{
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        points.push_back(QPointF(area.center().x() + area.width() / 3 * std::sin(t * 6.283 * 3),
            area.center().y() + area.height() / 3 * std::cos(t * 6.283 * 2)));
    }
    return points;
}

void send(QWidget* view, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    int64_t paintedArea = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // The area of the rectangles repainted, not of their bounds.
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                paintedArea += int64_t(r.width()) * r.height();
        }
        return false;
    }
};

// Runs the event loop until the widget has painted (at most a few rounds: a
// change that shows nothing new paints nothing).
void settle(const PaintCounter& counter)
{
    const int before = counter.paints;
    for (int round = 0; round < 3 && counter.paints == before; ++round)
        QApplication::processEvents();
}

struct Canvas {
    std::shared_ptr<EditorModel> editor;
    std::unique_ptr<PaintSurface> surface;

    Canvas(TargetMode mode, int64_t width, int64_t height, double zoom)
    {
        application();
        editor = EditorModel::makeShared(PixelDocument::blank(mode, width, height, false), BrushModeSettings(), false);
        editor->setZoomScale(zoom);
        surface = std::make_unique<PaintSurface>(editor);
        surface->resize(1400, 900);
        surface->show();
        QApplication::processEvents();
        QApplication::processEvents();
    }
    CanvasView* view() const { return surface->canvasView(); }
};

// The view point of every move of a stroke drawn along `path`, the press at
// its first point.
struct StrokeTimes {
    std::vector<double> wall, cpu;
    // The processor time of each move's paint events alone.
    std::vector<double> paintCpu;
    // The area each move repainted, in view points.
    std::vector<int64_t> areas;
    int64_t revisions = 0;
    int paints = 0;
    int64_t paintedArea = 0;
};

// Drags along the path with the left button, one mouse event a move, running
// the event loop until the move is drawn; `moves` moves, or as many as the
// benchmark's iterations when `state` is given.
StrokeTimes strokeRepaints(Canvas& canvas, const std::vector<QPointF>& path, benchmark::State* state, size_t moves)
{
    CanvasView* view = canvas.view();
    PaintCounter counter;
    view->installEventFilter(&counter);
    const int64_t firstRevision = canvas.editor->revision();
    StrokeTimes times;
    size_t next = 0;
    send(view, QEvent::MouseButtonPress, path[0], Qt::LeftButton, Qt::LeftButton);
    QApplication::processEvents();
    const auto move = [&] {
        const QPointF at = path[++next % path.size()];
        const int64_t areaBefore = counter.paintedArea;
        const auto start = Clock::now();
        const double cpuStart = threadMilliseconds();
        send(view, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        const double paintStart = threadMilliseconds();
        settle(counter);
        const double cpuEnd = threadMilliseconds();
        times.cpu.push_back(cpuEnd - cpuStart);
        times.paintCpu.push_back(cpuEnd - paintStart);
        const double ms = milliseconds(Clock::now() - start);
        times.wall.push_back(ms);
        times.areas.push_back(counter.paintedArea - areaBefore);
        return ms;
    };
    if (state) {
        for (auto _ : *state)
            state->SetIterationTime(move() / 1000);
    } else {
        for (size_t i = 0; i < moves; ++i)
            move();
    }
    send(view, QEvent::MouseButtonRelease, path[next % path.size()], Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    view->removeEventFilter(&counter);
    times.revisions = canvas.editor->revision() - firstRevision;
    times.paints = counter.paints;
    times.paintedArea = counter.paintedArea;
    return times;
}

// The same moves through a model alone (no view), in processor time, on a
// copy of the canvas's document with its settings.
std::vector<double> modelTimes(const Canvas& canvas, const std::vector<QPointF>& path, size_t moves)
{
    const CanvasView* view = canvas.view();
    auto model = EditorModel::makeShared(canvas.editor->document(), BrushModeSettings(), false);
    model->setSettings(canvas.editor->settings());
    model->setAntialias(canvas.editor->antialias());
    std::vector<double> times;
    const auto pixel = [&](QPointF at) { return view->viewport().pixel(at.x(), at.y(), true).value(); };
    const PixelPoint first = pixel(path[0]);
    model->beginGesture(first.x, first.y, false);
    for (size_t i = 1; i <= moves; ++i) {
        const PixelPoint p = pixel(path[i % path.size()]);
        const double start = threadMilliseconds();
        model->continueGesture(p.x, p.y, false);
        times.push_back(threadMilliseconds() - start);
    }
    model->endGesture(false);
    return times;
}

// A plain copy of as many screen pixels (32 bits each) as each move
// repainted, between two buffers used before: the least a repaint costs.
std::vector<double> copyTimes(const std::vector<int64_t>& areas)
{
    const int64_t largest = areas.empty() ? 0 : *std::max_element(areas.begin(), areas.end());
    std::vector<uint32_t> from(size_t(std::max<int64_t>(largest, 1)), 0x12345678), to(from.size(), 0);
    std::vector<double> times;
    for (const int64_t area : areas) {
        const double start = threadMilliseconds();
        std::memcpy(to.data(), from.data(), size_t(area) * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        times.push_back(threadMilliseconds() - start);
    }
    return times;
}

void reportStroke(benchmark::State& state, const StrokeTimes& times, const std::vector<double>& model)
{
    state.counters["p50_ms"] = percentile(times.wall, 0.5);
    state.counters["p95_ms"] = percentile(times.wall, 0.95);
    state.counters["cpu_p95_ms"] = percentile(times.cpu, 0.95);
    state.counters["paint_cpu_p95_ms"] = percentile(times.paintCpu, 0.95);
    std::vector<double> sendCpu;
    for (size_t i = 0; i < times.cpu.size(); ++i)
        sendCpu.push_back(times.cpu[i] - times.paintCpu[i]);
    state.counters["event_cpu_p95_ms"] = percentile(sendCpu, 0.95);
    state.counters["model_p95_ms"] = percentile(model, 0.95);
    // Every move is drawn, each only where it changed the picture.
    state.counters["revisions"] = double(times.revisions);
    state.counters["paints"] = times.paints;
    state.counters["area_per_paint"] = times.paints ? double(times.paintedArea) / times.paints : 0;
}

void BM_PencilRepaint(benchmark::State& state)
{
    const bool large = state.range(0) == 1;
    Canvas canvas(
        large ? TargetMode::next320 : TargetMode::spectrum, large ? 4096 : 256, large ? 4096 : 192, large ? 1 : 4);
    CanvasView* view = canvas.view();
    const QRectF shown = view->drawingRect().intersected(QRectF(view->rect()));
    const std::vector<QPointF> path = pointerPath(shown, 2000);
    const StrokeTimes times = strokeRepaints(canvas, path, &state, 0);
    reportStroke(state, times, modelTimes(canvas, path, std::min<size_t>(times.wall.size(), 2000)));
}
BENCHMARK(BM_PencilRepaint)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("next320_4096")
    ->UseManualTime()
    ->Iterations(1500)
    ->Unit(benchmark::kMillisecond);

// Brush strokes (index 7, brush size 3) on the 4096 × 4096 next320 canvas at
// zoom 1 with the repaint, the first argument the antialias level (0 none, 1
// low), the second the symmetry (0 none, 1 mirrored left to right, 2 radial
// with 16 segments, about the canvas centre, which the view shows). Beside the
// figures of PencilRepaint: plain_p95_ms, the same stroke without antialiasing
// with its repaint, from the same run; copy_p95_ms, a plain copy of the screen
// pixels each move repainted; area_per_move, the view points each move
// repainted.
void BM_StrokeRepaint(benchmark::State& state)
{
    const AntialiasLevel level = state.range(0) == 1 ? AntialiasLevel::low : AntialiasLevel::none;
    PaintSettings settings;
    settings.index = 7;
    settings.brushSize = 3;
    if (state.range(1) == 1)
        settings.symmetry.mode = SymmetryMode::leftRight;
    if (state.range(1) == 2) {
        settings.symmetry.mode = SymmetryMode::radial;
        settings.symmetry.segments = 16;
    }
    const auto makeCanvas = [&](AntialiasLevel antialias) {
        auto canvas = std::make_unique<Canvas>(TargetMode::next320, 4096, 4096, 1);
        canvas->editor->setSettings(settings);
        canvas->editor->setAntialias(antialias);
        QApplication::processEvents();
        return canvas;
    };
    std::vector<QPointF> path;
    StrokeTimes times;
    std::vector<double> model;
    {
        const std::unique_ptr<Canvas> canvas = makeCanvas(level);
        CanvasView* view = canvas->view();
        path = pointerPath(view->drawingRect().intersected(QRectF(view->rect())), 2000);
        times = strokeRepaints(*canvas, path, &state, 0);
        model = modelTimes(*canvas, path, std::min<size_t>(times.wall.size(), 2000));
    }
    reportStroke(state, times, model);
    const std::unique_ptr<Canvas> plain = makeCanvas(AntialiasLevel::none);
    state.counters["plain_p95_ms"] = percentile(strokeRepaints(*plain, path, nullptr, times.wall.size()).wall, 0.95);
    state.counters["copy_p95_ms"] = percentile(copyTimes(times.areas), 0.95);
    double area = 0;
    for (const int64_t a : times.areas)
        area += double(a);
    state.counters["area_per_move"] = times.areas.empty() ? 0 : area / double(times.areas.size());
    std::vector<double> areas(times.areas.begin(), times.areas.end());
    state.counters["area_p95"] = percentile(areas, 0.95);
}
BENCHMARK(BM_StrokeRepaint)
    ->Args({ 1, 2 })
    ->Args({ 1, 1 })
    ->Args({ 1, 0 })
    ->Args({ 0, 2 })
    ->ArgNames({ "antialias", "symmetry" })
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMillisecond);

// The baseline: the median processor time of 50 repaints of the whole view
// with nothing changed.
double fullRepaintCpuMs(CanvasView* view)
{
    std::vector<double> repaints;
    for (int k = 0; k < 50; ++k) {
        const double cpuStart = threadMilliseconds();
        view->repaint();
        repaints.push_back(threadMilliseconds() - cpuStart);
    }
    return percentile(repaints, 0.5);
}

// One change an iteration, timed until its repaints have settled, on the
// wall clock (the iteration time) and in this thread's processor time.
struct RepaintTimes {
    std::vector<double> wall, cpu;
};

RepaintTimes timeRepaints(benchmark::State& state, PaintCounter& counter, const std::function<void()>& change)
{
    RepaintTimes times;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpuStart = threadMilliseconds();
        change();
        settle(counter);
        times.cpu.push_back(threadMilliseconds() - cpuStart);
        const double ms = milliseconds(Clock::now() - start);
        times.wall.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    return times;
}

void reportRepaints(benchmark::State& state, const RepaintTimes& times, CanvasView* view, const PaintCounter& counter)
{
    state.counters["p50_ms"] = percentile(times.wall, 0.5);
    state.counters["p95_ms"] = percentile(times.wall, 0.95);
    state.counters["cpu_p50_ms"] = percentile(times.cpu, 0.5);
    state.counters["cpu_p95_ms"] = percentile(times.cpu, 0.95);
    state.counters["full_repaint_cpu_ms"] = fullRepaintCpuMs(view);
    state.counters["paints"] = counter.paints;
}

void BM_PaletteRepaint(benchmark::State& state)
{
    Canvas canvas(TargetMode::next320, 4096, 4096, 1);
    CanvasView* view = canvas.view();
    EditorModel& editor = *canvas.editor;
    editor.setForegroundColour(0);
    editor.beginPaletteEdit();
    PaintCounter counter;
    view->installEventFilter(&counter);
    int64_t i = 0;
    const RepaintTimes times
        = timeRepaints(state, counter, [&] { editor.setPaletteColour(NextColour(++i % 8, 0, 0)); });
    editor.commitPaletteEdit();
    reportRepaints(state, times, view, counter);
}
BENCHMARK(BM_PaletteRepaint)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_SliderRepaint(benchmark::State& state)
{
    const bool large = state.range(0) == 1;
    Canvas canvas(large ? TargetMode::next320 : TargetMode::next640, large ? 4096 : 640, large ? 4096 : 256, 1);
    EditorModel& editor = *canvas.editor;
    if (!large) {
        for (int frame = 1; frame < 50; ++frame)
            editor.addFrame(false);
    }
    CanvasView* view = canvas.view();
    EditorViewState presentation;
    editor.setForegroundColour(0);
    std::unique_ptr<ColourSliders> sliders(ColourSliders::forForeground(editor, presentation));
    sliders->show();
    QApplication::processEvents();
    RealSlider* red = sliders->slider(ColourChannel::red);
    PaintCounter counter;
    view->installEventFilter(&counter);
    int step = 0;
    red->setSliderDown(true);
    const RepaintTimes times = timeRepaints(state, counter, [&] { red->setSliderPosition(++step % 8); });
    red->setSliderDown(false);
    reportRepaints(state, times, view, counter);
    state.counters["frames"] = double(editor.document().frames().size());
}
BENCHMARK(BM_SliderRepaint)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("next320_4096")
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

} // namespace
