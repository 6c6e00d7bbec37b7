// The import of an animation of distinct frames, from the file to the
// document, each run in a child process of its own so that its peak memory is
// its own: a GIF of 40 frames of 4096 × 4096 (a 640 MiB next320 document)
// and a GIF and an animated PNG of 65 frames of 1920 × 1080, imported to
// next320 as a file is (`as_decoded_`: each frame fitted and reduced as it is
// decoded, importedFromData), as the import sheet does (`decoded_first_`:
// the picture decoded whole, then imported a frame at a time, the import
// sheet's path before it converted animations as they are decoded), through
// the import sheet's reading of the file (`sheet_`: the file read from disk,
// decoded once and converted with the sheet's first settings, what the sheet
// opens with and then imports; `sheet_change_`: that, then the preview of a
// change of its settings, which converts the file's bytes again), and as the
// steps ran one after the other (`whole_steps_`: the picture decoded whole,
// fitted whole, then reduced: every decoded frame, every fitted frame and the
// document held together), the baseline. `peak_MiB` is the child's peak
// resident memory above what it had when it started, `cpu_s` its processor
// time (all threads); the time is the child's wall time. With
// PIXMOOR_BENCH_PICTURES=DIR the files are left in DIR.
#include "../tests/pictures/PictureSamples.hpp"
#include "app/panels/ImageImportFlow.hpp"
#include "pictures/ColourReduction.hpp"
#include "pictures/ImageFitting.hpp"
#include "pictures/ImageImport.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace pixmoor;

namespace {

enum class Path { asDecoded, decodedFirst, wholeSteps, sheet, sheetChange };

const std::vector<uint8_t>& largeGIF()
{
    static const std::vector<uint8_t> file = samples::distinctFramesGIF(4096, 40);
    return file;
}

// 65 frames of 1920 × 1080, a smooth photo-like picture moved three pixels a
// frame, so that no row repeats the frame before's: a GIF of 256 colours and
// an animated PNG of opaque frames.
struct HDFiles {
    std::vector<uint8_t> gif, apng;
};

const HDFiles& hdFiles()
{
    static const HDFiles files = [] {
        constexpr int width = 1920, height = 1080, frames = 65;
        auto colour = [&](int f, int x, int y) {
            const int u = (x + f * 3) % width;
            const double s = std::sin(u * 0.004) * std::cos(y * 0.006);
            return samples::RGBA { uint8_t(u * 255 / width), uint8_t(y * 255 / height), uint8_t(127 + 120 * s), 255 };
        };
        std::vector<std::array<uint8_t, 3>> palette;
        for (int i = 0; i < 256; ++i)
            palette.push_back({ uint8_t(i & 0xE0), uint8_t((i << 3) & 0xE0), uint8_t((i << 6) & 0xC0) });
        std::vector<samples::GIFFrame> gifFrames(frames);
        std::vector<samples::APNGFrame> apngFrames(frames);
        for (int f = 0; f < frames; ++f) {
            gifFrames[size_t(f)].delayHundredths = 4;
            gifFrames[size_t(f)].compressed = true;
            apngFrames[size_t(f)] = { 0, 0, width, height, {}, 1, 25, 0, 0 };
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const samples::RGBA c = colour(f, x, y);
                    gifFrames[size_t(f)].indices.push_back(uint8_t((c[0] & 0xE0) | (c[1] >> 5) << 2 | c[2] >> 6));
                    apngFrames[size_t(f)].pixels.push_back(c);
                }
        }
        return HDFiles { samples::gif(width, height, palette, gifFrames), samples::apng(width, height, apngFrames) };
    }();
    return files;
}

void leave(const char* name, const std::vector<uint8_t>& bytes)
{
    const char* keep = std::getenv("PIXMOOR_BENCH_PICTURES");
    if (!keep)
        return;
    QFile file(QDir(QString::fromLocal8Bit(keep)).filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("animation not written");
}

ImageImport next320(int64_t width, int64_t height)
{
    return ImageImport(canvas(SourceImage { width, height, {} }, TargetMode::next320, true));
}

// The file the sheet rows read, written once by the parent.
QString writtenFile(const std::vector<uint8_t>& bytes)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("animation-%1").arg(quintptr(bytes.data()), 0, 16));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
            throw std::runtime_error("animation not written");
    }
    return path;
}

