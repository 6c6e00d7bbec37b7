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
// Two PNGs as ImageMagick writes them (tests/pictures/fixtures/bench, made
// by its make.sh): a photo-like picture of 256 × 192 with the gamma and
// chromaticities chunks (and background, time and text chunks) ImageMagick
// writes by default, whose colours are converted as Qt converts them; and one
// of 192 × 144 with real 16-bit samples; each also tiled to 1920 × 1080 from
// its own decoded samples and laid out as ImageMagick lays out its files
// (tiledLike), where the per-file costs weigh less. Beside their decoding: libspng alone
// decoding the same file to 8-bit RGBA (the decoder without any conversion),
// and memsets of the decoded picture's size (what touching the result costs
// at the least: in fresh 4 KiB pages, in fresh huge pages, in memory touched
// before). The decoded colours are large buffers, so a cold decode pays the
// huge-page figure. Their import to a next320 and a spectrum document is timed
// from the file to the document. And a JPEG with an ICC profile (Display P3),
// whose colours are converted as Qt converts them. And a black grey PNG of
// 4096 × 4096 at one and at eight bits a pixel, beside libspng's expansion
// of the same file to RGBA and Qt's reader.
#include "../tests/pictures/CraftedPictures.hpp"
#include "../tests/pictures/PictureSamples.hpp"
#include "ChildRun.hpp"
#include "FreshMemory.hpp"
#include "document/LargeBuffer.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"
#include "pictures/ImageFitting.hpp"
#include "pictures/ImageImport.hpp"
#include "pictures/PngPicture.hpp"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <spng.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

using namespace pixmoor;

