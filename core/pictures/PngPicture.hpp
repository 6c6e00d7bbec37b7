#pragma once

#include "formats/png/PngChunkReader.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

// What picture import needs to know of a PNG file's layout, found by the
// project's one chunk walker (PngChunkReader) over the file's bytes: its
// chunks in order, each a view into the bytes, and the size of the filtered
// image data its header declares.
namespace pixmoor::PngPicture {

struct Chunk {
    std::array<char, 4> type {};
    std::span<const uint8_t> body;
    std::span<const uint8_t> whole; // length, type, body and checksum, as in the file

    std::string_view name() const { return { type.data(), type.size() }; }
    bool is(std::string_view other) const { return name() == other; }
};

// The chunks from the header to the end chunk (bytes after it are left
// unread); the bytes may also end cleanly between chunks before it. Every
// chunk's length is checked against the bytes that follow it before it is
// taken. An error when the bytes are not a PNG (Fault::notPNG) or when a
// chunk runs past the end, has a length past PNG's limit or a type that is not
// four letters, or (with `verifyCRC`) a checksum that does not match: no
// decoder reads such a file, and it is refused before any decoder sees it.
std::expected<std::vector<Chunk>, PngChunkReader::Fault> chunks(std::span<const uint8_t> bytes, bool verifyCRC = false);

// Whether the bytes start with PNG's signature.
bool isPNG(std::span<const uint8_t> bytes);

// Bits a pixel for a header's bit depth and colour type; 0 for a pair PNG
// does not have.
unsigned bitsPerPixel(uint8_t depth, uint8_t colourType);

// The bytes of filtered image data of a picture of width × height at `bits`
// a pixel: each row's bytes with its filter byte, and for an interlaced
// picture the rows of the seven passes that have pixels (UINT64_MAX past it).
uint64_t filteredBytes(uint64_t width, uint64_t height, unsigned bits, bool interlaced);

// Whether `stream` bytes of zlib data can inflate to `filtered` bytes: deflate
// codes at most 258 bytes in two bits, 1032 bytes for each byte it has.
bool deflateCanHold(uint64_t stream, uint64_t filtered);

} // namespace pixmoor::PngPicture
