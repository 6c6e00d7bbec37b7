#include "formats/zip/ZipReader.hpp"
#include "formats/streams/ByteOutput.hpp"
#include "formats/zip/ZipStreamWriter.hpp"
#include "formats/HostileFiles.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <string>

using namespace pixmoor;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes streamedArchive(const std::vector<std::pair<std::string, Bytes>>& entries,
    ZipStreamWriter::Compression compression = ZipStreamWriter::Compression::best)
{
    Bytes archive;
    ZipStreamWriter writer(appendingTo(archive));
    for (const auto& [path, content] : entries) {
        EXPECT_TRUE(writer.begin(path, compression)) << path;
        // In uneven steps, as the document writer hands them over.
        size_t at = 0, step = 7;
        while (at < content.size()) {
            const size_t n = std::min(step, content.size() - at);
            EXPECT_TRUE(writer.write(std::span(content).subspan(at, n)));
            at += n;
            step = step * 5 + 3;
        }
        EXPECT_EQ(writer.entryBytes(), content.size());
        EXPECT_TRUE(writer.end()) << path;
    }
    EXPECT_TRUE(writer.finish());
    return archive;
}

// What another ZIP reader (Python's zipfile, which checks every entry's CRC)
// makes of the archive: one line per entry, "name size crc method", in order;
// empty when it refuses the archive.
std::string otherReaderSees(const Bytes& archive)
{
    const auto path = std::filesystem::temp_directory_path()
        / ("pixmoor-zip-" + std::to_string(::getpid()) + "-" + std::to_string(archive.size()) + ".zip");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    const std::string command = "/usr/bin/python3 -c \"import sys, zipfile\n"
                                "z = zipfile.ZipFile(sys.argv[1])\n"
                                "assert z.testzip() is None\n"
                                "for i in z.infolist(): print(i.filename, i.file_size, i.CRC, i.compress_type)\" '"
        + path.string() + "' 2>/dev/null";
    std::string seen;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, pipe))
            seen += line;
        if (::pclose(pipe) != 0)
            seen.clear();
    }
    std::filesystem::remove(path);
    return seen;
}

// The line otherReaderSees() gives for an entry, deflated.
std::string entryLine(const std::string& name, const Bytes& content)
{
    return name + " " + std::to_string(content.size()) + " "
        + std::to_string(uint32_t(crc32(0, content.data(), uInt(content.size())))) + " 8\n";
}

Bytes readEntry(const Bytes& archive, const std::string& path, uint64_t limit = UINT64_MAX)
{
    auto read = hostile::entryOf(archive, path, limit);
    EXPECT_TRUE(read.has_value()) << path;
    return read.value_or(Bytes {});
}

Bytes noiseBytes(size_t size)
{
    Bytes bytes(size);
    std::mt19937 rng(7);
    for (auto& b : bytes)
        b = uint8_t(rng());
    return bytes;
}

TEST(ZipStreamWriter, EntriesReadBackWithAnotherReaderInOrder)
{
    Bytes picture(3 << 20);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i % 251 < 200 ? i / 4096 : i * 7);
    const std::vector<std::pair<std::string, Bytes>> entries {
        { "screens/Big ★.png", picture },
        { "empty.json", {} },
        { "one", { 42 } },
        { "noise/bytes.bin", noiseBytes((1 << 20) + 17) },
        { "project.json", Bytes(1000, '{') },
    };
    const Bytes archive = streamedArchive(entries);

    // Another reader sees the entries, their names, order, sizes and CRCs.
    std::string expected;
    for (const auto& [path, content] : entries)
        expected += entryLine(path, content);
    EXPECT_EQ(otherReaderSees(archive), expected);

    // The project's own reader takes every entry, CRC checked.
    for (const auto& [path, content] : entries)
        EXPECT_EQ(readEntry(archive, path), content) << path;
}

