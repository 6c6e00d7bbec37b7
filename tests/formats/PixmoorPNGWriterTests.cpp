/*
 * Encodes pixel documents to PNG in memory, takes the files apart chunk by chunk and compares the
 * bytes with values worked out by hand. In the byte-level tests, write() encodes a document, finds
 * the IHDR, pmOR and IDAT chunks and decompresses the last two, so that the tests can index plain
 * payload and row bytes. A parameterised test then hands random documents to pngcheck and QImage,
 * so agreement there does not rest on the project's own reader. The remaining tests call the
 * encoder directly, to see its refusals or to collect its output through a callback with a chosen
 * IDAT allowance.
 */
#include "formats/png/PixmoorPNG.hpp"

#include "DocumentSamples.hpp"
#include "formats/palettes/PixmoorPalette.hpp"
#include "formats/screens/ScreenFile.hpp"
#include "formats/FormatsTestSupport.hpp"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace pixmoor;
using namespace pixmoor::samples;

namespace {

// One encoded file taken apart. payload is the decompressed part of pmOR that follows its two
// leading bytes, and rows is the decompressed IDAT stream, in which each row still starts with its
// filter byte.
struct WrittenPng {
    std::vector<uint8_t> png;
    std::vector<RawChunk> chunks;
    uint8_t format = 0;
    uint8_t modeCode = 0;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> rows;
    uint32_t width = 0, height = 0;
    uint8_t depth = 0;

    // Gives a pointer into chunks, null when the type is absent, so it must not outlive this
    // object. Calling it on the temporary from write() is fine within a single expression.
    const RawChunk* chunk(std::string_view type) const { return findChunk(chunks, type); }
    std::vector<std::string> types() const
    {
        std::vector<std::string> result;
        for (const auto& c : chunks)
            result.push_back(c.type);
        return result;
    }
};

// Throws on failure because fatal gtest assertions only work in functions returning void. An
// exception still fails the running test, before an absent chunk could be dereferenced.
WrittenPng write(const PixelDocument& document, const BrushModeSettings& options = {})
{
    auto png = PixmoorPNG::encode(document, options);
    if (!png)
        throw std::runtime_error("encode failed");
    WrittenPng w;
    w.png = *png;
    w.chunks = rawChunks(w.png);
    const RawChunk* ihdr = w.chunk("IHDR");
    const RawChunk* pm = w.chunk("pmOR");
    const RawChunk* idat = w.chunk("IDAT");
    if (!ihdr || !pm || !idat)
        throw std::runtime_error("missing chunk");
    // IHDR starts with width and height as four-byte big-endian numbers, with the bit depth in
    // byte 8.
    w.width = bigEndian(&ihdr->body[0]);
    w.height = bigEndian(&ihdr->body[4]);
    w.depth = ihdr->body[8];
    w.format = pm->body[0];
    w.modeCode = pm->body[1];
    // The format number and mode code stand uncompressed at the front of pmOR, so the compressed
    // stream begins at byte 2.
    w.payload = uncompressed(pm->body.data() + 2, pm->body.size() - 2);
    w.rows = uncompressed(idat->body.data(), idat->body.size());
    return w;
}

using pixmoor::support::be32;

PixelDocument withFrames(PixelDocument document, int frames)
{
    // Counts from 1 because a new document already has one frame: asking for 4 adds three.
    for (int i = 1; i < frames; ++i)
        document.addFrame(true);
    return document;
}

} // namespace

// The number is 2 for a single unnamed asset with one frame, 3 once there are several frames, and
// 4 once the asset has a name or there is more than one asset.
TEST(PixmoorPNGWriter, FormatNumberFollowsTheDocumentShape)
{
    PixelDocument single(TargetMode::next320);
    EXPECT_EQ(write(single).format, 2);

    PixelDocument animated = withFrames(PixelDocument(TargetMode::next320), 4);
    WrittenPng w = write(animated);
    EXPECT_EQ(w.format, 3);
    EXPECT_EQ(w.width, 4u * 320u);
    // Frame count, delay numerator and denominator, loop mode: 13 bytes.
    const std::vector<uint8_t> table(w.payload.begin(), w.payload.begin() + 13);
    EXPECT_EQ(table, (std::vector<uint8_t> { 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 10, 1 }));

    PixelDocument named(TargetMode::next320);
    named.renameAsset("Sprite");
    w = write(named);
    EXPECT_EQ(w.format, 4);
    const std::vector<uint8_t> head(w.payload.begin(), w.payload.begin() + 14);
    // Asset count 1, then the name's length 6, then its bytes without a terminator.
    EXPECT_EQ(head, (std::vector<uint8_t> { 0, 0, 0, 1, 0, 0, 0, 6, 'S', 'p', 'r', 'i', 't', 'e' }));

    PixelDocument two(TargetMode::next320);
    two.addAsset();
    // Going back to the first asset shows that the number depends on how many assets exist, not on
    // which one is selected.
    two.selectAsset(0);
    EXPECT_EQ(write(two).format, 4);
}

