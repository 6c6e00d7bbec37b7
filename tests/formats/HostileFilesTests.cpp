// Crafted files of a few KiB that declare, or inflate to, gigabytes: each is
// refused (or opened) by the project reader with the limits the editor uses,
// in bounded memory.
#include "formats/HostileFiles.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"
#include "formats/zip/ZipReader.hpp"
#include "pictures/ChildPeak.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <variant>

using namespace pixmoor;

namespace {

constexpr bool measuresMemory = PIXMOOR_MEASURES_MEMORY;

// What each program may use above where it stood, for a file of a few KiB.
constexpr uint64_t memoryBound = hostile::Case::fewKiB;

const std::vector<hostile::Case>& cases()
{
    static const std::vector<hostile::Case> all = hostile::craftedFiles();
    return all;
}

std::string nameOf(const testing::TestParamInfo<size_t>& info)
{
    return hostile::craftedNames[info.param];
}

} // namespace

TEST(HostileFiles, AreSmallAndStandForHugeOnes)
{
    // The zero stream is a real zlib stream of that many zeros.
    const hostile::Bytes stream = hostile::zeroStream(100000);
    std::vector<uint8_t> out(100001, 1);
    uLongf length = uLongf(out.size());
    ASSERT_EQ(uncompress(out.data(), &length, stream.data(), uLong(stream.size())), Z_OK);
    EXPECT_EQ(length, 100000u);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 100000, [](uint8_t b) { return b == 0; }));

    ASSERT_EQ(cases().size(), hostile::craftedCount);
    for (size_t i = 0; i < cases().size(); ++i)
        EXPECT_EQ(cases()[i].name, hostile::craftedNames[i]);
    for (const auto& c : cases())
        EXPECT_LT(c.bytes.size(), (c.name.ends_with("PNG") ? 8 * hostile::MiB : 2 * hostile::MiB)) << c.name;

    // The zero tail is a real entry of the PNG and that many zeros, its CRC
    // right.
    const hostile::Bytes png = hostile::smallDocumentPNG();
    const hostile::Bytes tailed = hostile::pngWithZeroTail(png, 4 * hostile::MiB);
    MemorySource source(tailed);
    auto archive = ZipReader::open(source);
    ASSERT_TRUE(archive);
    hostile::Bytes expected = png;
    expected.resize(png.size() + 4 * hostile::MiB, 0);
    EXPECT_EQ(archive->read("screens/a.png", UINT64_MAX), expected);
    // Past 4 GiB, its records state its size in ZIP64 fields that agree.
    const hostile::Bytes wide = hostile::pngWithZeroTail(png, 5 * hostile::GiB);
    MemorySource wideSource(wide);
    auto wideArchive = ZipReader::open(wideSource);
    ASSERT_TRUE(wideArchive);
    auto wideEntry = wideArchive->stream("screens/a.png");
    ASSERT_TRUE(wideEntry);
    EXPECT_EQ((*wideEntry)->remaining(), png.size() + 5 * hostile::GiB);

    // The ZIP64 records are read as written when they tell the truth.
    EXPECT_TRUE(Project::decoded(hostile::zip64SizeLie(0, true), ""));

    // The repeated document is a valid one of 256 MiB as the reader counts it.
    const auto once = Project::decoded(hostile::repeatedEntries(1), "");
    ASSERT_TRUE(once);
    EXPECT_GT(PixmoorPNG::documentBytes(once->parts()[0].document), 256 * hostile::MiB);
}

class HostileFile : public testing::TestWithParam<size_t> { };