// The highest level on each piece: the entries are as small as one deflate
// stream at level 9 makes them, give or take a few bytes a piece.
TEST(ZipStreamWriter, EntriesAreDeflatedAtTheHighestLevel)
{
    Bytes text;
    for (int i = 0; text.size() < (2 << 20); ++i) {
        const std::string line = "{\"tile\": " + std::to_string(i % 977) + ", \"flags\": [1, 0, 1]},\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    const Bytes archive = streamedArchive({ { "maps/level.json", text } });
    Bytes single(compressBound(uLong(text.size())));
    uLongf length = single.size();
    ASSERT_EQ(compress2(single.data(), &length, text.data(), uLong(text.size()), 9), Z_OK);
    EXPECT_LE(double(archive.size()), double(length) * 1.01 + 200);
}

uint16_t little16(const Bytes& bytes, size_t at)
{
    return uint16_t(bytes.at(at) | bytes.at(at + 1) << 8);
}

// The general purpose flags of an archive's only entry: in its local header,
// and in its central directory record.
std::pair<uint16_t, uint16_t> entryFlags(const Bytes& archive)
{
    const uint8_t central[4] = { 0x50, 0x4B, 0x01, 0x02 };
    const auto record = std::search(archive.begin(), archive.end(), std::begin(central), std::end(central));
    if (record == archive.end())
        return { 0, 0 };
    return { little16(archive, 6), little16(archive, size_t(record - archive.begin()) + 8) };
}

// Bytes that are compressed already, as a PNG's image data is: zlib's stream
// of a picture, as long as asked.
Bytes compressedBytes(size_t size)
{
    Bytes picture(size * 8);
    std::mt19937 rng(5);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = rng() % 13 == 0 ? uint8_t(rng()) : uint8_t((i / 5 + i / 3000) % 48);
    Bytes stream(compressBound(uLong(picture.size())));
    uLongf length = stream.size();
    EXPECT_EQ(compress2(stream.data(), &length, picture.data(), uLong(picture.size()), 1), Z_OK);
    EXPECT_GE(length, size);
    stream.resize(size);
    return stream;
}

// Content of the sizes around the point where a quick entry stops being
// deflated at the highest level (1 MiB).
class ZipStreamQuick : public testing::TestWithParam<size_t> { };

TEST_P(ZipStreamQuick, EntriesReadBackAsSmallAsAtTheHighestLevel)
{
    const size_t size = GetParam();
    const Bytes content = size < 4096 ? Bytes(size, 'x') : compressedBytes(size);
    const std::vector<std::pair<std::string, Bytes>> entries { { "screens/Part.png", content } };
    const Bytes quick = streamedArchive(entries, ZipStreamWriter::Compression::quick);
    const Bytes best = streamedArchive(entries);

    // Another reader takes the entry, CRC checked, and so does the project's own.
    EXPECT_EQ(otherReaderSees(quick), entryLine("screens/Part.png", content));
    EXPECT_EQ(readEntry(quick, "screens/Part.png"), content);

    // Marked deflated at the normal level (a quick entry may be either), a
    // best one at the highest, in both headers alike.
    EXPECT_EQ(entryFlags(quick), std::make_pair(uint16_t(0x0808), uint16_t(0x0808)));
    EXPECT_EQ(entryFlags(best), std::make_pair(uint16_t(0x080A), uint16_t(0x080A)));
    // A streamed best entry is deflated in pieces of 128 KiB, each ending in
    // a few bytes of its own; a quick one held whole up to the threshold is
    // one piece at the same level.
    const double pieceBytes = 16.0 * double(size / (size_t(128) << 10) + 1);
    if (size <= (size_t(1) << 20))
        EXPECT_NEAR(double(quick.size()), double(best.size()), pieceBytes); // at the highest level all the same
    else
        EXPECT_LE(double(quick.size()), double(best.size()) * 1.01);

    // Stored blocks where the quick pass gains less than an eighth: still a
    // deflated entry to every reader, marked as a quick one, and no larger than
    // the content and five bytes a block of at most 64 KiB.
    const Bytes stored = streamedArchive(entries, ZipStreamWriter::Compression::quickOrStored);
    EXPECT_EQ(otherReaderSees(stored), entryLine("screens/Part.png", content));
    EXPECT_EQ(readEntry(stored, "screens/Part.png"), content);
    EXPECT_EQ(entryFlags(stored), std::make_pair(uint16_t(0x0808), uint16_t(0x0808)));
    if (size <= (size_t(1) << 20))
        EXPECT_EQ(stored.size(), quick.size());
    else
        EXPECT_LE(stored.size(), content.size() + content.size() / 8192 + 512);
}

INSTANTIATE_TEST_SUITE_P(AroundTheThreshold, ZipStreamQuick,
    testing::Values(size_t(0), size_t(1), size_t(3000), size_t(1) << 20, (size_t(1) << 20) + 1,
        (size_t(2) << 20) + 17));

TEST(ZipStreamWriter, RefusesWhatNoReaderCouldTellApart)
{
    Bytes archive;
    ZipStreamWriter writer(appendingTo(archive));
    EXPECT_FALSE(writer.begin(std::string_view("a\0b", 3)));
    EXPECT_FALSE(writer.write(Bytes { 1 })); // no entry open
    EXPECT_TRUE(writer.begin("a"));
    EXPECT_FALSE(writer.begin("b")); // "a" still open
    EXPECT_TRUE(writer.end());
    EXPECT_FALSE(writer.add("a", Bytes { 1 })); // present already
    EXPECT_TRUE(writer.finish());
    EXPECT_FALSE(writer.add("c", Bytes { 1 }));
    EXPECT_EQ(readEntry(archive, "a", 10), Bytes {});
}

TEST(ZipStreamWriter, OutputFailureFailsTheWriter)
{
    int calls = 0;
    ZipStreamWriter writer([&calls](std::span<const uint8_t>) { return ++calls < 2; });
    EXPECT_TRUE(writer.begin("a"));
    const Bytes content = noiseBytes(5 << 20);
    writer.write(content);
    EXPECT_FALSE(writer.end());
    EXPECT_FALSE(writer.finish());
}

} // namespace
