#pragma once

#include <QPointer>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

class QObject;

namespace pixmoor {

// Runs long work of a panel away from the GUI thread. The work gets a stop
// token and returns what to do with its outcome; that closure runs on the GUI
// thread, and only while `receiver` still exists. Work that throws instead
// (running out of memory, most often, making its outcome or the closure) has
// `failed` told what it threw, on the GUI thread and under the same
// condition: whoever waits for the work always hears of it. Panels take a
// runner so that tests can drive the work by hand.
class BackgroundRunner {
public:
    using Delivery = std::function<void()>;
    using Work = std::function<Delivery(std::stop_token)>;
    using Failure = std::function<void(std::exception_ptr)>;

    virtual ~BackgroundRunner() = default;
    virtual void run(QObject* receiver, Work work, std::stop_token stop, Failure failed) = 0;
};

// One thread a job. Its destructor asks every running job to stop and waits
// for them: jobs check their token often, so that wait is short.
class ThreadRunner final : public BackgroundRunner {
public:
    ThreadRunner() = default;
    ThreadRunner(const ThreadRunner&) = delete;
    ThreadRunner& operator=(const ThreadRunner&) = delete;
    ~ThreadRunner() override;

    void run(QObject* receiver, Work work, std::stop_token stop, Failure failed) override;

    // Jobs started and not yet joined (finished ones are joined at the next run).
    size_t threadCount() const { return m_jobs.size(); }

private:
    struct Job {
        std::shared_ptr<std::atomic<bool>> finished;
        std::stop_source stop;
        std::jthread thread;
    };
    void joinFinished();

    std::list<Job> m_jobs;
};

// Holds the jobs until the test runs them, on the calling thread, in any order.
class ManualRunner final : public BackgroundRunner {
public:
    void run(QObject* receiver, Work work, std::stop_token stop, Failure failed) override;

    size_t pending() const { return m_jobs.size(); }
    // Whether the job at `index` (0 is the oldest pending) was asked to stop.
    bool stopRequested(size_t index) const;
    // Runs the job at `index` and delivers its outcome; false when there is none.
    bool finish(size_t index = 0);
    // Runs every pending job, oldest first (jobs they start included).
    void finishAll();

private:
    struct Job {
        QPointer<QObject> receiver;
        Work work;
        std::stop_token stop;
        Failure failed;
    };
    std::vector<Job> m_jobs;
};

} // namespace pixmoor
