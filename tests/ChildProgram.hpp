#pragma once

// Runs another program as a test does: posix_spawn rather than QProcess, whose
// clone() the ThreadSanitizer runtime of clang 16 cannot follow (its fork
// handler fails a check), so that these tests run under every sanitizer.

#include "EventCeiling.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace pixmoor::child {

struct ProgramRun {
    int exitCode = -1; // -1 when it could not start, was killed, or outlived the ceiling
    std::string errors; // what it wrote to standard error
};

// Runs `program` with `arguments` and this process's environment plus
// `environment` ("NAME=value"), less the variables whose names start with one
// of `dropped`, and waits for it to end, at most eventCeiling. What it writes
// to standard output is not the test's and goes nowhere.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment = {}, const std::vector<std::string>& dropped = {})
{
    ProgramRun run;
    char errorsPath[] = "/tmp/pixmoor-child-errors-XXXXXX";
    const int errorsFile = ::mkstemp(errorsPath);
    if (errorsFile < 0)
        return run;
    ::close(errorsFile);

    std::vector<std::string> argumentStrings { program };
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argumentStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : environment)
            replaced = replaced || given.starts_with(name);
        for (const std::string& prefix : dropped)
            replaced = replaced || entry.starts_with(prefix);
        if (!replaced)
            environmentStrings.push_back(entry);
    }
    environmentStrings.insert(environmentStrings.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& e : environmentStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath, O_WRONLY | O_TRUNC, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started == 0) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + eventCeiling;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        } else if (ended == pid && WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        }
    }
    std::ostringstream errors;
    errors << std::ifstream(errorsPath).rdbuf();
    run.errors = errors.str();
    std::remove(errorsPath);
    return run;
}

} // namespace pixmoor::child
