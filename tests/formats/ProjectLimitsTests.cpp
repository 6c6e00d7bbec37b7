// One set of limits for every writer and reader: for each limit, a project (or
// document) exactly at it is written by each writer and opens again; one step
// past it, each writer refuses with an error naming the limit, and the reader
// refuses the file written at the limit with the same error. The limits are
// set small here, so that the files stay small; the defaults are checked
// against what earlier versions wrote.
#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"
#include "formats/project/ProjectJson.hpp"
#include "formats/project/ProjectLimits.hpp"
#include "formats/streams/ByteStream.hpp"
#include "formats/zip/ZipReader.hpp"

#include "formats/FormatsTestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace pixmoor;

namespace {

using Bytes = std::vector<uint8_t>;
using Limit = ProjectError::Limit;

// Both arguments are taken by value and moved in, so a caller that passes a temporary hands its
// pixels over. The properties and metatiles keep their defaults, for tiledProject to fill in.
ProjectPart limitPart(std::string name, PixelDocument document)
{
    ProjectPart result;
    result.name = std::move(name);
    result.document = std::move(document);
    return result;
}

// A tile part of 64 × 64 pixels (64 patterns) with a property set on its
// last pattern, a choice property and two metatiles, and a map that uses it,
// beside a screen part.
Project tiledProject(int64_t parts, int64_t maps)
{
    std::vector<ProjectPart> list;
    ProjectPart tiles = limitPart("Tiles", PixelDocument::blank(TargetMode::tiles4, 64, 64, true));
    TileProperty solid("Solid", TileProperty::Kind::number);
    // The pattern is named by its index, counted from 0, so 63 is the last of the 64; 7 is the
    // value it gets.
    solid.setValue(7, { int64_t(63) });
    tiles.properties.push_back(solid);
    TileProperty ground("Ground", TileProperty::Kind::choice, { "Grass", "Sand", "Rock" });
    ground.setValue(3, { int64_t(2) });
    tiles.properties.push_back(ground);
    // A metatile of 2 × 3 takes six entries, here all tile 5. The result of make is used without a
    // check, so the size and the entries given here must be ones it accepts.
    tiles.metatiles.push_back(
        *Metatile::make("Tree", 2, 3, std::vector<std::optional<TileEntry>>(6, TileEntry::make(5))));
    tiles.metatiles.push_back(*Metatile::make("Gap", 1, 2, { TileEntry::make(1), std::nullopt }));
    list.push_back(std::move(tiles));
    // Counts from 1 because the tile part is already in the list: 3 parts are Tiles, Screen 1 and
    // Screen 2. Any count of 1 or less still gives the tile part alone.
    for (int64_t i = 1; i < parts; ++i)
        list.push_back(limitPart("Screen " + std::to_string(i), PixelDocument(TargetMode::spectrum)));
    std::vector<ProjectMap> mapList;
    for (int64_t i = 0; i < maps; ++i) {
        // An objects layer of two items beside the tiles layer, one of them
        // with two properties.
        ProjectMap& map = mapList.emplace_back("Level " + std::to_string(i), 12, 10, "Tiles", std::nullopt);
        // Both map and objects refer into vectors that are still growing, so each is used only
        // within its own pass, before the next emplace_back on the same vector could move what it
        // refers to.
        MapLayer& objects = map.layers.emplace_back("Things", MapLayer::Kind::objects, 12, 10);
        // Each map adds two items and, on the second of them, two properties, so the two maps of
        // the limit test hold four items and four item properties.
        objects.items->push_back({ .name = "Door", .type = "exit", .graphic = 3, .x = 8, .y = 16, .properties = {} });
        objects.items->push_back({ .name = "Key",
            .type = "pickup",
            .graphic = 4,
            .x = 24,
            .y = 0,
            .properties = { { "opens", "Door" }, { "worth", "10" } } });
    }
    // The value is taken unchecked, so parts and maps have to be a combination that fromParts
    // accepts.
    return Project::fromParts(std::move(list), std::move(mapList)).value();
}

// Gives the member of ProjectFileLimits that a limit is kept in, as a pointer to member, so that
// one test body can set whichever limit it is run for through limits.*field(limit).
uint64_t ProjectFileLimits::*field(Limit limit)
{
    switch (limit) {
    case Limit::documents: return &ProjectFileLimits::documents;
    case Limit::manifest: return &ProjectFileLimits::manifest;
    case Limit::maps: return &ProjectFileLimits::maps;
    case Limit::partCount: return &ProjectFileLimits::partCount;
    case Limit::mapCount: return &ProjectFileLimits::mapCount;
    case Limit::propertyCount: return &ProjectFileLimits::propertyCount;
    case Limit::propertyValues: return &ProjectFileLimits::propertyValues;
    case Limit::metatileCount: return &ProjectFileLimits::metatileCount;
    case Limit::metatileEntries: return &ProjectFileLimits::metatileEntries;
    case Limit::propertyChoices: return &ProjectFileLimits::propertyChoices;
    case Limit::layerCount: return &ProjectFileLimits::layerCount;
    case Limit::itemCount: return &ProjectFileLimits::itemCount;
    case Limit::itemProperties: return &ProjectFileLimits::itemProperties;
    case Limit::text: return &ProjectFileLimits::text;
    case Limit::number: return &ProjectFileLimits::number;
    case Limit::textTotal: return &ProjectFileLimits::textTotal;
    // These two have no member to set and give a null pointer, which must not be applied with .*;
    // limitCases therefore lists neither. There is no default label, so a compiler that checks
    // switches over enums can point out an enumerator that is not handled.
    case Limit::nesting:
    case Limit::none: break;
    }
    return nullptr;
}

// The smallest value of the limit under which the project is written: what
// the project needs of it.
uint64_t leastLimitThatWrites(const Project& project, Limit limit)
{
    // Doubles high until the project is written, then halves the gap. Below, low is 0 or a value
    // that was refused, and high is one that was written. For a need of 6, high goes 1, 2, 4, 8;
    // then 4 is refused, 6 is written, 5 is refused, and 6 is returned. Zero itself is never
    // tried, so the result is at least 1.
    uint64_t low = 0, high = 1;
    auto writes = [&](uint64_t value) {
        // Fresh limits for each try, so only the limit searched for is tightened and the others
        // stay at their defaults. The project must fit those defaults, since the doubling ends
        // only when a write succeeds.
        ProjectFileLimits limits;
        limits.*field(limit) = value;
        return project.encoded(limits).has_value();
    };
    while (!writes(high))
        high *= 2;
    while (low + 1 < high) {
        // Taking half the gap and adding it to low avoids the overflow that low + high could have.
        // As the gap is at least 2 here, middle lies strictly between the two and each pass
        // narrows it.
        const uint64_t middle = low + (high - low) / 2;
        (writes(middle) ? high : low) = middle;
    }
    return high;
}

struct LimitCase {
    // Becomes the last piece of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores, as GoogleTest requires.
    std::string name;
    Limit limit;
    // What the limit is expected to be at exactly, where it is known without
    // searching (0: search).
    std::function<uint64_t(const Project&)> exact;
    // Words the refusal's message holds.
    std::function<std::string(uint64_t)> words;
};

// Builds the whole table anew on each call. The test parameters are positions in it, so the order
// has to be the same for the call that names a test and the call inside the test.
std::vector<LimitCase> limitCases()
{
    return {
        { "Documents", Limit::documents,
            [](const Project& project) {
                // Adds up all the parts, since the limit is on the documents together and not on
                // any single one.
                uint64_t total = 0;
                for (const ProjectPart& part : project.parts())
                    total += PixmoorPNG::documentBytes(part.document);
                return total;
            },
            [](uint64_t value) { return "more than " + PixmoorPNG::sizeText(value); } },
        { "Manifest", Limit::manifest, {},
            [](uint64_t value) {
                // An empty exact, as in this case, tests false as a std::function and sends the
                // test to the search. Sizes in bytes are worded with sizeText, plain counts with
                // countText.
                return "tile properties and metatiles, needs more than " + PixmoorPNG::sizeText(value);
            } },
        { "Maps", Limit::maps, {},
            [](uint64_t value) {
                return "maps of the project together need more than " + PixmoorPNG::sizeText(value);
            } },
        { "PartCount", Limit::partCount, [](const Project& project) { return uint64_t(project.parts().size()); },
            [](uint64_t value) {
                return "more parts than Pixmoor opens (at most " + PixmoorPNG::countText(value) + ")";
            } },
        { "MapCount", Limit::mapCount, [](const Project& project) { return uint64_t(project.maps().size()); },
            [](uint64_t value) {
                return "more maps than Pixmoor opens (at most " + PixmoorPNG::countText(value) + ")";
            } },
        { "PropertyCount", Limit::propertyCount,
            [](const Project& project) {
                // Only the tile part has properties, Solid and Ground, so for tiledProject this is
                // 2 however many screen parts there are.
                uint64_t total = 0;
                for (const ProjectPart& part : project.parts())
                    total += part.properties.size();
                return total;
            },
            [](uint64_t value) {
                return "more tile properties than Pixmoor opens (at most " + PixmoorPNG::countText(value) + ")";
            } },
        { "PropertyValues", Limit::propertyValues,
            [](const Project& project) {
                // Counts the values each property stores, so a longer values vector costs more
                // even if the number of properties stays the same.
                uint64_t total = 0;
                for (const ProjectPart& part : project.parts())
                    for (const TileProperty& property : part.properties)
                        total += property.values.size();
                return total;
            },
            [](uint64_t value) {
                return "hold more values than Pixmoor opens (at most " + PixmoorPNG::countText(value) + ")";
            } },
        { "PropertyChoices", Limit::propertyChoices,
            [](const Project& project) { return projectLimits::propertyTotals(project, -1, {}, {}).choices; },
            [](uint64_t value) {
                // The totals of this case and of the metatile, layer and item cases come from
                // projectLimits itself. The test compares them with the searched value, so a count
                // there that drifts from what the writer enforces fails here.
                return "hold more choices than Pixmoor opens (at most " + PixmoorPNG::countText(value) + ")";
            } },
        { "MetatileCount", Limit::metatileCount,
            [](const Project& project) { return projectLimits::propertyTotals(project, -1, {}, {}).metatiles; },
            [](uint64_t value) {
                return "more metatiles than Pixmoor opens (at most " + PixmoorPNG::countText(value) + ")";
            } },
        { "MetatileEntries", Limit::metatileEntries,
            [](const Project& project) { return projectLimits::propertyTotals(project, -1, {}, {}).entries; },
            [](uint64_t value) {
                return "metatiles hold more tiles than Pixmoor opens (at most " + PixmoorPNG::countText(value) + ")";
            } },
        { "LayerCount", Limit::layerCount,
            [](const Project& project) { return projectLimits::mapTotals(project).layers; },
            [](uint64_t value) {
                return "maps have more layers than Pixmoor opens (at most " + PixmoorPNG::countText(value) + ")";
            } },
        { "ItemCount", Limit::itemCount,
            [](const Project& project) { return projectLimits::mapTotals(project).items; },
            [](uint64_t value) {
                return "maps hold more items than Pixmoor opens (at most " + PixmoorPNG::countText(value) + ")";
            } },
        { "ItemProperties", Limit::itemProperties,
            [](const Project& project) { return projectLimits::mapTotals(project).itemProperties; },
            [](uint64_t value) {
                return "maps have more properties than Pixmoor opens (at most " + PixmoorPNG::countText(value) + ")";
            } },
        { "Text", Limit::text, {},
            [](uint64_t value) { return "a name or text longer than " + PixmoorPNG::sizeText(value); } },
        { "Number", Limit::number, {},
            [](uint64_t value) { return "a number longer than " + PixmoorPNG::countText(value) + " characters"; } },
        // What the commands count is what the writer and the reader count.
        { "TextTotal", Limit::textTotal, [](const Project& project) { return projectLimits::textBytes(project); },
            [](uint64_t value) {
                return "names and texts, with the paths of its parts' and maps' files, together need more than "
                    + PixmoorPNG::sizeText(value);
            } },
    };
}

// The parameter is a position in limitCases(), not the case itself; the test looks its case up.
class ProjectLimit : public testing::TestWithParam<size_t> { };

} // namespace

