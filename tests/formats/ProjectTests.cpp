/*
 * Checks the rules a project keeps over the names of its parts and maps, using small projects
 * built in memory. Name comparison comes first because the later rules rest on it: two parts or
 * two maps clash when their names match ignoring case, while a map's reference to a part must
 * match in case too. Tests of refused edits mostly copy the project to `before`, make the calls
 * that must fail, and compare the whole project. Each test changes one Project in place, so its
 * later lines depend on the names and indices its earlier lines left.
 */
#include "formats/project/Project.hpp"
#include "formats/project/ProjectNames.hpp"

#include "document/Json.hpp"
#include "formats/FormatsTestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace pixmoor;

namespace {

// "É" as one code point and as E + combining acute accent.
const std::string precomposedE = "\xC3\x89";
const std::string decomposedE = "E\xCC\x81";

using pixmoor::support::part;

// A 4 by 2 map whose references are absent unless given, so that by default it is accepted
// whatever parts the project has.
ProjectMap map(std::string name, std::optional<std::string> tilePart = {}, std::optional<std::string> spritePart = {})
{
    ProjectMap result;
    result.name = std::move(name);
    result.width = 4;
    result.height = 2;
    result.tilePart = std::move(tilePart);
    result.spritePart = std::move(spritePart);
    return result;
}

// Zero width alone makes the map invalid. It names no part, so the error it causes cannot be mixed
// up with a missing part.
ProjectMap invalidMap(std::string name)
{
    ProjectMap result = map(std::move(name));
    result.width = 0;
    return result;
}

using pixmoor::support::project;

// The names in stored order, so that comparing them checks the order of the parts as well as which
// are there.
std::vector<std::string> partNames(const Project& project)
{
    std::vector<std::string> names;
    for (const auto& p : project.parts())
        names.push_back(p.name);
    return names;
}

} // namespace

// ---- Names ------------------------------------------------------------------

struct NameCase {
    std::string a, b;
    bool same; // exactly the name (canonical equivalence)
    // True wherever `same` is: ignoring case can only bring more names together.
    bool sameIgnoringCase; // also lower-cased
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '"' << c.a << "\" vs \"" << c.b << '"';
}

class NameComparison : public testing::TestWithParam<NameCase> { };

