/*
 * Checks how running out of memory is reported and how much memory counts as left. The first tests
 * cover the refusal sentences, the recognition of out-of-memory exceptions and the wrapper that
 * turns such an exception into a refusal value. The later ones write a small imitation of the
 * kernel's files for each case, point MemorySources at it and compare the amount, so the expected
 * numbers follow from the case's texts. Both parameterised suites take their rows from a table,
 * and the name in a row becomes the test's name.
 */
#include "document/MemoryRefusal.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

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

// Needed amounts round up and free amounts round down, in tenths below ten units and in whole
// units from ten on. The same 10 MiB - 1 thus reads "10 MiB" when needed and "9.9 MiB" when free.
// In "exactTenths" GiB / 10 has lost its fraction, so one byte is added to reach a full 1.1 GiB;
// without it the free amount would read 1 GiB. GiB / 5 is cut as well, but rounding up still gives
// 3.2.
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
    // Anything can be thrown, so a value that is no std::exception must be answered too.
    EXPECT_FALSE(isOutOfMemory(std::make_exception_ptr(42)));
    // An empty exception_ptr holds nothing to rethrow, and std::rethrow_exception on it is
    // undefined, so it needs an answer of its own.
    EXPECT_FALSE(isOutOfMemory({}));
}

TEST(MemoryRefusal, WorkThatRunsOutGivesTheRefusalAndOtherFailuresPass)
{
    const auto refusal = [] { return -1; };
    EXPECT_EQ(refusingWhenMemoryRunsOut([] { return 7; }, refusal), 7);
    // The return type is spelt out because a lambda that only throws would be deduced to return
    // void, which does not match the refusal's int.
    EXPECT_EQ(refusingWhenMemoryRunsOut([]() -> int { throw std::bad_alloc(); }, refusal), -1);
    EXPECT_THROW(
        refusingWhenMemoryRunsOut([]() -> int { throw std::runtime_error("disk"); }, refusal), std::runtime_error);
}

// What the system says, as files in a folder of the test's own: the kernel's
// meminfo, the process's cgroup line and each group's files under the
// root, by path.
struct LeftCase {
    const char* name;
    std::map<std::string, std::string> files;
    std::optional<uint64_t> left;
};

// Lets a failing test print the row's name; GoogleTest finds this operator through the type's
// namespace.
std::ostream& operator<<(std::ostream& out, const LeftCase& row)
{
    return out << row.name;
}

class MemoryLeft : public ::testing::TestWithParam<LeftCase> { };

// Every limit counts, the least wins, and each keeps a tenth of its whole
// back, so that programs that each take what they see free leave the system
// that tenth.
TEST_P(MemoryLeft, IsTheLeastEveryLimitLeavesLessATenthOfIt)
{
    const LeftCase& row = GetParam();
    // The process id and the row's name keep test processes that run side by side out of each
    // other's folders.
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("pixmoor-memory-left-" + std::to_string(getpid()) + "-" + row.name);
    // Process ids come round again, so a folder left by an aborted run could add files that this
    // case does not list.
    std::filesystem::remove_all(folder);
    for (const auto& [path, text] : row.files) {
        std::filesystem::create_directories((folder / path).parent_path());
        // The stream is a temporary: it closes at the end of the statement, so the text is on file
        // before the sources are read.
        std::ofstream(folder / path) << text;
    }
    const MemorySources sources { .meminfo = folder / "meminfo",
        .cgroup = folder / "cgroup",
        .cgroupRoot = folder / "groups",
        .addressSpace = false };
    // These checks do not stop the test on a mismatch, so the folder is removed either way.
    EXPECT_EQ(memoryLeft(sources), row.left);
    EXPECT_EQ(SystemMemory(sources).left(), row.left);
    std::filesystem::remove_all(folder);
}

const std::string meminfo10GiB6Free = "MemTotal:       10485760 kB\nMemFree:         1048576 kB\n"
                                      "MemAvailable:    6291456 kB\nBuffers:           1024 kB\n";
