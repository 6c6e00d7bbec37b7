#pragma once

#include "editor/PreviewRunner.hpp"

#include <QPointer>

#include <memory>
#include <vector>

namespace pixmoor::testing {

// A preview runner whose jobs run only when a test says so, on the test's
// thread, by the same rules as the program's: a stopped job still computes
// (it sees its stop token) but publishes nothing, and nothing reaches a
// receiver that is gone.
class ManualPreviewRunner final : public PreviewRunner {
public:
    struct Job {
        QPointer<QObject> receiver;
        PreviewRunner::Job work;
        std::stop_source stop;
        bool ran = false;
    };

    std::unique_ptr<PreviewTask> start(QObject& receiver, PreviewRunner::Job work) override
    {
        auto job = std::make_shared<Job>(Job { &receiver, std::move(work), {}, false });
        jobs.push_back(job);
        return std::make_unique<Task>(job);
    }

    // Runs job `index` and publishes its result; returns whether it was published.
    bool run(size_t index)
    {
        Job& job = *jobs.at(index);
        job.ran = true;
        const PreviewRunner::Publication publication = job.work(job.stop.get_token());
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
