#include "pictures/DirectDecoders.hpp"

#include "document/WorkerPool.hpp"
#include "formats/ByteOrder.hpp"
#include "formats/Inflate.hpp"
#include "pictures/PngPicture.hpp"

#include <isa-l/crc.h>
#include <spng.h>
#include <turbojpeg.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstddef>
#include <functional>
#include <cstring>
#include <memory>
#include <string_view>

namespace pixmoor::DirectDecoders {

namespace {

// Pixels are decoded straight into the frame's colours: a SourceColour is laid
// out as the four bytes of an RGBA pixel, the last of which is then turned into
// the transparency flag.
static_assert(sizeof(SourceColour) == 4 && offsetof(SourceColour, red) == 0 && offsetof(SourceColour, green) == 1
    && offsetof(SourceColour, blue) == 2 && offsetof(SourceColour, transparent) == 3);

// Whether a picture of width × height fits the limits on one frame.
bool withinLimits(uint64_t width, uint64_t height)
{
    return width >= 1 && height >= 1 && width <= uint64_t(SourceImage::maxFramePixels)
        && height <= uint64_t(SourceImage::maxFramePixels)
        && width * height <= uint64_t(SourceImage::maxFramePixels);
}

// Turns the alpha byte of each decoded RGBA pixel into the colour fromData
// gives it.
void finishColours(std::span<SourceColour> colours)
{
    auto* bytes = reinterpret_cast<uint8_t*>(colours.data());
    for (size_t i = 0; i < colours.size(); ++i) {
        uint8_t* p = bytes + 4 * i;
        const uint8_t alpha = p[3];
        if (alpha == 255) {
            p[3] = 0;
            continue;
        }
        const SourceColour colour = straightColour(p[0], p[1], p[2], alpha);
        p[0] = colour.red;
        p[1] = colour.green;
        p[2] = colour.blue;
        p[3] = colour.transparent ? 1 : 0;
    }
}

SourceImage oneFrame(int64_t width, int64_t height, SourceColours colours)
{
    SourceImage image;
    image.width = width;
    image.height = height;
    image.frames.push_back({ std::move(colours), std::nullopt });
    return image;
}

using PngPicture::isPNG;

// Whether chunk checksums are compared: fuzz builds take any, so that mutated
// files get past them.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool checksChecksums = false;
#else
constexpr bool checksChecksums = true;
#endif

// ---- The common photo PNG, read directly ------------------------------------

// One pixel of `bpp` bytes as a register of 16-bit lanes, and back.
#if defined(__SSE2__)
// Three-byte pixels are put together in a register, not through memory, where
// a wide read of narrow writes would stall.
// Pixels of 16-bit samples (6 or 8 bytes) fill eight lanes; a pixel of six
// is read with the two bytes after it (rows are padded for that), whose lanes
// are never stored.
template <size_t bpp> __m128i loadPixel(const uint8_t* p)
{
    if constexpr (bpp > 4) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    } else {
        uint32_t v = 0;
        if constexpr (bpp == 4)
            std::memcpy(&v, p, 4);
        else
            v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
    }
}

template <size_t bpp> void storePixel(uint8_t* p, __m128i lanes)
{
    if constexpr (bpp > 4) {
        const uint64_t v = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(lanes, lanes)));
        std::memcpy(p, &v, bpp);
    } else {
        const uint32_t v = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
        if constexpr (bpp == 4) {
            std::memcpy(p, &v, 4);
        } else {
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
        }
    }
}

__m128i absolute(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}
#endif

#if !defined(__SSE2__)
int paethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}
#endif

