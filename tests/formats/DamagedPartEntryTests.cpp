// A part whose archive entry is damaged is named, wherever the damage lies:
// the entry's CRC-32 and length decide before the PNG reader's own verdict,
// also where the PNG fails first (a byte of its last chunk changed, or a bit
// of a deflated entry that makes the PNG's first bytes inflate as others),
// however far the entry inflates within what a part's PNG may hold, on one
// thread and on every core.

#include "formats/HostileFiles.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/project/Project.hpp"
#include "formats/streams/ByteOrder.hpp"
#include "formats/zip/ZipFormat.hpp"
#include "formats/zip/ZipReader.hpp"

#include "BlankParts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// A part of 16 blank next320 frames of 4096 × 4096, as the program writes
// it: its PNG of some 260 KB, its image data deflated already, shrinks a
// hundredfold and more again in its entry.
ProjectPart blankAnimationPart()
{
    ProjectPart part = support::part("Big", TargetMode::next320, 4096, 4096);
    while (part.document.asset().frames.size() < 16)
        part.document.addFrame(true);
    return part;
}

// The part's index in the file that holds it beside small parts of noise.
constexpr int bigPart = 1;

const Bytes& blankAnimationFile()
{
    static const Bytes bytes = [] {
        std::vector<ProjectPart> parts;
        for (int i = 0; i < 4; ++i)
            parts.push_back(i == bigPart ? blankAnimationPart() : noisePart(i));
        return Project::fromParts(std::move(parts)).value().encoded({}, PartThreads::one).value();
    }();
    return bytes;
}

// The project a case damages.
enum class Made : uint8_t {
    noise, // honestFile()
    blankAnimation, // blankAnimationFile()
};

const Bytes& fileOf(Made made)
{
    return made == Made::noise ? honestFile() : blankAnimationFile();
}

std::string partName(Made made, int part)
{
    return made == Made::blankAnimation && part == bigPart ? "Big" : "Part " + std::to_string(part);
}

// Where a part's entry lies in the file.
struct EntryPlace {
    size_t data = 0; // its first compressed byte
    size_t compressed = 0;
    size_t central = 0; // its central directory record
};

// The place of the entry of the part named `name`: its PNG, in the folder of
// its kind.
EntryPlace placeOf(const Bytes& file, const std::string& name)
{
    MemorySource source(file);
    auto archive = ZipReader::open(source);
    EXPECT_TRUE(archive.has_value());
    if (!archive)
        return {};
    const std::string tail = "/" + name + ".png";
    const auto found = std::ranges::find_if(
        archive->entries(), [&](const ZipReader::Entry& entry) { return entry.name.ends_with(tail); });
    EXPECT_NE(found, archive->entries().end()) << name;
    if (found == archive->entries().end())
        return {};
    const ZipReader::Entry* entry = &*found;
    const std::string& path = entry->name;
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
    // The byte `at` of the entry's compressed data, its `bits` flipped.
    dataByte,
    secondToLastByte,
    lastByte,
    centralCrc, // the CRC-32 the central directory records
    descriptorCrc, // the CRC-32 of the descriptor after the data
};

struct EntryDamage {
    int part = 0;
    Where where = Where::firstByte;
    size_t at = 0;
    uint8_t bits = 0x01;
};

