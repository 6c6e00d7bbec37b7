#include "formats/streams/ParallelDeflate.hpp"
#include "formats/streams/ByteOrder.hpp"
#include "formats/streams/ByteOutput.hpp"
#include "document/WorkerPool.hpp"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace pixmoor {

namespace {

// Deflate's window: a piece may refer back this far into the input before it.
constexpr size_t windowSize = 32768;
// Each piece is handed to zlib in one call, which counts in uInt.
constexpr size_t largestPiece = size_t(64) << 20;

// One deflate state, made once for each thread and reset for every piece, so
// that its tables are allocated and touched once.
class Compressor {
public:
    virtual ~Compressor() = default;
    // Deflates `data` after `dictionary` into `out` (resized to what was
    // written), ending with a sync flush, or ending the stream when `last`.
    virtual bool compress(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last,
        std::vector<uint8_t>& out)
        = 0;
};

class ZlibCompressor final : public Compressor {
public:
    explicit ZlibCompressor(int level)
    {
        // memLevel 9: a hash table of 64 Ki heads instead of 32 Ki. At level 9
        // fewer false candidates on the chains make the search a sixth or so
        // faster on picture data, and the larger symbol buffer makes longer
        // blocks, a little smaller.
        const int status = deflateInit2(&m_stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        // No memory for the deflate state is the caller's to hear as such,
        // not a compression that failed.
        if (status == Z_MEM_ERROR)
            throw std::bad_alloc();
        m_ready = status == Z_OK;
    }
    ~ZlibCompressor() override
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    ZlibCompressor(const ZlibCompressor&) = delete;
    ZlibCompressor& operator=(const ZlibCompressor&) = delete;

    bool compress(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last,
        std::vector<uint8_t>& out) override
    {
        if (!m_ready || deflateReset(&m_stream) != Z_OK)
            return false;
        if (!dictionary.empty()
            && deflateSetDictionary(&m_stream, dictionary.data(), uInt(dictionary.size())) != Z_OK)
            return false;
        // Room for the worst case and the flush marker; grown if ever short.
        out.resize(size_t(deflateBound(&m_stream, uLong(data.size()))) + 64);
        m_stream.next_in = const_cast<Bytef*>(data.data());
        m_stream.avail_in = uInt(data.size());
        size_t written = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        while (true) {
            m_stream.next_out = out.data() + written;
            m_stream.avail_out = uInt(out.size() - written);
            const int status = deflate(&m_stream, flush);
            written = out.size() - m_stream.avail_out;
            if (status == Z_STREAM_ERROR)
                return false;
            if (last ? status == Z_STREAM_END : (m_stream.avail_in == 0 && m_stream.avail_out > 0))
                break;
            out.resize(out.size() * 2);
        }
        out.resize(written);
        return true;
    }

private:
    z_stream m_stream {};
    bool m_ready = false;
};

// ISA-L's working memory for each level, beside its stream.
constexpr std::array<size_t, 4> isalLevelBuffers { ISAL_DEF_LVL0_DEFAULT, ISAL_DEF_LVL1_DEFAULT,
    ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT };

// Room for a piece's output at the worst case of either encoder: ISA-L's
// level 0 codes incompressible input with fixed tables, a quarter more; zlib's
// deflateBound with memLevel 9 asks for less (an eighth and a sixty-fourth
// more).
size_t outputRoom(size_t input)
{
    return input + input / 4 + 1024;
}

class IsalCompressor final : public Compressor {
public:
    explicit IsalCompressor(int level)
        : m_stream(std::make_unique<isal_zstream>()) // over 100 KiB: not on a thread's stack
        , m_level(uint32_t(level))
    {
        m_levelBuffer.resize(isalLevelBuffers[m_level]);
    }