// Undoes one row's filter in place; `above` is the reconstructed row before
// (zeros for the first row). False for an unknown filter type.
template <size_t bpp> bool unfilterRow(uint8_t type, uint8_t* row, const uint8_t* above, size_t length)
{
    switch (type) {
    case 0: return true;
    case 1:
        for (size_t i = bpp; i < length; ++i)
            row[i] = uint8_t(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < length; ++i)
            row[i] = uint8_t(row[i] + above[i]);
        return true;
    case 3:
    case 4: {
        // The first pixel has no left neighbour: average of the one above and
        // 0, or for Paeth the one above itself.
        for (size_t i = 0; i < bpp && i < length; ++i)
            row[i] = uint8_t(row[i] + (type == 3 ? above[i] >> 1 : above[i]));
#if defined(__SSE2__)
        // Pixel by pixel, the channels of a pixel side by side.
        __m128i left = loadPixel<bpp>(row), upperLeft = loadPixel<bpp>(above);
        for (size_t i = bpp; i < length; i += bpp) {
            const __m128i up = loadPixel<bpp>(above + i);
            __m128i predictor;
            if (type == 3) {
                predictor = _mm_srli_epi16(_mm_add_epi16(left, up), 1);
            } else {
                const __m128i fromUp = _mm_sub_epi16(up, upperLeft), fromLeft = _mm_sub_epi16(left, upperLeft);
                const __m128i pa = absolute(fromUp), pb = absolute(fromLeft),
                              pc = absolute(_mm_add_epi16(fromUp, fromLeft));
                const __m128i smallest = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
                const __m128i takeLeft = _mm_cmpeq_epi16(smallest, pa);
                const __m128i takeUp = _mm_andnot_si128(takeLeft, _mm_cmpeq_epi16(smallest, pb));
                const __m128i takeUpperLeft = _mm_andnot_si128(_mm_or_si128(takeLeft, takeUp), _mm_set1_epi16(-1));
                predictor = _mm_or_si128(_mm_or_si128(_mm_and_si128(takeLeft, left), _mm_and_si128(takeUp, up)),
                    _mm_and_si128(takeUpperLeft, upperLeft));
            }
            const __m128i value = _mm_and_si128(_mm_add_epi16(loadPixel<bpp>(row + i), predictor), _mm_set1_epi16(255));
            storePixel<bpp>(row + i, value);
            left = value;
            upperLeft = up;
        }
#else
        for (size_t i = bpp; i < length; ++i)
            row[i] = uint8_t(row[i]
                + (type == 3 ? (row[i - bpp] + above[i]) >> 1 : paethPredictor(row[i - bpp], above[i], above[i - bpp])));
#endif
        return true;
    }
    default: return false;
    }
}

// What Qt's conversion of opaque 16-bit colour to 8 bits gives each value,
// read from Qt itself: `premultiplied` for the conversion straight to
// premultiplied RGBA, otherwise to straight RGBA (before a colour transform).
const std::array<uint8_t, 65536>& opaqueDepthTable(bool premultiplied)
{
    auto table = [](QImage::Format target) {
        QImage probe(256, 256, QImage::Format_RGBX64);
        for (int y = 0; y < 256; ++y) {
            auto* row = reinterpret_cast<quint16*>(probe.scanLine(y));
            for (int x = 0; x < 256; ++x) {
                const quint16 value = quint16(y * 256 + x);
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = value;
                row[4 * x + 3] = 65535;
            }
        }
        const QImage converted = probe.convertToFormat(target);
        std::array<uint8_t, 65536> out {};
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                out[size_t(y * 256 + x)] = converted.constScanLine(y)[4 * x];
        return out;
    };
    static const std::array<uint8_t, 65536> straight = table(QImage::Format_RGBA8888);
    static const std::array<uint8_t, 65536> premultipliedTable = table(QImage::Format_RGBA8888_Premultiplied);
    return premultiplied ? premultipliedTable : straight;
}

// Work on rows of a picture being decoded: `count` rows from `first`.
using RowsHook = std::function<void(SourceColour* picture, int64_t first, int64_t count)>;

// Rows in one band of a picture `width` pixels wide: about 256 KiB of
// colours, which stay in the cache between the steps that work on them.
int64_t bandRows(int64_t width)
{
    return std::max<int64_t>(1, (int64_t(1) << 16) / std::max<int64_t>(1, width));
}

// Swaps the first and third byte of each four: RGBA bytes to the bytes of
// Qt's ARGB32 pixels on a little-endian machine, and back.
void swapRedAndBlue(uchar* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        std::swap(pixels[4 * i], pixels[4 * i + 2]);
}

// Finishes bands of rows on a few of the program's workers while the caller decodes
// the next ones; without helpers (small pictures, one core) in the caller.
// Bands are disjoint rows of one buffer that is not resized meanwhile.
class BandPipeline {
public:
    BandPipeline(SourceColour* picture, int64_t width, int64_t height, RowsHook work)
        : picture_(picture)
        , work_(std::move(work))
    {
        const int64_t bands = (height + bandRows(width) - 1) / bandRows(width);
        WorkerPool& pool = WorkerPool::shared();
        const int64_t helpers = std::min<int64_t>({ bands / 4, 3, int64_t(pool.size()) - 1 });
        for (int64_t i = 0; i < helpers; ++i)
            helpers_.push_back(pool.run([this] { run(); }));
    }
    BandPipeline(const BandPipeline&) = delete;
    BandPipeline& operator=(const BandPipeline&) = delete;
    // Waits for the helpers; what they threw is left to finish(), which a
    // caller that wants the picture has called.
    ~BandPipeline()
    {
        try {
            finish();
        } catch (...) {
        }
    }

    void add(int64_t first, int64_t count)
    {
        if (helpers_.empty()) {
            work_(picture_, first, count);
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            queue_.emplace_back(first, count);
        }
        ready_.notify_one();
    }

