#include "document/Prefaulter.hpp"

#include "document/LargeBuffer.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace pixmoor;

namespace {

// How many bytes of the block are resident, as the kernel reports its pages.
size_t residentBytes(const uint8_t* block, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((bytes + page - 1) / page);
    if (mincore(const_cast<uint8_t*>(block), bytes, pages.data()) != 0)
        return SIZE_MAX;
    size_t resident = 0;
    for (const unsigned char flags : pages)
        resident += (flags & 1) ? page : 0;
    return resident;
}

// Waits up to a few seconds for `done`.
template <class Done> bool eventually(Done&& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

TEST(Prefaulter, FaultsInAheadOfTheWriterWithinItsWindowAndLeavesTheBytesAlone)
{
    if (!Prefaulter::available())
        GTEST_SKIP() << "no MADV_POPULATE_WRITE here";
    constexpr size_t bytes = size_t(64) << 20, window = size_t(8) << 20, huge = size_t(2) << 20;
    // Fresh memory only: blocks handed out again may be resident already.
    trimLargeBuffers();
    auto* first = static_cast<uint8_t*>(allocateLargeBuffer(bytes));
    auto* second = static_cast<uint8_t*>(allocateLargeBuffer(bytes));
    {
        Prefaulter prefaulter(window, 2);
        prefaulter.add(first, bytes);
        prefaulter.add(second, bytes);
        // Before the writer starts, each block gets its share of the window
        // (a huge page more at most), and no more however long one waits.
        ASSERT_TRUE(eventually([&] { return residentBytes(first, bytes) >= window / 2; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_LE(residentBytes(first, bytes), window / 2 + huge);
        EXPECT_LE(residentBytes(second, bytes), window / 2 + huge);

        // The writer fills both in step; what it wrote stays as written.
        for (size_t at = 0; at < bytes; at += huge) {
            std::memset(first + at, int(at / huge), huge);
            std::memset(second + at, int(at / huge) + 1, huge);
            prefaulter.reach(at + huge);
        }
        prefaulter.stop();
        for (size_t at = 0; at < bytes; at += huge) {
            ASSERT_EQ(first[at], uint8_t(at / huge));
            ASSERT_EQ(first[at + huge - 1], uint8_t(at / huge));
            ASSERT_EQ(second[at + huge / 2], uint8_t(at / huge + 1));
        }
    }
    freeLargeBuffer(first, bytes);
    freeLargeBuffer(second, bytes);
}

TEST(Prefaulter, SmallBuffersAndStoppedOnesStartNoWork)
{
    // A buffer under a huge page is left to its writer; stop() may come at any
    // time, twice, and the prefaulter starts again after it.
    std::vector<uint8_t> small(4096);
    Prefaulter prefaulter;
    prefaulter.add(small.data(), small.size());
    prefaulter.stop();
    prefaulter.stop();
    constexpr size_t bytes = size_t(4) << 20;
    auto* block = static_cast<uint8_t*>(allocateLargeBuffer(bytes));
    prefaulter.add(block, bytes);
    prefaulter.reach(bytes);
    std::memset(block, 7, bytes);
    prefaulter.stop();
    EXPECT_EQ(block[bytes - 1], 7);
    freeLargeBuffer(block, bytes);
}