TEST_P(HostileFile, IsRefusedInBoundedMemory)
{
    // As the editor reads it (the whole project), and as the preview and the
    // thumbnailer read it (the first part's first asset or frame), each in a
    // child process of its own: its peak memory is the reader's alone, and
    // one that spins is stopped at the child's ceiling of CPU time.
    // Only this case's file is made: each case runs in whichever process of
    // the program its shard is, and making every file takes seconds.
    const hostile::Case c = hostile::craftedFile(GetParam());
    if (PIXMOOR_ADDRESS_SANITIZER && c.readsToALimit)
        GTEST_SKIP() << "read to a limit in the release build only";
    struct Reader {
        const char* name;
        std::function<bool()> opens;
        bool expected;
        uint64_t memory;
    };
    const Reader readers[] = {
        { "editor", [&] { return Project::decoded(c.bytes, "Crafted").has_value(); }, c.opens, c.editorMemory },
        { "preview", [&] { return Project::decodedFirstPart(c.bytes, PixmoorPNG::Extent::firstAsset).has_value(); },
            c.shown, memoryBound },
        { "thumbnailer", [&] { return Project::decodedFirstPart(c.bytes, PixmoorPNG::Extent::firstFrame).has_value(); },
            c.shown, memoryBound },
    };
    for (const Reader& reader : readers) {
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = child::run([&] { return reader.opens() ? 1 : 0; });
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(outcome) << reader.name;
        EXPECT_EQ(outcome->exitCode, reader.expected ? 1 : 0) << reader.name << " " << outcome->ended;
        // The time is recorded, never bounded (hostile_files_bench has the
        // figures); memory is bounded where no sanitizer adds its own.
        RecordProperty(std::string(reader.name) + "_ms", int(seconds * 1000));
        RecordProperty(std::string(reader.name) + "_kib", int(outcome->growth / 1024));
        if (measuresMemory) {
            EXPECT_LT(outcome->growth, reader.memory)
                << reader.name << ": " << outcome->growth / hostile::MiB << " MiB";
        }
    }
}

TEST(HostileFiles, OneDocumentNamedTwiceIsDecodedOnce)
{
    // Two parts naming one 256 MiB document: within the editor's limit, read
    // as one document whose frames both parts share.
    std::optional<std::expected<Project, ProjectReadError>> read;
    const auto growth = hostile::residentGrowth([&] { read = Project::decoded(hostile::repeatedEntries(2), ""); });
    ASSERT_TRUE(read && read->has_value());
    const auto& parts = (*read)->parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].document, parts[1].document);
    EXPECT_TRUE(parts[0].document.frame().pixels.sharesStorageWith(parts[1].document.frame().pixels));
    if (measuresMemory && growth) {
        EXPECT_LT(*growth, memoryBound) << *growth / hostile::MiB << " MiB";
    }
    // Seventeen of them pass the limit, and are refused before any is decoded,
    // naming it.
    EXPECT_EQ(Project::decoded(hostile::repeatedEntries(17), "").error(),
        ProjectReadError { ProjectError::tooLarge(ProjectError::Limit::documents, PixmoorPNG::defaultDocumentLimit) });
}

INSTANTIATE_TEST_SUITE_P(Crafted, HostileFile, testing::Range<size_t>(0, hostile::craftedCount), nameOf);

TEST(HostileFiles, TheLargestHonestTilePropertiesOpen)
{
    // 64 properties set on every pattern of the largest tile part: 16 Mi
    // values, the most a project holds, open in a child process of their
    // own, holding 8 bytes a value; one property more passes the limit.
    if (PIXMOOR_ADDRESS_SANITIZER)
        GTEST_SKIP() << "measured in the release build: the sanitizer's build takes a minute to parse 16 Mi values";
    const hostile::Bytes largest = hostile::propertiesOnEveryPattern(64);
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = child::run([&] {
        const auto project = Project::decoded(largest, "");
        if (!project)
            return 2;
        uint64_t values = 0;
        for (const TileProperty& property : project->parts().front().properties)
            values += property.values.size();
        return values == 64u * 262144u ? 0 : 1;
    });
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, 0);
    RecordProperty("editor_ms", int(seconds * 1000));
    RecordProperty("editor_kib", int(outcome->growth / 1024));
    if (measuresMemory) {
        EXPECT_LT(outcome->growth, 192 * hostile::MiB) << outcome->growth / hostile::MiB << " MiB";
    }
    EXPECT_EQ(Project::decoded(hostile::propertiesOnEveryPattern(65), "").error(),
        ProjectReadError { ProjectError::tooLarge(ProjectError::Limit::propertyValues, 16 * hostile::MiB) });
}

namespace {

struct Refusal {
    std::string name;
    std::function<hostile::Bytes()> file;
    ProjectReadError error;
};

std::string refusalName(const testing::TestParamInfo<Refusal>& info)
{
    return info.param.name;
}

// A manifest of format 2 past the limit of tile properties: the format is
// read first.
hostile::Bytes laterFormatPastALimit()
{
    const auto tiles = PixmoorPNG::encode(PixelDocument(TargetMode::tiles4), {}).value();
    std::string manifest = R"({"format": 2, "parts": [{"file": "t", "name": "T", "properties": [)";
    for (int i = 0; i < 16385; ++i)
        manifest += std::string(i ? "," : "") + R"({"choices": [], "kind": "flag", "name": "p)" + std::to_string(i)
            + R"(", "values": []})";
    manifest += "]}]}";
    return hostile::zipOf({ { "t", tiles }, { "project.json", hostile::asBytes(manifest) } });
}

