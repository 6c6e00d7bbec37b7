// The project's ZIP reader on archives other tools write (fixtures/zip, made
// by fixtures/zip/make_fixtures.py with Python's zipfile, Info-ZIP's zip and
// by hand), on damaged ones, and the manifest's own bounds.
#include "document/Json.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"
#include "formats/streams/ByteOutput.hpp"
#include "formats/zip/ZipReader.hpp"
#include "formats/zip/ZipStreamWriter.hpp"

#include "formats/HostileFiles.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

using namespace pixmoor;

// Named, so that its helpers stand apart from those of the tests built with it.
namespace zip_reader_tests {

using Bytes = std::vector<uint8_t>;

std::filesystem::path zipFixture(std::string_view name)
{
    return std::filesystem::path(PIXMOOR_FIXTURES) / "zip" / name;
}

Bytes fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

Bytes textBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// The project every fixture holds: three parts and the map of the saved
// project of the earlier version.
const Project& expectedProject()
{
    static const Project project = [] {
        auto read = readDocumentFile(std::filesystem::path(PIXMOOR_FIXTURES) / "saved_project_v1.pixmoor");
        EXPECT_TRUE(read);
        std::vector<ProjectPart> parts;
        for (const ProjectPart& part : read->parts())
            if (part.name == "Hi res" || part.name == "Sprites" || part.name == "Tiles")
                parts.push_back(part);
        return Project::fromParts(std::move(parts), read->maps()).value();
    }();
    return project;
}

class OtherToolsArchive : public testing::TestWithParam<const char*> { };

TEST_P(OtherToolsArchive, OpensAsTheProjectItHolds)
{
    // Read from the file as the editor reads it, and from its bytes.
    const auto path = zipFixture(GetParam());
    const auto fromFile = readDocumentFile(path);
    ASSERT_TRUE(fromFile) << description(fromFile.error());
    EXPECT_EQ(*fromFile, expectedProject());
    const auto fromBytes = Project::decoded(fileBytes(path), "");
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(*fromBytes, expectedProject());
    const auto first = readFirstDocument(path, PixmoorPNG::Extent::firstFrame);
    ASSERT_TRUE(first);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OtherToolsArchive,
    testing::Values("py-stored.pixmoor", "py-deflated.pixmoor", "py-zip64.pixmoor", "py-descriptors.pixmoor",
        "py-zip64-descriptors.pixmoor", "hand-descriptors-unsigned.pixmoor", "hand-descriptors-wide.pixmoor",
        "hand-descriptors-wide-signed.pixmoor", "hand-zip64-end.pixmoor", "zip-deflated.pixmoor", "zip-stored.pixmoor",
        "zip-zip64.pixmoor", "zip-streamed.pixmoor"),
    [](const testing::TestParamInfo<const char*>& info) {
        std::string name;
        for (const char* c = info.param; *c && *c != '.'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(ZipReader, RefusesWhatItDoesNotReadWithItsReason)
{
    struct Case {
        const char* file;
        ProjectError error;
    };
    const Case cases[] = {
        { "refused-bzip2.pixmoor", ProjectError::unsupportedCompression("project.json") },
        { "refused-lzma.pixmoor", ProjectError::unsupportedCompression("project.json") },
        { "refused-encrypted.pixmoor", ProjectError::encryptedEntry("project.json") },
        // Python's zipfile would take the last of the two, the editor took the first.
        { "refused-duplicate.pixmoor", ProjectError::duplicateEntry("project.json") },
        // The local header names another entry than the directory does.
        { "refused-local-name.pixmoor", ProjectError::unreadable() },
    };
    for (const Case& c : cases) {
        const auto read = readDocumentFile(zipFixture(c.file));
        ASSERT_FALSE(read) << c.file;
        EXPECT_EQ(read.error(), DocumentFileError { c.error }) << c.file;
        const auto first = readFirstDocument(zipFixture(c.file), PixmoorPNG::Extent::firstFrame);
        ASSERT_FALSE(first) << c.file;
        EXPECT_EQ(first.error(), DocumentFileError { c.error }) << c.file;
    }
}

using hostile::entryOf;
using hostile::zipOf;

// Overwrites the 32-bit little-endian field at `offset` of the `which`-th
// record with the given signature.
void patch32(Bytes& archive, uint32_t signature, size_t which, size_t offset, uint32_t value)
{
    for (size_t i = 0; i + 4 <= archive.size(); ++i) {
        uint32_t found;
        std::memcpy(&found, archive.data() + i, 4);
        if (found == signature && which-- == 0) {
            std::memcpy(archive.data() + i + offset, &value, 4);
            return;
        }
    }
    ADD_FAILURE() << "no such record";
}

constexpr uint32_t localHeader = 0x04034b50;
constexpr uint32_t centralHeader = 0x02014b50;
constexpr uint32_t descriptor = 0x08074b50;

TEST(ZipReader, ReadsEachEntryWithinItsLimitAndNoFurther)
{
    const Bytes big(1 << 20, 7);
    const Bytes small(40000, 1);
    const Bytes archive = zipOf({ { "big", big }, { "small", small }, { "Small", textBytes("case") } });
    EXPECT_EQ(entryOf(archive, "big", 65536).error(), ZipReader::Failure::tooLarge);
    EXPECT_EQ(entryOf(archive, "SMALL", 65536).error(), ZipReader::Failure::missing);
    EXPECT_EQ(entryOf(archive, "Small", 65536), textBytes("case"));
    EXPECT_EQ(entryOf(archive, "small", 40000), small);
    EXPECT_EQ(entryOf(archive, "small", 39999).error(), ZipReader::Failure::tooLarge);

    // Declared sizes forged small: the entry stops as damaged once it
    // inflates past them, whatever the limit.
    Bytes forged = archive;
    patch32(forged, centralHeader, 0, 24, 10);
    EXPECT_EQ(entryOf(forged, "big", UINT64_MAX).error(), ZipReader::Failure::damaged);
}

TEST(ZipReader, DamageIsCaughtWhereverItIs)
{
    std::mt19937 rng(5);
    Bytes content(3 << 20);
    for (uint8_t& byte : content)
        byte = uint8_t(rng() % 3 == 0 ? rng() : 'a' + rng() % 4);
    const Bytes good = zipOf({ { "a", textBytes("first") }, { "entry", content } });
    ASSERT_EQ(entryOf(good, "entry", UINT64_MAX), content);
    // Where the second entry's compressed data lies.
    const auto data = [](const Bytes& archive) {
        size_t at = 0;
        for (size_t i = 0, seen = 0; i + 4 <= archive.size(); ++i)
            if (std::memcmp(archive.data() + i, &localHeader, 4) == 0 && seen++ == 1)
                at = i;
        return at + 30 + 5;
    };
    struct Damage {
        const char* name;
        std::function<void(Bytes&)> apply;
    };
    const std::vector<Damage> damages {
        { "WrongCrcInTheDirectory", [](Bytes& a) { patch32(a, centralHeader, 1, 16, 0x12345678); } },
        { "WrongCrcInTheDescriptor", [](Bytes& a) { patch32(a, descriptor, 1, 4, 0x12345678); } },
        { "SizeDeclaredLarger", [&](Bytes& a) { patch32(a, centralHeader, 1, 24, uint32_t(content.size() + 1000)); } },
        { "StreamOverwrittenInTheMiddle",
            [&](Bytes& a) { std::fill_n(a.begin() + ptrdiff_t(data(a) + 200000), 16, 0xFF); } },
        { "CompressedSizeCutShort", [&](Bytes& a) { patch32(a, centralHeader, 1, 20, 1000); } },
        { "LocalHeaderNamesAnother", [&](Bytes& a) { a[data(a) - 2] = 'X'; } },
        // Just before its own place, within what the entry before it
        // leaves past its least (a descriptor of 12 bytes where it wrote 16).
        { "LocalHeaderElsewhere", [&](Bytes& a) { patch32(a, centralHeader, 1, 42, uint32_t(data(a) - 35 - 3)); } },
        { "LocalMethodDiffers", [&](Bytes& a) { a[data(a) - 35 + 8] = 0; } },
    };
    for (const Damage& damage : damages) {
        Bytes damaged = good;
        damage.apply(damaged);
        const auto read = entryOf(damaged, "entry", UINT64_MAX);
        ASSERT_FALSE(read) << damage.name;
        EXPECT_EQ(read.error(), ZipReader::Failure::damaged) << damage.name;
        EXPECT_EQ(entryOf(damaged, "a", UINT64_MAX), textBytes("first")) << damage.name;
    }

    // Not archives at all, or ones whose directory cannot be followed.
    for (const Bytes& notZip : { Bytes {}, textBytes("PK"), textBytes("hello, world"),
             Bytes(good.begin(), good.end() - 1), Bytes(good.begin() + 1, good.end()) }) {
        MemorySource source(notZip);
        const auto reader = ZipReader::open(source);
        ASSERT_FALSE(reader);
        EXPECT_EQ(reader.error().failure, ZipReader::Failure::notZip);
    }
}

// Reads the 32-bit little-endian field at `offset` of the `which`-th record
// with the given signature.
uint32_t field32(const Bytes& archive, uint32_t signature, size_t which, size_t offset)
{
    for (size_t i = 0; i + 4 <= archive.size(); ++i) {
        uint32_t found;
        std::memcpy(&found, archive.data() + i, 4);
        if (found == signature && which-- == 0) {
            std::memcpy(&found, archive.data() + i + offset, 4);
            return found;
        }
    }
    ADD_FAILURE() << "no such record";
    return 0;
}

constexpr uint32_t endRecord = 0x06054b50;

TEST(ZipReader, RefusesEntriesThatOverlapEachOtherOrTheDirectory)
{
    // Two entries whose bytes overlap would each inflate the shared bytes:
    // the archive is refused whole, as damaged, before any entry is read.
    const Bytes good = zipOf({ { "a", textBytes("first entry") }, { "b", Bytes(5000, 'b') }, { "c", textBytes("c") } });
    for (const char* name : { "a", "b", "c" })
        ASSERT_TRUE(entryOf(good, name)) << name;
    const uint32_t second = field32(good, centralHeader, 1, 42), third = field32(good, centralHeader, 2, 42);
    const uint32_t directory = field32(good, endRecord, 0, 16);
    struct Overlap {
        const char* name;
        std::function<void(Bytes&)> apply;
    };
    const std::vector<Overlap> overlaps {
        { "TwoEntriesShareALocalHeader", [&](Bytes& a) { patch32(a, centralHeader, 2, 42, second); } },
        { "AHeaderInsideTheEntryBefore", [&](Bytes& a) { patch32(a, centralHeader, 1, 42, 3); } },
        { "AHeaderInsideTheEntryAfter", [&](Bytes& a) { patch32(a, centralHeader, 0, 42, second + 3); } },
        { "DataRunsIntoTheNextHeader",
            [&](Bytes& a) { patch32(a, centralHeader, 0, 20, field32(a, centralHeader, 0, 20) + 10); } },
        { "DataRunsIntoTheDirectory",
            [&](Bytes& a) { patch32(a, centralHeader, 2, 20, field32(a, centralHeader, 2, 20) + 10); } },
        { "DataFillsTheArchive", [&](Bytes& a) { patch32(a, centralHeader, 1, 20, uint32_t(a.size())); } },
        { "AHeaderInTheDirectory", [&](Bytes& a) { patch32(a, centralHeader, 2, 42, directory); } },
        { "AHeaderPastTheDirectory", [&](Bytes& a) { patch32(a, centralHeader, 2, 42, directory + 50); } },
        { "AHeaderPastTheFile", [&](Bytes& a) { patch32(a, centralHeader, 1, 42, 0xFFFFFFF0); } },
        { "TheLastEntryLeavesNoRoomForItsDescriptor",
            [&](Bytes& a) { patch32(a, centralHeader, 2, 20, directory - third - 30 - 1 - 11); } },
    };
    for (const Overlap& overlap : overlaps) {
        Bytes archive = good;
        overlap.apply(archive);
        MemorySource source(archive);
        const auto reader = ZipReader::open(source);
        ASSERT_FALSE(reader) << overlap.name;
        EXPECT_EQ(reader.error().failure, ZipReader::Failure::notZip) << overlap.name;
    }

    // An entry whose local header's extra field runs its data into the next
    // entry's header is damaged; the others still read.
    Bytes longExtra = good;
    longExtra[28] = 40;
    EXPECT_EQ(entryOf(longExtra, "a").error(), ZipReader::Failure::damaged);
    EXPECT_EQ(entryOf(longExtra, "b"), Bytes(5000, 'b'));
}

TEST(ZipReader, EntriesThatOtherToolsLayOutStillOpen)
{
    // Empty entries (as folders are), each with a local header of its own,
    // and entries after a preamble with gaps between them, as a
    // self-extracting archive or an archive edited in place has them.
    const Bytes plain = zipOf({ { "folder/", {} }, { "folder/a", textBytes("a") }, { "empty", {} },
        { "other/", {} }, { "b", Bytes(3000, 'b') } });
    for (const char* name : { "folder/", "empty", "other/" })
        EXPECT_EQ(entryOf(plain, name), Bytes {}) << name;
    EXPECT_EQ(entryOf(plain, "folder/a"), textBytes("a"));

    // Every entry moved on by a preamble, and the last ones by a gap before them.
    const size_t count = 5, preamble = 100, gap = 7;
    const uint32_t last = field32(plain, centralHeader, 3, 42);
    Bytes moved(preamble, 'P');
    moved.insert(moved.end(), plain.begin(), plain.begin() + last);
    moved.insert(moved.end(), gap, 'G');
    moved.insert(moved.end(), plain.begin() + last, plain.end());
    for (size_t i = 0; i < count; ++i) {
        const uint32_t offset = field32(moved, centralHeader, i, 42);
        patch32(moved, centralHeader, i, 42, uint32_t(offset + preamble + (offset >= last ? gap : 0)));
    }
    patch32(moved, endRecord, 0, 16, uint32_t(field32(moved, endRecord, 0, 16) + preamble + gap));
    EXPECT_EQ(entryOf(moved, "folder/a"), textBytes("a"));
    EXPECT_EQ(entryOf(moved, "other/"), Bytes {});
    EXPECT_EQ(entryOf(moved, "b"), Bytes(3000, 'b'));
}

TEST(ZipReader, AProjectOfOverlappingPartsIsRefusedBeforeAnyIsInflated)
{
    // Each part's entry a whole PNG and a tail with its CRC-32 right, the
    // tails sharing a GiB of zeros: refused whole, by the editor, the preview
    // and the thumbnailer alike, from a file and from memory.
    const Bytes file = hostile::overlappingParts(64, 1024);
    ASSERT_LT(file.size(), 2 * hostile::MiB);
    const ProjectReadError unreadable { ProjectError::unreadable() };
    for (const PartThreads threads : { PartThreads::one, PartThreads::pool })
        EXPECT_EQ(Project::decoded(file, "", {}, threads).error(), unreadable) << int(threads);
    EXPECT_EQ(Project::decodedFirstPart(file, PixmoorPNG::Extent::firstFrame).error(), unreadable);
    const auto path = std::filesystem::path(testing::TempDir()) / "overlapping-parts.pixmoor";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    EXPECT_EQ(readDocumentFile(path).error(), DocumentFileError { ProjectError::unreadable() });
    EXPECT_EQ(readFirstDocument(path, PixmoorPNG::Extent::firstFrame).error(),
        DocumentFileError { ProjectError::unreadable() });
    std::filesystem::remove(path);

    // Each entry, inflated on its own, is what its records say: a whole PNG
    // and a tail that runs through the entries after it.
    const Bytes small = hostile::overlappingParts(3, 1);
    const Bytes png = hostile::smallDocumentPNG();
    for (size_t i = 0; i < 3; ++i) {
        const uint32_t offset = field32(small, centralHeader, i, 42);
        Bytes out(field32(small, centralHeader, i, 24) + 1);
        z_stream stream {};
        inflateInit2(&stream, -15);
        stream.next_in = const_cast<uint8_t*>(small.data()) + offset + 30 + small[offset + 26];
        stream.avail_in = uInt(small.size() - offset - 30 - small[offset + 26]);
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << i;
        out.resize(out.size() - stream.avail_out);
        inflateEnd(&stream);
        EXPECT_EQ(out.size(), field32(small, centralHeader, i, 24)) << i;
        EXPECT_EQ(crc32(0, out.data(), uInt(out.size())), field32(small, centralHeader, i, 16)) << i;
        EXPECT_TRUE(std::equal(png.begin(), png.end(), out.begin())) << i;
        EXPECT_GE(out.size(), hostile::MiB) << i;
    }
    MemorySource source(small);
    ASSERT_FALSE(ZipReader::open(source));
}

// What is written reads back the same, through one entry stream read in
// pieces of every size.
TEST(ZipReader, StreamsAnEntryInPiecesOfAnySize)
{
    Bytes content(700000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = uint8_t((i * 7) ^ (i >> 9));
    const Bytes archive = zipOf({ { "e", content } });
    MemorySource source(archive);
    auto reader = ZipReader::open(source);
    ASSERT_TRUE(reader);
    for (const size_t piece : { size_t(1), size_t(7), size_t(4096), size_t(1) << 20 }) {
        auto stream = reader->stream("e");
        ASSERT_TRUE(stream);
        Bytes read, buffer(piece);
        while (const size_t got = (*stream)->read(buffer))
            read.insert(read.end(), buffer.begin(), buffer.begin() + ptrdiff_t(got));
        EXPECT_FALSE((*stream)->failed());
        EXPECT_TRUE((*stream)->verified());
        EXPECT_EQ(read, content) << piece;
    }
}

// An archive as Python's zipfile writes one of `count` entries when the count
// fits 16 bits only as 0xFFFF: stored entries, the end record giving the
// directory's place and the count 0xFFFF (or `endCount`), no ZIP64 record.
// The first entries are `first`, then one-byte fillers. Built by hand: a
// deflate stream set up for each of 65,535 entries would take the writer long.
Bytes withClippedCount(std::vector<std::pair<std::string, Bytes>> first, size_t count, uint16_t endCount = 0xFFFF)
{
    for (size_t i = first.size(); i < count; ++i)
        first.emplace_back("filler/" + std::to_string(i), Bytes { uint8_t(i) });
    Bytes archive, directory;
    for (const auto& [name, content] : first) {
        const hostile::ZipRecord record { name, uint32_t(crc32(0, content.data(), uInt(content.size()))),
            content.size(), content.size(), archive.size(), 0 };
        hostile::putZipRecord(archive, record, false);
        hostile::putZipRecord(directory, record, true);
        archive.insert(archive.end(), content.begin(), content.end());
    }
    const uint64_t directoryStart = archive.size();
    archive.insert(archive.end(), directory.begin(), directory.end());
    hostile::putLE(archive, 0x06054b50, 4);
    hostile::putLE(archive, 0, 4); // disks
    hostile::putLE(archive, endCount, 2);
    hostile::putLE(archive, endCount, 2);
    hostile::putLE(archive, directory.size(), 4);
    hostile::putLE(archive, directoryStart, 4);
    hostile::putLE(archive, 0, 2);
    return archive;
}

TEST(ZipReader, ACountOfAllOnesWithNoZip64RecordIsTheDirectoryWalked)
{
    // Exactly 65,535 entries, as Python's zipfile writes them, holding a
    // project; and more than the count can say, which some writers clip to it.
    const Bytes png = hostile::smallDocumentPNG();
    const std::string manifest = R"({"format": 1, "parts": [{"file": "screens/a.png", "name": "A"}]})";
    for (const size_t count : { size_t(65535), size_t(70000) }) {
        const Bytes archive
            = withClippedCount({ { "screens/a.png", png }, { "project.json", textBytes(manifest) } }, count);
        MemorySource source(archive);
        const auto reader = ZipReader::open(source);
        ASSERT_TRUE(reader) << count;
        EXPECT_EQ(reader->entries().size(), count);
        EXPECT_EQ(entryOf(archive, "filler/" + std::to_string(count - 1)), Bytes { uint8_t(count - 1) });
        const auto project = Project::decoded(archive, "");
        ASSERT_TRUE(project) << count;
        EXPECT_EQ(project->parts().front().name, "A");
        EXPECT_TRUE(Project::decodedFirstPart(archive, PixmoorPNG::Extent::firstFrame));
    }
}

// The walk of a directory of exactly 65,535 entries, one walk a case (the
// project reads over them are the long test's above).
struct AllOnesWalk {
    const char* name;
    uint16_t endCount; // the end record's count of entries
    uint32_t shortenedBy; // bytes taken off the end record's size of the directory
    bool opens;
};

class DirectoryOfAllOnes : public testing::TestWithParam<AllOnesWalk> { };

TEST_P(DirectoryOfAllOnes, IsWalkedWithinItsSize)
{
    const AllOnesWalk& walk = GetParam();
    Bytes archive = withClippedCount({}, 65535, walk.endCount);
    const size_t sizeField = archive.size() - 22 + 12;
    uint32_t size = 0;
    std::memcpy(&size, archive.data() + sizeField, 4);
    size -= walk.shortenedBy;
    std::memcpy(archive.data() + sizeField, &size, 4);
    MemorySource source(archive);
    auto reader = ZipReader::open(source);
    if (!walk.opens) {
        ASSERT_FALSE(reader);
        EXPECT_EQ(reader.error().failure, ZipReader::Failure::notZip);
        return;
    }
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->entries().size(), 65535u);
    EXPECT_EQ(reader->entries().back().name, "filler/65534");
    EXPECT_EQ(reader->read("filler/65534", UINT64_MAX), Bytes { uint8_t(65534) });
}

INSTANTIATE_TEST_SUITE_P(Zip, DirectoryOfAllOnes,
    testing::Values(AllOnesWalk { "Walked", 0xFFFF, 0, true },
        // A count other than all ones must still be the directory's.
        AllOnesWalk { "AnotherCountIsTheDirectorys", 65534, 0, false },
        // A directory cut short by its size, inside its last record's name or
        // its fixed part, is damaged, not read past.
        AllOnesWalk { "CutInsideTheLastName", 0xFFFF, 1, false },
        AllOnesWalk { "CutInsideTheLastRecord", 0xFFFF, 20, false }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The manifest's bounds ---------------------------------------------------------

std::expected<Project, ProjectReadError> withManifest(const std::string& manifest, const Bytes& png)
{
    return Project::decoded(zipOf({ { "t", png }, { "project.json", textBytes(manifest) } }), "");
}

TEST(ProjectManifest, ATilePropertyHoldsAtMostAValueForEveryPatternAnyPartCanHave)
{
    const Bytes tiles = PixmoorPNG::encode(PixelDocument(TargetMode::tiles4), {}).value();
    const auto manifest = [](int64_t count) {
        std::string text = R"({"format": 1, "parts": [{"file": "t", "name": "T", "properties": [)"
                           R"({"choices": [], "kind": "number", "name": "p", "values": [5)";
        for (int64_t i = 1; i < count; ++i)
            text += ",1";
        return text + "]}]}]}";
    };
    // As many as setValue ever stores: written and read back.
    TileProperty full("p", TileProperty::Kind::number);
    full.values.assign(size_t(TileProperty::maxPatterns), 1);
    ProjectPart part;
    part.name = "T";
    part.document = PixelDocument(TargetMode::tiles4);
    part.properties = { full };
    const auto written = Project(part).encoded();
    ASSERT_TRUE(written);
    const auto read = Project::decoded(*written, "");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->parts()[0].properties[0].values.size(), size_t(TileProperty::maxPatterns));
    EXPECT_TRUE(withManifest(manifest(TileProperty::maxPatterns), tiles));
    // One more cannot be what the program wrote.
    EXPECT_EQ(withManifest(manifest(TileProperty::maxPatterns + 1), tiles).error(),
        ProjectReadError { ProjectError::unreadable() });
}

TEST(ProjectManifest, NestingIsBoundedWhereverJsonIsRead)
{
    const Bytes png = PixmoorPNG::encode(PixelDocument(TargetMode::sprites8), {}).value();
    const auto nested = [](int64_t depth) {
        // The root object is one level.
        return R"({"format": 1, "parts": [{"file": "t", "name": "P"}], "x": )" + std::string(size_t(depth - 1), '[')
            + std::string(size_t(depth - 1), ']') + "}";
    };
    EXPECT_TRUE(withManifest(nested(json::maxNesting), png));
    // One level more is refused naming the limit, not as damage.
    EXPECT_EQ(withManifest(nested(json::maxNesting + 1), png).error(),
        ProjectReadError { ProjectError::tooLarge(ProjectError::Limit::nesting, uint64_t(json::maxNesting)) });
    EXPECT_EQ(
        description(ProjectError::tooLarge(ProjectError::Limit::nesting, uint64_t(json::maxNesting))).find("damaged"),
        std::string::npos);
    const std::string deep = nested(json::maxNesting), deeper = nested(json::maxNesting + 1);
    EXPECT_TRUE(json::parse(deep));
    EXPECT_FALSE(json::parse(deeper));
    // Brackets inside strings are text.
    EXPECT_TRUE(json::parse("[\"" + std::string(1000, '[') + "\"]"));
}

} // namespace zip_reader_tests
