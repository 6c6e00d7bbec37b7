/*
 * Builds exact reads and the default skip on one loop over short reads, while the in-memory stream
 * advances by shrinking its view.
 */
#include "formats/streams/ByteStream.hpp"

#include <algorithm>
#include <cstring>

namespace pixmoor {

uint64_t ByteStream::skip(uint64_t count)
{
    uint8_t scratch[16 * 1024];
    uint64_t passed = 0;
    while (passed < count) {
        // Skipping 40000 bytes takes pieces of 16384, 16384 and 7232.
        const size_t piece = size_t(std::min<uint64_t>(count - passed, sizeof scratch));
        const size_t got = readUpTo(*this, { scratch, piece });
        passed += got;
        if (got < piece)
            break;
    }
    return passed;
}

bool ByteStream::readExactly(std::span<uint8_t> out)
{
    // On false, the bytes read before the stop are already consumed.
    return readUpTo(*this, out) == out.size();
}

size_t readUpTo(ByteStream& in, std::span<uint8_t> out)
{
    size_t got = 0;
    while (got < out.size()) {
        const size_t more = in.read(out.subspan(got));
        if (more == 0)
            break;
        got += more;
    }
    return got;
}

size_t SpanStream::read(std::span<uint8_t> out)
{
    const size_t count = std::min(out.size(), m_rest.size());
    // An empty span's pointer may be null, which memcpy forbids even for 0 bytes.
    if (count > 0)
        std::memcpy(out.data(), m_rest.data(), count);
    m_rest = m_rest.subspan(count);
    return count;
}

uint64_t SpanStream::skip(uint64_t count)
{
    // Clamped in 64 bits first, so narrowing cannot wrap a huge count.
    const size_t passed = size_t(std::min<uint64_t>(count, m_rest.size()));
    m_rest = m_rest.subspan(passed);
    return passed;
}

} // namespace pixmoor
