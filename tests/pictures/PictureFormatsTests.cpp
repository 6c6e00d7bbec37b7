// The formats that store their pixels plainly (PBM, PGM and PPM, raw and
// plain, XPM, XBM, WBMP, TGA, uncompressed BMP) and the icon files that hold
// PNG pictures (ICNS): honest pictures of each import with their colours,
// made here by Qt's writers or byte by byte. A file too short for the picture
// its header declares is refused before any decoder reserves it, naming the
// limit it passes; at the limit it is read.
#include "pictures/CraftedPictures.hpp"
#include "pictures/EncodedPicture.hpp"
#include "pictures/PictureSamples.hpp"

#include "pictures/PictureCapacity.hpp"
#include "pictures/SourceImage.hpp"
#include "pictures/WholeGIF.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <functional>

using namespace pixmoor;

namespace {

using Bytes = std::vector<uint8_t>;

struct FormatProbe {
    int64_t x, y;
    SourceColour colour;
};

struct RestoredCase {
    const char* name;
    std::function<Bytes()> file;
    int64_t width, height;
    std::vector<FormatProbe> probes;
};

constexpr SourceColour colour(uint8_t r, uint8_t g, uint8_t b)
{
    return { r, g, b, false };
}

const SourceColour blackPixel = colour(0, 0, 0), whitePixel = colour(255, 255, 255);

// A picture of width × height in `ground`, its top-left pixel `corner`.
QImage cornered(int width, int height, QColor ground, QColor corner, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    image.setPixelColor(0, 0, corner);
    return image.convertToFormat(format);
}

QImage mono(int width, int height)
{
    return cornered(width, height, Qt::white, Qt::black, QImage::Format_Mono);
}

const std::vector<FormatProbe> monoProbes { { 0, 0, blackPixel }, { 1, 0, whitePixel }, { 39, 29, whitePixel } };
const std::vector<FormatProbe> colourProbes { { 0, 0, colour(200, 40, 10) }, { 39, 29, colour(20, 90, 160) } };

class RestoredFormat : public testing::TestWithParam<RestoredCase> { };

} // namespace

TEST(PictureFormats, EveryRasterFormatQtReadsIsImported)
{
    // Qt's image plugins here, less the drawings and MNG, whose size nothing bounds.
    const auto& imported = SourceImage::importedFormats();
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const bool leftOut = format == "svg" || format == "svgz" || format == "mng";
        EXPECT_EQ(std::ranges::count(imported, format.toStdString()) == 1, !leftOut) << format.constData();
    }
}

TEST_P(RestoredFormat, Imports)
{
    const RestoredCase& c = GetParam();
    const auto picture = SourceImage::fromData(c.file());
    ASSERT_TRUE(picture) << picture.error().message();
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    ASSERT_EQ(picture->frames.size(), 1u);
    for (const FormatProbe& probe : c.probes)
        EXPECT_EQ(picture->frames[0].pixels[size_t(probe.y * c.width + probe.x)], probe.colour)
            << probe.x << ", " << probe.y;
}