void damage(Bytes& file, Made made, const EntryDamage& what)
{
    const EntryPlace place = placeOf(file, partName(made, what.part));
    ASSERT_GT(place.compressed, 2u);
    switch (what.where) {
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
    case Where::dataByte:
        ASSERT_LT(what.at, place.compressed);
        file.at(place.data + what.at) ^= what.bits;
        break;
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
    std::vector<EntryDamage> damaged;
    Made made = Made::noise;
};

// Bits of the blank animation's entry that, flipped, make its PNG fail before
// its end, more than 64 KiB of it: its first bytes inflate as others (no PNG
// signature), or a chunk's length inflates as one past what the PNG may hold.
// As the entry's CRC-32 decides only once the rest of the entry is inflated,
// each stands for damage whose part is named only when the entry is checked
// however far it inflates.
const EntryDamage noSignature { bigPart, Where::dataByte, 107, 0x10 };
const EntryDamage longHeader { bigPart, Where::dataByte, 117, 0x10 };
const EntryDamage longChunk { bigPart, Where::dataByte, 156, 0x01 };
const EntryDamage longImageData { bigPart, Where::dataByte, 1186, 0x08 };

// The blank animation's entry as it inflates up to where it fails, with one of
// those bits flipped: at most `most` bytes of it.
Bytes inflatedAsFarAsItGoes(const EntryDamage& flipped, size_t most)
{
    Bytes file = blankAnimationFile();
    damage(file, Made::blankAnimation, flipped);
    const EntryPlace place = placeOf(file, "Big");
    Bytes out(most);
    z_stream stream {};
    inflateInit2(&stream, -15);
    stream.next_in = file.data() + place.data;
    stream.avail_in = uInt(place.compressed);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    while (stream.avail_out > 0 && inflate(&stream, Z_NO_FLUSH) == Z_OK) { }
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    return out;
}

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
        const EntryPlace place = placeOf(honestFile(), partName(Made::noise, part));
        EXPECT_GT(place.compressed, size_t(sideOf(part) * sideOf(part)));
        EXPECT_EQ(honestFile().at(place.data + storedBlockHeader + 1), 'P');
    }
}

TEST(DamagedPartEntry, TheBlankAnimationShrinksFarAndItsDamagedBitsFailItsPNGFirst)
{
    ASSERT_TRUE(Project::decoded(blankAnimationFile(), "ignored", {}, PartThreads::one).has_value());
    MemorySource source(blankAnimationFile());
    auto archive = ZipReader::open(source);
    ASSERT_TRUE(archive);
    const ZipReader::Entry* entry = archive->find("screens/Big.png");
    ASSERT_NE(entry, nullptr);
    EXPECT_GT(entry->size, 100 * entry->compressedSize);
    // Each bit flipped fails the PNG reader on what its entry inflates to,
    // with more than 64 KiB of the entry after it.
    for (const EntryDamage& damaged : { noSignature, longHeader, longChunk, longImageData }) {
        const Bytes inflated = inflatedAsFarAsItGoes(damaged, size_t(entry->size) + 1);
        EXPECT_FALSE(PixmoorPNG::decode(inflated).has_value()) << damaged.at;
        EXPECT_GT(inflated.size(), 64u * 1024) << damaged.at;
    }
    EXPECT_EQ(PixmoorPNG::decode(inflatedAsFarAsItGoes(noSignature, 4096)).error().kind,
        PixmoorPNG::DecodingError::Kind::notPNG);
}

