/*
 * Walks PNG chunk streams built in memory and checks what a chunk reader yields, which fault it
 * ends with and how many bytes it has consumed. One helper drives the reader from start to end and
 * records the outcome, so a test just varies the bytes, the checksum switch, the known length and
 * the limit. Streams come whole or one byte at a time, because results must not depend on how
 * reads are split.
 */
#include "formats/png/PixmoorPNGChunks.hpp"
#include "formats/png/PngChunkReader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pixmoor;

namespace {

using Fault = PngChunkReader::Fault;

// Chunks are written in the order given, and nothing checks that they form a meaningful PNG, so
// bodies can be arbitrary bytes.
std::vector<uint8_t> pngOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks)
{
    std::vector<uint8_t> bytes(PngChunkReader::signature.begin(), PngChunkReader::signature.end());
    for (const auto& [type, body] : chunks)
        PixmoorPNG::appendChunk(type, body, bytes);
    return bytes;
}

// A stream that hands out at most one byte a read, as a slow entry may.
class TrickleStream final : public ByteStream {
public:
    explicit TrickleStream(std::span<const uint8_t> bytes)
        : m_inner(bytes)
    {
    }
    // The min keeps an empty request empty: taking the first 1 element of an empty span would be
    // undefined behaviour.
    size_t read(std::span<uint8_t> out) override { return m_inner.read(out.first(std::min<size_t>(out.size(), 1))); }

private:
    SpanStream m_inner;
};

// The refused name is set just for a pastLimit fault. When start() fails, types stays empty and
// consumed stays 0.
struct Walked {
    std::vector<std::string> types;
    std::vector<uint8_t> firstBody;
    Fault fault = Fault::none;
    std::string refused;
    uint64_t consumed = 0;
};

// The limit is set before start(), and the fault is read after next() stops yielding, because the
// end of the chunks and a failure both end the loop. UINT64_MAX for available stands for a length
// not known in advance.
Walked walk(ByteStream& in, bool verify, uint64_t available = UINT64_MAX, uint64_t limit = UINT64_MAX)
{
    Walked walked;
    PngChunkReader reader(in, verify, available);
    reader.setLimit(limit);
    if (!reader.start()) {
        walked.fault = reader.fault();
        return walked;
    }
    while (auto header = reader.next()) {
        walked.types.emplace_back(header->name());
        // Reads the first chunk's body alone; later ones are left for next() to pass over, so both
        // paths are used in one walk. A failed read leaves an empty body.
        if (walked.types.size() == 1)
            walked.firstBody = reader.wholeBody(1024).value_or(std::vector<uint8_t> {});
    }
    walked.fault = reader.fault();
    if (walked.fault == Fault::pastLimit)
        walked.refused = reader.refused().name();
    walked.consumed = reader.consumed();
    return walked;
}

} // namespace

TEST(PngChunkReader, WalksChunksWhetherBodiesAreReadOrPassedOver)
{
    const auto bytes = pngOf({ { "IHDR", { 1, 2, 3 } }, { "IDAT", std::vector<uint8_t>(70000, 9) }, { "IEND", {} } });
    for (bool verify : { true, false }) {
        SpanStream whole(bytes);
        const Walked a = walk(whole, verify, bytes.size());
        EXPECT_EQ(a.types, (std::vector<std::string> { "IHDR", "IDAT", "IEND" }));
        EXPECT_EQ(a.firstBody, (std::vector<uint8_t> { 1, 2, 3 }));
        EXPECT_EQ(a.fault, Fault::none);
        TrickleStream trickle(bytes);
        EXPECT_EQ(walk(trickle, verify).types, a.types);
    }
}