// A project of one small tile part and a map, `number` standing in the
// manifest or the map where `manifest` and `map` say "N".
hostile::Bytes withNumber(std::string manifest, std::string map, const std::string& number)
{
    const auto tiles = PixmoorPNG::encode(PixelDocument(TargetMode::tiles4), {}).value();
    for (std::string* text : { &manifest, &map })
        if (const size_t at = text->find('N'); at != std::string::npos)
            text->replace(at, 1, number);
    return hostile::zipOf(
        { { "t", tiles }, { "m", hostile::asBytes(map) }, { "project.json", hostile::asBytes(manifest) } });
}

const std::string plainManifest
    = R"({"format": 1, "parts": [{"file": "t", "name": "T"}], "maps": [{"file": "m", "name": "M"}]})";
const std::string plainMap = R"({"name": "M", "width": 1, "height": 1, "tilePart": "T", "layers": []})";

// A number of 65 characters: one past the limit, in each place it can stand.
hostile::Bytes numberIn(const std::string& manifest, const std::string& map)
{
    return withNumber(manifest, map, "1" + std::string(64, '0'));
}

class CraftedRefusal : public testing::TestWithParam<Refusal> { };

} // namespace

TEST_P(CraftedRefusal, NamesItsReason)
{
    const Refusal& c = GetParam();
    const hostile::Bytes bytes = c.file();
    EXPECT_EQ(Project::decoded(bytes, "").error(), c.error);
    const auto text = std::visit([](const auto& error) { return description(error); }, c.error);
    EXPECT_FALSE(text.empty());
}