namespace {

// Broad colour gradients with a soft shape and per-pixel noise: hundreds of
// thousands of distinct colours, as in a photograph.
SourceImage photo(int64_t width, int64_t height)
{
    SourceImage image { width, height, { SourceImage::Frame {} } };
    SourceColours pixels;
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
    image.frames[0].pixels = std::move(pixels);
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
    std::string png, jpeg, gammaPNG, deepPNG, profiledJPEG, tiledGammaPNG, tiledDeepPNG; // paths
    std::vector<uint8_t> pngBytes, jpegBytes, gammaPNGBytes, deepPNGBytes, profiledJPEGBytes;
    // The two ImageMagick pictures tiled to 1920 × 1080 (tiledLike).
    std::vector<uint8_t> tiledGammaPNGBytes, tiledDeepPNGBytes;
};

// The folder of the pictures ImageMagick wrote, beside the tests.
std::string benchFixture(const char* name)
{
    std::string folder = __FILE__;
    folder.erase(folder.find_last_of('/') + 1);
    return folder + "../tests/pictures/fixtures/bench/" + name;
}

// A picture of width × height made of the decoded samples of a real PNG,
// laid out as its writer laid out the file: the chunks before and after the
// image data kept whole, the rows filtered adaptively (as libpng, which
// ImageMagick uses, chooses filters) and compressed at zlib level 7
// (ImageMagick's default) into image data chunks of 32 KiB. Each column of tiles starts at another row of the
// picture, so that no tile repeats its neighbour's bytes within deflate's
// window: the result compresses as the picture itself does.
std::vector<uint8_t> tiledLike(const std::vector<uint8_t>& file, uint32_t width, uint32_t height)
{
    spng_ctx* ctx = spng_ctx_new(0);
    spng_ihdr header {};
    size_t size = 0;
    std::vector<uint8_t> samples;
    if (spng_set_png_buffer(ctx, file.data(), file.size()) != 0 || spng_get_ihdr(ctx, &header) != 0
        || spng_decoded_image_size(ctx, SPNG_FMT_RAW, &size) != 0)
        throw std::runtime_error("fixture does not decode");
    samples.resize(size);
    if (spng_decode_image(ctx, samples.data(), size, SPNG_FMT_RAW, 0) != 0)
        throw std::runtime_error("fixture does not decode");
    spng_ctx_free(ctx);
    const size_t pixelBytes = size / (size_t(header.width) * header.height);
    const size_t sourceRow = size_t(header.width) * pixelBytes, rowBytes = size_t(width) * pixelBytes;

    std::vector<uint8_t> tiled(rowBytes * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; x += header.width) {
            const size_t sourceY = (y + 53 * (x / header.width)) % header.height;
            const size_t count = std::min<size_t>(header.width, width - x) * pixelBytes;
            std::memcpy(tiled.data() + y * rowBytes + x * pixelBytes, samples.data() + sourceY * sourceRow, count);
        }
    // libspng writes the image data: adaptive filtering over all five
    // filters, zlib level 7.
    spng_ctx* encoder = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_ihdr tiledHeader = header;
    tiledHeader.width = width;
    tiledHeader.height = height;
    tiledHeader.interlace_method = 0;
    spng_set_option(encoder, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(encoder, SPNG_IMG_COMPRESSION_LEVEL, 7);
    spng_set_option(encoder, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
    spng_set_ihdr(encoder, &tiledHeader);
    if (spng_encode_image(encoder, tiled.data(), tiled.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
        throw std::runtime_error("tiled picture not written");
    size_t encodedSize = 0;
    int error = 0;
    auto* encodedBytes = static_cast<uint8_t*>(spng_get_png_buffer(encoder, &encodedSize, &error));
    spng_ctx_free(encoder);
    if (!encodedBytes)
        throw std::runtime_error("tiled picture not written");
    const std::vector<uint8_t> encoded(encodedBytes, encodedBytes + encodedSize);
    std::free(encodedBytes);
    std::vector<uint8_t> stream;
    const auto encodedChunks = PngPicture::chunks(encoded);
    if (!encodedChunks)
        throw std::runtime_error("tiled picture not written");
    for (const PngPicture::Chunk& chunk : *encodedChunks)
        if (chunk.is("IDAT"))
            stream.insert(stream.end(), chunk.body.begin(), chunk.body.end());

    const auto chunks = PngPicture::chunks(file);
    if (!chunks || chunks->empty())
        throw std::runtime_error("fixture is not a PNG");
    std::vector<uint8_t> out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    std::vector<uint8_t> ihdr(chunks->front().body.begin(), chunks->front().body.end());
    const std::vector<uint8_t> size8 = crafted::uint32s({ width, height });
    std::copy(size8.begin(), size8.end(), ihdr.begin());
    PixmoorPNG::appendChunk("IHDR", ihdr, out);
    bool imageDataWritten = false;
    for (size_t i = 1; i < chunks->size(); ++i) {
        const PngPicture::Chunk& chunk = (*chunks)[i];
        if (chunk.is("IDAT")) {
            if (!imageDataWritten)
                for (size_t at = 0; at < stream.size(); at += 32768)
                    PixmoorPNG::appendChunk(
                        "IDAT", std::span(stream).subspan(at, std::min<size_t>(32768, stream.size() - at)), out);
            imageDataWritten = true;
            continue;
        }
        out.insert(out.end(), chunk.whole.begin(), chunk.whole.end());
    }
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
        auto fixture = [](const char* name, std::vector<uint8_t>& bytes) {
            const std::string path = benchFixture(name);
            auto read = readFileBytes(path, UINT64_MAX);
            if (!read)
                throw std::runtime_error("fixture not found: " + path);
            bytes = std::move(*read);
            return path;
        };
        f.gammaPNG = fixture("photo-imagemagick.png", f.gammaPNGBytes);
        f.deepPNG = fixture("photo-16bit.png", f.deepPNGBytes);
        f.tiledGammaPNGBytes = tiledLike(f.gammaPNGBytes, 1920, 1080);
        f.tiledDeepPNGBytes = tiledLike(f.deepPNGBytes, 1920, 1080);
        auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(name));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)
                || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()))
                    != qint64(bytes.size()))
                throw std::runtime_error("picture not written");
            return path.toStdString();
        };
        f.tiledGammaPNG = write("photo-imagemagick-tiled-1920x1080.png", f.tiledGammaPNGBytes);
        f.tiledDeepPNG = write("photo-16bit-tiled-1920x1080.png", f.tiledDeepPNGBytes);
        image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        f.profiledJPEG = save("photo-1920x1080-p3.jpg", "JPEG", 90, f.profiledJPEGBytes);
        return f;
    }();
    return files;
}