TEST_P(ProjectLimit, AtTheLimitWrittenAndOpenedPastItRefusedByWriterAndReaderAlike)
{
    const LimitCase c = limitCases()[GetParam()];
    const Project original = tiledProject(3, 2);
    // A limit with a known count starts from that count; the others take the least value under
    // which the project is written.
    const uint64_t exact = c.exact ? c.exact(original) : leastLimitThatWrites(original, c.limit);
    if (c.exact) { // the search agrees with the count
        // Only done for counted limits: where exact came from the search, this would compare the
        // search with itself.
        EXPECT_EQ(leastLimitThatWrites(original, c.limit), exact);
    }

    ProjectFileLimits limits;
    // Only this limit is tight and the rest keep their defaults, so a refusal further down can be
    // put down to it.
    limits.*field(c.limit) = exact;
    const auto written = original.encoded(limits);
    // An ASSERT, because the bytes are dereferenced next and there is nothing to go on with if the
    // write failed.
    ASSERT_TRUE(written);
    const auto read = Project::decoded(*written, "", limits);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->parts().size(), original.parts().size());
    // Maps are compared whole, with their layers, items and item properties; of the parts, only
    // the number and the first one's properties are.
    EXPECT_EQ(read->maps(), original.maps());
    EXPECT_EQ(read->parts()[0].properties, original.parts()[0].properties);
    // The viewers read it under the same limits.
    EXPECT_TRUE(Project::decodedFirstPart(*written, PixmoorPNG::Extent::firstAsset, limits));

    // Since exact is at least 1 for this project, the unsigned subtraction cannot wrap. For the
    // part count, 3 parts fit a limit of 3, and the limit is now 2.
    limits.*field(c.limit) = exact - 1;
    // Writer and reader are compared with this one error, each wrapped in its own error type, so
    // they must agree on the limit named as well as on refusing. For the part count the message
    // then says "at most 2".
    const ProjectError refusal = ProjectError::tooLarge(c.limit, exact - 1);
    EXPECT_EQ(original.encoded(limits).error(), ProjectWriteError { refusal });
    // Reads the bytes written at the limit again, as no writer makes a file under the lower one.
    EXPECT_EQ(Project::decoded(*written, "", limits).error(), ProjectReadError { refusal });
    const std::string text = description(refusal);
    EXPECT_NE(text.find(c.words(exact - 1)), std::string::npos) << text;
    // A file that is merely too large must not be reported to the user as a broken one.
    EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
}