INSTANTIATE_TEST_SUITE_P(Files, RestoredFormat,
    testing::Values(RestoredCase { "RawPBM", [] { return samples::encoded(mono(40, 30), "PBM"); }, 40, 30, monoProbes },
        RestoredCase { "RawPGM",
            [] {
                return samples::encoded(
                    cornered(40, 30, QColor(90, 90, 90), QColor(200, 200, 200), QImage::Format_Grayscale8), "PGM");
            },
            40, 30, { { 0, 0, colour(200, 200, 200) }, { 39, 29, colour(90, 90, 90) } } },
        RestoredCase { "RawPPM",
            [] { return samples::encoded(cornered(40, 30, QColor(20, 90, 160), QColor(200, 40, 10)), "PPM"); }, 40,
            30, colourProbes },
        // Plain forms, a sample a number: black is 1 in a PBM.
        RestoredCase { "PlainPBM", [] { return crafted::portable("P1", 3, 2, "1 0 0\n0 0 1\n"); }, 3, 2,
            { { 0, 0, blackPixel }, { 1, 0, whitePixel }, { 2, 1, blackPixel } } },
        RestoredCase { "PlainPGM", [] { return crafted::portable("P2", 2, 2, "0 255\n128 7\n"); }, 2, 2,
            { { 0, 0, blackPixel }, { 1, 0, whitePixel }, { 0, 1, colour(128, 128, 128) } } },
        RestoredCase { "PlainPPM", [] { return crafted::portable("P3", 2, 1, "200 40 10 20 90 160\n"); }, 2, 1,
            { { 0, 0, colour(200, 40, 10) }, { 1, 0, colour(20, 90, 160) } } },
        RestoredCase { "XPM",
            [] { return samples::encoded(cornered(40, 30, QColor(20, 90, 160), QColor(200, 40, 10)), "XPM"); }, 40,
            30, colourProbes },
        RestoredCase { "XBM", [] { return samples::encoded(mono(40, 30), "XBM"); }, 40, 30, monoProbes },
        RestoredCase { "WBMP", [] { return samples::encoded(mono(40, 30), "WBMP"); }, 40, 30, monoProbes },
        RestoredCase { "ICNS",
            [] { return samples::encoded(cornered(64, 64, QColor(20, 90, 160), QColor(200, 40, 10)), "ICNS"); }, 64,
            64, { { 0, 0, colour(200, 40, 10) }, { 63, 63, colour(20, 90, 160) } } },
        // Two rows of two pixels, blue, green, red a pixel, the bottom row first.
        RestoredCase { "TGA",
            [] {
                return crafted::tga(2, 2, 2, 24, { 10, 40, 200, 10, 40, 200, 160, 90, 20, 160, 90, 20 });
            },
            2, 2, { { 0, 0, colour(20, 90, 160) }, { 1, 1, colour(200, 40, 10) } } },
        RestoredCase { "TGAWithAlpha",
            [] {
                return crafted::tga(2, 1, 2, 32, { 10, 40, 200, 255, 10, 40, 200, 0 });
            },
            2, 1, { { 0, 0, colour(200, 40, 10) }, { 1, 0, SourceColour::clear() } } }),
    [](const testing::TestParamInfo<RestoredCase>& info) { return std::string(info.param.name); });

