#pragma once

// "Cold" runs of a benchmark: every iteration starts with memory the process
// has not touched yet, as in a program that has just started. glibc keeps
// freed blocks (and, once a large block has been freed, serves blocks of that
// size from its heap instead of fresh mappings), so a loop that allocates and
// frees the same size is warm from its third iteration on; the large buffers
// (LargeBuffer.hpp) keep a few freed blocks too. freshMemory() hands every
// free page back to the system; the next allocation then faults its pages in
// again. Call it with the timer paused.
//
// The anchors below are the baselines of figures that write new buffers: a
// memset of fresh memory (a new mapping of 4 KiB pages, touched for the first
// time: what a buffer costs that the allocator takes from the system), of fresh
// memory the kernel may back with huge pages (a new large buffer), and of
// memory touched before (a reused buffer). Their argument is the byte count:
//   BENCHMARK(BM_MemsetFreshMemory)->Arg(bytes);
#include "document/LargeBuffer.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/mman.h>

#include <cstring>
#include <new>
#include <vector>

inline void freshMemory(benchmark::State& state)
{
    state.PauseTiming();
    pixmoor::trimLargeBuffers();
    malloc_trim(0);
    state.ResumeTiming();
}

// A memset of `bytes` bytes of a new mapping (its pages' first touch).
inline void BM_MemsetFreshMemory(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    for (auto _ : state) {
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        std::memset(memory, 1, bytes);
        benchmark::DoNotOptimize(memory);
        benchmark::ClobberMemory();
        state.PauseTiming();
        munmap(memory, bytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// A memset of a new large buffer, fresh from the system (huge pages where the kernel has them).
inline void BM_MemsetFreshHugePages(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        pixmoor::trimLargeBuffers();
        state.ResumeTiming();
        void* memory = pixmoor::allocateLargeBuffer(bytes);
        std::memset(memory, 1, bytes);
        benchmark::DoNotOptimize(memory);
        benchmark::ClobberMemory();
        state.PauseTiming();
        pixmoor::freeLargeBuffer(memory, bytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// A memset of memory written before (a reused buffer).
inline void BM_MemsetTouchedMemory(benchmark::State& state)
{
    const size_t bytes = size_t(state.range(0));
    std::vector<uint8_t> memory(bytes, 0);
    uint8_t value = 1;
    for (auto _ : state) {
        std::memset(memory.data(), value++, bytes);
        benchmark::DoNotOptimize(memory.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
