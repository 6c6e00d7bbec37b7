// The checks the commands ask before they add a part, a map, tile properties
// or a document's frames agree with the writer: what a check lets through is
// written, and where it refuses, the writer refuses the same project with the
// same error. The limits are set small here, at exactly what each addition
// needs and one under it.
#include "formats/project/CommandRefusal.hpp"
#include "formats/project/Project.hpp"
#include "formats/project/ProjectLimits.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace pixmoor;

namespace {

using Limit = ProjectError::Limit;

// A named part with a blank 16 by 16 document. Two calls with the same arguments give parts alike
// in name and size, which the cases rely on when the addition, the check and the refusal each
// build the part anew.
ProjectPart smallPart(std::string name, TargetMode mode = TargetMode::tiles4)
{
    ProjectPart part;
    part.name = std::move(name);
    part.document = PixelDocument::blank(mode, 16, 16, true);
    return part;
}

// The project that each addition starts from: two parts, one map and one tile property. The
// property sits on part 0 while the cases add theirs to part 1, so a check that counted just the
// changed part would come out too low.
Project smallProject()
{
    std::vector<ProjectPart> parts { smallPart("Tiles"), smallPart("More tiles") };
    TileProperty solid("Solid", TileProperty::Kind::flag);
    solid.setValue(1, { int64_t(0), int64_t(3) });
    // Set before the parts are moved into the project. The totals of properties and values thus
    // start above zero, and a new property has to be counted on top of this one.
    parts[0].properties.push_back(solid);
    return Project::fromParts(std::move(parts), { ProjectMap("Level", 4, 4, "Tiles", std::nullopt) }).value();
}

// One addition seen from three sides. The three functions must describe the very same change:
// added makes it, check judges it on the project before the change, and refusal counts it from
// that same earlier project. If they drifted apart, the limit taken from added would no longer be
// the edge for check.
struct AdditionCase {
    const char* name;
    Limit limit;
    // The project with the addition made, as the command would make it.
    std::function<Project(const Project&)> added;
    // The command's check of the same addition.
    std::function<std::optional<ProjectWriteError>(const Project&, const ProjectFileLimits&)> check;
    // What the command's alert says of the check's refusal.
    std::function<std::optional<CommandRefusal>(const ProjectWriteError&, const Project&)> refusal;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct, which has no stream operator, would be shown as raw bytes.
void PrintTo(const AdditionCase& c, std::ostream* out)
{
    *out << c.name;
}

// Gives the limit's own field by reference, so that the test can set it and later lower it in
// place while the other limits keep their defaults and cannot be what refuses.
uint64_t& field(ProjectFileLimits& limits, Limit limit)
{
    // Any limit not listed lands on documents. A case for a further limit needs its branch here
    // and in needed, or the test would change and measure the bytes of the documents instead.
    switch (limit) {
    case Limit::partCount: return limits.partCount;
    case Limit::mapCount: return limits.mapCount;
    case Limit::propertyCount: return limits.propertyCount;
    case Limit::propertyValues: return limits.propertyValues;
    case Limit::propertyChoices: return limits.propertyChoices;
    case Limit::metatileCount: return limits.metatileCount;
    case Limit::metatileEntries: return limits.metatileEntries;
    case Limit::layerCount: return limits.layerCount;
    case Limit::itemCount: return limits.itemCount;
    case Limit::itemProperties: return limits.itemProperties;
    default: return limits.documents;
    }
}

// What the project needs of the limit.
uint64_t needed(const Project& project, Limit limit)
{
    // Summed over every part, because these limits hold for the project as a whole. With Solid on
    // part 0 and Water and Ground on part 1, properties comes to 3.
    uint64_t properties = 0, values = 0, choices = 0, metatiles = 0, entries = 0;
    for (const ProjectPart& part : project.parts()) {
        properties += part.properties.size();
        for (const TileProperty& property : part.properties) {
            values += property.values.size();
            choices += property.choices.size();
        }
        metatiles += part.metatiles.size();
        for (const Metatile& metatile : part.metatiles)
            entries += metatile.entries.size();
    }
    // The branches must pair with those in field: the number worked out here is stored there as
    // the limit. Layers, items and documents are counted by projectLimits itself, so for them the
    // independent witness is the writer, which must accept that number and refuse one less.
    switch (limit) {
    case Limit::partCount: return project.parts().size();
    case Limit::mapCount: return project.maps().size();
    case Limit::propertyCount: return properties;
    case Limit::propertyValues: return values;
    case Limit::propertyChoices: return choices;
    case Limit::metatileCount: return metatiles;
    case Limit::metatileEntries: return entries;
    case Limit::layerCount: return projectLimits::mapTotals(project).layers;
    case Limit::itemCount: return projectLimits::mapTotals(project).items;
    case Limit::itemProperties: return projectLimits::mapTotals(project).itemProperties;
    default: return projectLimits::documentsBytes(project);
    }
}

// The whole new list for part 1, not just the new entries: it begins with what the part holds,
// since setTileData and propertiesPassed are handed complete lists. One property is a number and
// the other a choice, so that the counts of properties, values and choices all rise in a single
// change.
std::vector<TileProperty> moreProperties(const Project& project)
{
    std::vector<TileProperty> properties = project.parts()[1].properties;
    TileProperty water("Water", TileProperty::Kind::number);
    water.setValue(9, { int64_t(5) });
    properties.push_back(water);
    // Its three names are what the PropertyChoices case counts; the properties made without
    // choices add nothing there.
    TileProperty ground("Ground", TileProperty::Kind::choice, { "Grass", "Sand", "Rock" });
    ground.setValue(2, { int64_t(1) });
    properties.push_back(ground);
    return properties;
}

// Also a whole list for part 1. The one metatile added is 2 by 3, so it needs the 6 entries given:
// MetatileCount has its edge at 1 and MetatileEntries at 6.
std::vector<Metatile> moreMetatiles(const Project& project)
{
    std::vector<Metatile> metatiles = project.parts()[1].metatiles;
    metatiles.push_back(*Metatile::make("Tree", 2, 3, std::vector<std::optional<TileEntry>>(6, TileEntry::make(1))));
    return metatiles;
}

// A larger version of part 0's document, with one more frame and one more asset. The copy is what
// grows; the project changes only where a case hands this document to setDocument, and the index
// there must be 0 as well.
PixelDocument moreFrames(const Project& project)
{
    PixelDocument document = project.parts()[0].document;
    document.addFrame(false);
    document.addAsset();
    return document;
}

// Builds the table of additions. The functions are shared by several cases: one change raises
// several counts, and each case then tightens just one limit against it.
std::vector<AdditionCase> additionCases()
{
    auto withPart = [](const Project& project) {
        // Changes a copy, because the test still needs the project without the addition, for the
        // check and to show that it fits the lowered limit.
        Project added = project;
        (void)added.append(smallPart("New", TargetMode::next320));
        return added;
    };
    // Is given the part that has not been added yet, as a command would have it. It must be built
    // with the same name and mode as in withPart, since both the count and the bytes are compared.
    auto partCheck = [](const Project& project, const ProjectFileLimits& limits) {
        return projectLimits::partPassed(project, limits, smallPart("New", TargetMode::next320));
    };
    auto partRefused = [](const ProjectWriteError& passed, const Project& project) {
        return partRefusal(passed, project, smallPart("New", TargetMode::next320));
    };
    auto withProperties = [](const Project& project) {
        Project added = project;
        added.setTileData(moreProperties(project), moreMetatiles(project), 1);
        return added;
    };
    // The return type is spelled out because the branches return different types: the inner check
    // gives a ProjectError, which is unwrapped here to go into the ProjectWriteError variant.
    auto propertiesCheck
        = [](const Project& project, const ProjectFileLimits& limits) -> std::optional<ProjectWriteError> {
        if (auto passed
            = projectLimits::propertiesPassed(project, limits, 1, moreProperties(project), moreMetatiles(project)))
            return *passed;
        return std::nullopt;
    };
    // Takes the ProjectError out of the variant. Were the refusal a document error instead,
    // std::get would throw and the test would fail.
    auto propertiesRefused = [](const ProjectWriteError& passed, const Project& project) {
        return propertiesRefusal(
            std::get<ProjectError>(passed), project, 1, moreProperties(project), moreMetatiles(project));
    };
    // A map added with a layer of items, which count with the maps'
    // layers, items and item properties before it.
    auto filledMap = [] {
        // A map begins with a tile layer of its own, so with Things it brings two layers. Beside
        // the one layer of Level that makes 3, the edge of the LayersOfANewMap case.
        ProjectMap map("Filled", 2, 2, std::nullopt, std::nullopt);
        // The reference points into the vector and holds only until another layer is added. The
        // kind gives the layer its list of items, which is why items can be used at once below.
        MapLayer& objects = map.layers.emplace_back("Things", MapLayer::Kind::objects, 2, 2);
        objects.items->push_back({ .name = "Door", .type = "", .graphic = 0, .x = 0, .y = 0, .properties = {} });
        // Only this item has a property. The map thus adds 2 items and 1 item property, and the
        // lowered limits are 1 and 0, which the project without the map still meets as it has no
        // items.
        objects.items->push_back(
            { .name = "Key", .type = "", .graphic = 1, .x = 8, .y = 0, .properties = { { "opens", "Door" } } });
        return map;
    };
    // Captures filledMap by value: the cases are kept after this function has returned, and a
    // reference to the local would dangle.
    auto withMap = [=](const Project& project) {
        Project added = project;
        (void)added.appendMap(filledMap());
        return added;
    };
    auto mapCheck = [=](const Project& project, const ProjectFileLimits& limits) -> std::optional<ProjectWriteError> {
        // A named local, because the check takes the map by address. The index passed with it is
        // the number of maps, one past the last, which stands for a map to be added rather than
        // one to be replaced.
        const ProjectMap map = filledMap();
        if (auto passed = projectLimits::mapContentsPassed(project, limits, int64_t(project.maps().size()), &map))
            return *passed;
        return std::nullopt;
    };
    auto mapRefused = [=](const ProjectWriteError& passed, const Project& project) {
        return mapRefusal(std::get<ProjectError>(passed), project, filledMap());
    };
    return {
        { "PartCount", Limit::partCount, withPart, partCheck, partRefused },
        { "LayersOfANewMap", Limit::layerCount, withMap, mapCheck, mapRefused },
        { "ItemsOfANewMap", Limit::itemCount, withMap, mapCheck, mapRefused },
        { "ItemPropertiesOfANewMap", Limit::itemProperties, withMap, mapCheck, mapRefused },
        { "DocumentsOfANewPart", Limit::documents, withPart, partCheck, partRefused },
        { "MapCount", Limit::mapCount,
            [](const Project& project) {
                Project added = project;
                (void)added.appendMap(ProjectMap("Another", 2, 2, std::nullopt, std::nullopt));
                return added;
            },
            [](const Project& project, const ProjectFileLimits& limits) -> std::optional<ProjectWriteError> {
                // Needs no map, since the count alone is judged here. What the new map contains is
                // the concern of mapContentsPassed in the cases above.
                if (auto passed = projectLimits::mapPassed(project, limits))
                    return *passed;
                return std::nullopt;
            },
            [](const ProjectWriteError& passed, const Project& project) {
                return mapRefusal(
                    std::get<ProjectError>(passed), project, ProjectMap("Another", 2, 2, std::nullopt, std::nullopt));
            } },
        { "PropertyCount", Limit::propertyCount, withProperties, propertiesCheck, propertiesRefused },
        { "PropertyValues", Limit::propertyValues, withProperties, propertiesCheck, propertiesRefused },
        { "PropertyChoices", Limit::propertyChoices, withProperties, propertiesCheck, propertiesRefused },
        { "MetatileCount", Limit::metatileCount, withProperties, propertiesCheck, propertiesRefused },
        { "MetatileEntries", Limit::metatileEntries, withProperties, propertiesCheck, propertiesRefused },
        { "DocumentsOfMoreFrames", Limit::documents,
            [](const Project& project) {
                Project added = project;
                added.setDocument(moreFrames(project), 0);
                return added;
            },
            [](const Project& project, const ProjectFileLimits& limits) {
                // The index and the document must match those in setDocument above: the new bytes
                // take the place of part 0's old ones and are not added to them.
                return projectLimits::documentPassed(project, limits, 0, moreFrames(project));
            },
            [](const ProjectWriteError& passed, const Project& project) {
                return documentRefusal(passed, project, 0, moreFrames(project));
            } },
    };
}

class CommandLimit : public ::testing::TestWithParam<AdditionCase> { };

} // namespace

// Takes each addition to both sides of its edge. For PartCount the project has 2 parts and would
// have 3: a limit of 3 lets the check and the writer through, and a limit of 2 makes both refuse
// with equal errors.
TEST_P(CommandLimit, LetsThroughWhatTheWriterWritesAndRefusesAsItRefuses)
{
    const AdditionCase& c = GetParam();
    const Project project = smallProject();
    const Project added = c.added(project);
    ProjectFileLimits limits;
    // Measured on the project with the addition made, so the limit is exactly what the change
    // needs. The check below sees only the project before the change and must reach the same
    // number by itself.
    field(limits, c.limit) = needed(added, c.limit);
    EXPECT_EQ(c.check(project, limits), std::nullopt);
    EXPECT_TRUE(added.encoded(limits));

    // One less is the largest limit that must refuse. The addition has to raise the count by at
    // least one, or the unchanged project would fail to fit further down.
    field(limits, c.limit) -= 1;
    const auto refused = c.check(project, limits);
    ASSERT_TRUE(refused);
    // The error is built from the lowered limits, so it must carry the limit in force and not the
    // default.
    EXPECT_EQ(*refused, ProjectWriteError { projectLimits::passed(c.limit, limits) });
    EXPECT_EQ(added.encoded(limits).error(), *refused);
    // The project as it is still fits.
    EXPECT_TRUE(project.encoded(limits));
    // The alert says what the addition would make, one past the limit.
    const auto refusal = c.refusal(*refused, project);
    // Stops here when there is no refusal, as the lines below read through the optional. They
    // expect made to be most plus one: 3 parts against 2 in the PartCount case.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->made, needed(added, c.limit));
    EXPECT_EQ(refusal->most, field(limits, c.limit));
}

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Additions, CommandLimit, ::testing::ValuesIn(additionCases()),
    [](const ::testing::TestParamInfo<AdditionCase>& info) { return std::string(info.param.name); });

