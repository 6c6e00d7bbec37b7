/*
 * Checks the values attached to tile patterns, the metatiles built from tile entries, their JSON
 * forms, and the pattern numbers that a point or region of a canvas covers. Setting a property
 * value clamps it to its kind and keeps the list free of trailing zeros, whereas reading JSON
 * takes the stored numbers as they are. Metatiles are stricter: the rule that entries fill the
 * rectangle holds both when they are made and when they are read. The region tests clip to the
 * canvas before numbering cells row by row.
 */
#include "document/Json.hpp"
#include "document/PixelDocument.hpp"
#include "maps/Metatile.hpp"
#include "maps/TileNumbers.hpp"
#include "maps/TileProperty.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <set>

using namespace pixmoor;
using Json = nlohmann::json;

namespace {

// Failures come back as a JsonError in the result, which lets the tables below compare the exact
// kind of error.
template <class T> std::expected<T, JsonError> fromText(std::string_view text)
{
    return decodeJson<T>(text);
}

} // namespace

// ---- Values and clamping ----------------------------------------------------------

struct ClampCase {
    const char* name;
    TileProperty property;
    // The value as handed to setValue, before clamping.
    int64_t given;
    std::vector<int64_t> stored; // the list after setting the value for tile 0
    int64_t maximum;
};

class TilePropertyClamping : public testing::TestWithParam<ClampCase> { };

TEST_P(TilePropertyClamping, StoresTheValueInTheKindsRange)
{
    auto c = GetParam();
    auto property = c.property;
    property.setValue(c.given, { 0 });
    // A value clamped to zero leaves an empty list, because trailing zeros are trimmed; that is
    // why the negative cases expect no entries instead of a single 0.
    EXPECT_EQ(property.values, c.stored);
    EXPECT_EQ(property.maximum(), c.maximum);
}

