// Crafted maps of a few MB that stand for tens of millions of cells, millions
// of layers or items: each opens, or is refused for memory or as it passes
// the counts of layers, items and item properties a project file holds,
// holding at most what its cells are held in (2 bytes a cell where they fit)
// and never more than the process can have. Each is opened in a fresh process of this
// program, whose peak resident memory is its own.

#include "OutOfMemorySweep.hpp"
#include "RunFile.hpp"
#include "formats/CraftedMaps.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace pixmoor;

namespace {

using child::MiB;
constexpr const char* openTest = "MapMemoryChild.DISABLED_Open";
constexpr uint64_t cells8192 = uint64_t(8192) * 8192;

// This process's resident memory, or its peak ("VmHWM:"), in bytes.
std::optional<uint64_t> statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return uint64_t(std::stoull(line.substr(field.size()))) * 1024;
    return std::nullopt;
}

struct CraftedMap {
    const char* name;
    std::function<hostile::Bytes()> make;
    int maps;
    // An address-space budget for the child past what it has mapped (0: none).
    uint64_t budgetMiB;
    // The most the child's resident memory may grow while it opens the file.
    uint64_t mostMiB;
    // Whether it must open (what it holds fits the budget).
    bool opens = false;
    // A refusal it may end with besides one for memory: the words of a
    // count the project file holds at most.
    const char* countRefusal = nullptr;
};

std::ostream& operator<<(std::ostream& out, const CraftedMap& map)
{
    return out << map.name;
}

const std::string emptyObjects = R"({"name": "", "kind": "objects", "visible": true, "locked": false, "items": []})";
const std::string emptyItem = R"({"name": "", "type": "", "graphic": 0, "x": 0, "y": 0, "properties": {}})";

const std::vector<CraftedMap> craftedMapTable {
    { "OneTilesLayerOf8192Squared",
        [] {
            return craftedMaps::projectOfMaps(
                craftedMaps::mapOf(8192, 8192, { craftedMaps::layerOf("tiles", "cells", "0", cells8192) }));
        },
        1, 0, 256 },
    { "AValuesLayerOf64MiNull",
        [] {
            return craftedMaps::projectOfMaps(
                craftedMaps::mapOf(8192, 8192, { craftedMaps::layerOf("values", "values", "null", cells8192) }));
        },
        1, 0, 256 },
    { "FourLayersOf64MiCells",
        [] {
            const auto layer = craftedMaps::layerOf("tiles", "cells", "0", cells8192);
            return craftedMaps::projectOfMaps(craftedMaps::mapOf(8192, 8192, { layer, layer, layer, layer }));
        },
        1, 0, 256 },
    { "ALayerOf64MiWideCells",
        [] {
            // Tile 1 at palette offset 1: 4 bytes a cell.
            return craftedMaps::projectOfMaps(
                craftedMaps::mapOf(8192, 8192, { craftedMaps::layerOf("tiles", "cells", "65537", cells8192) }));
        },
        1, 0, 512 },
    { "SixteenMapsOfOneLayer",
        [] {
            return craftedMaps::projectOfMaps(
                craftedMaps::mapOf(8192, 8192, { craftedMaps::layerOf("tiles", "cells", "0", cells8192) }), 16);
        },
        16, 0, 512 },
    // Layers, items and item properties past the file's counts (65,536,
    // 1 Mi, 2 Mi) are refused as they pass them, with no limit on the
    // process: the memory they take stays within what those counts hold.
    { "EightMiEmptyObjectLayers",
        [] { return craftedMaps::projectOfMaps(craftedMaps::mapOfRepeatedLayer(1, 1, emptyObjects, 8 * MiB)); }, 1, 0,
        512, false, "more layers than Pixmoor opens" },
    { "FourMiItems",
        [] {
            std::vector<hostile::Run> items { { hostile::asBytes(
                R"({"name": "O", "kind": "objects", "visible": true, "locked": false, "items": [)") } };
            for (auto& run : craftedMaps::listOf(emptyItem, 4 * MiB))
                items.push_back(std::move(run));
            items.push_back({ hostile::asBytes("]}") });
            return craftedMaps::projectOfMaps(craftedMaps::mapOf(1, 1, { items }));
        },
        1, 0, 512, false, "more items than Pixmoor opens" },
    { "AnItemOfFourMiProperties",
        [] {
            std::vector<hostile::Run> items { { hostile::asBytes(
                R"({"name": "O", "kind": "objects", "visible": true, "locked": false, "items": [)"
                R"({"name": "", "type": "", "graphic": 0, "x": 0, "y": 0, "properties": {)") } };
            for (auto& run : craftedMaps::listOf(R"("hit points": "")", 4 * MiB))
                items.push_back(std::move(run));
            items.push_back({ hostile::asBytes("}}]}") });
            return craftedMaps::projectOfMaps(craftedMaps::mapOf(1, 1, { items }));
        },
        1, 0, 512, false, "more properties than Pixmoor opens" },
    { "EightMiEmptyObjectLayersUnderALimit",
        [] { return craftedMaps::projectOfMaps(craftedMaps::mapOfRepeatedLayer(1, 1, emptyObjects, 8 * MiB)); }, 1, 256,
        512, false, "more layers than Pixmoor opens" },
    { "ThirtyTwoMiItemsUnderALimit",
        [] {
            std::vector<hostile::Run> items { { hostile::asBytes(
                R"({"name": "O", "kind": "objects", "visible": true, "locked": false, "items": [)") } };
            for (auto& run : craftedMaps::listOf(emptyItem, 32 * MiB))
                items.push_back(std::move(run));
            items.push_back({ hostile::asBytes("]}") });
            return craftedMaps::projectOfMaps(craftedMaps::mapOf(1, 1, { items }));
        },
        1, 256, 512, false, "more items than Pixmoor opens" },
    // Repeated rows are held once: some 140 MiB for the sixteen layers,
    // though the budget counts 2.4 GiB of leaves.
    { "SixteenLayersOfRepeatedRowsUnderFourGiB",
        [] {
            const auto layer = craftedMaps::layerOf("tiles", "cells", "0", cells8192);
            return craftedMaps::projectOfMaps(craftedMaps::mapOf(8192, 8192, std::vector(16, layer)));
        },
        1, 4096, 512, true },
};

} // namespace

