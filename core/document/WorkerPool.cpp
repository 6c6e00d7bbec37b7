#include "document/WorkerPool.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace pixmoor {

// A task is taken exactly once, by a worker or by the first thread that
// waits for it, whichever comes first; the one that takes it runs it.
struct WorkerPool::Task::State {
    std::function<void()> work;
    std::atomic<bool> taken { false };
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false; // under mutex
    // What the work threw; written before `done` is set, read after. Running
    // out of memory is kept as a flag, not as the exception: an exception
    // kept alive holds its object, which the runtime takes, once malloc has
    // nothing left, from a small emergency store, and thousands of tasks that
    // ran out at once would use that up (the runtime then ends the program).
    // wait() throws a fresh std::bad_alloc instead.
    bool outOfMemory = false;
    std::exception_ptr failure;

    bool take() { return !taken.exchange(true, std::memory_order_acq_rel); }

    void runTaken() noexcept
    {
        try {
            work();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        } catch (...) {
            failure = std::current_exception();
        }
        work = nullptr; // what the work holds goes now, not with the last handle
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    }
};

struct WorkerPool::Workers {
    unsigned count = 1;
    std::mutex mutex;
    std::condition_variable wake;
    // Tasks handed in and not yet taken by a worker (some may have been taken
    // by a waiting thread meanwhile: the worker skips those).
    std::deque<std::shared_ptr<Task::State>> queue;
    bool stopping = false;
    std::vector<std::thread> threads; // started on the first task

    void work()
    {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            const std::shared_ptr<Task::State> task = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            if (task->take())
                task->runTaken();
            lock.lock();
        }
    }

    // Under mutex.
    void startThreads()
    {
        if (!threads.empty())
            return;
        try {
            threads.reserve(count);
            while (threads.size() < count)
                threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No more threads to be had: fewer workers, and with none every
            // task runs on the thread that waits for it.
        } catch (const std::bad_alloc&) {
            // No memory for a thread's own state: the same.
        }
    }
};

WorkerPool& WorkerPool::shared()
{
    // One pool a process. A child made by fork() has none of its parent's
    // workers, and the parent's queue and condition variable, copied with
    // sleepers that do not exist in the child, would hold the child's first
    // task forever: the child makes a pool of its own and never touches the
    // parent's.
    //
    // Never destroyed: a thread that outlives main() (a detached preview job)
    // or a static object's destructor may still hand it work while the
    // process ends. Its workers then sleep on its queue, in memory that stays,
    // and end with the process; they hold nothing else.
    struct Owned {
        pid_t owner;
        WorkerPool* pool;
    };
    static std::atomic<Owned*> current { nullptr };
    const pid_t self = ::getpid();
    Owned* seen = current.load(std::memory_order_acquire);
    while (!seen || seen->owner != self) {
        auto* made = new Owned { self, new WorkerPool(std::max(1u, std::thread::hardware_concurrency())) };
        if (current.compare_exchange_strong(seen, made, std::memory_order_acq_rel))
            return *made->pool;
        // Another thread of this process made one first (no worker of the
        // one made here has started).
        delete made->pool;
        delete made;
    }
    return *seen->pool;
}

WorkerPool::WorkerPool(unsigned workers)
    : m_workers(std::make_unique<Workers>())
{
    m_workers->count = std::max(1u, workers);
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_workers->mutex);
        m_workers->stopping = true;
    }
    m_workers->wake.notify_all();
    for (std::thread& thread : m_workers->threads)
        thread.join();
}

unsigned WorkerPool::size() const
{
    return m_workers->count;
}

WorkerPool::Task WorkerPool::run(std::function<void()> work)
{
    // The handle is made only once the task is queued: a task that could not
    // be (no memory for its state or its place in the queue) is not run
    // here either, as a handle dropped on the way out would run it.
    auto state = std::make_shared<Task::State>();
    state->work = std::move(work);
    {
        std::lock_guard lock(m_workers->mutex);
        m_workers->startThreads();
        if (!m_workers->threads.empty() && !m_workers->stopping)
            m_workers->queue.push_back(state);
    }
    m_workers->wake.notify_one();
    Task task;
    task.m_state = std::move(state);
    return task;
}

WorkerPool::Task::Task(Task&&) noexcept = default;

WorkerPool::Task& WorkerPool::Task::operator=(Task&& other) noexcept
{
    if (this != &other) {
        finish(); // the task replaced is not waited for: what it threw goes
        m_state = std::move(other.m_state);
    }
    return *this;
}

WorkerPool::Task::~Task()
{
    finish();
}

void WorkerPool::Task::finish() noexcept
{
    if (!m_state)
        return;
    if (m_state->take()) {
        m_state->runTaken();
        return;
    }
    std::unique_lock lock(m_state->mutex);
    m_state->finished.wait(lock, [&] { return m_state->done; });
}

void WorkerPool::Task::wait()
{
    finish();
    if (m_state && m_state->outOfMemory)
        throw std::bad_alloc();
    if (m_state && m_state->failure)
        std::rethrow_exception(m_state->failure);
}

bool WorkerPool::Task::done() const
{
    if (!m_state)
        return true;
    std::lock_guard lock(m_state->mutex);
    return m_state->done;
}

} // namespace pixmoor
