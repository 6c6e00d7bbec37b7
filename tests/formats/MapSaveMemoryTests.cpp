// Saving a project whose map holds many items: the save holds the project, the
// archive's deflater and about one item's text, not a text or a tree of
// values the size of the map; and with too little memory every limit ends
// with the project saved or with the refusal that names memory, never with
// the process ended by a signal. Each save runs in a fresh process of this
// program, whose peak resident memory is its own.

#include "OutOfMemorySweep.hpp"
#include "Sanitizers.hpp"
#include "document/WorkerPool.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"
#include "formats/zip/ZipStreamWriter.hpp"
#include "pictures/LimitedChild.hpp"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <span>
#include <string>

using namespace pixmoor;

namespace mapsave {

constexpr const char* mapSaveStepTest = "MapSaveMemoryChild.DISABLED_Step";

// A project of one small part and a map of `count` items on four objects
// layers, each item named and numbered apart with one property.
Project itemsProject(int64_t count)
{
    ProjectMap map("Items", 256, 256, "Tiles", std::nullopt);
    map.layers.clear();
    for (int64_t layer = 0; layer < 4; ++layer) {
        MapLayer made("Objects " + std::to_string(layer), MapLayer::Kind::objects, 256, 256);
        for (int64_t item = count * layer / 4; item < count * (layer + 1) / 4; ++item)
            made.items->push_back({ "Item " + std::to_string(item), "enemy", item % 256, item % 2048, item / 8,
                { { "hp", std::to_string(item % 10) } } });
        map.layers.push_back(std::move(made));
    }
    ProjectPart part { "Tiles", PixelDocument::blank(TargetMode::tiles4, 64, 64, true), {}, {}, {} };
    return *Project::fromParts({ std::move(part) }, { std::move(map) });
}

// This process's resident memory ("VmRSS:") or its peak ("VmHWM:"), in bytes.
uint64_t statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return uint64_t(std::stoull(line.substr(field.size()))) * 1024;
    return 0;
}

bool namesMemory(const std::string& text)
{
    return text.find("Memory ran out") != std::string::npos;
}

std::string selfPath()
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::string(self, length > 0 ? size_t(length) : 0);
}

} // namespace mapsave

// The child's side: makes the project of the step's item count before any
// limit, then saves it to nowhere and says what it held before the save and
// at its peak ("held H peak P", in bytes).
TEST(MapSaveMemoryChild, DISABLED_Step)
{
    using namespace child;
    const int64_t count = std::stoll("0" + stepArgument(stepVariable));
    if (count <= 0)
        leave(notStarted, "no item count");
    // The workers start before the limit, as in a program that has run for a while.
    WorkerPool::shared().run([] {}).wait();
    const Project project = mapsave::itemsProject(count);
    malloc_trim(0);
    // Measured only where no limit is set: reading the figures needs memory.
    const bool limited = !stepArgument(budgetVariable).empty();
    const uint64_t held = mapsave::statusBytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    if (limited && !limitAddressSpace())
        leave(notStarted, "no limit");
    uint64_t written = 0;
    const auto saved = project.write([&](std::span<const uint8_t> bytes) {
        written += bytes.size();
        return true;
    });
    if (!saved) {
        const std::string text = description(saved.error());
        leave(mapsave::namesMemory(text) ? refusedForMemory : failedOtherwise, text);
    }
    if (limited)
        leave(written > uint64_t(count) ? succeeded : failedOtherwise);
    char figures[96];
    std::snprintf(figures, sizeof figures, "held %llu peak %llu", static_cast<unsigned long long>(held),
        static_cast<unsigned long long>(mapsave::statusBytes("VmHWM:")));
    leave(written > uint64_t(count) ? succeeded : failedOtherwise, figures);
}

TEST(MapSaveMemory, HoldsTheProjectTheDeflaterAndAboutOneItem)
{
    if (!PIXMOOR_MEASURES_MEMORY)
        GTEST_SKIP() << "a sanitizer's own memory counts as the process's";
    // 400,000 items: a map entry of some 40 MiB of text, which a save that
    // held it whole, or a tree of its values (about 1 KiB an item), would
    // show many times over.
    const auto outcome = child::runProgram(mapsave::selfPath(),
        { std::string("--gtest_filter=") + mapsave::mapSaveStepTest, "--gtest_also_run_disabled_tests" },
        { std::string(child::stepVariable) + "=400000" }, { "GTEST_", "PIXMOOR_MEMORY_" });
    ASSERT_EQ(outcome.exitCode, child::succeeded) << outcome.ended << ": " << outcome.errors;
    unsigned long long held = 0, peak = 0;
    const auto at = outcome.errors.find("held ");
    ASSERT_NE(at, std::string::npos) << outcome.errors;
    ASSERT_EQ(std::sscanf(outcome.errors.c_str() + at, "held %llu peak %llu", &held, &peak), 2) << outcome.errors;
    // The deflater's pieces in flight on every core, and a few MiB for the
    // text of an item, the pieces of text made and the threads' own heaps.
    const uint64_t bound = ZipStreamWriter::memoryBound(ZipStreamWriter::Compression::best) + 8 * child::MiB;
    EXPECT_LE(peak - held, bound) << "held " << held / child::MiB << " MiB before the save, " << peak / child::MiB
                                  << " MiB at its peak";
}

TEST(MapSaveMemory, EveryLimitSavesOrNamesMemory)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    // MiB past what the child has mapped when it starts the save: every MiB
    // up to 8, then coarser up to what is plenty; each thrice, since which
    // thread runs out (the deflater's workers or the one writing the text),
    // and where, differs from run to run.
    int refusals = 0;
    for (const uint64_t budget :
        std::initializer_list<uint64_t> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256 })
        for (int run = 0; run < 3; ++run) {
            const auto outcome = child::runStep(mapsave::mapSaveStepTest, "100000", "", budget * child::MiB);
            ASSERT_TRUE(outcome) << "this program cannot be found to run again";
            EXPECT_TRUE(outcome->exitCode == child::succeeded || outcome->exitCode == child::refusedForMemory)
                << "with " << budget << " MiB to spare, run " << run << ", the save ended with " << outcome->exitCode
                << " " << outcome->ended << ": " << outcome->errors;
            refusals += outcome->exitCode == child::refusedForMemory ? 1 : 0;
        }
    EXPECT_GT(refusals, 0) << "no limit was too small: the sweep shows nothing";
    const auto enough = child::runStep(mapsave::mapSaveStepTest, "100000", "", 4096 * child::MiB);
    ASSERT_TRUE(enough);
    EXPECT_EQ(enough->exitCode, child::succeeded) << enough->ended << ": " << enough->errors;
}
