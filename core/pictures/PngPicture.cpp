#include "pictures/PngPicture.hpp"

#include "formats/streams/ByteStream.hpp"

#include <algorithm>

namespace pixmoor::PngPicture {

std::expected<std::vector<Chunk>, PngChunkReader::Fault> chunks(std::span<const uint8_t> bytes, bool verifyCRC)
{
    SpanStream stream(bytes);
    PngChunkReader reader(stream, verifyCRC, bytes.size());
    if (!reader.start())
        return std::unexpected(reader.fault());
    std::vector<Chunk> list;
    for (;;) {
        const auto header = reader.next();
        if (!header) {
            if (reader.fault() != PngChunkReader::Fault::none)
                return std::unexpected(reader.fault());
            break; // the bytes end between chunks
        }
        // The walker has checked the length against the bytes left: the body
        // and its checksum are inside them.
        const size_t start = size_t(reader.consumed()) - 8;
        Chunk chunk;
        chunk.type = header->type;
        chunk.body = bytes.subspan(start + 8, header->length);
        chunk.whole = bytes.subspan(start, size_t(header->length) + 12);
        list.push_back(chunk);
        if (header->is("IEND")) {
            // The end chunk's checksum is checked too; whatever follows it is
            // not read (a fault in the bytes after it is none of the file's).
            if (verifyCRC && !reader.finishChunk())
                return std::unexpected(reader.fault());
            break;
        }
    }
    return list;
}

bool isPNG(std::span<const uint8_t> bytes)
{
    return bytes.size() >= PngChunkReader::signature.size()
        && std::equal(PngChunkReader::signature.begin(), PngChunkReader::signature.end(), bytes.begin());
}

unsigned bitsPerPixel(uint8_t depth, uint8_t colourType)
{
    const bool anyDepth = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    switch (colourType) {
    case 0: return anyDepth ? depth : 0;
    case 3: return anyDepth && depth <= 8 ? depth : 0;
    case 2: return depth >= 8 && anyDepth ? 3u * depth : 0;
    case 4: return depth >= 8 && anyDepth ? 2u * depth : 0;
    case 6: return depth >= 8 && anyDepth ? 4u * depth : 0;
    default: return 0;
    }
}

namespace {

__extension__ typedef unsigned __int128 Wide;

Wide allFilteredBytes(uint64_t width, uint64_t height, unsigned bits, bool interlaced)
{
    auto rows = [bits](uint64_t columns, uint64_t count) -> Wide {
        if (columns == 0 || count == 0)
            return 0;
        return Wide(count) * (1 + (Wide(columns) * bits + 7) / 8);
    };
    if (!interlaced)
        return rows(width, height);
    // Adam7: where each pass starts and how far apart its pixels are.
    struct Pass {
        uint64_t x, y, dx, dy;
    };
    static constexpr Pass passes[7] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
        { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    Wide total = 0;
    for (const Pass& pass : passes) {
        const uint64_t columns = width > pass.x ? (width - pass.x + pass.dx - 1) / pass.dx : 0;
        const uint64_t count = height > pass.y ? (height - pass.y + pass.dy - 1) / pass.dy : 0;
        total += rows(columns, count);
    }
    return total;
}

} // namespace

uint64_t filteredBytes(uint64_t width, uint64_t height, unsigned bits, bool interlaced)
{
    const Wide total = allFilteredBytes(width, height, bits, interlaced);
    return total > UINT64_MAX ? UINT64_MAX : uint64_t(total);
}

bool deflateCanHold(uint64_t stream, uint64_t filtered)
{
    // One byte more for the literal that may start the stream.
    return Wide(filtered) <= (Wide(stream) + 1) * 1032;
}

} // namespace pixmoor::PngPicture
