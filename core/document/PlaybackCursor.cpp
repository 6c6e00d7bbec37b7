/*
 * Steps a frame index one place by loop mode and reports whether playback goes on; only ping-pong
 * uses the direction flag.
 */
#include "document/PlaybackCursor.hpp"

namespace pixmoor {

bool PlaybackCursor::advance(int64_t count, LoopMode mode)
{
    // With no second frame to move to, the index stays as it is.
    if (count < 2)
        return mode != LoopMode::once;
    // An asset that lost frames during playback: come back into range first.
    if (m_frame < 0 || m_frame >= count)
        m_frame = count - 1;

    switch (mode) {
    case LoopMode::once:
        if (m_frame >= count - 1)
            return false;
        ++m_frame;
        return true;
    case LoopMode::loop:
        m_frame = (m_frame + 1) % count;
        return true;
    case LoopMode::pingPong:
        if (m_backwards) {
            if (m_frame == 0) {
                m_backwards = false;
                m_frame = 1;
            } else {
                --m_frame;
            }
        } else if (m_frame + 1 == count) {
            // Turning skips the end frame, so 3 frames run 0, 1, 2, 1, 0, 1.
            m_backwards = true;
            m_frame = count - 2;
        } else {
            ++m_frame;
        }
        return true;
    }
    return false;
}

} // namespace pixmoor
