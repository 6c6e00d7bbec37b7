#include "formats/streams/ParallelDeflate.hpp"
#include "formats/streams/ByteOutput.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <thread>

using namespace pixmoor;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t testPiece = 40000; // more than deflate's window

// `striped`: pieces of noise and of zeros in turn (testPiece each, shifted by
// half a piece), as a document whose frames are partly blank compresses.
enum class Content : uint8_t { zeros, picture, noise, striped };

std::string contentName(Content content)
{
    switch (content) {
    case Content::zeros: return "zeros";
    case Content::picture: return "picture";
    case Content::noise: return "noise";
    case Content::striped: return "striped";
    }
    return {};
}

// Bytes that compress as the named kind of data does.
Bytes contentBytes(Content content, size_t size)
{
    Bytes bytes(size);
    std::mt19937 rng(uint32_t(size) * 31 + uint32_t(content));
    for (size_t i = 0; i < size; ++i) {
        if (content == Content::noise || (content == Content::striped && (i + testPiece / 2) / testPiece % 2 == 0))
            bytes[i] = uint8_t(rng());
        else if (content == Content::picture)
            bytes[i] = rng() % 11 == 0 ? uint8_t(rng()) : uint8_t((i / 7 + i / 1000) % 40);
    }
    return bytes;
}

// Inflates with plain zlib (windowBits 15: zlib wrapper, -15: raw deflate),
// feeding the stream in small steps; throws unless it ends exactly at its end.
Bytes inflatedWithZlib(const Bytes& stream, int windowBits)
{
    z_stream z {};
    if (inflateInit2(&z, windowBits) != Z_OK)
        throw std::runtime_error("inflateInit2");
    Bytes out;
    uint8_t buffer[7000];
    size_t at = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const size_t step = std::min<size_t>(stream.size() - at, 5000);
        z.next_in = const_cast<Bytef*>(stream.data() + at);
        z.avail_in = uInt(step);
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        at += step - z.avail_in;
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (status == Z_BUF_ERROR && step == 0)
            break; // no input left and nothing more to give
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            inflateEnd(&z);
            throw std::runtime_error("inflate failed: " + std::to_string(status));
        }
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        throw std::runtime_error("stream ended early");
    if (at != stream.size())
        throw std::runtime_error("bytes after the stream");
    return out;
}

// Writes the input in uneven steps, as writers do.
Bytes deflatedInSteps(const Bytes& input, const ParallelDeflate::Settings& settings, uint32_t* crc = nullptr)
{
    Bytes out;
    ParallelDeflate deflater(appendingTo(out), settings);
    size_t at = 0, step = 1;
    while (at < input.size()) {
        const size_t n = std::min(step, input.size() - at);
        EXPECT_TRUE(deflater.write(std::span(input).subspan(at, n)));
        at += n;
        step = step * 3 + 1;
    }
    EXPECT_TRUE(deflater.finish());
    EXPECT_EQ(deflater.bytesIn(), input.size());
    EXPECT_EQ(deflater.bytesOut(), out.size());
    if (crc)
        *crc = deflater.crc32();
    return out;
}

struct Case {
    size_t size;
    Content content;
    unsigned threads;
    ParallelDeflate::Encoder encoder = ParallelDeflate::Encoder::zlib;
    int level = 9;
    bool storeUnlessShrunk = false;
};

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    return std::to_string(c.size) + "_" + contentName(c.content) + "_" + std::to_string(c.threads) + "threads_"
        + (c.encoder == ParallelDeflate::Encoder::isal ? "isal" : "zlib") + std::to_string(c.level)
        + (c.storeUnlessShrunk ? "_storedUnlessShrunk" : "");
}

ParallelDeflate::Settings caseSettings(const Case& c, ParallelDeflate::Wrapper wrapper)
{
    ParallelDeflate::Settings settings;
    settings.wrapper = wrapper;
    settings.encoder = c.encoder;
    settings.level = c.level;
    settings.pieceSize = testPiece;
    settings.threads = c.threads;
    settings.storeUnlessShrunk = c.storeUnlessShrunk;
    return settings;
}

class ParallelDeflateSizes : public testing::TestWithParam<Case> { };

