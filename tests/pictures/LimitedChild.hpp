#pragma once

// Running out of memory, made to happen: one step of work runs in a fresh
// process whose address space is limited (RLIMIT_AS), so that an allocation
// past the limit fails as it would on a machine out of memory. The process is
// this test program again (a fresh one, so that the program's worker pool
// starts its threads in it, which a forked copy of this process would not)
// running one disabled test, which reads its step from the environment, limits
// itself once it has started, runs the step and leaves with a step code.
//
// The limit is what the child has mapped when it starts the step plus a
// budget: the sweeps go from budgets too small for the step to one that is
// enough (the parent's side is OutOfMemorySweep.hpp). The sanitizers reserve
// terabytes of shadow memory, so the sweeps run only in builds without them.

#include "Sanitizers.hpp"
#include "pictures/ChildPeak.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor::child {

// Whether a sanitizer is built in, under which the child cannot start within
// a small address space.
inline constexpr bool sanitized = PIXMOOR_ADDRESS_SANITIZER || PIXMOOR_THREAD_SANITIZER;
inline constexpr const char* sanitizedReason
    = "a sanitizer's shadow memory does not fit a small address space: the sweep runs in the plain build";

inline constexpr uint64_t MiB = uint64_t(1) << 20;

// How a step ends. A crash, an abort or a hang is none of them: the child
// then dies of a signal, which Outcome tells as exitCode -1.
enum StepCode : int {
    succeeded = 0,
    refusedForMemory = 10, // the step's named out-of-memory refusal
    failedOtherwise = 20, // any other failure: the file called damaged, say
    notStarted = 30, // the child could not set its limit
};

// The environment variables that carry the step to the child.
inline constexpr const char* budgetVariable = "PIXMOOR_MEMORY_BUDGET";
inline constexpr const char* stepVariable = "PIXMOOR_MEMORY_STEP";
inline constexpr const char* fileVariable = "PIXMOOR_MEMORY_FILE";

// The address space this process has mapped, in bytes.
inline std::optional<uint64_t> mappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmSize:"))
            return uint64_t(std::stoull(line.substr(7))) * 1024;
    return std::nullopt;
}

// In the child: limits its address space to what it maps now plus the
// budget it was given; false (the step cannot run) without one.
inline bool limitAddressSpace()
{
    const char* budget = std::getenv(budgetVariable);
    const auto mapped = mappedBytes();
    if (!budget || !mapped)
        return false;
    const uint64_t limit = *mapped + std::strtoull(budget, nullptr, 10);
    const rlimit bound { limit, limit };
    return setrlimit(RLIMIT_AS, &bound) == 0;
}

// In the child: the step's name and file, empty when not set.
inline std::string stepArgument(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// In the child: ends the process with the step's code, past any test
// framework's own ending (which may need memory the step used up).
[[noreturn]] inline void leave(StepCode code, const std::string& message = {})
{
    if (!message.empty())
        std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    _exit(code);
}

// The same under the limit: a fixed message, nothing formatted.
[[noreturn]] inline void leaveSaying(StepCode code, const char* message)
{
    std::fputs(message, stderr);
    std::fputs("\n", stderr);
    leave(code);
}

} // namespace pixmoor::child
