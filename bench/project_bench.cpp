// Opening and saving the largest kind of project a user makes: one next320
// part of 4096 × 4096 pixels with 65 distinct frames (over a GiB of pixels),
// each frame a dithered picture with a little noise, as drawn art compresses.
// Beside each figure, from the same run and on the same image bytes:
//  - opening: zlib's streaming inflate of the part's image stream through a
//    row buffer (every pixel byte has to be produced once), and a memset of
//    fresh memory the size of the document (every page of the opened document
//    has to be touched once);
//  - saving (into a file, as the editor saves: written as it is encoded,
//    synced, renamed): compress2 at level 9 of the image rows (what one
//    thread of zlib takes for the same stream), and the same memset.
// Opening runs warm (memory reused from the iteration before) and cold (fresh
// memory every iteration).
//
// With PIXMOOR_PROJECT_BENCH_RUN=save:FILE or open:FILE the program instead
// saves the project to FILE as the editor does (or opens FILE as the editor
// does: read through pread in a stream, and decoded), prints the seconds it took and ends, so that
// `/usr/bin/time -v` shows the peak memory of one save or one open. An open
// also prints the peak memory of the open alone, before it checks the frames
// read against the ones saved. noise:FILE saves a project of 48 frames of
// noise (PIXMOOR_PROJECT_BENCH_FRAMES sets the count); first-asset:FILE and
// first-frame:FILE read a file as the preview and the thumbnailer do;
// entries:FILE streams every archive entry and drops its bytes.
#include "ChildRun.hpp"
#include "FreshMemory.hpp"
#include "PeakMemory.hpp"
#include "PictureContent.hpp"
#include "editor/AtomicFile.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"
#include "formats/streams/Inflate.hpp"
#include "formats/project/Project.hpp"
#include "formats/zip/ZipReader.hpp"
#include "formats/zip/ZipStreamWriter.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <vector>


using namespace pixmoor;
using bench::peakMemoryMiB;
using bench::resetPeakMemory;

namespace {

constexpr int64_t side = 4096;
constexpr int64_t frameCount = 65;

// Ordered dithering between two shades of a slow gradient that drifts from
// frame to frame, and one pixel in 24 of noise: long matches are rare and
// short ones common, as in pixel art, and no two frames are alike.
void paint(Frame& frame, uint32_t seed)
{
    static constexpr uint8_t bayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };
    paintNoisy(frame, side, side, seed, 24, [seed](int64_t x, int64_t y) {
        const int64_t level = (x * 3 + y * 2 + int64_t(seed) * 37) % (16 * 48);
        return uint8_t(level / 16 + (level % 16 > bayer[y & 3][x & 3] ? 1 : 0) + (y / 512) * 24);
    });
}

struct Sample {
    Project project { ProjectPart {} };
    std::vector<uint8_t> file;
    // The same bytes in a file, opened as the editor opens it.
    std::filesystem::path path;
    std::vector<uint8_t> png; // the part's document PNG, as its archive entry holds it
    std::vector<uint8_t> imageStream; // the part PNG's image data (all IDAT bodies)
    uint64_t rowBytes = 0; // what it inflates to
    uint64_t documentBytes = 0;
};

Project sampleProject()
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, side, side, true);
    paint(document.frame(), 0);
    for (uint32_t f = 1; f < frameCount; ++f) {
        document.addFrame(true);
        paint(document.frame(), f);
    }
    ProjectPart part;
    part.name = "Animation";
    part.document = std::move(document);
    return Project(std::move(part));
}

const Sample& sample()
{
    static const Sample s = [] {
        Sample result;
        result.project = sampleProject();
        result.file = result.project.encoded().value();
        result.path = std::filesystem::temp_directory_path() / ("pixmoor-project-bench-" + std::to_string(::getpid()) + ".pixmoor");
        std::ofstream(result.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(result.file.data()), std::streamsize(result.file.size()));
        // Removed at exit through a copy that is never destroyed: the handler
        // runs after this function's static object is gone.
        static const std::filesystem::path* const leftAtExit = new std::filesystem::path(result.path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove(*leftAtExit, ignored);
        });
        const auto& document = result.project.parts()[0].document;
        result.png = PixmoorPNG::encode(document, {}).value();
        // The list must outlive the loop: a range-for over a member of the
        // temporary expected would read it after it is destroyed.
        const auto chunks = PixmoorPNG::chunks(result.png).value();
        for (const auto& chunk : chunks)
            if (chunk.type == "IDAT")
                result.imageStream.insert(result.imageStream.end(), chunk.body.begin(), chunk.body.end());
        result.rowBytes = (side * frameCount + 1) * side;
        result.documentBytes = PixmoorPNG::documentBytes(document);
        return result;
    }();
    return s;
}