TEST(CommandLimits, ADocumentsOwnLimitsComeBeforeTheProjectsTogether)
{
    // More frames than a document file holds are refused as the PNG writer
    // refuses them, whatever room the project has.
    const Project project = smallProject();
    // A single pixel keeps the many frames cheap, so that their number and not their size is what
    // goes past a limit.
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 1, 1, true);
    document.assets[0].frames = FrameList(size_t(PixmoorPNG::maxFrames) + 1, document.assets[0].frames[0]);
    const auto refusal
        = PixmoorPNG::EncodingError::tooLarge(PixmoorPNG::EncodingError::Limit::frames, PixmoorPNG::maxFrames);
    // The error is the PNG one inside the variant, not a ProjectError: the document is judged by
    // itself before it is counted with the project. The two lines below ask the document's own
    // check and the encoder, which must name the same limit.
    EXPECT_EQ(projectLimits::documentPassed(project, ProjectFileLimits(), 0, document), ProjectWriteError { refusal });
    EXPECT_EQ(PixmoorPNG::passedLimit(document), refusal);
    EXPECT_EQ(PixmoorPNG::encode(document, {}).error(), refusal);
}

namespace {

// A refusal and the sentence it should give. The words in doing open the sentence and name the
// command, so they must read on into "would make".
struct RefusalTextCase {
    const char* name;
    CommandRefusal refusal;
    const char* doing;
    const char* text;
};

void PrintTo(const RefusalTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class CommandRefusalText : public ::testing::TestWithParam<RefusalTextCase> { };

} // namespace

// What a refused command would make and the limit, never a reader's words
// about a file that holds too much.
TEST_P(CommandRefusalText, SaysWhatTheCommandWouldMakeAndTheLimit)
{
    const RefusalTextCase& c = GetParam();
    EXPECT_EQ(refusalText(c.doing, c.refusal), c.text);
}

// The amounts are given here rather than read from the limits, so the cases test the wording
// alone. Byte amounts are written in the largest fitting unit only when they come out whole: 5
// times 2^30 is "5 GiB", but 4 GiB and 16,640 bytes is "4,294,983,936 bytes", as rounding would
// make it look equal to the limit.
INSTANTIATE_TEST_SUITE_P(Amounts, CommandRefusalText,
    ::testing::Values(RefusalTextCase { "Frames", { CommandRefusal::Amount::frames, 65537, 65536 }, "Adding a frame",
                          "Adding a frame would make 65,537 frames; a document holds at most 65,536." },
        RefusalTextCase { "Assets", { CommandRefusal::Amount::assets, 65537, 65536 }, "Duplicating the asset",
            "Duplicating the asset would make 65,537 assets; a document holds at most 65,536." },
        RefusalTextCase { "DocumentBytes", { CommandRefusal::Amount::documentBytes, (4ull << 30) + 16640, 4ull << 30 },
            "Resizing the asset",
            "Resizing the asset would make 4,294,983,936 bytes of frames; a document holds at most 4 GiB of frames." },
        RefusalTextCase { "Parts", { CommandRefusal::Amount::parts, 65537, 65536 }, "Adding a part",
            "Adding a part would make 65,537 parts; a project holds at most 65,536." },
        RefusalTextCase { "Maps", { CommandRefusal::Amount::maps, 65537, 65536 }, "Adding a map",
            "Adding a map would make 65,537 maps; a project holds at most 65,536." },
        RefusalTextCase { "TileProperties", { CommandRefusal::Amount::tileProperties, 16385, 16384 },
            "Adding a property",
            "Adding a property would make 16,385 tile properties; a project holds at most 16,384." },
        RefusalTextCase { "PropertyValues", { CommandRefusal::Amount::propertyValues, 16777217, 16777216 },
            "Setting tile values",
            "Setting tile values would make 16,777,217 tile property values; a project holds at most 16,777,216." },
        RefusalTextCase { "PropertyChoices", { CommandRefusal::Amount::propertyChoices, 1048577, 1048576 },
            "Adding a property",
            "Adding a property would make 1,048,577 tile property choices; a project holds at most 1,048,576." },
        RefusalTextCase { "Metatiles", { CommandRefusal::Amount::metatiles, 65537, 65536 }, "Changing the metatiles",
            "Changing the metatiles would make 65,537 metatiles; a project holds at most 65,536." },
        RefusalTextCase { "MetatileEntries", { CommandRefusal::Amount::metatileEntries, 4194305, 4194304 },
            "Changing the metatiles",
            "Changing the metatiles would make 4,194,305 tiles in metatiles; a project holds at most 4,194,304." },
        RefusalTextCase { "ProjectBytes", { CommandRefusal::Amount::projectBytes, 5ull << 30, 4ull << 30 },
            "Adding a part",
            "Adding a part would make 5 GiB of frames in the project's documents; a project holds at most 4 GiB of "
            "frames." },
        RefusalTextCase { "TextLength", { CommandRefusal::Amount::textLength, (1ull << 20) + 1, 1ull << 20 },
            "Renaming the map",
            "Renaming the map would make a name or text of 1,048,577 bytes; a project's names and texts are each at "
            "most 1 MiB." },
        RefusalTextCase { "TextBytes", { CommandRefusal::Amount::textBytes, (64ull << 20) + 100, 64ull << 20 },
            "Adding a map",
            "Adding a map would make 67,108,964 bytes of names and texts, counting the paths of the project's files, "
            "each of which holds its part's or map's name; a project holds at most 64 MiB of them together." }),
    [](const ::testing::TestParamInfo<RefusalTextCase>& info) { return std::string(info.param.name); });

// A rename or an addition refused for its texts counts what the project
// would hold with it: its longest text, or its texts together, the paths the
// names make among them.
TEST(CommandLimits, ATextRefusalCountsWhatTheChangeWouldMake)
{
    const Project project = smallProject();
    const ProjectFileLimits limits;
    // A tile part's path is "tiles/", the name and ".png": a name one byte
    // longer than a path holds is taken, and the texts together count it and
    // its path, cut to 65,535 bytes. An empty name and its path count
    // nothing. (No map uses the part, so no map's text follows it.)
    const std::string longName(65535 - 10 + 1, 'n');
    // The name has 65,526 bytes. With the ten of "tiles/" and ".png" its path would have 65,536,
    // one too many, so it is cut by one.
    const projectLimits::Naming renamed { .part = 1, .name = longName };
    EXPECT_EQ(projectLimits::textPassed(project, limits, renamed), std::nullopt);
    // Subtracting the same project with an empty name leaves just what this name brings: 65,526
    // for the name and 65,535 for the path, 131,061 in all.
    EXPECT_EQ(projectLimits::textBytes(project, renamed) - projectLimits::textBytes(project, { .part = 1, .name = "" }),
        longName.size() + 65535);

    // One byte past the limit on a single text. The refusal then counts this text alone, as
    // textLength, and not the sum of the project's texts.
    const std::string tooLong(limits.text + 1, 'n');
    const projectLimits::Naming renamedTooLong { .part = 0, .name = tooLong };
    const auto textPassed = projectLimits::textPassed(project, limits, renamedTooLong);
    ASSERT_TRUE(textPassed);
    EXPECT_EQ(textRefusal(*textPassed, project, renamedTooLong),
        (CommandRefusal { CommandRefusal::Amount::textLength, limits.text + 1, limits.text }));

    ProjectFileLimits small;
    // Set to exactly what the project holds, so the texts that come with any named part go past
    // it. The 100 letters count twice, in the name and in its path.
    small.textTotal = projectLimits::textBytes(project);
    const ProjectPart part = smallPart(std::string(100, 'p'));
    // The naming holds the address of the part, so the part must be a named object that lives as
    // long as the naming is used.
    const projectLimits::Naming added { .addedPart = &part };
    const auto totalPassed = projectLimits::textPassed(project, small, added);
    ASSERT_TRUE(totalPassed);
    // partRefusal is given the part and not the naming; it has to arrive at the same total as
    // textBytes does with the naming.
    EXPECT_EQ(partRefusal(ProjectWriteError { *totalPassed }, project, part),
        (CommandRefusal {
            CommandRefusal::Amount::textBytes, projectLimits::textBytes(project, added), small.textTotal }));
}

// A project already past its texts' total (its texts as they came) takes a
// rename that makes it no worse: a shorter name, or one as long. A rename
// that adds to the total, or whose name is too long itself, is refused.
TEST(CommandLimits, ARenameIsJudgedByWhatItMakes)
{
    std::vector<ProjectPart> parts { smallPart(std::string(3000, 'a')), smallPart(std::string(3000, 'b')) };
    const Project project = Project::fromParts(std::move(parts), {}).value();
    ProjectFileLimits limits;
    // One byte under what the project holds, so it is past its limit by the least possible. The
    // check without a naming, on the next line, confirms that the project as it stands is refused.
    limits.textTotal = projectLimits::textBytes(project) - 1;
    ASSERT_TRUE(projectLimits::textPassed(project, limits));

    struct RenameCase {
        const char* name;
        std::string renamed;
        std::optional<ProjectError::Limit> refused;
    };
    // With T for the present total, the limit is T - 1. The two shorter names bring the project
    // back under it. AsLong stays at T, still past the limit, and is taken only because it makes
    // nothing worse. Longer adds a byte to the name and one to its path, giving T + 2, and is
    // refused.
    const std::vector<RenameCase> cases {
        { "Shorter", std::string(2000, 'c'), std::nullopt },
        { "Short", "Tiles", std::nullopt },
        { "AsLong", std::string(3000, 'c'), std::nullopt },
        { "Longer", std::string(3001, 'c'), ProjectError::Limit::textTotal },
    };
    for (const RenameCase& c : cases) {
        const projectLimits::Naming renamed { .part = 0, .name = c.renamed };
        const auto passed = projectLimits::textPassed(project, limits, renamed);
        // Turns the result into an optional limit, so one comparison covers both the names taken
        // and those refused, and also checks which limit it was.
        EXPECT_EQ(passed ? std::optional(passed->limit) : std::nullopt, c.refused) << c.name;
        if (passed) {
            EXPECT_EQ(textRefusal(*passed, project, renamed),
                (CommandRefusal {
                    CommandRefusal::Amount::textBytes, projectLimits::textBytes(project, renamed), limits.textTotal }))
                << c.name;
        }
    }
    // A name too long by itself stays refused, whatever the project held.
    ProjectFileLimits shortTexts = limits;
    // The new name of 2,600 bytes is shorter than the 3,000 it replaces, so the total falls and
    // cannot be what refuses. It is still over 2,500, and the limit on one text has no allowance
    // for what was there before.
    shortTexts.text = 2500;
    const std::string longName(2600, 'd');
    const projectLimits::Naming tooLong { .part = 1, .name = longName };
    const auto passed = projectLimits::textPassed(project, shortTexts, tooLong);
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->limit, ProjectError::Limit::text);
    // Adding is judged as before: a project past its total takes nothing more.
    const ProjectPart part = smallPart("P");
    // Even a name of one letter is refused, because an addition can only raise the total. The
    // allowance for a change that makes nothing worse belongs to renames.
    EXPECT_TRUE(projectLimits::textPassed(project, limits, { .addedPart = &part }));
}

