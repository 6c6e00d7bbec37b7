// The table of the project files' shape against the codecs that write them:
// every key written is a row the reader keeps, every row is written for a
// project that holds everything, a key no row names is dropped wherever it
// stands, and the texts the checks count are the texts the reader counts.

#include "formats/project/ManifestShape.hpp"
#include "formats/project/Project.hpp"
#include "formats/project/ProjectJson.hpp"
#include "formats/project/ProjectLimits.hpp"
#include "formats/streams/ByteStream.hpp"

#include "formats/HostileFiles.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

using namespace pixmoor;
namespace shape = manifestShape;

namespace {

using Bytes = std::vector<uint8_t>;

ProjectPart part(std::string name, PixelDocument document)
{
    ProjectPart result;
    result.name = std::move(name);
    result.document = std::move(document);
    return result;
}

// A project that holds every field the files have, each text longer than the
// short strings that sit in place (so that each counts toward the texts'
// total).
Project fullProject()
{
    ProjectPart tiles = part("Tiles of the first level", PixelDocument::blank(TargetMode::tiles4, 64, 64, true));
    TileProperty ground("Ground under the feet", TileProperty::Kind::choice,
        { "Grass that grows tall", "Sand of the long beach", "Rock" });
    ground.setValue(1, { int64_t(3) });
    tiles.properties.push_back(ground);
    TileProperty height("Height of the ground", TileProperty::Kind::number);
    height.setValue(7, { int64_t(63) });
    tiles.properties.push_back(height);
    tiles.metatiles.push_back(*Metatile::make("Tree by the river side", 2, 1, { TileEntry::make(5), std::nullopt }));
    ProjectPart screen = part("Screen with the title", PixelDocument(TargetMode::spectrum));

    ProjectMap map(
        "Map of the first level", 4, 3, std::string("Tiles of the first level"), std::string("Screen with the title"));
    map.target = MapTarget::tilemap;
    map.tiles512 = true;
    map.tilemapColumns = 40;
    map.layers[0].name = "Tiles layer of the level";
    map.setEntry(TileEntry::make(9), 0, 1, 1);
    MapLayer heights("Heights painted by hand", MapLayer::Kind::values, 4, 3);
    heights.property = "Height of the ground";
    heights.source = "Tiles layer of the level";
    heights.locked = true;
    map.layers.push_back(std::move(heights));
    MapLayer objects("Objects in the level", MapLayer::Kind::objects, 4, 3);
    objects.items->push_back({ "Door to the next level", "Door that opens", 1, 2, 3,
        { { "Key that opens it", "Golden key of the king" } } });
    map.layers.push_back(std::move(objects));
    return Project::fromParts({ std::move(tiles), std::move(screen) }, { std::move(map) }).value();
}

struct Written {
    nlohmann::json manifest;
    std::vector<nlohmann::json> maps;
    std::vector<std::string> mapTexts;
    std::string manifestText;
};

Written written(const Project& project)
{
    Written result;
    const auto archive = project.encoded();
    EXPECT_TRUE(archive.has_value());
    if (!archive)
        return result;
    const auto text = [&](std::string_view path) {
        const auto bytes = hostile::entryOf(*archive, path);
        EXPECT_TRUE(bytes.has_value()) << path;
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    };
    result.manifestText = text("project.json");
    result.manifest = nlohmann::json::parse(result.manifestText);
    for (const auto& entry : result.manifest["maps"]) {
        result.mapTexts.push_back(text(entry["file"].get<std::string>()));
        result.maps.push_back(nlohmann::json::parse(result.mapTexts.back()));
    }
    return result;
}

// Walks `value` where `node` stands: every key of an object that keeps only
// its rows' keys must be a row; the nodes met are gathered.
void walk(const nlohmann::json& value, shape::Index node, const std::string& path, std::set<shape::Index>& met)
{
    if (node < shape::nodeCount)
        met.insert(node);
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            const shape::Index row = shape::keyed(node, key);
            EXPECT_NE(row, shape::none) << path << "/" << key << " is written but not in the table";
            walk(member, row, path + "/" + key, met);
        }
    } else if (value.is_array()) {
        for (const auto& element : value)
            walk(element, shape::element(node), path + "/*", met);
    }
}

