/*
 * Checks the words, colours and choices the map editor shows, against literal expected values and
 * without opening a window. It also covers two sets of rules behind the text: how an item's
 * properties are listed and then saved, and what the New Map sheet proposes, offers and accepts.
 * The projects for the latter come from mapProjectOf, and each test builds its own data.
 */
#include "app/maps/MapViewText.hpp"

#include "MapViewTestSupport.hpp"
#include "maps/Metatile.hpp"

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using namespace mapview;
using testing::patternPart;

TEST(MapViewText, StatusBrushAndMetatileTexts)
{
    const ProjectMap map("Level 1", 40, 24, "Tiles", std::nullopt);
    EXPECT_EQ(statusText(map, "Tiles"), QStringLiteral("Level 1 · 40 × 24 tiles from Tiles"));
    // The brush takes one optional entry for each cell, 3 × 2 = 6, and empty cells still count
    // towards its size.
    EXPECT_EQ(
        brushLabel(*TileBrush::make(3, 2, std::vector<std::optional<TileEntry>>(6))), QStringLiteral("Brush: 3 × 2"));
    const auto door = *Metatile::make("Door", 2, 3, std::vector<std::optional<TileEntry>>(6));
    EXPECT_EQ(metatileTitle(door), QStringLiteral("Door · 2 × 3"));
}

TEST(MapViewText, TitlesOfOrientationsTargetsToolsAndLayers)
{
    QStringList orientations;
    for (TileOrientation orientation : TileOrientation::allCases())
        orientations << orientationTitle(orientation);
    // The whole list is compared, so adding an orientation or changing the order of allCases fails
    // here until the titles follow.
    EXPECT_EQ(orientations,
        (QStringList { "Normal", "Rotate 90° Clockwise", "Rotate 180°", "Rotate 90° Anticlockwise", "Flip Horizontal",
            "Flip Vertical", "Flip Diagonally", "Flip Anti-Diagonally" }));
    EXPECT_EQ(targetTitle(std::nullopt), "Follow Tile Part");
    EXPECT_EQ(targetTitle(MapTarget::layer2), "Layer 2");
    EXPECT_EQ(targetTitle(MapTarget::tilemap), "Next Tilemap");
    EXPECT_EQ(toolSymbol(MapEditorModel::Tool::select), "rectangle.dashed");
    QStringList kinds;
    for (MapLayer::Kind kind : MapLayer::Kind::allCases())
        kinds << layerKindTitle(kind);
    EXPECT_EQ(kinds, (QStringList { "Tiles", "Values", "Objects", "Sprites" }));
    MapLayer ground("Ground", MapLayer::Kind::tiles, 1, 1);
    // These labels name what a click will do, not the present state: a visible layer offers Hide
    // and an unlocked one offers Lock.
    EXPECT_EQ(visibilityLabel(ground), "Hide Ground");
    EXPECT_EQ(lockLabel(ground), "Lock Ground");
    ground.visible = false;
    ground.locked = true;
    EXPECT_EQ(visibilityLabel(ground), "Show Ground");
    EXPECT_EQ(lockLabel(ground), "Unlock Ground");
}

TEST(MapViewText, ValueColoursRepeatEveryEight)
{
    EXPECT_EQ(mapValueColours(1), mapValueColours(9));
    // Values below 1 take the colour of 1 instead of continuing the cycle backwards.
    EXPECT_EQ(mapValueColours(0), mapValueColours(1));
    EXPECT_EQ(mapValueColours(-4), mapValueColours(1));
    EXPECT_NE(mapValueColours(2), mapValueColours(1));
    EXPECT_EQ(mapValueColours(8), mapValueColours(16));
    // Only the leaning of each colour is held, 1 towards red and 2 towards blue, so shades can be
    // adjusted without changing the test.
    EXPECT_GT(mapValueColours(1).red(), mapValueColours(1).blue());
    EXPECT_GT(mapValueColours(2).blue(), mapValueColours(2).red());
}

TEST(MapViewText, ValueChoicesFollowTheProperty)
{
    const auto none = valueChoices(std::nullopt);
    // Without a property every value from 0 to 255 is offered under its own number. The size is
    // asserted because back() on an empty vector is undefined.
    ASSERT_EQ(none.size(), 256u);
    EXPECT_EQ(none.back(), (std::pair<int64_t, QString>(255, "255")));
    const auto flag = valueChoices(TileProperty("solid", TileProperty::Kind::flag));
    EXPECT_EQ(flag, (std::vector<std::pair<int64_t, QString>> { { 0, "Off" }, { 1, "On" } }));
    // A choice property that has no names yet still offers 0, so the list is never empty for it.
    const auto empty = valueChoices(TileProperty("kind", TileProperty::Kind::choice));
    EXPECT_EQ(empty, (std::vector<std::pair<int64_t, QString>> { { 0, "0" } }));
    const auto named = valueChoices(TileProperty("kind", TileProperty::Kind::choice, { "Air", "Rock" }));
    EXPECT_EQ(named.back().second, "Rock");
}