INSTANTIATE_TEST_SUITE_P(Crafted, CraftedRefusal,
    testing::Values(Refusal { "LongPartName", [] { return hostile::longPartName(4 * hostile::MiB); },
                        ProjectError::tooLarge(ProjectError::Limit::text, hostile::MiB) },
        Refusal {
            "PhantomMapCells", [] { return hostile::phantomMapCells(hostile::MiB); }, ProjectError::invalidMap("M") },
        Refusal { "JunkAfterManifest", [] { return hostile::junkAfterJson(false); }, ProjectError::unreadable() },
        Refusal { "JunkAfterMap", [] { return hostile::junkAfterJson(true); }, ProjectError::invalidMap("M") },
        Refusal { "LaterFormatPastALimit", laterFormatPastALimit, ProjectError::unsupportedFormat(2) },
        // Sizes that no compressed data of theirs can reach are damage, not
        // a project too large.
        Refusal {
            "Zip64SizeLie", [] { return hostile::zip64SizeLie(uint64_t(1) << 62, true); }, ProjectError::unreadable() },
        Refusal { "LocalZip64SizeLie", [] { return hostile::zip64SizeLie(uint64_t(1) << 62, false); },
            ProjectError::unreadable() },
        Refusal { "DamagedImageData", [] { return hostile::inProject(hostile::damagedImageData(1449, 120)); },
            PixmoorPNG::DecodingError::damagedChunk("IDAT") },
        Refusal { "DamagedImageDataInALargeEntry",
            [] { return hostile::pngWithZeroTail(hostile::damagedImageData(1449, 120), 4 * hostile::MiB); },
            PixmoorPNG::DecodingError::damagedChunk("IDAT") },
        Refusal { "DamagedImageDataInASharedLargeDocument", hostile::damagedSharedLargeDocument,
            PixmoorPNG::DecodingError::damagedChunk("IDAT") },
        Refusal { "SizeLieWithinTheLimit", [] { return hostile::zip64SizeLie(uint64_t(1) << 30, true); },
            ProjectError::unreadable() },
        // A number no decoder reads is passed over however long, and
        // refused where the parser refuses it: a MiB of digits passes the
        // largest double.
        Refusal { "DigitsUnderAnUnknownKey", [] { return hostile::digitsUnderAnUnknownKey(hostile::MiB); },
            ProjectError::unreadable() },
        // A number that is read is bounded wherever it stands.
        Refusal { "LongNumberAsTheFormat",
            [] { return numberIn(R"({"format": N, "parts": [{"file": "t", "name": "T"}]})", plainMap); },
            ProjectError::tooLarge(ProjectError::Limit::number, 64) },
        Refusal { "LongExponentInATileProperty",
            [] {
                return numberIn(R"({"format": 1, "parts": [{"file": "t", "name": "T", "properties": [{"choices": [], )"
                                R"("kind": "number", "name": "p", "values": [1eN]}]}]})",
                    plainMap);
            },
            ProjectError::tooLarge(ProjectError::Limit::number, 64) },
        Refusal { "LongNumberAsAMapsWidth",
            [] { return numberIn(plainManifest, R"({"name": "M", "width": N, "height": 1, "layers": []})"); },
            ProjectError::tooLarge(ProjectError::Limit::number, 64) },
        Refusal { "LongNumberInAMapsCells",
            [] {
                return numberIn(plainManifest,
                    R"({"name": "M", "width": 1, "height": 1, "layers": [{"name": "L", "kind": "tiles", )"
                    R"("visible": true, "locked": false, "cells": [-N]}]})");
            },
            ProjectError::tooLarge(ProjectError::Limit::number, 64) },
        // Names within the limit of one, past the texts' total together.
        Refusal { "LongPartNames", [] { return hostile::longPartNames(100); },
            ProjectError::tooLarge(ProjectError::Limit::textTotal, 64 * hostile::MiB) },
        // A path no ZIP entry name can have is damage, seen as it arrives.
        Refusal { "LongPartPath", [] { return hostile::longPartPaths(1); }, ProjectError::unreadable() },
        Refusal { "NestedPastTheLimit", [] { return hostile::nestedBrackets(200); },
            ProjectError::tooLarge(ProjectError::Limit::nesting, 128) },
        // Dense JSON: what is passed over costs the budget what it would
        // cost held; what is held counts against its own limit; a list
        // where the decoders read a string or a number is damage at once.
        Refusal { "DenseListUnderAnUnknownKey",
            [] { return hostile::denseManifest(hostile::DenseAt::unknownList, "0", ",1", 128); },
            ProjectError::tooLarge(ProjectError::Limit::manifest, 512 * hostile::MiB) },
        Refusal { "ManyShortUnknownKeys",
            [] { return hostile::denseManifest(hostile::DenseAt::rootKeys, "", R"("k": 0, )", 64); },
            ProjectError::tooLarge(ProjectError::Limit::manifest, 512 * hostile::MiB) },
        Refusal { "MetatileEntriesPastTheLimit",
            [] { return hostile::denseManifest(hostile::DenseAt::metatileEntries, "0", ",0", 16); },
            ProjectError::tooLarge(ProjectError::Limit::metatileEntries, 4 * hostile::MiB) },
        Refusal { "ChoicesPastTheLimit",
            [] { return hostile::denseManifest(hostile::DenseAt::choices, R"("")", R"(,"a")", 8); },
            ProjectError::tooLarge(ProjectError::Limit::propertyChoices, hostile::MiB) },
        Refusal { "ListsInAPartsName",
            [] {
                return hostile::denseManifest(
                    hostile::DenseAt::unknownList, R"(0], "parts": [{"file": "p", "name": [0)", ",0", 1);
            },
            ProjectError::unreadable() },
        Refusal { "ListsInAChoice", [] { return hostile::denseManifest(hostile::DenseAt::choices, "[0", ",0", 1); },
            ProjectError::unreadable() }),
    refusalName);

TEST(CraftedNumbers, ALongNumberNoDecoderReadsIsPassedOver)
{
    // Past the bound of a number that is read, under keys no decoder reads,
    // in the manifest and in a map: the project opens as if they were not
    // there.
    const std::string digits = "1" + std::string(300, '0');
    const std::string manifests[] = {
        R"({"format": 1, "later": [[1], 0.N], "parts": [{"file": "t", "name": "T"}], )"
        R"("maps": [{"file": "m", "name": "M"}]})",
        R"({"format": 1, "parts": [{"file": "t", "name": "T", "later": -N.5e-3}], )"
        R"("maps": [{"file": "m", "name": "M", "later": {"a": 1E-9}}]})",
    };
    for (const std::string& manifest : manifests) {
        const auto project = Project::decoded(withNumber(manifest, plainMap, digits), "");
        EXPECT_TRUE(project) << manifest;
    }
    const auto inAMap = Project::decoded(
        withNumber(plainManifest,
            R"({"name": "M", "later": NE-9, "width": 1, "height": 1, "tilePart": "T", "layers": []})", digits),
        "");
    ASSERT_TRUE(inAMap);
    EXPECT_EQ(inAMap->maps().size(), 1u);
}
