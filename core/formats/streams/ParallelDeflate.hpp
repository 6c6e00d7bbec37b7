#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Deflate on every core, into one ordinary stream.
//
// The input is cut into pieces of a fixed size, compressed on the program's
// worker threads (WorkerPool), and written out in order. Each piece is compressed on its own, with
// the 32 KiB of input before it as its dictionary (so matches reach back over
// the cut as they would in one stream), and ends with a sync flush: an empty
// stored block that leaves the output on a byte boundary, so the pieces join
// into one valid deflate stream; the last piece ends the stream. The check
// value of the whole input is combined from the pieces' (adler32_combine,
// crc32_combine). Any inflater reads the result; it is a few bytes a piece
// larger than a single-threaded stream at the same level.
//
// Memory stays bounded: at most two pieces a thread are in flight (input and
// output), whatever the length of the stream. Several streams compressed side
// by side share the pool's workers, one a core; the thread that writes
// compresses the pieces it waits for that no worker has taken yet.
//
// Two encoders serve: zlib, for the smallest streams (its level 9 searches
// hard, and costs about 40 ns a byte of picture data), and ISA-L, which makes
// an ordinary deflate stream at a few hundred megabytes a second on one core,
// for input that a thorough search cannot shrink much (data that is already
// compressed, such as a PNG file).
namespace pixmoor {

class ParallelDeflate {
public:
    enum class Wrapper : uint8_t {
        zlib, // RFC 1950: a two-byte header, the deflate stream, Adler-32 of the input
        raw, // the deflate stream alone (as a ZIP entry holds it); crc32() gives its CRC-32
    };

    enum class Encoder : uint8_t {
        zlib, // zlib's deflate; levels 0–9
        isal, // ISA-L's deflate; levels 0–3
    };

    struct Settings {
        Wrapper wrapper = Wrapper::zlib;
        Encoder encoder = Encoder::zlib;
        // Clamped to the encoder's range.
        int level = 9;
        // A piece the encoder shrinks by less than an eighth goes out as
        // stored blocks instead (its bytes copied, which inflate as a copy):
        // for input compressed already, where a pass gains a few percent of
        // the stream for its cost on every read, but a run of repeats still
        // shrinks. A piece of half a MiB or more is judged by 64 KiB of it
        // spread over its length, and stored uncoded where those say so.
        bool storeUnlessShrunk = false;
        // Input bytes per piece (at least 1).
        size_t pieceSize = size_t(1) << 20;
        // Pieces compressed at once at most; 0 for as many as the pool has
        // workers (one a core), 1 to compress all on the calling thread.
        // Input of one piece or less is compressed on the calling thread.
        unsigned threads = 0;
    };

    // Compressed bytes, in order, go to `output` on the thread that calls
    // write() and finish(); it returns false to stop with a failure.
    explicit ParallelDeflate(std::function<bool(std::span<const uint8_t>)> output);
    ParallelDeflate(std::function<bool(std::span<const uint8_t>)> output, const Settings& settings);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Appends input. False once compressing or the output has failed; throws
    // std::bad_alloc when memory ran out, here or on a worker (the stream is
    // then failed).
    bool write(std::span<const uint8_t> bytes);
    // Compresses what is left and ends the stream (the zlib trailer too).
    // False when anything failed; nothing may be written after it.
    bool finish();

    // After finish(): the CRC-32 of all input (raw), and the bytes in and out.
    uint32_t crc32() const;
    uint64_t bytesIn() const;
    uint64_t bytesOut() const;

    // The most memory a stream with these settings holds at once: its pieces
    // in flight (each its input with the dictionary before it, and room for
    // its output at the encoder's worst case) and a deflate state for each.
    // What the caller holds of its own input and output is not counted.
    static uint64_t memoryBound(const Settings& settings);

    // The whole input at once, as a zlib stream at the settings' level; none
    // when zlib fails.
    static std::optional<std::vector<uint8_t>> zlibStream(std::span<const uint8_t> bytes);
    static std::optional<std::vector<uint8_t>> zlibStream(std::span<const uint8_t> bytes, const Settings& settings);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pixmoor
