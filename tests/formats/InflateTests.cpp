#include "formats/streams/Inflate.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

// Image-like bytes: runs, repeats and some noise.
std::vector<uint8_t> sampleBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = (state & 7) == 0 ? uint8_t(state >> 24) : uint8_t(i / 300);
    }
    return bytes;
}

std::vector<uint8_t> zlibStream(const std::vector<uint8_t>& bytes, int level, int windowBits = 15)
{
    z_stream z {};
    deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&z, uLong(bytes.size())));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// Inflates `stream` cut into pieces of `pieceSize` bytes, into output areas of
// at most `areaSize` bytes, taking at most `limit` bytes.
std::optional<std::vector<uint8_t>> inflated(
    std::span<const uint8_t> stream, size_t pieceSize, size_t areaSize, size_t limit = SIZE_MAX)
{
    std::vector<std::span<const uint8_t>> pieces;
    for (size_t p = 0; p < stream.size(); p += pieceSize)
        pieces.push_back(stream.subspan(p, std::min(pieceSize, stream.size() - p)));
    std::vector<uint8_t> out;
    size_t produced = 0;
    const bool ok = Inflate::zlibStream(
        pieces,
        [&]() -> std::span<uint8_t> {
            if (produced == limit)
                return {};
            out.resize(produced + std::min(areaSize, limit - produced));
            return { out.data() + produced, out.size() - produced };
        },
        [&](size_t count) {
            produced += count;
            return true;
        });
    if (!ok)
        return std::nullopt;
    out.resize(produced);
    return out;
}

struct Shape {
    std::string name;
    size_t size;
    int level;
    int windowBits;
    size_t pieceSize;
    size_t areaSize;
};

class InflateShapes : public testing::TestWithParam<Shape> {};

} // namespace

