#pragma once

#include <functional>
#include <memory>

namespace pixmoor {

// The program's worker threads, shared by everything that works on several
// cores at once (compressing, decoding), so that two such jobs side by side
// never start more threads than the machine has cores.
//
// One worker a core, started on the first task. Tasks wait in one queue, first
// in, first out. Waiting for a task that no worker has taken yet runs it on
// the waiting thread instead: a task may wait for tasks it handed to the pool
// itself (on a worker, too), and a caller that waits helps with the work
// rather than sleeping. Tasks that wait for each other in a circle deadlock,
// as threads would.
//
// The pool of the process is never destroyed, so that work handed to it while
// the process ends (from a detached thread, a static object's destructor)
// finds it: its workers sleep on its queue, idle, until the process ends. A
// pool of its own (tests) joins its workers when destroyed; tasks still queued
// then stay with their handles, whose wait() runs them.
class WorkerPool {
public:
    // The pool of the process, made on first use (in a child made by fork(),
    // a pool of its own).
    static WorkerPool& shared();

    // A pool of its own with `workers` threads (at least 1), for tests.
    explicit WorkerPool(unsigned workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // How many tasks may run side by side (at least 1).
    unsigned size() const;

    // A task handed to the pool; waiting for it (or dropping the handle)
    // returns once it has run. An exception that leaves the task (running out
    // of memory, most often) is kept and thrown again by wait(), on whichever
    // thread ran it; a handle dropped without waiting drops the exception too.
    class Task {
    public:
        Task() = default;
        Task(Task&&) noexcept;
        Task& operator=(Task&&) noexcept;
        ~Task();
        // Returns once the task has run: at once when it has, after running it
        // here when no worker has taken it yet, else when its worker is done.
        // Throws what the task threw, every time it is called.
        void wait();
        // Whether wait() returns at once: the task has run, or the handle is empty.
        bool done() const;

        struct State;

    private:
        friend class WorkerPool;
        // wait() without the task's exception, for the handle's own ends.
        void finish() noexcept;
        std::shared_ptr<State> m_state;
    };

    // Runs `work` on a worker as soon as one is free (or on the thread that
    // waits for it first). What `work` throws reaches whoever waits for it
    // (Task::wait); it never ends a worker. Throws std::bad_alloc itself when
    // the task cannot be made or queued, and then `work` is not run at all.
    Task run(std::function<void()> work);

private:
    struct Workers;
    std::unique_ptr<Workers> m_workers;
};

} // namespace pixmoor
