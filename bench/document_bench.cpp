// Copying a document must cost about one frame's bytes, whatever the number of
// frames: frames share their buffers until written, and the frame list shares
// its nodes, so a write copies one frame's bytes and a few nodes.
//
// Figures beside their baselines from the same run:
// - BM_CopyDocumentAndWriteOnePixel (10 assets of 32 320 × 256 frames) beside
//   BM_CopyOneFramesBytes (one 320 × 256 frame's bytes).
// - BM_CopyAnimationAndWriteOnePixel/N (one asset of N 256 × 192 frames, the
//   pixel written in the middle frame) beside BM_CopyOneSpectrumFramesBytes.
#include "document/PixelDocument.hpp"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace pixmoor;

namespace {

PixelDocument largeAnimation()
{
    PixelDocument document(TargetMode::next320);
    while (document.asset().frames.size() < 32)
        document.asset().frames.push_back(Asset::blankFrame(TargetMode::next320, 320, 256, true));
    const Asset first = document.asset();
    for (int i = 1; i < 10; ++i) {
        Asset copy = first;
        copy.name = "Asset " + std::to_string(i + 1);
        for (Frame& frame : copy.frames)
            frame.pixels = SharedBytes(std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.end()));
        document.assets.push_back(std::move(copy));
    }
    return document;
}

void BM_CopyDocumentAndWriteOnePixel(benchmark::State& state)
{
    const PixelDocument source = largeAnimation();
    for (auto _ : state) {
        PixelDocument copy = source;
        copy.assets[5].frames[17].pixels.set(1000, 42);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyDocumentAndWriteOnePixel);

// Baseline: copying one frame's pixel bytes.
void BM_CopyOneFramesBytes(benchmark::State& state)
{
    std::vector<uint8_t> frame(320 * 256, 1);
    for (auto _ : state) {
        std::vector<uint8_t> copy(frame);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyOneFramesBytes);

// Arg: the number of 256 × 192 frames of the document's one asset.
void BM_CopyAnimationAndWriteOnePixel(benchmark::State& state)
{
    PixelDocument source(TargetMode::spectrum);
    const size_t frames = size_t(state.range(0));
    source.asset().frames.resize(frames, source.frame());
    const size_t middle = frames / 2;
    for (auto _ : state) {
        PixelDocument copy = source;
        copy.assets[0].frames[middle].pixels.set(1000, 42);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_CopyAnimationAndWriteOnePixel)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000);

// Baseline: copying one 256 × 192 frame's pixel bytes.
void BM_CopyOneSpectrumFramesBytes(benchmark::State& state)
{
    std::vector<uint8_t> frame(256 * 192, 1);
    for (auto _ : state) {
        std::vector<uint8_t> copy(frame);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyOneSpectrumFramesBytes);

} // namespace