// The image rows the part's PNG compresses (filter byte 0, then the row), made
// only for the compress2 baseline.
std::vector<uint8_t> imageRows(const Sample& s)
{
    std::vector<uint8_t> rows(size_t(s.rowBytes));
    uLongf length = rows.size();
    if (uncompress(rows.data(), &length, s.imageStream.data(), uLong(s.imageStream.size())) != Z_OK
        || length != rows.size())
        throw std::runtime_error("image stream does not inflate");
    return rows;
}

void setCounters(benchmark::State& state, const Sample& s, double before)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.rowBytes));
    state.counters["fileMiB"] = double(s.file.size()) / 1048576.0;
    // What the figure adds at its peak to the memory the process held before.
    state.counters["peakMiB"] = peakMemoryMiB() - before;
}

void openProject(benchmark::State& state, bool cold)
{
    const Sample& s = sample();
    malloc_trim(0);
    resetPeakMemory();
    const double before = peakMemoryMiB();
    for (auto _ : state) {
        if (cold)
            freshMemory(state);
        // Through the editor's own path: the file read through pread, in a stream.
        auto project = readDocumentFile(s.path);
        if (!project)
            state.SkipWithError("project does not read");
        benchmark::DoNotOptimize(project);
    }
    setCounters(state, s, before);
}

// Baseline: zlib's streaming inflate of the part's image stream, one image row
// at a time into a buffer of one row (the reader holds two), as a reader that
// keeps memory bounded has to run it.
void inflateImageStream(benchmark::State& state)
{
    const Sample& s = sample();
    const size_t stride = side * frameCount + 1;
    std::vector<uint8_t> row(stride);
    for (auto _ : state) {
        z_stream stream {};
        inflateInit(&stream);
        stream.next_in = const_cast<Bytef*>(s.imageStream.data());
        stream.avail_in = uInt(s.imageStream.size());
        uint64_t produced = 0;
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = row.data();
            stream.avail_out = uInt(stride);
            status = inflate(&stream, Z_NO_FLUSH);
            produced += stride - stream.avail_out;
            benchmark::DoNotOptimize(row.data());
        }
        inflateEnd(&stream);
        if (status != Z_STREAM_END || produced != s.rowBytes)
            state.SkipWithError("stream does not inflate");
    }
    setCounters(state, s, peakMemoryMiB());
}

// The part's document PNG streamed from the file's archive entry and decoded,
// with rows unfiltered on a worker beside the inflating thread (as the
// editor reads) or all on one thread: what the second thread gains, or costs
// on a busy machine. Fresh memory every iteration.
void openPart(benchmark::State& state, bool overlapped)
{
    const Sample& s = sample();
    for (auto _ : state) {
        freshMemory(state);
        const int descriptor = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
        FileSource source(descriptor, descriptor >= 0 ? uint64_t(::lseek(descriptor, 0, SEEK_END)) : 0);
        auto archive = ZipReader::open(source);
        if (!archive) {
            state.SkipWithError("not an archive");
            break;
        }
        auto entry = archive->stream("screens/Animation.png");
        if (!entry) {
            state.SkipWithError("no part entry");
            break;
        }
        PixmoorPNG::DocumentReader reader(**entry, PixmoorPNG::defaultDocumentLimit, (*entry)->remaining());
        reader.setOverlapped(overlapped);
        auto decoded = reader.document();
        if (!decoded)
            state.SkipWithError("part does not decode");
        benchmark::DoNotOptimize(decoded);
    }
    setCounters(state, s, peakMemoryMiB());
}