TEST_P(ParallelDeflateSizes, ZlibStreamInflatesToTheInput)
{
    const Case c = GetParam();
    const Bytes input = contentBytes(c.content, c.size);
    const Bytes stream = deflatedInSteps(input, caseSettings(c, ParallelDeflate::Wrapper::zlib));
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(stream[0], 0x78);
    // The header compress2 writes at level 9; ISA-L's levels count as fast.
    const uint8_t flags = c.encoder == ParallelDeflate::Encoder::zlib ? 0xDA : c.level == 0 ? 0x01 : 0x5E;
    EXPECT_EQ(stream[1], flags);
    EXPECT_EQ(inflatedWithZlib(stream, 15), input);
    // uncompress agrees, and so does the Adler-32 trailer zlib checks.
    Bytes again(input.size() + 1);
    uLongf length = again.size();
    ASSERT_EQ(uncompress(again.data(), &length, stream.data(), uLong(stream.size())), Z_OK);
    again.resize(length);
    EXPECT_EQ(again, input);
}

TEST_P(ParallelDeflateSizes, RawStreamInflatesToTheInputWithItsCRC)
{
    const Case c = GetParam();
    const Bytes input = contentBytes(c.content, c.size);
    uint32_t crc = 0;
    const Bytes stream = deflatedInSteps(input, caseSettings(c, ParallelDeflate::Wrapper::raw), &crc);
    EXPECT_EQ(inflatedWithZlib(stream, -15), input);
    EXPECT_EQ(crc, uint32_t(::crc32(0, input.data(), uInt(input.size()))));
}

INSTANTIATE_TEST_SUITE_P(AroundPieces, ParallelDeflateSizes,
    testing::Values(Case { 0, Content::picture, 4 }, Case { 1, Content::picture, 4 },
        Case { testPiece - 1, Content::picture, 4 }, Case { testPiece, Content::picture, 4 },
        Case { testPiece + 1, Content::picture, 4 }, Case { testPiece * 7 + 123, Content::picture, 4 },
        Case { testPiece * 7 + 123, Content::picture, 1 }, Case { testPiece * 7 + 123, Content::zeros, 3 },
        Case { testPiece * 5, Content::noise, 3 }, Case { testPiece * 40, Content::picture, 2 }),
    caseName);

using Encoder = ParallelDeflate::Encoder;

// ISA-L at each of its levels, its pieces joined as zlib's are; at level 0
// noise grows by a quarter, past the room first given for a piece.
INSTANTIATE_TEST_SUITE_P(IsalAroundPieces, ParallelDeflateSizes,
    testing::Values(Case { 0, Content::picture, 4, Encoder::isal, 1 }, Case { 1, Content::picture, 4, Encoder::isal, 3 },
        Case { testPiece, Content::picture, 4, Encoder::isal, 2 },
        Case { testPiece + 1, Content::picture, 4, Encoder::isal, 1 },
        Case { testPiece * 7 + 123, Content::picture, 4, Encoder::isal, 0 },
        Case { testPiece * 7 + 123, Content::picture, 4, Encoder::isal, 3 },
        Case { testPiece * 7 + 123, Content::picture, 1, Encoder::isal, 1 },
        Case { testPiece * 7 + 123, Content::zeros, 3, Encoder::isal, 3 },
        Case { testPiece * 5, Content::noise, 3, Encoder::isal, 0 },
        Case { testPiece * 5, Content::noise, 3, Encoder::isal, 1 },
        Case { testPiece * 40, Content::picture, 2, Encoder::isal, 2 }),
    caseName);

// Pieces the encoder shrinks by less than an eighth as stored blocks, the
// others coded, in one stream: the first piece, the last, the only one and
// pieces of nothing, stored and not.
INSTANTIATE_TEST_SUITE_P(StoredUnlessShrunk, ParallelDeflateSizes,
    testing::Values(Case { 0, Content::noise, 4, Encoder::isal, 1, true }, Case { 1, Content::noise, 4, Encoder::isal, 1, true },
        Case { testPiece, Content::noise, 4, Encoder::isal, 1, true },
        Case { testPiece + 1, Content::noise, 4, Encoder::isal, 1, true },
        Case { testPiece * 7 + 123, Content::striped, 4, Encoder::isal, 1, true },
        Case { testPiece * 7 + 123, Content::striped, 1, Encoder::zlib, 9, true },
        Case { testPiece * 5, Content::zeros, 3, Encoder::isal, 1, true },
        Case { testPiece * 5, Content::picture, 3, Encoder::isal, 1, true }),
    caseName);