// The "0::" prefix marks the version 2 hierarchy; the path after it is looked up below the root,
// here as groups/user.slice/app.scope.
const std::string inScope = "0::/user.slice/app.scope\n";
std::string bytes(uint64_t amount)
{
    return std::to_string(amount) + "\n";
}

// Each limit leaves its free part less a tenth of its whole, and never less than 0. The system
// alone has 6 GiB available of 10, so 6 - 1 = 5 GiB. A 2 GiB group with 1.5 GiB in use, of which
// 0.5 GiB is inactive file cache, leaves 2 - 1 - 0.2 = 0.8 GiB. A group with a twentieth free is
// below its reserve and gives 0. A limit of "max" or a version 1 line leaves the system's 5 GiB
// standing, and without any source the answer is nullopt, not 0.
INSTANTIATE_TEST_SUITE_P(Sources, MemoryLeft,
    ::testing::Values(LeftCase { "systemOnly", { { "meminfo", meminfo10GiB6Free } }, 5 * GiB },
        LeftCase { "systemReserveTakesAll", { { "meminfo", "MemTotal: 10485760 kB\nMemAvailable: 1000000 kB\n" } }, 0 },
        LeftCase { "groupLimitBelowTheSystem",
            { { "meminfo", meminfo10GiB6Free }, { "cgroup", inScope },
                { "groups/user.slice/app.scope/memory.max", bytes(2 * GiB) },
                { "groups/user.slice/app.scope/memory.current", bytes(GiB) } },
            GiB - 2 * GiB / 10 },
        LeftCase { "fileCacheTheGroupDropsIsFree",
            { { "meminfo", meminfo10GiB6Free }, { "cgroup", inScope },
                { "groups/user.slice/app.scope/memory.max", bytes(2 * GiB) },
                { "groups/user.slice/app.scope/memory.current", bytes(GiB + GiB / 2) },
                { "groups/user.slice/app.scope/memory.stat",
                    "anon 1073741824\ninactive_file " + std::to_string(GiB / 2) + "\nactive_file 1\n" } },
            GiB - 2 * GiB / 10 },
        LeftCase { "anEnclosingGroupsLimit",
            { { "meminfo", meminfo10GiB6Free }, { "cgroup", inScope },
                { "groups/user.slice/app.scope/memory.max", "max\n" },
                { "groups/user.slice/app.scope/memory.current", bytes(GiB) },
                { "groups/user.slice/memory.max", bytes(GiB) },
                { "groups/user.slice/memory.current", bytes(GiB / 2) } },
            GiB / 2 - GiB / 10 },
        LeftCase { "theRootOfAContainersNamespace",
            { { "meminfo", meminfo10GiB6Free }, { "cgroup", "0::/\n" }, { "groups/memory.max", bytes(GiB) },
                { "groups/memory.current", bytes(0) } },
            GiB - GiB / 10 },
        LeftCase { "aGroupAtItsLimit",
            { { "meminfo", meminfo10GiB6Free }, { "cgroup", inScope },
                { "groups/user.slice/app.scope/memory.max", bytes(GiB) },
                { "groups/user.slice/app.scope/memory.current", bytes(GiB - GiB / 20) } },
            0 },
        LeftCase { "noLimitInAnyGroup",
            { { "meminfo", meminfo10GiB6Free }, { "cgroup", inScope },
                { "groups/user.slice/app.scope/memory.max", "max\n" },
                { "groups/user.slice/app.scope/memory.current", bytes(8 * GiB) } },
            5 * GiB },
        LeftCase { "aVersionOneHierarchyOnly",
            { { "meminfo", meminfo10GiB6Free }, { "cgroup", "4:memory:/user.slice\n" },
                { "groups/user.slice/memory.max", bytes(GiB) } },
            5 * GiB },
        LeftCase { "aGroupAloneWhereTheSystemSaysNothing",
            { { "cgroup", inScope }, { "groups/user.slice/app.scope/memory.max", bytes(GiB) },
                { "groups/user.slice/app.scope/memory.current", bytes(0) } },
            GiB - GiB / 10 },
        LeftCase { "nothingKnown", {}, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pixmoor
