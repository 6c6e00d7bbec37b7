// A part whose archive entry is damaged is named, wherever the damage lies:
// the entry's CRC-32 and length decide before the PNG reader's own verdict,
// also where the PNG fails first (a byte of its last chunk changed), on one
// thread and on every core.

#include "formats/png/PixmoorPNG.hpp"
#include "formats/project/Project.hpp"
#include "formats/streams/ByteOrder.hpp"
#include "formats/zip/ZipFormat.hpp"
#include "formats/zip/ZipReader.hpp"

#include "BlankParts.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

using Bytes = std::vector<uint8_t>;

// Parts small enough to be read into memory and decoded on the workers.
constexpr int partCount = 200;

// A part of 8-bit sprites of noise, different for every part. Parts 37 and
// 137 hold a MiB, read in many pieces: their PNG does not shrink, so that
// their entries hold it in stored blocks, as a drawn part's mostly is. The
// others hold 2 KiB, in entries the writer codes (their headers and palette
// shrink).
int sideOf(int index)
{
    return index % 100 == 37 ? 1024 : 48;
}

ProjectPart noisePart(int index)
{
    const int side = sideOf(index);
    ProjectPart part = support::part("Part " + std::to_string(index), TargetMode::sprites8, side, side);
    uint64_t state = 0x9E3779B97F4A7C15u + uint64_t(index) * 0x2545F4914F6CDD1Du;
    std::span<uint8_t> pixels { part.document.frame().pixels.mutableData(), size_t(side) * size_t(side) };
    for (uint8_t& pixel : pixels) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        pixel = uint8_t(state);
    }
    return part;
}

const Bytes& honestFile()
{
    static const Bytes bytes = [] {
        std::vector<ProjectPart> parts;
        for (int i = 0; i < partCount; ++i)
            parts.push_back(noisePart(i));
        return Project::fromParts(std::move(parts)).value().encoded({}, PartThreads::one).value();
    }();
    return bytes;
}

// Where a part's entry lies in the file.
struct EntryPlace {
    size_t data = 0; // its first compressed byte
    size_t compressed = 0;
    size_t central = 0; // its central directory record
};

EntryPlace placeOf(const Bytes& file, int part)
{
    MemorySource source(file);
    auto archive = ZipReader::open(source);
    EXPECT_TRUE(archive.has_value());
    const std::string path = "sprites/Part " + std::to_string(part) + ".png";
    const ZipReader::Entry* entry = archive ? archive->find(path) : nullptr;
    EXPECT_NE(entry, nullptr) << path;
    if (!entry)
        return {};
    EntryPlace place;
    const uint8_t* local = file.data() + entry->headerOffset;
    place.data = size_t(entry->headerOffset) + 30 + readUInt16LE(local + 26) + readUInt16LE(local + 28);
    place.compressed = size_t(entry->compressedSize);
    for (size_t at = 0; at + 46 + path.size() <= file.size(); ++at)
        if (readUInt32LE(file.data() + at) == zip_records::centralRecordSignature
            && readUInt16LE(file.data() + at + 28) == path.size()
            && std::memcmp(file.data() + at + 46, path.data(), path.size()) == 0)
            place.central = at;
    EXPECT_NE(place.central, 0u) << path;
    return place;
}

// A stored block's header, before the bytes it stores.
constexpr size_t storedBlockHeader = 5;
// The PNG's signature and its first chunk's length, before that chunk's type.
constexpr size_t pngHeaderTypeAt = 12;

enum class Where : uint8_t {
    firstByte, // the first byte of the entry's compressed data
    // In a large part's first stored block, which the PNG reader refuses at
    // once: the PNG's signature, and the type of its header chunk.
    pngSignature,
    pngHeader,
    middle,
    secondToLastByte,
    lastByte,
    centralCrc, // the CRC-32 the central directory records
    descriptorCrc, // the CRC-32 of the descriptor after the data
};