namespace {

struct ShortCase {
    const char* name;
    const char* format; // as Qt names it
    std::function<Bytes(bool whole)> file; // with every byte the picture needs, or one less
    std::string limit; // the sentence for the file one byte short
    SourceImage::DecodeError refusal = SourceImage::DecodeError::shortData;
};

class FormatShortfall : public testing::TestWithParam<ShortCase> { };

std::string repeated(const std::string& piece, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Text of `count` samples, a digit and a space each, the last without its space.
std::string plainSamples(size_t count)
{
    std::string out = repeated("1 ", count);
    out.pop_back();
    return out;
}

std::string cut(std::string text, bool whole)
{
    if (!whole)
        text.pop_back();
    return text;
}

Bytes cut(Bytes bytes, bool whole)
{
    if (!whole)
        bytes.pop_back();
    return bytes;
}

std::string tooShort(const std::string& size, const std::string& limit, int needed)
{
    return "The file is too short for the picture of " + size + " pixels it declares: " + limit + ", "
        + std::to_string(needed) + " bytes for this one, and the file has " + std::to_string(needed - 1) + ".";
}

} // namespace

TEST_P(FormatShortfall, IsRefusedNamingTheLimit)
{
    const ShortCase& c = GetParam();
    EXPECT_FALSE(PictureCapacity::shortfall(c.format, c.file(true)));
    const Bytes file = c.file(false);
    const auto shortfall = PictureCapacity::shortfall(c.format, file);
    ASSERT_TRUE(shortfall);
    EXPECT_EQ(shortfall->message, c.limit);
    const auto picture = SourceImage::fromData(file);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error(), c.refusal);
    if (c.refusal == SourceImage::DecodeError::shortData) {
        EXPECT_EQ(picture.error().message(), c.limit);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FormatShortfall,
    testing::Values(
        ShortCase { "RawPBM", "pbm",
            [](bool whole) { return crafted::portable("P4", 9, 4, cut(std::string(8, '\x0F'), whole)); },
            tooShort("9 × 4", "a raw PBM holds exactly its pixels", 8) },
        ShortCase { "RawPGM", "pgm",
            [](bool whole) { return crafted::portable("P5", 5, 3, cut(std::string(15, 'a'), whole)); },
            tooShort("5 × 3", "a raw PGM holds exactly its pixels", 15) },
        ShortCase { "RawPGMOfTwoBytesASample", "pgm",
            [](bool whole) { return crafted::text("P5\n5 3\n65535\n" + cut(std::string(30, 'a'), whole)); },
            tooShort("5 × 3", "a raw PGM holds exactly its pixels", 30) },
        ShortCase { "RawPPM", "ppm",
            [](bool whole) { return crafted::portable("P6", 5, 3, cut(std::string(45, 'a'), whole)); },
            tooShort("5 × 3", "a raw PPM holds exactly its pixels", 45) },
        ShortCase { "PlainPBM", "pbm",
            [](bool whole) { return crafted::portable("P1", 3, 2, cut(plainSamples(6), whole)); },
            tooShort("3 × 2", "a plain PBM takes at least two characters a sample", 11) },
        ShortCase { "PlainPGM", "pgm",
            [](bool whole) { return crafted::portable("P2", 3, 2, cut(plainSamples(6), whole)); },
            tooShort("3 × 2", "a plain PGM takes at least two characters a sample", 11) },
        ShortCase { "PlainPPM", "ppm",
            [](bool whole) { return crafted::portable("P3", 2, 1, cut(plainSamples(6), whole)); },
            tooShort("2 × 1", "a plain PPM takes at least two characters a sample", 11) },
        // Qt does not take a WBMP one byte short for a WBMP at all.
        ShortCase { "WBMP", "wbmp", [](bool whole) { return crafted::wbmp(20, 3, cut(Bytes(9, 0xF0), whole)); },
            tooShort("20 × 3", "a WBMP holds exactly its pixels", 9), SourceImage::DecodeError::unreadable },
        // What follows an XPM's header numbers is counted: `",` and a line
        // end, the colour line, the quotes around the pixels, `};` and a line
        // end, 23 characters beside the 9 or 8 of the row.
        ShortCase { "XPM", "xpm", [](bool whole) { return crafted::xpm(4, 8, std::string(whole ? 9 : 8, 'a')); },
            tooShort("4 × 8", "an XPM takes at least a character a pixel", 32) },
        // An XBM's data from its first "0x", and the `};` and line end after it.
        ShortCase { "XBM", "xbm",
            [](bool whole) { return crafted::xbm(16, 4, repeated("0xff", 7) + (whole ? " " : "")); },
            tooShort("16 × 4", "an XBM takes at least four characters for every eight pixels of a row", 32) },
        ShortCase { "TGA", "tga", [](bool whole) { return crafted::tga(3, 2, 2, 24, cut(Bytes(18, 0), whole)); },
            tooShort("3 × 2", "an uncompressed TGA holds exactly its pixels", 18) },
        // Rows of 3 pixels of 32 bits; the last row's padding may be left out.
        ShortCase { "BMPWithMasks", "bmp",
            [](bool whole) { return crafted::maskedBMP(3, 2, cut(Bytes(24, 0x7F), whole)); },
            tooShort("3 × 2", "an uncompressed BMP holds exactly its rows", 24) }),
    [](const testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

namespace {

// A header spelt as some writer (or someone crafting a file) might, and the
// data of a picture of 16 × 2 as its format stores it.
struct SpellingCase {
    const char* name;
    const char* format; // Qt's name
    std::function<std::string(uint32_t width, uint32_t height)> header;
    std::string data;
};

void PrintTo(const SpellingCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeaderSpelling : public testing::TestWithParam<SpellingCase> { };

const std::string xbmData = "{0xa5,0x0f,0xf0,0x81};\n";
const std::string xpmData = std::string(16, 'a') + "\",\n\"" + std::string(16, 'a') + "\"};\n";

// The size Qt's reader of `format` finds in the file's header.
QSize sizeQtReads(const Bytes& file, const char* format)
{
    QByteArray data(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, format).size();
}

} // namespace

TEST_P(HeaderSpelling, IsHeldToTheSizeQtReads)
{
    // At 16 × 2 the picture reads, at the size Qt reads; declaring 16384 ×
    // 16384 over the same data it is refused, naming the size Qt would have
    // decoded, before any decoder reserves it.
    const SpellingCase& c = GetParam();
    const Bytes honest = crafted::text(c.header(16, 2) + c.data);
    ASSERT_EQ(sizeQtReads(honest, c.format), QSize(16, 2));
    const auto read = SourceImage::fromData(honest);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->width, 16);
    EXPECT_EQ(read->height, 2);

    const Bytes large = crafted::text(c.header(16384, 16384) + c.data);
    const QSize declared = sizeQtReads(large, c.format);
    ASSERT_TRUE(declared.isValid());
    const auto refused = SourceImage::fromData(large);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), SourceImage::DecodeError::shortData) << refused.error().message();
    EXPECT_EQ(refused.error().width, declared.width());
    EXPECT_EQ(refused.error().height, declared.height());
}

INSTANTIATE_TEST_SUITE_P(Files, HeaderSpelling,
    testing::Values(
        SpellingCase { "XBMAsWritten", "xbm",
            [](uint32_t w, uint32_t h) {
                return "#define p_width " + std::to_string(w) + "\n#define p_height " + std::to_string(h)
                    + "\nstatic unsigned char p_bits[] = ";
            },
            xbmData },
        SpellingCase { "XBMOfOtherNames", "xbm",
            [](uint32_t w, uint32_t h) {
                return "#define w " + std::to_string(w) + "\n#define h " + std::to_string(h) + "\n";
            },
            xbmData },
        // The names a comment gives before the definitions are nothing to the reader.
        SpellingCase { "XBMAfterADecoyComment", "xbm",
            [](uint32_t w, uint32_t h) {
                return "/* b_width 1 b_height 1 */\n#define b_width " + std::to_string(w) + "\n#define b_height "
                    + std::to_string(h) + "\n";
            },
            xbmData },
        SpellingCase { "XBMAfterOtherLines", "xbm",
            [](uint32_t w, uint32_t h) {
                return "// made by hand\nstatic int x;\n#define\tw\t+" + std::to_string(w) + " \r\n#define h 0"
                    + std::to_string(h) + "\r\n";
            },
            xbmData },
        // The hot spot's definition after the width is taken for the height.
        SpellingCase { "XBMOfAHotSpotFirst", "xbm",
            [](uint32_t w, uint32_t h) {
                return "#define p_width " + std::to_string(w) + "\n#define p_x_hot " + std::to_string(h)
                    + "\n#define p_height 9999\n";
            },
            xbmData },
        SpellingCase { "XPMOfASignedWidth", "xpm",
            [](uint32_t w, uint32_t h) {
                return "/* XPM */\nstatic char* p[] = {\n\"+" + std::to_string(w) + " " + std::to_string(h)
                    + " 1 1\",\n\"a c #FF8000\",\n\"";
            },
            xpmData },
        SpellingCase { "XPMOfAWidthThatWraps", "xpm",
            [](uint32_t w, uint32_t h) {
                return "/* XPM */\nstatic char* p[] = {\n\"" + std::to_string(uint64_t(w) + (uint64_t(1) << 32)) + " "
                    + std::to_string(h) + " 1 1\",\n\"a c #FF8000\",\n\"";
            },
            xpmData },
        SpellingCase { "PGMOfCommentsAndLeadingZeros", "pgm",
            [](uint32_t w, uint32_t h) {
                return "P5\n#a\n000" + std::to_string(w) + "#b\n\t" + std::to_string(h) + "\r255\n";
            },
            std::string(32, 'a') }),
    [](const testing::TestParamInfo<SpellingCase>& info) { return std::string(info.param.name); });

TEST(WholeGIF, ReadsWhatQtReads)
{
    // Pictures of one image covering the screen, as Qt reads them below the
    // frame limit: compressed and not, interlaced, with a transparent index,
    // and over a palette of 256 colours with a 64 × 64 pattern.
    const std::vector<std::array<uint8_t, 3>> many = [] {
        std::vector<std::array<uint8_t, 3>> colours;
        for (int i = 0; i < 256; ++i)
            colours.push_back({ uint8_t(i), uint8_t(255 - i), uint8_t(i * 7) });
        return colours;
    }();
    for (const bool compressed : { false, true })
        for (const bool interlaced : { false, true })
            for (const int transparent : { -1, 3 }) {
                samples::GIFFrame frame;
                for (int y = 0; y < 61; ++y)
                    for (int x = 0; x < 67; ++x)
                        frame.indices.push_back(uint8_t((x / 5 + y / 3 * 7 + x * y) % 256));
                frame.compressed = compressed;
                frame.interlaced = interlaced;
                frame.transparentIndex = transparent;
                frame.delayHundredths = 7;
                const Bytes file = samples::gif(67, 61, many, { frame });
                const auto ours = WholeGIF::decoded(file);
                const auto qt = SourceImage::fromDataThroughQt(file);
                ASSERT_TRUE(ours && qt);
                EXPECT_TRUE(*ours == *qt) << compressed << interlaced << transparent;
            }
    // A picture of several images, or one that leaves some of its screen, is Qt's.
    samples::GIFFrame dot;
    dot.indices = { 1 };
    dot.width = dot.height = 1;
    EXPECT_FALSE(WholeGIF::decoded(samples::gif(2, 2, many, { dot })));
}
