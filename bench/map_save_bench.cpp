// Saving a project whose map holds many items (100,000 and 1 Mi, on four
// objects layers, as map_open_bench makes them), each save in a fresh process
// of this program: the seconds of the save alone, its processor time (every
// thread) and its peak resident memory beside what the project held before
// it (what the map holds). Beside it, where PIXMOOR_MAP_SAVE_BENCH_BASELINE
// names this program built from another version's source, that build saves
// the same project the same way in the same run, in turns with this one:
//
//   PIXMOOR_MAP_SAVE_BENCH_BASELINE=/tmp/baseline/map_save_bench build/bench/map_save_bench
//
// The map exports, which write JSON too, run the same way: `exportMap` writes
// the own JSON, the Tiled and the LDtk export of a 1024 × 1024 map of four
// painted tiles layers and of a map of 100,000 items.
//
// With PIXMOOR_MAP_SAVE_BENCH_RUN=COUNT:FILE the program makes the project of
// COUNT items, saves it to FILE and prints
// "save: S s, cpu C s, held H MiB, peak P MiB, N bytes" (the child's side);
// with export:FORMAT:MAP (FORMAT pixmoor, tiled or ldtk; MAP layers or
// items) it exports that map and prints the same figures of the export.
#include "exports/LdtkExport.hpp"
#include "exports/MapExport.hpp"
#include "exports/TiledExport.hpp"
#include "formats/project/Project.hpp"
#include "maps/ProjectMap.hpp"

#include "MapBenchSupport.hpp"
#include "PeakMemory.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace pixmoor;

namespace {

Project itemsProject(int64_t count)
{
    ProjectMap map("Items", 256, 256, "Tiles", std::nullopt);
    map.layers.clear();
    constexpr int64_t layers = 4;
    for (int64_t layer = 0; layer < layers; ++layer) {
        MapLayer made("Objects " + std::to_string(layer), MapLayer::Kind::objects, 256, 256);
        const int64_t first = count * layer / layers;
        const int64_t last = count * (layer + 1) / layers;
        for (int64_t item = first; item < last; ++item)
            made.items->push_back(bench::benchItem(item));
        map.layers.push_back(std::move(made));
    }
    ProjectPart part { "Tiles", PixelDocument::blank(TargetMode::tiles4, 64, 64, true), {}, {}, {} };
    return *Project::fromParts({ std::move(part) }, { std::move(map) });
}

// Four 1024 × 1024 tiles layers painted as map_open_bench paints them.
ProjectMap layersMap()
{
    return bench::paintedLayersMap(4);
}


double processorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The child's side: one save, its figures on the standard output.
int saveOnce(const std::string& run)
{
    const auto colon = run.find(':');
    const int64_t count = std::stoll(run.substr(0, colon));
    const std::string file = run.substr(colon + 1);
    const Project project = itemsProject(count);
    // What making the project left free goes back, so that the save's
    // peak stands on what the project holds.
    malloc_trim(0);
    const double held = bench::residentMemoryMiB();
    bench::resetPeakMemory();
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return 1;
    uint64_t bytes = 0;
    const double cpuBefore = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto saved = project.write([&](std::span<const uint8_t> piece) {
        bytes += piece.size();
        return std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
    });
    const bool closed = std::fclose(out) == 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processorSeconds() - cpuBefore;
    std::printf("save: %.3f s, cpu %.3f s, held %.1f MiB, peak %.1f MiB, %llu bytes%s\n", seconds, cpu, held,
        bench::peakMemoryMiB(), static_cast<unsigned long long>(bytes), saved && closed ? "" : " failed");
    return saved && closed ? 0 : 1;
}

// The child's side of an export: its figures on the standard output.
int exportOnce(const std::string& run)
{
    const auto colon = run.find(':');
    const std::string format = run.substr(0, colon);
    const std::string kind = run.substr(colon + 1);
    const ProjectMap map = kind == "layers" ? layersMap() : itemsProject(100'000).maps().front();
    // 256 tiles of 8 × 8, which every tile and item graphic names.
    const ProjectPart tiles { "Tiles", PixelDocument::blank(TargetMode::tiles4, 128, 128, true), {}, {}, {} };
    malloc_trim(0);
    const double held = bench::residentMemoryMiB();
    bench::resetPeakMemory();
    const double cpuBefore = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    uint64_t bytes = 0;
    bool made = false;
    if (format == "pixmoor") {
        const auto text = MapExport::pixmoorJSON(map, tiles);
        made = text.has_value();
        bytes = made ? text->size() : 0;
    } else {
        const auto files = format == "tiled" ? MapExport::tiled(map, tiles, nullptr)
                                             : MapExport::ldtk(map, tiles, nullptr, MapExport::randomIid);
        made = files.has_value();
        bytes = made ? files->front().data.size() : 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processorSeconds() - cpuBefore;
    std::printf("save: %.3f s, cpu %.3f s, held %.1f MiB, peak %.1f MiB, %llu bytes%s\n", seconds, cpu, held,
        bench::peakMemoryMiB(), static_cast<unsigned long long>(bytes), made ? "" : " failed");
    return made ? 0 : 1;
}

struct Saved {
    double seconds = -1;
    double cpu = 0;
    double held = 0;
    double peak = 0;
    unsigned long long bytes = 0;
};

Saved savedBy(const std::string& program, const std::string& run)
{
    Saved saved;
    const std::string command = "PIXMOOR_MAP_SAVE_BENCH_RUN='" + run + "' '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return saved;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        if (std::sscanf(line, "save: %lf s, cpu %lf s, held %lf MiB, peak %lf MiB, %llu bytes", &saved.seconds,
                &saved.cpu, &saved.held, &saved.peak, &saved.bytes)
                == 5
            && std::string(line).find("failed") != std::string::npos)
            saved.seconds = -1;
    }
    pclose(pipe);
    return saved;
}

