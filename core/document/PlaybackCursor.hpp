#pragma once

#include "document/LoopMode.hpp"

#include <cstdint>

namespace pixmoor {

// The position of a running playback. It carries no frame count or loop mode:
// the player passes both on every step, so one cursor follows an asset whose
// loop mode changes while it plays.
class PlaybackCursor {
public:
    PlaybackCursor() = default;

    int64_t frame() const { return m_frame; }

    // Moves exactly one frame by the loop mode's rule; false when playback stops.
    bool advance(int64_t count, LoopMode mode);

    friend bool operator==(const PlaybackCursor&, const PlaybackCursor&) = default;

private:
    int64_t m_frame = 0;
    bool m_backwards = false; // a ping-pong run heading for frame 0
};

} // namespace pixmoor