TEST(MapViewText, ItemRowsSortByKeyAndSaveTrimmed)
{
    MapItem item;
    // Capitals have lower code points than small letters, so B comes before a; a sort that ignored
    // case would put it beside b.
    item.properties = { { "b", "1" }, { "a", "2" }, { "B", "3" } };
    const auto rows = propertyRows(item);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, "B");
    EXPECT_EQ(rows[1].first, "a");
    EXPECT_EQ(rows[2].first, "b");

    // Keys sort by the code points of their composed forms: an accented letter
    // written as a letter and a combining mark sorts with its composed form,
    // after every ASCII key, and of two forms of one key the decomposed comes
    // first, as the raw keys sort.
    const std::string composed = "\u00E9", decomposed = "e\u0301";
    // Sorted by raw bytes, the decomposed keys would start with a plain e and come before f. The
    // two forms of one key stay separate rows; neither replaces the other.
    item.properties = { { decomposed + "x", "1" }, { "f", "2" }, { composed, "3" }, { "z", "4" }, { decomposed, "5" } };
    std::vector<QString> keys;
    for (const auto& row : propertyRows(item))
        keys.push_back(row.first);
    EXPECT_EQ(keys,
        (std::vector<QString> { "f", "z", QString::fromStdString(decomposed), QString::fromStdString(composed),
            QString::fromStdString(decomposed + "x") }));

    struct Case {
        const char* name;
        std::vector<PropertyRow> rows;
        std::map<std::string, std::string> saved;
    };
    // Trimming takes spaces and tabs from the key alone, and happens before keys are compared. So
    // " k" becomes k and overwrites the earlier value, and a key of blanks trims to nothing and
    // its row is dropped. A line break isn't trimmed, so "a\n" is saved as typed.
    const std::vector<Case> cases {
        { "blank keys dropped", { { "", "x" }, { "   ", "y" }, { "\t", "z" } }, {} },
        { "empty value kept", { { "door", "" } }, { { "door", "" } } },
        { "key trimmed, value not", { { "  key\t", "  spaced  " } }, { { "key", "  spaced  " } } },
        { "later equal key wins", { { "k", "first" }, { " k", "second" } }, { { "k", "second" } } },
        { "line breaks stay", { { "a\n", "v" } }, { { "a\n", "v" } } },
        { "no rows", {}, {} },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(savedProperties(row.rows), row.saved);
    }
}

// Builds a project whose maps are all 4 × 4 and take their tiles from the first part. With map
// names given, parts must not be empty, since front() is then called on it; the name is read
// before parts is moved away. The result of fromParts is dereferenced unchecked, so the arguments
// must make a valid project.
Project mapProjectOf(std::vector<ProjectPart> parts, std::vector<std::string> maps)
{
    std::vector<ProjectMap> list;
    for (auto& name : maps)
        list.emplace_back(name, 4, 4, parts.front().name, std::nullopt);
    return *Project::fromParts(std::move(parts), std::move(list));
}

TEST(MapViewText, NewMapProposalsAndTheCreateCheck)
{
    const Project project = mapProjectOf(
        { patternPart("Sky", TargetMode::sprites8, 32, 32), patternPart("Ground", TargetMode::tiles4, 32, 32),
            patternPart("Cave", TargetMode::tiles4, 32, 32), patternPart("Title", TargetMode::spectrum, 256, 192) },
        { "Map 1", "Castle" });
    // The number is the count of maps plus one, not the first free one: two maps give Map 3
    // although Map 2 is unused.
    EXPECT_EQ(proposedMapName(project), "Map 3");
    // A sprites part can serve as tiles too, so Sky appears in both lists, while the spectrum part
    // is in neither. The order is the project's.
    EXPECT_EQ(tilePartChoices(project), (std::vector<QString> { "Sky", "Ground", "Cave" }));
    EXPECT_EQ(spritePartChoices(project), (std::vector<QString> { "Sky" }));
    // A part in a tiles mode is preferred, so Ground is chosen although Sky comes first among the
    // choices. A sprites part is taken only when the project has no such part.
    EXPECT_EQ(initialTilePart(project), "Ground");
    EXPECT_EQ(initialTilePart(mapProjectOf({ patternPart("Sprites", TargetMode::sprites4, 32, 32) }, {})), "Sprites");
    EXPECT_EQ(initialTilePart(mapProjectOf({ patternPart("Title", TargetMode::spectrum, 256, 192) }, {})), "");

    struct Case {
        const char* name;
        QString typed;
        QString tilePart;
        bool allowed;
    };
    // The typed name is trimmed and then compared with the existing names without regard to case,
    // so " castle " collides with Castle. Surrounding spaces alone don't block a new name, but a
    // name of nothing else is refused.
    for (Case row : { Case { "fresh", "Map 3", "Ground", true }, Case { "only spaces", "   ", "Ground", false },
             Case { "padded", "  Forest  ", "Ground", true }, Case { "other case", "CASTLE", "Ground", false },
             Case { "padded other case", " castle ", "Ground", false }, Case { "no tile part", "Map 3", "", false } }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(canCreateMap(project, row.typed, row.tilePart), row.allowed);
    }
}

} // namespace
} // namespace pixmoor