TEST_P(NameComparison, FollowsCanonicalEquivalenceAndLowerCase)
{
    const auto& c = GetParam();
    EXPECT_EQ(projectNames::same(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(projectNames::sameIgnoringCase(c.a, c.b), c.sameIgnoringCase) << c.a << " / " << c.b;
    // Keys are equal exactly when the names match ignoring case, so looking a name up by its key
    // gives the same answer as comparing names one by one.
    EXPECT_EQ(projectNames::caselessKey(c.a) == projectNames::caselessKey(c.b), c.sameIgnoringCase);
}

// The sigma row depends on position: the last letter of ΣΑΣ lowers to the final form ς, the first
// to σ. Lowering each letter on its own would end the word in σ and fail the row. The literal with
// ß is split in two because the e after it would otherwise be read as another digit of the hex
// escape.
INSTANTIATE_TEST_SUITE_P(Table, NameComparison,
    testing::Values(NameCase { "Hero", "Hero", true, true }, NameCase { "HERO", "Hero", false, true },
        NameCase { "Hero", "Hera", false, false }, NameCase { precomposedE, decomposedE, true, true },
        NameCase { "\xC3\xA9", decomposedE, false, true }, // é vs É (decomposed)
        // Lower case, not case folding: ß stays apart from ss, the ligature ﬀ from ff.
        NameCase { "Stra\xC3\x9F"
                   "e",
            "STRASSE", false, false },
        NameCase { "\xC3\x9F", "ss", false, false }, NameCase { "\xEF\xAC\x80", "FF", false, false },
        NameCase { "\xE1\xBA\x9E", "\xC3\x9F", false, true }, // capital ẞ lowers to ß
        NameCase { "\xC3\x89", "\xC3\xA9", false, true }, // É vs é, both precomposed
        NameCase { "\xC4\xB0", "i\xCC\x87", false, true }, // İ lowers to i and a combining dot
        NameCase { "\xC4\xB0", "i", false, false },
        NameCase { "\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82", false, true }, // ΣΑΣ vs σας
        NameCase { "\xE2\x84\xAA", "k", false, true }, // Kelvin sign
        NameCase { "Hero", "Hero ", false, false }, NameCase { "", "", true, true }));

TEST(ProjectNames, TrimmingRemovesUnicodeWhiteSpaceAtBothEndsOnly)
{
    EXPECT_EQ(projectNames::trimmed("  Hero\n"), "Hero");
    EXPECT_EQ(projectNames::trimmed("\t\r\n Big Hero \xC2\xA0\xE3\x80\x80"), "Big Hero"); // NBSP, ideographic space
    // White space alone leaves an empty string, which is how a rename to blanks comes to be
    // refused as an empty name.
    EXPECT_EQ(projectNames::trimmed(" \n\t "), "");
    EXPECT_EQ(projectNames::trimmed(""), "");
    // The accent stays on its letter, and the result keeps the decomposed bytes it was given.
    EXPECT_EQ(projectNames::trimmed("A\xCC\x81 "), "A\xCC\x81");
    // An ill-formed byte is not white space and stays.
    EXPECT_EQ(projectNames::trimmed(" \xFF "), "\xFF");
}

// ---- PartKind -----------------------------------------------------------------

TEST(PartKind, FollowsTheScreenMode)
{
    for (TargetMode mode : TargetMode::allCases()) {
        // Modes not named here are expected to be screens, so a new sprite or tile mode fails this
        // test until it is listed.
        PartKind expected = mode == TargetMode::sprites4 || mode == TargetMode::sprites8 ? PartKind::sprite
            : mode == TargetMode::tiles4                                                 ? PartKind::tile
                                                                                         : PartKind::screen;
        EXPECT_EQ(PartKind::fromMode(mode), expected) << mode.rawValue();
        EXPECT_EQ(part("p", mode).kind(), expected) << mode.rawValue();
    }
}

TEST(PartKind, RawValuesAndJson)
{
    std::vector<std::string> raws;
    for (PartKind kind : PartKind::allCases()) {
        raws.emplace_back(kind.rawValue());
        EXPECT_EQ(PartKind::fromRawValue(kind.rawValue()), kind);
        nlohmann::json json = kind;
        EXPECT_EQ(json, kind.rawValue());
        EXPECT_EQ(decodeJson<PartKind>(json), kind);
    }
    // Also fixes the order in which allCases gives the kinds.
    EXPECT_EQ(raws, (std::vector<std::string> { "screen", "sprite", "tile" }));
    EXPECT_EQ(PartKind::fromRawValue("Screen"), std::nullopt);
    EXPECT_EQ(PartKind::fromRawValue(""), std::nullopt);
    // A string that names no kind is corrupt data; a value that is not a string is a type
    // mismatch.
    EXPECT_EQ(decodeJson<PartKind>(nlohmann::json("tiles")).error(), JsonError::dataCorrupted);
    EXPECT_EQ(decodeJson<PartKind>(nlohmann::json(1)).error(), JsonError::typeMismatch);
}

// ---- Building and naming parts ------------------------------------------------

struct UnusedNameCase {
    std::vector<std::string> parts;
    std::string base, expected;
};

void PrintTo(const UnusedNameCase& c, std::ostream* os)
{
    *os << c.parts.size() << " parts, base \"" << c.base << '"';
}

class UnusedName : public testing::TestWithParam<UnusedNameCase> { };

// Numbering starts at 2 and takes the first free number, not one past the highest: with "Screen"
// and "screen 3" present, the answer is "Screen 2".
TEST_P(UnusedName, TriesTheBaseThenNumberedSuffixes)
{
    std::vector<ProjectPart> parts;
    for (const auto& name : GetParam().parts)
        parts.push_back(part(name));
    EXPECT_EQ(project(parts).unusedName(GetParam().base), GetParam().expected);
}

// Taken names are matched ignoring case and normal form. In the last row the precomposed É blocks
// the bare base and the decomposed é blocks number 2, so the answer is number 3, spelled with the
// base's own bytes.
INSTANTIATE_TEST_SUITE_P(Table, UnusedName,
    testing::Values(UnusedNameCase { { "screen" }, "Screen", "Screen 2" },
        UnusedNameCase { { "Screen", "Screen 2" }, "Screen", "Screen 3" },
        UnusedNameCase { { "Screen", "screen 3" }, "Screen", "Screen 2" },
        UnusedNameCase { { "Other" }, "Screen", "Screen" },
        UnusedNameCase { { precomposedE, "e\xCC\x81 2" }, decomposedE, decomposedE + " 3" }));

TEST(Project, BuildingChecksPartsThenPartNamesThenMapNamesThenMaps)
{
    // Here and in the next call two rules are broken at once, so the error shows which is tested
    // first: an empty part list wins over the zero-width map.
    EXPECT_EQ(Project::fromParts({}, { invalidMap("M") }).error(), ProjectError::empty());
    EXPECT_EQ(Project::fromParts({ part("A"), part("a") }, { invalidMap("M") }).error(), ProjectError::duplicateName());
    EXPECT_EQ(Project::fromParts({ part(precomposedE), part(decomposedE) }).error(), ProjectError::duplicateName());
    // The second map both repeats the name "M" ignoring case and has no width; the name is
    // reported.
    EXPECT_EQ(Project::fromParts({ part("A") }, { map("M"), invalidMap("m") }).error(), ProjectError::duplicateName());
    EXPECT_EQ(
        Project::fromParts({ part("A") }, { map("M", "A"), invalidMap("N") }).error(), ProjectError::invalidMap("N"));
    EXPECT_EQ(Project::fromParts({ part("A") }, { map("M", "B") }).error(), ProjectError::missingPart("B"));
    // A part and a map may share a name.
    auto built = Project::fromParts({ part("Level"), part("Tiles", TargetMode::tiles4) }, { map("level", "Tiles") });
    ASSERT_TRUE(built);
    EXPECT_EQ(partNames(*built), (std::vector<std::string> { "Level", "Tiles" }));
    EXPECT_EQ(built->maps().size(), 1u);
    // The single-part form checks nothing.
    EXPECT_EQ(Project(part("")).parts().size(), 1u);
}

TEST(Project, AppendRefusesANameTakenIgnoringCase)
{
    Project p = project({ part("Hero") });
    const Project before = p;
    EXPECT_EQ(p.append(part("HERO")).error(), ProjectError::duplicateName());
    EXPECT_EQ(p, before);
    // An empty name is accepted by append, though rename refuses it, and from then on it counts as
    // taken like any other.
    ASSERT_TRUE(p.append(part("")));
    EXPECT_EQ(p.append(part("")).error(), ProjectError::duplicateName());
    ASSERT_TRUE(p.append(part(" Hero"))); // not trimmed: a different name
    EXPECT_EQ(partNames(p), (std::vector<std::string> { "Hero", "", " Hero" }));
}

TEST(Project, RenameTrimsChecksAndMovesMapReferences)
{
    // The maps cover each way to refer to "Hero": in both fields, not at all with a tile part
    // only, as the sprite part only, and not at all with both fields set.
    Project p = project({ part("Hero"), part("Tiles", TargetMode::tiles4), part("Other", TargetMode::sprites8) },
        { map("Both", "Hero", "Hero"), map("TileOnly", "Tiles"), map("SpriteOnly", std::nullopt, "Hero"),
            map("Unrelated", "Tiles", "Other") });
    const Project before = p;
    EXPECT_EQ(p.rename(0, " \t\n").error(), ProjectError::emptyName());
    EXPECT_EQ(p.rename(0, "tiles").error(), ProjectError::duplicateName());
    // The new name is trimmed before it is compared, so the surrounding white space does not hide
    // the clash with "Other".
    EXPECT_EQ(p.rename(0, " OTHER\n").error(), ProjectError::duplicateName());
    EXPECT_EQ(p, before);

    ASSERT_TRUE(p.rename(0, "  Knight \n"));
    EXPECT_EQ(p.parts()[0].name, "Knight");
    EXPECT_EQ(p.maps()[0].tilePart, "Knight");
    EXPECT_EQ(p.maps()[0].spritePart, "Knight");
    EXPECT_EQ(p.maps()[1], before.maps()[1]);
    // A reference that was absent stays absent; only those that named the old part change.
    EXPECT_EQ(p.maps()[2].tilePart, std::nullopt);
    EXPECT_EQ(p.maps()[2].spritePart, "Knight");
    EXPECT_EQ(p.maps()[3], before.maps()[3]);

    // Changing only the letter case of its own name succeeds, and maps follow.
    ASSERT_TRUE(p.rename(0, "knight"));
    EXPECT_EQ(p.parts()[0].name, "knight");
    EXPECT_EQ(p.maps()[0].tilePart, "knight");
    // Map names are not compared with part names.
    ASSERT_TRUE(p.rename(0, "TileOnly"));
}

TEST(Project, RenameFollowsReferencesWrittenInAnotherNormalForm)
{
    // The part's name and the map's reference differ in bytes but are canonically equal. A byte
    // comparison would miss the reference and leave the map naming a part that no longer exists.
    Project p = project({ part(precomposedE) }, { map("M", decomposedE) });
    ASSERT_TRUE(p.rename(0, "F"));
    EXPECT_EQ(p.maps()[0].tilePart, "F");
}

TEST(Project, RemoveRefusesTheLastPartAndPartsInUse)
{
    Project single = project({ part("Tiles", TargetMode::tiles4) }, { map("Level", "Tiles") });
    // This part is both the last one and used by "Level"; being the last is reported first.
    EXPECT_EQ(single.remove(0).error(), ProjectError::empty());

    Project p = project({ part("Screen"), part("Tiles", TargetMode::tiles4), part("Sprites", TargetMode::sprites4) },
        { map("First", std::nullopt, "Sprites"), map("Second", "Tiles", "Sprites"), map("Third", "Tiles") });
    const Project before = p;
    // The first map in order that names the part in either field. "Tiles" is used by "Second" and
    // "Third", "Sprites" by "First" and "Second", so the answers are "Second" and "First".
    EXPECT_EQ(p.mapUsing(1), "Second");
    EXPECT_EQ(p.mapUsing(2), "First");
    EXPECT_EQ(p.mapUsing(0), std::nullopt);
    EXPECT_EQ(p.remove(1).error(), ProjectError::partInUse("Second"));
    EXPECT_EQ(p.remove(2).error(), ProjectError::partInUse("First"));
    EXPECT_EQ(p, before);
    // The later parts move down by one index. The maps stay right because they refer to parts by
    // name.
    ASSERT_TRUE(p.remove(0));
    EXPECT_EQ(partNames(p), (std::vector<std::string> { "Tiles", "Sprites" }));
}

TEST(Project, MovesSkipPartsOfOtherKinds)
{
    // A and C are screens with a sprite between them, so a step from one reaches the other, and B
    // has nowhere to go.
    Project p = project({ part("A"), part("B", TargetMode::sprites4), part("C", TargetMode::next320) });
    EXPECT_EQ(p.movedIndex(1, +1), std::nullopt);
    EXPECT_EQ(p.movedIndex(1, -1), std::nullopt);
    EXPECT_EQ(p.movedIndex(0, -1), std::nullopt);
    EXPECT_EQ(p.movedIndex(2, -1), 0);
    // Offsets at the ends of the int64_t range give no target, like any other step that finds
    // none. Negating the smallest one to get a distance would overflow.
    EXPECT_EQ(p.movedIndex(0, std::numeric_limits<int64_t>::max()), std::nullopt);
    EXPECT_EQ(p.movedIndex(2, std::numeric_limits<int64_t>::min()), std::nullopt);

    EXPECT_EQ(p.move(1, +1), std::nullopt);
    EXPECT_EQ(partNames(p), (std::vector<std::string> { "A", "B", "C" }));
    // The two screens change places and B keeps index 1. Taking A out and inserting it at the end
    // would give B, C, A instead.
    EXPECT_EQ(p.move(0, +1), 2);
    EXPECT_EQ(partNames(p), (std::vector<std::string> { "C", "B", "A" }));
    EXPECT_EQ(p.move(2, -1), 0);
    EXPECT_EQ(partNames(p), (std::vector<std::string> { "A", "B", "C" }));
}

TEST(Project, MapReferencesCompareExactlyUpToCanonicalEquivalence)
{
    Project p = project({ part("Hero", TargetMode::sprites8), part(precomposedE, TargetMode::tiles4) });
    EXPECT_EQ(p.appendMap(map("Level", "hero")).error(), ProjectError::missingPart("hero"));
    // The tile part is tested before the sprite part.
    EXPECT_EQ(p.appendMap(map("Level", "Tiles", "Sprites")).error(), ProjectError::missingPart("Tiles"));
    EXPECT_EQ(p.appendMap(map("Level", precomposedE, "Sprites")).error(), ProjectError::missingPart("Sprites"));
    // The refused calls above stored nothing, so the name "Level" is still free here.
    ASSERT_TRUE(p.appendMap(map("Level", decomposedE, "Hero")));
    EXPECT_EQ(p.mapUsing(1), "Level");
}

TEST(Project, AppendMapTestsTheNameBeforeTheMap)
{
    Project p = project({ part("Tiles", TargetMode::tiles4) }, { map("Level1", "Tiles") });
    EXPECT_EQ(p.appendMap(invalidMap("LEVEL1")).error(), ProjectError::duplicateName());
    EXPECT_EQ(p.appendMap(invalidMap("Level2")).error(), ProjectError::invalidMap("Level2"));
    // Appending does not trim, so the leading space makes this a different name from "Level1".
    ASSERT_TRUE(p.appendMap(map(" Level1")));
    EXPECT_EQ(p.maps().size(), 2u);
}

TEST(Project, SetMapKeepsTheStoredName)
{
    Project p = project({ part("Tiles", TargetMode::tiles4) }, { map("Level1", "Tiles"), map("Level2") });
    ProjectMap replacement = map("Other");
    replacement.width = 9;
    // The name "Other" in the replacement is ignored, while the size and the references, absent
    // ones included, are taken from it.
    ASSERT_TRUE(p.setMap(replacement, 0));
    EXPECT_EQ(p.maps()[0].name, "Level1");
    EXPECT_EQ(p.maps()[0].width, 9);
    EXPECT_EQ(p.maps()[0].tilePart, std::nullopt);

    const Project before = p;
    // The error carries the stored name, not the one passed in.
    EXPECT_EQ(p.setMap(invalidMap("Other"), 0).error(), ProjectError::invalidMap("Level1"));
    // "Level2" is the other map's name, yet the missing part is what is reported: the name passed
    // in is not tested for duplicates.
    EXPECT_EQ(p.setMap(map("Level2", "Nothing"), 0).error(), ProjectError::missingPart("Nothing"));
    EXPECT_EQ(p, before);
}

TEST(Project, RenameMapChecksOnlyMapNames)
{
    Project p = project({ part("Hero") }, { map("Level1"), map("Level2") });
    EXPECT_EQ(p.renameMap(0, "\n").error(), ProjectError::emptyName());
    EXPECT_EQ(p.renameMap(0, " level2 ").error(), ProjectError::duplicateName());
    // Trimmed to "hero", this matches the part "Hero" ignoring case and is still accepted.
    ASSERT_TRUE(p.renameMap(0, " hero "));
    ASSERT_TRUE(p.renameMap(1, "LEVEL2"));
    EXPECT_EQ(p.maps()[0].name, "hero");
    EXPECT_EQ(p.maps()[1].name, "LEVEL2");
    // The second map moves down to index 0.
    p.removeMap(0);
    ASSERT_EQ(p.maps().size(), 1u);
    EXPECT_EQ(p.maps()[0].name, "LEVEL2");
}

TEST(Project, SettersReplaceOnlyTheirFields)
{
    Project p = project({ part("A"), part("B", TargetMode::tiles4) });
    p.setDocument(PixelDocument(TargetMode::sprites8), 0);
    // A part's kind follows its document's mode, so replacing the document can turn a screen into
    // a sprite.
    EXPECT_EQ(p.parts()[0].kind(), PartKind::sprite);
    EXPECT_EQ(p.parts()[0].name, "A");
    TileProperty property;
    property.name = "solid";
    property.values = { 1, 0 };
    Metatile metatile;
    metatile.name = "Door";
    metatile.width = 1;
    metatile.height = 2;
    p.setTileData({ property }, { metatile }, 1);
    EXPECT_EQ(p.parts()[1].properties, std::vector<TileProperty> { property });
    EXPECT_EQ(p.parts()[1].metatiles, std::vector<Metatile> { metatile });
    EXPECT_EQ(p.parts()[1].document, PixelDocument(TargetMode::tiles4));
}

TEST(Project, IndicesOutsideTheArraysThrowAndChangeNothing)
{
    Project p = project({ part("A") }, { map("M") });
    const Project before = p;
    EXPECT_THROW(p.rename(1, "B"), std::out_of_range);
    // The index is tested before the rule that the last part stays: this project has one part, yet
    // the call throws and does not return the empty error.
    EXPECT_THROW(p.remove(-1), std::out_of_range);
    EXPECT_THROW(p.move(3, 1), std::out_of_range);
    EXPECT_THROW(p.setDocument(PixelDocument(), 1), std::out_of_range);
    EXPECT_THROW(p.setMap(map("M"), 1), std::out_of_range);
    EXPECT_THROW(p.removeMap(1), std::out_of_range);
    EXPECT_EQ(p, before);
}

TEST(Project, EqualityComparesPartsAndMapsInOrder)
{
    Project a = project({ part("A"), part("B") }, { map("M") });
    EXPECT_EQ(a, project({ part("A"), part("B") }, { map("M") }));
    EXPECT_NE(a, project({ part("B"), part("A") }, { map("M") }));
    EXPECT_NE(a, project({ part("A"), part("B") }));
    // Part names compare by canonical equivalence here too, so projects whose names differ only in
    // normal form are equal.
    EXPECT_EQ(project({ part(precomposedE) }), project({ part(decomposedE) }));
}
