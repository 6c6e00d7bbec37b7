// The brush preview's raster of the largest brush, 640 × 640 pixels, made once
// per brush change: for an attribute brush and a palette brush. Beside it, from
// the same run: a plain pass over the same pixels that looks each one up in a
// colour table and writes RGBA, the least such a raster can cost.
#include "app/controls/BrushPreview.hpp"

#include <QImage>

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

using namespace pixmoor;

namespace {

constexpr int64_t side = PixelBrush::maxSide;

PixelBrush largestBrush(TargetMode mode)
{
    PixelBrush brush;
    brush.mode = mode;
    brush.width = side;
    brush.height = side;
    brush.palette.resize(size_t(mode.colourCount()));
    for (size_t i = 0; i < brush.palette.size(); ++i)
        brush.palette[i] = NextColour(int64_t(i % 8), int64_t(i / 8 % 8), int64_t(i / 64 % 8));
    brush.pixels.resize(size_t(side * side));
    const bool attributes = mode.usesAttributes();
    for (size_t i = 0; i < brush.pixels.size(); ++i)
        brush.pixels[i] = attributes ? uint8_t((i * 7 / 3) & 1) : uint8_t(i * 37 % brush.palette.size());
    if (attributes) {
        brush.attributes.resize(size_t((side / 8) * (side / mode.cellHeight())));
        for (size_t i = 0; i < brush.attributes.size(); ++i)
            brush.attributes[i] = uint8_t(i * 13);
    }
    // Colour 0 transparent, the common case of a captured brush.
    brush.transparentIndex = 0;
    return brush;
}

void BM_PreviewRaster(benchmark::State& state, TargetMode mode)
{
    const PixelBrush brush = largestBrush(mode);
    if (!brush.isValid()) {
        state.SkipWithError("invalid brush");
        return;
    }
    for (auto _ : state) {
        QImage raster = brushPreviewRaster(brush);
        benchmark::DoNotOptimize(raster.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK_CAPTURE(BM_PreviewRaster, spectrum, TargetMode(TargetMode::spectrum))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PreviewRaster, nextLayer2, TargetMode(TargetMode::nextLayer2))->Unit(benchmark::kMillisecond);

// Baseline: one table look-up and one 4-byte write a pixel into a fresh image.
void BM_TableLookupBaseline(benchmark::State& state)
{
    const PixelBrush brush = largestBrush(TargetMode::nextLayer2);
    std::array<std::array<uint8_t, 4>, 256> table {};
    for (size_t i = 0; i < brush.palette.size(); ++i) {
        const auto rgb = brush.palette[i].rgbBytes();
        table[i] = { rgb[0], rgb[1], rgb[2], 255 };
    }
    for (auto _ : state) {
        QImage raster { int(side), int(side), QImage::Format_RGBA8888_Premultiplied };
        for (int64_t y = 0; y < side; ++y) {
            uint8_t* row = raster.scanLine(int(y));
            const uint8_t* pixels = brush.pixels.data() + y * side;
            for (int64_t x = 0; x < side; ++x)
                std::memcpy(row + x * 4, table[pixels[x]].data(), 4);
        }
        benchmark::DoNotOptimize(raster.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_TableLookupBaseline)->Unit(benchmark::kMillisecond);

} // namespace