    bool compress(std::span<const uint8_t> dictionary, std::span<const uint8_t> data, bool last,
        std::vector<uint8_t>& out) override
    {
        isal_zstream& z = *m_stream;
        isal_deflate_init(&z);
        z.level = m_level;
        z.level_buf = m_levelBuffer.empty() ? nullptr : m_levelBuffer.data();
        z.level_buf_size = uint32_t(m_levelBuffer.size());
        z.end_of_stream = last ? 1 : 0;
        z.flush = last ? NO_FLUSH : SYNC_FLUSH;
        if (!dictionary.empty()
            && isal_deflate_set_dict(&z, const_cast<uint8_t*>(dictionary.data()), uint32_t(dictionary.size()))
                != COMP_OK)
            return false;
        // The buffer grows when short.
        out.resize(outputRoom(data.size()));
        z.next_in = const_cast<uint8_t*>(data.data());
        z.avail_in = uint32_t(data.size());
        size_t written = 0;
        while (true) {
            z.next_out = out.data() + written;
            z.avail_out = uint32_t(out.size() - written);
            if (isal_deflate(&z) != COMP_OK)
                return false;
            written = out.size() - z.avail_out;
            const bool done = last ? z.internal_state.state == ZSTATE_END
                                   : z.avail_in == 0 && z.internal_state.state == ZSTATE_NEW_HDR;
            if (done)
                break;
            if (z.avail_out > 0)
                return false; // neither finished nor short of room
            out.resize(out.size() * 2);
        }
        out.resize(written);
        return true;
    }

private:
    std::unique_ptr<isal_zstream> m_stream;
    uint32_t m_level;
    std::vector<uint8_t> m_levelBuffer;
};

// `data` as stored blocks, from a byte boundary to one; the last block ends
// the stream when `last`. Every piece starts on a byte boundary (the one
// before ended with a sync flush or with stored blocks), as these need.
void storedBlocks(std::span<const uint8_t> data, bool last, std::vector<uint8_t>& out)
{
    constexpr size_t largestBlock = 65535;
    out.clear();
    out.reserve(data.size() + (data.size() / largestBlock + 1) * 5);
    size_t at = 0;
    do {
        const size_t length = std::min(largestBlock, data.size() - at);
        const bool final = last && at + length == data.size();
        out.push_back(final ? 1 : 0); // BFINAL, BTYPE 00 (stored), padding to the byte
        appendUInt16LE(out, uint16_t(length));
        appendUInt16LE(out, uint16_t(~length));
        out.insert(out.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + length));
        at += length;
    } while (at < data.size());
}

// Whether a piece compresses enough to be coded is told from a sample of it,
// where it is long enough: this many windows of this many bytes, spread evenly
// over it, each compressed on its own. A pass over a sixteenth of a MiB piece
// costs that share of coding the whole, and where the sample shrinks by less
// than an eighth the piece is stored without being coded at all (for input
// compressed already, nearly every piece). The share of a piece that would
// shrink is what the sample measures; a piece whose windows all miss the part
// that would shrink goes out stored, larger than coded, and reads the same.
constexpr size_t sampleWindows = 8;
constexpr size_t sampleWindow = size_t(8) << 10;
constexpr size_t sampledPiece = sampleWindows * sampleWindow * 8;

// Whether `bytes` shrink by less than an eighth.
bool shrinksLittle(size_t compressed, size_t bytes)
{
    return compressed > bytes - bytes / 8;
}

// Whether the encoder shrinks the sampled windows of `data` by less than an
// eighth; `scratch` takes their output.
bool sampleShrinksLittle(Compressor& compressor, std::span<const uint8_t> data, std::vector<uint8_t>& scratch)
{
    size_t compressed = 0;
    const size_t stride = (data.size() - sampleWindow) / (sampleWindows - 1);
    for (size_t w = 0; w < sampleWindows; ++w) {
        if (!compressor.compress({}, data.subspan(w * stride, sampleWindow), true, scratch))
            return false; // coded in full, as if the sample had shrunk
        compressed += scratch.size();
    }
    return shrinksLittle(compressed, sampleWindows * sampleWindow);
}

std::unique_ptr<Compressor> makeCompressor(ParallelDeflate::Encoder encoder, int level)
{
    if (encoder == ParallelDeflate::Encoder::isal)
        return std::make_unique<IsalCompressor>(level);
    return std::make_unique<ZlibCompressor>(level);
}

uint32_t adlerOf(std::span<const uint8_t> bytes)
{
    return bytes.empty() ? 1 : isal_adler32(1, bytes.data(), bytes.size());
}

uint32_t crcOf(std::span<const uint8_t> bytes)
{
    return bytes.empty() ? 0 : crc32_gzip_refl(0, bytes.data(), bytes.size());
}

// The two header bytes zlib writes for a level (window 32 KiB, no dictionary);
// ISA-L's levels count as zlib's fast ones.
std::array<uint8_t, 2> zlibHeader(ParallelDeflate::Encoder encoder, int level)
{
    const unsigned levelFlags = encoder == ParallelDeflate::Encoder::isal ? (level == 0 ? 0 : 1)
        : level < 2                                                     ? 0
        : level < 6                                                     ? 1
        : level == 6                                                    ? 2
                                                                        : 3;
    unsigned header = (Z_DEFLATED + ((15 - 8) << 4)) << 8 | levelFlags << 6;
    header += 31 - header % 31;
    return { uint8_t(header >> 8), uint8_t(header) };
}

// The settings as a stream applies them: the level in the encoder's range,
// the piece size in its own, and the threads counted.
ParallelDeflate::Settings applied(const ParallelDeflate::Settings& settings)
{
    ParallelDeflate::Settings result = settings;
    const bool isal = settings.encoder == ParallelDeflate::Encoder::isal;
    result.level = std::clamp(settings.level, 0, isal ? 3 : 9);
    result.pieceSize = std::clamp<size_t>(settings.pieceSize, 1, largestPiece);
    result.threads = settings.threads != 0 ? settings.threads : WorkerPool::shared().size();
    return result;
}

// A stream's pieces in flight: two a thread, one being filled or written out
// while the other is compressed.
size_t piecesInFlight(const ParallelDeflate::Settings& applied)
{
    return size_t(applied.threads) * 2;
}

} // namespace

