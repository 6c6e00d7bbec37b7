#include "app/panels/BackgroundRunner.hpp"

#include "document/HandedOver.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QtGlobal>

#include <cstdio>
#include <exception>
#include <new>

namespace pixmoor {

ThreadRunner::~ThreadRunner()
{
    for (Job& job : m_jobs)
        job.stop.request_stop();
    // The jthreads join as the list goes.
}

void ThreadRunner::joinFinished()
{
    m_jobs.remove_if([](const Job& job) { return job.finished->load(); });
}

namespace {

// What the work delivers: its own closure, or the one telling `failed` what
// the work threw. The latter is made before the work runs and moved here, so
// that telling a failure needs no memory but Qt's for posting it (a copy of
// it would need some, and throw on a thread with none left).
BackgroundRunner::Delivery outcomeOf(const BackgroundRunner::Work& work, std::stop_token stop,
    const std::shared_ptr<std::exception_ptr>& error, BackgroundRunner::Delivery& toldFailed) noexcept
{
    try {
        return work(std::move(stop));
    } catch (...) {
        *error = std::current_exception();
    }
    return std::move(toldFailed);
}

} // namespace

void ThreadRunner::run(QObject* receiver, Work work, std::stop_token stop, Failure failed)
{
    joinFinished();
    // The receiver is only looked at on the GUI thread; the worker merely
    // carries the shared pointer to it along.
    auto guard = std::make_shared<QPointer<QObject>>(receiver);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto error = std::make_shared<std::exception_ptr>();
    Delivery toldFailed = [error, failed = std::move(failed)] {
        if (failed)
            failed(*error);
    };
    std::stop_source own;
    std::jthread thread(
        [guard, finished, own, stop, work = std::move(work), toldFailed = std::move(toldFailed), error]() mutable {
            // Stopped by the caller's token or by this runner going away.
            std::stop_callback link(stop, [own]() mutable { own.request_stop(); });
            Delivery delivery = outcomeOf(work, own.get_token(), error, toldFailed);
            // The work's own memory is given back by now; posting may still find
            // none, and then only the log hears of it.
            try {
                if (delivery)
                    QMetaObject::invokeMethod(QCoreApplication::instance(),
                        handedOver([guard, delivery = std::move(delivery)] {
                            if (*guard)
                                delivery();
                        }),
                        Qt::QueuedConnection);
            } catch (const std::bad_alloc&) {
                std::fputs("Pixmoor: background work ended, and memory ran out telling the window\n", stderr);
            }
            finished->store(true);
        });
    m_jobs.push_back(Job { std::move(finished), std::move(own), std::move(thread) });
}

void ManualRunner::run(QObject* receiver, Work work, std::stop_token stop, Failure failed)
{
    m_jobs.push_back(Job { receiver, std::move(work), std::move(stop), std::move(failed) });
}

bool ManualRunner::stopRequested(size_t index) const
{
    return index < m_jobs.size() && m_jobs[index].stop.stop_requested();
}

bool ManualRunner::finish(size_t index)
{
    if (index >= m_jobs.size())
        return false;
    Job job = std::move(m_jobs[index]);
    m_jobs.erase(m_jobs.begin() + std::ptrdiff_t(index));
    auto error = std::make_shared<std::exception_ptr>();
    Delivery toldFailed = [&] {
        if (job.failed)
            job.failed(*error);
    };
    const Delivery delivery = outcomeOf(job.work, job.stop, error, toldFailed);
    if (delivery && job.receiver)
        delivery();
    return true;
}

void ManualRunner::finishAll()
{
    while (finish(0)) { }
}

} // namespace pixmoor