enum class File : uint8_t { png, jpeg, gammaPNG, deepPNG, profiledJPEG, tiledGammaPNG, tiledDeepPNG };

const std::vector<uint8_t>& fileBytes(File file)
{
    const PictureFiles& files = pictureFiles();
    switch (file) {
    case File::png: return files.pngBytes;
    case File::jpeg: return files.jpegBytes;
    case File::gammaPNG: return files.gammaPNGBytes;
    case File::deepPNG: return files.deepPNGBytes;
    case File::profiledJPEG: return files.profiledJPEGBytes;
    case File::tiledGammaPNG: return files.tiledGammaPNGBytes;
    case File::tiledDeepPNG: return files.tiledDeepPNGBytes;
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
    case File::tiledGammaPNG: return files.tiledGammaPNG;
    case File::tiledDeepPNG: return files.tiledDeepPNG;
    }
    return files.png;
}

void decodeFile(benchmark::State& state, File file, bool qtOnly, bool cold)
{
    const std::vector<uint8_t>& bytes = fileBytes(file);
    // Warm, a large buffer stays open, as an open document's frames do: the
    // freed blocks of one decode are kept for the next only while some large
    // buffer lives. Without it every decode takes fresh memory, as cold ones do.
    const LargeBytes open(cold ? 0 : largeBufferThreshold);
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
// libspng alone decoding a PNG to 8-bit RGBA.
void decodeToRGBAWithLibspng(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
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

void decodeWithLibspng(benchmark::State& state, File file, bool cold)
{
    const std::vector<uint8_t>& bytes = fileBytes(file);
    for (auto _ : state) {
        if (cold)
            freshMemory(state);
        decodeToRGBAWithLibspng(state, bytes);
    }
}

// A black grey PNG of 4096 × 4096 at `depth` bits a pixel, every row there
// (a flat scan or mask): decoded by fromData; with `libspngRGBA`, the
// baseline, libspng's own expansion of the same file to 8-bit RGBA, which
// decoded such pictures before; with `qtOnly`, Qt's reader.
void decodeBlackPNG(benchmark::State& state, uint8_t depth, bool libspngRGBA, bool qtOnly)
{
    constexpr uint32_t side = 4096;
    std::vector<uint8_t> bytes(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", crafted::header(side, side, depth, 0), bytes);
    PixmoorPNG::appendChunk("IDAT", crafted::zeros((uint64_t(side) * depth + 7) / 8 * side + side), bytes);
    PixmoorPNG::appendChunk("IEND", {}, bytes);
    for (auto _ : state) {
        if (!libspngRGBA) {
            auto image = qtOnly ? SourceImage::fromDataThroughQt(bytes) : SourceImage::fromData(bytes);
            if (!image)
                state.SkipWithError("the picture does not decode");
            benchmark::DoNotOptimize(image);
            continue;
        }
        decodeToRGBAWithLibspng(state, bytes);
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

// The file at `path` read, decoded, imported to `mode` and, with an
// `output` path, its document written there as the editor saves it.
void importOnce(const std::string& path, TargetMode mode, bool qtOnly, const QString& output)
{
    const auto bytes = readFileBytes(path, UINT64_MAX);
    auto image = qtOnly ? SourceImage::fromDataThroughQt(*bytes) : SourceImage::fromData(*bytes);
    if (!image)
        throw std::runtime_error("picture does not decode");
    const ImageImport import(canvas(*image, mode, true));
    auto result = import.result(*image);
    if (!result)
        throw std::runtime_error("import failed");
    if (output.isEmpty()) {
        benchmark::DoNotOptimize(result);
        return;
    }
    const auto document = PixmoorPNG::encode(result->document, {});
    QSaveFile file(output);
    if (!document || !file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(document->data()), qint64(document->size()))
            != qint64(document->size())
        || !file.commit())
        throw std::runtime_error("document not written");
}

void importPath(benchmark::State& state, const std::string& path, TargetMode mode, bool qtOnly, bool write)
{
    const QString output = write ? pictureFiles().dir.filePath(QStringLiteral("imported.png")) : QString();
    for (auto _ : state)
        importOnce(path, mode, qtOnly, output);
}

// ---- In a fresh process -------------------------------------------------------
//
// A file imported by a program that has just started: no freed block of the
// sizes needed, every buffer fresh memory. Each iteration starts this program
// again with PIXMOOR_IMPORT_BENCH_CHILD set; the child imports the file from
// the file to the document (read, decoded, fitted, reduced; `written_` rows
// also encode the document and save it) and prints the time it took, its
// processor time (all threads) and its page faults (minor faults: first
// touches of memory). Its
// baselines are the same file's import in this process, warm (importFile/
// written_*); a child that only loads the file into a QImage (what any Qt
// program pays to show it, Qt's plugins loaded); and children that memset as
// many bytes of fresh memory as the decoded picture three times over (the
// decoded colours, the fitted ones, the decoder's own buffer), in 4 KiB pages
// and as a large buffer (huge pages where the kernel gives them): what that
// first touch costs on this machine.

struct ChildFigures {
    long long nanoseconds = -1, cpuNanoseconds = 0, faults = 0;
};

ChildFigures processFigures()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto ns = [](const timeval& t) { return (long long)t.tv_sec * 1000000000LL + (long long)t.tv_usec * 1000LL; };
    return { std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                 .count(),
        ns(usage.ru_utime) + ns(usage.ru_stime), usage.ru_minflt };
}

[[noreturn]] void runImportChild(const char* what)
{
    const std::string path = std::getenv("PIXMOOR_IMPORT_BENCH_FILE") ? std::getenv("PIXMOOR_IMPORT_BENCH_FILE") : "";
    // import_MODE imports the file; written_MODE also writes its document.
    const std::string_view run(what);
    const bool spectrum = run.ends_with("_spectrum"), written = run.starts_with("written_");
    const QString output = QString::fromStdString(path + ".imported.png");
    const ChildFigures start = processFigures();
    bool ok = true;
    try {
        const size_t bytes = size_t(1920) * 1080 * 4 * 3;
        if (std::strcmp(what, "touch") == 0) {
            void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            ok = memory != MAP_FAILED;
            if (ok) {
                std::memset(memory, 1, bytes);
                benchmark::DoNotOptimize(memory);
            }
        } else if (std::strcmp(what, "touch_large_buffer") == 0) {
            void* memory = allocateLargeBuffer(bytes);
            std::memset(memory, 1, bytes);
            benchmark::DoNotOptimize(memory);
        } else if (std::strcmp(what, "qt_load") == 0) {
            QImage image;
            ok = image.load(QString::fromStdString(path));
            benchmark::DoNotOptimize(image);
        } else {
            importOnce(
                path, spectrum ? TargetMode::spectrum : TargetMode::next320, false, written ? output : QString());
        }
    } catch (const std::exception&) {
        ok = false;
    }
    const ChildFigures end = processFigures();
    QFile::remove(output);
    if (ok)
        std::printf("%lld %lld %lld\n", end.nanoseconds - start.nanoseconds, end.cpuNanoseconds - start.cpuNanoseconds,
            end.faults - start.faults);
    std::fflush(stdout);
    std::_Exit(0);
}

// Before the benchmark library starts: a child run does its one import and ends.
const bool importChildDone = [] {
    if (const char* what = std::getenv("PIXMOOR_IMPORT_BENCH_CHILD"))
        runImportChild(what);
    return false;
}();

void importInFreshProcess(benchmark::State& state, File file, const char* what)
{
    const std::string fileVar = "PIXMOOR_IMPORT_BENCH_FILE=" + filePath(file);
    const std::string childVar = std::string("PIXMOOR_IMPORT_BENCH_CHILD=") + what;
    double cpu = 0, faults = 0;
    for (auto _ : state) {
        const std::string text = bench::childOutput({ childVar, fileVar });
        ChildFigures figures;
        if (std::sscanf(text.c_str(), "%lld %lld %lld", &figures.nanoseconds, &figures.cpuNanoseconds, &figures.faults)
            != 3) {
            state.SkipWithError("child run failed");
            break;
        }
        state.SetIterationTime(double(figures.nanoseconds) / 1e9);
        cpu += double(figures.cpuNanoseconds) / 1e6;
        faults += double(figures.faults);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}

// ---- Animations of distinct frames -------------------------------------------

// 65 frames of 1920 × 1080 of which no row repeats the frame before's: a GIF
// of 256 colours (its image data stored as literal codes) and an animated PNG
// of opaque RGBA frames, each made of the photo moved three pixels a frame.
// With PIXMOOR_BENCH_PICTURES=DIR set they are left in DIR as
// distinct-65x1920x1080.gif and .png.
struct AnimationFiles {
    std::vector<uint8_t> gif, apng;
};

const AnimationFiles& animationFiles()
{
    static const AnimationFiles files = [] {
        constexpr int width = 1920, height = 1080, frames = 65;
        const SourceImage& source = hd();
        auto colour = [&](int frame, int x, int y) -> const SourceColour& {
            return source.frames[0].pixels.row(y, width)[(x + frame * 3) % width];
        };
        std::vector<std::array<uint8_t, 3>> palette;
        for (int i = 0; i < 256; ++i)
            palette.push_back({ uint8_t(i & 0xE0), uint8_t((i << 3) & 0xE0), uint8_t((i << 6) & 0xC0) });
        std::vector<samples::GIFFrame> gifFrames(frames);
        std::vector<samples::APNGFrame> apngFrames(frames);
        for (int f = 0; f < frames; ++f) {
            gifFrames[size_t(f)].delayHundredths = 4;
            apngFrames[size_t(f)] = { 0, 0, width, height, {}, 1, 25, 0, 0 };
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const SourceColour& c = colour(f, x, y);
                    gifFrames[size_t(f)].indices.push_back(uint8_t((c.red & 0xE0) | (c.green >> 5) << 2 | c.blue >> 6));
                    apngFrames[size_t(f)].pixels.push_back({ c.red, c.green, c.blue, 255 });
                }
        }
        AnimationFiles made;
        made.gif = samples::gif(width, height, palette, gifFrames);
        made.apng = samples::apng(width, height, apngFrames);
        if (const char* keep = std::getenv("PIXMOOR_BENCH_PICTURES")) {
            auto leave = [&](const char* name, const std::vector<uint8_t>& bytes) {
                QFile file(QDir(QString::fromLocal8Bit(keep)).filePath(QString::fromLatin1(name)));
                if (!file.open(QIODevice::WriteOnly)
                    || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()))
                        != qint64(bytes.size()))
                    throw std::runtime_error("animation not written");
            };
            leave("distinct-65x1920x1080.gif", made.gif);
            leave("distinct-65x1920x1080.png", made.apng);
        }
        return made;
    }();
    return files;
}

// The animation decoded: by SourceImage::fromData, or (the baseline) Qt's
// reader alone reading every frame as it comes, with no conversion.
void decodeAnimation(benchmark::State& state, bool gif, bool qtReaderOnly)
{
    const std::vector<uint8_t>& bytes = gif ? animationFiles().gif : animationFiles().apng;
    for (auto _ : state) {
        if (!qtReaderOnly) {
            auto image = SourceImage::fromData(bytes);
            if (!image || image->frames.size() != 65)
                throw std::runtime_error("animation does not decode");
            benchmark::DoNotOptimize(image);
            continue;
        }
        QBuffer buffer;
        buffer.setData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        int frames = 0;
        for (QImage frame; reader.read(&frame); ++frames)
            benchmark::DoNotOptimize(frame);
        if (frames != 65)
            throw std::runtime_error("animation does not decode");
    }
}

// The decoded animation fitted to its next320 canvas and reduced to its
// colours, as the import sheet does; the baseline is the fitting alone.
void importAnimation(benchmark::State& state, bool gif, bool fittingOnly)
{
    const auto image = SourceImage::fromData(gif ? animationFiles().gif : animationFiles().apng);
    if (!image)
        throw std::runtime_error("animation does not decode");
    const ImageImport import = options(*image, TargetMode::next320, false);
    for (auto _ : state) {
        if (fittingOnly) {
            auto result = fitted(*image, import.format, import.placement, import.scaling);
            benchmark::DoNotOptimize(result);
            continue;
        }
        auto result = import.result(*image);
        if (!result)
            throw std::runtime_error("import failed");
        benchmark::DoNotOptimize(result);
    }
}

// Crafted files of a few hundred bytes whose headers promise pictures of
// millions of pixels or chunks of gigabytes, refused by SourceImage::fromData
// (or read as the one small picture they hold): the figure is the
// whole set, beside decoding a small honest PNG of 64 × 64 as many times.
void refuseCraftedFiles(benchmark::State& state, bool baseline)
{
    static const std::vector<crafted::Case> files = crafted::files();
    const std::vector<uint8_t> honest = samples::png(64, 64, std::vector<samples::RGBA>(64 * 64, { 10, 20, 30, 255 }));
    for (auto _ : state)
        for (const crafted::Case& c : files) {
            auto image = SourceImage::fromData(baseline ? honest : c.bytes);
            if (image.has_value() != (baseline || c.readable))
                state.SkipWithError("unexpected result");
            benchmark::DoNotOptimize(image);
        }
    state.counters["files"] = double(files.size());
}

} // namespace

