// Opening and saving a project of many small parts: 65,536 parts (the most a
// project holds), each a few KiB of PNG, as a sprite and tile sheet of a game
// grows. Every part is drawn differently, in turns of four kinds: a 16 × 16
// 4-bit sprite of four frames, a 16 × 16 8-bit sprite of four frames, a 64 × 64
// sheet of 4-bit tiles, and a 256-colour picture of 64 × 48.
//
// What one open or save of such a file costs is the fixed cost of every part
// (its entry, its PNG's chunks and streams, its document), times 65,536; the
// image bytes themselves are few. Beside each figure, from the same run:
//  - the same open or save, each part on one thread (PIXMOOR_PARTS_THREADS=1 in
//    a child), to show what the other cores bring;
//  - with PIXMOOR_MANY_PARTS_BASELINE=PROGRAM, the same open and save by
//    PROGRAM, this source built against another version of the library (see
//    README.md), in a child process too;
//  - every archive entry streamed and dropped on one thread, the least an open
//    reads.
//
// With PIXMOOR_MANY_PARTS_RUN=save:FILE, open:FILE or make:FILE the program
// instead saves the project to FILE as the editor does, opens FILE as the
// editor does (read through pread in a stream, decoded, compared with the
// parts drawn again), or saves it as the other runs expect to find it; it
// prints the seconds it took, the processor time of all threads and the peak
// memory of the run, and ends. PIXMOOR_MANY_PARTS_COUNT sets the number of
// parts (65,536 unless set).
#include "ChildRun.hpp"
#include "PeakMemory.hpp"
#include "PictureContent.hpp"
#include "editor/AtomicFile.hpp"
#include "formats/project/Project.hpp"
#include "formats/zip/ZipReader.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace pixmoor;
using bench::peakMemoryMiB;
using bench::resetPeakMemory;

