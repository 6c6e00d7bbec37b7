// A map's stored text made a piece at a time: the bytes the whole value's
// dump() makes, read in pieces of any size, and the same refusal of a name
// that is not UTF-8.

#include "FormatsTestSupport.hpp"
#include "document/Json.hpp"
#include "formats/project/Project.hpp"
#include "maps/MapText.hpp"
#include "maps/ProjectMap.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

// Holds a function rather than a finished map, so a map is built only when its test runs. The name
// becomes the suffix of the generated test's name, so it must be unique and hold only letters,
// digits and underscores.
struct MapCase {
    const char* name;
    std::function<ProjectMap()> make;
};

std::ostream& operator<<(std::ostream& out, const MapCase& c)
{
    return out << c.name;
}

// Each change goes through layers.back(), so it reaches the layer added last; moving an
// emplace_back changes which layer the lines after it fill.
ProjectMap everyKind()
{
    ProjectMap map("Caf\xC3\xA9 \"map\"", 5, 3, "tiles\\part", "sprites");
    map.layers.emplace_back("Ground", MapLayer::Kind::tiles, 5, 3);
    map.layers.back().cells->set(0, TileEntry::fromPacked(7).value());
    // Index 4 is the last cell of the first row of five, holding the largest packed value.
    map.layers.back().cells->set(4, TileEntry::fromPacked(TileEntry::maxPacked).value());
    map.layers.emplace_back("Heights", MapLayer::Kind::values, 5, 3);
    // Negative, and below what 16 signed bits can hold (-32768).
    map.layers.back().values->set(1, -40000);
    map.layers.back().values->set(2, 12);
    map.layers.back().property = "height";
    map.layers.back().source = "Ground";
    map.layers.emplace_back("Things\n", MapLayer::Kind::objects, 5, 3);
    map.layers.back().visible = false;
    map.layers.back().locked = true;
    // The key "\x01" is a control character, which JSON text must carry as an escape, and its
    // value is empty.
    map.layers.back().items->push_back(MapItem { "door", "exit", 3, -2, 40, { { "to", "hall" }, { "\x01", "" } } });
    map.layers.back().items->push_back(MapItem {});
    map.layers.emplace_back("Sprites", MapLayer::Kind::sprites, 5, 3);
    map.target = MapTarget::fromRawValue("nes");
    map.tiles512 = true;
    map.tilemapColumns = -3;
    return map;
}

// Longer than many pieces: items of every length, cells past a piece.
ProjectMap manyItems()
{
    ProjectMap map("Many", 300, 300, "tiles", std::nullopt);
    map.layers.emplace_back("Ground", MapLayer::Kind::tiles, 300, 300);
    for (size_t i = 0; i < 90000; i += 7)
        map.layers.back().cells->set(i, TileEntry::fromPacked(int64_t(i % 1000)).value());
    map.layers.emplace_back("Things", MapLayer::Kind::objects, 300, 300);
    // Names run from 0 to 96 characters and values from 0 to 299 tabs. A tab is written as the two
    // characters \t, so 299 of them take 598 bytes of text.
    for (int i = 0; i < 20000; ++i)
        map.layers.back().items->push_back(MapItem { std::string(size_t(i % 97), 'n'), "type " + std::to_string(i), i,
            i * 3, -i, { { "k" + std::to_string(i % 5), std::string(size_t(i % 300), '\t') } } });
    return map;
}

const std::vector<MapCase> mapCases {
    { "Empty", [] { return ProjectMap(); } },
    { "EveryKindAndOptionalKey", everyKind },
    { "ManyPieces", manyItems },
};

class MapTextBytes : public ::testing::TestWithParam<MapCase> { };

std::string wholeDump(const ProjectMap& map)
{
    return json::OrderedOwned(nlohmann::ordered_json(map)).dump();
}

} // namespace

TEST_P(MapTextBytes, AreThoseOfTheWholeValue)
{
    const ProjectMap map = GetParam().make();
    const std::string expected = wholeDump(map);
    // 4093 is prime, so the ends of its reads drift against any power-of-two boundary inside the
    // text.
    for (const size_t readSize : { size_t(1), size_t(4093), size_t(1) << 20 }) {
        MapText text(map);
        std::string got;
        std::vector<uint8_t> buffer(readSize);
        while (const size_t count = text.read(buffer))
            got.append(reinterpret_cast<const char*>(buffer.data()), count);
        // A read of 0 also ends the loop when the text has failed, so this tells a finished text
        // from a stopped one.
        EXPECT_FALSE(text.failed());
        EXPECT_EQ(text.produced(), expected.size());
        // Compared inside EXPECT_TRUE, so a mismatch doesn't print both texts in full.
        EXPECT_TRUE(got == expected) << "read " << readSize << " at a time";
    }
    // The texts above are read to their end, so next() needs a fresh one.
    MapText text(map);
    std::string got;
    for (auto piece = text.next(); !piece.empty(); piece = text.next()) {
        EXPECT_LE(piece.size(), 2 * MapText::pieceBytes);
        got.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    }
    EXPECT_TRUE(got == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, MapTextBytes, ::testing::ValuesIn(mapCases), [](const auto& info) { return std::string(info.param.name); });

TEST(MapText, StopsAtANameThatIsNotUtf8AndTheSaveRefusesIt)
{
    ProjectMap map = everyKind();
    // \xC3 opens a two-byte UTF-8 sequence and the name ends before its second byte.
    const MapItem broken { "broken \xC3", "", 0, 0, 0, {} };
    for (MapLayer& layer : map.layers)
        if (layer.kind == MapLayer::Kind::objects)
            layer.items->push_back(broken);
    MapText text(map);
    std::vector<uint8_t> buffer(256);
    while (text.read(buffer) > 0) { }
    EXPECT_TRUE(text.failed());
    // The type nlohmann's own dump() throws for invalid UTF-8.
    EXPECT_THROW(text.rethrow(), nlohmann::json::type_error);

    ProjectPart part;
    part.name = "Tiles";
    part.document = PixelDocument::blank(TargetMode::tiles4, 16, 16, true);
    ProjectMap level("Level", 4, 4, "Tiles", std::nullopt);
    level.layers.emplace_back("Things", MapLayer::Kind::objects, 4, 4).items->push_back(broken);
    const Project project = support::project({ part }, { level });
    bool written = false;
    // The sink accepts every span, so the refusal can't come from it.
    const auto saved = project.write([&](std::span<const uint8_t>) { return written = true; });
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(std::get<ProjectError>(saved.error()), ProjectError::unreadable());
}