    // Returns when every band added is finished; the caller takes its share
    // of the bands still waiting. Throws what a helper threw (no memory).
    void finish()
    {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
        run();
        std::vector<WorkerPool::Task> helpers = std::move(helpers_);
        for (WorkerPool::Task& helper : helpers)
            helper.wait();
    }

private:
    void run()
    {
        for (;;) {
            std::pair<int64_t, int64_t> band;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                band = queue_.front();
                queue_.pop_front();
            }
            work_(picture_, band.first, band.second);
        }
    }

    SourceColour* picture_;
    RowsHook work_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<int64_t, int64_t>> queue_;
    bool closed_ = false;
    std::vector<WorkerPool::Task> helpers_;
};

// RGB or RGBA of 8 or 16 bits, not interlaced, without palette or
// transparency chunk and every chunk whole with its checksum right: the
// common photo, inflated with ISA-L and unfiltered here. No value for anything else, which goes to
// libspng, nor for a file whose image data fails (`damaged` set), which goes
// to Qt. With `finishRows` the pixels are written as straight RGBA bytes
// (opaque ones at alpha 255) and handed to it a few rows at a time, while
// they are still in the cache.
std::optional<SourceImage> decodedPlainPNG(std::span<const uint8_t> bytes, const RowsHook& finishRows, bool& damaged)
{
    const bool straight = bool(finishRows);
    const auto list = PngPicture::chunks(bytes, checksChecksums);
    if (!list || list->empty() || !list->back().is("IEND") || !list->front().is("IHDR")
        || list->front().body.size() != 13)
        return std::nullopt;
    const std::span<const uint8_t> header = list->front().body;
    std::vector<std::span<const uint8_t>> imageData;
    bool imageDataEnded = false;
    for (size_t i = 1; i < list->size(); ++i) {
        const PngPicture::Chunk& chunk = (*list)[i];
        if (chunk.is("IDAT")) {
            if (imageDataEnded)
                return std::nullopt;
            imageData.push_back(chunk.body);
            continue;
        }
        imageDataEnded = !imageData.empty();
        if (!chunk.is("IEND") && (chunk.is("tRNS") || (chunk.type[0] & 0x20) == 0))
            return std::nullopt; // transparency, or another critical chunk
    }
    if (imageData.empty())
        return std::nullopt;
    const uint32_t width = readUInt32(header.data()), height = readUInt32(header.data() + 4);
    const uint8_t depth = header[8], colourType = header[9];
    if ((depth != 8 && depth != 16) || (colourType != 2 && colourType != 6) || header[10] != 0 || header[11] != 0
        || header[12] != 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || !withinLimits(width, height))
        return std::nullopt;
    // At 16 bits, colours are brought to 8 bits by Qt's own table: opaque
    // ones always, ones with alpha only before a colour conversion (without
    // one, Qt premultiplies at 16 bits, which its conversion does in bands).
    const bool deep = depth == 16;
    if (deep && colourType == 6 && !straight)
        return std::nullopt;
    const std::array<uint8_t, 65536>* depthTable = deep ? &opaqueDepthTable(!straight) : nullptr;

    const size_t channels = colourType == 6 ? 4 : 3, pixelBytes = channels * (deep ? 2 : 1);
    const size_t rowBytes = size_t(width) * pixelBytes, stride = rowBytes + 1;
    const uint64_t total = uint64_t(stride) * height;
    SourceColours colours(size_t(width) * height);
    // Declared after the colours, so that it is finished before they go.
    std::optional<BandPipeline> pipeline;
    if (straight)
        pipeline.emplace(colours.data(), width, height, finishRows);
    auto* out = reinterpret_cast<uint8_t*>(colours.data());

    // Rows are inflated into a block of whole rows (a few hundred KiB, so that
    // the inflater runs long stretches) and unfiltered there; the row before
    // the block's first is kept aside.
    // Both are padded for the wide reads of 6-byte pixels.
    const size_t blockBytes = std::max<size_t>(1, (size_t(1) << 18) / stride) * stride;
    std::vector<uint8_t> block(blockBytes + 8);
    std::vector<uint8_t> above(rowBytes + 8, 0);
    size_t filled = 0, processed = 0;
    uint64_t produced = 0;
    uint32_t row = 0;
    const bool complete = Inflate::zlibStream(
        imageData,
        [&]() -> std::span<uint8_t> {
            if (produced == total)
                return {};
            if (filled == blockBytes) {
                std::memcpy(above.data(), block.data() + blockBytes - rowBytes, rowBytes);
                filled = processed = 0;
            }
            const size_t area = size_t(std::min<uint64_t>(blockBytes - filled, total - produced));
            return { block.data() + filled, area };
        },
        [&](size_t count) {
            filled += count;
            produced += count;
            const uint32_t firstRow = row;
            for (; filled - processed >= stride; processed += stride, ++row) {
                uint8_t* current = block.data() + processed + 1;
                const uint8_t* previous = processed > 0 ? current - stride : above.data();
                bool known = false;
                switch (pixelBytes) {
                case 3: known = unfilterRow<3>(current[-1], current, previous, rowBytes); break;
                case 4: known = unfilterRow<4>(current[-1], current, previous, rowBytes); break;
                case 6: known = unfilterRow<6>(current[-1], current, previous, rowBytes); break;
                default: known = unfilterRow<8>(current[-1], current, previous, rowBytes); break;
                }
                if (!known)
                    return false;
                uint8_t* target = out + size_t(row) * width * 4;
                if (deep) {
                    const auto& table = *depthTable;
                    auto sample = [&](const uint8_t* s) { return table[size_t(s[0]) << 8 | s[1]]; };
                    const uint8_t opaque = straight ? 255 : 0; // alpha, or not transparent
                    for (size_t x = 0; x < width; ++x) {
                        const uint8_t* s = current + pixelBytes * x;
                        target[4 * x] = sample(s);
                        target[4 * x + 1] = sample(s + 2);
                        target[4 * x + 2] = sample(s + 4);
                        target[4 * x + 3] = channels == 4 ? sample(s + 6) : opaque;
                    }
                } else if (channels == 3) {
                    const uint8_t opaque = straight ? 255 : 0; // alpha, or not transparent
                    for (size_t x = 0; x < width; ++x) {
                        target[4 * x] = current[3 * x];
                        target[4 * x + 1] = current[3 * x + 1];
                        target[4 * x + 2] = current[3 * x + 2];
                        target[4 * x + 3] = opaque;
                    }
                } else if (straight) {
                    std::memcpy(target, current, rowBytes);
                } else {
                    for (size_t x = 0; x < width; ++x) {
                        const uint8_t* s = current + 4 * x;
                        const SourceColour colour = s[3] == 255 ? SourceColour { s[0], s[1], s[2], false }
                                                                : straightColour(s[0], s[1], s[2], s[3]);
                        std::memcpy(target + 4 * x, &colour, 4);
                    }
                }
            }
            if (straight && row > firstRow)
                pipeline->add(firstRow, row - firstRow);
            return true;
        });
    if (pipeline)
        pipeline->finish();
    if (!complete || produced != total) {
        damaged = true;
        return std::nullopt;
    }
    return oneFrame(width, height, std::move(colours));
}

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

