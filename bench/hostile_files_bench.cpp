// Crafted files of a few KiB that stand for gigabytes (a header bomb, a private
// data bomb, one document named by seventeen parts, a manifest of 100,000
// parts, a small document followed by a GiB of zeros in its entry),
// read as the editor reads them (the whole project) and as the thumbnailer
// reads them (the first part's first frame). Beside them, the same readers on
// an honest project of one 256 × 192 screen: every refusal should cost about
// what opening a small document costs, never what the file claims.
//
// A damaged part is named once its entry is read on to its end, however far
// it inflates within what a part's PNG holds under the editor's limit
// (PixmoorPNG::fileBound(), some 5.4 GiB): `DamagedEntry` is a small damaged
// PNG followed by zeros in an entry whose CRC-32 is wrong (64 MiB, 1 GiB, up
// to the bound, and just past it, where the entry is named before it is
// inflated), beside `InflateEntry`, the same entry inflated alone through the
// same 16 KiB buffer: the least that naming the part can cost.
#include "../tests/formats/HostileFiles.hpp"
#include "formats/project/Project.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <optional>

using namespace pixmoor;

namespace {

const std::vector<hostile::Case>& crafted()
{
    static const std::vector<hostile::Case> all = hostile::craftedFiles();
    return all;
}

const std::vector<uint8_t>& honest()
{
    static const std::vector<uint8_t> file = [] {
        ProjectPart part;
        part.name = "Screen";
        part.document = PixelDocument(TargetMode::spectrum);
        return Project(std::move(part)).encoded().value();
    }();
    return file;
}

void editor(benchmark::State& state, const std::vector<uint8_t>& file, bool opens)
{
    for (auto _ : state) {
        auto project = Project::decoded(file, "");
        if (project.has_value() != opens)
            state.SkipWithError(opens ? "does not open" : "opens");
        benchmark::DoNotOptimize(project);
    }
    state.counters["fileBytes"] = double(file.size());
}

void thumbnailer(benchmark::State& state, const std::vector<uint8_t>& file, bool opens)
{
    for (auto _ : state) {
        auto first = Project::decodedFirstPart(file, PixmoorPNG::Extent::firstFrame);
        if (first.has_value() != opens)
            state.SkipWithError(opens ? "does not open" : "opens");
        benchmark::DoNotOptimize(first);
    }
    state.counters["fileBytes"] = double(file.size());
}

void BM_Editor_HonestScreen(benchmark::State& state)
{
    editor(state, honest(), true);
}
BENCHMARK(BM_Editor_HonestScreen)->Unit(benchmark::kMillisecond);

void BM_Thumbnailer_HonestScreen(benchmark::State& state)
{
    thumbnailer(state, honest(), true);
}
BENCHMARK(BM_Thumbnailer_HonestScreen)->Unit(benchmark::kMillisecond);

void BM_Editor_Crafted(benchmark::State& state)
{
    const hostile::Case& c = crafted()[size_t(state.range(0))];
    state.SetLabel(c.name);
    editor(state, c.bytes, c.opens);
}
BENCHMARK(BM_Editor_Crafted)->DenseRange(0, int64_t(hostile::craftedCount) - 1)->Unit(benchmark::kMillisecond);

void BM_Thumbnailer_Crafted(benchmark::State& state)
{
    const hostile::Case& c = crafted()[size_t(state.range(0))];
    state.SetLabel(c.name);
    thumbnailer(state, c.bytes, c.shown);
}
BENCHMARK(BM_Thumbnailer_Crafted)->DenseRange(0, int64_t(hostile::craftedCount) - 1)->Unit(benchmark::kMillisecond);

// The damaged entries, by range: 64 MiB of zeros, 1 GiB, to the bound, past it.
struct DamagedEntry {
    std::string name;
    hostile::Bytes bytes;
    uint64_t entryBytes = 0;
    bool named = true; // the part named, not the PNG's error (always, now)
};

const DamagedEntry& damagedEntry(int64_t index)
{
    static std::map<int64_t, DamagedEntry> made;
    auto found = made.find(index);
    if (found != made.end())
        return found->second;
    using hostile::MiB;
    const uint64_t png = hostile::smallDocumentPNG().size();
    const uint64_t bound = PixmoorPNG::fileBound(ProjectFileLimits {}.documents);
    const uint64_t tails[] = { 64 * MiB, 1024 * MiB, (bound - png) / MiB * MiB, (bound / MiB + 1) * MiB };
    const char* names[] = { "64MiB", "1GiB", "toTheBound", "pastTheBound" };
    DamagedEntry entry { names[index], hostile::damagedPngThenZeros(tails[index]), png + tails[index], true };
    return made.emplace(index, std::move(entry)).first->second;
}

void damaged(benchmark::State& state, bool firstPart)
{
    const DamagedEntry& entry = damagedEntry(state.range(0));
    state.SetLabel(entry.name);
    // The part named, the PNG's error, or none when the file opens.
    auto refusal = [&]() -> std::optional<bool> {
        if (firstPart) {
            const auto read = Project::decodedFirstPart(entry.bytes, PixmoorPNG::Extent::firstFrame);
            return read ? std::nullopt : std::optional(std::holds_alternative<ProjectError>(read.error()));
        }
        const auto read = Project::decoded(entry.bytes, "");
        return read ? std::nullopt : std::optional(std::holds_alternative<ProjectError>(read.error()));
    };
    for (auto _ : state) {
        const std::optional<bool> named = refusal();
        if (named != entry.named)
            state.SkipWithError(!named ? "opens" : entry.named ? "not named" : "named");
    }
    state.counters["fileBytes"] = double(entry.bytes.size());
    state.counters["entryBytes"] = double(entry.entryBytes);
}

void BM_Editor_DamagedEntry(benchmark::State& state)
{
    damaged(state, false);
}
BENCHMARK(BM_Editor_DamagedEntry)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Thumbnailer_DamagedEntry(benchmark::State& state)
{
    damaged(state, true);
}
BENCHMARK(BM_Thumbnailer_DamagedEntry)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_InflateEntry(benchmark::State& state)
{
    const DamagedEntry& entry = damagedEntry(state.range(0));
    state.SetLabel(entry.name);
    for (auto _ : state) {
        MemorySource source(entry.bytes);
        auto archive = ZipReader::open(source);
        auto stream = archive ? archive->stream("screens/a.png") : std::unexpected(ZipReader::Failure::notZip);
        if (!stream) {
            state.SkipWithError("no entry");
            break;
        }
        std::array<uint8_t, 16 * 1024> sink {};
        while ((*stream)->read(sink) > 0) { }
        if (!(*stream)->failed())
            state.SkipWithError("not damaged");
    }
    state.counters["entryBytes"] = double(entry.entryBytes);
}
BENCHMARK(BM_InflateEntry)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
