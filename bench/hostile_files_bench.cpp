// Crafted files of a few KiB that stand for gigabytes (a header bomb, a private
// data bomb, one document named by seventeen parts, a manifest of 100,000
// parts, a small document followed by a GiB of zeros in its entry),
// read as the editor reads them (the whole project) and as the thumbnailer
// reads them (the first part's first frame). Beside them, the same readers on
// an honest project of one 256 × 192 screen: every refusal should cost about
// what opening a small document costs, never what the file claims.
#include "../tests/formats/HostileFiles.hpp"
#include "formats/project/Project.hpp"

#include <benchmark/benchmark.h>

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

} // namespace
