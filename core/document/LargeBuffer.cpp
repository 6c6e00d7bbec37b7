#include "document/LargeBuffer.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace pixmoor {

namespace {

constexpr size_t hugePage = size_t(2) << 20;
// The freed blocks kept for reuse: at most this many, of at most this many bytes in all.
constexpr size_t cachedBlocks = 16;
constexpr size_t cachedBytes = largeBufferCacheBytes;

// A large block's mapping: its bytes rounded up to whole pages of the
// system's size, not to huge pages. The kernel puts a huge page only where a
// whole one fits in the mapping, the part past the last one gets ordinary
// pages, so a block costs its own size (and less than a page more).
size_t mappedSize(size_t bytes)
{
    static const size_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? size_t(size) : size_t(4096);
    }();
    return (bytes + page - 1) & ~(page - 1);
}

// A fresh mapping of `size` bytes (a multiple of the page size) at a multiple of hugePage.
void* mapAligned(size_t size)
{
    if (size > size_t(PTRDIFF_MAX) - hugePage)
        throw std::bad_alloc();
    const size_t reserved = size + hugePage;
    void* raw = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + hugePage - 1) & ~uintptr_t(hugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + reserved;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Advice only: without transparent huge pages the block is ordinary memory.
    madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}

struct Block {
    void* memory = nullptr;
    size_t size = 0;
};

// Freed large blocks, oldest first, kept while any large block is in use: the
// last one freed (the last large document closed) gives them all back.
class BlockCache {
public:
    // A cached block of `size` bytes (cut from one at most twice as big), or null.
    // A cut block keeps its start, and so its alignment. Counts the block as in use.
    void* take(size_t size)
    {
        Block found;
        {
            std::lock_guard lock(m_mutex);
            ++m_inUse;
            size_t best = m_count;
            for (size_t i = 0; i < m_count; ++i)
                if (m_blocks[i].size >= size && m_blocks[i].size / 2 <= size
                    && (best == m_count || m_blocks[i].size < m_blocks[best].size))
                    best = i;
            if (best == m_count) {
                --m_inUse;
                return nullptr;
            }
            found = m_blocks[best];
            for (size_t i = best + 1; i < m_count; ++i)
                m_blocks[i - 1] = m_blocks[i];
            --m_count;
            m_bytes -= found.size;
        }
        if (found.size > size)
            munmap(static_cast<uint8_t*>(found.memory) + size, found.size - size);
        return found.memory;
    }

    // Counts a block fresh from the system as in use.
    void adopt() noexcept
    {
        std::lock_guard lock(m_mutex);
        ++m_inUse;
    }

    // Keeps the block, giving the oldest ones back to the system to stay in
    // bounds; gives every block back when none is in use any more.
    void put(Block block) noexcept
    {
        std::array<Block, cachedBlocks> evicted;
        size_t evictedCount = 0;
        bool keep = false;
        {
            std::lock_guard lock(m_mutex);
            --m_inUse;
            const bool release = m_inUse == 0;
            keep = !release && block.size <= cachedBytes;
            const auto full = [&] { return m_count == cachedBlocks || m_bytes + block.size > cachedBytes; };
            while (m_count > 0 && (release || (keep && full()))) {
                evicted[evictedCount++] = m_blocks[0];
                m_bytes -= m_blocks[0].size;
                for (size_t i = 1; i < m_count; ++i)
                    m_blocks[i - 1] = m_blocks[i];
                --m_count;
            }
            if (keep) {
                m_blocks[m_count++] = block;
                m_bytes += block.size;
            }
        }
        if (!keep)
            munmap(block.memory, block.size);
        for (size_t i = 0; i < evictedCount; ++i)
            munmap(evicted[i].memory, evicted[i].size);
    }

    void clear() noexcept
    {
        std::array<Block, cachedBlocks> evicted;
        size_t evictedCount = 0;
        {
            std::lock_guard lock(m_mutex);
            evicted = m_blocks;
            evictedCount = m_count;
            m_count = 0;
            m_bytes = 0;
        }
        for (size_t i = 0; i < evictedCount; ++i)
            munmap(evicted[i].memory, evicted[i].size);
    }

private:
    std::mutex m_mutex;
    std::array<Block, cachedBlocks> m_blocks;
    size_t m_count = 0;
    size_t m_bytes = 0;
    size_t m_inUse = 0; // large blocks handed out and not yet freed
};

BlockCache& cache()
{
    // Never destroyed: buffers may be freed by other static objects' destructors.
    static BlockCache* const instance = new BlockCache;
    return *instance;
}

} // namespace

void* allocateLargeBuffer(size_t bytes)
{
    if (bytes < largeBufferThreshold)
        return ::operator new(bytes == 0 ? 1 : bytes);
    const size_t size = mappedSize(bytes);
    if (void* block = cache().take(size))
        return block;
    void* block = mapAligned(size);
    cache().adopt();
    return block;
}

void freeLargeBuffer(void* memory, size_t bytes) noexcept
{
    if (!memory)
        return;
    if (bytes < largeBufferThreshold) {
        ::operator delete(memory);
        return;
    }
    cache().put({ memory, mappedSize(bytes) });
}

void trimLargeBuffers() noexcept
{
    cache().clear();
}

} // namespace pixmoor