// The frames of the document the import made, or 0.
size_t imported(const std::vector<uint8_t>& file, const QString& filePath, Path path)
{
    if (path == Path::sheet || path == Path::sheetChange) {
        NewDocumentChoice choice;
        choice.machine = Machine::next;
        choice.format = CanvasFormat(TargetMode::next320, 320, 256, true);
        auto read = ImageImportFlow::readFile(filePath, choice);
        if (!read || !read->animation || !read->animation->first)
            return 0;
        const auto& first = read->animation->first;
        if (first->first != next320(read->picture->width, read->picture->height) || !first->second.converted)
            return 0;
        if (path == Path::sheet)
            return first->second.converted->document.asset().frames.size();
        // A change of the settings converts the file's bytes again; the sheet
        // lets go of the first settings' document meanwhile.
        ImageImport changed = first->first;
        read->animation->first.reset();
        changed.placement = ImagePlacement::fill;
        const auto result = importedFromData(*read->animation->bytes, [&](int64_t, int64_t) { return changed; });
        return result ? result->document.asset().frames.size() : 0;
    }
    if (path == Path::asDecoded) {
        const auto result = importedFromData(file, next320);
        return result ? result->document.asset().frames.size() : 0;
    }
    const auto image = SourceImage::fromData(file);
    if (!image)
        return 0;
    const ImageImport import = next320(image->width, image->height);
    if (path == Path::decodedFirst) {
        const auto result = import.result(*image);
        return result ? result->document.asset().frames.size() : 0;
    }
    const auto fittedImage = fitted(*image, import.format, import.placement, import.scaling);
    if (!fittedImage)
        return 0;
    const auto document = importedDocument(*fittedImage, import.format, false);
    return document ? document->asset().frames.size() : 0;
}

uint64_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return uint64_t(std::stoull(line.substr(6))) * 1024;
    return 0;
}

void importAnimation(benchmark::State& state, const std::vector<uint8_t>& (*file)(), size_t frames, Path path)
{
    const std::vector<uint8_t>& bytes = file();
    const QString written = path == Path::sheet || path == Path::sheetChange ? writtenFile(bytes) : QString();
    double peakMiB = 0, cpu = 0;
    for (auto _ : state) {
        const uint64_t atFork = residentBytes();
        const auto started = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error("no child");
        if (pid == 0)
            _exit(imported(bytes, written, path) == frames ? 0 : 1);
        int status = 0;
        rusage usage {};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the import failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        const uint64_t peak = uint64_t(usage.ru_maxrss) * 1024;
        peakMiB = double(peak > atFork ? peak - atFork : 0) / double(1 << 20);
        cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    state.counters["peak_MiB"] = peakMiB;
    state.counters["cpu_s"] = cpu;
}

const std::vector<uint8_t>& large()
{
    static const bool left = (leave("distinct-40x4096x4096.gif", largeGIF()), true);
    (void)left;
    return largeGIF();
}
const std::vector<uint8_t>& hdGIF()
{
    static const bool left = (leave("distinct-65x1920x1080.gif", hdFiles().gif), true);
    (void)left;
    return hdFiles().gif;
}
const std::vector<uint8_t>& hdAPNG()
{
    static const bool left = (leave("distinct-65x1920x1080.png", hdFiles().apng), true);
    (void)left;
    return hdFiles().apng;
}

} // namespace

#define ANIMATION(name, file, frames)                                                                                  \
    BENCHMARK_CAPTURE(importAnimation, as_decoded_##name, file, frames, Path::asDecoded)                               \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(1);                                                                                               \
    BENCHMARK_CAPTURE(importAnimation, decoded_first_##name, file, frames, Path::decodedFirst)                         \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(1);                                                                                               \
    BENCHMARK_CAPTURE(importAnimation, sheet_##name, file, frames, Path::sheet)                                        \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(1);                                                                                               \
    BENCHMARK_CAPTURE(importAnimation, sheet_change_##name, file, frames, Path::sheetChange)                           \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(1);                                                                                               \
    BENCHMARK_CAPTURE(importAnimation, whole_steps_##name, file, frames, Path::wholeSteps)                             \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(1)

ANIMATION(gif_65x1920x1080, hdGIF, 65);
ANIMATION(apng_65x1920x1080, hdAPNG, 65);
ANIMATION(gif_40x4096x4096, large, 40);
