// The canvas from a pointer event to the finished repaint, in an offscreen
// 1400 × 900 paint surface (the editor window's canvas area):
//
// - PencilRepaint: pencil moves across a 4096 × 4096 next320 canvas at zoom 1,
//   and across a 256 × 192 spectrum canvas at zoom 4. Each move is one mouse
//   event sent to the view and the event loop run until its repaint is done.
//   Counters: p50_ms, p95_ms of one move on the wall clock, cpu_p95_ms in this
//   thread's processor time (steady on a busy machine); model_p95_ms, the
//   baseline from the same run: the same moves through the model alone (no
//   view, processor time), so the difference is what the canvas adds.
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

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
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

void BM_PencilRepaint(benchmark::State& state)
{
    const bool large = state.range(0) == 1;
    Canvas canvas(
        large ? TargetMode::next320 : TargetMode::spectrum, large ? 4096 : 256, large ? 4096 : 192, large ? 1 : 4);
    CanvasView* view = canvas.view();
    const QRectF shown = view->drawingRect().intersected(QRectF(view->rect()));
    const std::vector<QPointF> path = pointerPath(shown, 2000);

    PaintCounter counter;
    view->installEventFilter(&counter);
    const int64_t firstRevision = canvas.editor->revision();
    std::vector<double> times, cpuTimes;
    size_t next = 0;
    send(view, QEvent::MouseButtonPress, path[0], Qt::LeftButton, Qt::LeftButton);
    QApplication::processEvents();
    for (auto _ : state) {
        const QPointF at = path[++next % path.size()];
        const auto start = Clock::now();
        const double cpuStart = threadMilliseconds();
        send(view, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        settle(counter);
        cpuTimes.push_back(threadMilliseconds() - cpuStart);
        const double ms = milliseconds(Clock::now() - start);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    send(view, QEvent::MouseButtonRelease, path[next % path.size()], Qt::LeftButton, Qt::NoButton);

    // The baseline: the same moves through the model alone.
    auto model = EditorModel::makeShared(canvas.editor->document(), BrushModeSettings(), false);
    std::vector<double> modelTimes;
    const auto pixel = [&](QPointF at) { return view->viewport().pixel(at.x(), at.y(), true).value(); };
    const PixelPoint first = pixel(path[0]);
    model->beginGesture(first.x, first.y, false);
    for (size_t i = 1; i <= std::min<size_t>(times.size(), 2000); ++i) {
        const PixelPoint p = pixel(path[i % path.size()]);
        const double start = threadMilliseconds();
        model->continueGesture(p.x, p.y, false);
        modelTimes.push_back(threadMilliseconds() - start);
    }
    model->endGesture(false);

    state.counters["p50_ms"] = percentile(times, 0.5);
    state.counters["p95_ms"] = percentile(times, 0.95);
    state.counters["cpu_p95_ms"] = percentile(cpuTimes, 0.95);
    state.counters["model_p95_ms"] = percentile(modelTimes, 0.95);
    // Every move is drawn, each only where it changed the picture.
    state.counters["revisions"] = double(canvas.editor->revision() - firstRevision);
    state.counters["paints"] = counter.paints;
    state.counters["area_per_paint"] = counter.paints ? double(counter.paintedArea) / counter.paints : 0;
}
BENCHMARK(BM_PencilRepaint)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("next320_4096")
    ->UseManualTime()
    ->Iterations(1500)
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
