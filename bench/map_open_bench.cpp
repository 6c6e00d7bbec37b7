// Opening honest projects of large maps, as the editor opens a file: one map
// of 1024 × 1024 cells (the largest the New Map sheet makes) with 16 tiles
// layers, half of them with mirrored cells and palette offsets, and one map
// with 100,000 items on four objects layers. Each open runs in a fresh
// process of this program (the seconds of the open alone and its peak
// resident memory); beside it, where PIXMOOR_MAP_BENCH_BASELINE names the
// project_bench program of another build, that build opens the same file the
// same way in the same run (its PIXMOOR_PROJECT_BENCH_RUN=open:FILE), so that
// the two figures can be set side by side:
//
//   cp /work/main/build/bench/project_bench /tmp/baseline_project_bench
//   PIXMOOR_MAP_BENCH_BASELINE=/tmp/baseline_project_bench build/bench/map_open_bench
//
// With PIXMOOR_MAP_BENCH_OPEN=FILE the program opens FILE, prints
// "open: S s, peak M MiB" and ends (the child's side).
#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"
#include "maps/ProjectMap.hpp"

#include "MapBenchSupport.hpp"
#include "PeakMemory.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace pixmoor;

namespace {

ProjectPart tilePart()
{
    return { "Tiles", PixelDocument::blank(TargetMode::tiles4, 64, 64, true), {}, {}, {} };
}

Project layersProject()
{
    return *Project::fromParts({ tilePart() }, { bench::paintedLayersMap(16) });
}

Project itemsProject()
{
    ProjectMap map("Items", 256, 256, "Tiles", std::nullopt);
    for (int layer = 0; layer < 4; ++layer) {
        MapLayer made("Objects " + std::to_string(layer), MapLayer::Kind::objects, 256, 256);
        for (int item = 0; item < 25'000; ++item)
            made.items->push_back({ "Item " + std::to_string(item), "enemy", item % 256, item % 2048, item / 8,
                { { "hp", std::to_string(item % 10) } } });
        map.layers.push_back(std::move(made));
    }
    return *Project::fromParts({ tilePart() }, { std::move(map) });
}

const std::filesystem::path& sampleFile(const std::string& name, Project (*make)())
{
    static std::vector<std::unique_ptr<std::filesystem::path>> made;
    const auto path = std::filesystem::temp_directory_path()
        / ("pixmoor-map-open-bench-" + std::to_string(getpid()) + "-" + name + ".pixmoor");
    for (const auto& existing : made)
        if (*existing == path)
            return *existing;
    const auto bytes = make().encoded().value();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    made.push_back(std::make_unique<std::filesystem::path>(path));
    return *made.back();
}

struct Opened {
    double seconds = -1;
    double peak = -1;
};

// Runs `command` and reads its "open: S s, peak M MiB" line.
Opened openedBy(const std::string& command)
{
    Opened opened;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return opened;
    char line[256];
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "open: %lf s, peak %lf MiB", &opened.seconds, &opened.peak) == 2
            && std::string(line).find("failed") != std::string::npos)
            opened.seconds = -1;
    pclose(pipe);
    return opened;
}

void openSample(benchmark::State& state, const std::string& name, Project (*make)())
{
    const std::string file = sampleFile(name, make).string();
    const char* baseline = std::getenv("PIXMOOR_MAP_BENCH_BASELINE");
    double own = 0, ownPeak = 0, old = 0, oldPeak = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const Opened now = openedBy("PIXMOOR_MAP_BENCH_OPEN='" + file + "' /proc/" + std::to_string(getpid()) + "/exe");
        if (now.seconds < 0) {
            state.SkipWithError("the file did not open");
            return;
        }
        state.SetIterationTime(now.seconds);
        own += now.seconds;
        ownPeak = std::max(ownPeak, now.peak);
        if (baseline) {
            const Opened before
                = openedBy(std::string("PIXMOOR_PROJECT_BENCH_RUN='open:") + file + "' '" + baseline + "'");
            old += before.seconds;
            oldPeak = std::max(oldPeak, before.peak);
        }
        ++runs;
    }
    state.counters["open_s"] = own / double(runs);
    state.counters["peak_MiB"] = ownPeak;
    if (baseline) {
        state.counters["baseline_open_s"] = old / double(runs);
        state.counters["baseline_peak_MiB"] = oldPeak;
    }
}

void openLayers(benchmark::State& state)
{
    openSample(state, "layers", layersProject);
}
BENCHMARK(openLayers)
    ->Name("map_open/1024x1024x16_layers")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void openItems(benchmark::State& state)
{
    openSample(state, "items", itemsProject);
}
BENCHMARK(openItems)->Name("map_open/100000_items")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (const char* file = std::getenv("PIXMOOR_MAP_BENCH_OPEN")) {
        bench::resetPeakMemory();
        const double before = bench::peakMemoryMiB();
        const auto start = std::chrono::steady_clock::now();
        const auto project = readDocumentFile(file);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("open: %.3f s, peak %.0f MiB%s\n", took.count(), bench::peakMemoryMiB() - before,
            project ? "" : " (failed)");
        std::fflush(stdout);
        std::_Exit(project ? 0 : 1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // PIXMOOR_MAP_BENCH_KEEP keeps the sample files, to open them by hand.
    for (const char* name : { "layers", "items" }) {
        if (std::getenv("PIXMOOR_MAP_BENCH_KEEP"))
            break;
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::temp_directory_path()
                / ("pixmoor-map-open-bench-" + std::to_string(getpid()) + "-" + name + ".pixmoor"),
            ignored);
    }
    benchmark::Shutdown();
    return 0;
}
