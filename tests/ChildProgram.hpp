#pragma once

// Runs another program as a test does: posix_spawn rather than QProcess, whose
// clone() the ThreadSanitizer runtime of clang 16 cannot follow (its fork
// handler fails a check), so that these tests run under every sanitizer.

#include "ChildCeilings.hpp"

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
    int exitCode = -1; // -1 when it could not start, or did not exit by itself
    std::string ended; // then how it ended, for the failure's message
    std::string errors; // what it wrote to standard error
};

// Runs `program` with `arguments` and this process's environment plus
// `environment` ("NAME=value"), less the variables whose names start with one
// of `dropped`, and waits for it to end. Its CPU time is limited (cpuCeiling,
// all its threads together, set as soon as it has started) and it is stopped
// at the wall clock's ceiling (wallCeiling) should it block for good. What it
// writes to standard output is not the test's and goes nowhere.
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
    if (started != 0) {
        run.ended = "could not start";
    } else {
        int status = 0;
        pid_t ended = 0;
        if (!limitCpuTime(pid)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.ended = "its CPU time could not be limited";
        } else {
            // Polled: a child's end is no event this thread can wait for with
            // a ceiling. The ceiling only ends a child blocked for good.
            const auto deadline = std::chrono::steady_clock::now() + wallCeiling;
            while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (ended == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                run.ended = "stopped at the wall clock's ceiling (blocked)";
            } else if (ended == pid && WIFEXITED(status)) {
                run.exitCode = WEXITSTATUS(status);
            } else {
                run.ended = endOf(status);
            }
        }
    }
    std::ostringstream errors;
    errors << std::ifstream(errorsPath).rdbuf();
    run.errors = errors.str();
    std::remove(errorsPath);
    return run;
}

} // namespace pixmoor::child