// Range leaves out its end, so the tests run from 0 to size − 1 and a case added to limitCases()
// is run without a change here. The last argument turns each position into the case's name.
INSTANTIATE_TEST_SUITE_P(EachLimit, ProjectLimit, testing::Range<size_t>(0, limitCases().size()),
    [](const testing::TestParamInfo<size_t>& info) { return limitCases()[info.param].name; });

TEST(DocumentLimit, ThePngWriterAndReaderHoldADocumentToOneLimit)
{
    // A document PNG (saved, or exported) at the documents limit opens; one
    // byte under it neither writer writes it, and the reader refuses it, each
    // naming the limit.
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 64, 32, true);
    // With a second frame and a second asset, the size counted is that of more than one image.
    document.addFrame(false);
    document.addAsset();
    const uint64_t exact = PixmoorPNG::documentBytes(document);
    // The last argument is the limit in bytes, which the PNG functions take directly; the Project
    // functions below take it as limits.documents.
    const auto png = PixmoorPNG::encode(document, {}, exact);
    ASSERT_TRUE(png);
    EXPECT_TRUE(PixmoorPNG::decode(*png, exact));
    ProjectFileLimits limits;
    limits.documents = exact;
    // A plain document PNG also opens through the project reader, so the documents limit has to
    // hold on that path too.
    EXPECT_TRUE(Project::decoded(*png, "Doc", limits));
    EXPECT_TRUE(Project::decodedFirstPart(*png, PixmoorPNG::Extent::firstFrame, limits));

    const auto refused = PixmoorPNG::encode(document, {}, exact - 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(
        refused.error(), PixmoorPNG::EncodingError::tooLarge(PixmoorPNG::EncodingError::Limit::documents, exact - 1));
    EXPECT_NE(description(refused.error()).find("more than " + PixmoorPNG::sizeText(exact - 1)), std::string::npos);
    // Decodes the file written at the limit, since the encoder has just refused to make one under
    // it.
    const auto unread = PixmoorPNG::decode(*png, exact - 1);
    ASSERT_FALSE(unread);
    EXPECT_EQ(unread.error(), PixmoorPNG::DecodingError::tooLarge(exact - 1));
    EXPECT_NE(unread.error().description().find("more than " + PixmoorPNG::sizeText(exact - 1)), std::string::npos);
}