std::unique_ptr<spng_ctx, SpngFree> spngContext(std::span<const uint8_t> bytes, int flags = 0)
{
    std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(flags));
    if (!ctx)
        return nullptr;
    spng_ctx* c = ctx.get();
    // As Qt's reader does: a bad checksum on a critical chunk fails the file,
    // one on an ancillary chunk drops that chunk. Chunks other than the image
    // data are held in memory, so their size is bounded.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzz builds take any checksum, so that mutated files reach the decoder.
    spng_set_crc_action(c, SPNG_CRC_USE, SPNG_CRC_USE);
#else
    spng_set_crc_action(c, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
#endif
    spng_set_chunk_limits(c, size_t(1) << 26, size_t(1) << 26);
    if (spng_set_png_buffer(c, bytes.data(), bytes.size()) != 0)
        return nullptr;
    return ctx;
}

// The straight RGBA colour of each sample value of a grey or palette PNG of
// up to 8 bits, as libspng gives them in RGBA: grey scaled to 8 bits, the
// transparent grey clear; palette colours with their alpha. No value for a
// palette that some index of the depth is past (libspng then judges).
std::optional<std::array<uint32_t, 256>> sampleColours(spng_ctx* c, const spng_ihdr& header)
{
    std::array<uint32_t, 256> colours {};
    const unsigned values = 1u << header.bit_depth;
    auto rgba = [](unsigned r, unsigned g, unsigned b, unsigned a) {
        const uint8_t bytes[4] = { uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a) };
        uint32_t word = 0;
        std::memcpy(&word, bytes, 4);
        return word;
    };
    spng_trns transparency {};
    const bool transparent = spng_get_trns(c, &transparency) == 0;
    if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE) {
        for (unsigned v = 0; v < values; ++v) {
            const unsigned grey = v * 255 / (values - 1);
            colours[v] = rgba(grey, grey, grey, transparent && transparency.gray == v ? 0 : 255);
        }
        return colours;
    }
    spng_plte palette {};
    if (spng_get_plte(c, &palette) != 0 || palette.n_entries < values)
        return std::nullopt;
    for (unsigned v = 0; v < values; ++v) {
        const spng_plte_entry& e = palette.entries[v];
        colours[v] = rgba(e.red, e.green, e.blue, transparent && v < transparency.n_type3_entries ? transparency.type3_alpha[v] : 255);
    }
    return colours;
}