TEST(PixmoorPNGWriter, SpectrumScreenChunksAndPayload)
{
    std::mt19937 rng(7);
    PixelDocument document = PixelDocument::blank(TargetMode::spectrum, 256, 192, true);
    document.assets[0].frames[0] = randomFrame(TargetMode::spectrum, 256, 192, rng);
    BrushModeSettings options;
    options.reverse = true;

    WrittenPng w = write(document, options);
    EXPECT_EQ(w.types(), (std::vector<std::string> { "IHDR", "PLTE", "pmOR", "IDAT", "IEND" }));
    // 0, 0, 1, 0 is a width of 256 and the next four bytes a height of 192. Depth 4 and colour
    // type 3 mean palette indices packed two to a byte, and the three zeros are compression,
    // filter and interlace.
    EXPECT_EQ(w.chunk("IHDR")->body, (std::vector<uint8_t> { 0, 0, 1, 0, 0, 0, 0, 192, 4, 3, 0, 0, 0 }));
    EXPECT_EQ(w.format, 2);
    EXPECT_EQ(w.modeCode, 0);
    ASSERT_EQ(w.chunk("PLTE")->body.size(), 16u * 3u);
    EXPECT_EQ(w.chunk("PLTE")->body[3 * 9 + 0], 0); // bright blue
    EXPECT_EQ(w.chunk("PLTE")->body[3 * 9 + 2], 0xFF);
    EXPECT_EQ(w.chunk("PLTE")->body[3 * 2 + 0], 0xCD); // red

    // Exactly the .scr screen, an empty palette section, then the options.
    std::vector<uint8_t> expected = *ScreenFile::spectrum(document);
    // The palette section is led by a four-byte length, so an empty one is just four zero bytes.
    const auto none = be32(0);
    expected.insert(expected.end(), none.begin(), none.end());
    const std::string text = encodeCompact(options);
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(w.payload, expected);

    // 129 bytes a row: one filter byte and 256 / 2 packed pairs.
    ASSERT_EQ(w.rows.size(), 192u * 129u);
    const auto indices = document.colourIndices();
    for (size_t y = 0; y < 192; ++y) {
        // Filter type 0 leaves the samples as they are, which is why the loop below can compare
        // them without undoing a filter.
        ASSERT_EQ(w.rows[y * 129], 0) << y;
        for (size_t x = 0; x < 256; x += 2) {
            const uint8_t packed = w.rows[y * 129 + 1 + x / 2];
            // The left pixel of a pair sits in the high four bits: indices 2 and 9 give 0x29.
            ASSERT_EQ(packed >> 4, indices[y * 256 + x]);
            ASSERT_EQ(packed & 15, indices[y * 256 + x + 1]);
        }
    }
}

TEST(PixmoorPNGWriter, SpectrumWithULAPlus)
{
    PixelDocument document = PixelDocument::blank(TargetMode::spectrum, 256, 192, true);
    document.setULAPlus(PixelDocument::ulaPlusDefault());
    WrittenPng w = write(document);
    // 64 colours do not fit in four bits, so the depth rises to 8 and a row takes 1 + 256 bytes.
    EXPECT_EQ(w.depth, 8);
    EXPECT_EQ(w.chunk("PLTE")->body.size(), 64u * 3u);
    EXPECT_EQ(w.rows.size(), 192u * 257u);

    // The screen comes first: 6144 bitmap bytes and 768 attributes make 6912. The palette's length
    // follows there, and the palette itself four bytes later.
    const size_t at = 6912;
    const uint32_t length = bigEndian(&w.payload[at]);
    auto palette = PixmoorPalette::read(std::span(w.payload).subspan(at + 4, length));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->target, "ulaplus-g3r3b2");
    EXPECT_EQ(palette->colours.size(), 64u);
    EXPECT_EQ(palette->bits, PixmoorPalette::Bits::rgb333());
}

