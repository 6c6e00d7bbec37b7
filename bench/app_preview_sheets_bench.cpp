// The two preview sheets as the window runs them, on the program's thread runner.
//
// Colour replacement: on a 4096 × 4096 canvas, one click of the "With"
// stepper until the sheet's "After" picture is the new result. Beside it, from
// the same run: the replacement alone on a copy of the document, and a plain
// copy of the frame's bytes with std::replace.
//
// Brush transform: a brush turned by angle-slider events at 60 Hz for one
// second, then waiting for the last result: a 640 × 640 brush, whose turns
// other than by right angles are refused at once as too large, and a
// 452 × 452 one, the largest square every turn of which fits within 640. Counters: the most
// transforms computing at once (maxInFlight), how many started, and the time
// from the last event to its preview (settle_ms, per drag). Beside it: the same events
// sent straight to the editor model, which stops the running transform on each
// but cannot stop its thread at once, and one transform of the brush alone.
#include "BenchApplication.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/Stepper.hpp"
#include "app/panels/BrushTransformPanel.hpp"
#include "app/panels/ColourReplacementPanel.hpp"
#include "editor/BrushStore.hpp"
#include "editor/EditorModel.hpp"
#include "editor/PreviewRunner.hpp"
#include "paint/Selection.hpp"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace pixmoor;

