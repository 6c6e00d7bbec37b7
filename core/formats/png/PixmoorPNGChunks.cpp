#include "formats/png/PixmoorPNGChunks.hpp"

#include "formats/streams/Inflate.hpp"

#include <isa-l/crc.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

namespace pixmoor::PixmoorPNG {

namespace {

uint32_t crcOf(uint32_t crc, std::span<const uint8_t> bytes)
{
    // ISA-L's CRC-32 is zlib's (same polynomial, same chaining) at several
    // times its speed. It counts in uint64_t; an empty body, which may have a
    // null buffer, is skipped.
    if (bytes.empty())
        return crc;
    return crc32_gzip_refl(crc, bytes.data(), bytes.size());
}

} // namespace

void InflatedBytes::Free::operator()(uint8_t* p) const
{
    std::free(p);
}

InflatedBytes::InflatedBytes(size_t capacity)
    : m_data(static_cast<uint8_t*>(std::malloc(std::max<size_t>(capacity, 1))))
    , m_capacity(capacity)
{
    if (!m_data)
        throw std::bad_alloc();
}

void InflatedBytes::grow(size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    // On failure realloc leaves the block as it was, still owned here.
    auto* moved = static_cast<uint8_t*>(std::realloc(m_data.get(), capacity));
    if (!moved)
        throw std::bad_alloc();
    (void)m_data.release();
    m_data.reset(moved);
    m_capacity = capacity;
}

std::span<uint8_t> InflatedBytes::room(uint64_t limit)
{
    if (m_size == m_capacity) {
        if (m_capacity >= limit)
            return {};
        grow(size_t(std::min<uint64_t>(limit, uint64_t(m_capacity) * 2)));
    }
    return spare();
}

uint32_t chunkCRC(std::span<const uint8_t> type, std::span<const uint8_t> body)
{
    return crcOf(crcOf(0, type), body);
}

uint32_t continuedCRC(uint32_t crc, std::span<const uint8_t> bytes)
{
    return crcOf(crc, bytes);
}

void appendChunk(std::string_view type, std::span<const uint8_t> body, std::vector<uint8_t>& out)
{
    const std::span<const uint8_t> typeBytes(reinterpret_cast<const uint8_t*>(type.data()), type.size());
    out.reserve(out.size() + 12 + body.size());
    appendUInt32(out, uint32_t(body.size()));
    out.insert(out.end(), typeBytes.begin(), typeBytes.end());
    out.insert(out.end(), body.begin(), body.end());
    appendUInt32(out, chunkCRC(typeBytes, body));
}

std::optional<std::vector<uint8_t>> deflated(std::span<const uint8_t> bytes)
{
    uLongf length = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(length);
    if (compress2(out.data(), &length, bytes.data(), uLong(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return std::nullopt;
    out.resize(length);
    return out;
}

bool inflateStream(std::span<const std::span<const uint8_t>> pieces, const InflateSink& sink)
{
    return Inflate::zlibStream(pieces, sink.space, sink.filled);
}

std::optional<InflatedBytes> inflated(std::span<const std::span<const uint8_t>> pieces, uint64_t limit)
{
    uint64_t compressed = 0;
    for (const auto& piece : pieces)
        compressed += piece.size();

    // Start at 64 times the compressed size (more than indexed pictures usually
    // inflate to, far less than deflate's worst case) and double while
    // inflating: the buffer follows the data that really arrives, whatever the
    // limit claims. Pages of the buffer that inflate never reaches are never
    // touched, so a generous start costs address space, not memory, and saves
    // the copy a realloc from the heap makes. It is never zero-filled, since
    // inflate writes every byte that is kept.
    InflatedBytes buffer(size_t(std::min<uint64_t>(
        limit, std::max<uint64_t>(1024, compressed > UINT64_MAX / 64 ? UINT64_MAX : compressed * 64))));

    const InflateSink sink {
        [&] { return buffer.room(limit); },
        [&](size_t count) {
            buffer.added(count);
            return true;
        },
    };
    if (!inflateStream(pieces, sink))
        return std::nullopt;
    return buffer;
}

std::optional<InflatedBytes> inflated(std::span<const uint8_t> stream, uint64_t limit)
{
    const std::span<const uint8_t> pieces[] = { stream };
    return inflated(pieces, limit);
}

} // namespace pixmoor::PixmoorPNG