// Runs `run` in a fresh process of this program, and of the baseline's
// where one is named, in turns; its figures as counters.
void inChildren(benchmark::State& state, const std::string& run)
{
    const std::string own = "/proc/" + std::to_string(getpid()) + "/exe";
    const char* baseline = std::getenv("PIXMOOR_MAP_SAVE_BENCH_BASELINE");
    Saved mine, before;
    int64_t runs = 0;
    for (auto _ : state) {
        const Saved now = savedBy(own, run);
        if (now.seconds < 0) {
            state.SkipWithError("the step failed");
            break;
        }
        state.SetIterationTime(now.seconds);
        mine.cpu += now.cpu;
        mine.held = std::max(mine.held, now.held);
        mine.peak = std::max(mine.peak, now.peak);
        mine.bytes = now.bytes;
        if (baseline) {
            const Saved old = savedBy(baseline, run);
            before.seconds += old.seconds;
            before.cpu += old.cpu;
            before.held = std::max(before.held, old.held);
            before.peak = std::max(before.peak, old.peak);
            before.bytes = old.bytes;
        }
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["cpu_s"] = mine.cpu / double(runs);
    state.counters["held_MiB"] = mine.held;
    state.counters["peak_MiB"] = mine.peak;
    state.counters["above_held_MiB"] = mine.peak - mine.held;
    state.counters["file_bytes"] = double(mine.bytes);
    if (baseline) {
        state.counters["baseline_s"] = before.seconds / double(runs);
        state.counters["baseline_cpu_s"] = before.cpu / double(runs);
        state.counters["baseline_held_MiB"] = before.held;
        state.counters["baseline_peak_MiB"] = before.peak;
        state.counters["baseline_above_held_MiB"] = before.peak - before.held;
        state.counters["baseline_file_bytes"] = double(before.bytes);
    }
}

void saveItems(benchmark::State& state)
{
    const std::string file
        = (std::filesystem::temp_directory_path() / ("pixmoor-map-save-bench-" + std::to_string(getpid()) + ".pixmoor"))
              .string();
    inChildren(state, std::to_string(state.range(0)) + ":" + file);
    std::filesystem::remove(file);
}
BENCHMARK(saveItems)->Arg(100'000)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

void exportMap(benchmark::State& state, const char* format, const char* map)
{
    inChildren(state, std::string("export:") + format + ":" + map);
}
BENCHMARK_CAPTURE(exportMap, pixmoor_layers, "pixmoor", "layers")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(exportMap, tiled_layers, "tiled", "layers")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK_CAPTURE(exportMap, ldtk_layers, "ldtk", "layers")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK_CAPTURE(exportMap, pixmoor_items, "pixmoor", "items")
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(exportMap, tiled_items, "tiled", "items")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK_CAPTURE(exportMap, ldtk_items, "ldtk", "items")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (const char* run = std::getenv("PIXMOOR_MAP_SAVE_BENCH_RUN")) {
        const std::string step = run;
        return step.starts_with("export:") ? exportOnce(step.substr(7)) : saveOnce(step);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