namespace {

int64_t partCount()
{
    const char* count = std::getenv("PIXMOOR_MANY_PARTS_COUNT");
    return count ? std::max(1, std::atoi(count)) : 65536;
}

// Built with PIXMOOR_PREVIOUS_VERSION defined against a version whose reader
// and writer take no choice of threads (bench/README.md), the program reads
// and writes as that version does.
#ifdef PIXMOOR_PREVIOUS_VERSION
std::expected<void, ProjectWriteError> writeProject(const Project& project, const ByteWriter& write)
{
    return project.write(write);
}

std::expected<Project, ProjectReadError> readProject(RandomAccessSource& source)
{
    return Project::read(source, "Project");
}
#else
// PIXMOOR_PARTS_THREADS=1: the parts read and written on one thread.
PartThreads partThreads()
{
    const char* threads = std::getenv("PIXMOOR_PARTS_THREADS");
    return threads && std::string(threads) == "1" ? PartThreads::one : PartThreads::pool;
}

std::expected<void, ProjectWriteError> writeProject(const Project& project, const ByteWriter& write)
{
    return project.write(write, {}, partThreads());
}

std::expected<Project, ProjectReadError> readProject(RandomAccessSource& source)
{
    return Project::read(source, "Project", {}, partThreads());
}
#endif

// The part at `index`, the same every time it is made.
ProjectPart samplePart(int64_t index)
{
    static constexpr TargetMode kinds[]
        = { TargetMode::sprites4, TargetMode::sprites8, TargetMode::tiles4, TargetMode::next320 };
    const TargetMode mode = kinds[index % 4];
    const int64_t width = mode == TargetMode::tiles4 ? 64 : mode == TargetMode::next320 ? 64 : 16;
    const int64_t height = mode == TargetMode::tiles4 ? 64 : mode == TargetMode::next320 ? 48 : 16;
    const int frames = mode == TargetMode::sprites4 || mode == TargetMode::sprites8 ? 4 : 1;
    ProjectPart part;
    part.name = "Part " + std::to_string(index);
    part.document = PixelDocument::blank(mode, width, height, true);
    const uint8_t mask = mode.storesNibbles() ? 15 : 255;
    for (int f = 0; f < frames; ++f) {
        if (f > 0)
            part.document.addFrame(true);
        const uint32_t seed = uint32_t(index * 8 + f);
        paintNoisy(part.document.frame(), width, height, seed, 12,
            [seed, mask](int64_t x, int64_t y) { return uint8_t(((x + seed) / 4 + (y + seed / 3) / 5) & mask); });
        if (mask != 255)
            for (uint8_t& pixel : part.document.frame().pixels.mutableSpan())
                pixel &= mask;
    }
    part.document.asset().currentFrame = 0;
    return part;
}

Project sampleProject()
{
    std::vector<ProjectPart> parts;
    const int64_t count = partCount();
    parts.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        parts.push_back(samplePart(i));
    return Project::fromParts(std::move(parts)).value();
}

// Saves as the editor does: through its atomic writer, the project written
// into a temporary file beside `path` as it is encoded, synced, then renamed
// over `path`.
bool saveAtomically(const Project& project, const std::string& path)
{
    std::optional<ProjectWriteError> failure;
    const auto saved = writeFileAtomically(QString::fromStdString(path), [&](const ByteWriter& write) {
        auto written = writeProject(project, write);
        if (!written)
            failure = written.error();
        return written.has_value();
    });
    if (failure)
        std::fprintf(stderr, "save failed: %s\n",
            std::holds_alternative<ProjectError>(*failure)
                ? ("project error " + std::to_string(int(std::get<ProjectError>(*failure).kind)) + " limit "
                    + std::to_string(int(std::get<ProjectError>(*failure).limit)))
                      .c_str()
                : "document encoding error");
    else if (!saved)
        std::fprintf(stderr, "save failed: %s\n", saved.error().toStdString().c_str());
    return saved.has_value();
}

std::expected<Project, ProjectReadError> openFile(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FileSource source(descriptor, descriptor >= 0 ? uint64_t(::lseek(descriptor, 0, SEEK_END)) : 0);
    return readProject(source);
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// ---- One run, in a process of its own ------------------------------------------

// Prints "SECONDS CPU_SECONDS PEAK_MIB" (the peak above what the process held
// before the run) on the standard output and ends; status 1 on a failure.
[[noreturn]] void runOnce(const std::string& what)
{
    const auto colon = what.find(':');
    const std::string action = what.substr(0, colon), path = what.substr(colon + 1);
    bool ok = false;
    double seconds = 0, cpu = 0, peak = 0;
    if (action == "save" || action == "make") {
        const Project project = sampleProject();
        resetPeakMemory();
        const double before = peakMemoryMiB();
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        ok = saveAtomically(project, path);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = processCpuSeconds() - cpuBefore;
        peak = peakMemoryMiB() - before;
    } else if (action == "open") {
        resetPeakMemory();
        const double before = peakMemoryMiB();
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        auto project = openFile(path);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = processCpuSeconds() - cpuBefore;
        peak = peakMemoryMiB() - before;
        // Every part as it was drawn, in its place.
        if (!project)
            std::fprintf(stderr, "open failed (%s error)\n",
                std::holds_alternative<ProjectError>(project.error()) ? "project" : "document");
        ok = project && int64_t(project->parts().size()) == partCount();
        for (size_t i = 0; ok && i < project->parts().size(); ++i) {
            const ProjectPart expected = samplePart(int64_t(i));
            ok = project->parts()[i].name == expected.name && project->parts()[i].document == expected.document;
            if (!ok) {
                const PixelDocument& a = project->parts()[i].document;
                const PixelDocument& b = expected.document;
                std::fprintf(stderr, "part %zu differs: name %d format %d assets %d palette %d transparent %d/%d\n", i,
                    project->parts()[i].name == expected.name, a.format == b.format, a.assets == b.assets,
                    a.palette == b.palette, a.transparentIndex == b.transparentIndex,
                    a.transparentValue == b.transparentValue);
            }
        }
    }
    std::printf("%.4f %.4f %.1f\n", seconds, cpu, peak);
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}

// Before the benchmark library starts: a single run does its work and ends.
const bool runDone = [] {
    if (const char* what = std::getenv("PIXMOOR_MANY_PARTS_RUN"))
        runOnce(what);
    return false;
}();

// ---- Benchmarks ----------------------------------------------------------------

struct Sample {
    std::string path;
    uint64_t size = 0;
};

// The project saved once, by this program in a child, for every open to read.
const Sample& sample()
{
    static const Sample s = [] {
        Sample result;
        result.path = (std::filesystem::temp_directory_path()
            / ("pixmoor-many-parts-" + std::to_string(::getpid()) + ".pixmoor"))
                          .string();
        if (bench::childOutputOf("/proc/self/exe", { "PIXMOOR_MANY_PARTS_RUN=make:" + result.path }).empty())
            throw std::runtime_error("the sample project was not saved");
        std::error_code error;
        result.size = std::filesystem::file_size(result.path, error);
        static const std::string* const leftAtExit = new std::string(result.path);
        std::atexit([] { std::remove(leftAtExit->c_str()); });
        return result;
    }();
    return s;
}

// One open or save in a child process, by this program or by `program`, with
// `settings` added to its environment; the child's own figures become the
// iteration's time and counters.
void childRun(benchmark::State& state, const char* action, const char* program, std::vector<std::string> settings)
{
    const Sample& s = sample();
    const std::string target = std::string(action) == "save" ? s.path + ".saved" : s.path;
    settings.push_back(std::string("PIXMOOR_MANY_PARTS_RUN=") + action + ":" + target);
    double cpu = 0, peak = 0;
    for (auto _ : state) {
        const std::string output = bench::childOutputOf(program ? program : "/proc/self/exe", settings);
        double seconds = 0;
        if (output.empty() || std::sscanf(output.c_str(), "%lf %lf %lf", &seconds, &cpu, &peak) != 3) {
            state.SkipWithError("the child run failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    std::remove((s.path + ".saved").c_str());
    state.counters["cpu_s"] = cpu;
    state.counters["peakMiB"] = peak;
    state.counters["fileMiB"] = double(s.size) / 1048576.0;
}

void openProject(benchmark::State& state)
{
    childRun(state, "open", nullptr, {});
}

void openProjectOneThread(benchmark::State& state)
{
    childRun(state, "open", nullptr, { "PIXMOOR_PARTS_THREADS=1" });
}

void saveProject(benchmark::State& state)
{
    childRun(state, "save", nullptr, {});
}

void saveProjectOneThread(benchmark::State& state)
{
    childRun(state, "save", nullptr, { "PIXMOOR_PARTS_THREADS=1" });
}

void openBaseline(benchmark::State& state)
{
    if (const char* program = std::getenv("PIXMOOR_MANY_PARTS_BASELINE"))
        childRun(state, "open", program, {});
    else
        state.SkipWithError("PIXMOOR_MANY_PARTS_BASELINE is not set");
}

void saveBaseline(benchmark::State& state)
{
    if (const char* program = std::getenv("PIXMOOR_MANY_PARTS_BASELINE"))
        childRun(state, "save", program, {});
    else
        state.SkipWithError("PIXMOOR_MANY_PARTS_BASELINE is not set");
}

// Every entry of the archive streamed and dropped on one thread: what the
// archive alone costs an open.
void streamEntries(benchmark::State& state)
{
    const Sample& s = sample();
    for (auto _ : state) {
        const int descriptor = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
        FileSource source(descriptor, descriptor >= 0 ? uint64_t(::lseek(descriptor, 0, SEEK_END)) : 0);
        auto archive = ZipReader::open(source);
        if (!archive) {
            state.SkipWithError("not an archive");
            break;
        }
        std::vector<uint8_t> piece(64 * 1024);
        for (const auto& entry : archive->entries()) {
            auto stream = archive->stream(entry.name);
            if (!stream) {
                state.SkipWithError("an entry does not open");
                break;
            }
            while ((*stream)->read(piece) > 0) { }
        }
    }
}

} // namespace

BENCHMARK(openProject)
    ->Name("openProject/process_65536_parts")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(openProjectOneThread)
    ->Name("openProject/process_one_thread_65536_parts")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(openBaseline)
    ->Name("openProject/process_baseline_previous_version_65536_parts")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(streamEntries)->Name("baseline_stream_every_entry_65536_parts")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(saveProject)
    ->Name("saveProject/process_65536_parts")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(saveProjectOneThread)
    ->Name("saveProject/process_one_thread_65536_parts")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(saveBaseline)
    ->Name("saveProject/process_baseline_previous_version_65536_parts")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
