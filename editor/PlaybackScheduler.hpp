#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace pixmoor {

// The clock that frame playback sleeps on: one pending wake-up at a time,
// measured on a monotonic clock. The program's is PreciseTimerScheduler; tests
// drive a manual clock instead. Each editor model owns one, so a model that is
// destroyed can no longer be woken.
class PlaybackScheduler {
public:
    virtual ~PlaybackScheduler() = default;
    // Calls `wake` once, `delay` from now; replaces a wake-up still pending.
    virtual void schedule(std::chrono::nanoseconds delay, std::function<void()> wake) = 0;
    // Drops the pending wake-up, if any.
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

// A precise single-shot QTimer on the thread it is made on. A delay longer than
// the timer holds (its interval is an int of milliseconds) is slept in pieces of
// at most `longestPiece` against one deadline.
class PreciseTimerScheduler final : public PlaybackScheduler {
public:
    static constexpr std::chrono::milliseconds defaultLongestPiece { std::chrono::hours(1) };

    explicit PreciseTimerScheduler(std::chrono::milliseconds longestPiece = defaultLongestPiece);

    void schedule(std::chrono::nanoseconds delay, std::function<void()> wake) override;
    void cancel() override;
    bool isPending() const override { return m_timer.isActive(); }

private:
    void startPiece();
    void timedOut();

    const std::chrono::milliseconds m_longestPiece;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    std::function<void()> m_wake;
};

} // namespace pixmoor
