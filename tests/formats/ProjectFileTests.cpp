#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"
#include "formats/project/ProjectLimits.hpp"
#include "formats/streams/ByteOutput.hpp"
#include "formats/zip/ZipReader.hpp"
#include "formats/zip/ZipStreamWriter.hpp"

#include "DocumentSamples.hpp"
#include "FixedSequence.hpp"
#include "formats/FormatsTestSupport.hpp"
#include "formats/HostileFiles.hpp"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <random>

using namespace pixmoor;

namespace {

using Bytes = std::vector<uint8_t>;

using pixmoor::support::bytesOf;
using pixmoor::support::part;
using pixmoor::support::project;

Bytes encoded(const Project& project)
{
    auto bytes = project.encoded();
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(Bytes {});
}

// Entry paths in archive order, as the central directory lists them.
std::vector<std::string> entryPaths(const Bytes& archive)
{
    MemorySource source(archive);
    auto reader = ZipReader::open(source);
    EXPECT_TRUE(reader.has_value());
    std::vector<std::string> paths;
    if (reader)
        for (const auto& entry : reader->entries())
            paths.push_back(entry.name);
    return paths;
}

Bytes entry(const Bytes& archive, std::string_view path)
{
    auto content = hostile::entryOf(archive, path);
    EXPECT_TRUE(content.has_value()) << path;
    return content.value_or(Bytes {});
}

nlohmann::json manifestOf(const Bytes& archive)
{
    Bytes text = entry(archive, "project.json");
    return nlohmann::json::parse(text.begin(), text.end());
}

using hostile::zipOf;

Bytes pngOf(const PixelDocument& document, const BrushModeSettings& options = {})
{
    return PixmoorPNG::encode(document, options).value_or(Bytes {});
}

ProjectReadError readError(ProjectError error)
{
    return ProjectReadError { std::move(error) };
}

std::expected<Project, ProjectReadError> decodedArchive(
    const std::string& manifest, std::vector<std::pair<std::string, Bytes>> entries)
{
    entries.emplace_back("project.json", bytesOf(manifest));
    return Project::decoded(zipOf(entries), "ignored");
}

// Overwrites the 32-bit little-endian field at `offset` from the first `count`
// records with the given signature (local file headers or central directory
// headers). The contents written here never hold the signatures themselves.
void patchField(Bytes& archive, uint32_t signature, size_t offset, uint32_t value, int count = 1000)
{
    for (size_t i = 0; count > 0 && i + offset + 4 <= archive.size(); ++i) {
        uint32_t found;
        std::memcpy(&found, archive.data() + i, 4);
        if (found == signature) {
            std::memcpy(archive.data() + i + offset, &value, 4);
            --count;
        }
    }
}

constexpr uint32_t localHeader = 0x04034b50;
constexpr uint32_t centralHeader = 0x02014b50;

TileProperty property(std::string name, std::vector<int64_t> values)
{
    TileProperty result(std::move(name), TileProperty::Kind::number);
    result.values = std::move(values);
    return result;
}

Metatile metatile(std::string name)
{
    return *Metatile::make(std::move(name), 2, 1, { TileEntry::make(3), std::nullopt });
}

} // namespace

// ---- Writing --------------------------------------------------------------------

TEST(ProjectFile, OnePartWritesItsPngThenTheManifest)
{
    Bytes bytes = encoded(Project(part("Title")));
    EXPECT_EQ(entryPaths(bytes), (std::vector<std::string> { "screens/Title.png", "project.json" }));
    nlohmann::json manifest = manifestOf(bytes);
    EXPECT_EQ(
        manifest, nlohmann::json::parse(R"({"format": 1, "parts": [{"file": "screens/Title.png", "name": "Title"}]})"));
    // Pretty-printed with sorted keys.
    Bytes text = entry(bytes, "project.json");
    EXPECT_EQ(std::string(text.begin(), text.end()), manifest.dump(2));
    EXPECT_EQ(entry(bytes, "screens/Title.png"), pngOf(PixelDocument(TargetMode::spectrum)));
}

TEST(ProjectFile, EntriesAreDeflated)
{
    Bytes bytes = encoded(Project(part("Title")));
    MemorySource source(bytes);
    auto reader = ZipReader::open(source);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->entries().size(), 2u);
    for (const auto& entry : reader->entries())
        EXPECT_EQ(entry.method, 8) << entry.name;
}

// A part whose PNG passes a MiB and which a quick pass would shrink by less
// than an eighth goes into its entry as stored blocks, still deflated: the
// file is the PNG and a few bytes, and it reads back. A file of the same part
// whose entries are coded, as the program wrote them before (in a quick pass
// or at level 9), opens the same.
TEST(ProjectFile, ALargePartReadsBackFromItsStoredEntryAndFromCodedOnes)
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 1024, 2048, true);
    std::mt19937 rng(3);
    uint8_t* pixels = document.frame().pixels.mutableData();
    for (size_t i = 0; i < size_t(1024 * 2048); ++i)
        pixels[i] = uint8_t(rng() % 3 != 0 ? rng() : i / 1024);
    ProjectPart large;
    large.name = "Large";
    large.document = document;
    const Project project(std::move(large));
    const Bytes bytes = encoded(project);
    const Bytes png = entry(bytes, "screens/Large.png");
    ASSERT_GT(png.size(), size_t(1) << 20);
    EXPECT_EQ(png, pngOf(document));
    auto read = Project::decoded(bytes, "");
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->parts()[0].document == document);
    // Five bytes a stored block of at most 64 KiB, and the archive's records.
    EXPECT_LE(bytes.size(), png.size() + png.size() / 8192 + 1024);

    const Bytes manifest = entry(bytes, "project.json");
    for (const auto compression : { ZipStreamWriter::Compression::quick, ZipStreamWriter::Compression::best }) {
        Bytes older;
        ZipStreamWriter writer(appendingTo(older));
        ASSERT_TRUE(writer.add("screens/Large.png", png, compression) && writer.add("project.json", manifest)
            && writer.finish());
        EXPECT_LT(older.size(), bytes.size());
        auto olderRead = Project::decoded(older, "");
        ASSERT_TRUE(olderRead.has_value());
        EXPECT_TRUE(olderRead->parts()[0].document == document);
    }
}

struct PathCase {
    std::vector<std::pair<std::string, TargetMode>> parts;
    std::vector<std::string> mapNames;
    std::vector<std::string> paths; // every entry but the manifest, in order
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    for (const auto& [name, mode] : c.parts)
        *os << '"' << name << "\" ";
}

