#include "document/MemoryRefusal.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pixmoor {
namespace {

constexpr uint64_t KiB = uint64_t(1) << 10, MiB = uint64_t(1) << 20, GiB = uint64_t(1) << 30;

TEST(MemoryRefusal, RunningOutNamesTheWork)
{
    EXPECT_EQ(memoryRanOut("opening the document"),
        "Memory ran out while opening the document. Close other documents or programs, then try again.");
}

struct ShortCase {
    const char* name;
    uint64_t needed, free;
    const char* amounts; // what the sentence says between "needs " and " is free."
};

class MemoryShort : public ::testing::TestWithParam<ShortCase> { };

// What is needed is never said smaller than it is, nor what is free larger:
// a refusal never reads as if the memory were there.
TEST_P(MemoryShort, SaysWhatIsNeededAndWhatIsFree)
{
    const ShortCase& row = GetParam();
    EXPECT_EQ(memoryShort("The picture", row.needed, row.free),
        std::string("The picture needs ") + row.amounts
            + " is free. Close other documents or programs, then try again.");
}

INSTANTIATE_TEST_SUITE_P(Amounts, MemoryShort,
    ::testing::Values(ShortCase { "wholeUnits", 3 * GiB, GiB, "3 GiB of memory; 1 GiB" },
        ShortCase { "tenthsRoundedApart", 3 * GiB + 1, GiB + GiB / 10 - 1, "3.1 GiB of memory; 1 GiB" },
        ShortCase { "exactTenths", 3 * GiB + GiB / 5, GiB + GiB / 10 + 1, "3.2 GiB of memory; 1.1 GiB" },
        ShortCase { "tenUnitsAndMore", 10 * GiB + 1, 15 * MiB + MiB / 2, "11 GiB of memory; 15 MiB" },
        ShortCase { "belowTenRoundsUpToTen", 10 * MiB - 1, 9 * MiB + MiB - 1, "10 MiB of memory; 9.9 MiB" },
        ShortCase { "smallAmounts", 1536, 1, "1.5 KiB of memory; 1 byte" },
        ShortCase { "bytes", 1000, 999, "1000 bytes of memory; 999 bytes" },
        ShortCase { "largerThanATebibyte", (uint64_t(1) << 40) * 3 / 2, 512 * KiB, "1.5 TiB of memory; 512 KiB" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryRefusal, OnlyRunningOutIsOutOfMemory)
{
    EXPECT_TRUE(isOutOfMemory(std::make_exception_ptr(std::bad_alloc())));
    EXPECT_TRUE(isOutOfMemory(std::make_exception_ptr(std::bad_array_new_length())));
    EXPECT_FALSE(isOutOfMemory(std::make_exception_ptr(std::runtime_error("disk"))));
    EXPECT_FALSE(isOutOfMemory(std::make_exception_ptr(42)));
    EXPECT_FALSE(isOutOfMemory({}));
}

TEST(MemoryRefusal, WorkThatRunsOutGivesTheRefusalAndOtherFailuresPass)
{
    const auto refusal = [] { return -1; };
    EXPECT_EQ(refusingWhenMemoryRunsOut([] { return 7; }, refusal), 7);
    EXPECT_EQ(refusingWhenMemoryRunsOut([]() -> int { throw std::bad_alloc(); }, refusal), -1);
    EXPECT_THROW(
        refusingWhenMemoryRunsOut([]() -> int { throw std::runtime_error("disk"); }, refusal), std::runtime_error);
}

} // namespace
} // namespace pixmoor