// A GIF at the frame limit, 16384 × 16384, which the import's own decoder
// reads: diagonal stripes of four colours whose every row differs (6 MB of
// file, a GiB of colours), and one colour in 100 KB, whole and damaged late.
const std::vector<uint8_t>& largeGIF(int kind)
{
    static const std::vector<uint8_t> stripes = [] {
        constexpr size_t side = SourceImage::maxFrameSide;
        samples::GIFFrame frame;
        frame.indices.resize(side * side);
        for (size_t y = 0; y < side; ++y)
            for (size_t x = 0; x < side; ++x)
                frame.indices[y * side + x] = uint8_t((x + y) / 64 % 4);
        frame.compressed = true;
        const std::vector<std::array<uint8_t, 3>> palette { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
        return samples::gif(int(side), int(side), palette, { frame });
    }();
    static const std::vector<uint8_t> flat = crafted::longRunsGIF(uint16_t(SourceImage::maxFrameSide));
    static const std::vector<uint8_t> damaged = crafted::longRunsGIF(uint16_t(SourceImage::maxFrameSide), 4);
    return kind == 0 ? stripes : kind == 1 ? flat : damaged;
}

void decodeLargeGIF(benchmark::State& state, int kind, bool cold)
{
    const std::vector<uint8_t>& bytes = largeGIF(kind);
    for (auto _ : state) {
        if (cold)
            freshMemory(state);
        auto image = SourceImage::fromData(bytes);
        if (!image)
            state.SkipWithError("picture does not decode");
        benchmark::DoNotOptimize(image);
        state.PauseTiming();
        image = {};
        state.ResumeTiming();
    }
    state.counters["fileBytes"] = double(bytes.size());
}

BENCHMARK_CAPTURE(decodeLargeGIF, gif_stripes_16384x16384, 0, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decodeLargeGIF, cold_gif_stripes_16384x16384, 0, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemsetFreshHugePages)->Arg(int64_t(4) << 28)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decodeLargeGIF, gif_one_colour_16384x16384, 1, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decodeLargeGIF, gif_one_colour_damaged_16384x16384, 2, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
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

BENCHMARK_CAPTURE(decodeBlackPNG, grey1_4096x4096, 1, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBlackPNG, baseline_libspng_rgba_grey1_4096x4096, 1, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBlackPNG, baseline_qt_grey1_4096x4096, 1, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBlackPNG, grey8_4096x4096, 8, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBlackPNG, baseline_libspng_rgba_grey8_4096x4096, 8, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeBlackPNG, baseline_qt_grey8_4096x4096, 8, false, true)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(decodeFile, imagemagick_png_256x192, File::gammaPNG, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeFile, baseline_qt_imagemagick_png_256x192, File::gammaPNG, true, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeWithLibspng, baseline_libspng_imagemagick_png_256x192, File::gammaPNG, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeFile, cold_imagemagick_png_256x192, File::gammaPNG, false, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeFile, cold_baseline_qt_imagemagick_png_256x192, File::gammaPNG, true, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeWithLibspng, cold_baseline_libspng_imagemagick_png_256x192, File::gammaPNG, true)
    ->Unit(benchmark::kMicrosecond);
// The decoded picture's size: fresh 4 KiB pages, fresh huge pages, touched memory.
BENCHMARK(BM_MemsetFreshMemory)->Arg(256 * 192 * 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemsetFreshHugePages)->Arg(256 * 192 * 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemsetTouchedMemory)->Arg(256 * 192 * 4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeFile, imagemagick_png16_192x144, File::deepPNG, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeFile, baseline_qt_imagemagick_png16_192x144, File::deepPNG, true, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeWithLibspng, baseline_libspng_imagemagick_png16_192x144, File::deepPNG, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeFile, cold_imagemagick_png16_192x144, File::deepPNG, false, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeFile, cold_baseline_qt_imagemagick_png16_192x144, File::deepPNG, true, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decodeFile, imagemagick_png_tiled_1920x1080, File::tiledGammaPNG, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, baseline_qt_imagemagick_png_tiled_1920x1080, File::tiledGammaPNG, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeWithLibspng, baseline_libspng_imagemagick_png_tiled_1920x1080, File::tiledGammaPNG, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, imagemagick_png16_tiled_1920x1080, File::tiledDeepPNG, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, baseline_qt_imagemagick_png16_tiled_1920x1080, File::tiledDeepPNG, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeWithLibspng, baseline_libspng_imagemagick_png16_tiled_1920x1080, File::tiledDeepPNG, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, p3_jpeg_1920x1080, File::profiledJPEG, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeFile, baseline_qt_p3_jpeg_1920x1080, File::profiledJPEG, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importKind, imagemagick_png_next320, File::gammaPNG, TargetMode::next320, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(importKind, baseline_qt_imagemagick_png_next320, File::gammaPNG, TargetMode::next320, true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(importKind, imagemagick_png_spectrum, File::gammaPNG, TargetMode::spectrum, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(importKind, baseline_qt_imagemagick_png_spectrum, File::gammaPNG, TargetMode::spectrum, true)
    ->Unit(benchmark::kMicrosecond);

// Time is the child's own (UseManualTime); cpu_ms its processor time.
BENCHMARK_CAPTURE(importInFreshProcess, process_png_next320, File::png, "import_next320")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_png_spectrum, File::png, "import_spectrum")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_png16_next320, File::tiledDeepPNG, "import_next320")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_png16_spectrum, File::tiledDeepPNG, "import_spectrum")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_jpeg_next320, File::jpeg, "import_next320")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_jpeg_spectrum, File::jpeg, "import_spectrum")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_written_png_next320, File::png, "written_next320")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_written_png_spectrum, File::png, "written_spectrum")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_baseline_qt_load_png, File::png, "qt_load")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_baseline_qt_load_png16, File::tiledDeepPNG, "qt_load")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_baseline_qt_load_jpeg, File::jpeg, "qt_load")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(importInFreshProcess, process_baseline_first_touch_3x1920x1080x4, File::png, "touch")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(
    importInFreshProcess, process_baseline_first_touch_large_buffer_3x1920x1080x4, File::png, "touch_large_buffer")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// Process CPU time: the decoders and Qt's readers may use helper threads.
BENCHMARK_CAPTURE(decodeAnimation, gif_65x1920x1080, true, false)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(decodeAnimation, baseline_qt_reader_gif_65x1920x1080, true, true)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(decodeAnimation, apng_65x1920x1080, false, false)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(importAnimation, gif_65x1920x1080_next320, true, false)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(importAnimation, baseline_fitting_gif_65x1920x1080, true, true)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(importAnimation, apng_65x1920x1080_next320, false, false)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

BENCHMARK(BM_Baseline_Fitting_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Next320_MedianCut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Spectrum_Cells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_1920x1080_Spectrum_ULAPlus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Fitting_4096x4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import_4096x4096_Spectrum_ULAPlus)->Unit(benchmark::kMillisecond);
