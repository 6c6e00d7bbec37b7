// The thumbnail of a large project with too little memory: every limit ends
// with the thumbnail drawn or with the named refusal, never with a crash.

#include "Thumbnail.hpp"
#include "document/WorkerPool.hpp"
#include "formats/DocumentFile.hpp"
#include "formats/NoiseProject.hpp"
#include "pictures/LimitedChild.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

using namespace pixmoor;

// The child's side: reads the first frame and draws its thumbnail, as the
// thumbnailer does, under its limit.
TEST(ThumbnailOutOfMemoryChild, DISABLED_Step)
{
    using namespace child;
    WorkerPool::shared().run([] {}).wait();
    const std::filesystem::path file = stepArgument(fileVariable);
    if (!limitAddressSpace())
        leave(notStarted, "no limit");
    const auto decoded = readFirstDocument(file, PixmoorPNG::Extent::firstFrame);
    if (!decoded) {
        const auto* error = std::get_if<ProjectError>(&decoded.error());
        leave(error && error->kind == ProjectError::Kind::outOfMemory ? refusedForMemory : failedOtherwise,
            description(decoded.error()));
    }
    const auto picture = thumbnail(decoded->document, 1024);
    if (!picture)
        leave(picture.error() == ThumbnailError::outOfMemory ? refusedForMemory : failedOtherwise);
    leave(picture->width() == 1024 ? succeeded : failedOtherwise);
}

TEST(ThumbnailOutOfMemory, EveryLimitDrawsTheThumbnailOrRefuses)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    using child::MiB;
    const std::filesystem::path& file = sweep::noiseProjectFile();
    ASSERT_TRUE(std::filesystem::exists(file));
    const uint64_t budgets[]
        = { 0, 2 * MiB, 4 * MiB, 8 * MiB, 16 * MiB, 20 * MiB, 24 * MiB, 32 * MiB, 64 * MiB, 4096 * MiB };
    int refusals = 0;
    std::optional<int> last;
    for (const uint64_t budget : budgets) {
        const auto outcome
            = child::runStep("ThumbnailOutOfMemoryChild.DISABLED_Step", "thumbnail", file.string(), budget);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->exitCode == child::succeeded || outcome->exitCode == child::refusedForMemory)
            << "with " << budget / MiB << " MiB to spare the thumbnail ended with " << outcome->exitCode
            << " (-1: a signal)";
        refusals += outcome->exitCode == child::refusedForMemory ? 1 : 0;
        last = outcome->exitCode;
    }
    EXPECT_GT(refusals, 0) << "no limit was too small: the sweep shows nothing";
    EXPECT_EQ(last, child::succeeded);
}