class ArchivePaths : public testing::TestWithParam<PathCase> { };

TEST_P(ArchivePaths, AreSafeAndUniqueIgnoringCase)
{
    std::vector<ProjectPart> parts;
    for (const auto& [name, mode] : GetParam().parts)
        parts.push_back(part(name, mode));
    std::vector<ProjectMap> maps;
    for (const auto& name : GetParam().mapNames)
        maps.emplace_back(name, 2, 2, std::nullopt, std::nullopt);
    Project p = project(parts, maps);
    Bytes bytes = encoded(p);
    std::vector<std::string> expected = GetParam().paths;
    expected.push_back("project.json");
    EXPECT_EQ(entryPaths(bytes), expected);

    // The manifest keeps the names as typed, and they read back unchanged.
    auto read = Project::decoded(bytes, "");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, p);
}

INSTANTIATE_TEST_SUITE_P(Table, ArchivePaths,
    testing::Values(PathCase { { { "A/B", TargetMode::spectrum }, { "A:B", TargetMode::next320 } }, {},
                        { "screens/A-B.png", "screens/A-B 2.png" } },
        PathCase { { { "A/B", TargetMode::sprites4 }, { "A:B", TargetMode::tiles4 }, { "a\\b", TargetMode::spectrum } },
            {}, { "sprites/A-B.png", "tiles/A-B.png", "screens/a-b.png" } },
        PathCase { { { "Hero-1", TargetMode::spectrum }, { "hero/1", TargetMode::loRes } }, {},
            { "screens/Hero-1.png", "screens/hero-1 2.png" } },
        PathCase {
            { { "A-B", TargetMode::spectrum }, { "A/B", TargetMode::spectrum }, { "A\\B", TargetMode::spectrum } },
            { "A:B", "a/b" },
            { "screens/A-B.png", "screens/A-B 2.png", "screens/A-B 3.png", "maps/A-B.json", "maps/a-b 2.json" } },
        PathCase { { { "", TargetMode::spectrum }, { "..", TargetMode::spectrum }, { "x\ty\n", TargetMode::spectrum } },
            {}, { "screens/.png", "screens/...png", "screens/x-y-.png" } },
        PathCase { { { "\xC3\x89t\xC3\xA9", TargetMode::spectrum }, { "e\xCC\x81t\xC3\xA9-", TargetMode::spectrum },
                       { "\xC3\xA9t\xC3\xA9:", TargetMode::spectrum } },
            {},
            { "screens/\xC3\x89t\xC3\xA9.png", "screens/e\xCC\x81t\xC3\xA9-.png",
                "screens/\xC3\xA9t\xC3\xA9- 2.png" } }));

// A ZIP entry's name holds 65,535 bytes. A name that would make a longer path
// is saved all the same: its path holds the name cut after the last whole
// character that fits, and the manifest keeps the whole name.
struct LongNameCase {
    const char* label;
    bool map; // the name is a map's, else a screen part's
    std::string name;
    // The bytes of the name the path keeps (the whole name where it fits).
    size_t kept;
};

void PrintTo(const LongNameCase& c, std::ostream* os)
{
    *os << c.label;
}

std::string repeated(std::string_view text, size_t times)
{
    std::string result;
    for (size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

class LongNames : public testing::TestWithParam<LongNameCase> { };

TEST_P(LongNames, SaveUnderAPathZipHoldsAndReopenWhole)
{
    const LongNameCase& c = GetParam();
    // "screens/" and ".png", or "maps/" and ".json": 12 or 10 bytes.
    const std::string folder = c.map ? "maps/" : "screens/";
    const std::string extension = c.map ? ".json" : ".png";
    std::vector<ProjectMap> maps;
    if (c.map)
        maps.emplace_back(c.name, 2, 2, std::nullopt, std::nullopt);
    const Project original = project({ part(c.map ? "Screen" : c.name) }, maps);

    for (const PartThreads threads : { PartThreads::pool, PartThreads::one }) {
        auto written = original.encoded({}, threads);
        ASSERT_TRUE(written) << description(written.error());
        const std::string path = folder + c.name.substr(0, c.kept) + extension;
        EXPECT_LE(path.size(), 65535u);
        const std::vector<std::string> paths = entryPaths(*written);
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end());
        const nlohmann::json manifest = manifestOf(*written);
        EXPECT_EQ(manifest[c.map ? "maps" : "parts"][0]["file"].get<std::string>().size(), path.size());
        EXPECT_EQ(manifest[c.map ? "maps" : "parts"][0]["file"], path);
        EXPECT_EQ(manifest[c.map ? "maps" : "parts"][0]["name"], c.name);

        auto read = Project::decoded(*written, "");
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, original);
        // What was read saves again to the same bytes' project.
        auto again = read->encoded();
        ASSERT_TRUE(again);
        EXPECT_EQ(Project::decoded(*again, "").value(), original);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LongNames,
    testing::Values(LongNameCase { "PartPathAtTheLimit", false, std::string(65523, 'p'), 65523 },
        LongNameCase { "PartPathOneOver", false, std::string(65524, 'p'), 65523 },
        LongNameCase { "MapPathAtTheLimit", true, std::string(65525, 'm'), 65525 },
        LongNameCase { "MapPathOneOver", true, std::string(65526, 'm'), 65525 },
        LongNameCase { "PartOf65530Characters", false, std::string(65530, 'p'), 65523 },
        LongNameCase { "MapOf65530Characters", true, std::string(65530, 'm'), 65525 },
        // 90,000 bytes: 21,841 whole euro signs fit, 65,523 bytes.
        LongNameCase { "PartOf30000ThreeByteCharacters", false, repeated("\xE2\x82\xAC", 30000), 65523 },
        // An e and its combining accent stay together: the cut falls before
        // the e whose accent would not fit.
        LongNameCase { "CombinedLetterAtTheCut", false, "x" + repeated("e\xCC\x81", 21841), 65521 },
        // Quotes are spelled with a backslash in the manifest, not in the path.
        LongNameCase { "QuotesAtTheLimit", false, std::string(65523, '"'), 65523 }),
    [](const testing::TestParamInfo<LongNameCase>& info) { return std::string(info.param.label); });

TEST(ProjectFile, LongNamesCutAlikeGetNumbers)
{
    // Three parts whose names differ only past what a path holds, and a
    // fourth named as the second one's cut path: each gets a path of its own,
    // numbered as names alike are, within 65,535 bytes.
    const std::string common(65600, 'n');
    const Project original
        = project({ part(common + "1"), part(common + "2"), part(common + "3"), part(std::string(65521, 'n') + " 2") });
    const Bytes written = encoded(original);
    const std::vector<std::string> expected { "screens/" + std::string(65523, 'n') + ".png",
        "screens/" + std::string(65521, 'n') + " 2.png", "screens/" + std::string(65521, 'n') + " 3.png",
        "screens/" + std::string(65521, 'n') + " 4.png", "project.json" };
    EXPECT_EQ(entryPaths(written), expected);
    auto read = Project::decoded(written, "");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, original);
}

