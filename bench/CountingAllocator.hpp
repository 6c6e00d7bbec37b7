#pragma once

// Replaces the global operator new of a benchmark program with one that counts
// allocations and bytes, to show what an operation allocates per pixel or per
// stamp. Include it in exactly one source file of a program.
//
// The counting operator new is malloc-based; GCC cannot see that and warns that
// every delete frees memory from a "mismatched" allocator.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace counting_allocator {
inline std::atomic<int64_t> allocations { 0 };
inline std::atomic<int64_t> bytes { 0 };
} // namespace counting_allocator

void* operator new(size_t size)
{
    counting_allocator::allocations.fetch_add(1, std::memory_order_relaxed);
    counting_allocator::bytes.fetch_add(int64_t(size), std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
