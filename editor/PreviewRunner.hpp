#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

namespace pixmoor {

// One started background preview job. Stopping it asks the computation to give
// up and makes sure its result is never published; destroying it stops it.
// Main thread only.
class PreviewTask {
public:
    virtual ~PreviewTask() = default;
    virtual void stop() = 0;
    // The job has returned and its publication was handed on or dropped.
    virtual bool isFinished() const = 0;
};

// Runs the previews' computations away from the main thread. A job computes
// on copies only, looking at its stop token as it goes, and returns its
// publication: the function that writes the result into the receiver. The
// runner calls the publication on the receiver's thread, unless the task was
// stopped first or the receiver is gone. A job that throws (memory ran out)
// hands what it threw to its failure instead, by the same rules, so that
// whoever waits for the preview hears of it.
//
// The receiver owns the tasks it starts (a newer request replaces, and so
// stops, the older one), so a task outlives its receiver never.
class PreviewRunner {
public:
    using Publication = std::function<void()>;
    using Job = std::function<Publication(std::stop_token)>;
    using Failure = std::function<void(std::exception_ptr)>;

    virtual ~PreviewRunner() = default;
    virtual std::unique_ptr<PreviewTask> start(QObject& receiver, Job job, Failure failure) = 0;
    // A job whose failure nobody is told of.
    std::unique_ptr<PreviewTask> start(QObject& receiver, Job job) { return start(receiver, std::move(job), {}); }
};

// The program's runner: each job on a std::jthread of its own, detached, so
// that nobody waits for it; the publication reaches the receiver through
// QMetaObject::invokeMethod as a queued call.
class ThreadPreviewRunner final : public PreviewRunner {
public:
    using PreviewRunner::start;
    std::unique_ptr<PreviewTask> start(QObject& receiver, Job job, Failure failure) override;
};

} // namespace pixmoor