TEST(ProjectFile, AFileWhosePathsAreShorterThanTheWritersIsRefusedASaveNamingTheTextsTotal)
{
    // Another program's file may give its parts paths shorter than their
    // names; the paths the writer makes hold the names again, so the texts
    // together can pass their limit on a save of what opened. The save names
    // the limit and says paths count; it never calls the project damaged.
    ProjectFileLimits limits;
    limits.textTotal = 3000;
    const std::string first(1000, 'a'), second(1000, 'b');
    nlohmann::json entries = nlohmann::json::array();
    entries.push_back({ { "name", first }, { "file", "1.png" } });
    entries.push_back({ { "name", second }, { "file", "2.png" } });
    const std::string manifest = nlohmann::json { { "format", 1 }, { "parts", entries } }.dump();
    const Bytes png = pngOf(PixelDocument(TargetMode::spectrum));
    const Bytes file = zipOf({ { "1.png", png }, { "2.png", png }, { "project.json", bytesOf(manifest) } });
    auto read = Project::decoded(file, "", limits);
    ASSERT_TRUE(read);
    auto saved = read->encoded(limits);
    ASSERT_FALSE(saved);
    const ProjectWriteError refusal { ProjectError::tooLarge(ProjectError::Limit::textTotal, 3000) };
    EXPECT_EQ(saved.error(), refusal);
    EXPECT_NE(description(saved.error()).find("paths"), std::string::npos) << description(saved.error());
    EXPECT_EQ(projectLimits::textPassed(*read, limits), std::get<ProjectError>(refusal));
    // With the paths the writer makes counted, it saves.
    limits.textTotal = projectLimits::textBytes(*read);
    EXPECT_TRUE(read->encoded(limits));
}

TEST(ProjectFile, TileDataIsWrittenOnlyWhenPresent)
{
    ProjectPart tiles = part("Tiles", TargetMode::tiles4);
    tiles.properties = { property("solid", { 1, 0, 1 }) };
    ProjectPart sprites = part("Sprites", TargetMode::sprites8);
    sprites.metatiles = { metatile("Door") };
    Project p = project({ tiles, sprites });
    Bytes bytes = encoded(p);
    nlohmann::json manifest = manifestOf(bytes);
    EXPECT_FALSE(manifest.contains("maps"));
    EXPECT_TRUE(manifest["parts"][0].contains("properties"));
    EXPECT_FALSE(manifest["parts"][0].contains("metatiles"));
    EXPECT_FALSE(manifest["parts"][1].contains("properties"));
    EXPECT_EQ(manifest["parts"][1]["metatiles"], nlohmann::json(sprites.metatiles));

    auto read = Project::decoded(bytes, "");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->parts()[0].properties, tiles.properties);
    EXPECT_TRUE(read->parts()[0].metatiles.empty());
    EXPECT_EQ(read->parts()[1].metatiles, sprites.metatiles);
}

TEST(ProjectFile, WriterErrorsArePassedOn)
{
    Project p = project({ part("Ok"), part("Legacy", TargetMode::nextLayer2) });
    auto result = p.encoded();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ProjectWriteError { PixmoorPNG::EncodingError::unsupportedMode(TargetMode::nextLayer2) });

    Project badName = Project(part("bad \xFF name"));
    EXPECT_EQ(badName.encoded().error(), ProjectWriteError { ProjectError::unreadable() });
}

// ---- Round trip -------------------------------------------------------------------

TEST(ProjectFile, RoundTripKeepsPartsTileDataAndMaps)
{
    std::mt19937 rng(20261214);
    std::vector<ProjectPart> parts;
    const std::vector<std::pair<std::string, TargetMode>> layout { { "Title", TargetMode::spectrum },
        { "Hero", TargetMode::sprites4 }, { "Level tiles", TargetMode::tiles4 }, { "Overlay", TargetMode::next320 },
        { "Enemies", TargetMode::sprites8 }, { "Font", TargetMode::tiles4 },
        { "Hi-res: menu", TargetMode::timexHiRes } };
    for (const auto& [name, mode] : layout) {
        ProjectPart p;
        p.name = name;
        p.document = samples::randomDocument(mode, rng);
        p.options = samples::randomOptions(rng);
        parts.push_back(std::move(p));
    }
    parts[2].properties
        = { property("solid", { 1, 0, 1 }), TileProperty("kind", TileProperty::Kind::choice, { "a", "b" }) };
    parts[2].metatiles = { metatile("Door"), metatile("Window") };
    parts[1].properties = { property("speed", { 4 }) };

    ProjectMap level("Level 1", 3, 2, "Level tiles", "Hero");
    level.setEntry(TileEntry::make(5, 2, true), 0, 1, 1);
    level.layers.emplace_back("Height", MapLayer::Kind::values, 3, 2);
    level.layers.emplace_back("Things", MapLayer::Kind::objects, 3, 2);
    level.tiles512 = true;
    ProjectMap other("level/2", 1, 1, "Font", std::nullopt);
    other.tilemapColumns = 80;
    ProjectMap empty("Empty", 2, 2, std::nullopt, "Enemies");
    empty.layers.clear();

    Project original = project(parts, { level, other, empty });
    Bytes bytes = encoded(original);
    auto read = Project::decoded(bytes, "unused");
    ASSERT_TRUE(read.has_value());

    ASSERT_EQ(read->parts().size(), original.parts().size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const ProjectPart& got = read->parts()[i];
        const ProjectPart& want = original.parts()[i];
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.properties, want.properties);
        EXPECT_EQ(got.metatiles, want.metatiles);
        // Documents and options come back as the document PNG reader reads them.
        auto direct = PixmoorPNG::decode(pngOf(want.document, want.options));
        ASSERT_TRUE(direct) << want.name;
        EXPECT_EQ(got.document, direct->document) << want.name;
        EXPECT_EQ(got.options, direct->options.value_or(BrushModeSettings {})) << want.name;
        EXPECT_EQ(got.options, want.options) << want.name;
    }
    EXPECT_EQ(read->maps(), original.maps());

    // Writing what was read gives the same project again.
    auto again = Project::decoded(encoded(*read), "");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *read);
}