TEST_P(InflateShapes, SameBytesAsTheOriginal)
{
    const Shape& s = GetParam();
    const auto bytes = sampleBytes(s.size);
    const auto stream = zlibStream(bytes, s.level, s.windowBits);
    const auto out = inflated(stream, s.pieceSize, s.areaSize);
    ASSERT_TRUE(out);
    EXPECT_TRUE(*out == bytes);
    // Exactly the bytes wanted is enough; one fewer wanted fails.
    EXPECT_TRUE(inflated(stream, s.pieceSize, s.areaSize, bytes.size()));
    if (!bytes.empty()) {
        EXPECT_FALSE(inflated(stream, s.pieceSize, s.areaSize, bytes.size() - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, InflateShapes,
    testing::Values(Shape { "empty", 0, 9, 15, 64, 64 }, Shape { "stored", 70000, 0, 15, 1 << 20, 4096 },
        Shape { "fast", 300000, 1, 15, 1 << 20, 1 << 20 }, Shape { "best", 300000, 9, 15, 1 << 20, 4097 },
        Shape { "bytePieces", 20000, 9, 15, 1, 333 }, Shape { "byteAreas", 20000, 6, 15, 7, 1 },
        Shape { "smallWindow", 100000, 9, 9, 1000, 65536 }),
    [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

TEST(Inflate, DamagedOrForeignStreamsFailAsWithZlib)
{
    const auto bytes = sampleBytes(50000);
    const auto good = zlibStream(bytes, 9);
    ASSERT_TRUE(inflated(good, 1 << 20, 4096));

    auto badChecksum = good;
    badChecksum.back() ^= 1;
    EXPECT_FALSE(inflated(badChecksum, 1 << 20, 4096));

    // Cut anywhere, also inside the checksum, the stream fails.
    for (const size_t cut : { size_t(0), size_t(1), size_t(2), good.size() / 2, good.size() - 4, good.size() - 1 })
        EXPECT_FALSE(inflated(std::span(good).first(cut), 1 << 20, 4096)) << cut;

    // The wrapper as zlib checks it: header check bits, method, window size,
    // no preset dictionary.
    auto badCheck = good;
    badCheck[1] ^= 1;
    EXPECT_FALSE(inflated(badCheck, 1 << 20, 4096));
    auto method = good;
    method[0] = 0x77; // method 7
    method[1] = uint8_t(31 - (0x77 * 256) % 31);
    EXPECT_FALSE(inflated(method, 1 << 20, 4096));
    auto window = good;
    window[0] = 0x88; // a 64 KiB window
    window[1] = uint8_t(31 - (0x88 * 256) % 31);
    EXPECT_FALSE(inflated(window, 1 << 20, 4096));
    auto dictionary = good;
    dictionary[1] = 0x20;
    dictionary[1] = uint8_t(dictionary[1] + (31 - (0x78 * 256 + dictionary[1]) % 31) % 31);
    ASSERT_EQ((0x78 * 256 + dictionary[1]) % 31, 0);
    EXPECT_FALSE(inflated(dictionary, 1 << 20, 4096));

    // A smaller window declared than the distances used: zlib does not hold
    // a stream to it, and neither does the inflater.
    auto smallWindow = good;
    smallWindow[0] = 0x08; // 256 bytes
    smallWindow[1] = uint8_t(smallWindow[1] & 0xE0);
    smallWindow[1] = uint8_t(smallWindow[1] + (31 - (0x08 * 256 + smallWindow[1]) % 31) % 31);
    const auto read = inflated(smallWindow, 1 << 20, 4096);
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == bytes);

    // Bytes after the end of the stream are not read.
    auto trailing = good;
    trailing.insert(trailing.end(), { 1, 2, 3 });
    EXPECT_TRUE(inflated(trailing, 1 << 20, 4096));

    // A sink that refuses stops the stream with a failure.
    const std::span<const uint8_t> pieces[] = { good };
    std::vector<uint8_t> area(4096);
    EXPECT_FALSE(Inflate::zlibStream(
        pieces, [&] { return std::span<uint8_t>(area); }, [](size_t) { return false; }));
}

TEST(Inflate, AFailedStreamHandsOnOnlyBytesItProduced)
{
    // One block of the fixed codes: 64 literal 'A's, then a match of 258
    // bytes from 100 back, before the stream's start, then literals enough
    // for the decoder to read ahead over.
    std::vector<uint8_t> damaged { 0x78, 0x01 };
    size_t bit = 0;
    const auto put = [&](uint32_t value, int count) { // low bit first
        for (int i = 0; i < count; ++i, ++bit) {
            if (bit % 8 == 0)
                damaged.push_back(0);
            damaged.back() |= uint8_t(((value >> i) & 1) << (bit % 8));
        }
    };
    const auto code = [&](uint32_t value, int count) { // high bit first
        for (int i = count - 1; i >= 0; --i)
            put(value >> i, 1);
    };
    put(1, 1); // the last block
    put(1, 2); // fixed codes
    for (int i = 0; i < 64; ++i)
        code(0x30 + 'A', 8);
    code(0xC5, 8); // length 258
    code(13, 5); // distance 97 + 3
    put(3, 5);
    for (int i = 0; i < 200; ++i)
        code(0x30 + 'B', 8);
    code(0, 7); // end of block
    damaged.resize(damaged.size() + 4); // a checksum never reached

    // As zlib reads it: the 64 'A's, then the distance is refused.
    std::vector<uint8_t> byZlib(1024);
    z_stream z {};
    inflateInit(&z);
    z.next_in = damaged.data();
    z.avail_in = uInt(damaged.size());
    z.next_out = byZlib.data();
    z.avail_out = uInt(byZlib.size());
    ASSERT_EQ(inflate(&z, Z_FINISH), Z_DATA_ERROR);
    byZlib.resize(byZlib.size() - z.avail_out);
    inflateEnd(&z);
    ASSERT_EQ(byZlib, std::vector<uint8_t>(64, 'A'));

    for (const size_t pieceSize : { size_t(1) << 20, size_t(7) })
        for (const size_t areaSize : { size_t(1) << 16, size_t(300) }) {
            // The thread's decoders are kept for the next: the last one held
            // a stream of 0xEE bytes.
            const std::vector<uint8_t> earlier(100000, 0xEE);
            ASSERT_TRUE(inflated(zlibStream(earlier, 6), 1 << 20, 1 << 16));
            std::vector<std::span<const uint8_t>> pieces;
            for (size_t p = 0; p < damaged.size(); p += pieceSize)
                pieces.push_back(std::span(damaged).subspan(p, std::min(pieceSize, damaged.size() - p)));
            std::vector<uint8_t> area(areaSize), handed;
            EXPECT_FALSE(Inflate::zlibStream(
                pieces, [&] { return std::span<uint8_t>(area); },
                [&](size_t count) {
                    handed.insert(handed.end(), area.begin(), area.begin() + ptrdiff_t(count));
                    return true;
                }));
            EXPECT_LE(handed.size(), byZlib.size()) << pieceSize << " " << areaSize;
            EXPECT_TRUE(std::equal(handed.begin(), handed.end(), byZlib.begin(),
                byZlib.begin() + ptrdiff_t(std::min(handed.size(), byZlib.size()))))
                << pieceSize << " " << areaSize;
        }
}

TEST(Inflate, ChunkChecksumIsZlibsCRC32)
{
    const auto body = sampleBytes(100003);
    const uint8_t type[] = { 'I', 'D', 'A', 'T' };
    for (const size_t length : { size_t(0), size_t(1), size_t(15), size_t(64), body.size() }) {
        const auto part = std::span(body).first(length);
        uLong expected = crc32_z(0, type, 4);
        if (length > 0)
            expected = crc32_z(expected, part.data(), part.size());
        EXPECT_EQ(PixmoorPNG::chunkCRC(type, part), uint32_t(expected)) << length;
    }
}