TEST_P(DamagedPartEntry, NamesTheFirstDamagedPart)
{
    const Made made = GetParam().made;
    Bytes file = fileOf(made);
    for (const EntryDamage& damaged : GetParam().damaged)
        damage(file, made, damaged);
    const ProjectReadError expected { ProjectError::missingPart(partName(made, GetParam().damaged.front().part)) };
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
        DamageCase { "TwoPartsTheSmallOneFirst", { { 36, Where::secondToLastByte }, { 37, Where::pngSignature } } },
        // A part of blank frames that shrinks far in its entry, damaged
        // where the PNG fails first, or where the entry fails first.
        DamageCase { "BlankAnimationNoSignature", { noSignature }, Made::blankAnimation },
        DamageCase { "BlankAnimationLongHeader", { longHeader }, Made::blankAnimation },
        DamageCase { "BlankAnimationLongChunk", { longChunk }, Made::blankAnimation },
        DamageCase { "BlankAnimationLongImageData", { longImageData }, Made::blankAnimation },
        DamageCase { "BlankAnimationFirstByte", { { bigPart, Where::firstByte } }, Made::blankAnimation },
        DamageCase { "BlankAnimationMiddle", { { bigPart, Where::middle } }, Made::blankAnimation },
        DamageCase { "BlankAnimationLastByte", { { bigPart, Where::lastByte } }, Made::blankAnimation },
        DamageCase { "BlankAnimationCentralCrc", { { bigPart, Where::centralCrc } }, Made::blankAnimation },
        DamageCase { "BlankAnimationDescriptorCrc", { { bigPart, Where::descriptorCrc } }, Made::blankAnimation },
        DamageCase { "BlankAnimationThenASmallPart", { noSignature, { 2, Where::firstByte } }, Made::blankAnimation },
        DamageCase {
            "ASmallPartThenTheBlankAnimation", { { 0, Where::lastByte }, longImageData }, Made::blankAnimation }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedPartEntry, NamesThePartWhereOnlyTheFirstPartIsRead)
{
    // The thumbnailer's and the preview's read of a project's first part.
    Bytes file = Project(noisePart(37)).encoded({}, PartThreads::one).value();
    for (const Where where : { Where::pngSignature, Where::secondToLastByte, Where::lastByte }) {
        Bytes damaged = file;
        damage(damaged, Made::noise, { 37, where });
        const ProjectReadError expected { ProjectError::missingPart("Part 37") };
        EXPECT_EQ(Project::decodedFirstPart(damaged, PixmoorPNG::Extent::document).error(), expected) << int(where);
        EXPECT_EQ(Project::decoded(damaged, "ignored").error(), expected) << int(where);
    }
    const Bytes big = Project(blankAnimationPart()).encoded({}, PartThreads::one).value();
    for (const EntryDamage& where : { noSignature, longImageData, EntryDamage { bigPart, Where::lastByte } }) {
        Bytes damaged = big;
        damage(damaged, Made::blankAnimation, where);
        const ProjectReadError expected { ProjectError::missingPart("Big") };
        EXPECT_EQ(Project::decodedFirstPart(damaged, PixmoorPNG::Extent::document).error(), expected) << where.at;
        EXPECT_EQ(Project::decoded(damaged, "ignored").error(), expected) << where.at;
    }
}

TEST(DamagedPartEntry, IsReadOnAsFarAsAPartsPNGHoldsWithinTheDocumentsLimit)
{
    // An entry is read on to its end as far as what a part's PNG holds under
    // the documents' limit; one that says it inflates past that is no part the
    // program wrote, and names its part before any of it is inflated. Under
    // a limit of 1 MiB, that is some 36 MiB.
    ProjectFileLimits limits;
    limits.documents = hostile::MiB;
    const uint64_t bound = PixmoorPNG::fileBound(limits.documents);
    ASSERT_LT(bound, 64 * hostile::MiB);
    const uint64_t within = (bound - hostile::smallDocumentPNG().size()) / hostile::MiB * hostile::MiB;
    const uint64_t past = (bound / hostile::MiB + 1) * hostile::MiB;
    const ProjectReadError named { ProjectError::missingPart("A") };
    for (const PartThreads threads : { PartThreads::one, PartThreads::pool }) {
        EXPECT_EQ(Project::decoded(hostile::damagedPngThenZeros(within), "ignored", limits, threads).error(), named);
        EXPECT_EQ(Project::decoded(hostile::damagedPngThenZeros(past), "ignored", limits, threads).error(), named);
        // Under the editor's limit, the same entry is read to its end.
        EXPECT_EQ(Project::decoded(hostile::damagedPngThenZeros(past), "ignored", {}, threads).error(), named);
    }
    EXPECT_EQ(
        Project::decodedFirstPart(hostile::damagedPngThenZeros(within), PixmoorPNG::Extent::document, limits).error(),
        named);
    EXPECT_EQ(
        Project::decodedFirstPart(hostile::damagedPngThenZeros(past), PixmoorPNG::Extent::document, limits).error(),
        named);
}