TEST(ProjectFile, NamesDifferentInLowerCaseOpenAsTwoParts)
{
    // Lower-cased, "Straße" and "STRASSE" differ (only case folding would make
    // them one name): the project is allowed, writes two entries and reopens.
    Project original = project({ part("Stra\xC3\x9F"
                                      "e"),
        part("STRASSE"), part("\xEF\xAC\x80"), part("FF") });
    Bytes bytes = encoded(original);
    EXPECT_EQ(entryPaths(bytes),
        (std::vector<std::string> { "screens/Stra\xC3\x9F"
                                    "e.png",
            "screens/STRASSE.png", "screens/\xEF\xAC\x80.png", "screens/FF.png", "project.json" }));
    auto read = Project::decoded(bytes, "");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, original);

    // A precomposed and a decomposed É are still one name.
    Bytes png = pngOf(PixelDocument());
    EXPECT_EQ(
        decodedArchive(R"({"format": 1, "parts": [{"name": "\u00C9", "file": "p"}, {"name": "e\u0301", "file": "p"}]})",
            { { "p", png } })
            .error(),
        readError(ProjectError::duplicateName()));
}

// ---- Reading ---------------------------------------------------------------------

TEST(ProjectFile, ADocumentPngBecomesAOnePartProject)
{
    std::mt19937 rng(7);
    PixelDocument document = samples::randomDocument(TargetMode::sprites8, rng);
    BrushModeSettings options = samples::randomOptions(rng);
    auto read = Project::decoded(pngOf(document, options), "Cover");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->parts().size(), 1u);
    EXPECT_TRUE(read->maps().empty());
    const ProjectPart& only = read->parts()[0];
    EXPECT_EQ(only.name, "Cover");
    EXPECT_EQ(only.document, PixmoorPNG::decode(pngOf(document, options))->document);
    EXPECT_EQ(only.options, options);
    EXPECT_TRUE(only.properties.empty());
    EXPECT_TRUE(only.metatiles.empty());

    auto unnamed = Project::decoded(pngOf(document), "");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->parts()[0].name, "");
}

TEST(ProjectFile, APngNotSavedByTheProgramFailsWithTheReadersError)
{
    QImage image(8, 8, QImage::Format_Indexed8);
    image.setColorCount(2);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    image.fill(1);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    Bytes png(data.begin(), data.end());
    auto read = Project::decoded(png, "Picture");
    ASSERT_FALSE(read);
    ASSERT_TRUE(std::holds_alternative<PixmoorPNG::DecodingError>(read.error()));
    EXPECT_EQ(std::get<PixmoorPNG::DecodingError>(read.error()), PixmoorPNG::decode(png).error());
}

TEST(ProjectFile, ManifestFormatsAboveOneAreRefused)
{
    const Bytes png = pngOf(PixelDocument());
    auto withFormat = [&](std::string format) {
        return decodedArchive(
            R"({"format": )" + format + R"(, "parts": [{"name": "A", "file": "a.png"}]})", { { "a.png", png } });
    };
    EXPECT_EQ(withFormat("2").error(), readError(ProjectError::unsupportedFormat(2)));
    EXPECT_EQ(withFormat("9000000000").error(), readError(ProjectError::unsupportedFormat(9000000000)));
    EXPECT_TRUE(withFormat("0"));
    EXPECT_TRUE(withFormat("-3"));
    EXPECT_EQ(withFormat("1.5").error(), readError(ProjectError::unreadable()));
    EXPECT_EQ(withFormat("\"1\"").error(), readError(ProjectError::unreadable()));
}

TEST(ProjectFile, ReaderFollowsTheManifestOnly)
{
    const Bytes png = pngOf(PixelDocument(TargetMode::tiles4));
    ProjectMap map("Stored name", 2, 2, "Tiles", std::nullopt);
    const std::string mapJson = nlohmann::json(map).dump();
    auto read = decodedArchive(R"({"format": 1, "extra": true,
        "parts": [{"name": "Tiles", "file": "any/where.bin", "unknown": 1}],
        "maps": [{"name": "Manifest name", "file": "m", "properties": "ignored", "metatiles": 5}]})",
        { { "any/where.bin", png }, { "m", bytesOf(mapJson) }, { "tiles/Tiles.png", bytesOf("not read") } });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->parts()[0].name, "Tiles");
    ASSERT_EQ(read->maps().size(), 1u);
    EXPECT_EQ(read->maps()[0].name, "Manifest name");
    EXPECT_EQ(read->maps()[0].tilePart, "Tiles");
    // null reads as absent.
    EXPECT_TRUE(decodedArchive(
        R"({"format": 1, "maps": null, "parts": [{"name": "A", "file": "a", "properties": null}]})", { { "a", png } }));
}

struct ReadFailureCase {
    std::string label;
    std::string manifest;
    std::vector<std::pair<std::string, std::string>> entries; // "PNG" stands for a valid document PNG
    ProjectError error;
};

void PrintTo(const ReadFailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class ReadFailures : public testing::TestWithParam<ReadFailureCase> { };

TEST_P(ReadFailures, ReportTheFirstFailedCheck)
{
    const Bytes png = pngOf(PixelDocument(TargetMode::tiles4));
    std::vector<std::pair<std::string, Bytes>> entries;
    for (const auto& [path, content] : GetParam().entries)
        entries.emplace_back(path, content == "PNG" ? png : bytesOf(content));
    auto read = decodedArchive(GetParam().manifest, entries);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), readError(GetParam().error));
}

const std::string validMap = R"({"name": "x", "width": 2, "height": 1, "layers": []})";

