// What reads every item of a map, on a map of 100,000 items in four objects
// layers (a name, a type and a property each): its project written to bytes
// (write_ms), read back (read_ms), exported as the program's own JSON, as
// Tiled and as LDtk (json_ms, tiled_ms, ldtk_ms), and its rules checked
// (rules_ms, with a sprite part whose patterns the items name).
//
// For instruction counts beside another version, one path at a time runs
// alone with PIXMOOR_ITEM_PATH=write|read|json|tiled|ldtk|rules, in the
// function itemPath (the map is made outside it), e.g.
//   PIXMOOR_ITEM_PATH=ldtk valgrind --tool=callgrind --toggle-collect='*itemPath*'
//     build/bench/map_item_paths_bench
// The figures of a version are to be read beside those of the one before it,
// built from this file in the same run.
#include "exports/LdtkExport.hpp"
#include "exports/MapExport.hpp"
#include "exports/TiledExport.hpp"
#include "formats/project/Project.hpp"
#include "maps/MapRules.hpp"
#include "maps/ProjectMap.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

ProjectPart part(const char* name, TargetMode mode)
{
    return { name, PixelDocument::blank(mode, 128, 128, true), {}, {}, {} };
}

Project itemsProject()
{
    ProjectMap map("Items", 256, 256, "Tiles", "Sprites");
    for (int layer = 0; layer < 4; ++layer) {
        MapLayer made("Objects " + std::to_string(layer), layer == 3 ? MapLayer::Kind::sprites : MapLayer::Kind::objects,
            256, 256);
        for (int item = 0; item < 25'000; ++item)
            made.items->push_back({ "Item " + std::to_string(item), "enemy", item % 256, item % 2048, item / 8,
                { { "hp", std::to_string(item % 10) } } });
        map.layers.push_back(std::move(made));
    }
    return *Project::fromParts({ part("Tiles", TargetMode::tiles4), part("Sprites", TargetMode::sprites8) }, { std::move(map) });
}

struct Sample {
    Project project = itemsProject();
    std::vector<uint8_t> bytes = project.encoded().value();
};

const Sample& sample()
{
    static const Sample made;
    return made;
}

// One path over the sample; its outcome's size, so that nothing is left out.
__attribute__((noinline)) size_t itemPath(const std::string& path)
{
    const Sample& made = sample();
    const ProjectMap& map = made.project.maps().front();
    const ProjectPart& tiles = made.project.parts().front();
    if (path == "write")
        return made.project.encoded().value().size();
    if (path == "read")
        return Project::decoded(made.bytes, "Items").value().maps().front().layers.size();
    if (path == "json")
        return MapExport::pixmoorJSON(map, tiles).value().size();
    if (path == "tiled")
        return MapExport::tiled(map, tiles, nullptr).value().front().data.size();
    if (path == "ldtk")
        return MapExport::ldtk(map, tiles, nullptr, MapExport::randomIid).value().front().data.size();
    if (path == "rules")
        return MapRules::breaches(map, &tiles.document, &made.project.parts().back().document).size();
    return 0;
}

void BM_ItemPaths(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<std::string> paths { "write", "read", "json", "tiled", "ldtk", "rules" };
    std::vector<double> spent(paths.size());
    sample();
    for (auto _ : state)
        for (size_t at = 0; at < paths.size(); ++at) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(itemPath(paths[at]));
            spent[at] += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    for (size_t at = 0; at < paths.size(); ++at)
        state.counters[paths[at] + "_ms"] = spent[at] / double(state.iterations());
}
BENCHMARK(BM_ItemPaths)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (const char* path = std::getenv("PIXMOOR_ITEM_PATH")) {
        sample();
        std::printf("%s: %zu\n", path, itemPath(path));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