// A grey or palette PNG of up to 8 bits, not interlaced: its rows as the
// file packs them, each sample turned into its colour by a table. Most such
// pictures are flat drawings, scans and masks, whose pixels cost next to
// nothing in the file; libspng's expansion to RGBA spends far more on a
// pixel than the inflating does.
std::optional<SourceImage> decodedPackedPNG(
    spng_ctx* c, const spng_ihdr& header, const std::array<uint32_t, 256>& colours)
{
    size_t size = 0;
    if (spng_decoded_image_size(c, SPNG_FMT_PNG, &size) != 0
        || spng_decode_image(c, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE) != 0)
        return std::nullopt;
    const uint64_t width = header.width, height = header.height;
    const unsigned depth = header.bit_depth, perByte = 8 / depth, mask = (1u << depth) - 1;
    const size_t rowBytes = size_t((width * depth + 7) / 8);
    if (size != rowBytes * height)
        return std::nullopt;
    SourceColours pixels(size_t(width * height));
    std::vector<uint8_t> row(rowBytes);
    auto* out = reinterpret_cast<uint32_t*>(pixels.data());
    for (uint64_t y = 0; y < height; ++y) {
        const int status = spng_decode_row(c, row.data(), rowBytes);
        if (status != 0 && !(status == SPNG_EOI && y == height - 1))
            return std::nullopt;
        uint32_t* target = out + y * width;
        if (depth == 8) {
            for (uint64_t x = 0; x < width; ++x)
                target[x] = colours[row[x]];
            continue;
        }
        uint64_t x = 0;
        for (size_t i = 0; x < width; ++i) {
            const unsigned packed = row[i];
            for (unsigned k = 0; k < perByte && x < width; ++k, ++x)
                target[x] = colours[(packed >> (8 - depth * (k + 1))) & mask];
        }
    }
    if (spng_decode_chunks(c) != 0)
        return std::nullopt;
    return oneFrame(int64_t(width), int64_t(height), std::move(pixels));
}

// PNG of up to 8 bits a channel through libspng, as straight RGBA bytes:
// packed grey and palette rows through their colour table, the rest by
// libspng's own expansion to RGBA.
std::optional<SourceImage> decodedPNG(std::span<const uint8_t> bytes)
{
    const auto ctx = spngContext(bytes);
    if (!ctx)
        return std::nullopt;
    spng_ctx* c = ctx.get();
    spng_ihdr header {};
    if (spng_get_ihdr(c, &header) != 0 || header.bit_depth > 8 || !withinLimits(header.width, header.height))
        return std::nullopt;
    if ((header.color_type == SPNG_COLOR_TYPE_GRAYSCALE || header.color_type == SPNG_COLOR_TYPE_INDEXED)
        && header.interlace_method == 0)
        if (const auto colours = sampleColours(c, header))
            return decodedPackedPNG(c, header, *colours); // a damaged file goes to Qt
    size_t size = 0;
    if (spng_decoded_image_size(c, SPNG_FMT_RGBA8, &size) != 0 || size != uint64_t(header.width) * header.height * 4)
        return std::nullopt;
    SourceColours colours(size / 4);
    // The chunks after the image data are read too: the decoder stops where
    // the image data ends, before the last checksum that Qt checks.
    if (spng_decode_image(c, colours.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0
        || spng_decode_chunks(c) != 0)
        return std::nullopt;
    return oneFrame(header.width, header.height, std::move(colours));
}

// How Qt's reader presents a PNG's pixels: the colour space it gives them
// (from gAMA, cHRM, sRGB and iCCP, as Qt reads them) and the format it
// decodes them to.
struct QtPresentation {
    QColorSpace space; // invalid or sRGB: no conversion
    QImage::Format format = QImage::Format_Invalid;
};

// Asks Qt itself: a PNG of one pixel with the file's header and the chunks
// before its image data that bear on colours, decoded by Qt's reader. No value
// when Qt does not read that (the file is then left to Qt).
std::optional<QtPresentation> qtPresentation(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 8 + 25)
        return std::nullopt;
    std::vector<uint8_t> mini(bytes.begin(), bytes.begin() + 8);
    std::vector<uint8_t> header(bytes.begin() + 16, bytes.begin() + 16 + 13);
    static constexpr uint8_t onePixel[8] = { 0, 0, 0, 1, 0, 0, 0, 1 };
    std::copy(onePixel, onePixel + 8, header.begin());
    header[12] = 0; // not interlaced
    auto appendChunk = [&](std::string_view type, std::span<const uint8_t> body) {
        for (int shift = 24; shift >= 0; shift -= 8)
            mini.push_back(uint8_t(body.size() >> shift));
        mini.insert(mini.end(), type.begin(), type.end());
        mini.insert(mini.end(), body.begin(), body.end());
        const uint32_t crc = crc32_gzip_refl(
            crc32_gzip_refl(0, reinterpret_cast<const uint8_t*>(type.data()), 4), body.data(), body.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            mini.push_back(uint8_t(crc >> shift));
    };
    appendChunk("IHDR", header);
    // The chunks are copied whole, checksums included, so that Qt drops a
    // damaged one here as it would in the file. An 8-bit picture without
    // gamma, chromaticities or profile needs no asking: Qt leaves it as it is.
    bool ask = bytes[8 + 16] == 16;
    const auto list = PngPicture::chunks(bytes);
    if (!list)
        return std::nullopt;
    for (const PngPicture::Chunk& chunk : *list) {
        if (chunk.is("IDAT"))
            break;
        ask = ask || chunk.is("gAMA") || chunk.is("cHRM") || chunk.is("iCCP");
        if (chunk.is("gAMA") || chunk.is("cHRM") || chunk.is("sRGB") || chunk.is("iCCP") || chunk.is("PLTE")
            || chunk.is("tRNS"))
            mini.insert(mini.end(), chunk.whole.begin(), chunk.whole.end());
    }
    if (!ask)
        return QtPresentation {};
    // One row of one pixel, all zero, in a stored deflate block.
    const uint8_t depth = bytes[8 + 16], colourType = bytes[8 + 17];
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const uint8_t rowBytes = uint8_t(1 + (channels * depth + 7) / 8);
    std::vector<uint8_t> stream { 0x78, 0x01, 0x01, rowBytes, 0, uint8_t(~rowBytes), 0xFF };
    stream.insert(stream.end(), rowBytes, 0);
    stream.insert(stream.end(), { 0, rowBytes, 0, 1 }); // the Adler-32 of zeros
    appendChunk("IDAT", stream);
    appendChunk("IEND", {});
    QImage image;
    if (!image.loadFromData(mini.data(), int(mini.size()), "PNG"))
        return std::nullopt;
    return QtPresentation { image.colorSpace(), image.format() };
}

bool convertsColours(const QColorSpace& space)
{
    return space.isValid() && space != QColorSpace(QColorSpace::SRgb);
}

// Converts `count` rows of straight RGBA colours from `space` to sRGB in
// place, with Qt's own colour transform, row by row as Qt converts a whole
// picture. Qt transforms 8-bit pictures with alpha as ARGB32 (converting
// other formats to it and back, which only moves bytes): the rows are given
// to it in that form, and it converts them where they are.
void convertToSRGB(uchar* rows, int64_t width, int64_t count, const QColorSpace& space)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const qsizetype stride = qsizetype(width) * 4;
    const size_t pixels = size_t(width * count);
    swapRedAndBlue(rows, pixels);
    QImage band(rows, int(width), int(count), stride, QImage::Format_ARGB32);
    band.setColorSpace(space);
    band.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    if (band.constBits() != rows) // converted into a copy
        for (int y = 0; y < int(count); ++y)
            std::memcpy(rows + y * stride, band.constScanLine(y), size_t(stride));
    swapRedAndBlue(rows, pixels);
}

