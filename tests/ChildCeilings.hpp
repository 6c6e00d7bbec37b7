#pragma once

// What stops a child process of a test that never ends. Work that must not
// spin is stopped by its CPU time (RLIMIT_CPU), which a loaded machine does
// not stretch: beside eight busy loops and other jobs a child gets a fraction
// of a core, and a wall-clock watchdog of a minute stops honest work. The wall
// clock keeps a ceiling only for a child blocked for good (waiting on
// something that never comes), of many minutes, far past any honest run on
// any machine however busy.

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <string>

namespace pixmoor::child {

// The CPU time of all of a child's threads together past which its work
// counts as spinning. The longest honest child (an import of gigabytes in the
// release build, a crafted file read in the sanitizer build) uses well under
// a minute of it.
inline constexpr std::chrono::seconds cpuCeiling { 300 };

// The wall clock's ceiling, for a child blocked for good.
inline constexpr std::chrono::minutes wallCeiling { 30 };

// Limits the CPU time of process `pid` (0: this one) to `cpu`: at the limit
// the kernel sends SIGXCPU, and SIGKILL a second later should the process
// handle that. No core file is written either way: a child of gigabytes would
// fill the disk. The limit counts the CPU time the process has used so far, so
// it holds also when set just after the process started. False when it could
// not be set.
inline bool limitCpuTime(pid_t pid, std::chrono::seconds cpu = cpuCeiling)
{
    const rlim_t seconds = rlim_t(cpu.count());
    const rlimit bound { seconds, seconds + 1 };
    const rlimit noCore { 0, 0 };
    return ::prlimit(pid, RLIMIT_CORE, &noCore, nullptr) == 0 && ::prlimit(pid, RLIMIT_CPU, &bound, nullptr) == 0;
}

// How a child that did not exit by itself ended, for a failure's message:
// "" when it exited.
inline std::string endOf(int status)
{
    if (WIFEXITED(status))
        return {};
    if (!WIFSIGNALED(status))
        return "did not end";
    const int signal = WTERMSIG(status);
    if (signal == SIGXCPU)
        return "stopped at its CPU time's ceiling (spinning)";
    if (signal == SIGALRM)
        return "stopped at the wall clock's ceiling (blocked)";
    const char* name = sigabbrev_np(signal);
    return "ended by signal " + std::to_string(signal) + (name ? std::string(" (SIG") + name + ")" : std::string());
}

} // namespace pixmoor::child