INSTANTIATE_TEST_SUITE_P(Table, ReadFailures,
    testing::Values(ReadFailureCase { "not JSON", "{", {}, ProjectError::unreadable() },
        ReadFailureCase { "no parts key", R"({"format": 1})", {}, ProjectError::unreadable() },
        ReadFailureCase { "no format", R"({"parts": []})", {}, ProjectError::unreadable() },
        ReadFailureCase {
            "entry without file", R"({"format": 1, "parts": [{"name": "A"}]})", {}, ProjectError::unreadable() },
        ReadFailureCase { "bad properties",
            R"({"format": 1, "parts": [{"name": "A", "file": "a", "properties": [{}]}]})", { { "a", "PNG" } },
            ProjectError::unreadable() },
        ReadFailureCase { "no part entries", R"({"format": 1, "parts": []})", {}, ProjectError::empty() },
        ReadFailureCase { "missing part file",
            R"({"format": 1, "parts": [{"name": "Hero", "file": "sprites/Hero.png"}]})", {},
            ProjectError::missingPart("Hero") },
        ReadFailureCase { "file path with NUL", R"({"format": 1, "parts": [{"name": "A", "file": "a\u0000b"}]})",
            { { "a", "PNG" } }, ProjectError::missingPart("A") },
        ReadFailureCase { "parts differing in case",
            R"({"format": 1, "parts": [{"name": "Hero", "file": "a"}, {"name": "HERO", "file": "a"}]})",
            { { "a", "PNG" } }, ProjectError::duplicateName() },
        ReadFailureCase { "maps differing in case",
            R"({"format": 1, "parts": [{"name": "A", "file": "a"}], "maps": [{"name": "M", "file": "m"}, {"name": "m", "file": "n"}]})",
            { { "a", "PNG" }, { "m", validMap }, { "n", validMap } }, ProjectError::duplicateName() },
        ReadFailureCase { "missing map file",
            R"({"format": 1, "parts": [{"name": "A", "file": "a"}], "maps": [{"name": "M", "file": "nothing"}]})",
            { { "a", "PNG" } }, ProjectError::invalidMap("M") },
        ReadFailureCase { "map not map JSON",
            R"({"format": 1, "parts": [{"name": "A", "file": "a"}], "maps": [{"name": "M", "file": "m"}]})",
            { { "a", "PNG" }, { "m", R"({"name": "M"})" } }, ProjectError::invalidMap("M") },
        ReadFailureCase { "invalid map",
            R"({"format": 1, "parts": [{"name": "A", "file": "a"}], "maps": [{"name": "M", "file": "m"}]})",
            { { "a", "PNG" }, { "m", R"({"name": "M", "width": 0, "height": 1, "layers": []})" } },
            ProjectError::invalidMap("M") },
        ReadFailureCase { "map naming no part",
            R"({"format": 1, "parts": [{"name": "A", "file": "a"}], "maps": [{"name": "M", "file": "m"}]})",
            { { "a", "PNG" }, { "m", R"({"name": "M", "width": 1, "height": 1, "layers": [], "tilePart": "a"})" } },
            ProjectError::missingPart("a") },
        ReadFailureCase { "parts are read before maps",
            R"({"format": 1, "maps": [{"name": "M", "file": "none"}], "parts": [{"name": "A", "file": "none"}]})", {},
            ProjectError::missingPart("A") }));

TEST(ProjectFile, PartPngErrorsArePassedOn)
{
    auto read = decodedArchive(R"({"format": 1, "parts": [{"name": "A", "file": "a"}]})", { { "a", bytesOf("junk") } });
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), ProjectReadError { PixmoorPNG::decode(bytesOf("junk")).error() });
}

TEST(ProjectFile, DataThatIsNeitherPngNorZipIsUnreadable)
{
    for (std::string_view text : { "", "PK", "\x89PNG\r\n", "hello, world", "PK\x03\x04 broken archive" })
        EXPECT_EQ(Project::decoded(bytesOf(text), "x").error(), readError(ProjectError::unreadable())) << text;
    EXPECT_EQ(Project::decoded(zipOf({ { "other.json", bytesOf("{}") } }), "x").error(),
        readError(ProjectError::unreadable()));
}

TEST(ProjectFile, DamagedEntriesAreCaught)
{
    Bytes bytes = encoded(Project(part("Title")));
    ASSERT_TRUE(Project::decoded(bytes, ""));
    // Wrong CRC-32 on every entry: the manifest is read first and fails.
    Bytes wrongCrc = bytes;
    patchField(wrongCrc, localHeader, 14, 0x12345678);
    patchField(wrongCrc, centralHeader, 16, 0x12345678);
    EXPECT_EQ(Project::decoded(wrongCrc, "").error(), readError(ProjectError::unreadable()));

    // A damaged part entry (its manifest intact) reports the part.
    Bytes manifest = bytesOf(R"({"format": 1, "parts": [{"name": "Title", "file": "t"}]})");
    Bytes damaged = zipOf({ { "t", pngOf(PixelDocument()) }, { "project.json", manifest } });
    patchField(damaged, localHeader, 14, 0x12345678, 1);
    patchField(damaged, centralHeader, 16, 0x12345678, 1);
    EXPECT_EQ(Project::decoded(damaged, "").error(), readError(ProjectError::missingPart("Title")));
}

// ---- Hostile archives -----------------------------------------------------------

namespace {

using Limit = ProjectError::Limit;

ProjectReadError passed(Limit limit, uint64_t amount)
{
    return readError(ProjectError::tooLarge(limit, amount));
}

} // namespace

TEST(ProjectFile, AnInflationBombFailsFastWithBoundedMemory)
{
    // 4 MiB of zeros deflate to about 4 KiB.
    const Bytes zeros(4 << 20, 0);
    Bytes archive = zipOf({ { "project.json", zeros } });
    ProjectFileLimits limits;
    limits.manifestText = 1 << 20;
    EXPECT_EQ(Project::decoded(archive, "", limits).error(), passed(Limit::manifest, 1 << 20));

    // The same with the declared sizes forged to look small: the read stops
    // once it passes them, as damaged.
    patchField(archive, centralHeader, 24, 100);
    EXPECT_EQ(Project::decoded(archive, "", limits).error(), readError(ProjectError::unreadable()));
}

namespace {

// A next320 document of `frames` frames of side × side noise. Two 2048 × 2048
// ones make an 8 MiB PNG, whose image data is inflated while its entry still is.
PixelDocument noisyDocument(int64_t side = 2048, int frames = 2)
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, side, side, true);
    fixtures::FixedSequence sequence(11);
    for (int f = 0; f < frames; ++f) {
        if (f > 0)
            document.addFrame(true);
        uint8_t* px = document.frame().pixels.mutableData();
        for (size_t i = 0; i < size_t(side * side); i += 8) {
            const uint64_t bits = sequence.next();
            std::memcpy(px + i, &bits, 8);
        }
    }
    return document;
}

} // namespace