void damage(Bytes& file, int part, Where where)
{
    const EntryPlace place = placeOf(file, part);
    ASSERT_GT(place.compressed, 2u);
    switch (where) {
    case Where::firstByte: file.at(place.data) ^= 0x01; break;
    case Where::pngSignature:
        ASSERT_EQ(file.at(place.data + storedBlockHeader + 1), 'P');
        file.at(place.data + storedBlockHeader + 1) ^= 0x01;
        break;
    case Where::pngHeader:
        ASSERT_EQ(file.at(place.data + storedBlockHeader + 1), 'P');
        // No letter: the PNG reader stops there.
        file.at(place.data + storedBlockHeader + pngHeaderTypeAt) ^= 0x80;
        break;
    case Where::middle: file.at(place.data + place.compressed / 2) ^= 0x01; break;
    case Where::secondToLastByte: file.at(place.data + place.compressed - 2) ^= 0x01; break;
    case Where::lastByte: file.at(place.data + place.compressed - 1) ^= 0x01; break;
    case Where::centralCrc: file.at(place.central + 16) ^= 0x01; break;
    case Where::descriptorCrc:
        ASSERT_EQ(readUInt32LE(file.data() + place.data + place.compressed), zip_records::dataDescriptorSignature);
        file.at(place.data + place.compressed + 4) ^= 0x01;
        break;
    }
}

struct DamageCase {
    const char* name;
    // The parts damaged and where, the first named.
    std::vector<std::pair<int, Where>> damaged;
};

void PrintTo(const DamageCase& damage, std::ostream* out)
{
    *out << damage.name;
}

class DamagedPartEntry : public testing::TestWithParam<DamageCase> { };

} // namespace

TEST(DamagedPartEntry, TheHonestFileOpensWithItsEntriesInStoredBlocks)
{
    ASSERT_TRUE(Project::decoded(honestFile(), "ignored", {}, PartThreads::one).has_value());
    // The damage below lands in the large PNGs' bytes themselves, not in a
    // code that inflating alone would refuse: their entries store them.
    for (const int part : { 37, 137 }) {
        const EntryPlace place = placeOf(honestFile(), part);
        EXPECT_GT(place.compressed, size_t(sideOf(part) * sideOf(part)));
        EXPECT_EQ(honestFile().at(place.data + storedBlockHeader + 1), 'P');
    }
}

TEST_P(DamagedPartEntry, NamesTheFirstDamagedPart)
{
    Bytes file = honestFile();
    for (const auto& [part, where] : GetParam().damaged)
        damage(file, part, where);
    const ProjectReadError expected { ProjectError::missingPart(
        "Part " + std::to_string(GetParam().damaged.front().first)) };
    const auto single = Project::decoded(file, "ignored", {}, PartThreads::one);
    ASSERT_FALSE(single.has_value());
    EXPECT_EQ(single.error(), expected);
    for (int run = 0; run < 8; ++run) {
        const auto pooled = Project::decoded(file, "ignored", {}, PartThreads::pool);
        ASSERT_FALSE(pooled.has_value());
        ASSERT_EQ(pooled.error(), expected) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedPartEntry,
    testing::Values(DamageCase { "FirstByte", { { 137, Where::firstByte } } },
        // Found by the PNG reader at the entry's start, a MiB before its end.
        DamageCase { "PngSignature", { { 137, Where::pngSignature } } },
        DamageCase { "PngHeader", { { 137, Where::pngHeader } } }, DamageCase { "Middle", { { 137, Where::middle } } },
        DamageCase { "SecondToLastByte", { { 137, Where::secondToLastByte } } },
        DamageCase { "LastByte", { { 137, Where::lastByte } } },
        DamageCase { "CentralCrc", { { 137, Where::centralCrc } } },
        DamageCase { "DescriptorCrc", { { 137, Where::descriptorCrc } } },
        // Two damaged parts, the later one's damage found sooner in its entry.
        DamageCase {
            "TwoPartsNearTheirEndsThenAtTheStart", { { 137, Where::secondToLastByte }, { 150, Where::firstByte } } },
        DamageCase { "TwoPartsTheLastPart", { { 3, Where::lastByte }, { partCount - 1, Where::middle } } },
        DamageCase { "TwoPartsTheLargeOneFirst", { { 37, Where::pngSignature }, { 40, Where::firstByte } } },
        DamageCase { "TwoPartsTheSmallOneFirst", { { 36, Where::secondToLastByte }, { 37, Where::pngSignature } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedPartEntry, NamesThePartWhereOnlyTheFirstPartIsRead)
{
    // The thumbnailer's and the preview's read of a project's first part.
    Bytes file = Project(noisePart(37)).encoded({}, PartThreads::one).value();
    for (const Where where : { Where::pngSignature, Where::secondToLastByte, Where::lastByte }) {
        Bytes damaged = file;
        damage(damaged, 37, where);
        const ProjectReadError expected { ProjectError::missingPart("Part 37") };
        EXPECT_EQ(Project::decodedFirstPart(damaged, PixmoorPNG::Extent::document).error(), expected) << int(where);
        EXPECT_EQ(Project::decoded(damaged, "ignored").error(), expected) << int(where);
    }
}