TEST(PixmoorPNGWriter, LinearAttributeForms)
{
    std::mt19937 rng(3);
    // timexHiColour keeps row order even at 256 × 192.
    PixelDocument timex = PixelDocument::blank(TargetMode::timexHiColour, 256, 192, true);
    timex.assets[0].frames[0] = randomFrame(TargetMode::timexHiColour, 256, 192, rng);
    WrittenPng w = write(timex);
    // 6144 bitmap bytes (256 / 8 × 192) and as many attributes. This must be fatal, since the
    // comparisons below index that far.
    ASSERT_GE(w.payload.size(), 12288u);
    const Frame& frame = timex.frame();
    for (size_t i = 0; i < 6144; ++i) {
        uint8_t byte = 0;
        // The leftmost pixel goes to bit 7, so a cell row with only its first and last pixels set
        // gives 0x81.
        for (size_t k = 0; k < 8; ++k)
            byte |= uint8_t((frame.pixels[i * 8 + k] ? 1 : 0) << (7 - k));
        ASSERT_EQ(w.payload[i], byte) << i;
    }
    EXPECT_TRUE(std::equal(frame.attributes.begin(), frame.attributes.end(), w.payload.begin() + 6144));

    // A spectrum asset of another size: 48 × 8 bitmap bytes, then 48 cells.
    PixelDocument small = PixelDocument::blank(TargetMode::spectrum, 64, 48, true);
    small.assets[0].frames[0] = randomFrame(TargetMode::spectrum, 64, 48, rng);
    w = write(small);
    // 384 bitmap bytes, 8 × 6 = 48 attribute cells, the four zero bytes of an empty palette
    // section, then the default options.
    ASSERT_EQ(w.payload.size(), 48u * 8u + 48u + 4u + encodeCompact({}).size());
    EXPECT_TRUE(std::equal(small.attributes().begin(), small.attributes().end(), w.payload.begin() + 384));
}

TEST(PixmoorPNGWriter, SheetOfBands)
{
    PixelDocument document = PixelDocument::blank(TargetMode::sprites8, 16, 16, true);
    document.renameAsset("Walk");
    // The fill has to come before the frames are added: addFrame(false) carries the pixels over,
    // and the check expects 9 across all four frames.
    document.frame().pixels.assign(256, 9);
    for (int i = 0; i < 3; ++i)
        document.addFrame(false);
    document.addAsset();
    // The asset just added is the selected one, so the resize and the fill below leave the first
    // asset alone.
    document.resizeAsset(32, 16);
    document.frame().pixels.assign(32 * 16, 5);
    // 16 × 16 × 4 frames beside 32 × 16 × 1 frame: 64 × 32, the second band padded.
    WrittenPng w = write(document);
    EXPECT_EQ(w.width, 64u);
    EXPECT_EQ(w.height, 32u);
    ASSERT_EQ(w.rows.size(), 32u * 65u);
    for (size_t y = 0; y < 32; ++y)
        for (size_t x = 0; x < 64; ++x) {
            const uint8_t expected = y < 16 ? 9 : (x < 32 ? 5 : 0);
            ASSERT_EQ(w.rows[y * 65 + 1 + x], expected) << x << "," << y;
        }
}

