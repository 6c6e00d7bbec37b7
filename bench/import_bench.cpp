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
// every iteration). With PIXMOOR_BENCH_PICTURES=DIR set, the files are
// also left in DIR, for comparisons with other decoders.
//
// Two more PNGs of the same photo: one with the gamma and chromaticities
// chunks (and background, time and text chunks) that ImageMagick writes by
// default, whose colours are converted as Qt converts them; one of 16 bits a
// channel. Beside their decoding: libspng alone decoding the same file to
// 8-bit RGBA (the decoder without any conversion), and memsets of the decoded
// picture's size (what touching the result costs at the least: in fresh 4 KiB
// pages, in fresh huge pages, in memory touched before). The decoded colours
// are large buffers, so a cold decode pays the huge-page figure. Their import to a next320 and a spectrum document is timed from
// the file to the document. And a JPEG with an ICC profile (Display P3),
// whose colours are converted as Qt converts them.
#include "../tests/pictures/CraftedPictures.hpp"
#include "FreshMemory.hpp"
#include "formats/DocumentFile.hpp"
#include "formats/PixmoorPNG.hpp"
#include "formats/PixmoorPNGChunks.hpp"
#include "pictures/ImageFitting.hpp"
#include "pictures/ImageImport.hpp"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spng.h>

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
    std::string png, jpeg, gammaPNG, deepPNG, profiledJPEG; // paths
    std::vector<uint8_t> pngBytes, jpegBytes, gammaPNGBytes, deepPNGBytes, profiledJPEGBytes;
};

// The PNG with the chunks ImageMagick adds by default: gamma 1/2.2 and the
// sRGB chromaticities before the image data, a background colour, and the
// modification time and date texts.
std::vector<uint8_t> asImageMagickWrites(const std::vector<uint8_t>& png)
{
    std::vector<uint8_t> gamma, chromaticities;
    PixmoorPNG::appendUInt32(gamma, 45455);
    for (const uint32_t v : { 31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u })
        PixmoorPNG::appendUInt32(chromaticities, v);
    const std::string text = std::string("date:create") + '\0' + "2026-12-15T10:00:00+00:00";
    std::vector<uint8_t> out(png.begin(), png.begin() + 33); // signature and header
    PixmoorPNG::appendChunk("gAMA", gamma, out);
    PixmoorPNG::appendChunk("cHRM", chromaticities, out);
    PixmoorPNG::appendChunk("bKGD", std::vector<uint8_t> { 0, 255, 0, 255, 0, 255 }, out);
    PixmoorPNG::appendChunk("tIME", std::vector<uint8_t> { 7, 234, 12, 15, 10, 0, 0 }, out);
    PixmoorPNG::appendChunk("tEXt", std::vector<uint8_t>(text.begin(), text.end()), out);
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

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
        f.gammaPNGBytes = asImageMagickWrites(f.pngBytes);
        f.gammaPNG = QDir(folder).filePath(QStringLiteral("photo-1920x1080-gama-chrm.png")).toStdString();
        QSaveFile gammaFile(QString::fromStdString(f.gammaPNG));
        if (!gammaFile.open(QIODevice::WriteOnly)
            || gammaFile.write(reinterpret_cast<const char*>(f.gammaPNGBytes.data()), qint64(f.gammaPNGBytes.size()))
                != qint64(f.gammaPNGBytes.size())
            || !gammaFile.commit())
            throw std::runtime_error("picture not written");
        image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        f.profiledJPEG = save("photo-1920x1080-p3.jpg", "JPEG", 90, f.profiledJPEGBytes);
        image.setColorSpace(QColorSpace());
        image = image.convertToFormat(QImage::Format_RGBX64);
        f.deepPNG = save("photo-1920x1080-16bit.png", "PNG", -1, f.deepPNGBytes);
        return f;
    }();
    return files;
}

enum class File : uint8_t { png, jpeg, gammaPNG, deepPNG, profiledJPEG };

const std::vector<uint8_t>& fileBytes(File file)
{
    const PictureFiles& files = pictureFiles();
    switch (file) {
    case File::png: return files.pngBytes;
    case File::jpeg: return files.jpegBytes;
    case File::gammaPNG: return files.gammaPNGBytes;
    case File::deepPNG: return files.deepPNGBytes;
    case File::profiledJPEG: return files.profiledJPEGBytes;
    }
    return files.pngBytes;
}

const std::string& filePath(File file)
{
    const PictureFiles& files = pictureFiles();
    switch (file) {
    case File::png: return files.png;
    case File::jpeg: return files.jpeg;
    case File::gammaPNG: return files.gammaPNG;
    case File::deepPNG: return files.deepPNG;
    case File::profiledJPEG: return files.profiledJPEG;
    }
    return files.png;
}

