// Copying a document must cost about one frame's bytes, whatever the number of
// frames: frames share their buffers until written.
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

} // namespace
