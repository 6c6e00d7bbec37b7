#pragma once

// Memory for large byte buffers: frames of big canvases, decode and
// compression buffers, imported and rendered pictures.
//
// Touching fresh memory for the first time is slow on the machines the editor
// runs on (every 4 KiB page is a fault that the kernel zeroes). Buffers of
// largeBufferThreshold bytes or more (those that fill at least one huge page)
// therefore come from their own mappings, aligned to 2 MiB and marked with
// madvise(MADV_HUGEPAGE), so that the kernel can back them with huge pages
// (one fault a 2 MiB page, when transparent huge pages are in "madvise" or
// "always" mode). A mapping is the buffer's size rounded up to a page, not to
// a huge page: the kernel backs the whole huge pages in it and leaves the rest
// in ordinary pages, so a buffer of 3 MiB costs 3 MiB, not 4. Freed large
// blocks are kept in a small cache (largeBufferCacheBytes) and handed out
// again, so that a buffer that is made and dropped again and again (the copy
// of a large frame that each stroke on it makes, a decode) is not fresh memory
// every time: where the kernel gives no huge pages, first touch of a frame of
// 4096 × 4096 costs about a hundred times its reuse. The cache lives only as
// long as some large buffer does: freeing the last one (the last large
// document closed) gives every cached block back to the system. Smaller
// buffers are ordinary operator new memory: a buffer of 1 MiB (a frame of
// 1024 × 1024) costs 1 MiB.
//
// Use:
//   LargeBytes pixels(width * height);          // std::vector<uint8_t> with this memory
//   std::vector<float, LargeAllocator<float>> accumulator(count);
//   void* block = allocateLargeBuffer(bytes);  // raw; contents unspecified
//   freeLargeBuffer(block, bytes);              // the same byte count
//
// Every function is thread-safe. The memory of a reused block holds its old
// bytes: std::vector initialises its elements as usual, raw users must.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace pixmoor {

// Buffers at least this big (one huge page) get huge-page-capable memory.
inline constexpr size_t largeBufferThreshold = size_t(2) << 20;
// The most bytes of freed large blocks kept for reuse: a frame of the largest
// canvas (4096 × 4096, 16 MiB) with room for the buffers made beside it.
inline constexpr size_t largeBufferCacheBytes = size_t(32) << 20;

// `bytes` bytes aligned for any fundamental type (2 MiB for large ones).
// Throws std::bad_alloc when the system has no memory to give.
void* allocateLargeBuffer(size_t bytes);
// Frees memory from allocateLargeBuffer; `bytes` is the count it was asked for.
void freeLargeBuffer(void* memory, size_t bytes) noexcept;
// Gives the cached free blocks back to the system now (for measurements of
// fresh memory); freeing the last large buffer does so too.
void trimLargeBuffers() noexcept;

// An allocator for standard containers whose large buffers use the memory above.
template <class T> struct LargeAllocator {
    using value_type = T;
    static_assert(alignof(T) <= alignof(std::max_align_t), "LargeAllocator: over-aligned type");

    LargeAllocator() noexcept = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept { }

    T* allocate(size_t count)
    {
        if (count > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateLargeBuffer(count * sizeof(T)));
    }
    void deallocate(T* memory, size_t count) noexcept { freeLargeBuffer(memory, count * sizeof(T)); }

    template <class U> friend bool operator==(const LargeAllocator&, const LargeAllocator<U>&) noexcept
    {
        return true;
    }
};

using LargeBytes = std::vector<uint8_t, LargeAllocator<uint8_t>>;

} // namespace pixmoor
