#pragma once

// "Cold" runs of a benchmark: every iteration starts with memory the process
// has not touched yet, as in a program that has just started. glibc keeps
// freed blocks (and, once a large block has been freed, serves blocks of that
// size from its heap instead of fresh mappings), so a loop that allocates and
// frees the same size is warm from its third iteration on. malloc_trim(0)
// hands every free page back to the system; the next allocation then faults
// its pages in again. Call it with the timer paused.
#include <benchmark/benchmark.h>
#include <malloc.h>

inline void freshMemory(benchmark::State& state)
{
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}
