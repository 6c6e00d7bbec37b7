// Opening and saving a project with too little memory: every limit, from one
// far too small for the file to one that is enough, ends with the project
// opened or saved, or with the named refusal, never with a crash or with the
// file called damaged.

#include "document/PixelDocument.hpp"
#include "document/WorkerPool.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/NoiseProject.hpp"
#include "formats/project/Project.hpp"
#include "OutOfMemorySweep.hpp"
#include "pictures/LimitedChild.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

using namespace pixmoor;

namespace {

using child::MiB;
using sweep::noiseProjectFile;
constexpr const char* stepTest = "OutOfMemoryChild.DISABLED_Step";

bool outOfMemory(const ProjectError& error)
{
    return error.kind == ProjectError::Kind::outOfMemory;
}

} // namespace

// The child's side: runs the step named in its environment under its limit.
TEST(OutOfMemoryChild, DISABLED_Step)
{
    using namespace child;
    const std::string step = stepArgument(stepVariable);
    const std::filesystem::path file = stepArgument(fileVariable);
    // The workers start before the limit, as in a program that has run for a while.
    WorkerPool::shared().run([] {}).wait();
    std::optional<Project> project;
    if (step == "save") {
        auto read = readDocumentFile(file, "Noise");
        if (!read)
            leave(notStarted, description(read.error()));
        project.emplace(std::move(*read));
    }
    if (!limitAddressSpace())
        leave(notStarted, "no limit");

    if (step == "open") {
        const auto read = readDocumentFile(file, "Noise");
        if (read)
            leave(read->parts().front().document.frames().size() == 4 ? succeeded : failedOtherwise);
        const auto* error = std::get_if<ProjectError>(&read.error());
        leave(error && outOfMemory(*error) ? refusedForMemory : failedOtherwise, description(read.error()));
    }
    if (step == "save") {
        uint64_t written = 0;
        const auto saved = project->write([&](std::span<const uint8_t> bytes) {
            written += bytes.size();
            return true;
        });
        if (saved)
            leave(written > 16 * MiB ? succeeded : failedOtherwise);
        const bool memory = std::visit(
            [](const auto& error) {
                using Error = std::decay_t<decltype(error)>;
                if constexpr (std::is_same_v<Error, ProjectError>)
                    return outOfMemory(error);
                else
                    return error.kind == PixmoorPNG::EncodingError::Kind::outOfMemory;
            },
            saved.error());
        leave(memory ? refusedForMemory : failedOtherwise,
            std::visit([](const auto& error) { return description(error); }, saved.error()));
    }
    leave(failedOtherwise, "no such step: " + step);
}

class OutOfMemory : public ::testing::TestWithParam<const char*> { };

TEST_P(OutOfMemory, EveryLimitEndsInSuccessOrTheRefusal)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    // Budgets past what the child has mapped when it starts the step.
    child::expectEveryLimitSucceedsOrRefuses(stepTest, GetParam(), noiseProjectFile(),
        { 0, 1, 4, 8, 12, 16, 20, 24, 32, 40, 48, 64, 96, 128, 192, 4096 }, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Project, OutOfMemory, ::testing::Values("open", "save"));
