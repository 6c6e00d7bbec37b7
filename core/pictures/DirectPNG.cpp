// Still PNG: which decoder reads it, settled from its header and chunks;
// the colour space Qt's reader gives it; and the common photo (RGB or RGBA of
// 8 or 16 bits, not interlaced) inflated with ISA-L and unfiltered here.
#include "pictures/DirectPNG.hpp"

#include "formats/streams/ByteOrder.hpp"
#include "formats/streams/Inflate.hpp"
#include "pictures/DirectColours.hpp"
#include "pictures/DirectSpng.hpp"
#include "pictures/PngPicture.hpp"

#include <isa-l/crc.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QColorSpace>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace pixmoor::DirectDecoders {

namespace {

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

} // namespace

std::optional<SourceImage> decodedStillPNG(std::span<const uint8_t> bytes)
{
    if (!isPNG(bytes))
        return std::nullopt;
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
        return decodedSpngPNG16(bytes, *qt);
    auto image = decodedSpngPNG(bytes);
    if (image) {
        SourceColours colours = std::move(image->frames[0].pixels).colours();
        finishInBands(colours, image->width, image->height, finishRows);
        image->frames[0].pixels = std::move(colours);
    }
    return image;
}

} // namespace pixmoor::DirectDecoders