namespace {

using bench::application;

// Runs the event loop until `done` holds.
void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the event loop for `milliseconds`.
void runFor(double milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (double(clock.nsecsElapsed()) / 1e6 < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The thread runner, counting the computations running at once.
class CountingRunner final : public PreviewRunner {
public:
    struct Counts {
        std::atomic<int> running = 0;
        std::atomic<int> most = 0;
        std::atomic<int> started = 0;
    };

    using PreviewRunner::start;
    std::unique_ptr<PreviewTask> start(QObject& receiver, Job job, Failure failure) override
    {
        ++counts->started;
        return m_inner.start(
            receiver,
            [counts = counts, job = std::move(job)](std::stop_token stop) {
                const int now = ++counts->running;
                int most = counts->most;
                while (now > most && !counts->most.compare_exchange_weak(most, now)) { }
                Publication publication = job(stop);
                --counts->running;
                return publication;
            },
            std::move(failure));
    }

    // Shared with the detached threads, which may end after the runner.
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();

private:
    ThreadPreviewRunner m_inner;
};

std::shared_ptr<EditorModel> makeEditor(PixelDocument document, std::shared_ptr<PreviewRunner> runner)
{
    EditorEnvironment environment;
    environment.brushStore = BrushStore::inMemory();
    environment.previewRunner = std::move(runner);
    return EditorModel::makeShared(
        std::move(document), BrushModeSettings(), true, std::nullopt, std::nullopt, environment);
}

// ---- Colour replacement -------------------------------------------------------------

constexpr int64_t canvasSide = 4096;

// Every other pixel has colour 9.
PixelDocument stripedCanvas()
{
    PixelDocument document(CanvasFormat(TargetMode::next320, canvasSide, canvasSide, false));
    uint8_t* pixels = document.frame().pixels.mutableData();
    for (size_t i = 0; i < document.pixels().size(); ++i)
        pixels[i] = uint8_t(i % 2 ? 9 : i % 251);
    return document;
}

void BM_ReplacementStepToAfterImage(benchmark::State& state)
{
    application();
    auto editor = makeEditor(stripedCanvas(), std::make_shared<ThreadPreviewRunner>());
    PaintSettings settings = editor->settings();
    settings.index = 9;
    editor->setSettings(settings);
    editor->beginColourReplacement();
    ColourReplacementPanel panel(*editor);
    panel.resize(620, 720);
    panel.show();
    waitUntil([&] { return !editor->replacementBusy(); });
    bool up = true;
    for (auto _ : state) {
        const int64_t pictures = panel.after()->pictures();
        // Between two targets, so that every click changes the result.
        (up ? panel.targetStepper()->incrementButton() : panel.targetStepper()->decrementButton())->click();
        up = !up;
        waitUntil([&] { return !editor->replacementBusy() && panel.after()->pictures() > pictures; });
    }
    // Every odd pixel, and some even ones, had the colour.
    if (editor->replacementCount() < canvasSide * canvasSide / 2)
        state.SkipWithError("unexpected count");
    editor->cancelReplacement();
}
BENCHMARK(BM_ReplacementStepToAfterImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the replacement alone, on a copy of the document, as the job computes it.
void BM_ReplaceColours4096(benchmark::State& state)
{
    const PixelDocument source = stripedCanvas();
    for (auto _ : state) {
        PixelDocument copy = source;
        benchmark::DoNotOptimize(replaceColours(copy, { 9, 200, ReplacementScope::canvas, ReplacementFields::both }));
        benchmark::DoNotOptimize(copy.pixels().data());
    }
}
BENCHMARK(BM_ReplaceColours4096)->Unit(benchmark::kMillisecond);

// Baseline: a copy of the frame's bytes and one std::replace over them.
void BM_CopyAndStdReplace4096(benchmark::State& state)
{
    const std::vector<uint8_t> source = stripedCanvas().pixels().vector();
    for (auto _ : state) {
        std::vector<uint8_t> copy(source);
        std::ranges::replace(copy, uint8_t(9), uint8_t(200));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyAndStdReplace4096)->Unit(benchmark::kMillisecond);

// ---- Brush transform ------------------------------------------------------------------

constexpr int ticks = 60;
constexpr double tickMilliseconds = 1000.0 / 60;

// A side × side brush of many colours in a document of its mode, in use.
std::shared_ptr<EditorModel> editorWithSquareBrush(int64_t brushSide, std::shared_ptr<PreviewRunner> runner)
{
    PixelDocument document(CanvasFormat(TargetMode::next320, brushSide, brushSide, false));
    uint8_t* pixels = document.frame().pixels.mutableData();
    for (size_t i = 0; i < document.pixels().size(); ++i)
        pixels[i] = uint8_t(i * 37 % 251);
    auto editor = makeEditor(document, std::move(runner));
    SavedBrush saved { QUuid::createUuid(), "Large",
        PixelBrush::fromSelection(*copyRegion(document, { 0, 0, brushSide, brushSide }), std::nullopt, std::nullopt) };
    editor->brushStore().setBrushes({ saved });
    editor->setSelectedBrushID(saved.id);
    editor->setUseCustomBrush(true);
    editor->beginBrushGeometry();
    return editor;
}

void report(benchmark::State& state, const CountingRunner& runner, double settle)
{
    state.counters["maxInFlight"] = double(runner.counts->most.load());
    state.counters["started"]
        = benchmark::Counter(double(runner.counts->started.load()), benchmark::Counter::kAvgIterations);
    state.counters["settle_ms"] = benchmark::Counter(settle, benchmark::Counter::kAvgIterations);
}

void BM_RotateSliderAt60Hz(benchmark::State& state)
{
    application();
    auto runner = std::make_shared<CountingRunner>();
    auto editor = editorWithSquareBrush(state.range(0), runner);
    BrushTransformPanel panel(*editor);
    panel.show();
    panel.kindPicker()->activated(1);
    waitUntil([&] { return !editor->brushGeometryBusy() && !panel.previewPending(); });
    runner->counts->most = 0;
    runner->counts->started = 0;
    RealSlider* slider = panel.angleSlider();
    double settle = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        for (int tick = 0; tick < ticks; ++tick) {
            static_cast<QSlider*>(slider)->setValue(slider->positionOf(double(tick * 3 - 90)));
            if (tick + 1 < ticks)
                runFor(tickMilliseconds);
        }
        clock.start();
        waitUntil([&] { return !editor->brushGeometryBusy() && !panel.previewPending(); });
        settle += double(clock.nsecsElapsed()) / 1e6;
        if (panel.angleLabel()->text() != QStringLiteral("Angle: 87°"))
            state.SkipWithError("the last event was lost");
        // Back to the start without a transform.
        static_cast<QSlider*>(slider)->setValue(slider->positionOf(-90));
        waitUntil([&] { return !editor->brushGeometryBusy() && !panel.previewPending(); });
    }
    report(state, *runner, settle);
    editor->cancelBrushGeometry();
}
BENCHMARK(BM_RotateSliderAt60Hz)->Arg(640)->Arg(452)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Baseline: the same events handed to the model, one new transform each.
void BM_RotateModelAt60Hz(benchmark::State& state)
{
    application();
    auto runner = std::make_shared<CountingRunner>();
    auto editor = editorWithSquareBrush(state.range(0), runner);
    double settle = 0;
    for (auto _ : state) {
        for (int tick = 0; tick < ticks; ++tick) {
            BrushTransform settings = editor->brushGeometrySettings();
            settings.kind = BrushTransformKind::rotate;
            settings.angle = double(tick * 3 - 90);
            editor->setBrushGeometrySettings(settings);
            editor->updateBrushGeometryPreview();
            if (tick + 1 < ticks)
                runFor(tickMilliseconds);
        }
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return !editor->brushGeometryBusy(); });
        settle += double(clock.nsecsElapsed()) / 1e6;
    }
    // Stopped threads still finishing are counted until they end.
    runFor(500);
    report(state, *runner, settle);
    editor->cancelBrushGeometry();
}
BENCHMARK(BM_RotateModelAt60Hz)->Arg(640)->Arg(452)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Baseline: one turn of the brush on this thread, by 90° for the 640 × 640
// brush (the turn it can take) and by 45° for the 452 × 452 one.
void BM_RotateBrushOnce(benchmark::State& state)
{
    application();
    auto editor = editorWithSquareBrush(state.range(0), std::make_shared<ThreadPreviewRunner>());
    const PixelBrush brush = editor->brushGeometrySource()->brush;
    BrushTransform settings;
    settings.kind = BrushTransformKind::rotate;
    settings.angle = state.range(0) == PixelBrush::maxSide ? 90 : 45;
    for (auto _ : state)
        if (!transformed(brush, settings, 1.0))
            state.SkipWithError("refused");
}
BENCHMARK(BM_RotateBrushOnce)->Arg(640)->Arg(452)->Unit(benchmark::kMillisecond);

} // namespace