TEST(PngChunkReader, RefusesWhatCannotBeAChunk)
{
    const auto good = pngOf({ { "IHDR", { 1, 2, 3 } }, { "tEXt", { 'a', 0, 'b' } } });
    auto badCrc = good;
    badCrc.back() ^= 1;
    auto badType = good;
    // The 8-byte signature and the 4-byte length come before the first type, so this replaces its
    // first letter with a digit.
    badType[8 + 4] = '1';
    auto hugeLength = good;
    hugeLength[8] = 0x80; // past 2^31 - 1
    // A 1 × 1 header, then a text chunk that says it holds 2 GB.
    auto promised = pngOf({ { "IHDR", std::vector<uint8_t>(13) } });
    // The length 0x77359400 is 2,000,000,000, which is below PNG's maximum. The chunk is thus well
    // formed but has three bytes of body, and the fault is truncated and not damaged.
    for (uint8_t b : std::initializer_list<uint8_t> { 0x77, 0x35, 0x94, 0x00, 'z', 'T', 'X', 't', 'k', 0, 0 })
        promised.push_back(b);
    // Nine bytes are more than a signature needs, so the mismatch decides and not a short read.
    const auto notPng = std::vector<uint8_t> { 'G', 'I', 'F', '8', '9', 'a', 0, 0, 0 };
    auto cut = good;
    cut.resize(cut.size() - 2);

    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        bool verify;
        // Whether the reader is told the stream's size. If not, it can find a missing body just by
        // running out of bytes.
        bool known;
        Fault fault;
    };
    const Case cases[] = {
        { "CRC", badCrc, true, true, Fault::damaged },
        { "type", badType, false, true, Fault::damaged },
        { "length past PNG's limit", hugeLength, false, false, Fault::damaged },
        { "length past the file, known", promised, false, true, Fault::truncated },
        { "length past the file, streamed", promised, false, false, Fault::truncated },
        { "not a PNG", notPng, true, true, Fault::notPNG },
        { "cut inside the CRC", cut, true, false, Fault::truncated },
    };
    for (const Case& c : cases) {
        SpanStream in(c.bytes);
        EXPECT_EQ(walk(in, c.verify, c.known ? c.bytes.size() : UINT64_MAX).fault, c.fault) << c.name;
    }
    SpanStream unchecked(badCrc);
    // The same wrong checksum passes when verification is off, while the bad type above is refused
    // even then.
    EXPECT_EQ(walk(unchecked, false).fault, Fault::none);
}

TEST(PngChunkReader, RefusesAChunkThatWouldEndPastTheLimitAtItsHeader)
{
    // 8 + 25 + 112 + 12 = 157 bytes: the signature, a header, 100 bytes of
    // text, IEND.
    const auto bytes = pngOf({ { "IHDR", std::vector<uint8_t>(13) }, { "tEXt", std::vector<uint8_t>(100, 'a') },
        { "IEND", {} } });
    ASSERT_EQ(bytes.size(), 157u);
    struct Case {
        uint64_t limit;
        std::vector<std::string> types; // the chunks walked
        const char* refused; // the chunk refused, or none
    };
    // The chunks end at 33, 145 and 157. One may end exactly at the limit: 145 admits tEXt and 144
    // refuses it. Even a limit of 0 lets the signature and the first header be read, so IHDR can
    // be named.
    const Case cases[] = {
        { UINT64_MAX, { "IHDR", "tEXt", "IEND" }, "" },
        { 157, { "IHDR", "tEXt", "IEND" }, "" },
        { 156, { "IHDR", "tEXt" }, "IEND" },
        { 145, { "IHDR", "tEXt" }, "IEND" },
        { 144, { "IHDR" }, "tEXt" },
        { 33, { "IHDR" }, "tEXt" },
        { 32, {}, "IHDR" },
        { 0, {}, "IHDR" },
    };
    for (const Case& c : cases)
        for (bool verify : { true, false })
            for (bool trickle : { false, true }) {
                SpanStream whole(bytes);
                TrickleStream slow(bytes);
                // The two stream types are siblings, so the conditional needs one side cast to
                // their common base.
                ByteStream& in = trickle ? static_cast<ByteStream&>(slow) : whole;
                const Walked walked = walk(in, verify, trickle ? UINT64_MAX : bytes.size(), c.limit);
                const std::string name = std::to_string(c.limit) + (verify ? " verified" : "") + (trickle ? " trickled" : "");
                EXPECT_EQ(walked.types, c.types) << name;
                EXPECT_EQ(walked.refused, c.refused) << name;
                EXPECT_EQ(walked.fault, *c.refused ? Fault::pastLimit : Fault::none) << name;
                // Nothing of a refused chunk's body is read: only its header.
                if (*c.refused) {
                    // Adds up the signature and the accepted chunks; the refused header's length
                    // and type add 8 more. For a limit of 144 that is 8 + 25 + 8 = 41.
                    uint64_t end = 8;
                    for (size_t i = 0; i < c.types.size(); ++i)
                        end += i == 0 ? 25 : 112;
                    EXPECT_EQ(walked.consumed, end + 8) << name;
                }
            }
}
