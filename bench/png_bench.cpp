// The document PNG writer and reader on a large canvas and on a long
// animation, each beside zlib alone on the same bytes: the writer beside
// compress2 at level 9 on the filtered image rows it produces, the reader
// beside uncompress of the image stream it has to inflate. The gap between a
// figure and its baseline is what the container itself costs (sheet layout,
// private data, checks). Reading runs warm and cold (fresh memory every
// iteration, as when a file is opened in a program that has just started).
#include "FreshMemory.hpp"
#include "formats/PixmoorPNG.hpp"
#include "formats/PixmoorPNGChunks.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

using namespace pixmoor;

namespace {

// Picture-like content: broad gradients with a little noise, so that zlib
// sees neither pure noise nor flat runs.
void paint(Frame& frame, int64_t width, int64_t height, uint32_t seed)
{
    uint8_t* px = frame.pixels.mutableData();
    uint32_t state = seed * 2654435761u + 1;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const uint8_t base = uint8_t(((x + seed * 3) / 16 + y / 24) * 7);
            px[y * width + x] = (state & 15) == 0 ? uint8_t(state >> 24) : base;
        }
}

PixelDocument largeCanvas()
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 4096, 4096, true);
    paint(document.frame(), 4096, 4096, 1);
    return document;
}

PixelDocument longAnimation()
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 320, 256, true);
    paint(document.frame(), 320, 256, 0);
    for (uint32_t f = 1; f < 200; ++f) {
        document.addFrame(true);
        paint(document.frame(), 320, 256, f);
    }
    return document;
}

struct Sample {
    PixelDocument document;
    std::vector<uint8_t> file;
    std::vector<uint8_t> imageStream; // the IDAT body
    std::vector<uint8_t> rows; // the filtered rows it inflates to
};

const Sample& sample(bool large)
{
    auto make = [](PixelDocument document) {
        Sample s { std::move(document), {}, {}, {} };
        s.file = PixmoorPNG::encode(s.document, {}).value();
        auto chunks = PixmoorPNG::chunks(s.file).value();
        for (const auto& chunk : chunks)
            if (chunk.type == "IDAT")
                s.imageStream.assign(chunk.body.begin(), chunk.body.end());
        const int64_t width = PixmoorPNG::sheetWidth(s.document), height = PixmoorPNG::sheetHeight(s.document);
        s.rows.resize(size_t((width + 1) * height));
        uLongf length = s.rows.size();
        if (uncompress(s.rows.data(), &length, s.imageStream.data(), s.imageStream.size()) != Z_OK)
            throw std::runtime_error("sample does not inflate");
        return s;
    };
    static const Sample canvas = make(largeCanvas());
    static const Sample animation = make(longAnimation());
    return large ? canvas : animation;
}

void encodeDocument(benchmark::State& state, bool large)
{
    const Sample& s = sample(large);
    for (auto _ : state)
        benchmark::DoNotOptimize(PixmoorPNG::encode(s.document, {}));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rows.size()));
}

void compressRows(benchmark::State& state, bool large)
{
    const Sample& s = sample(large);
    std::vector<uint8_t> out(compressBound(uLong(s.rows.size())));
    for (auto _ : state) {
        uLongf length = out.size();
        benchmark::DoNotOptimize(compress2(out.data(), &length, s.rows.data(), uLong(s.rows.size()), 9));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rows.size()));
}

void decodeDocument(benchmark::State& state, bool large, bool cold)
{
    const Sample& s = sample(large);
    for (auto _ : state) {
        if (cold)
            freshMemory(state);
        auto decoded = PixmoorPNG::decode(s.file);
        if (!decoded)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rows.size()));
}

// zlib's uncompress of the image stream. Warm runs reuse one buffer; cold runs
// inflate into a new buffer in fresh memory each time, as any reader that
// hands its result on must do, and so pay the page faults the reader pays.
void uncompressRows(benchmark::State& state, bool large, bool cold)
{
    const Sample& s = sample(large);
    std::vector<uint8_t> warm(cold ? 0 : s.rows.size());
    for (auto _ : state) {
        if (cold)
            freshMemory(state);
        uint8_t* out = cold ? static_cast<uint8_t*>(std::malloc(s.rows.size())) : warm.data();
        uLongf length = s.rows.size();
        if (uncompress(out, &length, s.imageStream.data(), uLong(s.imageStream.size())) != Z_OK)
            state.SkipWithError("stream does not inflate");
        benchmark::DoNotOptimize(out);
        if (cold)
            std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rows.size()));
}

} // namespace

BENCHMARK_CAPTURE(encodeDocument, next320_4096x4096, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(compressRows, baseline_4096x4096, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(encodeDocument, next320_320x256x200, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(compressRows, baseline_320x256x200, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decodeDocument, next320_4096x4096, true, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(uncompressRows, baseline_4096x4096, true, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(decodeDocument, cold_next320_4096x4096, true, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(uncompressRows, cold_baseline_4096x4096, true, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(decodeDocument, next320_320x256x200, false, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(uncompressRows, baseline_320x256x200, false, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(decodeDocument, cold_next320_320x256x200, false, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(uncompressRows, cold_baseline_320x256x200, false, true)->Unit(benchmark::kMillisecond)->Iterations(5);