// The keys of `value`, each by its path.
void keyPaths(const nlohmann::json& value, const std::string& path, std::set<std::string>& paths)
{
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            paths.insert(path + "/" + key);
            keyPaths(member, path + "/" + key, paths);
        }
    } else if (value.is_array()) {
        for (const auto& element : value)
            keyPaths(element, path + "/*", paths);
    }
}

projectJson::Read readText(const std::string& text, projectJson::Shape shape)
{
    SpanStream in(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return projectJson::read(in, shape, {});
}

// The first object of `value` that `node` stands for, where `at` stands.
nlohmann::json* firstAt(nlohmann::json& value, shape::Index at, shape::Index node)
{
    if (at == node && value.is_object())
        return &value;
    if (value.is_object()) {
        for (auto& [key, member] : value.items())
            if (auto* found = firstAt(member, shape::keyed(at, key), node))
                return found;
    } else if (value.is_array()) {
        for (auto& element : value)
            if (auto* found = firstAt(element, shape::element(at), node))
                return found;
    }
    return nullptr;
}

} // namespace

TEST(ManifestShape, EveryKeyWrittenIsARowAndEveryRowIsWritten)
{
    const Written files = written(fullProject());
    std::set<shape::Index> met;
    walk(files.manifest, shape::manifest, "project.json", met);
    ASSERT_EQ(files.maps.size(), 1u);
    walk(files.maps[0], shape::map, "map", met);
    // Every row is written for a project that holds everything (an element
    // of a list read whole included).
    for (shape::Index i = 0; i < shape::nodeCount; ++i)
        EXPECT_TRUE(met.contains(i)) << "the row \"" << shape::nodes[i].key << "\" (node " << int(i)
                                     << ") is never written";
}

// A key no row names is dropped with its value wherever an object keeps only
// its rows' keys, and every key the rows name is kept.
TEST(ManifestShape, AKeyNoRowNamesIsDroppedWhereverItStands)
{
    const Written files = written(fullProject());
    for (shape::Index node = 0; node < shape::nodeCount; ++node) {
        if (!shape::filters(node))
            continue;
        const bool inMap = node >= shape::map;
        nlohmann::json value = inMap ? files.maps[0] : files.manifest;
        nlohmann::json* object = firstAt(value, inMap ? shape::map : shape::manifest, node);
        ASSERT_NE(object, nullptr) << int(node);
        std::set<std::string> expected;
        keyPaths(value, "", expected);
        (*object)["unlisted"] = { { "name", "a text that no decoder reads" }, { "list", { 1, 2, { { "k", 3 } } } } };

        auto read = readText(value.dump(), inMap ? projectJson::Shape::map : projectJson::Shape::manifest);
        ASSERT_EQ(read.verdict, projectJson::Verdict::fits) << int(node);
        // A map's layers and items are decoded as they are read: what they
        // keep is what they write again.
        nlohmann::json keptValue = read.value;
        if (inMap) {
            ASSERT_FALSE(read.undecodable) << int(node);
            keptValue["layers"] = read.layers;
        }
        std::set<std::string> kept;
        keyPaths(keptValue, "", kept);
        EXPECT_EQ(kept, expected) << "at node " << int(node) << " (\"" << shape::nodes[node].key << "\")";
    }
}

// What the checks before a write count of the texts is what the reader
// counts of the files written.
TEST(ManifestShape, TheTextsCheckedAreTheTextsRead)
{
    const Project project = fullProject();
    const Written files = written(project);
    uint64_t read = readText(files.manifestText, projectJson::Shape::manifest).text;
    for (const std::string& text : files.mapTexts)
        read += readText(text, projectJson::Shape::map).text;
    EXPECT_GT(read, 0u);
    EXPECT_EQ(projectLimits::textBytes(project), read);
}

// The counts the checks make of a project's tile data are its lists' sizes.
TEST(ManifestShape, TheCountsCheckedAreTheListsWritten)
{
    const Project project = fullProject();
    const auto totals = projectLimits::propertyTotals(project, -1, {}, {});
    EXPECT_EQ(totals.properties, 2u);
    EXPECT_EQ(totals.choices, 3u);
    EXPECT_EQ(
        totals.values, project.parts()[0].properties[0].values.size() + project.parts()[0].properties[1].values.size());
    EXPECT_EQ(totals.metatiles, 1u);
    EXPECT_EQ(totals.entries, 2u);
}