TEST(ProjectFile, LargePartsReadWhileTheirEntriesInflateComeBackTheSameAndFailTheSame)
{
    const PixelDocument document = noisyDocument();
    const Bytes png = pngOf(document);
    ASSERT_GT(png.size(), 8u << 20);
    const std::string manifest
        = R"({"format": 1, "parts": [{"name": "Big", "file": "big.png"}, {"name": "Small", "file": "small.png"}]})";
    const Bytes small = pngOf(PixelDocument(TargetMode::next320));
    auto read = decodedArchive(manifest, { { "big.png", png }, { "small.png", small } });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->parts()[0].document, PixmoorPNG::decode(png)->document);
    EXPECT_EQ(read->parts()[1].document, PixmoorPNG::decode(small)->document);

    // The entry's declared size forged small: the entry stops as damaged
    // once it inflates past it, and the part is reported.
    Bytes forged = zipOf({ { "big.png", png }, { "small.png", small }, { "project.json", bytesOf(manifest) } });
    patchField(forged, centralHeader, 24, 5 << 20, 1);
    EXPECT_EQ(Project::decoded(forged, "").error(), readError(ProjectError::missingPart("Big")));

    // Image data overwritten in the middle (chunk CRCs made to match), or a
    // chunk's CRC wrong: the errors of the document PNG read alone.
    auto chunks = samples::rawChunks(png);
    std::vector<size_t> idat;
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == "IDAT")
            idat.push_back(i);
    auto& middle = chunks[idat[idat.size() / 2]].body;
    std::fill(middle.begin() + ptrdiff_t(middle.size() / 2), middle.begin() + ptrdiff_t(middle.size() / 2 + 64), 0);
    const Bytes damaged = samples::assemble(chunks);
    Bytes badCRC = png;
    badCRC[png.size() - 12 - 1] ^= 1; // the CRC of the last IDAT
    for (const Bytes& bad : { damaged, badCRC }) {
        const auto alone = PixmoorPNG::decode(bad);
        ASSERT_FALSE(alone);
        const auto inProject = decodedArchive(manifest, { { "big.png", bad }, { "small.png", small } });
        ASSERT_FALSE(inProject);
        EXPECT_EQ(inProject.error(), ProjectReadError { alone.error() });
    }
}

TEST(ProjectFile, APartIsReadUpToTheEndOfItsPng)
{
    // A valid document PNG followed by 256 MiB of zeros in its entry (a file of
    // a few hundred KiB): the part is read up to IEND, and what follows only
    // passes through one small buffer to check the entry's CRC-32, in little
    // memory. The thumbnailer's first frame reads none of it.
    const Bytes png = pngOf(PixelDocument(TargetMode::sprites8));
    const Bytes archive = hostile::pngWithZeroTail(png, 256 << 20);
    EXPECT_LT(archive.size(), 1u << 20);
    std::optional<std::expected<Project, ProjectReadError>> read;
    const auto growth = hostile::residentGrowth([&] { read = Project::decoded(archive, ""); });
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->parts()[0].document, PixmoorPNG::decode(png)->document);
    if (PIXMOOR_MEASURES_MEMORY && growth) {
        EXPECT_LT(*growth, 64u << 20);
    }
    EXPECT_TRUE(Project::decodedFirstPart(archive, PixmoorPNG::Extent::firstFrame));

    // A PNG that never ends, or one with a GiB of text chunks before its image
    // data, is read no further than its header lets it reach and refused with
    // the document's error. Then the entries' CRCs are made wrong: as each entry
    // declares no more than a part's PNG may hold under the editor's limit,
    // the rest of it is inflated to its end (a piece at a time, never held)
    // and the part is named as damaged; under a limit whose PNGs hold less
    // than the entry declares, the part is named as soon as its entry is
    // opened, before any of it is inflated, by the thumbnailer's read of the
    // first frame too.
    ProjectFileLimits small;
    small.documents = 1 << 20;
    const Bytes endless(png.begin(), png.end() - 12); // without IEND
    // What the small document's file may hold, text chunks included.
    const Bytes smallPng = hostile::smallDocumentPNG();
    const uint64_t smallBound = PixmoorPNG::pngBound(PixmoorPNG::readUInt32(smallPng.data() + 16),
        PixmoorPNG::readUInt32(smallPng.data() + 20), smallPng[24], small.documents);
    // The first frame alone is whole before the endless PNG ends.
    struct Case {
        Bytes archive;
        PixmoorPNG::DecodingError error;
        bool firstFrameShown;
    };
    const Case cases[] = {
        { hostile::pngWithZeroTail(endless, 256 << 20), PixmoorPNG::DecodingError::damagedChunk("final"), true },
        { hostile::ancillaryChunksProject(1024), PixmoorPNG::DecodingError::tooMuchOtherData("tEXt", smallBound),
            false },
    };
    const ProjectReadError named { ProjectError::missingPart("A") };
    for (Case c : cases) {
        EXPECT_LT(c.archive.size(), 2u << 20);
        // The entry whole, its CRC-32 right: the document's error.
        std::optional<std::expected<Project, ProjectReadError>> whole;
        const auto held = hostile::residentGrowth([&] { whole = Project::decoded(c.archive, ""); });
        ASSERT_TRUE(whole && !*whole);
        EXPECT_EQ(whole->error(), ProjectReadError { c.error });
        if (PIXMOOR_MEASURES_MEMORY && held) {
            EXPECT_LT(*held, 64u << 20);
        }
        patchField(c.archive, localHeader, 14, 0x12345678, 1);
        patchField(c.archive, centralHeader, 16, 0x12345678, 1);
        MemorySource source(c.archive);
        const auto archive = ZipReader::open(source);
        ASSERT_TRUE(archive && archive->find("screens/a.png"));
        EXPECT_LT(archive->find("screens/a.png")->size, PixmoorPNG::fileBound(ProjectFileLimits {}.documents));
        EXPECT_GT(archive->find("screens/a.png")->size, PixmoorPNG::fileBound(small.documents));
        for (const bool underSmall : { false, true }) {
            const ProjectFileLimits limits = underSmall ? small : ProjectFileLimits {};
            std::optional<std::expected<Project, ProjectReadError>> refused;
            const auto used = hostile::residentGrowth([&] { refused = Project::decoded(c.archive, "", limits); });
            ASSERT_TRUE(refused && !*refused);
            EXPECT_EQ(refused->error(), named);
            const auto first = Project::decodedFirstPart(c.archive, PixmoorPNG::Extent::firstFrame, limits);
            EXPECT_EQ(first.has_value(), c.firstFrameShown && !underSmall);
            if (!first) {
                EXPECT_EQ(first.error(), named);
            }
            if (PIXMOOR_MEASURES_MEMORY && used) {
                EXPECT_LT(*used, 64u << 20);
            }
        }
    }
}