TEST(DocumentLimit, MessagesSayTheLimitInWords)
{
    // The ull suffix matters: 4 << 30 does not fit a 32-bit int.
    EXPECT_EQ(PixmoorPNG::sizeText(4ull << 30), "4 GiB");
    // 320 MiB is not a whole number of GiB, so the smaller unit is used; 12345 is not even a whole
    // number of KiB and is given in bytes.
    EXPECT_EQ(PixmoorPNG::sizeText(320ull << 20), "320 MiB");
    EXPECT_EQ(PixmoorPNG::sizeText(12345), "12,345 bytes");
    EXPECT_EQ(PixmoorPNG::countText(65536), "65,536");
    // Three digits take no separator, while a million takes two.
    EXPECT_EQ(PixmoorPNG::countText(999), "999");
    EXPECT_EQ(PixmoorPNG::countText(1000000), "1,000,000");
    EXPECT_EQ(description(ProjectError::tooLarge(Limit::partCount, 65536)),
        "The project has more parts than Pixmoor opens (at most 65,536).");
    EXPECT_EQ(description(ProjectError::tooLarge(Limit::documents, 4ull << 30)),
        "The documents of the project together hold more than 4 GiB, more than Pixmoor opens.");
    EXPECT_EQ(PixmoorPNG::DecodingError::tooLarge(4ull << 30).description(),
        "The document holds more than 4 GiB of frames, more than Pixmoor opens.");
    // The writer's sentence is the same, word for word, as the reader's above.
    EXPECT_EQ(description(PixmoorPNG::EncodingError::tooLarge(PixmoorPNG::EncodingError::Limit::documents, 4ull << 30)),
        "The document holds more than 4 GiB of frames, more than Pixmoor opens.");
}

