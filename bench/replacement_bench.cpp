// Colour replacement and the document image, each beside a plain pass over the
// same bytes: a copy of the frame plus std::replace, or a copy of the frame.
#include "document/DocumentImage.hpp"
#include "document/PixelDocument.hpp"
#include "paint/ColourReplacement.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace pixmoor;

namespace {

// A 320 × 256 frame where every other pixel has the colour to replace.
PixelDocument stripedNext320()
{
    PixelDocument document(TargetMode::next320);
    uint8_t* pixels = document.frame().pixels.mutableData();
    for (size_t i = 0; i < document.pixels().size(); ++i)
        pixels[i] = uint8_t(i % 2 ? 9 : i % 251);
    return document;
}

// Each run works on a fresh copy, so it pays for one detach, as an editor preview does.
void BM_ReplaceColoursNext320(benchmark::State& state)
{
    const PixelDocument source = stripedNext320();
    for (auto _ : state) {
        PixelDocument copy = source;
        benchmark::DoNotOptimize(replaceColours(copy, { 9, 200, ReplacementScope::canvas, ReplacementFields::both }));
        benchmark::DoNotOptimize(copy.pixels().data());
    }
}
BENCHMARK(BM_ReplaceColoursNext320);

// Baseline: copy the frame's bytes and replace one value in them.
void BM_CopyAndStdReplace(benchmark::State& state)
{
    const std::vector<uint8_t> source = stripedNext320().pixels().vector();
    for (auto _ : state) {
        std::vector<uint8_t> copy(source);
        std::ranges::replace(copy, uint8_t(9), uint8_t(200));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyAndStdReplace);

// The same canvas through a lasso mask covering every pixel.
void BM_ReplaceColoursMaskedSelection(benchmark::State& state)
{
    const PixelDocument source = stripedNext320();
    const std::vector<uint8_t> mask(320 * 256, 1);
    for (auto _ : state) {
        PixelDocument copy = source;
        benchmark::DoNotOptimize(replaceColours(copy, { 9, 200, ReplacementScope::selection, ReplacementFields::both },
            PixelRegion { 0, 0, 320, 256 }, mask));
    }
}
BENCHMARK(BM_ReplaceColoursMaskedSelection);

// Attribute mode: 768 cells of a spectrum screen, each handled once per scan.
void BM_ReplaceColoursSpectrumCells(benchmark::State& state)
{
    const PixelDocument source(TargetMode::spectrum);
    for (auto _ : state) {
        PixelDocument copy = source;
        benchmark::DoNotOptimize(replaceColours(copy, { 7, 2, ReplacementScope::canvas, ReplacementFields::both }));
    }
}
BENCHMARK(BM_ReplaceColoursSpectrumCells);

// The image of a frame whose bytes are the indices shares them; a spectrum
// frame's indices are computed.
void BM_ImageNext320(benchmark::State& state)
{
    const PixelDocument document = stripedNext320();
    for (auto _ : state)
        benchmark::DoNotOptimize(image(document));
}
BENCHMARK(BM_ImageNext320);

void BM_ImageSpectrum(benchmark::State& state)
{
    const PixelDocument document(TargetMode::spectrum);
    for (auto _ : state)
        benchmark::DoNotOptimize(image(document));
}
BENCHMARK(BM_ImageSpectrum);

// Baseline: copying one 320 × 256 frame's bytes.
void BM_CopyFrameBytes(benchmark::State& state)
{
    const std::vector<uint8_t> source(320 * 256, 1);
    for (auto _ : state) {
        std::vector<uint8_t> copy(source);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyFrameBytes);

} // namespace
