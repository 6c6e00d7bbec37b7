#include "document/LargeBuffer.hpp"
#include "document/SharedBytes.hpp"

#include "Sanitizers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <fstream>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using namespace pixmoor;

namespace {

constexpr size_t mebibyte = size_t(1) << 20;

bool hugePageAligned(const void* memory)
{
    return reinterpret_cast<uintptr_t>(memory) % (2 * mebibyte) == 0;
}

} // namespace

TEST(LargeBuffer, LargeBlocksAreHugePageAlignedAndReusedSmallOnesAreOrdinary)
{
    trimLargeBuffers();
    // Freed blocks are kept while some large buffer lives (a document open).
    const LargeBytes open(2 * mebibyte);
    const size_t size = 5 * mebibyte + 5;
    auto* block = static_cast<uint8_t*>(allocateLargeBuffer(size));
    EXPECT_TRUE(hugePageAligned(block));
    std::memset(block, 0xA5, size); // every byte is writable
    freeLargeBuffer(block, size);

    // A freed block is handed out again, also for a smaller size it holds (up
    // to twice the size asked for: the rest goes back to the system).
    auto* again = static_cast<uint8_t*>(allocateLargeBuffer(3 * mebibyte));
    EXPECT_EQ(again, block);
    freeLargeBuffer(again, 3 * mebibyte);
    auto* cut = static_cast<uint8_t*>(allocateLargeBuffer(2 * mebibyte + 1));
    EXPECT_EQ(cut, block);
    freeLargeBuffer(cut, 2 * mebibyte + 1);
    auto* other = static_cast<uint8_t*>(allocateLargeBuffer(9 * mebibyte));
    EXPECT_NE(other, block);
    freeLargeBuffer(other, 9 * mebibyte);
    auto* fitting = static_cast<uint8_t*>(allocateLargeBuffer(2 * mebibyte + 100));
    EXPECT_EQ(fitting, block) << "the smallest cached block that holds the size";
    freeLargeBuffer(fitting, 2 * mebibyte + 100);
    trimLargeBuffers();
    other = static_cast<uint8_t*>(allocateLargeBuffer(9 * mebibyte));
    freeLargeBuffer(other, 9 * mebibyte);
    auto* fresh = static_cast<uint8_t*>(allocateLargeBuffer(2 * mebibyte));
    EXPECT_NE(fresh, other) << "a 9 MiB block is not cut down to 2 MiB";
    EXPECT_TRUE(hugePageAligned(fresh));
    freeLargeBuffer(fresh, 2 * mebibyte);

    // Below a huge page: the ordinary heap, never a cached block.
    for (const size_t small : { size_t(1000), mebibyte, 2 * mebibyte - 1 }) {
        void* memory = allocateLargeBuffer(small);
        ASSERT_NE(memory, nullptr);
        EXPECT_NE(memory, other);
        std::memset(memory, 1, small);
        freeLargeBuffer(memory, small);
    }
    trimLargeBuffers();
}

namespace {

// Bytes of the process in memory now, as the kernel counts them.
size_t processResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

} // namespace

// Buffers cost about their own size, whatever it is next to a huge page: an
// animation of 1024 × 1024 frames (1 MiB each), and buffers a little over one
// or a few huge pages, filled and resident, cost at most a tenth more.
TEST(LargeBuffer, BuffersCostAboutTheirOwnSize)
{
    if (!PIXMOOR_MEASURES_MEMORY)
        GTEST_SKIP() << "a sanitizer's own memory counts as the process's resident memory";
    for (const size_t size : { mebibyte, mebibyte + 1, 2 * mebibyte + 4096, 3 * mebibyte, 6 * mebibyte + 10 }) {
        trimLargeBuffers();
        malloc_trim(0);
        const size_t count = (96 * mebibyte) / size;
        const size_t before = processResidentBytes();
        {
            std::vector<SharedBytes> frames;
            for (size_t i = 0; i < count; ++i)
                frames.emplace_back(size, uint8_t(i + 1));
            const size_t used = processResidentBytes() - before;
            EXPECT_LE(double(used), double(count * size) * 1.1) << count << " buffers of " << size << " bytes";
            EXPECT_EQ(frames.back()[size - 1], uint8_t(count));
        }
    }
    trimLargeBuffers();
}

