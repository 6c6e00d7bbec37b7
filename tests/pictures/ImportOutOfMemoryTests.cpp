// Importing a large picture with too little memory: every limit ends with the
// picture converted or with the named refusal, never with a crash or with the
// picture called unreadable.

#include "document/WorkerPool.hpp"
#include "pictures/ImageImport.hpp"
#include "pictures/LimitedChild.hpp"
#include "pictures/SourceImage.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

using namespace pixmoor;

namespace {

// A PNG of 4096 × 2048 colour noise (32 MiB of pixels once decoded), written
// once for the test program's run and removed when it ends.
const std::filesystem::path& noisePicture()
{
    struct Written {
        std::filesystem::path path;
        ~Written()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    static const Written file { [] {
        const auto path
            = std::filesystem::temp_directory_path() / ("pixmoor-memory-" + std::to_string(getpid()) + ".png");
        QImage picture(4096, 2048, QImage::Format_RGB32);
        uint64_t state = 0x2545F4914F6CDD1Du;
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                row[x] = uint32_t(state) | 0xFF000000u;
            }
        }
        picture.save(QString::fromStdString(path.string()), "PNG", 100);
        return path;
    }() };
    return file.path;
}

} // namespace

// The child's side: decodes the picture and converts it, as the import sheet
// does (which hears no memory for the conversion as std::bad_alloc).
TEST(ImportOutOfMemoryChild, DISABLED_Step)
{
    using namespace child;
    WorkerPool::shared().run([] {}).wait();
    std::ifstream in(stepArgument(fileVariable), std::ios::binary);
    const std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (bytes.empty())
        leave(notStarted, "no picture");
    if (!limitAddressSpace())
        leave(notStarted, "no limit");
    const auto picture = SourceImage::fromData(bytes);
    if (!picture)
        leave(picture.error() == SourceImage::DecodeError::outOfMemory ? refusedForMemory : failedOtherwise,
            "not decoded");
    try {
        const auto converted = ImageImport(CanvasFormat(TargetMode::next320, 2048, 1024, true)).result(*picture);
        leave(converted ? succeeded : failedOtherwise);
    } catch (const std::bad_alloc&) {
        leave(refusedForMemory);
    }
}

TEST(ImportOutOfMemory, EveryLimitConvertsThePictureOrRefuses)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    const std::filesystem::path& file = noisePicture();
    ASSERT_TRUE(std::filesystem::exists(file));
    using child::MiB;
    const uint64_t budgets[]
        = { 0, 4 * MiB, 8 * MiB, 16 * MiB, 32 * MiB, 48 * MiB, 64 * MiB, 96 * MiB, 128 * MiB, 4096 * MiB };
    int refusals = 0;
    std::optional<int> last;
    for (const uint64_t budget : budgets) {
        const auto outcome = child::runStep("ImportOutOfMemoryChild.DISABLED_Step", "import", file.string(), budget);
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->exitCode == child::succeeded || outcome->exitCode == child::refusedForMemory)
            << "with " << budget / MiB << " MiB to spare the import ended with " << outcome->exitCode
            << " (-1: a signal)";
        refusals += outcome->exitCode == child::refusedForMemory ? 1 : 0;
        last = outcome->exitCode;
    }
    EXPECT_GT(refusals, 0) << "no limit was too small: the sweep shows nothing";
    EXPECT_EQ(last, child::succeeded);
}