TEST(ProjectFile, EachLimitFailsWithItsOwnErrorWhenReading)
{
    const Bytes png = pngOf(PixelDocument(TargetMode::tiles4));
    const ProjectMap map("M", 4, 4, "A", std::nullopt);
    const std::string mapText = nlohmann::json(map).dump();
    const std::string withMap
        = R"({"format": 1, "parts": [{"name": "A", "file": "p"}], "maps": [{"name": "M", "file": "m"}]})";
    auto read = [&](const std::string& manifest, ProjectFileLimits limits) {
        return Project::decoded(
            zipOf({ { "p", png }, { "m", bytesOf(mapText) }, { "project.json", bytesOf(manifest) } }), "", limits);
    };
    ProjectFileLimits limits;
    EXPECT_TRUE(read(withMap, limits));

    limits.maps = mapText.size() - 1; // the text alone passes it
    EXPECT_EQ(read(withMap, limits).error(), passed(Limit::maps, limits.maps));
    limits.maps = mapText.size() + 16; // the text fits, its values do not
    EXPECT_EQ(read(withMap, limits).error(), passed(Limit::maps, limits.maps));

    limits = {};
    limits.manifestText = withMap.size() - 1; // its text is bounded on its own
    EXPECT_EQ(read(withMap, limits).error(), passed(Limit::manifest, limits.manifestText));
    limits = {};
    limits.manifest = withMap.size() + 16;
    EXPECT_EQ(read(withMap, limits).error(), passed(Limit::manifest, limits.manifest));

    // Two maps naming one entry: the writer never makes that, and the entry is
    // not read twice.
    const std::string twice = R"({"format": 1, "parts": [{"name": "A", "file": "p"}],
        "maps": [{"name": "M", "file": "m"}, {"name": "N", "file": "m"}]})";
    EXPECT_EQ(read(twice, {}).error(), readError(ProjectError::invalidMap("N")));
}

TEST(ProjectFile, ManyReferencesToOneSmallPngCannotExhaustMemory)
{
    // One small PNG of a large blank canvas, named by many parts: the decoded
    // documents together pass the limit and the read stops there.
    const Bytes png = pngOf(PixelDocument::blank(TargetMode::next320, 1024, 1024, false));
    ASSERT_FALSE(png.empty());
    ASSERT_LT(png.size(), 64u * 1024);
    std::string manifest = R"({"format": 1, "parts": [)";
    for (int i = 0; i < 20; ++i)
        manifest += (i ? "," : "") + std::string(R"({"file": "p", "name": "P)") + std::to_string(i) + "\"}";
    manifest += "]}";
    Bytes archive = zipOf({ { "p", png }, { "project.json", bytesOf(manifest) } });
    ProjectFileLimits limits;
    limits.documents = 8 * ProjectFileLimits::MiB;
    EXPECT_EQ(Project::decoded(archive, "", limits).error(), passed(Limit::documents, limits.documents));
    limits.documents = 32 * ProjectFileLimits::MiB;
    EXPECT_TRUE(Project::decoded(archive, "", limits));

    // Every document counts for more than its pixels: a tiny PNG named by
    // hundreds of parts passes a limit its pixels alone would not.
    const Bytes tiny = pngOf(PixelDocument::blank(TargetMode::next320, 8, 8, false));
    manifest = R"({"format": 1, "parts": [)";
    for (int i = 0; i < 300; ++i)
        manifest += (i ? "," : "") + std::string(R"({"file": "p", "name": "P)") + std::to_string(i) + "\"}";
    manifest += "]}";
    limits.documents = ProjectFileLimits::MiB;
    EXPECT_EQ(Project::decoded(zipOf({ { "p", tiny }, { "project.json", bytesOf(manifest) } }), "", limits).error(),
        passed(Limit::documents, limits.documents));
}

// ---- Size limits: what is written opens again ----------------------------------------

namespace {

ProjectPart partOf(std::string name, PixelDocument document)
{
    ProjectPart result;
    result.name = std::move(name);
    result.document = std::move(document);
    return result;
}

// The document as the document PNG reader gives back what the writer wrote.
PixelDocument afterPng(const PixelDocument& document)
{
    return PixmoorPNG::decode(pngOf(document)).value().document;
}

// An animation of `frames` frames of 4096 × 4096 next320 pixels that share
// their buffers but the last, which differs in one pixel: a document of GiBs
// that costs two frames of memory.
PixelDocument largeAnimation(size_t frames)
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 4096, 4096, true);
    document.frame().pixels.set(4096 * 4095 + 17, 200);
    while (document.asset().frames.size() < frames - 1)
        document.addFrame(false);
    document.addFrame(true);
    return document;
}

} // namespace

TEST(ProjectFile, AnimationOf128FramesOf4096By4096ReopensAndALargerOneIsNotWritten)
{
    // Over 2 GiB of pixels in a file of a few KiB, as a project and as a
    // document PNG: both readers admit it because the writers do.
    const PixelDocument document = largeAnimation(128);
    ASSERT_GT(PixmoorPNG::documentBytes(document), 2 * ProjectFileLimits::GiB);
    const Project original(partOf("Animation", document));
    const Bytes bytes = encoded(original);
    EXPECT_LT(bytes.size(), 256u * 1024);
    auto read = Project::decoded(bytes, "");
    ASSERT_TRUE(read) << (std::holds_alternative<ProjectError>(read.error()) ? "project error" : "PNG error");
    const PixelDocument& got = read->parts()[0].document;
    ASSERT_EQ(got.asset().frames.size(), 128u);
    EXPECT_EQ(got.asset().frames[126], document.asset().frames[126]);
    EXPECT_EQ(got.asset().frames[127], document.asset().frames[127]);
    const Bytes png = pngOf(document);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(Project::decoded(png, "Animation")->parts()[0].document, got);

    // Past the documents limit neither writer writes anything, and each says
    // which limit the document passes.
    const PixelDocument larger = largeAnimation(256);
    ASSERT_GT(PixmoorPNG::documentBytes(larger), PixmoorPNG::defaultDocumentLimit);
    EXPECT_EQ(Project(partOf("Animation", larger)).encoded().error(),
        ProjectWriteError { ProjectError::tooLarge(Limit::documents, PixmoorPNG::defaultDocumentLimit) });
    EXPECT_EQ(PixmoorPNG::encode(larger, {}).error(),
        PixmoorPNG::EncodingError::tooLarge(
            PixmoorPNG::EncodingError::Limit::documents, PixmoorPNG::defaultDocumentLimit));
}