TEST(PixmoorPNGWriter, Sprites4Transparency)
{
    PixelDocument document(TargetMode::sprites4);
    document.setTransparentValue(3);
    WrittenPng w = write(document);
    const RawChunk* trns = w.chunk("tRNS");
    ASSERT_TRUE(trns);
    ASSERT_EQ(trns->body.size(), 256u);
    // The value is matched against the low four bits, so 3 clears entries 3, 19, 35 and so on,
    // once in each group of 16.
    for (size_t k = 0; k < 256; ++k)
        EXPECT_EQ(trns->body[k], (k % 16 == 3) ? 0 : 255) << k;
    // The payload opens with the transparent value here. Without one, as in the sprites8 case
    // below, that byte is 0.
    EXPECT_EQ(w.payload[0], 3);
    EXPECT_EQ(w.types(), (std::vector<std::string> { "IHDR", "sBIT", "PLTE", "tRNS", "pmOR", "IDAT", "IEND" }));
    // Three significant bits each for red, green and blue.
    EXPECT_EQ(w.chunk("sBIT")->body, (std::vector<uint8_t> { 3, 3, 3 }));

    PixelDocument sprites8(TargetMode::sprites8);
    sprites8.transparentValue.reset();
    w = write(sprites8);
    EXPECT_EQ(w.payload[0], 0);
    EXPECT_FALSE(w.chunk("tRNS"));
    sprites8.transparentIndex = 2; // set directly: the document refuses an index in this mode
    w = write(sprites8);
    // tRNS may stop after the last entry that is not opaque, because PNG readers treat the rest as
    // opaque. Index 2 therefore needs three bytes.
    EXPECT_EQ(w.chunk("tRNS")->body, (std::vector<uint8_t> { 255, 255, 0 }));
}

