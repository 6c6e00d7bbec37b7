/*
 * Sleeps toward one deadline with a single-shot timer. schedule() stores the callback and starts a
 * piece; each timeout starts another piece or, once the deadline has passed, calls it.
 */
#include "editor/PlaybackScheduler.hpp"

#include <algorithm>

namespace pixmoor {

// At least 1 ms, since zero-length pieces would spin until the deadline.
PreciseTimerScheduler::PreciseTimerScheduler(std::chrono::milliseconds longestPiece)
    : m_longestPiece(std::max(longestPiece, std::chrono::milliseconds(1)))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { timedOut(); });
}

void PreciseTimerScheduler::schedule(std::chrono::nanoseconds delay, std::function<void()> wake)
{
    m_wake = std::move(wake);
    m_deadline = QDeadlineTimer(std::max(delay, std::chrono::nanoseconds(0)), Qt::PreciseTimer);
    startPiece();
}

void PreciseTimerScheduler::cancel()
{
    m_timer.stop();
    m_wake = nullptr;
}

void PreciseTimerScheduler::startPiece()
{
    // Whole milliseconds rounded up: the timer never wakes before the deadline.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(m_deadline.remainingTimeAsDuration());
    // With one-hour pieces, 150 minutes is slept as 60, 60 and 30.
    m_timer.start(std::min(remaining, m_longestPiece));
}

void PreciseTimerScheduler::timedOut()
{
    if (!m_deadline.hasExpired()) {
        startPiece();
        return;
    }
    // The wake-up may schedule the next one, which replaces m_wake.
    std::function<void()> wake = std::move(m_wake);
    // Emptied before the call; afterwards it would erase a wake-up just scheduled.
    m_wake = nullptr;
    if (wake)
        wake();
}

} // namespace pixmoor
