// PNG read with libspng: grey and palette pictures through a table of their
// sample colours, other 8-bit kinds by libspng's expansion to RGBA, and
// 16-bit pictures brought to 8 bits by Qt's own conversions.
#include "pictures/DirectSpng.hpp"

#include "pictures/DirectColours.hpp"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace pixmoor::DirectDecoders {

namespace {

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

} // namespace

// PNG of up to 8 bits a channel through libspng, as straight RGBA bytes:
// packed grey and palette rows through their colour table, the rest by
// libspng's own expansion to RGBA.
std::optional<SourceImage> decodedSpngPNG(std::span<const uint8_t> bytes)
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

// PNG in colour or grey with alpha of 16 bits a channel through libspng,
// a band of rows at a time. Opaque pictures, which Qt reads as RGBX64, are
// brought to 8 bits by the table of Qt's own conversion and then finished
// as 8-bit pictures are; pictures with alpha are handed to Qt's conversions
// band by band. Grey without alpha, which Qt reads as a grey format, and a
// transparent colour are left to Qt.
std::optional<SourceImage> decodedSpngPNG16(std::span<const uint8_t> bytes, const QtPresentation& qt)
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

} // namespace pixmoor::DirectDecoders