// The hook that finishes rows of straight RGBA colours: converted from
// `space` when it is not sRGB, then given their transparency.
RowsHook finishing(int64_t width, const QColorSpace& space)
{
    const bool convert = convertsColours(space);
    return [width, convert, space](SourceColour* picture, int64_t first, int64_t count) {
        SourceColour* start = picture + first * width;
        if (convert)
            convertToSRGB(reinterpret_cast<uchar*>(start), width, count, space);
        finishColours({ start, size_t(count * width) });
    };
}

void finishInBands(SourceColours& colours, int64_t width, int64_t height, const RowsHook& finishRows)
{
    BandPipeline pipeline(colours.data(), width, height, finishRows);
    const int64_t rows = bandRows(width);
    for (int64_t first = 0; first < height; first += rows)
        pipeline.add(first, std::min(rows, height - first));
    pipeline.finish();
}

// PNG in colour or grey with alpha of 16 bits a channel through libspng,
// a band of rows at a time. Opaque pictures, which Qt reads as RGBX64, are
// brought to 8 bits by the table of Qt's own conversion and then finished
// as 8-bit pictures are; pictures with alpha are handed to Qt's conversions
// band by band. Grey without alpha, which Qt reads as a grey format, and a
// transparent colour are left to Qt.
std::optional<SourceImage> decodedPNG16(std::span<const uint8_t> bytes, const QtPresentation& qt)
{
    const bool opaque = qt.format == QImage::Format_RGBX64;
    if (!opaque && qt.format != QImage::Format_RGBA64)
        return std::nullopt;
    const auto ctx = spngContext(bytes);
    if (!ctx)
        return std::nullopt;
    spng_ctx* c = ctx.get();
    spng_ihdr header {};
    if (spng_get_ihdr(c, &header) != 0 || header.bit_depth != 16 || !withinLimits(header.width, header.height))
        return std::nullopt;
    // A transparent colour at 16 bits is left to Qt, whose reader does not
    // even give the same pixels twice for it.
    spng_trns transparency {};
    if (spng_get_trns(c, &transparency) == 0)
        return std::nullopt;
    size_t size = 0;
    if (spng_decoded_image_size(c, SPNG_FMT_RGBA16, &size) != 0 || size != uint64_t(header.width) * header.height * 8)
        return std::nullopt;
    const int64_t width = header.width, height = header.height;
    const size_t rowSamples = size_t(width) * 4;
    const int64_t band = bandRows(width);
    const bool convert = convertsColours(qt.space);
    const RowsHook finishRows = finishing(width, qt.space);
    const std::array<uint8_t, 65536>& depthTable = opaqueDepthTable(!convert);

    SourceColours colours(size_t(width * height));
    BandPipeline pipeline(colours.data(), width, height, finishRows);
    bool failed = false;
    // Turns decoded rows of 16-bit samples into finished colours.
    auto finishSamples = [&](const uint16_t* samples, int64_t first, int64_t count) {
        if (opaque) {
            auto* out = reinterpret_cast<uint8_t*>(colours.data() + first * width);
            for (size_t i = 0; i < size_t(count) * rowSamples; i += 4) {
                out[i] = depthTable[samples[i]];
                out[i + 1] = depthTable[samples[i + 1]];
                out[i + 2] = depthTable[samples[i + 2]];
                out[i + 3] = 255;
            }
            pipeline.add(first, count);
            return;
        }
        QImage rows(reinterpret_cast<const uchar*>(samples), int(width), int(count), qsizetype(width) * 8, qt.format);
        rows.setColorSpace(qt.space);
        const auto converted = SourceImage::rgbaPixels(rows);
        if (!converted || int64_t(converted->size()) != count * width) {
            failed = true;
            return;
        }
        std::copy(converted->begin(), converted->end(), colours.begin() + first * width);
    };

    if (header.interlace_method != 0) {
        std::vector<uint16_t> samples(size / 2);
        if (spng_decode_image(c, samples.data(), size, SPNG_FMT_RGBA16, 0) != 0 || spng_decode_chunks(c) != 0)
            return std::nullopt;
        for (int64_t first = 0; first < height && !failed; first += band)
            finishSamples(samples.data() + size_t(first) * rowSamples, first, std::min(band, height - first));
    } else {
        // Row by row into one band, reused.
        if (spng_decode_image(c, nullptr, 0, SPNG_FMT_RGBA16, SPNG_DECODE_PROGRESSIVE) != 0)
            return std::nullopt;
        std::vector<uint16_t> samples(size_t(band) * rowSamples);
        for (int64_t first = 0; first < height && !failed; first += band) {
            const int64_t count = std::min(band, height - first);
            for (int64_t y = 0; y < count; ++y) {
                const int status = spng_decode_row(c, samples.data() + size_t(y) * rowSamples, rowSamples * 2);
                if (status != 0 && !(status == SPNG_EOI && first + y == height - 1))
                    return std::nullopt;
            }
            finishSamples(samples.data(), first, count);
        }
        if (spng_decode_chunks(c) != 0)
            return std::nullopt;
    }
    pipeline.finish();
    if (failed)
        return std::nullopt;
    return oneFrame(width, height, std::move(colours));
}

