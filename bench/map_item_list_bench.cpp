// What a layer's list of items holds and costs to make: 1 Mi items (empty
// texts, no properties, as a project's crafted file holds them) pushed one by
// one at the end of a layer's list, as stamps add them (push_ms,
// push_heap_MiB), beside the same items read from a project file (read_ms,
// read_heap_MiB); their ratio (push_over_read) is the figure to read. The
// heap is what the allocator hands out and still holds once the list is made
// (mallinfo2), the file's bytes and the reading's own buffers gone.
//
// One way at a time runs alone, for instruction counts and peak memory
// beside another version built from this file, with
// PIXMOOR_ITEM_LIST=push or PIXMOOR_ITEM_LIST=read:FILE (a file written with
// PIXMOOR_ITEM_LIST=write:FILE), in the function makeList, e.g.
//   PIXMOOR_ITEM_LIST=push valgrind --tool=callgrind --toggle-collect='*makeList*'
//     build/bench/map_item_list_bench
#include "formats/project/Project.hpp"
#include "maps/ProjectMap.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

constexpr int itemCount = 1 << 20;

MapItem itemAt(int index)
{
    return { "", "", 0, index % 256, index / 256, {} };
}

ProjectPart part(const char* name, TargetMode mode)
{
    return { name, PixelDocument::blank(mode, 128, 128, true), {}, {}, {} };
}

std::vector<uint8_t> projectBytes()
{
    ProjectMap map("Items", 256, 256, "Tiles", "Sprites");
    MapLayer layer("Objects", MapLayer::Kind::objects, 256, 256);
    for (int i = 0; i < itemCount; ++i)
        layer.items->push_back(itemAt(i));
    map.layers.push_back(std::move(layer));
    return Project::fromParts({ part("Tiles", TargetMode::tiles4), part("Sprites", TargetMode::sprites8) },
        { std::move(map) })
        ->encoded()
        .value();
}

double heapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / double(1 << 20);
}

// The list made one way: pushed (no bytes) or read from `bytes`.
__attribute__((noinline)) MapItemList makeList(const std::vector<uint8_t>* bytes)
{
    if (!bytes) {
        MapItemList items;
        for (int i = 0; i < itemCount; ++i)
            items.push_back(itemAt(i));
        return items;
    }
    Project project = Project::decoded(*bytes, "Items").value();
    return *project.maps().front().layers.back().items;
}

void BM_ItemList(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<uint8_t> bytes = projectBytes();
    double pushMs = 0, readMs = 0, pushHeap = 0, readHeap = 0;
    for (auto _ : state) {
        for (const std::vector<uint8_t>* from : { (const std::vector<uint8_t>*)nullptr, &bytes }) {
            malloc_trim(0);
            const double before = heapMiB();
            const auto start = Clock::now();
            const MapItemList list = makeList(from);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const double heap = heapMiB() - before;
            benchmark::DoNotOptimize(list.size());
            (from ? readMs : pushMs) += ms;
            (from ? readHeap : pushHeap) = heap;
        }
    }
    const double n = double(state.iterations());
    state.counters["push_ms"] = pushMs / n;
    state.counters["read_ms"] = readMs / n;
    state.counters["push_heap_MiB"] = pushHeap;
    state.counters["read_heap_MiB"] = readHeap;
    state.counters["push_over_read"] = pushHeap / readHeap;
}
BENCHMARK(BM_ItemList)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (const char* way = std::getenv("PIXMOOR_ITEM_LIST")) {
        if (std::strncmp(way, "write:", 6) == 0) {
            const std::vector<uint8_t> bytes = projectBytes();
            std::ofstream(way + 6, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            return 0;
        }
        std::vector<uint8_t> bytes;
        const bool read = std::strncmp(way, "read:", 5) == 0;
        if (read) {
            std::ifstream file(way + 5, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(file), {});
        }
        const double before = heapMiB();
        const MapItemList list = makeList(read ? &bytes : nullptr);
        std::printf("%s: %zu items, heap %.1f MiB\n", read ? "read" : "push", list.size(), heapMiB() - before);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
