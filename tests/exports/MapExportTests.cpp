/*
 * Checks the byte, PNG and JSON writers of MapExport against results worked out by hand. Small
 * maps, properties and documents are built in memory, passed to an export call and compared with
 * exact bytes, a decoded picture or parsed JSON; the fullest map is compared with a stored text
 * file instead. Refused input is expected back as an error value or an empty result, not as an
 * exception. The tests share no state, just the small builders in the unnamed namespace.
 */
#include "exports/MapExport.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"

#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace pixmoor;
using Bytes = std::vector<uint8_t>;
using Error = MapExport::ExportError;

namespace {

TileEntry entry(int64_t tile, int64_t offset = 0, bool mirrorX = false, bool mirrorY = false, bool rotate = false,
    bool belowULA = false)
{
    return TileEntry::make(tile, offset, mirrorX, mirrorY, rotate, belowULA).value();
}

// Fills the left cell of layer 0, the tile layer the map starts with, and leaves the right one
// empty, so exports also show what an empty cell becomes.
ProjectMap twoByOne(std::optional<TileEntry> first)
{
    ProjectMap map("M", 2, 1, "T", std::nullopt);
    map.setEntry(first, 0, 0, 0);
    return map;
}

// The choices are named "0", "1" and so on because only their count matters here. The values are
// assigned as given, which lets a test store ones that do not fit the kind.
TileProperty property(TileProperty::Kind kind, int64_t choices, std::vector<int64_t> values)
{
    std::vector<std::string> names;
    for (int64_t i = 0; i < choices; ++i)
        names.push_back(std::to_string(i));
    TileProperty result("p", kind, names);
    result.values = std::move(values);
    return result;
}

std::string fixture(const std::string& name)
{
    // Binary mode keeps line endings as stored, since the result is compared byte for byte. A file
    // that cannot be opened gives an empty string, so the comparison fails rather than this
    // helper.
    std::ifstream file(std::filesystem::path(PIXMOOR_FIXTURES) / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST(TilemapExport, BytesWithAndWithoutAttributes)
{
    auto map = twoByOne(entry(300, 2, true));
    map.tiles512 = true;
    // Tile 300 is 0x12C: the low byte 0x2C comes first, then the attributes, 2 << 4 for the
    // offset, 0x08 for mirrorX and bit 0 for the tile's ninth bit, together 0x29. The empty cell
    // is two zeros.
    EXPECT_EQ(MapExport::tilemap(map, 0, true), (Bytes { 0x2C, 0x29, 0x00, 0x00 }));
    // Without attributes a cell is one byte, so the ninth bit of tile 300 has no place and just
    // 0x2C remains.
    EXPECT_EQ(MapExport::tilemap(map, 0, false), (Bytes { 0x2C, 0x00 }));

    // Bit 0 from belowULA outside the 512-tile mode.
    auto below = twoByOne(entry(0x2C, 2, true, false, false, true));
    EXPECT_EQ(MapExport::tilemap(below, 0, true)->at(1), 0x29);
    below.setEntry(entry(0x2C, 2, true), 0, 0, 0);
    EXPECT_EQ(MapExport::tilemap(below, 0, true)->at(1), 0x28);

    auto turned = twoByOne(entry(200, 15, false, true, true));
    // Offset 15 fills the high four bits (0xF0), mirrorY adds 0x04 and rotate 0x02, which makes
    // 0xF6.
    EXPECT_EQ(MapExport::tilemap(turned, 0, true)->at(1), 0xF6);

    // A layer without cells writes zeros; a map with no rows nothing.
    map.layers.emplace_back("V", MapLayer::Kind::values, 2, 1);
    EXPECT_EQ(MapExport::tilemap(map, 1, true), Bytes(4, 0));
    ProjectMap flat("M", 3, 0, "T", std::nullopt);
    EXPECT_EQ(MapExport::tilemap(flat, 0, false), Bytes());
}

TEST(TilemapExport, TileNumbersPastTheFormatAreRefused)
{
    ProjectMap map("M", 3, 2, "T", std::nullopt);
    map.setEntry(entry(256), 0, 1, 1);
    auto refused = MapExport::tilemap(map, 0, true);
    ASSERT_FALSE(refused);
    // The fields after the kind are the tile, its column, its row and the highest tile allowed.
    EXPECT_EQ(refused.error(), (Error { Error::Kind::tileOutOfRange, 256, 1, 1, 255 }));
    EXPECT_EQ(
        MapExport::description(refused.error()), "Tile 256 at column 1, row 1 is past the tilemap's tiles 0 to 255.");
    // Leaving out the attributes does not lift the limit: 256 would otherwise be cut to its low
    // byte and come out as tile 0.
    EXPECT_FALSE(MapExport::tilemap(map, 0, false));

    map.tiles512 = true;
    EXPECT_TRUE(MapExport::tilemap(map, 0, true));
    map.setEntry(entry(512), 0, 0, 0);
    EXPECT_EQ(MapExport::tilemap(map, 0, true).error(), (Error { Error::Kind::tileOutOfRange, 512, 0, 0, 511 }));
}

TEST(ValuesExport, ClampsResolvedValuesToBytes)
{
    ProjectMap map("M", 4, 1, "T", std::nullopt);
    map.layers.emplace_back("V", MapLayer::Kind::values, 4, 1);
    map.layers[1].values = std::vector<std::optional<int64_t>> { -3, 0, 17, 300 };
    // -3 is raised to 0 and 300 lowered to 255; casting to a byte would have given 253 and 44.
    EXPECT_EQ(MapExport::values(map, 1, {}), (Bytes { 0, 0, 17, 255 }));
    // The map claims 10^12 cells while its one layer is 1 by 1, so the refusal must come from the
    // map's own size.
    ProjectMap huge("M", 1000000, 1000000, "T", std::nullopt);
    huge.layers.clear();
    huge.layers.emplace_back("O", MapLayer::Kind::objects, 1, 1);
    EXPECT_EQ(MapExport::values(huge, 0, {}).error().kind, Error::Kind::mapTooLarge);
}

TEST(PropertyBytes, WidthsAndPacking)
{
    using K = TileProperty::Kind;
    // A choice needs the bits of its highest index: 4 choices end at 3 and take 2 bits, 5 end at 4
    // and take 3. With no choices it still takes one bit.
    for (auto [kind, choices, width] :
        { std::tuple { K::flag, 0, 1 }, { K::choice, 0, 1 }, { K::choice, 2, 1 }, { K::choice, 3, 2 },
            { K::choice, 4, 2 }, { K::choice, 5, 3 }, { K::choice, 16, 4 }, { K::choice, 17, 5 }, { K::number, 0, 8 } })
        EXPECT_EQ(MapExport::bitWidth(property(kind, choices, {})), width) << choices;

    const std::vector<TileProperty> flagAndChoice { property(K::flag, 0, { 0, 1 }), property(K::choice, 3, { 0, 2 }) };
    // The first property sits in the lowest bits. Tile 1 has flag 1 in bit 0 and choice 2 shifted
    // left by one, 1 + 4 = 5; tile 2 has no stored values and gets 0.
    EXPECT_EQ(MapExport::propertyBytes(flagAndChoice, 3), (Bytes { 0, 5, 0 }));
    // 8 + 1 bits do not fit the single byte each tile has, while the two 4-bit choices below fill
    // it exactly.
    EXPECT_EQ(MapExport::propertyBytes(std::vector { property(K::number, 0, {}), property(K::flag, 0, {}) }, 4),
        std::nullopt);
    EXPECT_TRUE(MapExport::propertyBytes(std::vector { property(K::choice, 16, {}), property(K::choice, 16, {}) }, 4));
    EXPECT_EQ(MapExport::propertyBytes({}, 4), Bytes(4, 0));
    EXPECT_EQ(MapExport::propertyBytes({}, 0), Bytes());

    // A stored value wider than its property keeps to its own bits.
    const std::vector<TileProperty> wide { property(K::flag, 0, { 7 }), property(K::choice, 3, { -1 }),
        property(K::flag, 0, { 0 }) };
    // 7 is masked to the one bit of the flag and -1 to the two bits of the choice, giving 1 + 6 =
    // 7. The last flag, at bit 3, stays 0 and would show any spill.
    EXPECT_EQ(MapExport::propertyBytes(wide, 1), (Bytes { 0b0111 }));
}

TEST(PngExport, IndexedPictureOfTheCurrentFrame)
{
    PixelDocument document = PixelDocument::blank(TargetMode::tiles4, 16, 8, true);
    // Pixels run row by row, so index 3 is column 3 of row 0, the point read back below.
    document.frame().pixels.mutableData()[3] = 5;
    auto bytes = MapExport::png(document);
    ASSERT_TRUE(bytes);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(bytes->data(), int(bytes->size()), "PNG"));
    EXPECT_EQ(decoded.width(), 16);
    EXPECT_EQ(decoded.height(), 8);
    const auto rgb = document.rgb(5);
    EXPECT_EQ(decoded.pixel(3, 0), qRgb(rgb[0], rgb[1], rgb[2]));
    const auto zero = document.rgb(0);
    EXPECT_EQ(decoded.pixel(0, 7), qRgb(zero[0], zero[1], zero[2]));

    document.palette.clear();
    EXPECT_EQ(MapExport::png(document), std::nullopt);
}

TEST(PixmoorJSON, GoldenMapWithEveryLayerKind)
{
    ProjectPart tiles;
    tiles.name = "Tiles";
    tiles.document = PixelDocument::blank(TargetMode::tiles4, 32, 16, true);
    TileProperty solid("solid", TileProperty::Kind::flag);
    solid.values = { 1, 0, 1 };
    TileProperty ground("ground", TileProperty::Kind::choice, { "grass", "rock", "water" });
    // A 32 by 16 picture has eight 8 by 8 tiles, so solid has too few values, ground too many and
    // height none.
    ground.values = { 0, 0, 0, 2, 1, 1, 1, 1, 1, 1 };
    TileProperty height("height/m", TileProperty::Kind::number);
    tiles.properties = { solid, ground, height };
    tiles.metatiles
        = { Metatile::make("Door", 1, 2, { entry(3, 1, false, false, false, true), std::nullopt }).value() };

    ProjectMap map("Level 1", 2, 2, "Tiles", std::nullopt);
    map.setEntry(entry(4, 0, false, false, true), 0, 1, 0);
    map.setEntry(entry(3), 0, 0, 1);
    map.layers.emplace_back("Ground", MapLayer::Kind::values, 2, 2);
    map.layers[1].property = "ground";
    map.layers[1].source = "Tiles";
    // 9 lies past the three choices of ground, whose indexes are 0 to 2.
    map.layers[1].values->at(0) = 9;
    map.layers.emplace_back("Things", MapLayer::Kind::objects, 2, 2);
    map.layers.emplace_back("Actors", MapLayer::Kind::sprites, 2, 2);
    map.layers[3].items->push_back(MapItem { "Sprite", "enemy", 2, 12, 4, { { "speed", "3" } } });
    map.layers[3].visible = false;
    map.layers[3].locked = true;

    auto bytes = MapExport::pixmoorJSON(map, tiles);
    ASSERT_TRUE(bytes);
    // The whole text is compared, so key order, spacing and line ends count as part of the format;
    // changing any of them means changing the stored file too.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), fixture("pixmoor_map/every_layer_kind.json"));
}

TEST(PixmoorJSON, TargetTileSizeAndOptionalKeys)
{
    auto document = [](const Bytes& bytes) { return nlohmann::json::parse(bytes.begin(), bytes.end()); };
    ProjectPart part;
    part.document = PixelDocument::blank(TargetMode::sprites8, 16, 16, true);
    ProjectMap map("M", 1, 1, "T", std::nullopt);
    auto json = document(MapExport::pixmoorJSON(map, part).value());
    EXPECT_EQ(json["target"], "layer2");
    // The tile size follows the part's mode: 16 for sprites8, where a tiles4 part has 8.
    EXPECT_EQ(json["tileWidth"], 16);
    EXPECT_EQ(json["tileHeight"], 16);
    EXPECT_EQ(json["tiles512"], false);
    EXPECT_FALSE(json.contains("spritePart"));
    map.target = MapTarget::tilemap;
    EXPECT_EQ(document(MapExport::pixmoorJSON(map, part).value())["target"], "tilemap");

    // Property values are cut or padded to the part's tiles; a number has no choices.
    part.document = PixelDocument::blank(TargetMode::tiles4, 32, 16, true);
    TileProperty flag("f", TileProperty::Kind::flag);
    flag.values = { 1, 0, 1, 1, 1, 1, 1, 1, 1, 1 };
    // A choice without names still writes its key, as an empty list, whereas a number leaves the
    // key out.
    TileProperty emptyChoice("c", TileProperty::Kind::choice);
    part.properties = { flag, TileProperty("n", TileProperty::Kind::number), emptyChoice };
    json = document(MapExport::pixmoorJSON(map, part).value());
    EXPECT_EQ(json["tileProperties"][0]["values"], nlohmann::json({ 1, 0, 1, 1, 1, 1, 1, 1 }));
    EXPECT_FALSE(json["tileProperties"][1].contains("choices"));
    EXPECT_EQ(json["tileProperties"][2]["choices"], nlohmann::json::array());

    // Neither byte can occur in UTF-8, so the name cannot become JSON text.
    map.name = "\xFF\xFE";
    EXPECT_EQ(MapExport::pixmoorJSON(map, part).error().kind, Error::Kind::unencodable);
}