// ---- What earlier versions wrote ---------------------------------------------------

namespace {

// PIXMOOR_FIXTURES is a macro that the build has to define as the path of the fixtures folder.
std::filesystem::path fixture(const std::string& name)
{
    return std::filesystem::path(PIXMOOR_FIXTURES) / name;
}

} // namespace

TEST(EarlierLimits, FilesWrittenUnderEarlierLimitsOpen)
{
    // Written when a project held a manifest of up to 16 MiB and any number of
    // parts: each passes a limit a later version had (1,024 parts, a 4 MiB
    // manifest), and opens. (Documents of over 2 GiB, as earlier versions
    // wrote them, are the long AnimationOf128Frames test's.)
    const auto parts = readDocumentFile(fixture("many-parts.pixmoor"));
    ASSERT_TRUE(parts) << description(parts.error());
    EXPECT_EQ(parts->parts().size(), 1100u);
    // The names count from 1 and the list from 0, so the last of the 1,100 parts is at 1099.
    EXPECT_EQ(parts->parts()[1099].name, "Part 1100");

    const auto manifest = readDocumentFile(fixture("large-manifest.pixmoor"));
    ASSERT_TRUE(manifest) << description(manifest.error());
    ASSERT_EQ(manifest->parts()[0].properties.size(), 2u);
    // Reads back the flag that WriteFixtures sets on the last pattern a property can have, here
    // for Water, the second property.
    EXPECT_EQ(manifest->parts()[0].properties[1].value(TileProperty::maxPatterns - 1), 1);
    {
        auto archive = std::filesystem::file_size(fixture("large-manifest.pixmoor"));
        // The archive stays under 524,288 bytes although its manifest passes 4 MiB, so the size of
        // a file on disk does not show how much its manifest unpacks to.
        EXPECT_LT(archive, 512u * 1024);
    }

    // They write again, unchanged in what they hold.
    for (const auto* project : { &*parts, &*manifest }) {
        // Written under today's default limits, which therefore have to admit both projects, not
        // just let them be read.
        const auto again = project->encoded();
        ASSERT_TRUE(again);
        EXPECT_EQ(Project::decoded(*again, "").value(), *project);
    }
}

