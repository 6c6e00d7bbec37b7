// Reading the largest kind of project a user makes: one next320 part of
// 4096 × 4096 pixels with 63 blank frames (nearly a GiB of pixels from a file of
// a few KiB). Beside it, zlib alone inflating the same image stream into fresh
// memory: the part of the work no reader can skip (every pixel byte has to be
// produced and written once).
#include "formats/PixmoorPNGChunks.hpp"
#include "formats/Project.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

using namespace pixmoor;

namespace {

struct Sample {
    std::vector<uint8_t> file;
    std::vector<uint8_t> imageStream; // the part PNG's IDAT body
    uint64_t rowBytes = 0; // what it inflates to
};

const Sample& sample()
{
    static const Sample s = [] {
        PixelDocument document = PixelDocument::blank(TargetMode::next320, 4096, 4096, true);
        while (document.asset().frames.size() < 63)
            document.addFrame(true);
        ProjectPart part;
        part.name = "Animation";
        part.document = std::move(document);
        Sample result;
        result.file = Project(std::move(part)).encoded().value();
        const auto png = PixmoorPNG::encode(Project::decoded(result.file, "").value().parts()[0].document, {}).value();
        const auto list = PixmoorPNG::chunks(png).value(); // kept: the loop below views it
        for (const auto& chunk : list)
            if (chunk.type == "IDAT")
                result.imageStream.assign(chunk.body.begin(), chunk.body.end());
        result.rowBytes = (4096 * 63 + 1) * 4096;
        return result;
    }();
    return s;
}

void BM_ReadProject_next320_4096x4096x63(benchmark::State& state)
{
    const Sample& s = sample();
    for (auto _ : state) {
        auto project = Project::decoded(s.file, "");
        if (!project)
            state.SkipWithError("project does not read");
        benchmark::DoNotOptimize(project);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rowBytes));
    state.counters["fileBytes"] = double(s.file.size());
}
BENCHMARK(BM_ReadProject_next320_4096x4096x63)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline: uncompress of the part's image stream into a fresh buffer.
void BM_InflateImageStreamFresh(benchmark::State& state)
{
    const Sample& s = sample();
    for (auto _ : state) {
        auto* out = static_cast<uint8_t*>(std::malloc(size_t(s.rowBytes)));
        uLongf length = uLongf(s.rowBytes);
        if (uncompress(out, &length, s.imageStream.data(), uLong(s.imageStream.size())) != Z_OK)
            state.SkipWithError("stream does not inflate");
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rowBytes));
}
BENCHMARK(BM_InflateImageStreamFresh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
