#pragma once

// A sweep of memory limits, the parent's side: one step of work runs in a
// fresh copy of this test program under each budget in turn, from one too
// small for the step to one that is enough (the child's side, which limits
// itself and leaves with a step code, is in pictures/LimitedChild.hpp).

#include "ChildProgram.hpp"
#include "pictures/LimitedChild.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor::child {

// Runs this program's disabled test `test` (its full name, "Suite.DISABLED_Name")
// in a fresh process given `step`, `file` and `budget` bytes; nullopt when this
// program cannot be found. The test run's sharding and report are not the
// child's: it runs its one test, and only its exit code and its message on the
// standard error count.
inline std::optional<ProgramRun> runStep(
    const std::string& test, const std::string& step, const std::string& file, uint64_t budget)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::nullopt;
    self[length] = '\0';
    return runProgram(self, { "--gtest_filter=" + test, "--gtest_also_run_disabled_tests" },
        { std::string(budgetVariable) + "=" + std::to_string(budget), std::string(stepVariable) + "=" + step,
            std::string(fileVariable) + "=" + file },
        { "GTEST_", "PIXMOOR_MEMORY_" });
}

// Runs the child test `test` with `step` and `file` under every budget of
// `budgetsMiB` (MiB past what the child has mapped when it starts the step,
// from too little to enough). Each run ends with the step done or with its
// named refusal, never a crash, a hang or another failure; some budget is too
// small (or the sweep shows nothing), and the last one is enough. `what` names
// the work in the failures' messages ("the thumbnail").
inline void expectEveryLimitSucceedsOrRefuses(const std::string& test, const std::string& step,
    const std::filesystem::path& file, const std::vector<uint64_t>& budgetsMiB, const std::string& what)
{
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    int refusals = 0;
    std::optional<int> last;
    for (const uint64_t budget : budgetsMiB) {
        const auto outcome = runStep(test, step, file.string(), budget * MiB);
        ASSERT_TRUE(outcome) << "this program cannot be found to run again";
        EXPECT_TRUE(outcome->exitCode == succeeded || outcome->exitCode == refusedForMemory)
            << "with " << budget << " MiB to spare " << what << " ended with " << outcome->exitCode << " "
            << outcome->ended << ": " << outcome->errors;
        refusals += outcome->exitCode == refusedForMemory ? 1 : 0;
        last = outcome->exitCode;
    }
    EXPECT_GT(refusals, 0) << "no limit was too small: the sweep shows nothing";
    EXPECT_EQ(last, succeeded) << "enough memory, and still no " << what;
}

} // namespace pixmoor::child
