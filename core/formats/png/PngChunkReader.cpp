/*
 * Walks a PNG's chunks over a byte stream, keeping a running count of the bytes taken, the body
 * bytes left and the CRC so far. start() must come first; next() then closes the open chunk
 * through finishChunk() and opens the one after it, whose bytes body() and wholeBody() hand out.
 * The first fault sticks: fail() leaves no chunk open, so from then on body() gives 0 and next()
 * gives none without reading.
 */
#include "formats/png/PngChunkReader.hpp"

#include "formats/streams/ByteOrder.hpp"

#include <isa-l/crc.h>

#include <algorithm>

namespace pixmoor {

namespace {

// Empty input returns the running value untouched, so a null data pointer is not passed on.
uint32_t chunkCrc(uint32_t crc, std::span<const uint8_t> bytes)
{
    // ISA-L's CRC-32 is zlib's (same polynomial, same chaining).
    return bytes.empty() ? crc : crc32_gzip_refl(crc, bytes.data(), bytes.size());
}

bool isLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

PngChunkReader::PngChunkReader(ByteStream& in, bool verifyCRC, uint64_t available)
    : m_in(in)
    , m_verify(verifyCRC)
    , m_available(available)
{
}

// Keeps the first fault, so a later one cannot hide the cause, and a failed stream outranks the
// fault named by the caller. For a chunk starting at byte 60 and cut off at 68, the bytes left are
// 8, or 40 when the stream was said to hold 100.
bool PngChunkReader::fail(Fault fault)
{
    if (m_fault == Fault::none) {
        m_fault = m_in.failed() ? Fault::streamFailed : fault;
        // Where the stream's size is known it says what was left; otherwise
        // the stream has been read to its end.
        if (m_fault == Fault::truncated)
            m_leftAtChunk = (m_available != UINT64_MAX ? std::max(m_available, m_consumed) : m_consumed) - m_chunkStart;
    }
    m_inChunk = false;
    m_remaining = 0;
    return false;
}

bool PngChunkReader::start()
{
    std::array<uint8_t, 8> head {};
    const size_t got = readUpTo(m_in, head);
    m_consumed += got;
    // A short read counts as truncated only while it agrees with the signature: 137, 80 is
    // truncated, 137, 81 is not a PNG.
    if (got < head.size())
        return fail(got == 0 || std::equal(head.begin(), head.begin() + got, signature.begin()) ? Fault::truncated
                                                                                               : Fault::notPNG);
    if (head != signature)
        return fail(Fault::notPNG);
    return true;
}

size_t PngChunkReader::body(std::span<uint8_t> out)
{
    if (!m_inChunk || m_fault != Fault::none)
        return 0;
    // Cut to the body's rest, so that a read cannot run on into the CRC.
    out = out.first(size_t(std::min<uint64_t>(out.size(), m_remaining)));
    const size_t got = readUpTo(m_in, out);
    m_consumed += got;
    m_remaining -= got;
    if (m_verify)
        m_crc = chunkCrc(m_crc, out.first(got));
    if (got < out.size())
        fail(Fault::truncated);
    return got;
}

std::optional<std::vector<uint8_t>> PngChunkReader::wholeBody(uint64_t limit)
{
    // Checked before the vector is sized. A body over the limit is no fault: the chunk stays open
    // for body() or next().
    if (!m_inChunk || m_fault != Fault::none || m_remaining > limit)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(m_remaining));
    if (body(bytes) < bytes.size())
        return std::nullopt;
    return bytes;
}

bool PngChunkReader::finishChunk()
{
    if (!m_inChunk)
        return m_fault == Fault::none;
    if (m_verify) {
        uint8_t scratch[16 * 1024];
        while (m_remaining > 0)
            if (body({ scratch, size_t(std::min<uint64_t>(m_remaining, sizeof scratch)) }) == 0)
                return false;
    } else {
        const uint64_t passed = m_in.skip(m_remaining);
        m_consumed += passed;
        if (passed < m_remaining)
            return fail(Fault::truncated);
        m_remaining = 0;
    }
    std::array<uint8_t, 4> crc {};
    const size_t gotCrc = readUpTo(m_in, crc);
    m_consumed += gotCrc;
    if (gotCrc < crc.size())
        return fail(Fault::truncated);
    m_inChunk = false;
    if (m_verify && readUInt32(crc.data()) != m_crc)
        return fail(Fault::damaged);
    return true;
}

std::optional<PngChunkReader::Header> PngChunkReader::next()
{
    if (!finishChunk())
        return std::nullopt;
    m_chunkStart = m_consumed;
    std::array<uint8_t, 8> head {};
    const size_t got = readUpTo(m_in, head);
    m_consumed += got;
    // The fault stays none here, which is how a caller tells the end from a failure.
    if (got == 0 && !m_in.failed())
        return std::nullopt; // the bytes end between chunks
    if (got < head.size())
        return fail(Fault::truncated), std::nullopt;

    Header header;
    header.length = readUInt32(head.data());
    std::copy(head.begin() + 4, head.end(), header.type.begin());
    if (header.length > longestChunk || !std::all_of(head.begin() + 4, head.end(), isLetter))
        return fail(Fault::damaged), std::nullopt;
    // Past the limit first, so that a chunk is refused alike whether the
    // stream's size is known or not.
    if (m_consumed > m_limit || uint64_t(header.length) + 4 > m_limit - m_consumed) {
        m_refused = header;
        return fail(Fault::pastLimit), std::nullopt;
    }
    // The first comparison keeps the subtraction from wrapping. With 100 bytes available and 80
    // consumed, a length of 16 just fits with its CRC and 17 is refused.
    if (m_available != UINT64_MAX
        && (m_consumed > m_available || uint64_t(header.length) + 4 > m_available - m_consumed))
        return fail(Fault::truncated), std::nullopt;
    m_inChunk = true;
    m_remaining = header.length;
    // A chunk's CRC covers its type and body but not its length, so it starts at the fifth header
    // byte.
    if (m_verify)
        m_crc = chunkCrc(0, std::span(head).subspan(4));
    return header;
}

} // namespace pixmoor