// Baseline: every page of a document-sized block of memory the process has not
// touched yet, written once.
void memsetFreshMemory(benchmark::State& state)
{
    const Sample& s = sample();
    for (auto _ : state) {
        freshMemory(state);
        auto* block = static_cast<uint8_t*>(std::malloc(size_t(s.documentBytes)));
        std::memset(block, 1, size_t(s.documentBytes));
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    setCounters(state, s, peakMemoryMiB());
}

// Baseline: the same in a new large buffer, in huge pages where the kernel gives them.
void memsetFreshHugeDocument(benchmark::State& state)
{
    const Sample& s = sample();
    for (auto _ : state) {
        freshMemory(state);
        void* block = allocateLargeBuffer(size_t(s.documentBytes));
        std::memset(block, 1, size_t(s.documentBytes));
        benchmark::DoNotOptimize(block);
        freeLargeBuffer(block, size_t(s.documentBytes));
    }
    setCounters(state, s, peakMemoryMiB());
}

// The first open of a freshly started process: each iteration starts this
// program again to open the sample file once (PIXMOOR_PROJECT_BENCH_RUN=
// first-open:FILE) and takes the time the child measured for the open alone.
// With `action` "floor", its baseline: the least an open does, in the same
// kind of fresh process (PIXMOOR_PROJECT_BENCH_RUN=floor:FILE).
void openInFreshProcess(benchmark::State& state, const char* action)
{
    const Sample& s = sample();
    const std::string run = std::string("PIXMOOR_PROJECT_BENCH_RUN=") + action + ":" + s.path.string();
    for (auto _ : state) {
        const long long nanoseconds = bench::childNanoseconds({ run });
        if (nanoseconds < 0) {
            state.SkipWithError("child open failed");
            break;
        }
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
    setCounters(state, s, peakMemoryMiB());
}

// Saves as the editor does: through its atomic writer, the project written
// into a temporary file beside `path` as it is encoded, synced, then renamed
// over `path`.
bool saveAtomically(const Project& project, const std::string& path)
{
    return writeFileAtomically(QString::fromStdString(path), [&project](const ByteWriter& write) {
        return project.write(write).has_value();
    }).has_value();
}

void saveProject(benchmark::State& state)
{
    const Sample& s = sample();
    malloc_trim(0);
    resetPeakMemory();
    const double before = peakMemoryMiB();
    const std::string path = "/tmp/pixmoor-project-bench-" + std::to_string(getpid()) + ".pixmoor";
    for (auto _ : state)
        if (!saveAtomically(s.project, path))
            state.SkipWithError("project does not save");
    std::remove(path.c_str());
    setCounters(state, s, before);
}

double processCpuSeconds();

// The part's PNG written into its archive entry alone, its output counted and
// dropped: as the save writes it (each piece stored, or coded where a quick
// look says it shrinks) and, as its baseline, coded in one quick pass
// throughout, as saves did before pieces were stored.
void writePartEntry(benchmark::State& state, ZipStreamWriter::Compression compression)
{
    const Sample& s = sample();
    uint64_t written = 0;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        written = 0;
        ZipStreamWriter writer([&written](std::span<const uint8_t> bytes) {
            written += bytes.size();
            return true;
        });
        if (!writer.add("screens/Animation.png", s.png, compression) || !writer.finish())
            state.SkipWithError("entry does not write");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.png.size()));
    state.counters["entryMiB"] = double(written) / 1048576.0;
    // The processor time of every thread, which a busy machine disturbs less than the wall time.
    state.counters["cpu_ms"] = benchmark::Counter(
        (processCpuSeconds() - cpuBefore) * 1e3 / double(state.iterations()));
}

// Baseline: zlib alone on one thread, compress2 at level 9 of the image rows.
void compressImageRows(benchmark::State& state)
{
    const Sample& s = sample();
    const std::vector<uint8_t> rows = imageRows(s);
    std::vector<uint8_t> out(compressBound(uLong(rows.size())));
    for (auto _ : state) {
        uLongf length = out.size();
        if (compress2(out.data(), &length, rows.data(), uLong(rows.size()), 9) != Z_OK)
            state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(out.data());
        state.counters["streamMiB"] = double(length) / 1048576.0;
    }
    setCounters(state, s, peakMemoryMiB());
}

// ---- One save or one open, for /usr/bin/time -v ---------------------------------

// User and system time of all the process's threads so far.
double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct ProcessUsage {
    double cpuSeconds;
    long minorFaults;
};

ProcessUsage processUsage()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return { processCpuSeconds(), usage.ru_minflt };
}

// The page faults and processor time since `before`, on the standard error.
void printUsageSince(const ProcessUsage& before)
{
    const ProcessUsage now = processUsage();
    std::fprintf(stderr, "faults %ld, cpu %.3f s\n", now.minorFaults - before.minorFaults, now.cpuSeconds - before.cpuSeconds);
}

// Whether the document holds the sample's frames, each painted again one at a
// time (so that the check adds one frame, not a second document, to the peak).
bool sameFrames(const PixelDocument& document)
{
    if (document.assets.size() != 1 || document.assets[0].frames.size() != size_t(frameCount))
        return false;
    PixelDocument expected = PixelDocument::blank(TargetMode::next320, side, side, true);
    for (size_t f = 0; f < size_t(frameCount); ++f) {
        paint(expected.frame(), uint32_t(f));
        const Frame& frame = document.assets[0].frames[f];
        if (frame.pixels != expected.frame().pixels || frame.attributes != expected.frame().attributes)
            return false;
    }
    return true;
}

