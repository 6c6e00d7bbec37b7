#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// Inflating zlib streams (RFC 1950 wrapper around deflate) with ISA-L's igzip
// decoder, which gives the same bytes as zlib at two to three times its speed.
// The stream is accepted exactly when zlib's inflate accepts it: the wrapper
// header is checked as zlib checks it (deflate method, window of at most 32 KiB,
// header check bits, no preset dictionary), and the Adler-32 trailer must match.
namespace pixmoor::Inflate {

// Runs one zlib stream that is split over several pieces (the bodies of
// consecutive chunks, any split) into the caller's memory. `space` gives the
// next area to fill, or an empty span when no more output is wanted (a further
// byte then fails the stream, while its trailer may still be read); `filled` is
// told how many bytes of that area were written and returns false to stop with
// a failure. True when the stream ended cleanly and every byte was taken.
// Output areas of a few KiB and up keep the decoder at full speed.
bool zlibStream(std::span<const std::span<const uint8_t>> pieces, const std::function<std::span<uint8_t>()>& space,
    const std::function<bool(size_t)>& filled);

// The same with the pieces asked for one at a time, as they are needed: `next`
// gives the next piece (it may wait for it to arrive), or an empty span once
// there are no more.
bool zlibStream(const std::function<std::span<const uint8_t>()>& next, const std::function<std::span<uint8_t>()>& space,
    const std::function<bool(size_t)>& filled);

} // namespace pixmoor::Inflate
