#pragma once

#include "formats/streams/ByteStream.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pixmoor {

// The one walker of PNG chunks: the document reader, the project reader and
// picture import all follow a PNG's chunks through it. It reads the signature,
// then one chunk at a time: its header, then as much of its body as the caller
// wants (the rest is passed over when the next chunk is asked for), then its
// CRC, which is checked when `verifyCRC` is set. A chunk's length is checked
// against the bytes the stream still holds, where the caller knows them,
// before anything reads its body; PNG's own limit of 2^31 - 1 bytes a chunk
// always holds, and so does a total the caller may set (setLimit()). Nothing
// is allocated but what the caller asks for.
class PngChunkReader {
public:
    static constexpr std::array<uint8_t, 8> signature { 137, 80, 78, 71, 13, 10, 26, 10 };
    static constexpr uint32_t longestChunk = 0x7FFFFFFF;

    enum class Fault : uint8_t {
        none,
        // The first eight bytes are not PNG's signature.
        notPNG,
        // The bytes end inside a chunk, or a chunk's length passes what the
        // stream holds.
        truncated,
        // A length past PNG's limit, a type that is not four letters, or a
        // CRC that does not match.
        damaged,
        // The stream itself failed (ByteStream::failed()).
        streamFailed,
        // A chunk would end past the limit set (setLimit()): refused at its
        // header, which refused() gives.
        pastLimit,
    };

    struct Header {
        uint32_t length = 0;
        std::array<char, 4> type {};

        std::string_view name() const { return { type.data(), type.size() }; }
        bool is(std::string_view other) const { return name() == other; }
    };

    // `available`: how many bytes the stream holds from here, where known (a
    // file or bytes in memory), so that a chunk longer than the rest is
    // refused at its header.
    explicit PngChunkReader(ByteStream& in, bool verifyCRC = true, uint64_t available = UINT64_MAX);

    // The most bytes the PNG may take from the stream, the signature
    // included: a chunk whose end (its CRC) would pass it is refused at its
    // header (pastLimit), before its body is read. Applies from the next
    // header on.
    void setLimit(uint64_t bytes) { m_limit = bytes; }
    uint64_t limit() const { return m_limit; }

    // Reads and checks the signature; false (notPNG or truncated) otherwise.
    bool start();
    // The header of the next chunk, after finishing the current one (the rest
    // of its body passed over, its CRC read and checked). None when the
    // bytes end cleanly between chunks (nothing more at all), or on a fault.
    std::optional<Header> next();
    // Finishes the current chunk (the rest of its body passed over, its CRC
    // read and checked) and reads nothing beyond it: how IEND is left. False
    // on a fault.
    bool finishChunk();
    // Up to `out.size()` of the current chunk's body bytes not read yet;
    // fewer only at the body's end or on a fault.
    size_t body(std::span<uint8_t> out);
    // The whole rest of the current body, when it holds at most `limit` bytes
    // (none otherwise, or on a fault: a longer body is left unread).
    std::optional<std::vector<uint8_t>> wholeBody(uint64_t limit);
    // The current body's bytes not read yet.
    uint64_t remaining() const { return m_remaining; }
    // Bytes taken from the stream so far, the signature included.
    uint64_t consumed() const { return m_consumed; }
    // After a truncated fault: how many bytes the stream held from the start
    // of the chunk it ends in (fewer than a chunk's 12 bytes of header and
    // CRC when it ends before any chunk could).
    uint64_t leftAtLastChunk() const { return m_leftAtChunk; }
    Fault fault() const { return m_fault; }
    // The header a pastLimit fault refused.
    const Header& refused() const { return m_refused; }

private:
    bool fail(Fault fault);

    ByteStream& m_in;
    bool m_verify;
    uint64_t m_available;
    uint64_t m_limit = UINT64_MAX;
    uint64_t m_consumed = 0;
    uint64_t m_chunkStart = 0;
    uint64_t m_leftAtChunk = 0;
    uint64_t m_remaining = 0;
    bool m_inChunk = false;
    uint32_t m_crc = 0;
    Fault m_fault = Fault::none;
    Header m_refused;
};

} // namespace pixmoor