void decodeFile(benchmark::State& state, File file, bool qtOnly, bool cold)
{
    const std::vector<uint8_t>& bytes = fileBytes(file);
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

// libspng alone: the file decoded to 8-bit RGBA, nothing converted.
void decodeWithLibspng(benchmark::State& state, File file, bool cold)
{
    const std::vector<uint8_t>& bytes = fileBytes(file);
    for (auto _ : state) {
        if (cold)
            freshMemory(state);
        spng_ctx* ctx = spng_ctx_new(0);
        size_t size = 0;
        std::vector<uint8_t> pixels;
        if (spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0
            && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
            pixels.resize(size);
            if (spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
                state.SkipWithError("libspng does not decode the picture");
        }
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void decodePicture(benchmark::State& state, bool jpeg, bool qtOnly, bool cold)
{
    decodeFile(state, jpeg ? File::jpeg : File::png, qtOnly, cold);
}

// From the file to the document: read, decode, fit and reduce; with `write`,
// on to the document file, written as saving writes it.
void importPath(benchmark::State& state, const std::string& path, TargetMode mode, bool qtOnly, bool write);

void importFile(benchmark::State& state, bool jpeg, TargetMode mode, bool qtOnly, bool write = false)
{
    importPath(state, filePath(jpeg ? File::jpeg : File::png), mode, qtOnly, write);
}

void importKind(benchmark::State& state, File file, TargetMode mode, bool qtOnly)
{
    importPath(state, filePath(file), mode, qtOnly, false);
}

void importPath(benchmark::State& state, const std::string& path, TargetMode mode, bool qtOnly, bool write)
{
    const PictureFiles& files = pictureFiles();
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

// Crafted files of a few hundred bytes whose headers promise pictures of
// millions of pixels, all refused by SourceImage::fromData: the figure is the
// whole set, beside decoding a small honest PNG of 64 × 64 as many times.
void refuseCraftedFiles(benchmark::State& state, bool baseline)
{
    static const std::vector<crafted::Case> files = crafted::files();
    const std::vector<uint8_t> honest = samples::png(64, 64, std::vector<samples::RGBA>(64 * 64, { 10, 20, 30, 255 }));
    for (auto _ : state)
        for (const crafted::Case& c : files) {
            auto image = SourceImage::fromData(baseline ? honest : c.bytes);
            if (image.has_value() != baseline)
                state.SkipWithError("unexpected result");
            benchmark::DoNotOptimize(image);
        }
    state.counters["files"] = double(files.size());
}

} // namespace

BENCHMARK_CAPTURE(refuseCraftedFiles, crafted_pictures, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refuseCraftedFiles, baseline_small_png, true)->Unit(benchmark::kMillisecond);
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

BENCHMARK_CAPTURE(decodeFile, gama_chrm_png_1920x1080, File::gammaPNG, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, baseline_qt_gama_chrm_png_1920x1080, File::gammaPNG, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeWithLibspng, baseline_libspng_gama_chrm_png_1920x1080, File::gammaPNG, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, cold_gama_chrm_png_1920x1080, File::gammaPNG, false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, cold_baseline_qt_gama_chrm_png_1920x1080, File::gammaPNG, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeWithLibspng, cold_baseline_libspng_gama_chrm_png_1920x1080, File::gammaPNG, true)
    ->Unit(benchmark::kMillisecond);
// The decoded picture's size: fresh 4 KiB pages, fresh huge pages, touched memory.
BENCHMARK(BM_MemsetFreshMemory)->Arg(1920 * 1080 * 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetFreshHugePages)->Arg(1920 * 1080 * 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetTouchedMemory)->Arg(1920 * 1080 * 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, png16_1920x1080, File::deepPNG, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, baseline_qt_png16_1920x1080, File::deepPNG, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeWithLibspng, baseline_libspng_png16_1920x1080, File::deepPNG, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, cold_png16_1920x1080, File::deepPNG, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, cold_baseline_qt_png16_1920x1080, File::deepPNG, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, p3_jpeg_1920x1080, File::profiledJPEG, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, baseline_qt_p3_jpeg_1920x1080, File::profiledJPEG, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importKind, gama_chrm_png_next320, File::gammaPNG, TargetMode::next320, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importKind, baseline_qt_gama_chrm_png_next320, File::gammaPNG, TargetMode::next320, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importKind, gama_chrm_png_spectrum, File::gammaPNG, TargetMode::spectrum, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importKind, baseline_qt_gama_chrm_png_spectrum, File::gammaPNG, TargetMode::spectrum, true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Baseline_Fitting_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Next320_MedianCut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Spectrum_Cells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Spectrum_ULAPlus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Fitting_4096x4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_4096x4096_Spectrum_ULAPlus)->Unit(benchmark::kMillisecond);
