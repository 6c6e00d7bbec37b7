#include "formats/Inflate.hpp"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace pixmoor::Inflate {

namespace {

// ISA-L counts in uint32_t; longer buffers are handed over in slices of this size.
constexpr uint64_t maxSlice = UINT32_MAX;

// The two wrapper bytes at the start of the stream, wherever the pieces split them.
bool headerAccepted(const uint8_t header[2])
{
    const unsigned method = header[0] & 15, windowBits = (header[0] >> 4) + 8;
    const bool presetDictionary = header[1] & 0x20;
    return method == 8 && windowBits <= 15 && (unsigned(header[0]) << 8 | header[1]) % 31 == 0
        && !presetDictionary;
}

} // namespace

bool zlibStream(std::span<const std::span<const uint8_t>> pieces, const std::function<std::span<uint8_t>()>& space,
    const std::function<bool(size_t)>& filled)
{
    size_t piece = 0;
    return zlibStream(
        [&]() -> std::span<const uint8_t> {
            while (piece < pieces.size() && pieces[piece].empty())
                ++piece;
            return piece < pieces.size() ? pieces[piece++] : std::span<const uint8_t>();
        },
        space, filled);
}

bool zlibStream(const std::function<std::span<const uint8_t>()>& next, const std::function<std::span<uint8_t>()>& space,
    const std::function<bool(size_t)>& filled)
{
    // The pieces that hold the wrapper's two bytes are asked for first and
    // fed to the decoder after.
    std::vector<std::span<const uint8_t>> early;
    uint8_t header[2];
    size_t got = 0;
    while (got < 2) {
        const auto piece = next();
        if (piece.empty())
            return false;
        for (size_t i = 0; i < piece.size() && got < 2; ++i)
            header[got++] = piece[i];
        early.push_back(piece);
    }
    if (!headerAccepted(header))
        return false;
    // The decoder state holds two windows of history (about 80 KiB): on the
    // heap, not on a worker thread's stack.
    const auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_ZLIB;

    size_t earlyTaken = 0;
    std::span<const uint8_t> rest; // what is left of the current piece
    bool exhausted = false;
    while (true) {
        // Feed the next slice of input once the previous one is used up. The
        // decoder reads ahead into its own bit buffer, so it may still finish
        // (flush output, check the trailer) once the input is all taken.
        if (state->avail_in == 0 && rest.empty() && !exhausted) {
            if (earlyTaken < early.size())
                rest = early[earlyTaken++];
            else
                rest = next();
            exhausted = rest.empty();
        }
        if (state->avail_in == 0 && !rest.empty()) {
            const uint64_t slice = std::min<uint64_t>(maxSlice, rest.size());
            state->next_in = const_cast<uint8_t*>(rest.data());
            state->avail_in = uint32_t(slice);
            rest = rest.subspan(size_t(slice));
        }

        uint8_t probe = 0;
        const std::span<uint8_t> area = space();
        const bool closed = area.empty();
        if (closed) {
            // No more output wanted: any further byte means too much data,
            // while the end of the stream (its checksum) may still be read.
            state->next_out = &probe;
            state->avail_out = 1;
        } else {
            state->next_out = area.data();
            state->avail_out = uint32_t(std::min<uint64_t>(maxSlice, area.size()));
        }
        const uint32_t inBefore = state->avail_in;
        const uint32_t outBefore = state->avail_out;
        const int status = isal_inflate(state.get());
        const size_t written = outBefore - state->avail_out;
        if (written > 0 && (closed || !filled(written)))
            return false;
        if (status != ISAL_DECOMP_OK && status != ISAL_END_INPUT && status != ISAL_OUT_OVERFLOW)
            return false; // damaged data, a bad checksum, or a dictionary asked for
        if (state->block_state == ISAL_BLOCK_FINISH)
            return true;
        if (written == 0 && state->avail_in == inBefore && (exhausted || state->avail_in != 0))
            return false; // no progress possible: input ended early, or the data is stuck
    }
}

} // namespace pixmoor::Inflate
