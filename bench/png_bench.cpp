// The document PNG writer and reader on a large canvas and on a long
// animation, each beside zlib alone on the same bytes: the writer beside
// compress2 at level 9 on the filtered image rows it produces, the reader
// beside uncompress of the image stream it has to inflate. The gap between a
// figure and its baseline is what the container itself costs (sheet layout,
// private data, checks). Reading runs warm and cold (fresh memory every
// iteration, as when a file is opened in a program that has just started).
#include "ChildRun.hpp"
#include "FreshMemory.hpp"
#include "PictureContent.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>


using namespace pixmoor;

namespace {

PixelDocument largeCanvas()
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 4096, 4096, true);
    paintPicture(document.frame(), 4096, 4096, 1);
    return document;
}

PixelDocument longAnimation()
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 320, 256, true);
    paintPicture(document.frame(), 320, 256, 0);
    for (uint32_t f = 1; f < 200; ++f) {
        document.addFrame(true);
        paintPicture(document.frame(), 320, 256, f);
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
                s.imageStream.insert(s.imageStream.end(), chunk.body.begin(), chunk.body.end());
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

long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// `overlapped`: rows of large images unfiltered on a worker beside the
// inflating thread (as decode() reads), or all on one thread.
void decodeDocument(benchmark::State& state, bool large, bool cold, bool overlapped)
{
    const Sample& s = sample(large);
    auto decodeOnce = [&] {
        SpanStream in(s.file);
        PixmoorPNG::DocumentReader reader(in, PixmoorPNG::defaultDocumentLimit, s.file.size());
        reader.setOverlapped(overlapped);
        return reader.document();
    };
    // A warm run reuses memory: one decode before the timed ones leaves its
    // frames' blocks with the buffer cache, from which the next decode takes
    // them. The cache lives while a large buffer does, as an open document's.
    const LargeBytes open(cold ? 0 : largeBufferThreshold);
    if (!cold)
        benchmark::DoNotOptimize(decodeOnce());
    // Page faults of the process per decode (all threads): what says whether
    // the memory was reused (a 4096 x 4096 frame is 4,096 faults in 4 KiB
    // pages, 8 in huge pages).
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        if (cold)
            freshMemory(state);
        auto decoded = decodeOnce();
        if (!decoded)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["faults"] = double(minorFaults() - faultsBefore) / double(std::max<int64_t>(1, state.iterations()));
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

// ---- In a fresh process --------------------------------------------------------
//
// Opening a file happens in a program that has just started: its heap holds no
// freed block of the size needed and its caches are cold. Each iteration here
// starts this program again with PIXMOOR_PNG_BENCH_CHILD set; the child reads
// the sample file, times the decode alone (or, for the baseline, uncompress of
// the file's image stream into a new buffer) and prints the nanoseconds. With
// PIXMOOR_BENCH_PICTURES=DIR set, the file is written to DIR and left there,
// for comparisons with other decoders.

std::vector<uint8_t> fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

[[noreturn]] void runChild(const char* mode)
{
    const auto bytes = fileBytes(std::getenv("PIXMOOR_PNG_BENCH_FILE"));
    std::vector<uint8_t> stream;
    uint64_t rows = 0;
    const bool baseline = std::strcmp(mode, "uncompress") == 0;
    if (baseline) {
        const auto chunks = PixmoorPNG::chunks(bytes).value();
        for (const auto& chunk : chunks)
            if (chunk.type == "IDAT")
                stream.insert(stream.end(), chunk.body.begin(), chunk.body.end());
        rows = std::strtoull(std::getenv("PIXMOOR_PNG_BENCH_ROWS"), nullptr, 10);
    }
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (baseline) {
        auto* out = static_cast<uint8_t*>(std::malloc(size_t(rows)));
        uLongf length = uLongf(rows);
        ok = uncompress(out, &length, stream.data(), uLong(stream.size())) == Z_OK;
        benchmark::DoNotOptimize(out);
    } else if (std::strcmp(mode, "overlapped") == 0) {
        // Rows unfiltered on a worker, which the reader does by default only
        // for much larger documents.
        SpanStream in(bytes);
        PixmoorPNG::DocumentReader reader(in, PixmoorPNG::defaultDocumentLimit, bytes.size());
        reader.setOverlapped(true);
        auto decoded = reader.document();
        ok = decoded.has_value();
        benchmark::DoNotOptimize(decoded);
    } else {
        auto decoded = PixmoorPNG::decode(bytes);
        ok = decoded.has_value();
        benchmark::DoNotOptimize(decoded);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%lld\n", ok ? (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() : -1LL);
    std::fflush(stdout);
    std::_Exit(0);
}

// Before the benchmark library starts: a child run does its one decode and ends.
const bool childDone = [] {
    if (const char* mode = std::getenv("PIXMOOR_PNG_BENCH_CHILD"))
        runChild(mode);
    return false;
}();

std::string sampleFile(bool large)
{
    const Sample& s = sample(large);
    const char* keep = std::getenv("PIXMOOR_BENCH_PICTURES");
    std::string path = keep ? keep : "/tmp";
    path += large ? "/pixmoor-png-bench-4096x4096" : "/pixmoor-png-bench-320x256x200";
    if (!keep) {
        path += '-';
        path += std::to_string(getpid());
    }
    path += ".png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(s.file.data()), std::streamsize(s.file.size()));
    return path;
}

void freshProcess(benchmark::State& state, bool large, const char* mode)
{
    const Sample& s = sample(large);
    const std::string path = sampleFile(large);
    const std::string childVar = std::string("PIXMOOR_PNG_BENCH_CHILD=") + mode;
    const std::string fileVar = "PIXMOOR_PNG_BENCH_FILE=" + path;
    const std::string rowsVar = "PIXMOOR_PNG_BENCH_ROWS=" + std::to_string(s.rows.size());
    for (auto _ : state) {
        const long long nanoseconds = bench::childNanoseconds({ childVar, fileVar, rowsVar });
        if (nanoseconds < 0) {
            state.SkipWithError("child run failed");
            break;
        }
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
    if (!std::getenv("PIXMOOR_BENCH_PICTURES"))
        std::remove(path.c_str());
}

// ---- Opening a long animation of large distinct frames from a file --------------
//
// 65 distinct 4096 × 4096 frames (picture-like, each its own), about a GiB of
// frames in a file of some 150 MB, read through the document reader from a
// file stream, beside zlib's streaming inflate of the same image data from the
// same file into a buffer of the reader's batch size (the least any reader of
// that file does). The file is written once and left in the page cache.

class FileStream final : public ByteStream {
public:
    explicit FileStream(const std::string& path)
        : m_fd(open(path.c_str(), O_RDONLY))
    {
    }
    ~FileStream() override
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    size_t read(std::span<uint8_t> out) override
    {
        const ssize_t got = m_fd < 0 ? -1 : ::read(m_fd, out.data(), out.size());
        return got > 0 ? size_t(got) : 0;
    }

private:
    int m_fd;
};

struct LongFile {
    std::string path;
    uint64_t imageBytes = 0; // where the image stream starts in the file and how long it is
    uint64_t imageStart = 0;
    uint64_t rows = 0;
};

const LongFile& longFile()
{
    static const LongFile file = [] {
        constexpr int frames = 65;
        PixelDocument document = PixelDocument::blank(TargetMode::next320, 4096, 4096, true);
        paintPicture(document.frame(), 4096, 4096, 1);
        for (uint32_t f = 1; f < frames; ++f) {
            document.addFrame(false);
            paintPicture(document.frame(), 4096, 4096, 1 + f * 7);
        }
        LongFile made;
        made.path = "/tmp/pixmoor-png-bench-65x4096x4096-" + std::to_string(getpid()) + ".png";
        std::ofstream out(made.path, std::ios::binary);
        uint64_t written = 0;
        PixmoorPNG::encode(document, {}, [&](std::span<const uint8_t> bytes) {
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            written += bytes.size();
            return true;
        }).value();
        out.close();
        // The writer puts the whole stream in one IDAT: find it.
        const auto bytes = fileBytes(made.path.c_str());
        const auto chunks = PixmoorPNG::chunks(bytes).value();
        for (const auto& chunk : chunks)
            if (chunk.type == "IDAT") {
                if (made.imageBytes != 0)
                    throw std::runtime_error("more than one IDAT");
                made.imageStart = uint64_t(chunk.body.data() - bytes.data());
                made.imageBytes = chunk.body.size();
            }
        made.rows = uint64_t(PixmoorPNG::sheetWidth(document) + 1) * uint64_t(PixmoorPNG::sheetHeight(document));
        // Removed at exit through a copy that is never destroyed: the handler
        // runs after this function's static object is gone.
        static const std::string* const leftAtExit = new std::string(made.path);
        std::atexit([] { std::remove(leftAtExit->c_str()); });
        return made;
    }();
    return file;
}

// `overlapped`: rows unfiltered on a worker while the reading thread inflates
// (the reader's default), or all on one thread. `hugePages`: whether the
// process lets the kernel back large buffers (the frames among them) with
// huge pages, as LargeBuffer asks it to, or turns them off for the run.
void openLongAnimation(benchmark::State& state, bool overlapped, bool hugePages)
{
    const LongFile& file = longFile();
    if (!hugePages)
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    trimLargeBuffers();
    for (auto _ : state) {
        FileStream in(file.path);
        PixmoorPNG::DocumentReader reader(in);
        reader.setOverlapped(overlapped);
        auto decoded = reader.document();
        if (!decoded)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded);
    }
    if (!hugePages)
        prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
    trimLargeBuffers();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.rows));
}

void inflateLongAnimation(benchmark::State& state)
{
    const LongFile& file = longFile();
    std::vector<uint8_t> input(size_t(256) << 10), output(size_t(256) << 10);
    for (auto _ : state) {
        const int fd = open(file.path.c_str(), O_RDONLY);
        lseek(fd, off_t(file.imageStart), SEEK_SET);
        z_stream z {};
        inflateInit(&z);
        uint64_t left = file.imageBytes, produced = 0;
        int status = Z_OK;
        while (status == Z_OK) {
            if (z.avail_in == 0 && left > 0) {
                const ssize_t got = ::read(fd, input.data(), size_t(std::min<uint64_t>(left, input.size())));
                if (got <= 0)
                    break;
                left -= uint64_t(got);
                z.next_in = input.data();
                z.avail_in = uInt(got);
            }
            z.next_out = output.data();
            z.avail_out = uInt(output.size());
            status = inflate(&z, Z_NO_FLUSH);
            produced += output.size() - z.avail_out;
        }
        inflateEnd(&z);
        close(fd);
        if (status != Z_STREAM_END || produced != file.rows)
            state.SkipWithError("stream does not inflate");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.rows));
}

} // namespace

