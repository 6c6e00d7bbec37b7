// Reading the largest kind of project a user makes: one next320 part of
// 4096 × 4096 pixels with 65 blank frames (over a GiB of pixels from a file of
// a few KiB). Beside it, zlib alone streaming the same image stream through a
// row buffer: the part of the work no bounded-memory reader can skip (every
// pixel byte has to be produced once). Each figure is run warm (memory reused
// from the iteration before) and cold (fresh memory every iteration).
#include "FreshMemory.hpp"
#include "formats/PixmoorPNGChunks.hpp"
#include "formats/Project.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <vector>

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
        while (document.asset().frames.size() < 65)
            document.addFrame(true);
        ProjectPart part;
        part.name = "Animation";
        part.document = std::move(document);
        Sample result;
        result.file = Project(std::move(part)).encoded().value();
        const auto png = PixmoorPNG::encode(Project::decoded(result.file, "").value().parts()[0].document, {}).value();
        // The list must outlive the loop: a range-for over a member of the
        // temporary expected would read it after it is destroyed.
        const auto chunks = PixmoorPNG::chunks(png).value();
        for (const auto& chunk : chunks)
            if (chunk.type == "IDAT")
                result.imageStream.assign(chunk.body.begin(), chunk.body.end());
        result.rowBytes = (4096 * 65 + 1) * 4096;
        return result;
    }();
    return s;
}

// The process's peak resident memory is set back to what it holds now (Linux
// keeps the high-water mark until told to forget it).
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident memory since the last reset, in MiB.
double peakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void readProject(benchmark::State& state, bool cold)
{
    const Sample& s = sample();
    malloc_trim(0);
    resetPeakMemory();
    const double before = peakMemoryMiB();
    for (auto _ : state) {
        if (cold)
            freshMemory(state);
        auto project = Project::decoded(s.file, "");
        if (!project)
            state.SkipWithError("project does not read");
        benchmark::DoNotOptimize(project);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rowBytes));
    state.counters["fileBytes"] = double(s.file.size());
    // What reading adds at its peak to the memory the process held before.
    state.counters["peakMiB"] = peakMemoryMiB() - before;
}

// Baseline: zlib's streaming inflate of the part's image stream, one image row
// at a time into a buffer of one row (the reader holds two), as a reader that
// keeps memory bounded has to run it. Cold runs take a fresh buffer each time.
void inflateImageStream(benchmark::State& state, bool cold)
{
    const Sample& s = sample();
    const size_t stride = 4096 * 65 + 1;
    std::vector<uint8_t> warm(stride);
    for (auto _ : state) {
        if (cold)
            freshMemory(state);
        std::vector<uint8_t> fresh;
        uint8_t* row = warm.data();
        if (cold) {
            fresh.resize(stride);
            row = fresh.data();
        }
        z_stream stream {};
        inflateInit(&stream);
        stream.next_in = const_cast<Bytef*>(s.imageStream.data());
        stream.avail_in = uInt(s.imageStream.size());
        uint64_t produced = 0;
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = row;
            stream.avail_out = uInt(stride);
            status = inflate(&stream, Z_NO_FLUSH);
            produced += stride - stream.avail_out;
            benchmark::DoNotOptimize(row);
        }
        inflateEnd(&stream);
        if (status != Z_STREAM_END || produced != s.rowBytes)
            state.SkipWithError("stream does not inflate");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rowBytes));
}

} // namespace

BENCHMARK_CAPTURE(readProject, next320_4096x4096x65, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(inflateImageStream, baseline_zlib_streaming, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(readProject, cold_next320_4096x4096x65, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(inflateImageStream, cold_baseline_zlib_streaming, true)->Unit(benchmark::kMillisecond)->Iterations(3);
