// Copying a document must cost about one frame's bytes, whatever the number of
// frames: frames share their buffers until written, and the frame list shares
// its nodes, so a write copies one frame's bytes and a few nodes.
//
// Figures beside their baselines from the same run:
// - BM_CopyDocumentAndWriteOnePixel (10 assets of 32 320 × 256 frames) beside
//   BM_CopyOneFramesBytes (one 320 × 256 frame's bytes).
// - BM_CopyAnimationAndWriteOnePixel/N (one asset of N distinct 256 × 192
//   frames, the pixel written in the middle frame) beside
//   BM_CopyOneSpectrumFramesBytes.
// - BM_CopyLargeCanvasAndWriteOnePixel (one 4096 × 4096 frame: a write copies
//   16 MiB into a new buffer) beside BM_CopyOneLargeFramesBytes, which copies
//   the same bytes into a buffer written before.
// - The anchors of FreshMemory.hpp for one frame's bytes of each size: a
//   memset of fresh memory (4 KiB pages, then huge pages) and of memory
//   touched before.
#include "document/PixelDocument.hpp"

#include "FreshMemory.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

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
BENCHMARK(BM_MemsetFreshMemory)->Arg(320 * 256);
BENCHMARK(BM_MemsetTouchedMemory)->Arg(320 * 256);

// Arg: the number of 256 × 192 frames of the document's one asset.
// Each frame has pixels of its own, as an animation a user draws has (10,000
// frames hold 480 MiB): the document is made once for each length.
const PixelDocument& animation(size_t frames)
{
    static std::map<size_t, PixelDocument> made;
    auto [at, inserted] = made.try_emplace(frames, TargetMode::spectrum);
    if (inserted) {
        FrameList& list = at->second.asset().frames;
        list.resize(frames, list.front());
        for (size_t i = 0; i < frames; ++i) {
            list[i].pixels.set(i % 6144, uint8_t(1 + i % 255));
            list[i].attributes.set(i % 768, uint8_t(i));
        }
    }
    return at->second;
}

void BM_CopyAnimationAndWriteOnePixel(benchmark::State& state)
{
    const size_t frames = size_t(state.range(0));
    const PixelDocument& source = animation(frames);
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
BENCHMARK(BM_MemsetFreshMemory)->Arg(256 * 192);
BENCHMARK(BM_MemsetTouchedMemory)->Arg(256 * 192);

constexpr int64_t largeSide = 4096;

// A document of one 4096 × 4096 frame, copied and written: the write copies
// the frame's 16 MiB into a new buffer, which the copy frees again.
void BM_CopyLargeCanvasAndWriteOnePixel(benchmark::State& state)
{
    PixelDocument source = PixelDocument::blank(TargetMode::next320, largeSide, largeSide, false);
    uint8_t* pixels = source.asset().frame().pixels.mutableData();
    for (int64_t i = 0; i < largeSide * largeSide; ++i)
        pixels[i] = uint8_t(i * 7 + i / largeSide);
    for (auto _ : state) {
        PixelDocument copy = source;
        copy.assets[0].frames[0].pixels.set(1000, 42);
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * largeSide * largeSide);
}
BENCHMARK(BM_CopyLargeCanvasAndWriteOnePixel)->Unit(benchmark::kMillisecond);

// Baseline: copying the same bytes into a buffer written before.
void BM_CopyOneLargeFramesBytes(benchmark::State& state)
{
    const std::vector<uint8_t> frame(size_t(largeSide * largeSide), 1);
    std::vector<uint8_t> copy(frame.size(), 0);
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * largeSide * largeSide);
}
BENCHMARK(BM_CopyOneLargeFramesBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetFreshMemory)->Arg(largeSide * largeSide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetFreshHugePages)->Arg(largeSide * largeSide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetTouchedMemory)->Arg(largeSide * largeSide)->Unit(benchmark::kMillisecond);

} // namespace