// The bytes of `size` input bytes in pieces of `piece`, each as stored blocks
// of at most 65535 bytes and five bytes of header.
size_t storedSize(size_t size, size_t piece)
{
    size_t blocks = 0;
    for (size_t at = 0; at < size; at += piece)
        blocks += (std::min(piece, size - at) + 65534) / 65535;
    return size + blocks * 5;
}

struct StoredCase {
    size_t piece;
    size_t size;
};

class ParallelDeflateStored : public testing::TestWithParam<StoredCase> { };

// Noise, and a stream deflated already, go out as stored blocks: their size
// and five bytes a block of at most 65535; zeros shrink as the encoder shrinks
// them; input of noise and zeros in stripes narrower than a piece is the two
// side by side, close to noise's share of it. Pieces of half a MiB or more
// are judged by a sample of them first, and where it says they shrink, by the
// pass over the whole, as smaller pieces are.
TEST_P(ParallelDeflateStored, StoresWhatItCannotShrinkByAnEighthAndCodesTheRest)
{
    const StoredCase c = GetParam();
    ParallelDeflate::Settings settings;
    settings.wrapper = ParallelDeflate::Wrapper::raw;
    settings.encoder = ParallelDeflate::Encoder::isal;
    settings.level = 1;
    settings.pieceSize = c.piece;
    settings.threads = 3;
    auto deflated = [&](const Bytes& input, bool storeUnlessShrunk) {
        settings.storeUnlessShrunk = storeUnlessShrunk;
        const Bytes stream = deflatedInSteps(input, settings);
        EXPECT_EQ(inflatedWithZlib(stream, -15), input);
        return stream.size();
    };
    const Bytes noise = contentBytes(Content::noise, c.size);
    EXPECT_EQ(deflated(noise, true), storedSize(c.size, c.piece));
    EXPECT_GE(deflated(noise, false), c.size); // coded, no smaller
    const Bytes png = *ParallelDeflate::zlibStream(contentBytes(Content::picture, c.size * 4));
    ASSERT_GT(png.size(), c.piece * 2);
    EXPECT_EQ(deflated(png, true), storedSize(png.size(), c.piece));
    const Bytes zeros = contentBytes(Content::zeros, c.size);
    EXPECT_EQ(deflated(zeros, true), deflated(zeros, false));
    EXPECT_LT(deflated(zeros, true), c.size / 100);
    const size_t striped = deflated(contentBytes(Content::striped, c.size), true);
    EXPECT_GT(striped, c.size / 2);
    EXPECT_LT(striped, c.size / 2 + c.size / 10);
}

INSTANTIATE_TEST_SUITE_P(Pieces, ParallelDeflateStored,
    testing::Values(StoredCase { 100000, 600000 }, StoredCase { size_t(512) << 10, (size_t(512) << 12) + 777 },
        StoredCase { size_t(1) << 20, (size_t(1) << 22) + 777 },
        StoredCase { (size_t(1) << 20) + 12345, ((size_t(1) << 20) + 12345) * 4 + 777 }),
    [](const testing::TestParamInfo<StoredCase>& info) { return "piece" + std::to_string(info.param.piece); });

// Pieces smaller than deflate's window take their dictionary from several
// pieces before them.
TEST(ParallelDeflate, PiecesSmallerThanTheWindow)
{
    const Bytes input = contentBytes(Content::picture, 100000);
    for (const auto encoder : { ParallelDeflate::Encoder::zlib, ParallelDeflate::Encoder::isal })
        for (const size_t piece : { size_t(1), size_t(1000), size_t(32767), size_t(32768) }) {
            ParallelDeflate::Settings settings;
            settings.encoder = encoder;
            settings.pieceSize = piece;
            settings.threads = 3;
            const Bytes part(input.begin(), input.begin() + (piece == 1 ? 3000 : 100000));
            EXPECT_EQ(inflatedWithZlib(deflatedInSteps(part, settings), 15), part) << piece;
        }
}

