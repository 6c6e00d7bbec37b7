// Picture import, as the import sheet's live preview runs it: a photo-like
// picture made here, fitted to its proposed canvas and reduced to a mode's
// colours. Beside each import, the baseline is the fitting step alone on the
// same picture and canvas (one resampling pass that copies every pixel), so
// the ratio is what colour reduction costs on top of touching each pixel.
//
// Then the picture files: the same 1920 × 1080 photo as a PNG and a JPEG
// written by Qt, decoded by SourceImage::fromData beside Qt's readers alone
// (fromDataThroughQt, the decoding before the faster decoders), and imported
// end to end (file read, decoded, reduced, document file written) beside the
// same import decoding through Qt. Decoding runs warm and cold (fresh memory
// every iteration). With PIXMOOR_BENCH_PICTURES=DIR set, the two files are
// also left in DIR, for comparisons with other decoders.
#include "FreshMemory.hpp"
#include "formats/DocumentFile.hpp"
#include "formats/PixmoorPNG.hpp"
#include "pictures/ImageFitting.hpp"
#include "pictures/ImageImport.hpp"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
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

// ---- Picture files -----------------------------------------------------------

struct PictureFiles {
    QTemporaryDir dir;
    std::string png, jpeg; // paths
    std::vector<uint8_t> pngBytes, jpegBytes;
};

const PictureFiles& pictureFiles()
{
    static const PictureFiles files = [] {
        const SourceImage& source = hd();
        QImage image(int(source.width), int(source.height), QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y) {
            uint8_t* row = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                const SourceColour& c = source.frames[0].pixels[size_t(y) * size_t(image.width()) + size_t(x)];
                row[3 * x] = c.red;
                row[3 * x + 1] = c.green;
                row[3 * x + 2] = c.blue;
            }
        }
        PictureFiles f;
        const char* keep = std::getenv("PIXMOOR_BENCH_PICTURES");
        const QString folder = keep ? QString::fromLocal8Bit(keep) : f.dir.path();
        auto save = [&](const char* name, const char* format, int quality, std::vector<uint8_t>& bytes) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(name));
            if (!image.save(path, format, quality))
                throw std::runtime_error("picture not written");
            bytes = readFileBytes(path.toStdString(), UINT64_MAX).value();
            return path.toStdString();
        };
        f.png = save("photo-1920x1080.png", "PNG", -1, f.pngBytes);
        f.jpeg = save("photo-1920x1080.jpg", "JPEG", 90, f.jpegBytes);
        return f;
    }();
    return files;
}

void decodePicture(benchmark::State& state, bool jpeg, bool qtOnly, bool cold)
{
    const PictureFiles& files = pictureFiles();
    const std::vector<uint8_t>& bytes = jpeg ? files.jpegBytes : files.pngBytes;
    for (auto _ : state) {
        if (cold)
            freshMemory(state);
        auto image = qtOnly ? SourceImage::fromDataThroughQt(bytes) : SourceImage::fromData(bytes);
        if (!image)
            state.SkipWithError("picture does not decode");
        benchmark::DoNotOptimize(image);
    }
    state.counters["fileBytes"] = double(bytes.size());
}

// From the file to the document: read, decode, fit and reduce; with `write`,
// on to the document file, written as saving writes it.
void importFile(benchmark::State& state, bool jpeg, TargetMode mode, bool qtOnly, bool write = false)
{
    const PictureFiles& files = pictureFiles();
    const std::string& path = jpeg ? files.jpeg : files.png;
    const QString output = files.dir.filePath(QStringLiteral("imported.png"));
    for (auto _ : state) {
        const auto bytes = readFileBytes(path, UINT64_MAX);
        auto image = qtOnly ? SourceImage::fromDataThroughQt(*bytes) : SourceImage::fromData(*bytes);
        if (!image)
            throw std::runtime_error("picture does not decode");
        const ImageImport import(canvas(*image, mode, true));
        auto result = import.result(*image);
        if (!result)
            throw std::runtime_error("import failed");
        if (!write) {
            benchmark::DoNotOptimize(result);
            continue;
        }
        const auto document = PixmoorPNG::encode(result->document, {});
        QSaveFile file(output);
        if (!document || !file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(document->data()), qint64(document->size()))
                != qint64(document->size())
            || !file.commit())
            throw std::runtime_error("document not written");
    }
}

} // namespace

BENCHMARK_CAPTURE(decodePicture, png_1920x1080, false, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodePicture, baseline_qt_png_1920x1080, false, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodePicture, cold_png_1920x1080, false, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodePicture, cold_baseline_qt_png_1920x1080, false, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodePicture, jpeg_1920x1080, true, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodePicture, baseline_qt_jpeg_1920x1080, true, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodePicture, cold_jpeg_1920x1080, true, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodePicture, cold_baseline_qt_jpeg_1920x1080, true, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, png_next320, false, TargetMode::next320, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, baseline_qt_png_next320, false, TargetMode::next320, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, png_spectrum, false, TargetMode::spectrum, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, baseline_qt_png_spectrum, false, TargetMode::spectrum, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, jpeg_next320, true, TargetMode::next320, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, baseline_qt_jpeg_next320, true, TargetMode::next320, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, jpeg_spectrum, true, TargetMode::spectrum, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, baseline_qt_jpeg_spectrum, true, TargetMode::spectrum, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, written_png_next320, false, TargetMode::next320, false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, written_baseline_qt_png_next320, false, TargetMode::next320, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, written_png_spectrum, false, TargetMode::spectrum, false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFile, written_baseline_qt_png_spectrum, false, TargetMode::spectrum, true, true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Baseline_Fitting_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Next320_MedianCut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Spectrum_Cells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Spectrum_ULAPlus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Fitting_4096x4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_4096x4096_Spectrum_ULAPlus)->Unit(benchmark::kMillisecond);
