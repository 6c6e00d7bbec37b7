// What every tile set export shares: safe and unique file names, the refusal
// of numbers past a part's patterns, and tile set pictures that draw as the
// map editor draws.
#include "document/PixelDocument.hpp"
#include "exports/ExportNames.hpp"
#include "exports/LdtkExport.hpp"
#include "exports/MapExport.hpp"
#include "exports/TiledExport.hpp"
#include "formats/project/ProjectPart.hpp"
#include "maps/ProjectMap.hpp"

#include <QImage>
#include <gtest/gtest.h>

using namespace pixmoor;
using Error = MapExport::ExportError;

// Each pair is a raw name and the base expected for it. An unfit character becomes one underscore,
// and so does each byte that is not UTF-8: "bad" with two stray bytes gives two, while "c1"
// followed by a two-byte control character gives one. Trailing dots and spaces go, leading dots
// stay, and a name with nothing left takes the fallback.
TEST(ExportNames, SafeBases)
{
    for (auto [name, safe] : std::initializer_list<std::pair<std::string_view, std::string_view>> {
             { "Level 1", "Level 1" },
             { "../../etc/passwd", ".._.._etc_passwd" },
             { "a\\b/c", "a_b_c" },
             { "..", "Fallback" },
             { ".", "Fallback" },
             { "", "Fallback" },
             { "   ", "Fallback" },
             { "name. ", "name" },
             { ".hidden", ".hidden" },
             { "tab\there\nline\x7f", "tab_here_line_" },
             { "what?<>:|*\"", "what_______" },
             { "caf\xc3\xa9", "caf\xc3\xa9" },
             { "bad\xff\xc3", "bad__" },
             { "c1\xc2\x85", "c1_" },
         })
        EXPECT_EQ(ExportNames::safeBase(name, "Fallback"), safe) << name;

    // Cut at a character boundary.
    std::string longName(ExportNames::maxBaseBytes - 1, 'a');
    // Each added character takes two bytes and only one byte is left below the limit. Half a
    // character would not be valid UTF-8, so the first one is dropped whole and the result ends
    // one byte short of the limit.
    longName += "\xc3\xa9\xc3\xa9";
    EXPECT_EQ(ExportNames::safeBase(longName, "F"), std::string(ExportNames::maxBaseBytes - 1, 'a'));
}

// One ExportNameSet serves a whole export, so the order of the claims decides who keeps the plain
// name and who gets a number.
TEST(ExportNames, UniqueWithinOneExport)
{
    ExportNameSet names;
    EXPECT_EQ(names.claim("Map", ".tmj"), "Map.tmj");
    EXPECT_EQ(names.claim("Values", ".png"), "Values.png");
    EXPECT_EQ(names.claim("values", ".png"), "values 2.png"); // case is ignored
    // The number counts past "values 2.png", which the claim before took in another case, and the
    // case asked for is kept in the result.
    EXPECT_EQ(names.claim("Values", ".png"), "Values 3.png");
    EXPECT_EQ(names.claim("Map", ".png"), "Map.png"); // another extension is another name
    // ".." leaves no usable base, so the third argument stands in for it.
    EXPECT_EQ(names.claim("..", ".png", "Tiles"), "Tiles.png");
    // A reserved name is a whole file name, extension included. It blocks later claims just as a
    // claimed one does.
    names.reserve("Sprites.png");
    EXPECT_EQ(names.claim("Sprites", ".png"), "Sprites 2.png");
    EXPECT_TRUE(names.contains("SPRITES 2.PNG"));
}

namespace {

// Puts tile 0 at column 0, row 0, `tile` at column 2, row 1, and `tile + 1` at column 0, row 1.
// The last one is set last but met first when the cells are read row by row, so a check that names
// it has gone by position and not by the order of setting.
ProjectMap mapWithCell(int64_t tile)
{
    ProjectMap map("Level 1", 3, 2, "T", "S");
    map.layers[0].name = "Ground";
    map.setEntry(TileEntry::make(0).value(), 0, 0, 0);
    map.setEntry(TileEntry::make(tile).value(), 0, 2, 1);
    map.setEntry(TileEntry::make(tile + 1).value(), 0, 0, 1); // not the first in row order
    return map;
}

// The first item shows graphic 0, so a refusal has to come from the second one, and the error must
// carry that item's name and its pixel position 24, 8.
MapLayer itemLayer(MapLayer::Kind kind, int64_t graphic)
{
    MapLayer layer("Things", kind, 3, 2);
    layer.items = std::vector<MapItem> { { "ok", "", 0, 0, 0, {} }, { "Bat", "enemy", graphic, 24, 8, {} } };
    return layer;
}

} // namespace

