#include "document/WorkerPool.hpp"

#include <algorithm>
#include <thread>

namespace pixmoor {

// For now each task runs on a thread of its own.
struct WorkerPool::Task::State {
    std::jthread thread;
};

WorkerPool::WorkerPool() = default;

WorkerPool& WorkerPool::shared()
{
    static WorkerPool pool;
    return pool;
}

unsigned WorkerPool::size() const
{
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerPool::Task WorkerPool::run(std::function<void()> work)
{
    Task task;
    task.m_state = std::make_shared<Task::State>();
    task.m_state->thread = std::jthread(std::move(work));
    return task;
}

WorkerPool::Task::Task(Task&&) noexcept = default;
WorkerPool::Task& WorkerPool::Task::operator=(Task&& other) noexcept
{
    if (this != &other) {
        wait();
        m_state = std::move(other.m_state);
    }
    return *this;
}

WorkerPool::Task::~Task()
{
    wait();
}

void WorkerPool::Task::wait()
{
    if (m_state && m_state->thread.joinable())
        m_state->thread.join();
}

} // namespace pixmoor
