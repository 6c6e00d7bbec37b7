// Saving the user's brush list of the largest brushes, 640 × 640 pixels each.
//
// - BM_SaveOnMainThread: what a brush edit costs the main thread now: handing
//   the list to the store's writer thread (a copy of the list); the write
//   itself is waited for outside the timing.
// - BM_SaveAndWrite: the whole save, encoding and atomic write, waited for.
//   The 50-brush list is some 70 MB of JSON, within the file's limit.
// - BM_Read: reading the list back, one brush's JSON tree at a time.
// - BM_EncodeOnly and BM_PlainWrite: its two halves, the JSON text and a
//   plain atomic write of bytes as many as the text of the list.
// Baselines from the same run: the encoding beside the plain write, and the
// main thread's hand-over beside the whole save.
#include "editor/BrushStore.hpp"

#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace pixmoor;

namespace {

constexpr int64_t side = PixelBrush::maxSide;

SavedBrush largestBrush(int64_t seed)
{
    PixelBrush brush;
    brush.mode = TargetMode::next320;
    brush.width = side;
    brush.height = side;
    brush.palette.resize(size_t(brush.mode.colourCount()));
    brush.pixels.resize(size_t(side * side));
    for (size_t i = 0; i < brush.pixels.size(); ++i)
        brush.pixels[i] = uint8_t((i * 37 + size_t(seed)) % 256);
    brush.transparentIndex = 0;
    return SavedBrush { QUuid::createUuid(), "Brush " + std::to_string(seed + 1), std::move(brush) };
}

std::vector<SavedBrush> largestBrushes(int64_t count)
{
    std::vector<SavedBrush> list;
    for (int64_t i = 0; i < count; ++i)
        list.push_back(largestBrush(i));
    return list;
}

void BM_SaveOnMainThread(benchmark::State& state)
{
    QTemporaryDir folder;
    BrushStore store(std::filesystem::path(folder.path().toStdString()) / "legacy",
        std::filesystem::path(folder.path().toStdString()));
    store.setBrushes(largestBrushes(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.save());
        state.PauseTiming();
        store.flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveOnMainThread)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_SaveAndWrite(benchmark::State& state)
{
    QTemporaryDir folder;
    BrushStore store(std::filesystem::path(folder.path().toStdString()) / "legacy",
        std::filesystem::path(folder.path().toStdString()));
    store.setBrushes(largestBrushes(state.range(0)));
    bool refused = false;
    QObject::connect(
        &store, &BrushStore::saveFinished, [&](quint64, const QString& failure) { refused = !failure.isEmpty(); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.save());
        store.flush();
    }
    state.SetLabel(refused ? "refused: larger than the file's limit" : "written");
}
BENCHMARK(BM_SaveAndWrite)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeOnly(benchmark::State& state)
{
    const std::vector<SavedBrush> list = largestBrushes(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeBrushList(list));
}
BENCHMARK(BM_EncodeOnly)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_Read(benchmark::State& state)
{
    const std::string text = *encodeBrushList(largestBrushes(state.range(0)));
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeBrushList(bytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Read)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond);

// Baseline: an atomic write of as many bytes as the list's text.
void BM_PlainWrite(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string text = *encodeBrushList(largestBrushes(state.range(0)));
    const QString file = folder.filePath(QStringLiteral("plain.json"));
    for (auto _ : state) {
        QSaveFile output(file);
        output.open(QIODevice::WriteOnly);
        output.write(text.data(), qint64(text.size()));
        benchmark::DoNotOptimize(output.commit());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetLabel(std::to_string(text.size() >> 20) + " MB");
}
BENCHMARK(BM_PlainWrite)->Arg(1)->Arg(8)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