bool isJPEG(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// The segments before the first frame header that carry an ICC profile
// (APP2 segments named "ICC_PROFILE"), whole, markers included.
std::vector<std::span<const uint8_t>> profileSegments(std::span<const uint8_t> bytes)
{
    static constexpr std::string_view name { "ICC_PROFILE\0", 12 };
    std::vector<std::span<const uint8_t>> segments;
    size_t p = 2;
    while (p + 4 <= bytes.size()) {
        if (bytes[p] != 0xFF)
            break; // not a marker where one belongs: the decoder will judge
        const uint8_t marker = bytes[p + 1];
        if (marker == 0xFF) {
            ++p; // fill byte
            continue;
        }
        if (marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC))
            break; // scan or frame header: the profile comes before these
        const size_t length = size_t(bytes[p + 2]) << 8 | bytes[p + 3];
        if (length < 2 || p + 2 + length > bytes.size())
            break;
        if (marker == 0xE2 && length - 2 >= name.size()
            && std::memcmp(bytes.data() + p + 4, name.data(), name.size()) == 0)
            segments.push_back(bytes.subspan(p, 2 + length));
        p += 2 + length;
    }
    return segments;
}

// The colour space Qt's JPEG reader gives a picture with these profile
// segments, asked of Qt itself: a small JPEG of the same kind (grey or
// colour) written by Qt, with the segments put after its start. No value when
// Qt does not read that.
std::optional<QColorSpace> qtJPEGColourSpace(std::span<const std::span<const uint8_t>> segments, bool grey)
{
    auto sample = [](QImage::Format format) {
        QImage image(8, 8, format);
        image.fill(Qt::gray);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    };
    static const QByteArray colourSample = sample(QImage::Format_RGB32);
    static const QByteArray greySample = sample(QImage::Format_Grayscale8);
    const QByteArray& base = grey ? greySample : colourSample;
    if (base.size() < 2)
        return std::nullopt;
    QByteArray mini = base.left(2);
    for (const auto& segment : segments)
        mini.append(reinterpret_cast<const char*>(segment.data()), qsizetype(segment.size()));
    mini.append(base.mid(2));
    QImage image;
    if (!image.loadFromData(mini, "JPEG"))
        return std::nullopt;
    return image.colorSpace();
}

