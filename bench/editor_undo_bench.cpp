// Snapshot undo on a big document: a 4096 × 4096 next320 canvas with 8 frames
// of pixel-art-like content (flat blocks, a few scattered pixels), 100 steps
// of a small stroke each, rotating over the frames.
//
// Figures beside their baselines from the same run:
// - history_MiB: what the 100 snapshots hold beyond the document, beside
//   document_MiB (the document's own pixel bytes) and uncompressed_MiB (what
//   100 changed frames cost if kept as they are).
// - undo_ms and redo_ms: one step through the model's own Undo and Redo,
//   beside frame_copy_ms, a plain copy of one frame's bytes.
// - BM_StrokeStep: painting a small stroke and recording its step.

#include "document/PixelDocument.hpp"
#include "editor/EditorModel.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>

using namespace pixmoor;

namespace {

constexpr int64_t side = 4096;
constexpr int frameCount = 8;
constexpr int steps = 100;
constexpr double mebibyte = 1024.0 * 1024.0;

PixelDocument bigDocument()
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, side, side, false);
    for (int f = 1; f < frameCount; ++f)
        document.addFrame(true);
    std::mt19937 random(11);
    for (Frame& frame : document.asset().frames) {
        uint8_t* pixels = frame.pixels.mutableData();
        // Blocks of flat colour 64 × 32, with one pixel in 64 set apart.
        for (int64_t y = 0; y < side; ++y)
            for (int64_t x = 0; x < side; ++x)
                pixels[y * side + x] = uint8_t((x / 64 * 7 + y / 32 * 13) % 200);
        for (int64_t n = 0; n < side * side / 64; ++n)
            pixels[random() % (side * side)] = uint8_t(200 + random() % 56);
    }
    return document;
}

// A short diagonal stroke of a 5-pixel brush on frame n mod 8, recorded as one step.
void strokeStep(EditorModel& model, int n)
{
    const PixelDocument before = model.document();
    PixelDocument document = before;
    document.selectFrame(n % frameCount);
    PaintSettings settings;
    settings.index = uint8_t(210 + n % 40);
    settings.brushSize = 5;
    const int64_t x = 100 + (n * 37) % 3800;
    const int64_t y = 100 + (n * 53) % 3800;
    line(document, { x, y }, { x + 40, y + 25 }, settings);
    model.setDocument(std::move(document));
    model.recordUndo(before);
}

std::unique_ptr<EditorModel> modelWithHistory()
{
    auto model = std::make_unique<EditorModel>(bigDocument(), BrushModeSettings {}, false);
    for (int n = 0; n < steps; ++n)
        strokeStep(*model, n);
    return model;
}

double milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_UndoRedoAfterHundredSteps(benchmark::State& state)
{
    auto model = modelWithHistory();
    const SnapshotHistory::Memory memory = model->undoMemory();
    const double documentBytes = double(frameCount) * side * side;

    std::vector<uint8_t> copy(size_t(side * side));
    double undoTotal = 0;
    double redoTotal = 0;
    double copyTotal = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        model->undo();
        auto middle = std::chrono::steady_clock::now();
        model->redo();
        auto end = std::chrono::steady_clock::now();
        const SharedBytes& pixels = model->document().frame().pixels;
        auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), pixels.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        auto copyEnd = std::chrono::steady_clock::now();
        undoTotal += milliseconds(middle - start);
        redoTotal += milliseconds(end - middle);
        copyTotal += milliseconds(copyEnd - copyStart);
        ++rounds;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["undo_ms"] = undoTotal / double(rounds);
    state.counters["redo_ms"] = redoTotal / double(rounds);
    state.counters["frame_copy_ms"] = copyTotal / double(rounds);
    state.counters["history_MiB"] = double(memory.total()) / mebibyte;
    state.counters["history_raw_MiB"] = double(memory.rawBytes) / mebibyte;
    state.counters["document_MiB"] = documentBytes / mebibyte;
    state.counters["uncompressed_MiB"] = double(steps) * side * side / mebibyte;
    state.counters["steps"] = double(model->undoStack().size());
}
BENCHMARK(BM_UndoRedoAfterHundredSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Undoing every step, then redoing every step: the deep end of the history too.
void BM_UndoRedoWholeHistory(benchmark::State& state)
{
    auto model = modelWithHistory();
    for (auto _ : state) {
        for (int n = 0; n < steps; ++n)
            model->undo();
        for (int n = 0; n < steps; ++n)
            model->redo();
    }
    state.counters["history_MiB"] = double(model->undoMemory().total()) / mebibyte;
    state.SetItemsProcessed(state.iterations() * 2 * steps);
}
BENCHMARK(BM_UndoRedoWholeHistory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StrokeStep(benchmark::State& state)
{
    auto model = std::make_unique<EditorModel>(bigDocument(), BrushModeSettings {}, false);
    int n = 0;
    for (auto _ : state)
        strokeStep(*model, n++);
    state.counters["history_MiB"] = double(model->undoMemory().total()) / mebibyte;
}
BENCHMARK(BM_StrokeStep)->Unit(benchmark::kMillisecond)->Iterations(100);

// The plain pass the figures above compare with: copying one frame's bytes.
void BM_PlainFrameCopy(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(side * side), 7);
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.size()));
}
BENCHMARK(BM_PlainFrameCopy)->Unit(benchmark::kMillisecond);

} // namespace