TEST(ProjectFile, SavingMoreNoiseThanItsImageAllowanceStaysWithin512MiBOfTheDocument)
{
    // 40 frames of 4096 × 4096 noise: 640 MiB of image data that no level
    // shrinks, more than a save holds compressed before its length is known.
    // Beside the image data it holds, what the PNG's deflater and the
    // archive's hold in flight: together at most 512 MiB above the document.
    if (!PIXMOOR_MEASURES_MEMORY)
        GTEST_SKIP() << "the sanitizer's own memory would be measured";
    const Project project(partOf("Noise", noisyDocument(4096, 40)));
    uint64_t written = 0;
    std::optional<std::expected<void, ProjectWriteError>> saved;
    const auto growth = hostile::residentGrowth([&] {
        saved = project.write([&](std::span<const uint8_t> bytes) {
            written += bytes.size();
            return true;
        });
    });
    ASSERT_TRUE(saved && *saved);
    EXPECT_GT(written, uint64_t(640) << 20);
    if (growth) {
        EXPECT_LE(*growth, uint64_t(512) << 20);
    }
}

class ProjectSizeLimits : public testing::TestWithParam<TargetMode> { };

TEST_P(ProjectSizeLimits, TheLargestProjectWithinTheLimitsReopensAndALargerOneIsNotWritten)
{
    // Two parts of the mode, with the documents' limit set to exactly what
    // they count: written and read back under the same limits. One byte less
    // and the writer refuses before encoding anything, and the reader refuses
    // the file written before.
    const TargetMode mode = GetParam();
    std::mt19937 rng(31 + mode.value());
    const PixelDocument first = samples::randomDocument(mode, rng, 3);
    const PixelDocument second = samples::randomDocument(mode, rng, 1);
    const Project original = project({ partOf("First", first), partOf("Second", second) });
    ProjectFileLimits limits;
    limits.documents = PixmoorPNG::documentBytes(first) + PixmoorPNG::documentBytes(second);

    auto bytes = original.encoded(limits);
    ASSERT_TRUE(bytes);
    auto read = Project::decoded(*bytes, "", limits);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->parts()[0].document, afterPng(first));
    EXPECT_EQ(read->parts()[1].document, afterPng(second));

    limits.documents -= 1;
    EXPECT_EQ(original.encoded(limits).error(),
        ProjectWriteError { ProjectError::tooLarge(Limit::documents, limits.documents) });
    EXPECT_EQ(Project::decoded(*bytes, "", limits).error(), passed(Limit::documents, limits.documents));

    // A document PNG on its own is held to the same limit by its writer and
    // its reader, with their errors.
    limits.documents = PixmoorPNG::documentBytes(first);
    EXPECT_TRUE(PixmoorPNG::encode(first, {}, limits.documents));
    EXPECT_TRUE(Project::decoded(pngOf(first), "Alone", limits));
    limits.documents -= 1;
    EXPECT_EQ(PixmoorPNG::encode(first, {}, limits.documents).error(),
        PixmoorPNG::EncodingError::tooLarge(PixmoorPNG::EncodingError::Limit::documents, limits.documents));
    EXPECT_EQ(Project::decoded(pngOf(first), "Alone", limits).error(),
        ProjectReadError { PixmoorPNG::DecodingError::tooLarge(limits.documents) });
}

INSTANTIATE_TEST_SUITE_P(Modes, ProjectSizeLimits, testing::ValuesIn(samples::writableModes()),
    [](const testing::TestParamInfo<TargetMode>& info) { return std::string(info.param.rawValue()); });

TEST(ProjectFile, TheFirstPartAloneIsReadForTheViewers)
{
    // Only the manifest and the first part's PNG are read: a second part whose
    // file is missing and a map that is damaged go unnoticed.
    PixelDocument first = PixelDocument::blank(TargetMode::sprites8, 16, 16, true);
    first.addFrame(false);
    first.addAsset();
    const Bytes png = pngOf(first);
    const std::string manifest = R"({"format": 1, "parts": [{"name": "A", "file": "a"}, {"name": "B", "file": "b"}],
        "maps": [{"name": "M", "file": "m"}]})";
    const Bytes archive = zipOf({ { "a", png }, { "m", bytesOf("not a map") }, { "project.json", bytesOf(manifest) } });
    EXPECT_EQ(Project::decoded(archive, "").error(), readError(ProjectError::missingPart("B")));

    const PixmoorPNG::Decoded whole = PixmoorPNG::decode(png).value();
    const auto asset = Project::decodedFirstPart(archive, PixmoorPNG::Extent::firstAsset);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->document.assets.size(), 1u);
    EXPECT_EQ(asset->document.assets[0], whole.document.assets[0]);
    EXPECT_EQ(asset->assets, whole.assets);
    const auto frame = Project::decodedFirstPart(archive, PixmoorPNG::Extent::firstFrame);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->document.asset().frames, std::vector<Frame> { whole.document.asset().frames[0] });
    // A bare document PNG is its own first part.
    EXPECT_EQ(Project::decodedFirstPart(png, PixmoorPNG::Extent::firstAsset)->document, asset->document);

    // The manifest's own failures, as the editor meets them.
    const auto firstFails = [](const std::string& text, std::vector<std::pair<std::string, Bytes>> entries) {
        entries.emplace_back("project.json", bytesOf(text));
        return Project::decodedFirstPart(zipOf(entries), PixmoorPNG::Extent::firstFrame).error();
    };
    EXPECT_EQ(firstFails(R"({"format": 1, "parts": []})", {}), readError(ProjectError::empty()));
    EXPECT_EQ(firstFails(R"({"format": 2, "parts": []})", {}), readError(ProjectError::unsupportedFormat(2)));
    EXPECT_EQ(firstFails(R"({"format": 1, "parts": [{"name": "A", "file": "x"}]})", { { "a", png } }),
        readError(ProjectError::missingPart("A")));
    EXPECT_EQ(firstFails("[]", {}), readError(ProjectError::unreadable()));
}