TEST(ManifestBudget, AProjectAtEveryCountAtOnceFitsIt)
{
    // What a manifest costs grows with what it counts, so a manifest at a
    // 64th of every count limit at once (every part a tile part with its
    // share of properties, choices, values and metatiles, and its share of
    // the long texts), counted as the reader counts it, costs a 64th of the
    // largest honest one.
    constexpr uint64_t share = 64;
    // The defaults, unlike the small limits of the tests above, as it is their fit with each other
    // that is checked.
    const ProjectFileLimits limits;
    const uint64_t parts = limits.partCount / share, maps = limits.mapCount / share;
    const uint64_t properties = limits.propertyCount / share, metatiles = limits.metatileCount / share;
    // How many values, choices and entries each owner gets when both limits are used up together;
    // these are ratios, so they are not divided by share.
    const uint64_t valuesEach = limits.propertyValues / limits.propertyCount;
    const uint64_t choicesEach = limits.propertyChoices / limits.propertyCount;
    const uint64_t entriesEach = limits.metatileEntries / limits.metatileCount;
    // Shares the text budget out evenly as part names, which makes the names long enough to weigh
    // in the total.
    const uint64_t nameLength = limits.textTotal / share / parts;
    // Parts must be a whole multiple of properties, so there are at least as many parts as
    // properties and the loop below gives a part one property or none.
    ASSERT_EQ(parts % properties, 0u);

    nlohmann::json partList = nlohmann::json::array();
    for (uint64_t i = 0; i < parts; ++i) {
        std::string name = std::to_string(i);
        // Pads the number with the letter n up to the full length; the digits stay in front, so
        // the names differ.
        name.resize(nameLength, 'n');
        nlohmann::json entry = { { "file", "tiles/" + std::to_string(i) + ".png" }, { "name", name } };
        std::vector<TileProperty> list;
        // Deals the properties out in turn by stepping over the number of parts, and metatiles are
        // dealt the same way. With 4 parts and 10 metatiles, part 0 gets 0, 4 and 8, and part 3
        // gets 3 and 7; none is left out or given twice.
        for (uint64_t p = i; p < properties; p += parts) {
            std::vector<std::string> choices(choicesEach, "Choice");
            TileProperty property("Property " + std::to_string(p), TileProperty::Kind::choice, choices);
            // Fills the values directly instead of through setValue, so the property holds exactly
            // valuesEach of them, each three digits long in the JSON.
            property.values.assign(valuesEach, int64_t(255));
            list.push_back(property);
        }
        // The list is turned into JSON by the conversion that belongs to TileProperty, so the
        // entries have that type's own JSON form.
        entry["properties"] = list;
        std::vector<Metatile> tiles;
        for (uint64_t m = i; m < metatiles; m += parts)
            tiles.push_back(*Metatile::make("Metatile " + std::to_string(m), int64_t(entriesEach), 1,
                std::vector<std::optional<TileEntry>>(
                    entriesEach, TileEntry::make(TileEntry::maxTile, 15, true, true))));
        entry["metatiles"] = tiles;
        partList.push_back(std::move(entry));
    }
    nlohmann::json mapList = nlohmann::json::array();
    for (uint64_t i = 0; i < maps; ++i)
        mapList.push_back(
            { { "file", "maps/" + std::to_string(i) + ".json" }, { "name", "Map " + std::to_string(i) } });
    const nlohmann::json manifest = { { "format", 1 }, { "parts", partList }, { "maps", mapList } };
    // Indented by two spaces a level, and those spaces count towards the text size checked below.
    const std::string text = manifest.dump(2);

    // The span only refers to the characters, so text has to outlive the stream.
    SpanStream in(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    const auto read = projectJson::read(in, projectJson::Shape::manifest, {}, projectJson::Keep::nothing);
    ASSERT_EQ(read.verdict, projectJson::Verdict::fits);
    // Scales the cost up instead of dividing the limit, which would round it down.
    EXPECT_LE(read.spent * share, limits.manifest) << read.spent * share / ProjectFileLimits::MiB << " MiB";
    EXPECT_LE(text.size() * share, limits.manifestText) << text.size() * share / ProjectFileLimits::MiB << " MiB";
    // Puts the figure in the test report, in whole MiB rounded down, so that its growth can be
    // followed while the check still passes.
    RecordProperty("largest_manifest_mib", int(read.spent * share / ProjectFileLimits::MiB));
}

// Writes the fixtures above (run with --gtest_also_run_disabled_tests and
// PIXMOOR_WRITE_FIXTURES set to a folder).
TEST(EarlierLimits, DISABLED_WriteFixtures)
{
    // Null when the variable is not set; the test then stops before it writes anything.
    const char* folder = std::getenv("PIXMOOR_WRITE_FIXTURES");
    ASSERT_NE(folder, nullptr);
    auto write = [&](const std::string& name, const Project& project) {
        const Bytes bytes = project.encoded().value();
        std::FILE* file = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
        // A failed ASSERT here leaves only the lambda, so the test is marked failed but goes on to
        // the next fixture.
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    };

    std::vector<ProjectPart> parts;
    // Tiny documents of 8 × 8 pixels, as this fixture is about the number of parts.
    // FilesWrittenUnderEarlierLimitsOpen checks that number and the last name, so both must change
    // together.
    for (int i = 1; i <= 1100; ++i)
        parts.push_back(limitPart("Part " + std::to_string(i), PixelDocument::blank(TargetMode::spectrum, 8, 8, true)));
    write("many-parts.pixmoor", Project::fromParts(std::move(parts)).value());

    ProjectPart tiles = limitPart("Tiles", PixelDocument::blank(TargetMode::tiles4, 4096, 4096, true));
    for (const char* name : { "Solid", "Water" }) {
        TileProperty property(name, TileProperty::Kind::flag);
        // A value at the highest index a property can have. The opening test reads it back, and
        // expects these two properties in this order.
        property.setValue(1, { TileProperty::maxPatterns - 1 });
        tiles.properties.push_back(property);
    }
    write("large-manifest.pixmoor", Project(std::move(tiles)));
}
