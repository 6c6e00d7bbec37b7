#pragma once

#include "editor/PreviewRunner.hpp"

#include <QPointer>

#include <memory>
#include <new>
#include <vector>

namespace pixmoor::testing {

// A preview runner whose jobs run only when a test says so, on the test's
// thread, by the same rules as the program's: a stopped job still computes
// (it sees its stop token) but publishes nothing, and nothing reaches a
// receiver that is gone; a job that throws hands it to its failure.
class ManualPreviewRunner final : public PreviewRunner {
public:
    struct Job {
        QPointer<QObject> receiver;
        PreviewRunner::Job work;
        PreviewRunner::Failure failure;
        std::stop_source stop;
        bool ran = false;
    };

    using PreviewRunner::start;
    std::unique_ptr<PreviewTask> start(QObject& receiver, PreviewRunner::Job work, Failure failure) override
    {
        auto job = std::make_shared<Job>(Job { &receiver, std::move(work), std::move(failure), {}, false });
        jobs.push_back(job);
        return std::make_unique<Task>(job);
    }

    // Runs job `index` and publishes its result; returns whether it was published.
    bool run(size_t index)
    {
        Job& job = *jobs.at(index);
        job.ran = true;
        PreviewRunner::Publication publication;
        try {
            publication = runningOutOfMemory ? throw std::bad_alloc() : job.work(job.stop.get_token());
        } catch (...) {
            if (job.failure)
                publication = [failure = job.failure, error = std::current_exception()] { failure(error); };
        }
        if (!publication || job.stop.stop_requested() || !job.receiver)
            return false;
        publication();
        return true;
    }
    // Runs every job not run yet, oldest first.
    void runAll()
    {
        for (size_t i = 0; i < jobs.size(); ++i)
            if (!jobs[i]->ran)
                run(i);
    }
    size_t pending() const
    {
        return size_t(std::ranges::count_if(jobs, [](const auto& job) { return !job->ran; }));
    }

    std::vector<std::shared_ptr<Job>> jobs;
    // Jobs run now throw std::bad_alloc in place of their work.
    bool runningOutOfMemory = false;

private:
    class Task final : public PreviewTask {
    public:
        explicit Task(std::shared_ptr<Job> job)
            : m_job(std::move(job))
        {
        }
        ~Task() override { stop(); }
        void stop() override { m_job->stop.request_stop(); }
        bool isFinished() const override { return m_job->ran; }

    private:
        std::shared_ptr<Job> m_job;
    };
};

} // namespace pixmoor::testing
