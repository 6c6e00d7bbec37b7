#pragma once

// Memory and time that one piece of work costs, measured in a child process
// of its own: the child runs the work and leaves with _exit, and the parent reads the
// child's peak resident memory from wait4's resource usage, less what the
// child had at the fork (the parent's resident memory then). Nothing the test
// process did before counts, and the work cannot leave anything behind in it.
// Only the forking thread goes on in the child: the work must not wait for
// threads the parent had (Qt's pool that converts large pictures); the
// program's worker pool is made anew in the child. A child that spins is stopped at its CPU time's ceiling, one
// blocked for good at the wall clock's (ChildCeilings.hpp), and counts as not
// having exited by itself.

#include "ChildCeilings.hpp"
#include "document/WorkerPool.hpp"

#include <latch>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace pixmoor::child {

struct Outcome {
    int exitCode = -1; // -1 when the child did not exit by itself
    std::string ended; // then how it ended (endOf), for the failure's message
    uint64_t growth = 0; // bytes above the resident memory at the fork
    double seconds = 0; // from the fork to the child's end
};

// This process's resident memory, in bytes.
inline std::optional<uint64_t> residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return uint64_t(std::stoull(line.substr(6))) * 1024;
    return std::nullopt;
}

// Holds every worker of the process's pool in a task of its own while it
// lives, so that none is inside the allocator while the process forks: the
// address sanitizer's allocator (clang 16) takes no lock around fork(), and a
// child that copied a lock a worker held then would wait for it for good.
class ParkedWorkers {
public:
    ParkedWorkers()
        : m_arrived(std::ptrdiff_t(WorkerPool::shared().size()))
    {
        WorkerPool& pool = WorkerPool::shared();
        // Nothing waits for these tasks until every one has been taken, so
        // each is taken by a worker of its own.
        for (unsigned i = 0; i < pool.size(); ++i)
            m_parked.push_back(pool.run([this] {
                m_arrived.count_down();
                m_released.wait();
            }));
        m_arrived.wait();
    }
    ~ParkedWorkers()
    {
        m_released.count_down();
        for (WorkerPool::Task& task : m_parked)
            task.wait();
    }
    ParkedWorkers(const ParkedWorkers&) = delete;
    ParkedWorkers& operator=(const ParkedWorkers&) = delete;

private:
    std::latch m_arrived;
    std::latch m_released { 1 };
    std::vector<WorkerPool::Task> m_parked;
};

// Runs `work` (returning an exit code of 0 … 255) in a child process whose
// CPU time is limited to `cpu`.
template <class Work> std::optional<Outcome> run(Work&& work, std::chrono::seconds cpu = cpuCeiling)
{
    const ParkedWorkers parked;
    const auto atFork = residentBytes();
    if (!atFork)
        return std::nullopt;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        if (!limitCpuTime(0, cpu))
            _exit(255);
        alarm(unsigned(std::chrono::seconds(wallCeiling).count())); // its default action ends the child
        _exit(work());
    }
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return std::nullopt;
    const uint64_t peak = uint64_t(usage.ru_maxrss) * 1024;
    Outcome outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.ended = endOf(status);
    outcome.growth = peak > *atFork ? peak - *atFork : 0;
    return outcome;
}

} // namespace pixmoor::child
