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
// enough. The sanitizers reserve terabytes of shadow memory, so the sweeps run
// only in builds without them.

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

extern char** environ;

namespace pixmoor::child {

// Whether a sanitizer is built in (g++ and clang say so differently), under
// which the child cannot start within a small address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif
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

// Runs this program's disabled test `test` (its full name, "Suite.DISABLED_Name")
// in a fresh process given `step`, `file` and `budget` bytes. The ceiling of
// a minute is one no honest step reaches.
inline std::optional<Outcome> runStep(
    const std::string& test, const std::string& step, const std::string& file, uint64_t budget)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::nullopt;
    self[length] = '\0';
    // Everything the child needs is made before the fork: after it, only
    // execve runs.
    std::vector<std::string> words { self, "--gtest_filter=" + test, "--gtest_also_run_disabled_tests" };
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        // The sharding of the test run is not the child's: it runs its one test.
        if (std::strncmp(*entry, "GTEST_", 6) != 0 && std::strncmp(*entry, "PIXMOOR_MEMORY_", 15) != 0)
            variables.emplace_back(*entry);
    }
    variables.push_back(std::string(budgetVariable) + "=" + std::to_string(budget));
    variables.push_back(std::string(stepVariable) + "=" + step);
    variables.push_back(std::string(fileVariable) + "=" + file);
    std::vector<char*> argv, envp;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    return run([&] {
        // The child's test report is not the test's: only its exit code and
        // its message on the standard error count.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        execve(argv[0], argv.data(), envp.data());
        return 127;
    });
}

} // namespace pixmoor::child