namespace {

// A project of one part "A": the smallest document's PNG, whole, then a tail
// of `count` times `unit` in its entry, whose CRC-32 is right or wrong.
struct TailCase {
    const char* name;
    uint64_t unit = 0;
    uint64_t count = 1;
    bool crcRight = true;
};

void PrintTo(const TailCase& tail, std::ostream* out)
{
    *out << tail.name;
}

Bytes pngThenTail(const TailCase& tail)
{
    Bytes file = hostile::entryWithRepeats(hostile::smallDocumentPNG(), Bytes(tail.unit, 'x'), tail.count);
    if (!tail.crcRight)
        hostile::wrongFirstEntryCrc(file);
    return file;
}

class TailAfterAWholePng : public testing::TestWithParam<TailCase> { };

} // namespace

TEST_P(TailAfterAWholePng, IsCheckedToTheEntrysEnd)
{
    // Bytes after IEND, which the program never writes, are read to the
    // entry's end, by the editor and by the preview's read of the whole first
    // part alike: an entry whose CRC-32 is wrong names the part however long
    // its tail, and one whose CRC-32 is right opens as its PNG.
    const TailCase& tail = GetParam();
    const Bytes file = pngThenTail(tail);
    const PixelDocument expected = PixmoorPNG::decode(hostile::smallDocumentPNG())->document;
    const ProjectReadError named { ProjectError::missingPart("A") };
    for (const PartThreads threads : { PartThreads::one, PartThreads::pool }) {
        const auto read = Project::decoded(file, "ignored", {}, threads);
        if (tail.crcRight) {
            ASSERT_TRUE(read.has_value()) << int(threads);
            EXPECT_EQ(read->parts()[0].document, expected);
        } else {
            ASSERT_FALSE(read.has_value()) << int(threads);
            EXPECT_EQ(read.error(), named);
        }
    }
    const auto first = Project::decodedFirstPart(file, PixmoorPNG::Extent::document);
    if (tail.crcRight) {
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->document, expected);
    } else {
        ASSERT_FALSE(first.has_value());
        EXPECT_EQ(first.error(), named);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TailAfterAWholePng,
    testing::Values(TailCase { "OneByte", 1 }, TailCase { "OneByteCrcWrong", 1, 1, false },
        TailCase { "JustUnder64KiB", 64 * 1024 - 1 }, TailCase { "JustUnder64KiBCrcWrong", 64 * 1024 - 1, 1, false },
        TailCase { "JustOver64KiB", 64 * 1024 + 1 }, TailCase { "JustOver64KiBCrcWrong", 64 * 1024 + 1, 1, false },
        TailCase { "SixtyFourMiB", hostile::MiB, 64 }, TailCase { "SixtyFourMiBCrcWrong", hostile::MiB, 64, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TailAfterAWholePng, IsReadOnAsFarAsAPartsPNGHoldsWithinTheDocumentsLimit)
{
    // An entry up to what a part's PNG holds under the documents' limit is
    // read to its end: it opens when its CRC-32 is right, and names its part
    // when not. One byte more, and no part the program writes holds it: it
    // names its part whatever its CRC-32, before any of it is inflated (so
    // that a wrong one is not let through unchecked). Under the editor's
    // limit the same entries are read to their end.
    ProjectFileLimits limits;
    limits.documents = hostile::MiB;
    const uint64_t bound = PixmoorPNG::fileBound(limits.documents);
    const Bytes png = hostile::smallDocumentPNG();
    const auto entryOf = [&](uint64_t size, bool crcRight) {
        const uint64_t tail = size - png.size();
        Bytes file
            = hostile::entryWithRepeats(png, Bytes(hostile::MiB, 'x'), tail / hostile::MiB, Bytes(tail % hostile::MiB, 'x'));
        if (!crcRight)
            hostile::wrongFirstEntryCrc(file);
        return file;
    };
    const ProjectReadError named { ProjectError::missingPart("A") };
    struct Case {
        uint64_t size;
        bool crcRight;
        bool opens; // under the limit of 1 MiB
    };
    for (const Case c : { Case { bound, true, true }, Case { bound, false, false }, Case { bound + 1, true, false },
             Case { bound + 1, false, false } }) {
        const Bytes file = entryOf(c.size, c.crcRight);
        const std::string which = std::to_string(c.size - bound) + (c.crcRight ? " past, CRC right" : " past, CRC wrong");
        for (const PartThreads threads : { PartThreads::one, PartThreads::pool }) {
            const auto read = Project::decoded(file, "ignored", limits, threads);
            EXPECT_EQ(read.has_value(), c.opens) << which;
            if (!c.opens && !read) {
                EXPECT_EQ(read.error(), named) << which;
            }
            EXPECT_EQ(Project::decoded(file, "ignored", {}, threads).has_value(), c.crcRight) << which;
        }
        const auto first = Project::decodedFirstPart(file, PixmoorPNG::Extent::document, limits);
        EXPECT_EQ(first.has_value(), c.opens) << which;
        if (!c.opens && !first) {
            EXPECT_EQ(first.error(), named) << which;
        }
    }
}

TEST(TailAfterAWholePng, OfEntriesTooLargeToCopyIsCheckedOnThePoolInThePartsOrder)
{
    // Entries of more than 4 MiB in the file are decoded on the reading
    // thread, straight from the file; their tails after the PNG are checked
    // on the workers, beside the other parts. The part named is the first
    // damaged one in the parts' order, as on one thread, whichever tail is
    // checked first, from memory and from a file.
    Bytes noise(hostile::MiB);
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (uint8_t& byte : noise) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = uint8_t(state);
    }
    // Six parts, each a PNG then 5 MiB of noise (that does not shrink).
    const Bytes honest = hostile::partsWithTails(6, noise, 5);
    {
        MemorySource source(honest);
        const auto archive = ZipReader::open(source);
        ASSERT_TRUE(archive);
        EXPECT_GT(archive->find("screens/P3.png")->compressedSize, 5 * hostile::MiB);
    }
    // The editor's read of a file: on the pool, each tail through a source
    // of its own over the file.
    const auto path = std::filesystem::path(testing::TempDir()) / "long-tails.pixmoor";
    const auto fromFile = [&](const Bytes& file) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return readDocumentFile(path, "ignored");
    };
    const auto read = fromFile(honest);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->parts().size(), 6u);
    EXPECT_EQ(read->parts()[5].name, "P5");
    for (const PartThreads threads : { PartThreads::one, PartThreads::pool })
        EXPECT_TRUE(Project::decoded(honest, "ignored", {}, threads)) << int(threads);
    for (const std::vector<int>& damaged : { std::vector { 0 }, { 5 }, { 2, 4 }, { 4, 1 }, { 1, 2, 3, 4, 5 } }) {
        Bytes file = honest;
        for (const int part : damaged)
            hostile::wrongEntryCrc(file, "screens/P" + std::to_string(part) + ".png");
        const ProjectError expected = ProjectError::missingPart("P" + std::to_string(*std::ranges::min_element(damaged)));
        for (int run = 0; run < 3; ++run) {
            const auto failed = fromFile(file);
            ASSERT_FALSE(failed);
            EXPECT_EQ(failed.error(), DocumentFileError { expected }) << "run " << run;
            for (const PartThreads threads : { PartThreads::one, PartThreads::pool }) {
                const auto decoded = Project::decoded(file, "ignored", {}, threads);
                ASSERT_FALSE(decoded) << int(threads);
                EXPECT_EQ(decoded.error(), ProjectReadError { expected }) << int(threads) << " run " << run;
            }
        }
    }
    std::filesystem::remove(path);
}