struct ParallelDeflate::State {
    struct Piece {
        std::vector<uint8_t> input; // the dictionary, then the piece's data
        size_t dictionary = 0;
        std::vector<uint8_t> output;
        uint32_t check = 0;
        bool last = false;
        bool failed = false;
        bool noMemory = false; // failed for want of memory: the caller hears it as std::bad_alloc
        // Compressing on the pool; none when compressed here (or free).
        WorkerPool::Task task;

        std::span<const uint8_t> data() const { return std::span(input).subspan(dictionary); }
    };

    std::function<bool(std::span<const uint8_t>)> output;
    Settings settings;
    unsigned threads = 1;

    // Pieces in flight, by sequence number modulo their count.
    std::vector<Piece> pieces;
    uint64_t filling = 0; // sequence number of the piece being filled
    uint64_t emitted = 0; // sequence number of the next piece to write out
    bool started = false; // the piece `filling` has been set up
    std::vector<uint8_t> window; // the last input bytes before the piece being filled

    uint32_t check = 0;
    uint64_t in = 0;
    uint64_t out = 0;
    bool failed = false;
    bool finished = false;

    // Deflate states made so far and free now, taken by each piece's task
    // (at most one a piece in flight is ever made).
    std::mutex compressorsMutex;
    std::vector<std::unique_ptr<Compressor>> compressors;

    Piece& piece(uint64_t sequence) { return pieces[size_t(sequence % pieces.size())]; }

    void compress(Piece& p) noexcept
    {
        try {
            std::unique_ptr<Compressor> compressor;
            {
                std::lock_guard lock(compressorsMutex);
                if (!compressors.empty()) {
                    compressor = std::move(compressors.back());
                    compressors.pop_back();
                }
            }
            if (!compressor)
                compressor = makeCompressor(settings.encoder, settings.level);
            const auto data = p.data();
            p.check = settings.wrapper == Wrapper::zlib ? adlerOf(data) : crcOf(data);
            if (settings.storeUnlessShrunk && data.size() >= sampledPiece
                && sampleShrinksLittle(*compressor, data, p.output)) {
                storedBlocks(data, p.last, p.output);
            } else {
                p.failed = !compressor->compress(std::span(p.input).first(p.dictionary), data, p.last, p.output);
                if (!p.failed && settings.storeUnlessShrunk && shrinksLittle(p.output.size(), data.size()))
                    storedBlocks(data, p.last, p.output);
            }
            std::lock_guard lock(compressorsMutex);
            compressors.push_back(std::move(compressor));
        } catch (const std::bad_alloc&) {
            p.failed = true;
            p.noMemory = true;
        }
    }

    // Writes out finished pieces in order; with `waitFor`, first waits until
    // the piece of that sequence number (and every one before it) is out. A
    // piece no worker has taken yet is compressed here meanwhile.
    bool emit(std::optional<uint64_t> waitFor)
    {
        while (emitted < filling + (finished ? 1 : 0)) {
            Piece& p = piece(emitted);
            if (waitFor && emitted <= *waitFor)
                p.task.wait();
            else if (!p.task.done())
                return !failed;
            p.task = {};
            if (p.failed)
                failed = true;
            if (std::exchange(p.noMemory, false))
                throw std::bad_alloc();
            if (!failed) {
                const uint64_t length = p.data().size();
                if (settings.wrapper == Wrapper::zlib)
                    check = emitted == 0 ? p.check : uint32_t(adler32_combine(check, p.check, z_off_t(length)));
                else
                    check = emitted == 0 ? p.check : uint32_t(crc32_combine(check, p.check, z_off_t(length)));
                out += p.output.size();
                if (!output(p.output))
                    failed = true;
            }
            ++emitted;
        }
        return !failed;
    }

    // Sets up the piece `filling`: waits for its slot, gives it its dictionary.
    bool start()
    {
        if (filling >= pieces.size() && !emit(filling - pieces.size()))
            return false;
        Piece& p = piece(filling);
        p.input.reserve(windowSize + settings.pieceSize);
        p.input.assign(window.begin(), window.end());
        p.dictionary = window.size();
        p.last = false;
        p.failed = false;
        p.noMemory = false;
        started = true;
        return true;
    }

