// Opening and saving a project with too little memory: every limit, from one
// far too small for the file to one that is enough, ends with the project
// opened or saved, or with the named refusal, never with a crash or with the
// file called damaged.

#include "OutOfMemorySweep.hpp"
#include "document/PixelDocument.hpp"
#include "document/WorkerPool.hpp"
#include "formats/HostileFiles.hpp"
#include "formats/NoiseProject.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"
#include "formats/project/ProjectJson.hpp"
#include "formats/streams/ByteSource.hpp"
#include "formats/zip/ZipReader.hpp"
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

constexpr size_t tileDataMetatiles = 65536;

// A project whose manifest holds much tile data: 65,536 metatiles of 8 × 8
// tiles and 1,024 choice properties of 64 choices (a manifest of some 200 MiB
// held while it is read).
const std::filesystem::path& tileDataProjectFile()
{
    static const scratch::RunFile file("tile-data.pixmoor", [](const std::filesystem::path& path) {
        ProjectPart tiles { "Tiles", PixelDocument::blank(TargetMode::tiles4, 64, 64, true), {}, {}, {} };
        for (size_t m = 0; m < tileDataMetatiles; ++m) {
            std::vector<std::optional<TileEntry>> entries;
            for (int64_t i = 0; i < 64; ++i)
                entries.push_back(TileEntry::make((int64_t(m) + i) % 4096, i % 16));
            tiles.metatiles.push_back(*Metatile::make("Metatile " + std::to_string(m), 8, 8, std::move(entries)));
        }
        std::vector<std::string> choices;
        for (int c = 0; c < 64; ++c)
            choices.push_back("Choice " + std::to_string(c));
        for (int p = 0; p < 1024; ++p) {
            TileProperty property("Property " + std::to_string(p), TileProperty::Kind::choice, choices);
            property.values.assign(64, int64_t(p % 64));
            tiles.properties.push_back(std::move(property));
        }
        const auto bytes = Project(std::move(tiles)).encoded();
        if (bytes)
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    });
    return file.path();
}

} // namespace

namespace {

// The tile data project made small: 32 metatiles of 8 × 8 tiles and 16 choice
// properties of 64 choices, a manifest of some 100 KiB.
const hostile::Bytes& smallTileDataProject()
{
    static const hostile::Bytes bytes = [] {
        ProjectPart tiles { "Tiles", PixelDocument::blank(TargetMode::tiles4, 64, 64, true), {}, {}, {} };
        for (size_t m = 0; m < 32; ++m) {
            std::vector<std::optional<TileEntry>> entries;
            for (int64_t i = 0; i < 64; ++i)
                entries.push_back(TileEntry::make((int64_t(m) * 7 + i) % 4096, i % 16));
            tiles.metatiles.push_back(*Metatile::make("Metatile " + std::to_string(m), 8, 8, std::move(entries)));
        }
        std::vector<std::string> choices;
        for (int c = 0; c < 64; ++c)
            choices.push_back("Choice " + std::to_string(c));
        for (int p = 0; p < 16; ++p) {
            TileProperty property("Property " + std::to_string(p), TileProperty::Kind::choice, choices);
            for (int64_t v = 0; v < 64; ++v)
                property.values.push_back((v + p) % 64);
            tiles.properties.push_back(std::move(property));
        }
        return Project(std::move(tiles)).encoded().value();
    }();
    return bytes;
}

std::string smallTileDataManifest()
{
    const hostile::Bytes text = hostile::entryOf(smallTileDataProject(), "project.json").value();
    return std::string(text.begin(), text.end());
}

// A manifest's text handed out a few bytes at a time, as an entry inflating
// hands it out, until memory runs out `at` bytes into it.
class RunningOutStream final : public ByteStream {
public:
    RunningOutStream(std::string_view text, size_t at)
        : m_text(text)
        , m_end(std::min(at, text.size()))
    {
    }

