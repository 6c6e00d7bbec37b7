#pragma once

#include "editor/EditorEnvironment.hpp"
#include "editor/PlaybackScheduler.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace pixmoor::testing {

// A monotonic clock that moves only when a test advances it. Schedulers made
// by it wake in deadline order as time passes them; a wake-up scheduled by
// another one runs within the same advance when its deadline is also passed.
class ManualPlaybackClock {
public:
    using Duration = std::chrono::nanoseconds;

    class Scheduler final : public PlaybackScheduler {
    public:
        explicit Scheduler(ManualPlaybackClock& clock)
            : m_clock(clock)
        {
            m_clock.m_schedulers.push_back(this);
        }
        ~Scheduler() override { std::erase(m_clock.m_schedulers, this); }

        void schedule(Duration delay, std::function<void()> wake) override
        {
            m_deadline = m_clock.m_now + delay;
            m_wake = std::move(wake);
            m_clock.m_delays.push_back(delay);
        }
        void cancel() override { m_wake = nullptr; }
        bool isPending() const override { return bool(m_wake); }

    private:
        friend class ManualPlaybackClock;
        ManualPlaybackClock& m_clock;
        Duration m_deadline {};
        std::function<void()> m_wake;
    };

    Duration now() const { return m_now; }
    // Every delay asked for so far, in order.
    const std::vector<Duration>& delays() const { return m_delays; }

    void advance(Duration by)
    {
        const Duration end = m_now + by;
        while (Scheduler* next = earliest(end)) {
            m_now = next->m_deadline;
            auto wake = std::move(next->m_wake);
            next->m_wake = nullptr;
            wake();
        }
        m_now = end;
    }

    std::unique_ptr<PlaybackScheduler> makeScheduler() { return std::make_unique<Scheduler>(*this); }
    EditorEnvironment environment()
    {
        EditorEnvironment environment;
        environment.playbackScheduler = [this] { return makeScheduler(); };
        return environment;
    }

private:
    Scheduler* earliest(Duration end) const
    {
        Scheduler* found = nullptr;
        for (Scheduler* scheduler : m_schedulers)
            if (scheduler->m_wake && scheduler->m_deadline <= end
                && (!found || scheduler->m_deadline < found->m_deadline))
                found = scheduler;
        return found;
    }

    Duration m_now {};
    std::vector<Scheduler*> m_schedulers;
    std::vector<Duration> m_delays;
};

} // namespace pixmoor::testing