// checkPatterns takes the pattern count of the tile part and, if there is a sprite set, that of
// the sprite part. Counts are exclusive limits: with 8 patterns, tiles 6 and 7 pass and tiles 8
// and 9 do not.
TEST(PatternCheck, RefusesTheFirstNumberPastItsPart)
{
    EXPECT_TRUE(MapExport::checkPatterns(mapWithCell(6), 8, std::nullopt));
    const auto refused = MapExport::checkPatterns(mapWithCell(8), 8, std::nullopt);
    ASSERT_FALSE(refused);
    // For a cell the two numbers after the tile are its column and row; for an item they are its
    // position in pixels.
    EXPECT_EQ(refused.error(), (Error { Error::Kind::tilePastPatterns, 9, 0, 1, 8, "Level 1", "Ground", {} }));
    EXPECT_EQ(MapExport::description(refused.error()),
        "Tile 9 at column 0, row 1 of layer \"Ground\" in map \"Level 1\" is past the tile part's 8 patterns.");

    // Objects show tiles of the tile part, sprites patterns of the sprite part.
    auto map = mapWithCell(0);
    map.layers.push_back(itemLayer(MapLayer::Kind::objects, 8));
    EXPECT_EQ(MapExport::checkPatterns(map, 8, 100).error(),
        (Error { Error::Kind::objectPastTiles, 8, 24, 8, 8, "Level 1", "Things", "Bat" }));
    // A graphic below 0 is refused with the same kind of error as one past the end.
    map.layers.back() = itemLayer(MapLayer::Kind::objects, -1);
    EXPECT_EQ(MapExport::checkPatterns(map, 8, 100).error().kind, Error::Kind::objectPastTiles);
    map.layers.back() = itemLayer(MapLayer::Kind::sprites, 12);
    // Pattern 12 is the last of 13, so it passes here and is refused below, where the part has
    // only 12.
    EXPECT_TRUE(MapExport::checkPatterns(map, 8, 13));
    EXPECT_TRUE(MapExport::checkPatterns(map, 8, std::nullopt)); // no sprite set: no gids to check
    const auto sprite = MapExport::checkPatterns(map, 8, 12);
    ASSERT_FALSE(sprite);
    EXPECT_EQ(sprite.error().kind, Error::Kind::spritePastPatterns);
    EXPECT_EQ(MapExport::description(sprite.error()),
        "Sprite \"Bat\" at 24, 8 on layer \"Things\" in map \"Level 1\" shows pattern 12, outside the sprite part's "
        "12 patterns.");
}

// Only whole cells count: 20 by 17 pixels hold 2 by 2 cells of 8 pixels, or a single cell of 16. A
// cell size of 0 gives 0 rather than a division by zero.
TEST(PatternCheck, PatternCountByCell)
{
    const auto document = PixelDocument::blank(TargetMode::tiles4, 20, 17, true);
    EXPECT_EQ(MapExport::patternCount(document, 8), 4);
    EXPECT_EQ(MapExport::patternCount(document, 16), 1);
    EXPECT_EQ(MapExport::patternCount(document, 0), 0);
}

