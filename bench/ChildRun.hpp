#pragma once

// A run timed in a fresh process: the benchmark program starts itself again
// with some settings added to its environment, and the child writes the
// nanoseconds its run took to its standard output. What a first open costs
// (page faults, the allocator's first growth) is then measured every time.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace pixmoor::bench {

// What `program` wrote to its standard output (up to 255 bytes), or nothing
// when it could not be started, wrote nothing, or (with `succeeded`) ended
// with a status other than 0. Each of `settings` is "NAME=value"; a variable of
// the same name in this process's environment is left out of the child's.
inline std::string childOutputOf(const char* program, const std::vector<std::string>& settings, bool succeeded = true)
{
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const std::string& setting : settings)
            replaced = replaced || entry.starts_with(std::string_view(setting).substr(0, setting.find('=') + 1));
        if (!replaced)
            env.push_back(*e);
    }
    for (const std::string& setting : settings)
        env.push_back(const_cast<char*>(setting.c_str()));
    env.push_back(nullptr);
    std::string path(program);
    char* argv[] = { path.data(), nullptr };

    int ends[2];
    if (pipe(ends) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t child = 0;
    const bool started = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    char text[256] = {};
    const ssize_t got = started ? read(ends[0], text, sizeof text - 1) : -1;
    close(ends[0]);
    int status = 0;
    if (started)
        waitpid(child, &status, 0);
    if (succeeded && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return {};
    return got > 0 ? std::string(text, size_t(got)) : std::string();
}

// What this program, started again, wrote to its standard output, whatever
// its exit status (see childOutputOf).
inline std::string childOutput(const std::vector<std::string>& settings)
{
    return childOutputOf("/proc/self/exe", settings, false);
}

// The nanoseconds the child reported, or -1 when it could not be started or
// reported none (see childOutput).
inline long long childNanoseconds(const std::vector<std::string>& settings)
{
    const std::string text = childOutput(settings);
    return text.empty() ? -1 : std::atoll(text.c_str());
}

} // namespace pixmoor::bench
