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
//
// Under ThreadSanitizer a process with threads cannot fork a child that starts
// threads of its own (its runtime refuses: "starting new threads after
// multi-threaded fork is not supported"), and the work starts the worker pool's.
// There the child is a fresh run of this test program instead, spawned to run
// the current test alone: that test runs again up to the same call of run,
// does the work there and leaves with its exit code. Its memory is not
// measured (no sanitizer's figure is), and a race it reports fails it.

#include "ChildCeilings.hpp"
#include "ChildProgram.hpp"
#include "Sanitizers.hpp"
#include "document/WorkerPool.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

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

// The environment variable that tells a spawned run of the test program
// which call of run in its test is the child's work.
inline constexpr const char* childCallVariable = "PIXMOOR_CHILD_CALL";
// What the spawned run writes to standard error once it has reached that call:
// a run that never does (its test took another way) is no child's outcome.
inline constexpr const char* childCallReached = "pixmoor: the child's call is reached";

// The current test's full name, and which call of run in it this is (0 for
// its first): the spawned run counts its calls the same way.
inline std::pair<std::string, int> currentCall()
{
    static std::string test;
    static int calls = 0;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
    if (name != test) {
        test = name;
        calls = 0;
    }
    return { name, calls++ };
}

// Runs the work of the current test's `call`th call of run in a fresh run of
// this program that runs the current test alone.
inline std::optional<Outcome> runSpawned(const std::string& test, int call)
{
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || test.empty())
        return std::nullopt;
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun run
        = runProgram(std::string(self, size_t(length)), { "--gtest_filter=" + test, "--gtest_also_run_disabled_tests" },
            { std::string(childCallVariable) + "=" + std::to_string(call) },
            { "GTEST_SHARD_INDEX=", "GTEST_TOTAL_SHARDS=", "GTEST_OUTPUT=", "XML_OUTPUT_FILE=" });
    Outcome outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    outcome.exitCode = run.exitCode;
    outcome.ended = run.ended;
    const size_t race = run.errors.find("WARNING: ThreadSanitizer:");
    if (run.exitCode >= 0 && run.errors.find(childCallReached) == std::string::npos) {
        outcome.exitCode = -1;
        outcome.ended = "the spawned run never reached the child's call: " + run.errors;
    } else if (race != std::string::npos) {
        outcome.exitCode = -1;
        outcome.ended = "the sanitizer reported in the child: " + run.errors.substr(race);
    }
    return outcome;
}

// Runs `work` (returning an exit code of 0 … 255) in a child process whose
// CPU time is limited to `cpu`.
template <class Work> std::optional<Outcome> run(Work&& work, std::chrono::seconds cpu = cpuCeiling)
{
    if constexpr (PIXMOOR_THREAD_SANITIZER) {
        const auto [test, call] = currentCall();
        const char* wanted = std::getenv(childCallVariable);
        if (!wanted)
            return runSpawned(test, call);
        if (std::atoi(wanted) != call) {
            // A call before the child's: its parent ran it already, and what
            // the test makes of this stand-in is not the child's outcome.
            return Outcome { 0, "run by the parent", 0, 0 };
        }
        std::fputs(childCallReached, stderr);
        std::fputs("\n", stderr);
        std::fflush(stderr);
        if (!limitCpuTime(0, cpu))
            _exit(255);
        _exit(work());
    }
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