// The child's side: opens the file under its budget (if any) and a ceiling of
// CPU time, and says how much its resident memory grew.
TEST(MapMemoryChild, DISABLED_Open)
{
    using namespace child;
    const std::filesystem::path file = stepArgument(fileVariable);
    const int maps = std::atoi(stepArgument(stepVariable).c_str());
    const rlimit cpu { 600, 600 };
    setrlimit(RLIMIT_CPU, &cpu);
    const char* budget = std::getenv(budgetVariable);
    if (budget && std::strtoull(budget, nullptr, 10) > 0 && !limitAddressSpace())
        leave(notStarted, "no limit");
    const auto before = statusBytes("VmRSS:");
    const auto read = readDocumentFile(file, "Crafted");
    const auto peak = statusBytes("VmHWM:");
    const std::string growth
        = "growth " + std::to_string(before && peak && *peak > *before ? *peak - *before : 0) + " ";
    if (read)
        leave(int64_t(read->maps().size()) == maps ? succeeded : failedOtherwise, growth);
    const auto* error = std::get_if<ProjectError>(&read.error());
    leave(error && error->kind == ProjectError::Kind::outOfMemory ? refusedForMemory : failedOtherwise,
        growth + description(read.error()));
}

class MapMemory : public ::testing::TestWithParam<CraftedMap> { };

TEST_P(MapMemory, OpensOrIsRefusedForMemoryWithinItsBound)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    const CraftedMap& crafted = GetParam();
    const scratch::RunFile file(std::string("crafted-map-") + crafted.name + ".pixmoor", [&](const auto& path) {
        const auto bytes = crafted.make();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    });
    const auto run
        = child::runStep(openTest, std::to_string(crafted.maps), file.path().string(), crafted.budgetMiB * MiB);
    ASSERT_TRUE(run) << "this program cannot be found to run again";
    const bool countRefused = crafted.countRefusal && run->exitCode == child::failedOtherwise
        && run->errors.find(crafted.countRefusal) != std::string::npos;
    EXPECT_TRUE(run->exitCode == child::succeeded || run->exitCode == child::refusedForMemory || countRefused)
        << "ended with " << run->exitCode << " (-1: a signal or the ceiling): " << run->errors;
    if (crafted.opens) {
        EXPECT_EQ(run->exitCode, child::succeeded) << run->errors;
    }
    const auto at = run->errors.find("growth ");
    ASSERT_NE(at, std::string::npos) << run->errors;
    const uint64_t growth = std::stoull(run->errors.substr(at + 7));
    EXPECT_LE(growth, crafted.mostMiB * MiB) << run->errors;
    if (run->exitCode == child::refusedForMemory && crafted.budgetMiB == 0) {
        EXPECT_NE(run->errors.find(" is free."), std::string::npos)
            << "refused ahead, naming what is free: " << run->errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Crafted, MapMemory, ::testing::ValuesIn(craftedMapTable),
    [](const auto& info) { return std::string(info.param.name); });
