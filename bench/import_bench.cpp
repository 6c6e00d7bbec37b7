// Picture import, as the import sheet's live preview runs it: a photo-like
// picture made here, fitted to its proposed canvas and reduced to a mode's
// colours. Beside each import, the baseline is the fitting step alone on the
// same picture and canvas (one resampling pass that copies every pixel), so
// the ratio is what colour reduction costs on top of touching each pixel.
#include "pictures/ImageFitting.hpp"
#include "pictures/ImageImport.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>

using namespace pixmoor;

namespace {

// Broad colour gradients with a soft shape and per-pixel noise: hundreds of
// thousands of distinct colours, as in a photograph.
SourceImage photo(int64_t width, int64_t height)
{
    SourceImage image { width, height, { SourceImage::Frame {} } };
    auto& pixels = image.frames[0].pixels;
    pixels.reserve(size_t(width * height));
    uint32_t state = 2463534242u;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const double u = double(x) / double(width), v = double(y) / double(height);
            const double shape = 0.5 + 0.5 * std::sin(u * 9.0 + std::cos(v * 7.0) * 2.0);
            const int noise = int(state % 17) - 8;
            auto channel = [&](double value) { return uint8_t(std::clamp(int(value * 255.0) + noise, 0, 255)); };
            pixels.push_back({ channel(u * 0.8 + shape * 0.2), channel(v * 0.6 + shape * 0.4),
                channel((1.0 - u) * 0.5 + shape * 0.5), false });
        }
    return image;
}

const SourceImage& hd()
{
    static const SourceImage image = photo(1920, 1080);
    return image;
}

const SourceImage& huge()
{
    static const SourceImage image = photo(4096, 4096);
    return image;
}

ImageImport options(const SourceImage& image, TargetMode mode, bool ulaPlus)
{
    ImageImport import(canvas(image, mode, true));
    import.ulaPlus = ulaPlus;
    return import;
}

void runImport(benchmark::State& state, const SourceImage& image, TargetMode mode, bool ulaPlus)
{
    const ImageImport import = options(image, mode, ulaPlus);
    for (auto _ : state) {
        auto result = import.result(image);
        if (!result)
            throw std::runtime_error("import failed");
        benchmark::DoNotOptimize(result);
    }
    state.counters["pixels"] = double(import.format.width * import.format.height);
}

void runFitting(benchmark::State& state, const SourceImage& image, TargetMode mode)
{
    const ImageImport import = options(image, mode, false);
    for (auto _ : state) {
        auto result = fitted(image, import.format, import.placement, import.scaling);
        benchmark::DoNotOptimize(result);
    }
}

void BM_Baseline_Fitting_1920x1080(benchmark::State& state)
{
    runFitting(state, hd(), TargetMode::next320);
}
void BM_Import_1920x1080_Next320_MedianCut(benchmark::State& state)
{
    runImport(state, hd(), TargetMode::next320, false);
}
void BM_Import_1920x1080_Spectrum_Cells(benchmark::State& state)
{
    runImport(state, hd(), TargetMode::spectrum, false);
}
void BM_Import_1920x1080_Spectrum_ULAPlus(benchmark::State& state)
{
    runImport(state, hd(), TargetMode::spectrum, true);
}
void BM_Baseline_Fitting_4096x4096(benchmark::State& state)
{
    runFitting(state, huge(), TargetMode::spectrum);
}
void BM_Import_4096x4096_Spectrum_ULAPlus(benchmark::State& state)
{
    runImport(state, huge(), TargetMode::spectrum, true);
}

} // namespace

BENCHMARK(BM_Baseline_Fitting_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Next320_MedianCut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Spectrum_Cells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Spectrum_ULAPlus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Fitting_4096x4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_4096x4096_Spectrum_ULAPlus)->Unit(benchmark::kMillisecond);