BENCHMARK_CAPTURE(openLongAnimation, overlapped, true, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(openLongAnimation, one_thread, false, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(openLongAnimation, overlapped_no_huge_pages, true, false)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(openLongAnimation, one_thread_no_huge_pages, false, false)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(inflateLongAnimation)->Unit(benchmark::kMillisecond)->Iterations(3);
// The host's first touch of the 65 frames' bytes: fresh 4 KiB pages, fresh huge pages.
BENCHMARK(BM_MemsetFreshMemory)->Name("baseline_first_touch_4k_65x4096x4096")->Arg(int64_t(65) << 24)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemsetFreshHugePages)->Name("baseline_first_touch_huge_65x4096x4096")->Arg(int64_t(65) << 24)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_CAPTURE(encodeDocument, next320_4096x4096, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(compressRows, baseline_4096x4096, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(encodeDocument, next320_320x256x200, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(compressRows, baseline_320x256x200, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decodeDocument, one_thread_next320_4096x4096, true, false, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(decodeDocument, overlapped_next320_4096x4096, true, false, true)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(uncompressRows, baseline_4096x4096, true, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(decodeDocument, cold_one_thread_next320_4096x4096, true, true, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(decodeDocument, cold_overlapped_next320_4096x4096, true, true, true)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(uncompressRows, cold_baseline_4096x4096, true, true)->Unit(benchmark::kMillisecond)->Iterations(5);
// The host's first touch of one 4096 × 4096 frame's bytes: fresh 4 KiB pages, fresh huge pages.
BENCHMARK(BM_MemsetFreshMemory)->Name("baseline_first_touch_4k_4096x4096")->Arg(int64_t(1) << 24)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MemsetFreshHugePages)->Name("baseline_first_touch_huge_4096x4096")->Arg(int64_t(1) << 24)
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(freshProcess, process_next320_4096x4096, true, "decode")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(freshProcess, process_overlapped_next320_4096x4096, true, "overlapped")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(freshProcess, process_baseline_4096x4096, true, "uncompress")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(decodeDocument, next320_320x256x200, false, false, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(uncompressRows, baseline_320x256x200, false, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(decodeDocument, cold_next320_320x256x200, false, true, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(uncompressRows, cold_baseline_320x256x200, false, true)->Unit(benchmark::kMillisecond)->Iterations(5);
