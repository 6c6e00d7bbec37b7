#include "app/panels/BackgroundRunner.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QtGlobal>

#include <exception>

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

void ThreadRunner::run(QObject* receiver, Work work, std::stop_token stop)
{
    joinFinished();
    // The receiver is only looked at on the GUI thread; the worker merely
    // carries the shared pointer to it along.
    auto guard = std::make_shared<QPointer<QObject>>(receiver);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::stop_source own;
    std::jthread thread([guard, finished, own, stop, work = std::move(work)]() mutable {
        // Stopped by the caller's token or by this runner going away.
        std::stop_callback link(stop, [own]() mutable { own.request_stop(); });
        // Work delivers its own failures (running out of memory among them);
        // whatever it lets through still never leaves this thread.
        Delivery delivery;
        try {
            delivery = work(own.get_token());
        } catch (const std::exception& error) {
            qWarning("Background work failed: %s", error.what());
        }
        if (delivery) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, delivery = std::move(delivery)] {
                    if (*guard)
                        delivery();
                },
                Qt::QueuedConnection);
        }
        finished->store(true);
    });
    m_jobs.push_back(Job { std::move(finished), std::move(own), std::move(thread) });
}

void ManualRunner::run(QObject* receiver, Work work, std::stop_token stop)
{
    m_jobs.push_back(Job { receiver, std::move(work), std::move(stop) });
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
    Delivery delivery = job.work(job.stop);
    if (delivery && job.receiver)
        delivery();
    return true;
}

void ManualRunner::finishAll()
{
    while (finish(0)) { }
}

} // namespace pixmoor