TEST(LargeBuffer, VectorsGrowAcrossTheThresholdAndKeepTheirBytes)
{
    const LargeBytes open(2 * mebibyte);
    LargeBytes bytes;
    for (size_t i = 0; i < 3 * mebibyte; ++i)
        bytes.push_back(uint8_t(i * 7));
    EXPECT_TRUE(hugePageAligned(bytes.data()));
    bool kept = true;
    for (size_t i = 0; i < bytes.size(); i += 4093)
        kept = kept && bytes[i] == uint8_t(i * 7);
    EXPECT_TRUE(kept);
    // A reused block holds old bytes: a new vector still starts zeroed.
    const uint8_t* old = bytes.data();
    const size_t capacity = bytes.capacity();
    bytes = LargeBytes();
    const LargeBytes zeroed(capacity);
    EXPECT_EQ(zeroed.data(), old);
    EXPECT_EQ(std::accumulate(zeroed.begin(), zeroed.end(), uint64_t(0)), 0u);
}

// The cache keeps at most largeBufferCacheBytes of freed blocks, and only
// while some large buffer lives: freeing the last one gives them all back.
TEST(LargeBuffer, TheCacheIsBoundedAndGoesWithTheLastLargeBuffer)
{
    if (!PIXMOOR_MEASURES_MEMORY)
        GTEST_SKIP() << "a sanitizer's own memory counts as the process's resident memory";
    trimLargeBuffers();
    malloc_trim(0);
    const size_t before = processResidentBytes();
    auto* open = static_cast<uint8_t*>(allocateLargeBuffer(2 * mebibyte));
    std::memset(open, 1, 2 * mebibyte);
    constexpr size_t blockBytes = 8 * mebibyte;
    const size_t blocks = 2 * largeBufferCacheBytes / blockBytes;
    std::vector<uint8_t*> freed;
    for (size_t i = 0; i < blocks; ++i) {
        freed.push_back(static_cast<uint8_t*>(allocateLargeBuffer(blockBytes)));
        std::memset(freed.back(), 2, blockBytes);
    }
    const size_t full = processResidentBytes();
    EXPECT_GE(full, before + blocks * blockBytes);
    for (uint8_t* block : freed)
        freeLargeBuffer(block, blockBytes);
    const size_t cached = processResidentBytes();
    EXPECT_LE(cached, before + 2 * mebibyte + largeBufferCacheBytes + mebibyte) << "more kept than the cache holds";
    EXPECT_GE(cached, before + largeBufferCacheBytes) << "the newest blocks are kept for reuse";
    auto* again = static_cast<uint8_t*>(allocateLargeBuffer(blockBytes));
    EXPECT_NE(std::find(freed.begin(), freed.end(), again), freed.end()) << "a kept block is handed out again";
    freeLargeBuffer(again, blockBytes);
    freeLargeBuffer(open, 2 * mebibyte);
    EXPECT_LE(processResidentBytes(), before + mebibyte) << "the last large buffer freed, nothing is kept";
}

TEST(SharedBytes, KeepsHandedOverVectorsAndDetachesOnlyOnWrite)
{
    LargeBytes large(5 * mebibyte, 3);
    const uint8_t* largeData = large.data();
    const SharedBytes fromLarge(std::move(large));
    EXPECT_EQ(fromLarge.data(), largeData) << "a LargeBytes is kept without a copy";
    std::vector<uint8_t> plain(1000, 4);
    const uint8_t* plainData = plain.data();
    const SharedBytes fromVector(std::move(plain));
    EXPECT_EQ(fromVector.data(), plainData) << "a std::vector is kept without a copy";

    SharedBytes copy = fromLarge;
    EXPECT_TRUE(copy.sharesStorageWith(fromLarge));
    copy.set(5 * mebibyte - 1, 9);
    EXPECT_FALSE(copy.sharesStorageWith(fromLarge));
    EXPECT_TRUE(hugePageAligned(copy.data()));
    EXPECT_EQ(fromLarge[5 * mebibyte - 1], 3);
    EXPECT_EQ(copy[5 * mebibyte - 1], 9);
    EXPECT_EQ(copy[0], 3);
    EXPECT_FALSE(copy == fromLarge);
    copy.set(5 * mebibyte - 1, 3);
    EXPECT_TRUE(copy == fromLarge);

    // The only owner writes in place.
    SharedBytes own(100, 1);
    const uint8_t* ownData = own.data();
    own.set(0, 2);
    EXPECT_EQ(own.data(), ownData);
    EXPECT_EQ(own.vector(), [] {
        std::vector<uint8_t> expected(100, 1);
        expected[0] = 2;
        return expected;
    }());
    SharedBytes empty;
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_TRUE(empty == SharedBytes(std::vector<uint8_t>()));
}
