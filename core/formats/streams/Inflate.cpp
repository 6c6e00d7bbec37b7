#include "formats/streams/Inflate.hpp"

#include "document/ThreadKept.hpp"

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
    return method == 8 && windowBits <= 15 && (unsigned(header[0]) << 8 | header[1]) % 31 == 0 && !presetDictionary;
}

} // namespace

// Left uninitialised until isal_inflate_init sets what the decoder reads
// before it writes: the state is some 85 KiB of tables, and zeroing them for
// every small stream (a project's part) cost more than inflating it.
struct Decoder::State {
    inflate_state state;
};

// A thread that reads a project of many small parts makes and frees a few
// decoders for every part (its archive entry's, its PNG's), two at a time:
// each 85 KiB state, handed back to the allocator, had it give memory back to
// the system and fault it in again, a system call and a flush of every core's
// page tables each time. Two spares a thread that has decoded (freed when the
// thread ends) cost nothing of that.
// Set once the thread's spares are gone (its end): a decoder that lives on
// past them (in a thread-local object) takes and frees its own state.
thread_local bool sparesGone = false;

struct Decoder::Spares {
    std::unique_ptr<State> kept[2];

    ~Spares() { sparesGone = true; }

    std::unique_ptr<State> take()
    {
        for (auto& state : kept)
            if (state)
                return std::move(state);
        return std::unique_ptr<State>(new State);
    }

    void give(std::unique_ptr<State> state)
    {
        for (auto& slot : kept)
            if (!slot) {
                slot = std::move(state);
                return;
            }
    }
};

// The thread's spares, made on its first decoder, kept under a key of the
// thread's own (ThreadKept), never in a thread_local object, whose first use
// ends the program when memory has run out; null when they cannot be kept.
Decoder::Spares* Decoder::spares(bool make)
{
    if (Spares* kept = ThreadKept<Spares>::get(); kept || !make)
        return kept;
    return ThreadKept<Spares>::keep(std::make_unique<Spares>());
}

namespace {

std::unique_ptr<Decoder::State> freshOrSpare(Decoder::Spares* spares)
{
    return spares ? spares->take() : std::unique_ptr<Decoder::State>(new Decoder::State);
}

} // namespace

Decoder::Decoder(Wrapper wrapper)
    : m_state(freshOrSpare(sparesGone ? nullptr : spares(true)))
{
    isal_inflate_init(&m_state->state);
    m_state->state.crc_flag = wrapper == Wrapper::zlib ? ISAL_ZLIB : ISAL_DEFLATE;
}

Decoder::~Decoder()
{
    if (m_state && !sparesGone)
        if (Spares* kept = spares(false))
            kept->give(std::move(m_state));
}

bool Decoder::wantsInput() const
{
    return m_state->state.avail_in == 0;
}

void Decoder::give(std::span<const uint8_t> input)
{
    m_state->state.next_in = const_cast<uint8_t*>(input.data());
    m_state->state.avail_in = uint32_t(std::min<uint64_t>(maxSlice, input.size()));
}

Decoder::Result Decoder::inflate(std::span<uint8_t> out, bool inputEnded)
{
    inflate_state& state = m_state->state;
    for (;;) {
        const uint32_t room = uint32_t(std::min<uint64_t>(maxSlice, out.size()));
        state.next_out = out.data();
        state.avail_out = room;
        const uint32_t inBefore = state.avail_in;
        const int status = isal_inflate(&state);
        const size_t written = room - state.avail_out;
        // Damaged data, a bad checksum, or a dictionary asked for. igzip counts
        // a match as written before it has read and tested the match's
        // distance, so when the distance is bad (past the code's symbols, or
        // reaching back before the stream's start) the area's last bytes, up
        // to a match's 258, were never written: they hold whatever the area
        // held, such as an earlier stream's history in a reused state. None
        // of this call's output is handed on.
        if (status != ISAL_DECOMP_OK && status != ISAL_END_INPUT && status != ISAL_OUT_OVERFLOW)
            return { Step::failed, 0 };
        if (state.block_state == ISAL_BLOCK_FINISH)
            return { Step::ended, written };
        if (written > 0)
            return { Step::wrote, written };
        // The decoder reads ahead into its own bit buffer, so once the input
        // is all taken it may still finish (flush output, check the trailer):
        // it is asked again until it makes no progress.
        if (state.avail_in == 0 && !inputEnded)
            return { Step::wantsInput, 0 };
        if (state.avail_in == inBefore)
            return { Step::failed, 0 }; // input ended early, or the data is stuck
    }
}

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
    Decoder decoder(Decoder::Wrapper::zlib);
    size_t earlyTaken = 0;
    std::span<const uint8_t> rest; // what is left of the current piece
    bool exhausted = false;
    while (true) {
        if (decoder.wantsInput()) {
            if (rest.empty() && !exhausted) {
                rest = earlyTaken < early.size() ? early[earlyTaken++] : next();
                exhausted = rest.empty();
            }
            if (!rest.empty()) {
                const size_t slice = size_t(std::min<uint64_t>(maxSlice, rest.size()));
                decoder.give(rest.first(slice));
                rest = rest.subspan(slice);
            }
        }
        uint8_t probe = 0;
        const std::span<uint8_t> area = space();
        // No more output wanted: any further byte means too much data, while
        // the end of the stream (its checksum) may still be read.
        const bool closed = area.empty();
        const auto result = decoder.inflate(closed ? std::span(&probe, 1) : area, exhausted && rest.empty());
        if (result.written > 0 && (closed || !filled(result.written)))
            return false;
        switch (result.step) {
        case Decoder::Step::ended: return true;
        case Decoder::Step::failed: return false;
        case Decoder::Step::wrote:
        case Decoder::Step::wantsInput: break;
        }
    }
}

} // namespace pixmoor::Inflate