// The upper limit is 1 for a flag, the index of the last choice for a choice, and 255 for a
// number. A choice property with no choices has the limit 0, not -1, so the given 3 is stored as
// zero and trimmed away.
INSTANTIATE_TEST_SUITE_P(Table, TilePropertyClamping,
    testing::Values(ClampCase { "flagSeven", TileProperty("F", TileProperty::Kind::flag), 7, { 1 }, 1 },
        ClampCase { "flagNegative", TileProperty("F", TileProperty::Kind::flag), -2, {}, 1 },
        ClampCase { "choiceAboveLast", TileProperty("C", TileProperty::Kind::choice, { "a", "b", "c" }), 5, { 2 }, 2 },
        ClampCase { "choiceNegative", TileProperty("C", TileProperty::Kind::choice, { "a", "b", "c" }), -5, {}, 2 },
        ClampCase { "choiceWithoutChoices", TileProperty("C", TileProperty::Kind::choice), 3, {}, 0 },
        ClampCase { "number300", TileProperty("N", TileProperty::Kind::number), 300, { 255 }, 255 },
        ClampCase { "numberNegative", TileProperty("N", TileProperty::Kind::number), -1, {}, 255 },
        ClampCase { "numberExtreme", TileProperty("N", TileProperty::Kind::number), std::numeric_limits<int64_t>::max(),
            { 255 }, 255 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileProperty, SettingExtendsWithZerosAndTrimsTrailingZeros)
{
    TileProperty property("N", TileProperty::Kind::number);
    // Tile 4 needs a list of five, so four zeros are filled in before it. The negative tile number
    // is skipped without affecting the other one.
    property.setValue(3, { 4, -1 });
    EXPECT_EQ(property.values, (std::vector<int64_t> { 0, 0, 0, 0, 3 }));
    property.setValue(0, { 4 });
    EXPECT_TRUE(property.values.empty());

    property.values = { 0, 5, 0, 2 };
    // Only zeros at the end are trimmed. The ones before the final 2 have to stay, since a value's
    // place in the list is its tile number.
    property.setValue(0, std::vector<int64_t> { 1 });
    EXPECT_EQ(property.values, (std::vector<int64_t> { 0, 0, 0, 2 }));

    // Any sequence of tile numbers will do; each gets the same clamped value.
    property.setValue(9, std::set<int64_t> { 1, 3 });
    EXPECT_EQ(property.values, (std::vector<int64_t> { 0, 9, 0, 9 }));
}

TEST(TileProperty, TileNumbersBeyondAnyPartAreSkipped)
{
    TileProperty property("F", TileProperty::Kind::flag);
    // The list grows to reach the tile number, so a huge number must be dropped before any growth.
    // maxPatterns itself is the first number refused, and maxPatterns - 1 below is the last one
    // accepted, giving a list of exactly maxPatterns values.
    property.setValue(1, { std::numeric_limits<int64_t>::max(), TileProperty::maxPatterns, int64_t(1) << 40 });
    EXPECT_TRUE(property.values.empty());
    property.setValue(1, { TileProperty::maxPatterns - 1 });
    EXPECT_EQ(property.values.size(), size_t(TileProperty::maxPatterns));
    EXPECT_EQ(property.value(TileProperty::maxPatterns - 1), 1);
}

TEST(TileProperty, ValueOutsideTheListIsZero)
{
    TileProperty property("N", TileProperty::Kind::number);
    property.values = { 4, 300 }; // a stored file may hold values outside the range
    EXPECT_EQ(property.value(0), 4);
    EXPECT_EQ(property.value(1), 300);
    EXPECT_EQ(property.value(2), 0);
    // Negative numbers need their own check, because turned into an unsigned index they would
    // become very large positions.
    EXPECT_EQ(property.value(-1), 0);
    EXPECT_EQ(property.value(std::numeric_limits<int64_t>::min()), 0);
}

TEST(TileProperty, Labels)
{
    TileProperty flag("F", TileProperty::Kind::flag);
    EXPECT_EQ(flag.label(0), "Off");
    EXPECT_EQ(flag.label(1), "On");
    // Any of these nonzero values reads as on, which matters because a stored flag may hold more
    // than 1.
    EXPECT_EQ(flag.label(5), "On");
    TileProperty choice("C", TileProperty::Kind::choice, { "ground", "water" });
    EXPECT_EQ(choice.label(1), "water");
    // With two choices the valid indices are 0 and 1. An index outside them shows as its number,
    // so the label never reads past the list.
    EXPECT_EQ(choice.label(2), "2");
    EXPECT_EQ(choice.label(-1), "-1");
    TileProperty number("N", TileProperty::Kind::number);
    EXPECT_EQ(number.label(17), "17");
}

TEST(TileProperty, ChoicesAreKeptOnlyForTheChoiceKind)
{
    // The constructor drops choices given to the other two kinds; reading from JSON, tested
    // further down, keeps them.
    EXPECT_TRUE(TileProperty("F", TileProperty::Kind::flag, { "a", "b" }).choices.empty());
    EXPECT_TRUE(TileProperty("N", TileProperty::Kind::number, { "a" }).choices.empty());
    EXPECT_EQ(TileProperty("C", TileProperty::Kind::choice, { "a" }).choices, std::vector<std::string> { "a" });
    std::vector<std::string_view> kinds;
    for (auto kind : TileProperty::Kind::allCases())
        kinds.push_back(kind.rawValue());
    EXPECT_EQ(kinds, (std::vector<std::string_view> { "flag", "choice", "number" }));
}

// ---- Stored form of properties --------------------------------------------------

TEST(TilePropertyJson, RoundTripsAllFourKeys)
{
    TileProperty property("kind of ground", TileProperty::Kind::choice, { "grass", "rock" });
    property.setValue(1, { 2 });
    // This JSON type compares objects by key and value, so the order of keys plays no part here.
    // The next test checks the order.
    Json stored = property;
    EXPECT_EQ(stored, Json::parse(R"({"name":"kind of ground","kind":"choice","choices":["grass","rock"],
        "values":[0,0,1]})"));
    EXPECT_EQ(decodeJson<TileProperty>(stored), property);

    std::vector<TileProperty> list { property, TileProperty("solid", TileProperty::Kind::flag) };
    // The project manifest stores a part's properties as an array.
    EXPECT_EQ(json::arrayOf<TileProperty>(Json(list)), list);
}

TEST(TilePropertyJson, AStandaloneFormKeepsTheStoredKeyOrder)
{
    TileProperty property("solid", TileProperty::Kind::choice, { "no", "yes" });
    property.setValue(1, { 2 });
    // The text is compared character by character, so this needs ordered_json, which writes keys
    // in the order they were added; the plain json type sorts them by name.
    EXPECT_EQ(nlohmann::ordered_json(property).dump(),
        R"({"name":"solid","kind":"choice","choices":["no","yes"],"values":[0,0,1]})");
    auto metatile = Metatile::make("Door", 2, 1, { TileEntry::make(3), std::nullopt }).value();
    EXPECT_EQ(nlohmann::ordered_json(metatile).dump(), R"({"name":"Door","width":2,"height":1,"entries":[3,null]})");
}

TEST(TilePropertyJson, ReadingNeitherClampsNorDropsChoices)
{
    // A flag with a choice, a value above 1, a negative value and a trailing zero: setValue would
    // change such values, but reading must hand them back untouched so that a loaded file is not
    // silently altered.
    auto read = fromText<TileProperty>(R"({"name":"F","kind":"flag","choices":["x"],"values":[7,-3,0]})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->choices, std::vector<std::string> { "x" });
    EXPECT_EQ(read->values, (std::vector<int64_t> { 7, -3, 0 }));
    EXPECT_EQ(read->value(0), 7);
}

TEST(TilePropertyJson, RefusesMissingKeysWrongTypesAndUnknownKinds)
{
    struct Case {
        const char* text;
        JsonError error;
    };
    // The errors separate three situations: a key that is absent, a value of the wrong JSON type,
    // and a value of the right type that cannot be used. 18446744073709551615 is an integer but
    // exceeds int64_t, so it counts as corrupted data, while 1.5 and null are type mismatches.
    // Kind names are case-sensitive.
    for (auto c : { Case { R"({"name":"F","kind":"flag","choices":[]})", JsonError::keyNotFound },
             Case { R"({"name":"F","choices":[],"values":[]})", JsonError::keyNotFound },
             Case { R"({"name":"F","kind":"Flag","choices":[],"values":[]})", JsonError::dataCorrupted },
             Case { R"({"name":"F","kind":"flag","choices":[1],"values":[]})", JsonError::typeMismatch },
             Case { R"({"name":"F","kind":"flag","choices":[],"values":[1.5]})", JsonError::typeMismatch },
             Case { R"({"name":"F","kind":"flag","choices":[],"values":[null]})", JsonError::typeMismatch },
             Case { R"({"name":"F","kind":"flag","choices":[],"values":[18446744073709551615]})",
                 JsonError::dataCorrupted },
             Case { R"(["flag"])", JsonError::typeMismatch } })
        EXPECT_EQ(fromText<TileProperty>(c.text).error(), c.error) << c.text;
}

// ---- Metatiles ----------------------------------------------------------------------

TEST(Metatile, MadeOnlyWhenTheEntriesFillTheRectangle)
{
    std::optional<TileEntry> tile = TileEntry::make(3);
    EXPECT_FALSE(Metatile::make("M", 2, 2, { tile, tile, std::nullopt }));
    EXPECT_FALSE(Metatile::make("M", 0, 0, {}));
    // The product of -1 and -1 is 1, the same as the number of entries, so the sides must be
    // checked for being positive as well.
    EXPECT_FALSE(Metatile::make("M", -1, -1, { tile }));
    auto made = Metatile::make("M", 2, 1, { tile, std::nullopt });
    ASSERT_TRUE(made);
    EXPECT_EQ(made->width, 2);
    EXPECT_EQ(made->entries[0], tile);
}

TEST(MetatileJson, RoundTripsWithPackedEntries)
{
    auto metatile = *Metatile::make("Door", 1, 2, { TileEntry::make(5, 3, false, true, false, true), std::nullopt });
    Json stored = metatile;
    // 10682373 is 5 + 3 × 65536 + 2^21 + 2^23: the pattern number in the low bits, the palette
    // offset from bit 16, and one bit for each of the two true arguments. A hole is stored as
    // null.
    EXPECT_EQ(stored, Json::parse(R"({"name":"Door","width":1,"height":2,"entries":[10682373,null]})"));
    EXPECT_EQ(decodeJson<Metatile>(stored), metatile);
}

TEST(MetatileJson, RefusesAMetatileThatCouldNotBeMade)
{
    struct Case {
        const char* text;
        JsonError error;
    };
    for (auto c : { Case { R"({"name":"M","width":2,"height":2,"entries":[1,2,3]})", JsonError::dataCorrupted },
             Case { R"({"name":"M","width":0,"height":0,"entries":[]})", JsonError::dataCorrupted },
             Case { R"({"name":"M","width":-1,"height":-1,"entries":[null]})", JsonError::dataCorrupted },
             // 2^32 × 2^32 wraps to 0 in 64 bits; it must not match the empty list.
             Case { R"({"name":"M","width":4294967296,"height":4294967296,"entries":[]})", JsonError::dataCorrupted },
             Case { R"({"name":"M","width":1,"height":1,"entries":[16777216]})", JsonError::dataCorrupted },
             Case { R"({"name":"M","width":1,"height":1,"entries":[-3]})", JsonError::dataCorrupted },
             Case { R"({"name":"M","width":1,"height":1})", JsonError::keyNotFound },
             Case { R"({"name":"M","width":1,"height":1,"entries":[true]})", JsonError::typeMismatch } })
        EXPECT_EQ(fromText<Metatile>(c.text).error(), c.error) << c.text;
    // 16777215 is 2^24 - 1, the largest packed entry accepted; the table above refuses the next
    // number, 16777216.
    EXPECT_TRUE(fromText<Metatile>(R"({"name":"M","width":2,"height":1,"entries":[null,16777215]})"));
}

// ---- Pattern numbers of a canvas ----------------------------------------------------

TEST(TileNumbers, PointToPatternNumber)
{
    auto tiles4 = PixelDocument::blank(TargetMode::tiles4, 32, 32, true);
    // Patterns here are 8 pixels square, so a 32-pixel canvas has 4 in a row. Point (9, 17) lies
    // in column 1 of row 2, which gives 2 × 4 + 1 = 9.
    EXPECT_EQ(tileNumber(tiles4, { 9, 17 }), 2 * 4 + 1);
    EXPECT_EQ(tileNumber(tiles4, { 31, 31 }), 15);
    EXPECT_FALSE(tileNumber(tiles4, { 32, 0 }));
    EXPECT_FALSE(tileNumber(tiles4, { 0, -1 }));
    auto sprites8 = PixelDocument::blank(TargetMode::sprites8, 64, 64, true);
    // Sprite patterns are 16 pixels square. Point (20, 40) is again column 1 of row 2, and 64
    // pixels again hold 4 in a row.
    EXPECT_EQ(tileNumber(sprites8, { 20, 40 }), 2 * 4 + 1);
    EXPECT_FALSE(tileNumber(PixelDocument(TargetMode::spectrum), { 20, 40 }));
}

struct RegionCase {
    const char* name;
    int64_t x, y, width, height;
    // Holds the pattern numbers row by row, then how many columns and rows they form.
    TileNumbers result;
};

class TileNumbersOfRegion : public testing::TestWithParam<RegionCase> { };

TEST_P(TileNumbersOfRegion, CoversTheCellsTheRegionTouches)
{
    auto c = GetParam();
    auto document = PixelDocument::blank(TargetMode::tiles4, 32, 32, true);
    EXPECT_EQ(tiles(document, { c.x, c.y, c.width, c.height }), c.result);
}

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();

// A region's end is exclusive. In twoByThree, x covers 6 to 9 and y covers 6 to 17, touching
// columns 0 and 1 and rows 0 to 2. A region from -8 with width 8 ends at 0 and touches nothing.
// Adding int64Max to 24 would overflow, so clipping has to avoid that sum.
INSTANTIATE_TEST_SUITE_P(Table, TileNumbersOfRegion,
    testing::Values(RegionCase { "twoByThree", 6, 6, 4, 12, { { 0, 1, 4, 5, 8, 9 }, 2, 3 } },
        RegionCase { "pastTheRightEdge", 30, 0, 20, 1, { { 3 }, 1, 1 } },
        RegionCase { "zeroWidthOnACellEdge", 16, 0, 0, 8, {} },
        RegionCase { "wholeCanvas", 0, 0, 32, 32, { { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }, 4, 4 } },
        RegionCase { "beginsLeftAndAbove", -5, -9, 14, 18, { { 0, 1, 4, 5 }, 2, 2 } },
        RegionCase { "whollyRight", 40, 0, 8, 8, {} }, RegionCase { "whollyBelow", 0, 32, 8, 8, {} },
        RegionCase { "endsAtTheLeftEdge", -8, 0, 8, 8, {} }, RegionCase { "endsAboveTheTopEdge", 0, -20, 8, 4, {} },
        RegionCase { "hugeSizeIsClipped", 24, 24, int64Max, int64Max, { { 15 }, 1, 1 } },
        RegionCase { "hugeNegativeStart", int64Min, int64Min, int64Max, int64Max, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileNumbers, ModesWithoutPatternsGiveTheEmptyResult)
{
    EXPECT_EQ(tiles(PixelDocument(TargetMode::next320), { 0, 0, 16, 16 }), TileNumbers {});
    auto sprites4 = PixelDocument::blank(TargetMode::sprites4, 64, 32, true);
    // Only two pixels wide, the region still straddles the cell edge at x = 16, and rows 0 to 19
    // reach into the second row of cells, so four patterns are touched.
    EXPECT_EQ(tiles(sprites4, { 15, 0, 2, 20 }), (TileNumbers { { 0, 1, 4, 5 }, 2, 2 }));
}
