// Maps inside a project file: what a stored map may hold and how its JSON is laid out.
#include "formats/project/Project.hpp"
#include "formats/zip/ZipReader.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace pixmoor;

namespace {

std::expected<std::vector<uint8_t>, ProjectWriteError> encodedWith(ProjectMap map)
{
    ProjectPart part;
    part.name = "Tiles";
    part.document = PixelDocument(TargetMode::tiles4);
    auto project = Project::fromParts({ std::move(part) }, { std::move(map) });
    if (!project)
        return std::unexpected(ProjectWriteError { project.error() });
    return project->encoded();
}

std::string entryText(const std::vector<uint8_t>& archive, std::string_view path)
{
    MemorySource source(archive);
    auto reader = ZipReader::open(source);
    EXPECT_TRUE(reader);
    if (!reader)
        return {};
    auto bytes = reader->read(path, 1 << 30);
    EXPECT_TRUE(bytes);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

} // namespace

TEST(MapInProjectFile, WideMapsAndAnyTilemapColumnCountOpen)
{
    for (auto [width, columns] : { std::pair { int64_t(2000), std::optional<int64_t>() }, { int64_t(3), int64_t(0) },
             { int64_t(3), int64_t(-8) }, { int64_t(2500), int64_t(100000) } }) {
        ProjectMap map("Level", width, 2, "Tiles", std::nullopt);
        map.tilemapColumns = columns;
        map.setEntry(TileEntry::make(1), 0, width - 1, 1);
        auto bytes = encodedWith(map);
        ASSERT_TRUE(bytes);
        auto reopened = Project::decoded(*bytes, "Level");
        ASSERT_TRUE(reopened) << width << " wide, columns " << columns.value_or(40);
        ASSERT_EQ(reopened->maps().size(), 1u);
        EXPECT_EQ(reopened->maps()[0], map);
    }
}

TEST(MapInProjectFile, MapJsonKeepsTheStoredKeyOrder)
{
    ProjectMap map("Level", 1, 1, "Tiles", std::nullopt);
    map.tiles512 = false;
    auto bytes = encodedWith(map);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(entryText(*bytes, "maps/Level.json"),
        R"({"name":"Level","width":1,"height":1,"tilePart":"Tiles","layers":[)"
        R"({"name":"Tiles","kind":"tiles","visible":true,"locked":false,"cells":[null]}],"tiles512":false})");
    // The manifest stays sorted.
    const std::string manifest = entryText(*bytes, "project.json");
    EXPECT_LT(manifest.find("\"format\""), manifest.find("\"maps\""));
    EXPECT_LT(manifest.find("\"maps\""), manifest.find("\"parts\""));
}