TEST(PixmoorPNGWriter, PixelAspect)
{
    PixelDocument next640(TargetMode::next640);
    next640.setHalfWidth(false);
    // pHYs holds pixels per unit across, pixels per unit down, and a unit byte whose 0 means that
    // only the ratio counts. 2 to 1 describes pixels half as wide as they are tall.
    EXPECT_EQ(write(next640).chunk("pHYs")->body, (std::vector<uint8_t> { 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
    next640.setHalfWidth(true);
    EXPECT_EQ(write(next640).chunk("pHYs")->body, (std::vector<uint8_t> { 0, 0, 0, 2, 0, 0, 0, 1, 0 }));
    PixelDocument hiRes(TargetMode::timexHiRes);
    EXPECT_EQ(write(hiRes).chunk("pHYs")->body, (std::vector<uint8_t> { 0, 0, 0, 2, 0, 0, 0, 1, 0 }));
    EXPECT_FALSE(write(PixelDocument(TargetMode::next320)).chunk("pHYs"));
}

TEST(PixmoorPNGWriter, OddWidthAtDepthFour)
{
    for (TargetMode mode : { TargetMode::next640, TargetMode::timexHiRes }) {
        PixelDocument document = PixelDocument::blank(mode, 5, 2, true);
        document.frame().pixels.assign(std::vector<uint8_t> { 1, 0, 1, 1, 1, 0, 1, 0, 0, 1 });
        WrittenPng w = write(document);
        EXPECT_EQ(w.depth, 4);
        // Five pixels take three bytes, the spare low nibble being zero. The first row 1, 0, 1, 1,
        // 1 packs to 0x10, 0x11, 0x10, and each row starts on a fresh byte after its filter byte.
        EXPECT_EQ(w.rows, (std::vector<uint8_t> { 0, 0x10, 0x11, 0x10, 0, 0x01, 0x00, 0x10 })) << mode.rawValue();
    }
}

TEST(PixmoorPNGWriter, RefusesWhatThePngCannotHoldOrTheReaderWouldRefuse)
{
    // 524288 frames of a 4096-pixel row (sharing one buffer): a sheet 2^31
    // pixels wide, one more than the header can say.
    PixelDocument wide = PixelDocument::blank(TargetMode::next320, 4096, 1, true);
    wide.asset().frames.resize(524288, wide.frame());
    using Limit = PixmoorPNG::EncodingError::Limit;
    EXPECT_EQ(PixmoorPNG::encode(wide, {}).error(),
        PixmoorPNG::EncodingError::tooLarge(Limit::sheetSide, uint64_t(PixmoorPNG::maxSheetSide)));
    wide.asset().frames.resize(524287);
    // One frame fewer gives 524287 × 4096 = 2^31 - 4096, the widest sheet of whole 4096-pixel
    // frames that fits. Only the width is computed here; nothing is encoded.
    EXPECT_EQ(PixmoorPNG::sheetWidth(wide), PixmoorPNG::maxSheetSide - 4095);

    // A name longer than the private data's allowance for a one-pixel sheet.
    PixelDocument named = PixelDocument::blank(TargetMode::next320, 1, 1, true);
    named.renameAsset(std::string(PixmoorPNG::basePayloadLimit, 'n'));
    EXPECT_EQ(PixmoorPNG::encode(named, {}).error(),
        PixmoorPNG::EncodingError::tooLarge(
            Limit::privateData, PixmoorPNG::payloadLimit(TargetMode::next320, 1, 1, PixmoorPNG::defaultDocumentLimit)));
    // Half the length passes the writer, and decoding the result shows that the reader accepts it
    // as well.
    named.renameAsset(std::string(PixmoorPNG::basePayloadLimit / 2, 'n'));
    auto png = PixmoorPNG::encode(named, {});
    ASSERT_TRUE(png);
    EXPECT_TRUE(PixmoorPNG::decode(*png));
}

TEST(PixmoorPNGWriter, RefusesTheLegacyLayer2Mode)
{
    auto result = PixmoorPNG::encode(PixelDocument(TargetMode::nextLayer2), {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PixmoorPNG::EncodingError::unsupportedMode(TargetMode::nextLayer2));
    // Makes sure that comparing errors also compares the mode, without which the check above would
    // prove little.
    EXPECT_FALSE(result.error() == PixmoorPNG::EncodingError::unsupportedMode(TargetMode::spectrum));
}

namespace {

// Every document the writer produces is a PNG that independent decoders read
// back to the sheet's indices and the palette. The files for pngcheck go to
// `folder`.
void checkWithIndependentDecoders(TargetMode mode, const std::filesystem::path& folder)
{
    // A fixed seed for each mode makes a failing round repeat on the next run.
    std::mt19937 rng(1000 + mode.value());
    for (int round = 0; round < 6; ++round) {
        const PixelDocument document = randomDocument(mode, rng);
        const WrittenPng w = write(document, randomOptions(rng));

        const auto path = folder / ("sample" + std::to_string(round) + ".png");
        {
            // The inner scope closes the stream, which flushes the file to disk before pngcheck
            // opens it.
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(w.png.data()), std::streamsize(w.png.size()));
        }
        // Needs a POSIX shell and pngcheck on the path: if the tool is not installed, the status
        // is non-zero and the check fails. The quotes keep a folder name with spaces in one piece.
        const std::string command = "pngcheck -q '" + path.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "pngcheck refused " << path;

        QImage image = QImage::fromData(w.png.data(), int(w.png.size()), "PNG");
        // A fatal failure leaves only this helper. The remaining rounds are skipped, but the
        // caller still goes on to check that the folder was removed.
        ASSERT_FALSE(image.isNull());
        // An indexed image keeps the raw palette indices, so a wrong index shows up even where two
        // entries have the same colour.
        ASSERT_EQ(image.format(), QImage::Format_Indexed8);
        ASSERT_EQ(image.width(), PixmoorPNG::sheetWidth(document));
        ASSERT_EQ(image.height(), PixmoorPNG::sheetHeight(document));

        // Palette: rgb(k) of every entry; alpha by the transparency rule.
        const auto table = image.colorTable();
        ASSERT_EQ(table.size(), PixmoorPNG::paletteEntryCount(document));
        for (int k = 0; k < table.size(); ++k) {
            const auto rgb = document.rgb(uint8_t(k));
            EXPECT_EQ(qRed(table[k]), rgb[0]);
            EXPECT_EQ(qGreen(table[k]), rgb[1]);
            EXPECT_EQ(qBlue(table[k]), rgb[2]);
            bool clear = false;
            // The value takes precedence over the index. In modes that store nibbles it clears
            // each entry with the same low four bits; an index clears exactly one entry.
            if (document.transparentValue)
                clear = (mode.storesNibbles() ? (k & 15) : k) == *document.transparentValue;
            else if (document.transparentIndex)
                clear = k == *document.transparentIndex;
            EXPECT_EQ(qAlpha(table[k]), clear ? 0 : 255) << k;
        }

        // Sheet: each asset a band, its frames side by side, zeros beyond.
        PixelDocument view = document;
        int64_t top = 0;
        for (size_t a = 0; a < document.assets.size(); ++a) {
            view.selectAsset(int64_t(a));
            const Asset& asset = document.assets[a];
            for (int64_t y = 0; y < asset.height; ++y)
                for (int64_t x = 0; x < image.width(); ++x) {
                    // With frames 16 wide, x = 37 falls in frame 2 at column 5. Past the last
                    // frame the expected index stays 0.
                    const int64_t f = x / asset.width;
                    uint8_t expected = 0;
                    if (f < int64_t(asset.frames.size()))
                        expected
                            = view.colourIndices(asset.frames[size_t(f)])[size_t(y * asset.width + x % asset.width)];
                    ASSERT_EQ(image.pixelIndex(int(x), int(top + y)), expected)
                        << mode.rawValue() << " asset " << a << " at " << x << "," << y;
                }
            top += asset.height;
        }
    }
}

} // namespace

class PixmoorPNGWriterEveryMode : public testing::TestWithParam<TargetMode> { };

TEST_P(PixmoorPNGWriterEveryMode, IndependentDecodersAgree)
{
    // A fresh folder for this run, removed with everything in it afterwards.
    std::filesystem::path used;
    {
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        // Kept outside the inner scope, because the folder is deleted when scratch is destroyed
        // and its absence is checked afterwards.
        used = scratch.path().toStdString();
        EXPECT_TRUE(std::filesystem::is_empty(used));
        checkWithIndependentDecoders(GetParam(), used);
    }
    EXPECT_FALSE(std::filesystem::exists(used)) << "left behind: " << used;
}

// The raw value becomes part of the test's name, so it must be unique and contain only letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Modes, PixmoorPNGWriterEveryMode, testing::ValuesIn(writableModes()),
    [](const testing::TestParamInfo<TargetMode>& info) { return std::string(info.param.rawValue()); });

TEST(PixmoorPNGWriter, ImageDataIsOneChunkUnlessItPassesTheAllowance)
{
    // A noisy 1024 × 1024 frame compresses to about a MiB: one IDAT holds the
    // whole stream under the save's allowance; under a small allowance the
    // stream is split into chunks of exactly that size but the last, and both
    // files read back to the same document.
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 1024, 1024, true);
    std::mt19937 rng(17);
    uint8_t* pixels = document.frame().pixels.mutableData();
    // Noise is essential: a plain image would shrink below the small allowance and never be split.
    for (size_t i = 0; i < size_t(1024) * 1024; ++i)
        pixels[i] = uint8_t(rng());
    // Encodes through the callback form and appends each span it receives, so the result does not
    // depend on how the output is divided between calls.
    const auto fileWith = [&](uint64_t allowance) {
        std::vector<uint8_t> out;
        const auto written = PixmoorPNG::encode(
            document, {},
            [&](std::span<const uint8_t> bytes) {
                out.insert(out.end(), bytes.begin(), bytes.end());
                return true;
            },
            PixmoorPNG::defaultDocumentLimit, allowance);
        // Not a fatal assertion, since this lambda returns a value.
        EXPECT_TRUE(written);
        return out;
    };
    const auto imageChunks = [](const std::vector<uint8_t>& png) {
        std::vector<size_t> sizes;
        for (const auto& chunk : rawChunks(png))
            if (chunk.type == "IDAT")
                sizes.push_back(chunk.body.size());
        return sizes;
    };

    const auto whole = fileWith(PixmoorPNG::defaultImageAllowance);
    const auto wholeChunks = imageChunks(whole);
    ASSERT_EQ(wholeChunks.size(), 1u);
    // Noise does not compress, so 1024 rows of 1 + 1024 bytes stay above 1 MiB.
    EXPECT_GT(wholeChunks[0], size_t(1) << 20);

    constexpr uint64_t small = 300000;
    const auto split = fileWith(small);
    const auto splitChunks = imageChunks(split);
    // Division rounded up: a stream of 1,050,000 bytes would need four chunks, three of 300,000
    // and one of 150,000.
    ASSERT_EQ(splitChunks.size(), (wholeChunks[0] + small - 1) / small);
    // Writing c + 1 on the left avoids subtracting from an unsigned size, and leaves out the last
    // chunk, which may be shorter.
    for (size_t c = 0; c + 1 < splitChunks.size(); ++c)
        EXPECT_EQ(splitChunks[c], small);
    const auto a = PixmoorPNG::decode(whole), b = PixmoorPNG::decode(split);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->document, document);
    EXPECT_EQ(b->document, document);
}
