/*
 * Decodes the same bytes through SourceImage::fromData and through Qt alone and requires equal
 * results, for PNG files built by hand, files written by Qt's writers and stored JPEG fixtures.
 * For the hand-built ones packedRow computes samples, appendFiltered applies the row filters, and
 * pngFile compresses the result and wraps it in chunks. The bytes then go to expectSameAsQt, which
 * also asks DirectDecoders::decoded whether it takes them. Pixel values are computed from
 * coordinates with no random state, so a failure comes back the same on the next run.
 */
#include "pictures/DirectDecoders.hpp"

#include "pictures/EncodedPicture.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"

#include <QColorSpace>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace pixmoor;

// Still PNG and JPEG files go through the faster decoders where they can, and
// must come out exactly as through Qt alone: same size, same colours, same
// transparency, same errors.

namespace {

// A file that cannot be opened records a failure but does not stop the test: the caller goes on
// with an empty vector, so more failures follow from the same cause.
std::vector<uint8_t> fixture(const std::string& name)
{
    QFile file(QStringLiteral(PIXMOOR_FIXTURES "/") + QString::fromStdString(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QByteArray bytes = file.readAll();
    return { bytes.begin(), bytes.end() };
}

using samples::encoded;

// The same result through fromData and through Qt alone, and whether the
// faster decoder took the file.
void expectSameAsQt(const std::vector<uint8_t>& bytes, bool direct)
{
    // Both results are kept whole, so that errors can be compared as well as pictures.
    const auto fast = SourceImage::fromData(bytes);
    const auto qt = SourceImage::fromDataThroughQt(bytes);
    // Must come before the dereferences below: once both sides agree on success, testing qt alone
    // is enough to read fast too. A failure here returns from this helper, not from the test that
    // called it, so a loop of cases carries on.
    ASSERT_EQ(fast.has_value(), qt.has_value());
    if (qt) {
        EXPECT_EQ(fast->width, qt->width);
        EXPECT_EQ(fast->height, qt->height);
        EXPECT_TRUE(*fast == *qt);
    } else {
        EXPECT_EQ(fast.error(), qt.error());
    }
    // Equal pictures do not show which path produced them, so the decoder is asked directly.
    // Without this check, a decoder that began to decline a kind of file would go unnoticed.
    EXPECT_EQ(DirectDecoders::decoded(bytes).has_value(), direct);
}

// Scrambles a number into noise that is the same on every run. Each step can be undone (xor with a
// shifted copy, multiplication by an odd constant), so different inputs give different 32-bit
// results; callers keep just the low bits, where values do repeat.
uint32_t mixed(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Samples per pixel for PNG's colour types. Grey (0) and palette (3) share the default, since a
// palette pixel is a single index.
int channelsOf(uint8_t colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

using Chunks = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Filled by position in the tables below, so the order of the fields matters. The name becomes
// part of the test's name, where GoogleTest accepts letters, digits and underscores.
struct PNGCase {
    std::string name;
    uint8_t colourType = 2;
    uint8_t depth = 8;
    bool interlaced = false;
    Chunks chunks; // before the image data (PLTE, tRNS, colour-space chunks, text)
    bool direct = true; // whether the faster decoder takes it
};

// One image row of samples, packed at the bit depth.
std::vector<uint8_t> packedRow(const PNGCase& c, int width, int y)
{
    const int channels = channelsOf(c.colourType);
    std::vector<uint8_t> row;
    uint32_t bits = 0;
    int count = 0;
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < channels; ++k) {
            // Each pixel and channel has its own seed while x stays below 1000 and k below 8; a
            // wider row would start to repeat samples of the next one.
            uint32_t sample = mixed(uint32_t((y * 1000 + x) * 8 + k));
            const bool alpha = (c.colourType == 4 || c.colourType == 6) && k == channels - 1;
            // Multiplying by 257 repeats a byte: x = 10, y = 5 gives 85, and 85 * 257 = 0x5555,
            // which is 85 at 8 bits and the same share of the full range at 16.
            if (alpha) // every alpha value, around the threshold too
                sample = uint32_t(x * 7 + y * 3) * 257;
            if (c.depth == 16) {
                // PNG stores 16-bit samples with the high byte first. They are whole bytes
                // already, so they bypass the bit accumulator.
                row.push_back(uint8_t(sample >> 8));
                row.push_back(uint8_t(sample));
                continue;
            }
            // The first sample ends up in the highest bits, as PNG requires. At depth 2 the
            // samples 1, 2, 3, 0 build up 1, 6, 27, 108, so the byte is 0x6C. Depths 1, 2, 4 and 8
            // all divide 8, so count reaches exactly 8 and never jumps over it.
            bits = bits << c.depth | (sample & ((1u << c.depth) - 1));
            count += c.depth;
            if (count == 8) {
                row.push_back(uint8_t(bits));
                bits = 0;
                count = 0;
            }
        }
    // A row ends on a byte boundary with its samples at the high end. 37 pixels at one bit fill
    // four bytes and leave 5 bits, which are shifted up by 3.
    if (count > 0)
        row.push_back(uint8_t(bits << (8 - count)));
    return row;
}

// Rows filtered with a filter type that changes from row to row.
void appendFiltered(std::vector<uint8_t>& out, const std::vector<std::vector<uint8_t>>& rows, int bpp)
{
    for (size_t y = 0; y < rows.size(); ++y) {
        // Cycles through PNG's five filters: none, left, up, average, Paeth. Five rows are enough
        // to use each of them once.
        const uint8_t type = uint8_t(y % 5);
        const auto& row = rows[y];
        out.push_back(type);
        for (size_t i = 0; i < row.size(); ++i) {
            // Left, above and above-left neighbours at a distance of one pixel, taken as 0 outside
            // the image. They come from the unfiltered rows, because that is what a decoder has
            // restored when it reaches this byte. Rows passed together must have the same length,
            // or rows[y - 1][i] would read past the end.
            const int a = i >= size_t(bpp) ? row[i - size_t(bpp)] : 0;
            const int b = y > 0 ? rows[y - 1][i] : 0;
            const int c = (y > 0 && i >= size_t(bpp)) ? rows[y - 1][i - size_t(bpp)] : 0;
            int predictor = 0;
            switch (type) {
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: {
                // Paeth picks the neighbour closest to a + b - c. With a = 10, b = 20, c = 12, p
                // is 18 and the distances are 8, 2 and 6, so b is chosen. Ties must go to a, then
                // b, then c: a decoder resolves them in that order, and another order here would
                // give it different pixels.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            default: break;
            }
            // The difference wraps modulo 256: 5 minus a predictor of 20 is stored as 241, and a
            // decoder adding 20 gets 261, which is 5 again.
            out.push_back(uint8_t(row[i] - predictor));
        }
    }
}

// `extraRows` rows of zeros more (or, negative, bytes fewer) in the image
// data than the header implies.
std::vector<uint8_t> pngFile(const PNGCase& c, int width = 37, int height = 23, int extra = 0)
{
    const int channels = channelsOf(c.colourType);
    // The filters look back by whole bytes, at least one: 16-bit RGB gives 6, while 4-bit grey
    // would give 0 and is raised to 1.
    const int bpp = std::max(1, channels * c.depth / 8);
    std::vector<uint8_t> raw;
    if (!c.interlaced) {
        std::vector<std::vector<uint8_t>> rows;
        for (int y = 0; y < height; ++y)
            rows.push_back(packedRow(c, width, y));
        appendFiltered(raw, rows, bpp);
    } else {
        // Adam7, at 8 bits or more a sample: each pass is a small image of its own.
        const int passes[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 },
            { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
        // A pass holds its first column, first row, column step and row step. The second, { 4, 0,
        // 8, 8 }, takes columns 4, 12, 20, 28 and 36 of a picture 37 wide.
        for (const auto& pass : passes) {
            std::vector<std::vector<uint8_t>> rows;
            for (int y = pass[1]; y < height; y += pass[3]) {
                // Pixels are picked from the full row, so an interlaced picture has the same
                // pixels as a plain one of the same type and size.
                const auto full = packedRow(c, width, y);
                std::vector<uint8_t> row;
                for (int x = pass[0]; x < width; x += pass[2])
                    row.insert(row.end(), full.begin() + x * bpp, full.begin() + (x + 1) * bpp);
                // In a picture too narrow for a pass, the pass has no rows at all, not even their
                // filter bytes.
                if (!row.empty())
                    rows.push_back(std::move(row));
            }
            // One call for each pass, since the filters start afresh there: the first row of a
            // pass has nothing above it.
            appendFiltered(raw, rows, bpp);
        }
    }
    // Counted in bytes and applied before compression, so the zlib stream and checksums stay valid
    // and just the unpacked length disagrees with the header. With -1 the last row lacks its final
    // byte.
    if (extra > 0)
        raw.resize(raw.size() + size_t(extra), 0);
    else
        raw.resize(raw.size() - size_t(-extra));
    std::vector<uint8_t> ihdr;
    PixmoorPNG::appendUInt32(ihdr, uint32_t(width));
    PixmoorPNG::appendUInt32(ihdr, uint32_t(height));
    // After the sizes come bit depth, colour type, compression method, filter method and
    // interlacing, 13 bytes in all. Tests below rely on that length for their offsets.
    ihdr.insert(ihdr.end(), { c.depth, c.colourType, 0, 0, uint8_t(c.interlaced ? 1 : 0) });
    std::vector<uint8_t> out(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    PixmoorPNG::appendChunk("IHDR", ihdr, out);
    for (const auto& [type, body] : c.chunks)
        PixmoorPNG::appendChunk(type, body, out);
    PixmoorPNG::appendChunk("IDAT", *PixmoorPNG::deflated(raw), out);
    PixmoorPNG::appendChunk("IEND", {}, out);
    return out;
}

// Three bytes a colour. The cases ask for as many entries as their bit depth can index (16 at 4
// bits), so no sample points past the palette.
std::vector<uint8_t> palette(int entries)
{
    std::vector<uint8_t> body;
    for (int i = 0; i < entries * 3; ++i)
        body.push_back(uint8_t(mixed(uint32_t(i + 77))));
    return body;
}

std::vector<uint8_t> uint32s(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> body;
    for (const uint32_t value : values)
        PixmoorPNG::appendUInt32(body, value);
    return body;
}

const std::vector<uint8_t> sRGBChunk { 0 };
// PNG stores gamma times 100,000, so this is 0.45455, or about 1 / 2.2.
const std::vector<uint8_t> gammaChunk = uint32s({ 45455 });
// x and y of the white point, then of red, green and blue, also times 100,000: 31270 is 0.3127.
const std::vector<uint8_t> chromaticitiesChunk
    = uint32s({ 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000 });

class StillPNG : public testing::TestWithParam<PNGCase> {};

} // namespace

TEST(DirectDecoders, StraightAlphaComesOutAsThroughQt)
{
    // Every channel value at every alpha, in the two straight-alpha formats
    // Qt's readers hand over.
    for (const auto format : { QImage::Format_ARGB32, QImage::Format_RGBA8888 }) {
        // One row for each alpha and one column for each channel value, so pixel (c, a) is element
        // a * 256 + c. Red, green and blue follow different formulas, so swapped channels show up:
        // c = 3, a = 2 gives 3, 252 and 1.
        QImage image(256, 256, format);
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                image.setPixel(c, a, qRgba(c, 255 - c, c ^ a, a));
        const auto colours = SourceImage::rgbaPixels(image);
        ASSERT_TRUE(colours);
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                ASSERT_EQ(DirectDecoders::straightColour(uint8_t(c), uint8_t(255 - c), uint8_t(c ^ a), uint8_t(a)),
                    (*colours)[size_t(a * 256 + c)])
                    << "c " << c << " a " << a;
    }
}

TEST_P(StillPNG, SameAsQt)
{
    // The default 37 × 23 suits the packed depths, as an odd width leaves a partly filled last
    // byte in each row.
    expectSameAsQt(pngFile(GetParam()), GetParam().direct);
}

// Every kind of still PNG, with and without the chunks that Qt reads colours
// from (a gamma or chromaticities that no sRGB chunk overrides are converted
// with Qt's own transform; chromaticities alone are ignored, as Qt does).
INSTANTIATE_TEST_SUITE_P(Kinds, StillPNG,
    testing::Values(PNGCase { "grey1", 0, 1 }, PNGCase { "grey2", 0, 2 }, PNGCase { "grey4", 0, 4 },
        PNGCase { "grey8", 0, 8 }, PNGCase { "grey16", 0, 16, false, {}, false },
        PNGCase { "grey8_tRNS", 0, 8, false, { { "tRNS", { 0, 40 } } } }, PNGCase { "rgb8", 2, 8 },
        PNGCase { "rgb8_tRNS", 2, 8, false, { { "tRNS", { 0, 10, 0, 20, 0, 30 } } } },
        PNGCase { "rgb16", 2, 16 }, PNGCase { "palette1", 3, 1, false, { { "PLTE", palette(2) } } },
        PNGCase { "palette2", 3, 2, false, { { "PLTE", palette(4) } } },
        PNGCase { "palette4", 3, 4, false, { { "PLTE", palette(16) } } },
        PNGCase { "palette8", 3, 8, false, { { "PLTE", palette(256) } } },
        PNGCase { "palette8_tRNS", 3, 8, false,
            { { "PLTE", palette(256) }, { "tRNS", { 0, 50, 127, 128, 129, 200, 254, 255, 3 } } } },
        // Packed samples with a transparent grey, or alphas for some of the
        // palette's colours.
        PNGCase { "grey1_tRNS", 0, 1, false, { { "tRNS", { 0, 1 } } } },
        PNGCase { "grey4_tRNS", 0, 4, false, { { "tRNS", { 0, 7 } } } },
        PNGCase { "palette2_tRNS", 3, 2, false, { { "PLTE", palette(4) }, { "tRNS", { 0, 200 } } } },
        PNGCase { "palette4_fewAlphas", 3, 4, false, { { "PLTE", palette(16) }, { "tRNS", { 9 } } } },
        PNGCase { "greyAlpha8", 4, 8 }, PNGCase { "rgba8", 6, 8 }, PNGCase { "rgba16", 6, 16 },
        PNGCase { "greyAlpha16", 4, 16 },
        PNGCase { "rgba16_interlaced", 6, 16, true }, PNGCase { "rgba8_interlaced", 6, 8, true },
        PNGCase { "rgb8_interlaced", 2, 8, true }, PNGCase { "rgb8_sRGB", 2, 8, false, { { "sRGB", sRGBChunk } } },
        PNGCase { "rgb8_sRGB_gAMA_cHRM", 2, 8, false,
            { { "sRGB", sRGBChunk }, { "gAMA", gammaChunk }, { "cHRM", chromaticitiesChunk } } },
        PNGCase { "rgb8_gAMA", 2, 8, false, { { "gAMA", gammaChunk } } },
        PNGCase { "rgb8_gAMA_cHRM", 2, 8, false, { { "gAMA", gammaChunk }, { "cHRM", chromaticitiesChunk } } },
        PNGCase { "rgb8_cHRM", 2, 8, false, { { "cHRM", chromaticitiesChunk } } },
        PNGCase { "rgb8_gAMA_otherPrimaries", 2, 8, false,
            { { "gAMA", uint32s({ 55555 }) },
                { "cHRM", uint32s({ 31270, 32900, 68000, 32000, 26500, 69000, 15000, 6000 }) } } },
        PNGCase { "rgba8_gAMA_cHRM", 6, 8, false, { { "gAMA", gammaChunk }, { "cHRM", chromaticitiesChunk } } },
        PNGCase { "rgba8_interlaced_gAMA", 6, 8, true, { { "gAMA", gammaChunk } } },
        PNGCase { "greyAlpha8_gAMA", 4, 8, false, { { "gAMA", gammaChunk } } },
        PNGCase { "grey4_gAMA", 0, 4, false, { { "gAMA", gammaChunk } } },
        PNGCase { "palette8_tRNS_gAMA_cHRM", 3, 8, false,
            { { "gAMA", gammaChunk }, { "cHRM", chromaticitiesChunk }, { "PLTE", palette(256) },
                { "tRNS", { 0, 50, 127, 128, 129, 200, 254, 255, 3 } } } },
        PNGCase { "rgb16_gAMA_cHRM", 2, 16, false, { { "gAMA", gammaChunk }, { "cHRM", chromaticitiesChunk } } },
        PNGCase { "rgba16_gAMA", 6, 16, false, { { "gAMA", gammaChunk } } },
        PNGCase { "rgba16_sRGB", 6, 16, false, { { "sRGB", sRGBChunk } } },
        PNGCase { "rgb8_text", 2, 8, false, { { "tEXt", { 'a', 0, 'b' } } } }),
    [](const testing::TestParamInfo<PNGCase>& info) { return info.param.name; });

TEST(DirectDecoders, LargePicturesAreConvertedBandByBandAsQtConvertsThemWhole)
{
    // Tall enough for several bands of rows, converted side by side.
    for (const PNGCase& c : { PNGCase { "rgb8_gAMA_cHRM", 2, 8, false,
                                  { { "gAMA", gammaChunk }, { "cHRM", chromaticitiesChunk } } },
             PNGCase { "rgba8_gAMA", 6, 8, false, { { "gAMA", uint32s({ 70000 }) } } },
             PNGCase { "rgba16_gAMA", 6, 16, false, { { "gAMA", gammaChunk } } }, PNGCase { "rgba16", 6, 16 } }) {
        // A failure is reported at a line of the shared helper, so the trace is what tells which
        // picture it was.
        SCOPED_TRACE(c.name);
        expectSameAsQt(pngFile(c, 301, 450), true);
    }
}

TEST(DirectDecoders, EverySixteenBitValueComesOutAsThroughQt)
{
    // 65536 pixels: each channel takes every 16-bit value once, the alpha
    // too, with and without a gamma to convert from.
    for (const auto format : { QImage::Format_RGBA64, QImage::Format_RGBX64 }) {
        QImage image(256, 256, format);
        for (int y = 0; y < 256; ++y) {
            auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
            for (int x = 0; x < 256; ++x) {
                // The multipliers 7 and 13 are odd, so modulo 65536 they reorder the values
                // without repeating one: i = 10000 gives 70000, stored as 4464.
                const uint32_t i = uint32_t(y * 256 + x);
                row[4 * x] = quint16(i);
                row[4 * x + 1] = quint16(65535 - i);
                row[4 * x + 2] = quint16(i * 7);
                row[4 * x + 3] = format == QImage::Format_RGBX64 ? 65535 : quint16(i * 13 + 5);
            }
        }
        const auto plain = encoded(image, "PNG");
        // The bit depth in IHDR: 8 bytes of signature, then length, type, width and height at 4
        // bytes each. If the writer had reduced the image to 8 bits, the test would pass without
        // trying a single 16-bit value.
        ASSERT_EQ(plain[8 + 16], 16);
        expectSameAsQt(plain, true);
        // The signature and the whole IHDR chunk take 8 + 25 bytes. The gamma goes right after
        // them because PNG wants it before the image data.
        std::vector<uint8_t> withGamma(plain.begin(), plain.begin() + 33);
        PixmoorPNG::appendChunk("gAMA", gammaChunk, withGamma);
        withGamma.insert(withGamma.end(), plain.begin() + 33, plain.end());
        expectSameAsQt(withGamma, true);
    }
}

TEST(DirectDecoders, PNGWithAColourProfileIsConvertedAsQtConvertsIt)
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) & 255));
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const auto bytes = encoded(image, "PNG");
    expectSameAsQt(bytes, true);
    // And at 16 bits a channel, with transparency.
    QImage deep = image.convertToFormat(QImage::Format_RGBA64);
    // The largest products, 58500 and 62400, still fit in 16 bits. Alpha climbs from fully
    // transparent at x = 0.
    for (int x = 0; x < 40; ++x)
        deep.setPixelColor(x, 3, QColor::fromRgba64(qRgba64(quint16(x * 1500), 30000, 65535, quint16(x * 1600))));
    expectSameAsQt(encoded(deep, "PNG"), true);
    // The conversion really happens: the colours differ from the stored ones.
    image.setColorSpace(QColorSpace());
    // Removing the colour space leaves the pixel values alone, so both files store the same
    // samples and differ by the profile. Equal pictures would mean that it was ignored.
    EXPECT_FALSE(*SourceImage::fromData(bytes) == *SourceImage::fromData(encoded(image, "PNG")));
}

TEST(DirectDecoders, DamagedPNGFailsOrReadsAsThroughQt)
{
    const auto good = pngFile({ "rgb8", 2, 8 });
    // The IDAT chunk starts after the signature and IHDR (8 + 25 bytes).
    auto badCRC = good;
    // IEND takes the last 12 bytes (length, type, checksum, no body), so the 13th from the end is
    // the last byte of IDAT's checksum.
    badCRC[badCRC.size() - 13] ^= 1; // IDAT's checksum, just before IEND
    expectSameAsQt(badCRC, false);
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    expectSameAsQt(truncated, false);
    // Drops exactly the IEND chunk. The image data is complete, yet the faster decoder is expected
    // to decline the file.
    const std::vector<uint8_t> noEnd(good.begin(), good.end() - 12);
    expectSameAsQt(noEnd, false);
    // Image data longer or shorter than the rows.
    for (const int extra : { -1, 1, 500 })
        for (const uint8_t colourType : { 2, 6 }) {
            const auto bytes = pngFile({ "rgb8", colourType, 8 }, 37, 23, extra);
            // The decoder's own answer is passed as the expectation, so either path may take these
            // files; what counts is that the result or the error matches Qt's.
            expectSameAsQt(bytes, DirectDecoders::decoded(bytes).has_value());
        }
    // A damaged ancillary chunk is dropped; the picture reads.
    auto text = pngFile({ "rgb8_text", 2, 8, false, { { "tEXt", { 'a', 0, 'b' } } } });
    // The text chunk follows IHDR directly: 8 + 25 bytes, then its length and type (8) and its
    // body (3), which puts the first checksum byte at 44.
    text[8 + 25 + 8 + 3] ^= 1; // the tEXt chunk's checksum
    expectSameAsQt(text, true);
}

// The parameter is a fixture's file name and whether the faster decoder takes it.
class StillJPEG : public testing::TestWithParam<std::pair<std::string, bool>> {};

TEST_P(StillJPEG, SameAsQt)
{
    expectSameAsQt(fixture(GetParam().first), GetParam().second);
}

// Made with libjpeg-turbo's compressor from a photo-like 61 × 45 picture (odd
// sizes, so that partial blocks and chroma edges are read too).
INSTANTIATE_TEST_SUITE_P(Fixtures, StillJPEG,
    testing::Values(std::pair { "photo-444-q95.jpg", true }, std::pair { "photo-422-q75.jpg", true },
        std::pair { "photo-420-q75.jpg", true }, std::pair { "photo-440-q90.jpg", true },
        std::pair { "photo-411-q80.jpg", true }, std::pair { "photo-grey-q85.jpg", true },
        std::pair { "photo-420-progressive.jpg", true }, std::pair { "photo-cmyk.jpg", false }),
    [](const testing::TestParamInfo<std::pair<std::string, bool>>& info) {
        // Drops ".jpg" and turns dashes into underscores, as test names allow no other
        // punctuation: photo-444-q95.jpg becomes photo_444_q95.
        std::string name = info.param.first.substr(0, info.param.first.size() - 4);
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

TEST(DirectDecoders, JPEGWrittenByQt)
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, int(mixed(uint32_t(x * 64 + y)) & 255)));
    expectSameAsQt(encoded(image, "JPEG", 90), true);
    expectSameAsQt(encoded(image.convertToFormat(QImage::Format_Grayscale8), "JPEG", 60), true);
    // An embedded colour profile is read as Qt reads it, and the colours
    // converted from it as Qt converts them, also on pictures of several bands.
    image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const auto profiled = encoded(image, "JPEG", 90);
    const std::string_view name = "ICC_PROFILE";
    // Makes sure the writer embedded the profile; without it the comparison below would merely
    // repeat the plain case.
    ASSERT_NE(std::search(profiled.begin(), profiled.end(), name.begin(), name.end()), profiled.end());
    expectSameAsQt(profiled, true);
    image.setColorSpace(QColorSpace());
    // Both files use quality 90, so compression loses the same in each and just the profile can
    // make them differ.
    EXPECT_FALSE(*SourceImage::fromData(profiled) == *SourceImage::fromData(encoded(image, "JPEG", 90)));
    QImage tall = image.scaled(300, 700);
    tall.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    expectSameAsQt(encoded(tall, "JPEG", 80), true);
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    grey.setColorSpace(QColorSpace(QColorSpace::ProPhotoRgb));
    expectSameAsQt(encoded(grey, "JPEG", 80), true);
}

TEST(DirectDecoders, TruncatedJPEGIsLeftToQt)
{
    const auto bytes = fixture("photo-420-q75.jpg");
    // Qt may return a picture or an error for the first two thirds of the file. Either way
    // fromData must agree, and the faster decoder must not hand out a partial picture.
    expectSameAsQt(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() * 2 / 3)), false);
}

TEST(DirectDecoders, OtherFilesAreNotTaken)
{
    EXPECT_FALSE(DirectDecoders::decoded(std::vector<uint8_t> { 'G', 'I', 'F', '8', '9', 'a' }));
    EXPECT_FALSE(DirectDecoders::decoded(std::vector<uint8_t> {}));
    // Begins as a JPEG does and then ends, so recognising the first bytes is not enough to accept
    // a file.
    EXPECT_FALSE(DirectDecoders::decoded(std::vector<uint8_t> { 0xFF, 0xD8, 0xFF }));
}