    // Hands the piece being filled on: compressed here when it is the only
    // one or there is one thread, else on the pool.
    bool submit(bool last)
    {
        Piece& p = piece(filling);
        p.last = last;
        // The window the next piece starts from: the last 32 KiB so far.
        const auto data = p.data();
        if (data.size() >= windowSize) {
            window.assign(data.end() - windowSize, data.end());
        } else {
            const size_t keep = std::min(window.size(), windowSize - data.size());
            window.erase(window.begin(), window.end() - ptrdiff_t(keep));
            window.insert(window.end(), data.begin(), data.end());
        }
        started = false;
        if (threads == 1 || (last && filling == 0)) {
            compress(p);
        } else {
            try {
                p.task = WorkerPool::shared().run([this, &p] { compress(p); });
            } catch (const std::bad_alloc&) {
                // No memory to hand it on (nothing was queued): compressed here.
                compress(p);
            }
        }
        if (last)
            finished = true;
        else
            ++filling;
        return emit(std::nullopt);
    }

    ~State()
    {
        // No task may outlive the pieces and compressors it uses.
        for (Piece& p : pieces)
            p.task = {}; // waits, never throws
    }
};

ParallelDeflate::ParallelDeflate(std::function<bool(std::span<const uint8_t>)> output)
    : ParallelDeflate(std::move(output), Settings {})
{
}

ParallelDeflate::ParallelDeflate(std::function<bool(std::span<const uint8_t>)> output, const Settings& settings)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.output = std::move(output);
    s.settings = applied(settings);
    s.threads = s.settings.threads;
    s.pieces.resize(piecesInFlight(s.settings));
    if (s.settings.wrapper == Wrapper::zlib) {
        const auto header = zlibHeader(s.settings.encoder, s.settings.level);
        s.out = header.size();
        s.failed = !s.output(header);
    }
}

ParallelDeflate::~ParallelDeflate() = default;

bool ParallelDeflate::write(std::span<const uint8_t> bytes)
{
    State& s = *m_state;
    if (s.finished)
        s.failed = true;
    while (!s.failed && !bytes.empty()) {
        if (!s.started && !s.start())
            return false;
        State::Piece& p = s.piece(s.filling);
        const size_t room = s.settings.pieceSize - p.data().size();
        if (room == 0) {
            // Full: the piece goes only now that more input follows, so that
            // the last piece of the stream is never an empty one.
            if (!s.submit(false))
                return false;
            continue;
        }
        const size_t taken = std::min(room, bytes.size());
        p.input.insert(p.input.end(), bytes.begin(), bytes.begin() + ptrdiff_t(taken));
        s.in += taken;
        bytes = bytes.subspan(taken);
    }
    return !s.failed;
}

bool ParallelDeflate::finish()
{
    State& s = *m_state;
    if (s.failed || s.finished)
        return false;
    if (!s.started && !s.start())
        return false;
    if (!s.submit(true) || !s.emit(s.filling))
        return false;
    if (s.settings.wrapper == Wrapper::zlib) {
        const uint8_t trailer[4] = { uint8_t(s.check >> 24), uint8_t(s.check >> 16), uint8_t(s.check >> 8),
            uint8_t(s.check) };
        s.out += sizeof trailer;
        if (!s.output(trailer))
            s.failed = true;
    }
    return !s.failed;
}

uint32_t ParallelDeflate::crc32() const
{
    return m_state->check;
}

uint64_t ParallelDeflate::bytesIn() const
{
    return m_state->in;
}

uint64_t ParallelDeflate::bytesOut() const
{
    return m_state->out;
}

uint64_t ParallelDeflate::memoryBound(const Settings& settings)
{
    const Settings a = applied(settings);
    // zlib's state at window 15, memLevel 9 (2^17 + 2^18 bytes, as its
    // manual counts them) with room for its own structures; ISA-L's stream
    // and its level's buffer.
    const uint64_t state = a.encoder == Encoder::isal ? sizeof(isal_zstream) + isalLevelBuffers[size_t(a.level)]
                                                      : (uint64_t(1) << 17) + (uint64_t(1) << 18) + (uint64_t(64) << 10);
    const uint64_t piece = windowSize + a.pieceSize + outputRoom(a.pieceSize) + state;
    return uint64_t(piecesInFlight(a)) * piece + windowSize;
}

std::optional<std::vector<uint8_t>> ParallelDeflate::zlibStream(std::span<const uint8_t> bytes)
{
    return zlibStream(bytes, Settings {});
}

std::optional<std::vector<uint8_t>> ParallelDeflate::zlibStream(std::span<const uint8_t> bytes, const Settings& settings)
{
    std::vector<uint8_t> out;
    Settings zlib = settings;
    zlib.wrapper = Wrapper::zlib;
    ParallelDeflate deflater(appendingTo(out), zlib);
    if (!deflater.write(bytes) || !deflater.finish())
        return std::nullopt;
    return out;
}

} // namespace pixmoor
