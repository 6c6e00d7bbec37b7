// What the cache of freed large buffers (LargeBuffer.hpp) gains on work that
// makes and drops the same large buffers again and again, with the cache on
// and off in the same run:
//
// - decode: a document PNG of 4096 × 4096 pixels (16 MiB), and one of four
//   such frames (64 MiB), decoded from memory and dropped, as a file opened
//   again or a second window of it;
// - snapshot: a 4096 × 4096 frame written once after a copy of it was taken
//   (the copy-on-write copy a stroke makes while the undo history holds the
//   frame before it), the older copy then dropped, as the history does once
//   it has kept the older frame as a difference.
//
// Arguments: cache (1: freed blocks kept between iterations; 0: given back to
// the system before each iteration, so every iteration's buffers are fresh
// memory) and huge (1: huge pages where the kernel gives them; 0: none for the
// process, as where transparent huge pages are off). A large buffer stays
// alive throughout, as an open document's frames do. Baselines in the same run: a memset of 16 MiB of fresh memory in 4 KiB
// pages and in huge pages (what first touch costs), and of memory touched before.
// faults: page faults of the process an iteration.

#include "FreshMemory.hpp"
#include "PictureContent.hpp"
#include "document/LargeBuffer.hpp"
#include "document/PixelDocument.hpp"
#include "document/SharedBytes.hpp"
#include "formats/png/PixmoorPNG.hpp"

#include <benchmark/benchmark.h>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

using namespace pixmoor;

namespace {

constexpr int64_t side = 4096;
constexpr size_t frameBytes = size_t(side * side);

long pageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

const std::vector<uint8_t>& documentFile(int64_t frames)
{
    static std::vector<std::vector<uint8_t>> files(8);
    std::vector<uint8_t>& file = files[size_t(frames)];
    if (file.empty()) {
        PixelDocument document = PixelDocument::blank(TargetMode::next320, side, side, true);
        paintPicture(document.frame(), side, side, 1);
        for (int64_t f = 1; f < frames; ++f) {
            document.addFrame(true);
            paintPicture(document.frame(), side, side, uint32_t(f + 1));
        }
        auto encoded = PixmoorPNG::encode(document, {});
        if (!encoded)
            throw std::runtime_error("the sample does not encode");
        file = std::move(*encoded);
    }
    return file;
}

// Runs `once` every iteration with the cache on or off; an open document's
// buffer stays alive meanwhile.
template <class Once> void repeated(benchmark::State& state, Once&& once)
{
    const bool cached = state.range(0) != 0, huge = state.range(1) != 0;
    if (!huge)
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    trimLargeBuffers();
    const SharedBytes open(frameBytes, 1);
    once(); // fills the cache, as the same work done once before does
    const long faults = pageFaults();
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            trimLargeBuffers();
            state.ResumeTiming();
        }
        once();
    }
    state.counters["faults"] = double(pageFaults() - faults) / double(std::max<int64_t>(1, state.iterations()));
    benchmark::DoNotOptimize(open.data());
    trimLargeBuffers();
    if (!huge)
        prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
}

void decode(benchmark::State& state, int64_t frames)
{
    const std::vector<uint8_t>& file = documentFile(frames);
    repeated(state, [&] {
        auto decoded = PixmoorPNG::decode(file);
        if (!decoded)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded);
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frameBytes) * frames);
}

void snapshot(benchmark::State& state)
{
    SharedBytes frame(frameBytes, 3);
    uint8_t value = 0;
    repeated(state, [&] {
        SharedBytes before = frame; // the history's hold on the frame
        ++value;
        frame.set(size_t(value) * 4099, value); // the stroke's first write copies the frame
        benchmark::DoNotOptimize(frame.data());
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frameBytes));
}

} // namespace

BENCHMARK_CAPTURE(decode, 4096x4096, 1)->ArgNames({ "cache", "huge" })->ArgsProduct({ { 1, 0 }, { 1, 0 } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, 4x4096x4096, 4)->ArgNames({ "cache", "huge" })->ArgsProduct({ { 1, 0 }, { 1, 0 } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(snapshot)->ArgNames({ "cache", "huge" })->ArgsProduct({ { 1, 0 }, { 1, 0 } })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetFreshMemory)->Name("baseline_first_touch_4k_4096x4096")->Arg(int64_t(frameBytes))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetFreshHugePages)->Name("baseline_first_touch_huge_4096x4096")->Arg(int64_t(frameBytes))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetTouchedMemory)->Name("baseline_touched_4096x4096")->Arg(int64_t(frameBytes))
    ->Unit(benchmark::kMillisecond);