// Matches reach back over the cuts: a stream of pieces is within 1 % of
// zlib's single stream at the same level, plus a few bytes a piece.
TEST(ParallelDeflate, SizeStaysCloseToOneStream)
{
    for (const Content content : { Content::picture, Content::zeros, Content::noise }) {
        const Bytes input = contentBytes(content, size_t(2) << 20);
        ParallelDeflate::Settings settings;
        settings.pieceSize = size_t(256) << 10;
        const Bytes parallel = deflatedInSteps(input, settings);
        Bytes single(compressBound(uLong(input.size())));
        uLongf length = single.size();
        ASSERT_EQ(compress2(single.data(), &length, input.data(), uLong(input.size()), 9), Z_OK);
        // Each piece ends its last block and adds a flush marker: some 20
        // bytes, which only count for data that compresses a thousandfold.
        const double pieces = double(input.size() / settings.pieceSize);
        EXPECT_LE(double(parallel.size()), double(length) * 1.01 + 32 * pieces) << contentName(content);
        EXPECT_EQ(inflatedWithZlib(parallel, 15), input);
    }
}

// ISA-L's pieces reach back over the cuts too: within 1 % of its own single
// stream, where pieces that started afresh would be half as large again.
TEST(ParallelDeflate, IsalPiecesStayCloseToOneStream)
{
    Bytes input(size_t(2) << 20);
    std::mt19937 rng(11);
    // Rows of 20000 bytes that repeat the row before with a little noise: the
    // matches lie one row back, across most cuts between pieces of 25000.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = i < 20000 || rng() % 16 == 0 ? uint8_t(rng()) : input[i - 20000];
    for (const int level : { 1, 3 }) {
        ParallelDeflate::Settings settings;
        settings.encoder = ParallelDeflate::Encoder::isal;
        settings.level = level;
        settings.threads = 1;
        settings.pieceSize = size_t(64) << 20;
        const Bytes single = deflatedInSteps(input, settings);
        settings.threads = 4;
        settings.pieceSize = 25000;
        const Bytes parallel = deflatedInSteps(input, settings);
        const double pieces = double(input.size() / settings.pieceSize);
        EXPECT_LE(double(parallel.size()), double(single.size()) * 1.01 + 32 * pieces) << level;
        EXPECT_EQ(inflatedWithZlib(parallel, 15), input);
    }
}

// The pieces are compressed alike on any thread: the stream is the same
// bytes whether the writing thread compresses them all, the pool's workers do,
// or two streams share the workers side by side, each fed from a thread of its
// own.
TEST(ParallelDeflate, SameBytesOnAnyThreadsAndBesideAnotherStream)
{
    const Bytes input = contentBytes(Content::picture, testPiece * 9 + 123);
    for (const auto encoder : { ParallelDeflate::Encoder::zlib, ParallelDeflate::Encoder::isal }) {
        ParallelDeflate::Settings settings;
        settings.encoder = encoder;
        settings.level = encoder == ParallelDeflate::Encoder::isal ? 1 : 9;
        settings.pieceSize = testPiece;
        settings.threads = 1;
        const Bytes alone = deflatedInSteps(input, settings);
        EXPECT_EQ(inflatedWithZlib(alone, 15), input);
        for (const unsigned threads : { 0u, 2u, 5u }) {
            settings.threads = threads;
            EXPECT_EQ(deflatedInSteps(input, settings), alone) << threads << " threads";
        }
        settings.threads = 0;
        Bytes first, second;
        {
            std::jthread one([&] { first = deflatedInSteps(input, settings); });
            std::jthread other([&] { second = deflatedInSteps(input, settings); });
        }
        EXPECT_EQ(first, alone);
        EXPECT_EQ(second, alone);
    }
}

// A refusing output stops the stream, and the failure is reported.
TEST(ParallelDeflate, OutputFailureStops)
{
    const Bytes input = contentBytes(Content::noise, testPiece * 6);
    int calls = 0;
    ParallelDeflate::Settings settings;
    settings.pieceSize = testPiece;
    settings.threads = 2;
    ParallelDeflate deflater([&calls](std::span<const uint8_t>) { return ++calls < 3; }, settings);
    deflater.write(input);
    EXPECT_FALSE(deflater.finish());
    EXPECT_FALSE(deflater.write(input));
    EXPECT_EQ(calls, 3);
}

TEST(ParallelDeflate, WholeBufferHelper)
{
    const Bytes input = contentBytes(Content::picture, 300000);
    auto stream = ParallelDeflate::zlibStream(input);
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(inflatedWithZlib(*stream, 15), input);
}

} // namespace
