// Saving and opening a project of many parts with too little memory, on every
// core and on one thread: whichever thread runs out (a worker encoding or
// decoding a part, or the thread that waits for it), every limit ends with the
// project saved or opened, or with the refusal that names memory, never with
// the process ended by a signal. Where memory runs out differs from run to run
// on several threads, so every limit is tried several times.

#include "OutOfMemorySweep.hpp"
#include "document/WorkerPool.hpp"
#include "formats/ManyParts.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"
#include "formats/streams/ByteSource.hpp"
#include "pictures/LimitedChild.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <variant>
#include <vector>

using namespace pixmoor;

namespace {

constexpr const char* manyPartsStepTest = "ManyPartsMemoryChild.DISABLED_Step";

struct ManyPartsStep {
    const char* name;
    bool save;
    PartThreads threads;
    // KiB past what the child has mapped when it starts the step, from too
    // little to the range where it may or may not be enough.
    std::array<uint64_t, 6> budgetsKiB;
    // Whether the smallest budgets must refuse. An open on one thread may fit
    // in what the program has mapped already (how much of it is free depends
    // on how the program was built and started): it must only never end
    // otherwise.
    bool someRefuse = true;
};

void PrintTo(const ManyPartsStep& step, std::ostream* out)
{
    *out << step.name;
}

constexpr ManyPartsStep manyPartsSteps[] = {
    { "SaveOnEveryCore", true, PartThreads::pool, { 0, 8192, 16384, 32768, 65536, 131072 } },
    { "SaveOnOneThread", true, PartThreads::one, { 0, 512, 1024, 1536, 2048, 4096 } },
    { "OpenOnEveryCore", false, PartThreads::pool, { 0, 2048, 4096, 8192, 16384, 65536 } },
    { "OpenOnOneThread", false, PartThreads::one, { 0, 256, 512, 1024, 2048, 4096 }, false },
};

const ManyPartsStep* manyPartsStep(const std::string& name)
{
    for (const ManyPartsStep& step : manyPartsSteps)
        if (name == step.name)
            return &step;
    return nullptr;
}

// This test program's own path.
std::string selfPath()
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::string(self, length > 0 ? size_t(length) : 0);
}

// What the user reads names memory.
bool namesMemory(const std::string& text)
{
    return text.find("Memory ran out") != std::string::npos;
}

} // namespace

// The child's side: the step saves the project (made before the limit) to
// nowhere, or opens its file.
TEST(ManyPartsMemoryChild, DISABLED_Step)
{
    using namespace child;
    const ManyPartsStep* step = manyPartsStep(stepArgument(stepVariable));
    if (!step)
        leave(notStarted, "no such step");
    // The workers start before the limit, as in a program that has run for a while.
    WorkerPool::shared().run([] {}).wait();
    std::optional<Project> project;
    std::optional<FileSource> source;
    if (step->save) {
        project.emplace(manyParts::project(true));
    } else {
        const int descriptor = ::open(stepArgument(fileVariable).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status { };
        if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
            leave(notStarted, "no file");
        source.emplace(descriptor, uint64_t(status.st_size));
    }
    // Without a budget the step runs unlimited (the sanitizers' builds). The
    // heap's free room is given back first, so that the smallest budgets
    // leave the step too little.
    malloc_trim(0);
    if (!stepArgument(budgetVariable).empty() && !limitAddressSpace())
        leave(notStarted, "no limit");

    if (step->save) {
        uint64_t written = 0;
        const auto saved = project->write(
            [&](std::span<const uint8_t> bytes) {
                written += bytes.size();
                return true;
            },
            {}, step->threads);
        if (saved)
            leave(written > MiB ? succeeded : failedOtherwise);
        const std::string text = description(saved.error());
        leave(namesMemory(text) ? refusedForMemory : failedOtherwise, text);
    }
    const auto read = Project::read(*source, "ignored", {}, step->threads);
    if (read)
        leave(read->parts().size() == size_t(manyParts::partCount) ? succeeded : failedOtherwise);
    const std::string text = std::visit([](const auto& error) { return description(error); }, read.error());
    leave(namesMemory(text) ? refusedForMemory : failedOtherwise, text);
}

namespace {

class ManyPartsMemory : public ::testing::TestWithParam<ManyPartsStep> { };

} // namespace

TEST_P(ManyPartsMemory, EveryLimitSavesOrOpensOrNamesMemoryEveryTime)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    const ManyPartsStep& step = GetParam();
    const std::string file = manyParts::file(true).string();
    // Each budget thrice (which thread runs out, and where, differs from
    // run to run), then one that is enough.
    int refusals = 0;
    for (const uint64_t budget : step.budgetsKiB)
        for (int run = 0; run < 3; ++run) {
            const auto outcome = child::runStep(manyPartsStepTest, step.name, file, budget * 1024);
            ASSERT_TRUE(outcome) << "this program cannot be found to run again";
            EXPECT_TRUE(outcome->exitCode == child::succeeded || outcome->exitCode == child::refusedForMemory)
                << step.name << " with " << budget << " KiB to spare, run " << run << ", ended with "
                << outcome->exitCode << " " << outcome->ended << ": " << outcome->errors;
            refusals += outcome->exitCode == child::refusedForMemory ? 1 : 0;
        }
    if (step.someRefuse) {
        EXPECT_GT(refusals, 0) << "no limit was too small: the sweep shows nothing";
    }
    const auto enough = child::runStep(manyPartsStepTest, step.name, file, 4096 * child::MiB);
    ASSERT_TRUE(enough);
    EXPECT_EQ(enough->exitCode, child::succeeded) << enough->ended << ": " << enough->errors;
}

TEST_P(ManyPartsMemory, SavesOrOpensInAProcessOfItsOwn)
{
    // The child's step itself, with no limit: what the sweep runs, in every
    // build (the sanitizers' shadow memory fits no small address space).
    const auto outcome = child::runProgram(selfPath(),
        { std::string("--gtest_filter=") + manyPartsStepTest, "--gtest_also_run_disabled_tests" },
        { std::string(child::stepVariable) + "=" + GetParam().name,
            std::string(child::fileVariable) + "=" + manyParts::file(true).string() },
        { "GTEST_", "PIXMOOR_MEMORY_" });
    EXPECT_EQ(outcome.exitCode, child::succeeded) << outcome.ended << ": " << outcome.errors;
}

INSTANTIATE_TEST_SUITE_P(Parts, ManyPartsMemory, ::testing::ValuesIn(manyPartsSteps),
    [](const auto& info) { return std::string(info.param.name); });
