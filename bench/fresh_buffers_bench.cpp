// Filling 1 GiB of fresh buffers, as a reader fills what it opens: with and
// without huge pages. Every iteration writes memory the process has not
// touched before.
//
// - Entry: one buffer of 1 GiB filled front to back by ISA-L's inflate of
//   picture-like data, 256 KiB at a time (an inflated project entry).
// - Frames: 64 buffers of 16 MiB (frames of 4096 × 4096) filled in step, one
//   row of 4096 bytes of each in turn, copied from rows already in the cache
//   (a sheet of frames read row by row; the fastest writer, so the most
//   sensitive to the cost of the faults).
// Argument: huge (0: 4 KiB pages, the memory marked MADV_NOHUGEPAGE;
// 1: huge pages, as LargeBuffer gives them).
// huge_MiB: the process's memory in huge pages once the buffers are full
// (what the kernel gave; it may give fewer when it finds no free 2 MiB).
// Baselines in the same run: a memset of 1 GiB of fresh memory in 4 KiB
// pages and in huge pages, and of memory touched before.

#include "FreshMemory.hpp"
#include "document/LargeBuffer.hpp"

#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>
#include <sys/mman.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr size_t gibibyte = size_t(1) << 30;
constexpr size_t frameBytes = size_t(16) << 20;
constexpr size_t rowBytes = 4096;

// A fresh buffer of `bytes` bytes aligned to 2 MiB, with huge pages or without.
uint8_t* freshBuffer(size_t bytes, bool huge)
{
    if (huge)
        return static_cast<uint8_t*>(pixmoor::allocateLargeBuffer(bytes));
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_NOHUGEPAGE
    madvise(memory, bytes, MADV_NOHUGEPAGE);
#endif
    return static_cast<uint8_t*>(memory);
}

// The process's memory in huge pages now, in MiB (AnonHugePages).
double hugePageMiB()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.starts_with("AnonHugePages:"))
            return std::stod(line.substr(14)) / 1024.0;
    return 0;
}

void freeBuffer(uint8_t* memory, size_t bytes, bool huge)
{
    if (huge)
        pixmoor::freeLargeBuffer(memory, bytes);
    else
        munmap(memory, bytes);
}

// 16 MiB of indexed picture data (runs of a few colours, a little noise),
// deflated at zlib's default level, to be inflated 64 times over.
const std::vector<uint8_t>& pictureStream()
{
    static const std::vector<uint8_t> stream = [] {
        std::vector<uint8_t> pixels(frameBytes);
        std::mt19937 rng(3);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = rng() % 13 == 0 ? uint8_t(rng() % 16) : uint8_t((i / 9 + i / 40000) % 16);
        std::vector<uint8_t> out(compressBound(uLong(pixels.size())));
        uLongf length = uLongf(out.size());
        if (compress2(out.data(), &length, pixels.data(), uLong(pixels.size()), 6) != Z_OK)
            throw std::runtime_error("compress2");
        out.resize(length);
        return out;
    }();
    return stream;
}

void BM_FillEntry(benchmark::State& state)
{
    const bool huge = state.range(0) != 0;
    const auto& stream = pictureStream();
    auto inflater = std::make_unique<inflate_state>();
    for (auto _ : state) {
        freshMemory(state);
        uint8_t* buffer = freshBuffer(gibibyte, huge);
        size_t at = 0;
        while (at < gibibyte) {
            isal_inflate_init(inflater.get());
            inflater->crc_flag = IGZIP_ZLIB;
            inflater->next_in = const_cast<uint8_t*>(stream.data());
            inflater->avail_in = uint32_t(stream.size());
            const size_t end = at + frameBytes;
            while (inflater->block_state != ISAL_BLOCK_FINISH && at < end) {
                inflater->next_out = buffer + at;
                inflater->avail_out = uint32_t(std::min<size_t>(256 << 10, end - at));
                const uint32_t room = inflater->avail_out;
                if (isal_inflate(inflater.get()) != ISAL_DECOMP_OK) {
                    state.SkipWithError("inflate failed");
                    break;
                }
                at += room - inflater->avail_out;
            }
            if (at != end) {
                state.SkipWithError("the stream did not fill a frame");
                break;
            }
        }
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
        state.PauseTiming();
        state.counters["huge_MiB"] = hugePageMiB();
        freeBuffer(buffer, gibibyte, huge);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gibibyte));
}

void BM_FillFramesInStep(benchmark::State& state)
{
    const bool huge = state.range(0) != 0;
    constexpr size_t frames = gibibyte / frameBytes;
    std::vector<uint8_t> rows(rowBytes * 8);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i * 7 / 5);
    for (auto _ : state) {
        freshMemory(state);
        std::vector<uint8_t*> buffers;
        for (size_t f = 0; f < frames; ++f)
            buffers.push_back(freshBuffer(frameBytes, huge));
        for (size_t offset = 0; offset < frameBytes; offset += rowBytes) {
            const uint8_t* row = rows.data() + (offset / rowBytes % 8) * rowBytes;
            for (uint8_t* buffer : buffers)
                std::memcpy(buffer + offset, row, rowBytes);
        }
        benchmark::DoNotOptimize(buffers.data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        state.counters["huge_MiB"] = hugePageMiB();
        for (uint8_t* buffer : buffers)
            freeBuffer(buffer, frameBytes, huge);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gibibyte));
}

} // namespace

BENCHMARK(BM_MemsetFreshMemory)->Arg(int64_t(gibibyte))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetFreshHugePages)->Arg(int64_t(gibibyte))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetTouchedMemory)->Arg(int64_t(gibibyte))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillEntry)
    ->ArgName("huge")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFramesInStep)
    ->ArgName("huge")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