struct TurboFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

std::optional<SourceImage> decodedJPEG(std::span<const uint8_t> bytes)
{
    if (bytes.size() > ULONG_MAX)
        return std::nullopt;
    const std::unique_ptr<void, TurboFree> handle(tjInitDecompress());
    if (!handle)
        return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
            &subsampling, &colourSpace)
        != 0)
        return std::nullopt;
    if ((colourSpace != TJCS_RGB && colourSpace != TJCS_YCbCr && colourSpace != TJCS_GRAY)
        || !withinLimits(uint64_t(width), uint64_t(height)))
        return std::nullopt;
    // An embedded profile is read as Qt reads it, and the colours converted
    // from it with Qt's own transform.
    QColorSpace space;
    if (const auto segments = profileSegments(bytes); !segments.empty()) {
        const auto qt = qtJPEGColourSpace(segments, colourSpace == TJCS_GRAY);
        if (!qt)
            return std::nullopt;
        space = *qt;
    }
    SourceColours colours(size_t(width) * size_t(height));
    // Accurate DCT and smooth upsampling, as Qt reads at its default quality;
    // a warning (damaged or truncated data) hands the file to Qt, which
    // decides what it shows of it. Progressive files with absurdly many scans
    // are refused rather than decoded for minutes.
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
            reinterpret_cast<unsigned char*>(colours.data()), width, width * 4, height, TJPF_RGBX,
            TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS)
        != 0)
        return std::nullopt;
    if (convertsColours(space)) {
        // Straight colours for the conversion: opaque at alpha 255.
        auto* alpha = reinterpret_cast<uint8_t*>(colours.data()) + 3;
        for (size_t i = 0; i < colours.size(); ++i)
            alpha[4 * i] = 255;
        finishInBands(colours, width, height, finishing(width, space));
    } else {
        for (SourceColour& colour : colours)
            colour.transparent = false;
    }
    return oneFrame(width, height, std::move(colours));
}

} // namespace

SourceColour straightColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (alpha < 128)
        return SourceColour::clear();
    if (alpha == 255)
        return { red, green, blue, false };
    // c × a / 255 rounded, as Qt premultiplies, then back as unpremultiplied() does.
    auto channel = [alpha](unsigned c) {
        const unsigned t = c * alpha;
        const unsigned premultiplied = (t + (t >> 8) + 0x80) >> 8;
        const unsigned value = (premultiplied * 255 + alpha / 2) / alpha;
        return uint8_t(value > 255 ? 255 : value);
    };
    return { channel(red), channel(green), channel(blue), false };
}

std::optional<SourceImage> decoded(std::span<const uint8_t> bytes)
{
    if (isPNG(bytes)) {
        // Which decoder reads the file is settled by its chunks, before any
        // pixels are reserved: a file whose data fails one decoder goes to Qt,
        // which decides what it shows of it, and no other decoder repeats the
        // work.
        // Colour-space chunks are read as Qt reads them; the pixels are then
        // converted with Qt's own transform.
        const auto qt = qtPresentation(bytes);
        if (!qt || bytes.size() < 8 + 25)
            return std::nullopt;
        const int64_t width = readUInt32(bytes.data() + 16);
        const RowsHook finishRows = finishing(width, qt->space);
        // 16-bit pictures as Qt reads them: opaque colour as RGBX64, the rest as RGBA64.
        const bool deep = bytes[8 + 16] == 16;
        const uint8_t colourType = bytes[8 + 17];
        if (deep && qt->format != (colourType == 2 ? QImage::Format_RGBX64 : QImage::Format_RGBA64))
            return std::nullopt;
        // Without a conversion the direct path finishes the colours as it
        // goes; with one, its rows are converted on helper threads meanwhile.
        bool damaged = false;
        if (auto plain = decodedPlainPNG(bytes, convertsColours(qt->space) ? finishRows : RowsHook {}, damaged))
            return plain;
        if (damaged)
            return std::nullopt;
        if (deep)
            return decodedPNG16(bytes, *qt);
        auto image = decodedPNG(bytes);
        if (image) {
            SourceColours colours = std::move(image->frames[0].pixels).colours();
            finishInBands(colours, image->width, image->height, finishRows);
            image->frames[0].pixels = std::move(colours);
        }
        return image;
    }
    if (isJPEG(bytes))
        return decodedJPEG(bytes);
    return std::nullopt;
}

} // namespace pixmoor::DirectDecoders