    size_t read(std::span<uint8_t> out) override
    {
        if (m_at == m_end && m_end < m_text.size())
            throw std::bad_alloc();
        const size_t count = std::min({ out.size(), size_t(61), m_end - m_at });
        std::memcpy(out.data(), m_text.data() + m_at, count);
        m_at += count;
        return count;
    }

private:
    std::string_view m_text;
    size_t m_end;
    size_t m_at = 0;
};

// The archive's bytes, until memory runs out reading the manifest's data.
class RunningOutSource final : public RandomAccessSource {
public:
    RunningOutSource(std::span<const uint8_t> bytes, ZipReader::Extent manifest)
        : m_bytes(bytes)
        , m_manifest(manifest)
    {
    }

    uint64_t size() const override { return m_bytes.size(); }
    bool readAt(uint64_t offset, std::span<uint8_t> out) override
    {
        // Past the entry's local header: its data, as it inflates.
        if (offset > m_manifest.offset + 30 && offset < m_manifest.offset + m_manifest.length)
            throw std::bad_alloc();
        return m_bytes.readAt(offset, out);
    }

private:
    MemorySource m_bytes;
    ZipReader::Extent m_manifest;
};

class ManifestRunningOut : public ::testing::TestWithParam<double> { };

} // namespace

// Memory running out anywhere in the manifest (in a metatile's entries, in
// a property's choices or values, between them) is the refusal that names
// memory, with nothing of the values read so far kept; the sanitizer build
// sees any of them leaked or used after it is freed. The sweeps above run the
// same reader out of memory on a large manifest, in the release build.
TEST_P(ManifestRunningOut, IsTheRefusalThatNamesMemoryAndKeepsNothing)
{
    const std::string text = smallTileDataManifest();
    {
        RunningOutStream whole(text, text.size());
        const auto read = projectJson::read(whole, projectJson::Shape::manifest, {}, projectJson::Keep::all);
        ASSERT_EQ(read.verdict, projectJson::Verdict::fits);
        ASSERT_EQ(read.values.size(), 16u);
    }
    const size_t at = size_t(double(text.size()) * GetParam());
    RunningOutStream in(text, at);
    const auto read = projectJson::read(in, projectJson::Shape::manifest, {}, projectJson::Keep::all);
    EXPECT_EQ(read.verdict, projectJson::Verdict::outOfMemory) << "at byte " << at << " of " << text.size();
    EXPECT_TRUE(read.value.empty());
    EXPECT_TRUE(read.values.empty());
}

INSTANTIATE_TEST_SUITE_P(Manifest, ManifestRunningOut, ::testing::Values(0.0, 0.05, 0.2, 0.4, 0.6, 0.8, 0.95, 0.9999),
    [](const auto& info) { return "At" + std::to_string(int(info.param * 10000)) + "PerTenThousand"; });

TEST(ManifestRunningOut, AProjectWhoseManifestRunsOutOfMemoryIsRefusedNamingMemory)
{
    const hostile::Bytes& bytes = smallTileDataProject();
    MemorySource plain(bytes);
    const auto archive = ZipReader::open(plain);
    ASSERT_TRUE(archive);
    const auto manifest = archive->extent("project.json");
    ASSERT_TRUE(manifest);
    ASSERT_TRUE(Project::read(plain, "Tiles"));
    RunningOutSource source(bytes, *manifest);
    for (const PartThreads threads : { PartThreads::one, PartThreads::pool }) {
        const auto read = Project::read(source, "Tiles", {}, threads);
        ASSERT_FALSE(read);
        const auto* error = std::get_if<ProjectError>(&read.error());
        ASSERT_TRUE(error) << "the part's own error";
        EXPECT_TRUE(outOfMemory(*error)) << description(*error);
    }
}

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
    if (step == "open tile data") {
        const auto read = readDocumentFile(file, "Tiles");
        if (read)
            leave(read->parts().front().metatiles.size() == tileDataMetatiles ? succeeded : failedOtherwise);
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

TEST(OutOfMemory, AManifestOfMuchTileDataOpensOrIsRefusedForMemory)
{
    // Its values are freed as they are read, on a refusal too, without the
    // memory the JSON library's own destructor asks for to free a large list.
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    child::expectEveryLimitSucceedsOrRefuses(stepTest, "open tile data", tileDataProjectFile(),
        { 0, 16, 32, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 136, 144, 152, 160, 176, 192, 224, 256, 4096 },
        "the tile data");
}
