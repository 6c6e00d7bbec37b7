// Stand-in for the streamed document reader: reads the whole stream, then
// decodes the bytes. Replaced by the real streamed reader.
#include "formats/PixmoorPNG.hpp"

#include <vector>

namespace pixmoor::PixmoorPNG {

struct DocumentReader::State {
    ByteStream& in;
    uint64_t limit;
    std::vector<uint8_t> bytes;
    bool read = false;

    void readAll()
    {
        if (read)
            return;
        read = true;
        uint8_t piece[64 * 1024];
        while (size_t got = in.read(piece))
            bytes.insert(bytes.end(), piece, piece + got);
    }
};

DocumentReader::DocumentReader(ByteStream& in, uint64_t documentLimit, uint64_t)
    : m_state(new State { in, documentLimit, {}, false })
{
}

DocumentReader::~DocumentReader() = default;

std::expected<uint64_t, DecodingError> DocumentReader::declared()
{
    m_state->readAll();
    return declaredBytes(m_state->bytes, m_state->limit);
}

std::expected<Decoded, DecodingError> DocumentReader::document(Extent extent)
{
    m_state->readAll();
    return decode(m_state->bytes, m_state->limit, extent);
}

} // namespace pixmoor::PixmoorPNG
