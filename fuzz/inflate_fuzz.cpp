// The zlib stream inflater against zlib itself on arbitrary bytes. The first
// byte chooses how the stream is split into pieces and how large the output
// areas are; the rest is the stream. Whatever zlib inflates, the inflater must
// inflate to the same bytes; whatever the inflater accepts, zlib must accept
// with the same bytes.
#include "formats/streams/Inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t shape = data[0];
    const std::span<const uint8_t> stream(data + 1, size - 1);
    // Output past a MiB adds nothing a MiB does not reach, and only slows
    // every run (areas of a few bytes each).
    constexpr size_t limit = size_t(1) << 20;
    // Made once and reused, never cleared: each run writes what it compares.
    static std::vector<uint8_t> expectedBuffer(limit), out(limit);

    // zlib: the whole stream, at most `limit` bytes.
    std::vector<uint8_t>& expected = expectedBuffer;
    z_stream z {};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = expected.data();
    z.avail_out = uInt(limit);
    const int status = inflate(&z, Z_FINISH);
    const bool zlibAccepts = status == Z_STREAM_END;
    const size_t expectedSize = limit - z.avail_out;
    inflateEnd(&z);

    // The inflater: pieces of 1 to 16 bytes or one piece; areas of 1 to 128
    // bytes or 64 KiB; the same limit.
    std::vector<std::span<const uint8_t>> pieces;
    const size_t pieceSize = (shape & 15) == 0 ? std::max<size_t>(stream.size(), 1) : (shape & 15);
    for (size_t p = 0; p < stream.size(); p += pieceSize)
        pieces.push_back(stream.subspan(p, std::min(pieceSize, stream.size() - p)));
    const size_t areaSize = (shape >> 4) == 0 ? 65536 : size_t(shape >> 4) * 8 - 7;
    size_t produced = 0;
    const bool accepted = pixmoor::Inflate::zlibStream(
        pieces,
        [&]() -> std::span<uint8_t> {
            return { out.data() + produced, std::min(areaSize, limit - produced) };
        },
        [&](size_t count) {
            produced += count;
            return true;
        });

    if (zlibAccepts && (!accepted || produced != expectedSize
            || std::memcmp(out.data(), expected.data(), produced) != 0))
        std::abort();
    if (accepted && !zlibAccepts)
        std::abort();
    return 0;
}
