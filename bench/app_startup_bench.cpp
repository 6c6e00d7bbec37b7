// Start-up of the editor beside a minimal Qt 6 widgets program built in the
// same tree (bench/startup/minimal_window.cpp), in the same run: each
// iteration starts both, one after the other, in fresh processes, on the
// platform of QT_QPA_PLATFORM (offscreen when unset; run under xvfb-run with
// QT_QPA_PLATFORM=xcb for the X figure), with a fresh home folder (no stored
// settings, no documents).
//
// - The time is from starting the process to its first window exposed, as
//   the process reports it (pixmoor_ms beside minimal_ms, medians of the
//   runs; time_ratio is the editor's over the baseline's; the benchmark's
//   own time is the editor's mean).
// - Memory is read by each process after 1 s of idling with its window
//   shown, from /proc/self/status: VmRSS (idle_MiB) and VmHWM (peak_MiB),
//   with memory_ratio the editor's idle size over the baseline's.
// The editor starts as a user's first start does: an untitled window with
// the New Document sheet over it.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Start {
    double shownSeconds = 0;
    double idleMiB = 0;
    double peakMiB = 0;
};

// Starts `program` with the probe on and waits for its two reports.
Start startOnce(const char* program, const QString& home)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const bool replaced = std::ranges::any_of(
            std::array { "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "PIXMOOR_STARTUP_PROBE=" },
            [&](const char* name) { return text.starts_with(name); });
        if (!replaced)
            variables.emplace_back(text);
    }
    const std::string root = QDir(home).absolutePath().toStdString();
    variables.push_back("HOME=" + root);
    variables.push_back("XDG_CONFIG_HOME=" + root + "/config");
    variables.push_back("XDG_DATA_HOME=" + root + "/data");
    variables.push_back("XDG_CACHE_HOME=" + root + "/cache");
    variables.push_back("PIXMOOR_STARTUP_PROBE=1000");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        variables.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // The platform's notes on standard error are not the benchmark's output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string path(program);
    char* arguments[] = { path.data(), nullptr };
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int failed = posix_spawn(&child, program, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    Start result;
    if (failed) {
        close(pipeEnds[0]);
        return result;
    }
    FILE* output = fdopen(pipeEnds[0], "r");
    char line[256];
    while (std::fgets(line, sizeof line, output)) {
        if (std::strncmp(line, "shown", 5) == 0) {
            result.shownSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        } else if (long rss = 0, hwm = 0; std::sscanf(line, "memory %ld %ld", &rss, &hwm) == 2) {
            result.idleMiB = double(rss) / 1024.0;
            result.peakMiB = double(hwm) / 1024.0;
        }
    }
    std::fclose(output);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_StartupToShownWindow(benchmark::State& state)
{
    QTemporaryDir home;
    std::vector<double> editorTimes, minimalTimes, editorIdle, minimalIdle, editorPeak, minimalPeak;
    // Once each first, so that both start from a warm file cache.
    startOnce(PIXMOOR_MINIMAL_PROGRAM, home.path());
    startOnce(PIXMOOR_EDITOR_PROGRAM, home.path());
    for (auto _ : state) {
        QTemporaryDir fresh;
        const Start base = startOnce(PIXMOOR_MINIMAL_PROGRAM, fresh.path());
        const Start measured = startOnce(PIXMOOR_EDITOR_PROGRAM, fresh.path());
        if (base.shownSeconds <= 0 || measured.shownSeconds <= 0) {
            state.SkipWithError("a program did not show its window");
            return;
        }
        state.SetIterationTime(measured.shownSeconds);
        editorTimes.push_back(measured.shownSeconds * 1000);
        minimalTimes.push_back(base.shownSeconds * 1000);
        editorIdle.push_back(measured.idleMiB);
        minimalIdle.push_back(base.idleMiB);
        editorPeak.push_back(measured.peakMiB);
        minimalPeak.push_back(base.peakMiB);
    }
    // Medians: a machine busy with other work slows single starts a lot.
    state.counters["pixmoor_ms"] = median(editorTimes);
    state.counters["minimal_ms"] = median(minimalTimes);
    state.counters["time_ratio"] = median(editorTimes) / median(minimalTimes);
    state.counters["pixmoor_idle_MiB"] = median(editorIdle);
    state.counters["minimal_idle_MiB"] = median(minimalIdle);
    state.counters["memory_ratio"] = median(editorIdle) / median(minimalIdle);
    state.counters["pixmoor_peak_MiB"] = median(editorPeak);
    state.counters["minimal_peak_MiB"] = median(minimalPeak);
}

BENCHMARK(BM_StartupToShownWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace
