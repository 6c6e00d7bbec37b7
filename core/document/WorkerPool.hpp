#pragma once

#include <functional>
#include <memory>

namespace pixmoor {

// The program's worker threads, shared by everything that works on several
// cores at once (compressing, decoding), so that two such jobs side by side
// never start more threads than the machine has cores.
class WorkerPool {
public:
    // The pool of the process, made on first use.
    static WorkerPool& shared();

    // How many tasks may run side by side (at least 1).
    unsigned size() const;

    // A task handed to the pool; waiting for it (or dropping the handle)
    // returns once it has run.
    class Task {
    public:
        Task() = default;
        Task(Task&&) noexcept;
        Task& operator=(Task&&) noexcept;
        ~Task();
        void wait();

        struct State;

    private:
        friend class WorkerPool;
        std::shared_ptr<State> m_state;
    };

    // Runs `work` on a worker as soon as one is free.
    Task run(std::function<void()> work);

private:
    WorkerPool();
};

} // namespace pixmoor
