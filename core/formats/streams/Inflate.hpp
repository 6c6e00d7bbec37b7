#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

// Inflating deflate data with ISA-L's igzip decoder: raw (a ZIP entry's) or in
// zlib streams (RFC 1950 wrapper around deflate; a PNG's). igzip which gives the same bytes as zlib at two to three
// times its speed. The stream is accepted exactly when zlib's inflate accepts it: the wrapper header is checked as zlib
// checks it (deflate method, window of at most 32 KiB, header check bits, no preset dictionary), and the Adler-32
// trailer must match.
namespace pixmoor::Inflate {

// The one inflate loop every reader runs: input handed over as it arrives,
// output taken into the caller's memory in areas of any size. The decoder
// state holds two windows of history (about 80 KiB), on the heap; a thread
// keeps the last two it freed for its next decoders.
class Decoder {
public:
    enum class Wrapper : uint8_t {
        // Raw deflate data, checked by the caller (a ZIP entry's CRC-32).
        none,
        // A zlib stream whose two header bytes the caller has checked: the
        // Adler-32 trailer is checked here.
        zlib,
    };
    explicit Decoder(Wrapper wrapper);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Whether all input handed over has been taken: the next piece may be
    // given (the decoder may still hold bits of it).
    bool wantsInput() const;
    // The next input; it must stay in place until wantsInput() again.
    void give(std::span<const uint8_t> input);

    enum class Step : uint8_t {
        // Bytes were written (see `written`).
        wrote,
        // The stream ended cleanly (after the bytes written, if any).
        ended,
        // Nothing could be written until more input is given.
        wantsInput,
        // The data is damaged, the trailer does not match, or (with
        // `inputEnded`) the input ended before the stream did. Nothing this
        // call wrote counts (`written` is 0): what the stream held before
        // the damage may be cut short, but no byte it never produced is
        // handed on.
        failed,
    };
    struct Result {
        Step step;
        size_t written = 0;
    };
    // Inflates into `out` (not empty) as far as the input given allows.
    // `inputEnded` says that no more input will come.
    Result inflate(std::span<uint8_t> out, bool inputEnded);

    // The decoder's state, and the states decoders of this thread left,
    // taken by the next ones made on it (see Inflate.cpp).
    struct State;
    struct Spares;

private:
    // The thread's spares, made first when `make`; null when none can be kept.
    static Spares* spares(bool make);
    std::unique_ptr<State> m_state;
};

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
