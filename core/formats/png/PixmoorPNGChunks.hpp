#pragma once

#include "formats/streams/ByteOrder.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Byte-level pieces shared by the document PNG writer and reader: chunk
// framing with its CRC, and zlib streams (big-endian integers from
// ByteOrder.hpp).
namespace pixmoor::PixmoorPNG {

inline constexpr std::array<uint8_t, 8> signature { 137, 80, 78, 71, 13, 10, 26, 10 };

using pixmoor::appendUInt32;
using pixmoor::readUInt32;

// The CRC-32 of a chunk: over its four type bytes, then its body.
uint32_t chunkCRC(std::span<const uint8_t> type, std::span<const uint8_t> body);
// A CRC-32 carried on over more bytes (a chunk's body written in pieces).
uint32_t continuedCRC(uint32_t crc, std::span<const uint8_t> bytes);

// Appends one chunk: body length, type, body, CRC. The type is four ASCII letters.
void appendChunk(std::string_view type, std::span<const uint8_t> body, std::vector<uint8_t>& out);

// One zlib stream of the bytes at the highest compression level; no value when
// zlib fails.
std::optional<std::vector<uint8_t>> deflated(std::span<const uint8_t> bytes);

// An owning block of bytes that grows in place: what inflated() and the
// private data's reader produce. One malloc'd block, never zero-filled (the
// inflater writes every byte that is kept), grown by realloc, which a large
// block does by remapping its pages rather than copying them. Running out of
// memory throws std::bad_alloc and leaves the bytes held so far as they were;
// the block is freed whatever the path out (a throw from the inflater too).
class InflatedBytes {
public:
    InflatedBytes() = default;
    // Room for `capacity` bytes (at least one), none of them in use yet.
    explicit InflatedBytes(size_t capacity);

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    // The bytes in use.
    std::span<uint8_t> span() const { return { m_data.get(), m_size }; }
    // The room after them, for the inflater to fill.
    std::span<uint8_t> spare() const { return { m_data.get() + m_size, m_capacity - m_size }; }
    // Takes `count` bytes of the spare room into use.
    void added(size_t count) { m_size += count; }
    // Room for `capacity` bytes in all; the bytes in use are kept.
    void grow(size_t capacity);
    // The spare room, the buffer doubled first when there is none, up to
    // `limit` bytes in all; empty once it is full at the limit. No memory to
    // grow into throws std::bad_alloc: the caller's to hear, not a damaged
    // stream.
    std::span<uint8_t> room(uint64_t limit);

private:
    struct Free {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, Free> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Where inflated bytes go. `space` gives the next area to fill, or an empty
// span when no more output is wanted (a further byte then fails the stream);
// `filled` is told how many bytes of that area were written and returns false
// to stop with a failure.
struct InflateSink {
    std::function<std::span<uint8_t>()> space;
    std::function<bool(size_t)> filled;
};

// Runs one zlib stream that is split over several pieces (the bodies of
// consecutive chunks) into the sink. True when the stream ended cleanly and
// the sink took every byte.
bool inflateStream(std::span<const std::span<const uint8_t>> pieces, const InflateSink& sink);

// Inflates one zlib stream that is split over several pieces (the bodies of
// consecutive chunks) and must produce at most `limit` bytes. The output buffer
// grows with what has actually been inflated (it starts at 64 times the
// compressed size and doubles), never with a size announced elsewhere. No value
// when the stream is damaged, ends early, or would produce more than `limit`.
std::optional<InflatedBytes> inflated(std::span<const std::span<const uint8_t>> pieces, uint64_t limit);
std::optional<InflatedBytes> inflated(std::span<const uint8_t> stream, uint64_t limit);

} // namespace pixmoor::PixmoorPNG