[[noreturn]] void runOnce(const std::string& what)
{
    const auto colon = what.find(':');
    const std::string action = what.substr(0, colon), path = what.substr(colon + 1);
    int status = 1;
    if (action == "save") {
        const Project project = sampleProject();
        const auto start = std::chrono::steady_clock::now();
        const double cpuBefore = processCpuSeconds();
        if (saveAtomically(project, path))
            status = 0;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The processor time of every thread beside it: on a machine that
        // others share, it says what the save costs when the wall time cannot.
        std::error_code error;
        const auto size = status == 0 ? std::filesystem::file_size(path, error) : 0;
        std::printf("save: %.3f s (cpu %.1f s), %.1f MiB\n", took.count(), processCpuSeconds() - cpuBefore,
            error ? 0.0 : double(size) / 1048576.0);
    } else if (action == "noise") {
        // A project of PIXMOOR_PROJECT_BENCH_FRAMES (48 unless set) frames of
        // 4096 × 4096 noise, saved as the editor saves: what the memory
        // figures of opening, previewing and thumbnailing are measured on.
        const char* frames = std::getenv("PIXMOOR_PROJECT_BENCH_FRAMES");
        const int64_t count = frames ? std::max(1, std::atoi(frames)) : 48;
        PixelDocument document = PixelDocument::blank(TargetMode::next320, side, side, true);
        uint64_t state = 0x9E3779B97F4A7C15;
        for (int64_t f = 0; f < count; ++f) {
            if (f > 0)
                document.addFrame(true);
            uint8_t* pixels = document.frame().pixels.mutableData();
            for (size_t i = 0; i < size_t(side * side); i += 8) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                std::memcpy(pixels + i, &state, 8);
            }
        }
        ProjectPart part;
        part.name = "Noise";
        part.document = std::move(document);
        status = saveAtomically(Project(std::move(part)), path) ? 0 : 1;
    } else if (action == "first-asset" || action == "first-frame") {
        // As the preview (the first asset) or the thumbnailer (its first
        // frame) reads a file.
        resetPeakMemory();
        const double before = peakMemoryMiB();
        const auto start = std::chrono::steady_clock::now();
        auto first = readFirstDocument(
            path, action == "first-asset" ? PixmoorPNG::Extent::firstAsset : PixmoorPNG::Extent::firstFrame);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        status = first ? 0 : 1;
        std::printf("%s: %.3f s, peak %.0f MiB%s\n", action.c_str(), took.count(), peakMemoryMiB() - before,
            first ? "" : " (failed)");
    } else if (action == "entries") {
        // Every entry of the archive streamed through the file path and
        // dropped: what the ZIP layer itself holds while a file is read.
        resetPeakMemory();
        const double before = peakMemoryMiB();
        const auto start = std::chrono::steady_clock::now();
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        FileSource source(descriptor, descriptor >= 0 ? uint64_t(::lseek(descriptor, 0, SEEK_END)) : 0);
        auto archive = ZipReader::open(source);
        uint64_t total = 0;
        status = archive ? 0 : 1;
        std::vector<uint8_t> piece(64 * 1024);
        for (const auto& entry : archive ? archive->entries() : std::vector<ZipReader::Entry> {}) {
            auto stream = archive->stream(entry.name);
            if (!stream) {
                status = 1;
                continue;
            }
            while (const size_t got = (*stream)->read(piece))
                total += got;
            status |= (*stream)->verified() ? 0 : 1;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("entries: %.3f s, %.1f MiB inflated, peak %.1f MiB%s\n", took.count(), double(total) / 1048576.0,
            peakMemoryMiB() - before, status == 0 ? "" : " (failed)");
    } else if (action == "encode") {
        // The part's document PNG alone, in memory.
        const Project project = sampleProject();
        const auto start = std::chrono::steady_clock::now();
        const auto& part = project.parts()[0];
        auto bytes = PixmoorPNG::encode(part.document, part.options);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        status = bytes ? 0 : 1;
        std::printf("encode: %.3f s, %.1f MiB\n", took.count(), bytes ? double(bytes->size()) / 1048576.0 : 0.0);
    } else if (action == "steps") {
        // Where opening spends its time: the archive entry, then the PNG. Beside
        // the wall time, the process's CPU time (all threads), which a busy
        // machine disturbs less.
        const auto bytes = readFileBytes(path, UINT64_MAX).value();
        auto start = std::chrono::steady_clock::now();
        auto cpuStart = processCpuSeconds();
        MemorySource source(bytes);
        auto archive = ZipReader::open(source);
        auto png = archive->read("screens/Animation.png", UINT64_MAX);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("entry: %.3f s (CPU %.3f s)\n", took.count(), processCpuSeconds() - cpuStart);
        start = std::chrono::steady_clock::now();
        cpuStart = processCpuSeconds();
        auto decoded = PixmoorPNG::decode(*png);
        took = std::chrono::steady_clock::now() - start;
        std::printf("decode: %.3f s (CPU %.3f s)\n", took.count(), processCpuSeconds() - cpuStart);
        status = decoded ? 0 : 1;
    } else if (action == "first-open") {
        // One open, its nanoseconds printed for openInFreshProcess; on the
        // standard error, its page faults and processor time (all threads).
        const auto start = std::chrono::steady_clock::now();
        const ProcessUsage before = processUsage();
        auto project = readDocumentFile(path);
        const auto took = std::chrono::steady_clock::now() - start;
        printUsageSince(before);
        status = project ? 0 : 1;
        std::printf("%lld\n",
            project ? (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(took).count() : -1LL);
    } else if (action == "floor") {
        // The least an open of the file does, in a program that does nothing
        // else: the part's image stream (taken from the file beforehand)
        // inflated by ISA-L front to back into fresh memory the size of its
        // rows, in huge pages where the kernel gives them; every byte of the
        // document made once and every page of it touched once. Its
        // nanoseconds printed, as first-open prints the open's.
        const auto bytes = readFileBytes(path, UINT64_MAX).value();
        MemorySource source(bytes);
        const auto png = ZipReader::open(source)->read("screens/Animation.png", UINT64_MAX).value();
        std::vector<uint8_t> stream;
        const auto chunks = PixmoorPNG::chunks(png).value();
        for (const auto& chunk : chunks)
            if (chunk.type == "IDAT")
                stream.insert(stream.end(), chunk.body.begin(), chunk.body.end());
        const size_t rows = size_t((side * frameCount + 1) * side);
        const auto start = std::chrono::steady_clock::now();
        const ProcessUsage before = processUsage();
        auto* out = static_cast<uint8_t*>(allocateLargeBuffer(rows));
        size_t at = 0;
        const std::span<const uint8_t> pieces[] = { stream };
        const bool whole = Inflate::zlibStream(
            pieces, [&] { return std::span<uint8_t>(out + at, std::min(rows - at, size_t(256) << 10)); },
            [&](size_t count) {
                at += count;
                return true;
            });
        const auto took = std::chrono::steady_clock::now() - start;
        printUsageSince(before);
        status = whole && at == rows ? 0 : 1;
        std::printf("%lld\n",
            status == 0 ? (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(took).count() : -1LL);
    } else if (action == "open") {
        // As the editor opens a file: read in a stream, and decoded.
        resetPeakMemory();
        const double before = peakMemoryMiB();
        const auto start = std::chrono::steady_clock::now();
        auto project = readDocumentFile(path);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const double peak = peakMemoryMiB() - before;
        status = project ? 0 : 1;
        std::printf("open: %.3f s, peak %.0f MiB%s\n", took.count(), peak, project ? "" : " (failed)");
        if (project && project->parts()[0].document.asset().frames.size() == size_t(frameCount)
            && !sameFrames(project->parts()[0].document)) {
            std::printf("open: the frames read differ from the ones saved\n");
            status = 1;
        }
    }
    std::fflush(stdout);
    std::_Exit(status);
}

// Before the benchmark library starts: a single run does its work and ends.
const bool runDone = [] {
    if (const char* what = std::getenv("PIXMOOR_PROJECT_BENCH_RUN"))
        runOnce(what);
    return false;
}();

} // namespace

BENCHMARK_CAPTURE(openProject, next320_4096x4096x65, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(openProject, cold_next320_4096x4096x65, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(openInFreshProcess, process, "first-open")->Name("openProject/process_next320_4096x4096x65")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(openInFreshProcess, floor, "floor")->Name("openProject/process_baseline_inflate_fresh_document")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(openPart, cold_overlapped_next320_4096x4096x65, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(openPart, cold_one_thread_next320_4096x4096x65, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(inflateImageStream)->Name("baseline_zlib_inflate_same_image")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(memsetFreshMemory)->Name("baseline_memset_fresh_document")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(memsetFreshHugeDocument)->Name("baseline_memset_fresh_huge_document")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(saveProject)->Name("saveProject/next320_4096x4096x65")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(compressImageRows)->Name("baseline_compress2_level9_same_image")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(writePartEntry, stored_or_coded_next320_4096x4096x65, ZipStreamWriter::Compression::quickOrStored)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK_CAPTURE(writePartEntry, baseline_quick_pass_next320_4096x4096x65, ZipStreamWriter::Compression::quick)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