TEST(CommandLimits, ADocumentsRefusalCountsWhatTheDocumentWouldHold)
{
    // Frames of every asset count together; assets by themselves.
    PixelDocument frames = PixelDocument::blank(TargetMode::next320, 1, 1, true);
    // Fills one asset exactly to the limit, which is still taken. The asset added next brings a
    // frame of its own, and that one frame goes past the limit although neither asset does so
    // alone.
    frames.assets[0].frames = FrameList(size_t(PixmoorPNG::maxFrames), frames.assets[0].frames[0]);
    EXPECT_EQ(documentRefusal(frames), std::nullopt);
    frames.addAsset();
    EXPECT_EQ(documentRefusal(frames),
        (CommandRefusal { CommandRefusal::Amount::frames, PixmoorPNG::maxFrames + 1, PixmoorPNG::maxFrames }));

    PixelDocument assets = PixelDocument::blank(TargetMode::next320, 1, 1, true);
    // Each copied asset brings its frame along, so the frames grow with the assets; the refusal
    // must still name the assets.
    assets.assets.resize(size_t(PixmoorPNG::maxAssets) + 1, assets.assets[0]);
    const auto refused = documentRefusal(assets);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->amount, CommandRefusal::Amount::assets);
    EXPECT_EQ(refused->made, PixmoorPNG::maxAssets + 1);

    // The bytes its frames count, under the limit given.
    PixelDocument big = PixelDocument::blank(TargetMode::next320, 64, 64, true);
    // Uses the document's own size as the limit, so the edge is exact whatever the format counts:
    // that many bytes are taken, and one less is refused with both numbers reported.
    const uint64_t bytes = PixmoorPNG::documentBytes(big);
    EXPECT_EQ(documentRefusal(big, bytes), std::nullopt);
    EXPECT_EQ(
        documentRefusal(big, bytes - 1), (CommandRefusal { CommandRefusal::Amount::documentBytes, bytes, bytes - 1 }));
}