TEST(PatternsPNG, DrawsPatternsAsTheMapDoes)
{
    // tiles4: each pattern in its own bank's colours, value 15 clear in every
    // bank.
    PixelDocument document = PixelDocument::blank(TargetMode::tiles4, 16, 8, true);
    ASSERT_EQ(document.transparentValue, 0x0F);
    // The picture is 16 pixels wide, so offsets 0 and 8 are the first pixels of the two patterns
    // in the top row.
    auto* pixels = document.frame().pixels.mutableData();
    pixels[0] = 5;
    pixels[1] = 15;
    pixels[8] = 5;
    pixels[9] = 15;
    document.frame().attributes.mutableData()[0] = 2; // the first pattern's bank
    document.frame().attributes.mutableData()[1] = 15;
    const auto bytes = MapExport::patternsPNG(document);
    ASSERT_TRUE(bytes);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(bytes->data(), int(bytes->size()), "PNG"));
    ASSERT_EQ(picture.size(), QSize(16, 8));
    // The colour index is the bank times 16 plus the pixel value: bank 2 with value 5 is 0x25,
    // bank 15 with value 5 is 0xF5. The pixels at 2 and 10 were left at 0 and show colour 0 of
    // their banks.
    for (const auto& [x, index] : { std::pair { 0, 0x25 }, { 8, 0xF5 }, { 2, 0x20 }, { 10, 0xF0 } }) {
        const auto rgb = document.rgb(uint8_t(index));
        EXPECT_EQ(picture.pixel(x, 0), qRgb(rgb[0], rgb[1], rgb[2])) << x;
    }
    EXPECT_EQ(qAlpha(picture.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(9, 0)), 0);

    // A palette shorter than a bank's colours: the indices past it are clear,
    // as the map leaves them undrawn.
    document.palette.resize(0x24);
    const auto shortBytes = MapExport::patternsPNG(document);
    QImage shortPicture;
    ASSERT_TRUE(shortBytes && shortPicture.loadFromData(shortBytes->data(), int(shortBytes->size()), "PNG"));
    // The palette now ends at index 0x23. Index 0x25 is past it and clear, 0x20 is still there and
    // opaque, and 0xF0 is past it again.
    EXPECT_EQ(qAlpha(shortPicture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shortPicture.pixel(2, 0)), 255);
    EXPECT_EQ(qAlpha(shortPicture.pixel(10, 0)), 0);

    // sprites8: the value is the index, whatever a map cell's offset.
    PixelDocument eight = PixelDocument::blank(TargetMode::sprites8, 16, 16, true);
    ASSERT_TRUE(eight.transparentValue);
    eight.frame().pixels.mutableData()[0] = 0xC7;
    eight.frame().pixels.mutableData()[1] = *eight.transparentValue;
    const auto eightBytes = MapExport::patternsPNG(eight);
    QImage eightPicture;
    ASSERT_TRUE(eightBytes && eightPicture.loadFromData(eightBytes->data(), int(eightBytes->size()), "PNG"));
    const auto c7 = eight.rgb(0xC7);
    EXPECT_EQ(eightPicture.pixel(0, 0), qRgb(c7[0], c7[1], c7[2]));
    EXPECT_EQ(qAlpha(eightPicture.pixel(1, 0)), 0);

    // A screen mode keeps the document's own picture.
    const auto screen = PixelDocument::blank(TargetMode::nextLayer2, 256, 192, true);
    EXPECT_EQ(MapExport::patternsPNG(screen), MapExport::png(screen));

    // sprites8 without a transparent value: every pixel opaque.
    PixelDocument sprites = PixelDocument::blank(TargetMode::sprites8, 16, 16, true);
    sprites.transparentValue.reset();
    QImage opaque;
    const auto spriteBytes = MapExport::patternsPNG(sprites);
    ASSERT_TRUE(spriteBytes && opaque.loadFromData(spriteBytes->data(), int(spriteBytes->size()), "PNG"));
    EXPECT_EQ(qAlpha(opaque.pixel(3, 3)), 255);

    // Without colours there is no picture at all; the exports build their refusal of such a part
    // on this empty result.
    document.palette.clear();
    EXPECT_EQ(MapExport::patternsPNG(document), std::nullopt);
}

TEST(PatternsPNG, TiledAndLdtkWriteTheSameTileSetPictures)
{
    // A clear pixel and a 4-bit value in a cell shown in another bank: both
    // tools get the pictures the map editor draws, byte for byte.
    ProjectPart tiles;
    tiles.name = "Tiles";
    tiles.document = PixelDocument::blank(TargetMode::tiles4, 16, 8, true);
    tiles.document.frame().pixels.mutableData()[0] = 5;
    tiles.document.frame().attributes.mutableData()[0] = 2;
    ProjectPart sprites;
    sprites.name = "Sprites";
    sprites.document = PixelDocument::blank(TargetMode::sprites8, 32, 16, true);
    sprites.document.frame().pixels.mutableData()[0] = 9;

    ProjectMap map("Level", 4, 3, "Tiles", "Sprites");
    // A sprites layer is needed for the LDtk export to write the sprite set, which brings both
    // exports to three files. Its size is 0 by 0 because items are placed in pixels, not in cells.
    MapLayer spriteLayer("Sprites", MapLayer::Kind::sprites, 0, 0);
    spriteLayer.items = std::vector<MapItem> { MapItem { "A", "", 1, 8, 8, {} } };
    map.layers.push_back(spriteLayer);

    const auto tiled = MapExport::tiled(map, tiles, &sprites);
    const auto ldtk = MapExport::ldtk(map, tiles, &sprites, MapExport::randomIid);
    ASSERT_TRUE(tiled && ldtk);
    ASSERT_EQ(tiled->size(), 3u);
    ASSERT_EQ(ldtk->size(), 3u);
    // File 0 is the map itself, which differs between the formats. The pictures follow it, tile
    // set first, and the random iids do not reach them.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ((*ldtk)[i].name, (*tiled)[i].name);
        EXPECT_EQ((*ldtk)[i].data, (*tiled)[i].data) << (*tiled)[i].name;
    }
    EXPECT_EQ((*tiled)[1].data, MapExport::patternsPNG(tiles.document));
}
