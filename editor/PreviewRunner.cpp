#include "editor/PreviewRunner.hpp"

#include "document/HandedOver.hpp"

#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>

namespace pixmoor {

namespace {

// What a worker shares with its task. The worker posts to `receiver` only
// under the lock, and the task (which its receiver owns) clears it under the
// lock before the receiver can be destroyed, so a post never reaches a
// destroyed object. Posts already queued when the receiver goes are removed
// with it by Qt.
struct WorkerState {
    std::mutex mutex;
    QObject* receiver = nullptr;
    std::atomic<bool> finished = false;
};

class ThreadPreviewTask final : public PreviewTask {
public:
    ThreadPreviewTask(std::shared_ptr<WorkerState> state, std::stop_source stop)
        : m_state(std::move(state))
        , m_stop(std::move(stop))
    {
    }
    ~ThreadPreviewTask() override
    {
        stop();
        const std::lock_guard lock(m_state->mutex);
        m_state->receiver = nullptr;
    }
    void stop() override { m_stop.request_stop(); }
    bool isFinished() const override { return m_state->finished; }

private:
    std::shared_ptr<WorkerState> m_state;
    std::stop_source m_stop;
};

} // namespace

std::unique_ptr<PreviewTask> ThreadPreviewRunner::start(QObject& receiver, Job job, Failure failure)
{
    auto state = std::make_shared<WorkerState>();
    state->receiver = &receiver;
    // The failure's publication is made before the job runs: handing on what
    // the job threw then needs no memory but Qt's for the queued call.
    auto thrown = std::make_shared<std::exception_ptr>();
    Publication failed;
    if (failure)
        failed = [failure = std::move(failure), thrown] { failure(*thrown); };
    std::jthread worker([state, job = std::move(job), failed = std::move(failed), thrown](
                            std::stop_token stop) mutable {
        Publication publication;
        try {
            publication = job(stop);
        } catch (...) {
            *thrown = std::current_exception();
            publication = std::move(failed);
        }
        if (publication && !stop.stop_requested()) {
            const std::lock_guard lock(state->mutex);
            try {
                if (state->receiver)
                    QMetaObject::invokeMethod(state->receiver, handedOver([stop, publication = std::move(publication)] {
                        // Stopped while the call was queued: dropped.
                        if (!stop.stop_requested())
                            publication();
                    }),
                        Qt::QueuedConnection);
            } catch (const std::bad_alloc&) {
                // No memory for the queued call: the receiver hears nothing,
                // and a newer request starts another job.
            }
        }
        state->finished = true;
    });
    auto task = std::make_unique<ThreadPreviewTask>(state, worker.get_stop_source());
    worker.detach();
    return task;
}

} // namespace pixmoor
