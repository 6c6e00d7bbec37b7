#include "formats/png/PixmoorPNG.hpp"

#include "DocumentSamples.hpp"
#include "FixedSequence.hpp"
#include "Sanitizers.hpp"
#include "formats/HostileFiles.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"
#include "formats/palettes/PixmoorPalette.hpp"
#include "formats/FormatsTestSupport.hpp"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include <unistd.h>

using namespace pixmoor;
using namespace pixmoor::samples;
using PixmoorPNG::DecodingError;

namespace pixmoor::PixmoorPNG {
void PrintTo(const DecodingError& error, std::ostream* os)
{
    *os << error.description();
}
} // namespace pixmoor::PixmoorPNG

namespace {

std::vector<uint8_t> encoded(const PixelDocument& document, const BrushModeSettings& options = {})
{
    auto png = PixmoorPNG::encode(document, options);
    if (!png)
        throw std::runtime_error("encode failed");
    return *png;
}

std::vector<uint8_t> deflate(std::span<const uint8_t> bytes)
{
    return *PixmoorPNG::deflated(bytes);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

using pixmoor::support::be32;

// A written file taken apart for editing: its chunks, the inflated private
// payload and the inflated raw image rows. rebuilt() puts it back together
// with fresh zlib streams and CRCs.
struct Parts {
    std::vector<RawChunk> chunks;
    uint8_t format = 0;
    uint8_t modeCode = 0;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> rows;

    explicit Parts(const std::vector<uint8_t>& png)
        : chunks(rawChunks(png))
    {
        const RawChunk& pm = chunk("pmOR");
        format = pm.body[0];
        modeCode = pm.body[1];
        payload = uncompressed(pm.body.data() + 2, pm.body.size() - 2);
        const RawChunk& idat = chunk("IDAT");
        rows = uncompressed(idat.body.data(), idat.body.size());
    }
    RawChunk& chunk(std::string_view type)
    {
        for (auto& c : chunks)
            if (c.type == type)
                return c;
        throw std::runtime_error("no chunk " + std::string(type));
    }
    void remove(std::string_view type)
    {
        std::erase_if(chunks, [&](const RawChunk& c) { return c.type == type; });
    }
    void setSize(uint32_t width, uint32_t height)
    {
        put32(chunk("IHDR").body, 0, width);
        put32(chunk("IHDR").body, 4, height);
    }
    std::vector<uint8_t> rebuilt()
    {
        for (auto& c : chunks) {
            if (c.type == "pmOR") {
                c.body = { format, modeCode };
                const auto packed = deflate(payload);
                c.body.insert(c.body.end(), packed.begin(), packed.end());
            } else if (c.type == "IDAT") {
                c.body = deflate(rows);
            }
        }
        return assemble(chunks);
    }
};

std::vector<uint8_t> edited(const std::vector<uint8_t>& png, const std::function<void(Parts&)>& edit)
{
    Parts parts(png);
    edit(parts);
    return parts.rebuilt();
}

// The document as the reader gives it back: asset 0 and every frame 0 current,
// half width only in next640, a lone one-frame "Asset 1" with the standard
// timing. (A transparent index cannot be set in the pattern modes, whose
// tRNS holds the transparent value, so the round trip keeps it everywhere.)
PixelDocument afterRoundTrip(PixelDocument document)
{
    const TargetMode mode = document.mode();
    for (Asset& asset : document.assets)
        asset.currentFrame = 0;
    document.selectAsset(0);
    if (mode != TargetMode::next640)
        document.format.halfWidth = true;
    if (document.assets.size() == 1 && document.assets[0].name == "Asset 1" && document.assets[0].frames.size() == 1) {
        document.assets[0].frameDelay = FrameDelay::standard();
        document.assets[0].loopMode = LoopMode::loop;
    }
    return document;
}

// Peak resident memory growth (KiB) while `work` runs; no value where the
// kernel does not let the peak be reset.
std::optional<int64_t> peakGrowthKiB(const std::function<void()>& work)
{
    const auto bytes = hostile::residentGrowth(work);
    if (!bytes)
        return std::nullopt;
    return int64_t(*bytes / 1024);
}

// A stream that hands out at most `piece` bytes a read, as an archive entry
// being inflated may.
class ChoppedStream final : public ByteStream {
public:
    ChoppedStream(std::span<const uint8_t> bytes, size_t piece)
        : m_inner(bytes)
        , m_piece(piece)
    {
    }
    size_t read(std::span<uint8_t> out) override { return m_inner.read(out.first(std::min(out.size(), m_piece))); }

private:
    SpanStream m_inner;
    size_t m_piece;
};

// The streamed reader's answer for the bytes handed out `piece` at a time,
// with their size known to it or not.
std::expected<PixmoorPNG::Decoded, DecodingError> streamed(std::span<const uint8_t> bytes, size_t piece,
    bool sizeKnown, PixmoorPNG::Extent extent = PixmoorPNG::Extent::document,
    uint64_t limit = PixmoorPNG::defaultDocumentLimit)
{
    ChoppedStream in(bytes, piece);
    PixmoorPNG::DocumentReader reader(in, limit, sizeKnown ? bytes.size() : UINT64_MAX);
    return reader.document(extent);
}

// The ways of streaming every file is read in beside decode().
struct StreamShape {
    size_t piece;
    bool sizeKnown;
};
constexpr StreamShape streamShapes[] = { { 1, false }, { 3, true }, { 4096, false }, { SIZE_MAX, true } };

// Each streamed read of `bytes` gives what decode() gives, every failure included.
void expectStreamedAsDecoded(const std::vector<uint8_t>& bytes, PixmoorPNG::Extent extent = PixmoorPNG::Extent::document,
    uint64_t limit = PixmoorPNG::defaultDocumentLimit)
{
    const auto decoded = PixmoorPNG::decode(bytes, limit, extent);
    for (const StreamShape& shape : streamShapes) {
        const auto read = streamed(bytes, shape.piece, shape.sizeKnown, extent, limit);
        ASSERT_EQ(read.has_value(), decoded.has_value())
            << "pieces of " << shape.piece << ": " << (read ? decoded.error() : read.error()).description();
        if (decoded) {
            EXPECT_EQ(read->document, decoded->document) << "pieces of " << shape.piece;
            EXPECT_EQ(read->options, decoded->options);
            EXPECT_EQ(read->assets, decoded->assets);
        } else {
            EXPECT_EQ(read.error(), decoded.error()) << "pieces of " << shape.piece;
        }
    }
}

} // namespace

// ---- Round trip -----------------------------------------------------------------

class PixmoorPNGRoundTrip : public testing::TestWithParam<TargetMode> { };

TEST_P(PixmoorPNGRoundTrip, RandomDocumentsComeBackWhole)
{
    const TargetMode mode = GetParam();
    std::mt19937 rng(77 + mode.value());
    for (int round = 0; round < 12; ++round) {
        const PixelDocument document = randomDocument(mode, rng, round % 3 == 0 ? 1 : 4);
        const BrushModeSettings options = randomOptions(rng);
        auto decoded = PixmoorPNG::decode(encoded(document, options));
        ASSERT_TRUE(decoded) << decoded.error().description();
        EXPECT_TRUE(decoded->document.isValid());
        const PixelDocument expected = afterRoundTrip(document);
        ASSERT_EQ(decoded->document.assets.size(), expected.assets.size());
        for (size_t a = 0; a < expected.assets.size(); ++a)
            ASSERT_EQ(decoded->document.assets[a], expected.assets[a]) << "asset " << a << " of round " << round;
        EXPECT_EQ(decoded->document, expected) << "round " << round;
        EXPECT_EQ(decoded->options, options);
        if (round < 4)
            expectStreamedAsDecoded(encoded(document, options));
    }
}

TEST_P(PixmoorPNGRoundTrip, ShorterExtentsGiveTheFirstAssetOrFrameOfTheWhole)
{
    // The first asset, or its first frame, exactly as the whole document has
    // them, every asset listed as the whole document holds it, and the image
    // data past them never inflated: a damaged stream after the first band
    // goes unnoticed.
    const TargetMode mode = GetParam();
    std::mt19937 rng(41 + mode.value());
    for (int round = 0; round < 6; ++round) {
        PixelDocument document = randomDocument(mode, rng, 4);
        if (document.assets.size() == 1)
            document.addAsset();
        const auto png = encoded(document, {});
        const auto whole = PixmoorPNG::decode(png);
        ASSERT_TRUE(whole) << whole.error().description();
        ASSERT_EQ(whole->assets.size(), whole->document.assets.size());
        for (size_t a = 0; a < whole->assets.size(); ++a) {
            const Asset& asset = whole->document.assets[a];
            EXPECT_EQ(whole->assets[a],
                (PixmoorPNG::AssetLayout { asset.name, asset.width, asset.height, int64_t(asset.frames.size()),
                    asset.frameDelay, asset.loopMode }));
        }

        const auto damaged = edited(png, [&](Parts& parts) {
            // The first band's rows stay; a row of unknown filter type follows.
            const int64_t sheetWidth = PixmoorPNG::sheetWidth(document);
            const int64_t rowBytes = 1 + (PixmoorPNG::bitDepth(document) == 8 ? sheetWidth : (sheetWidth + 1) / 2);
            parts.rows.resize(size_t(rowBytes * document.assets[0].height));
            parts.rows.resize(parts.rows.size() + size_t(rowBytes), 0xEE);
        });
        const auto refused = PixmoorPNG::decode(damaged);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), DecodingError::damagedChunk("IDAT"));

        PixelDocument firstAsset = whole->document;
        firstAsset.assets.resize(1);
        PixelDocument firstFrame = firstAsset;
        firstFrame.asset().frames.resize(1);
        const std::pair<PixmoorPNG::Extent, const PixelDocument*> extents[] {
            { PixmoorPNG::Extent::firstAsset, &firstAsset }, { PixmoorPNG::Extent::firstFrame, &firstFrame }
        };
        for (const auto& [extent, expected] : extents) {
            for (const auto* file : { &png, &damaged }) {
                const auto part = PixmoorPNG::decode(*file, PixmoorPNG::defaultDocumentLimit, extent);
                ASSERT_TRUE(part) << part.error().description();
                EXPECT_EQ(part->document, *expected) << "round " << round;
                EXPECT_EQ(part->assets, whole->assets);
                EXPECT_EQ(part->options, whole->options);
                expectStreamedAsDecoded(*file, extent);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PixmoorPNGRoundTrip, testing::ValuesIn(writableModes()),
    [](const testing::TestParamInfo<TargetMode>& info) { return std::string(info.param.rawValue()); });

TEST_P(PixmoorPNGRoundTrip, RepeatedFramesShareOneBufferWhenRead)
{
    // Frames A A B B A, where B differs from A in its last pixel only: each
    // repeat of the frame before it comes back sharing that frame's buffers.
    const TargetMode mode = GetParam();
    std::mt19937 rng(5 + mode.value());
    const int64_t width = widthStep(mode) * 4, height = heightStep(mode) * 3;
    const Frame a = randomFrame(mode, width, height, rng);
    Frame b = a;
    uint8_t& last = b.pixels.mutableData()[width * height - 1];
    last = last == 0 ? 1 : 0;
    PixelDocument document = PixelDocument::blank(mode, width, height, true);
    document.asset().frames = { a, a, b, b, a };
    ASSERT_TRUE(document.isValid());

    auto decoded = PixmoorPNG::decode(encoded(document));
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(decoded->document, afterRoundTrip(document));
    const auto& frames = decoded->document.asset().frames;
    EXPECT_TRUE(frames[0].pixels.sharesStorageWith(frames[1].pixels));
    EXPECT_TRUE(frames[2].pixels.sharesStorageWith(frames[3].pixels));
    EXPECT_FALSE(frames[1].pixels.sharesStorageWith(frames[2].pixels));
    EXPECT_TRUE(frames[0].attributes.sharesStorageWith(frames[1].attributes));
    // Writing one shared frame leaves the other as it was.
    PixelDocument edited = decoded->document;
    edited.asset().frames[1].pixels.set(0, uint8_t(frames[1].pixels[0] == 0 ? 1 : 0));
    EXPECT_EQ(decoded->document.asset().frames[0], a);
}

TEST_P(PixmoorPNGRoundTrip, FramesThatLeaveOthersPartWayKeepTheRowsTheyShared)
{
    // Frame 1 leaves frame 0 at its second row, frame 2 leaves frame 1 at its
    // third, frame 3 leaves frame 0 at its last and frame 4 repeats frame 3:
    // each comes back whole, with the rows it had in common with the frame it
    // left, and the repeat shares its buffers.
    const TargetMode mode = GetParam();
    std::mt19937 rng(17 + mode.value());
    const int64_t width = widthStep(mode) * 2, height = heightStep(mode) * 4;
    const Frame a = randomFrame(mode, width, height, rng);
    auto leaving = [&](const Frame& from, int64_t row) {
        Frame frame = from;
        uint8_t& pixel = frame.pixels.mutableData()[size_t(row * width + width / 2)];
        pixel = pixel == 0 ? 1 : 0;
        return frame;
    };
    const Frame b = leaving(a, 1);
    const Frame c = leaving(b, 2);
    const Frame d = leaving(a, height - 1);
    PixelDocument document = PixelDocument::blank(mode, width, height, true);
    document.asset().frames = { a, b, c, d, d };
    ASSERT_TRUE(document.isValid());

    const auto png = encoded(document);
    auto decoded = PixmoorPNG::decode(png);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(decoded->document, afterRoundTrip(document));
    const auto& frames = decoded->document.asset().frames;
    EXPECT_TRUE(frames[3].pixels.sharesStorageWith(frames[4].pixels));
    EXPECT_FALSE(frames[2].pixels.sharesStorageWith(frames[1].pixels));
    expectStreamedAsDecoded(png, PixmoorPNG::Extent::document);
}

TEST(PixmoorPNGReader, DeclaredDocumentSizeIsCheckedBeforeTheImageData)
{
    // Two assets of several frames: the limit is checked from the headers
    // alone, and is exactly what documentBytes counts once read.
    std::mt19937 rng(11);
    PixelDocument document = PixelDocument::blank(TargetMode::spectrum, 64, 48, true);
    document.asset().frames = { randomFrame(TargetMode::spectrum, 64, 48, rng),
        randomFrame(TargetMode::spectrum, 64, 48, rng), randomFrame(TargetMode::spectrum, 64, 48, rng) };
    document.addAsset(); // one blank frame of the same size
    const uint64_t bytes = PixmoorPNG::documentBytes(document);
    EXPECT_EQ(bytes, PixmoorPNG::documentAllowance + 4 * PixmoorPNG::frameBytes(TargetMode::spectrum, 64, 48));
    EXPECT_EQ(PixmoorPNG::frameBytes(TargetMode::spectrum, 64, 48), 64 * 48 + 48 + PixmoorPNG::frameAllowance);
    EXPECT_EQ(PixmoorPNG::frameBytes(TargetMode::next320, 10, 10), 100 + 768 + PixmoorPNG::frameAllowance);

    auto png = encoded(document);
    ASSERT_TRUE(PixmoorPNG::decode(png, bytes));
    EXPECT_EQ(PixmoorPNG::decode(png, bytes - 1).error(), DecodingError::tooLarge(bytes - 1));
    EXPECT_FALSE(DecodingError::tooLarge(bytes - 1).description().empty());

    // Refused from the headers: a damaged image stream behind them is never reached.
    auto chunks = rawChunks(png);
    for (auto& chunk : chunks)
        if (chunk.type == "IDAT")
            chunk.body.assign(8, 0);
    const auto damaged = assemble(chunks);
    EXPECT_EQ(PixmoorPNG::decode(damaged, bytes - 1).error(), DecodingError::tooLarge(bytes - 1));
    EXPECT_EQ(PixmoorPNG::decode(damaged, bytes).error(), DecodingError::damagedChunk("IDAT"));
}

TEST(PixmoorPNGReader, LargeDocumentsReopen)
{
    // Four 4096 × 4096 timexHiColour frames carry 16 MiB of bitmap and cells,
    // so with the palette section and options the private data is larger than
    // its base limit; the limit grows with the sheet so that everything the
    // writer produces reopens.
    PixelDocument document = PixelDocument::blank(TargetMode::timexHiColour, 4096, 4096, true);
    document.frame().pixels.set(4096 * 7 + 9, 1);
    document.frame().attributes.set(12345, 0x56);
    for (int i = 0; i < 3; ++i)
        document.addFrame(i % 2 == 0);
    auto png = encoded(document);
    const auto chunks = rawChunks(png);
    const auto& body = findChunk(chunks, "pmOR")->body;
    ASSERT_GT(uncompressed(body.data() + 2, body.size() - 2).size(), PixmoorPNG::basePayloadLimit);
    auto decoded = PixmoorPNG::decode(png);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(decoded->document, afterRoundTrip(document));
}

TEST(PixmoorPNGReader, NamesAreKeptOrReplacedLikeRenaming)
{
    PixelDocument document(TargetMode::next320);
    document.renameAsset("Asset 3");
    document.addAsset();
    document.renameAsset("Asset 2");
    document.addAsset();
    document.renameAsset("Xxxxxxx");
    auto png = edited(encoded(document), [](Parts& parts) {
        // The third name becomes white space only: renaming to it changes
        // nothing, so the asset keeps the free name it was made with.
        const size_t third = 4 + 2 * (4 + 7 + 21);
        for (size_t i = 0; i < 7; ++i)
            parts.payload[third + 4 + i] = i % 2 ? ' ' : '\n';
    });
    auto decoded = PixmoorPNG::decode(png);
    ASSERT_TRUE(decoded) << decoded.error().description();
    std::vector<std::string> names;
    for (const Asset& asset : decoded->document.assets)
        names.push_back(asset.name);
    EXPECT_EQ(names, (std::vector<std::string> { "Asset 3", "Asset 2", "Asset 1" }));
}

// ---- Errors, in the order they are checked ----------------------------------------

struct ErrorCase {
    std::string name;
    std::function<std::vector<uint8_t>()> file;
    DecodingError error;
    std::string text;
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c)
{
    return os << c.name;
}

namespace {

std::vector<uint8_t> spectrumFile()
{
    std::mt19937 rng(11);
    PixelDocument document = PixelDocument::blank(TargetMode::spectrum, 256, 192, true);
    document.assets[0].frames[0] = randomFrame(TargetMode::spectrum, 256, 192, rng);
    return encoded(document);
}

std::vector<uint8_t> spritesFile(TargetMode mode)
{
    std::mt19937 rng(12);
    PixelDocument document = randomDocument(mode, rng, 1);
    document.assets.resize(1);
    document.selectAsset(0);
    document.renameAsset("Sprite");
    return encoded(document);
}

std::vector<uint8_t> qtImage(QImage image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return { bytes.begin(), bytes.end() };
}

// Byte offset of the first chunk of the type in a file.
size_t chunkOffset(const std::vector<uint8_t>& png, std::string_view type)
{
    size_t p = 8;
    while (p + 12 <= png.size()) {
        if (std::string_view(reinterpret_cast<const char*>(&png[p + 4]), 4) == type)
            return p;
        p += 12 + bigEndian(&png[p]);
    }
    throw std::runtime_error("no chunk");
}

const std::string pm = "pmOR";

std::vector<ErrorCase> errorCases()
{
    using E = DecodingError;
    return {
        { "Empty", [] { return std::vector<uint8_t> {}; }, E::notPNG(), "The file is not a PNG." },
        { "WrongSignature",
            [] {
                auto f = spectrumFile();
                f[1] = 'Q';
                return f;
            },
            E::notPNG(), "The file is not a PNG." },
        { "CutAfterAChunk",
            [] {
                auto f = spectrumFile();
                f.resize(chunkOffset(f, "IDAT"));
                return f;
            },
            E::missingChunk("IEND"), "The file has no IEND chunk." },
        { "CutInsideAChunk",
            [] {
                auto f = spectrumFile();
                f.resize(chunkOffset(f, "IDAT") + 40);
                return f;
            },
            E::damagedChunk("final"), "The file's final chunk is damaged." },
        { "CutInsideTheLastCRC",
            [] {
                auto f = spectrumFile();
                f.resize(f.size() - 2);
                return f;
            },
            E::missingChunk("IEND"), "The file has no IEND chunk." },
        { "CutThreeBytesIntoABody",
            [] {
                auto f = spectrumFile();
                f.resize(chunkOffset(f, "IDAT") + 11);
                return f;
            },
            E::missingChunk("IEND"), "The file has no IEND chunk." },
        { "CutInsideAHeader",
            [] {
                auto f = spectrumFile();
                f.resize(chunkOffset(f, "IDAT") + 5);
                return f;
            },
            E::missingChunk("IEND"), "The file has no IEND chunk." },
        { "FlippedBitInPrivateChunk",
            [] {
                auto f = spectrumFile();
                f[chunkOffset(f, pm) + 20] ^= 0x10;
                return f;
            },
            E::damagedChunk(pm), "The file's pmOR chunk is damaged." },
        { "FlippedIENDChecksum",
            [] {
                auto f = spectrumFile();
                f.back() ^= 1;
                return f;
            },
            E::damagedChunk("IEND"), "The file's IEND chunk is damaged." },
        { "NoIHDR", [] { return edited(spectrumFile(), [](Parts& p) { p.remove("IHDR"); }); }, E::missingChunk("IHDR"),
            "The file has no IHDR chunk." },
        { "ShortIHDR", [] { return edited(spectrumFile(), [](Parts& p) { p.chunk("IHDR").body.pop_back(); }); },
            E::missingChunk("IHDR"), "The file has no IHDR chunk." },
        { "Truecolour", [] { return qtImage(QImage(8, 8, QImage::Format_RGB32)); }, E::unsupportedFormat(),
            "The image is not a Pixmoor indexed-colour image." },
        { "BitDepth2", [] { return edited(spectrumFile(), [](Parts& p) { p.chunk("IHDR").body[8] = 2; }); },
            E::unsupportedFormat(), "The image is not a Pixmoor indexed-colour image." },
        { "FilterMethod1", [] { return edited(spectrumFile(), [](Parts& p) { p.chunk("IHDR").body[11] = 1; }); },
            E::unsupportedFormat(), "The image is not a Pixmoor indexed-colour image." },
        { "Interlaced", [] { return edited(spectrumFile(), [](Parts& p) { p.chunk("IHDR").body[12] = 1; }); },
            E::interlaced(), "Interlaced PNG files are not supported." },
        { "PlainIndexedPNG",
            [] {
                QImage image(8, 8, QImage::Format_Indexed8);
                QList<QRgb> colours;
                for (int i = 0; i < 256; ++i)
                    colours.push_back(qRgb(i, 255 - i, i / 2));
                image.setColorTable(colours);
                for (int i = 0; i < 64; ++i)
                    image.setPixel(i % 8, i / 8, uint(i * 3));
                return qtImage(image);
            },
            E::noPixmoorData(), "The file was not saved by Pixmoor." },
        { "PrivateChunkOfOneByte",
            [] {
                Parts p(spectrumFile());
                p.chunk(pm).body = { 2 };
                return assemble(p.chunks);
            },
            E::damagedChunk(pm), "The file's pmOR chunk is damaged." },
        { "FormatFive", [] { return edited(spectrumFile(), [](Parts& p) { p.format = 5; }); }, E::newerVersion(5),
            "The file was saved by a newer Pixmoor (format 5)." },
        { "PayloadNotZlib",
            [] {
                auto f = spectrumFile();
                Parts p(f);
                auto& body = p.chunk(pm).body;
                body.resize(2);
                body.insert(body.end(), { 1, 2, 3, 4, 5 });
                return assemble(p.chunks);
            },
            E::damagedChunk(pm), "The file's pmOR chunk is damaged." },
        { "AssetCountZero",
            [] { return edited(spritesFile(TargetMode::sprites8), [](Parts& p) { put32(p.payload, 0, 0); }); },
            E::damagedChunk(pm), "The file's pmOR chunk is damaged." },
        { "EmptyName",
            [] {
                return edited(spritesFile(TargetMode::sprites8), [](Parts& p) {
                    put32(p.payload, 4, 0);
                    p.payload.erase(p.payload.begin() + 8, p.payload.begin() + 14);
                });
            },
            E::damagedChunk(pm), "The file's pmOR chunk is damaged." },
        { "FrameCountZero",
            [] {
                return edited(spritesFile(TargetMode::sprites8), [](Parts& p) { put32(p.payload, 4 + 4 + 6 + 8, 0); });
            },
            E::damagedChunk(pm), "The file's pmOR chunk is damaged." },
        { "ModeCodeTen", [] { return edited(spectrumFile(), [](Parts& p) { p.modeCode = 10; }); }, E::modeMismatch(),
            "The file's Pixmoor data does not match its image size." },
        { "Cropped",
            [] {
                return edited(spectrumFile(), [](Parts& p) {
                    p.setSize(256, 188);
                    p.rows.resize(188 * 129);
                });
            },
            E::modeMismatch(), "The file's Pixmoor data does not match its image size." },
        { "CroppedNamedAssets",
            [] {
                return edited(spritesFile(TargetMode::sprites8), [](Parts& p) {
                    const uint32_t width = bigEndian(&p.chunk("IHDR").body[0]);
                    const uint32_t height = bigEndian(&p.chunk("IHDR").body[4]);
                    p.setSize(width - 1, height);
                    p.rows.resize(height * width);
                    for (size_t y = 0; y < height; ++y)
                        p.rows[y * width] = 0;
                });
            },
            E::modeMismatch(), "The file's Pixmoor data does not match its image size." },
        { "Format3WidthNotDivisible",
            [] {
                PixelDocument document = PixelDocument::blank(TargetMode::next320, 5, 2, true);
                document.addFrame(true);
                document.addFrame(true);
                return edited(encoded(document), [](Parts& p) { put32(p.payload, 0, 4); });
            },
            E::modeMismatch(), "The file's Pixmoor data does not match its image size." },
        { "DepthDoesNotFitTheColours",
            [] { return edited(spritesFile(TargetMode::sprites8), [](Parts& p) { p.chunk("IHDR").body[8] = 4; }); },
            E::modeMismatch(), "The file's Pixmoor data does not match its image size." },
        { "NoIDAT", [] { return edited(spectrumFile(), [](Parts& p) { p.remove("IDAT"); }); }, E::missingChunk("IDAT"),
            "The file has no IDAT chunk." },
        { "IDATOneRowShort",
            [] { return edited(spectrumFile(), [](Parts& p) { p.rows.resize(p.rows.size() - 129); }); },
            E::damagedChunk("IDAT"), "The file's IDAT chunk is damaged." },
        { "IDATOneByteLong", [] { return edited(spectrumFile(), [](Parts& p) { p.rows.push_back(0); }); },
            E::damagedChunk("IDAT"), "The file's IDAT chunk is damaged." },
        { "FilterTypeFive", [] { return edited(spectrumFile(), [](Parts& p) { p.rows[129 * 7] = 5; }); },
            E::damagedChunk("IDAT"), "The file's IDAT chunk is damaged." },
        { "DamagedImageDataFirstThenAChunkCutShort",
            [] {
                // The image data (a row of filter type five) ahead of the
                // private data, and the palette after it, cut inside its
                // body: the cut wins, whether the stream's size is known
                // (the palette is refused at its header) or not (its start
                // is found cut short once the image data has failed).
                auto chunks = rawChunks(edited(spectrumFile(), [](Parts& p) { p.rows[129 * 7] = 5; }));
                const auto take = [&](std::string_view type) {
                    const auto at = std::ranges::find_if(chunks, [&](const RawChunk& c) { return c.type == type; });
                    RawChunk chunk = *at;
                    chunks.erase(at);
                    return chunk;
                };
                const RawChunk image = take("IDAT"), payload = take(pm), palette = take("PLTE");
                chunks.insert(chunks.end() - 1, { image, payload, palette });
                auto f = assemble(chunks);
                f.resize(chunkOffset(f, "PLTE") + 8 + 10);
                return f;
            },
            E::damagedChunk("final"), "The file's final chunk is damaged." },
        { "Sprites4TransparentValue16",
            [] { return edited(spritesFile(TargetMode::sprites4), [](Parts& p) { p.payload[4 + 4 + 6 + 21] = 16; }); },
            E::damagedChunk(pm), "The file's pmOR chunk is damaged." },
        { "ShortBitmap", [] { return edited(spectrumFile(), [](Parts& p) { p.payload.resize(6000); }); },
            E::damagedChunk(pm), "The file's pmOR chunk is damaged." },
        { "PaletteSectionNotAPalette",
            [] {
                return edited(spritesFile(TargetMode::sprites8), [](Parts& p) {
                    const size_t at = 4 + 4 + 6 + 21 + 1;
                    p.payload.resize(at);
                    const std::string junk = "{\"format\":\"other\"}";
                    const auto length = be32(uint32_t(junk.size()));
                    p.payload.insert(p.payload.end(), length.begin(), length.end());
                    p.payload.insert(p.payload.end(), junk.begin(), junk.end());
                });
            },
            E::damagedChunk(pm), "The file's pmOR chunk is damaged." },
        { "Format1WithoutPLTE",
            [] {
                return edited(encoded(PixelDocument(TargetMode::next320)), [](Parts& p) {
                    p.format = 1;
                    p.remove("PLTE");
                });
            },
            E::missingChunk("PLTE"), "The file has no PLTE chunk." },
        { "RepaintedAttributeImage",
            [] { return edited(spectrumFile(), [](Parts& p) { p.rows[129 * 100 + 40] ^= 0x10; }); }, E::pixelMismatch(),
            "The file's image was changed outside Pixmoor." },
        { "PaintedPastTheFrames",
            [] {
                PixelDocument document(TargetMode::sprites8);
                document.addFrame(true);
                document.addAsset();
                return edited(encoded(document), [](Parts& p) { p.rows.back() = 1; });
            },
            E::pixelMismatch(), "The file's image was changed outside Pixmoor." },
        { "NibbleOutsideItsBank",
            [] { return edited(spritesFile(TargetMode::sprites4), [](Parts& p) { p.rows[1] ^= 0x10; }); },
            E::pixelMismatch(), "The file's image was changed outside Pixmoor." },
        { "HiResIndexTwo",
            [] { return edited(encoded(PixelDocument(TargetMode::timexHiRes)), [](Parts& p) { p.rows[1] = 0x20; }); },
            E::pixelMismatch(), "The file's image was changed outside Pixmoor." },
    };
}

} // namespace

class PixmoorPNGErrors : public testing::TestWithParam<ErrorCase> { };

TEST_P(PixmoorPNGErrors, NamedErrorWithItsText)
{
    const ErrorCase& c = GetParam();
    auto decoded = PixmoorPNG::decode(c.file());
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.error) << decoded.error().description();
    EXPECT_EQ(decoded.error().description(), c.text);
    EXPECT_EQ(description(decoded.error()), c.text);
    expectStreamedAsDecoded(c.file());
}

INSTANTIATE_TEST_SUITE_P(InCheckingOrder, PixmoorPNGErrors, testing::ValuesIn(errorCases()),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(PixmoorPNGReader, ImageRepaintedInsideThePaletteIsAccepted)
{
    // Outside the attribute modes the image is the source of the pixels.
    PixelDocument document(TargetMode::next320);
    auto png = edited(encoded(document), [](Parts& p) { p.rows[1 + 10] = 200; });
    auto decoded = PixmoorPNG::decode(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->document.pixels()[10], 200);
}

// ---- Older formats and tolerated oddities --------------------------------------------

TEST(PixmoorPNGReader, OldestFormatsTakeThePaletteFromPLTE)
{
    for (uint8_t format : { uint8_t(0), uint8_t(1) }) {
        PixelDocument document = PixelDocument::blank(TargetMode::next320, 4, 2, true);
        document.frame().pixels.assign(std::vector<uint8_t> { 0, 1, 2, 3, 4, 5, 6, 7 });
        BrushModeSettings options;
        options.reverse = true;
        auto png = edited(encoded(document, options), [&](Parts& p) {
            p.format = format;
            // Format 0 and 1 payloads hold no palette section: options follow the mode data.
            const std::string text = encodeCompact(options);
            p.payload.assign(text.begin(), text.end());
            auto& plte = p.chunk("PLTE").body;
            plte[3] = 200;
            plte[4] = 100;
            plte[5] = 50;
        });
        auto decoded = PixmoorPNG::decode(png);
        ASSERT_TRUE(decoded) << decoded.error().description();
        EXPECT_EQ(decoded->document.palette[1], NextColour(6, 3, 1));
        EXPECT_EQ(decoded->document.pixels(), document.pixels());
        EXPECT_EQ(decoded->options, options);
    }
}

TEST(PixmoorPNGReader, OldestFormatsOfAttributeModes)
{
    std::mt19937 rng(4);
    PixelDocument document = PixelDocument::blank(TargetMode::spectrum, 256, 192, true);
    document.assets[0].frames[0] = randomFrame(TargetMode::spectrum, 256, 192, rng);
    auto png = edited(encoded(document), [](Parts& p) {
        p.format = 0;
        p.payload.resize(6912); // screen only: no palette section, no options
    });
    auto decoded = PixmoorPNG::decode(png);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(decoded->document, afterRoundTrip(document));
    EXPECT_FALSE(decoded->options);
}

TEST(PixmoorPNGReader, LegacyTileSectionIsSkipped)
{
    std::mt19937 rng(9);
    PixelDocument document = randomDocument(TargetMode::tiles4, rng, 1);
    document.assets.resize(1);
    document.selectAsset(0);
    document.renameAsset("Tiles");
    BrushModeSettings options;
    options.showAssets = true;
    const size_t cellBytes = document.asset().frames.size() * size_t(document.format.cellCount());
    const size_t afterCells = 4 + 4 + 5 + 21 + 1 + cellBytes;
    for (uint8_t marker : { uint8_t(40), uint8_t(80) }) {
        auto png = edited(encoded(document, options), [&](Parts& p) {
            std::vector<uint8_t> section(1 + size_t(marker) * 64, 0xEE);
            section[0] = marker;
            p.payload.insert(p.payload.begin() + long(afterCells), section.begin(), section.end());
        });
        auto decoded = PixmoorPNG::decode(png);
        ASSERT_TRUE(decoded) << decoded.error().description();
        EXPECT_EQ(decoded->document, afterRoundTrip(document));
        EXPECT_EQ(decoded->options, options);

        auto shortPng = edited(encoded(document, options), [&](Parts& p) {
            p.payload.resize(afterCells);
            p.payload.push_back(marker);
            p.payload.resize(p.payload.size() + size_t(marker) * 64 - 1);
        });
        EXPECT_EQ(PixmoorPNG::decode(shortPng).error(), DecodingError::damagedChunk("pmOR"));
    }
}

TEST(PixmoorPNGReader, HalfWidthFromPixelAspect)
{
    const auto withPhys = [](std::optional<std::vector<uint8_t>> body) {
        PixelDocument document(TargetMode::next640);
        document.setHalfWidth(false);
        return edited(encoded(document), [&](Parts& p) {
            if (body)
                p.chunk("pHYs").body = *body;
            else
                p.remove("pHYs");
        });
    };
    auto halfWidth
        = [](const std::vector<uint8_t>& png) { return PixmoorPNG::decode(png).value().document.format.halfWidth; };
    EXPECT_TRUE(halfWidth(withPhys(std::vector<uint8_t> { 0, 0, 0, 2, 0, 0, 0, 1, 0 })));
    EXPECT_FALSE(halfWidth(withPhys(std::vector<uint8_t> { 0, 0, 0, 1, 0, 0, 0, 1, 0 })));
    EXPECT_TRUE(halfWidth(withPhys(std::nullopt)));
    EXPECT_TRUE(halfWidth(withPhys(std::vector<uint8_t> { 0, 0, 0, 1, 0, 0, 0, 1 })));
}

TEST(PixmoorPNGReader, OptionsThatDoNotParseAreAbsent)
{
    PixelDocument document(TargetMode::loRes);
    auto png = edited(encoded(document), [](Parts& p) { p.payload.back() = '#'; });
    auto decoded = PixmoorPNG::decode(png);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->options);
    EXPECT_EQ(decoded->document, document);
}

TEST(PixmoorPNGReader, TransparentIndexFromTRNS)
{
    PixelDocument document(TargetMode::next320);
    document.setTransparentIndex(5);
    EXPECT_EQ(PixmoorPNG::decode(encoded(document)).value().document.transparentIndex, 5);
    auto noZero = edited(encoded(document), [](Parts& p) { p.chunk("tRNS").body.back() = 1; });
    EXPECT_FALSE(PixmoorPNG::decode(noZero).value().document.transparentIndex);
}

// ---- Row filters ---------------------------------------------------------------------

namespace {

// Filters reconstructed rows with the given filter type per row (the PNG
// encoder's side of the predictors, written independently of the reader).
std::vector<uint8_t> filtered(const std::vector<uint8_t>& rows, size_t stride, const std::vector<uint8_t>& types)
{
    std::vector<uint8_t> out = rows;
    const size_t height = rows.size() / stride;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t t = types[y % types.size()];
        out[y * stride] = t;
        for (size_t i = 1; i < stride; ++i) {
            const int x = rows[y * stride + i];
            const int a = i > 1 ? rows[y * stride + i - 1] : 0;
            const int b = y > 0 ? rows[(y - 1) * stride + i] : 0;
            const int c = (y > 0 && i > 1) ? rows[(y - 1) * stride + i - 1] : 0;
            int predictor = 0;
            if (t == 1)
                predictor = a;
            else if (t == 2)
                predictor = b;
            else if (t == 3)
                predictor = (a + b) / 2;
            else if (t == 4) {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            }
            out[y * stride + i] = uint8_t(x - predictor);
        }
    }
    return out;
}

} // namespace

TEST(PixmoorPNGReader, EveryRowFilterIsUndone)
{
    std::mt19937 rng(21);
    for (TargetMode mode : { TargetMode::next320, TargetMode::next640, TargetMode::spectrum }) {
        const PixelDocument document = randomDocument(mode, rng, 3);
        const auto png = encoded(document);
        const auto plain = PixmoorPNG::decode(png);
        ASSERT_TRUE(plain);
        for (const std::vector<uint8_t>& types :
            { std::vector<uint8_t> { 1 }, { 2 }, { 3 }, { 4 }, { 4, 3, 2, 1, 0 }, { 2, 4, 1, 3 } }) {
            auto refiltered = edited(png, [&](Parts& p) {
                const uint32_t height = bigEndian(&p.chunk("IHDR").body[4]);
                p.rows = filtered(p.rows, p.rows.size() / height, types);
            });
            auto decoded = PixmoorPNG::decode(refiltered);
            ASSERT_TRUE(decoded) << mode.rawValue() << ": " << decoded.error().description();
            EXPECT_EQ(decoded->document, plain->document) << mode.rawValue() << " filter " << int(types[0]);
        }
    }
}

namespace {
std::optional<std::vector<uint8_t>> sheetOf(std::span<const uint8_t> raw, int64_t width, int64_t height, int depth)
{
    const auto stream = deflate(raw);
    const std::span<const uint8_t> pieces[] { std::span<const uint8_t>(stream) };
    return PixmoorPNG::inflatedSheet(pieces, width, height, depth);
}
} // namespace

TEST(PixmoorPNGReader, UnfilteringByHand)
{
    // Two rows of 3 bytes at depth 8: Sub then Paeth.
    std::vector<uint8_t> raw { 1, 10, 5, 5, 4, 1, 1, 250 };
    auto indices = sheetOf(raw, 3, 2, 8);
    ASSERT_TRUE(indices);
    // Row 0: 10, 15, 20. Row 1 Paeth: a=0,b=10,c=0 -> b: 11; a=11,b=15,c=10 -> p=16 -> b: 16;
    // a=16,b=20,c=15 -> p=21 -> b: 20+250 = 270 mod 256 = 14.
    EXPECT_EQ(*indices, (std::vector<uint8_t> { 10, 15, 20, 11, 16, 14 }));
    // Depth 4, odd width: the last low nibble is dropped.
    std::vector<uint8_t> packed { 0, 0x12, 0x30 };
    EXPECT_EQ(*sheetOf(packed, 3, 1, 4), (std::vector<uint8_t> { 1, 2, 3 }));
    std::vector<uint8_t> bad { 7, 0, 0 };
    EXPECT_FALSE(sheetOf(bad, 3, 1, 4));
}

// Streams that inflate far past 64 times their size (the buffer's first
// size) grow it several times; the limit is exact either way.
TEST(PixmoorPNGReader, InflatedBytesGrowWithTheStreamUpToTheLimit)
{
    std::vector<uint8_t> bytes(size_t(3) << 20, 0);
    for (size_t i = 0; i < bytes.size(); i += 4099)
        bytes[i] = uint8_t(i);
    const auto stream = *PixmoorPNG::deflated(bytes);
    ASSERT_LT(stream.size() * 64, bytes.size() / 4);
    const auto whole = PixmoorPNG::inflated(stream, bytes.size());
    ASSERT_TRUE(whole);
    EXPECT_TRUE(std::ranges::equal(whole->span(), bytes));
    EXPECT_FALSE(PixmoorPNG::inflated(stream, bytes.size() - 1));
    // Split over pieces as chunk bodies split it.
    const size_t half = stream.size() / 2;
    const std::span<const uint8_t> pieces[] = { std::span(stream).first(half), std::span(stream).subspan(half) };
    const auto split = PixmoorPNG::inflated(pieces, bytes.size());
    ASSERT_TRUE(split);
    EXPECT_TRUE(std::ranges::equal(split->span(), bytes));
}

// A growth that finds no memory is a throw that leaves the bytes held so far
// in place and owned (no double free, no leak under the sanitizers).
TEST(PixmoorPNGReader, InflatedBytesKeepTheirBytesWhenGrowingFails)
{
    PixmoorPNG::InflatedBytes buffer(4);
    std::ranges::copy(std::array<uint8_t, 3> { 1, 2, 3 }, buffer.spare().begin());
    buffer.added(3);
    buffer.grow(1 << 20);
    EXPECT_EQ(buffer.capacity(), size_t(1) << 20);
    EXPECT_EQ(buffer.spare().size(), (size_t(1) << 20) - 3);
#if !PIXMOOR_ADDRESS_SANITIZER && !PIXMOOR_THREAD_SANITIZER // their allocators stop the program at a request this size
    EXPECT_THROW(buffer.grow(SIZE_MAX / 4), std::bad_alloc);
#endif
    EXPECT_TRUE(std::ranges::equal(buffer.span(), std::array<uint8_t, 3> { 1, 2, 3 }));
    EXPECT_EQ(buffer.capacity(), size_t(1) << 20);
}

TEST(PixmoorPNGReader, InflatingRowByRowAcrossPieces)
{
    // Rows of every filter type at depth 8, and a stream cut into uneven IDAT pieces.
    const int64_t width = 37, height = 12;
    std::vector<uint8_t> raw;
    uint32_t state = 7;
    for (int64_t y = 0; y < height; ++y) {
        raw.push_back(uint8_t(y % 5));
        for (int64_t x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            raw.push_back(uint8_t(state >> 24));
        }
    }
    const auto stream = deflate(raw);
    const std::span<const uint8_t> all(stream);
    const std::span<const uint8_t> one[] { all };
    const auto whole = PixmoorPNG::inflatedSheet(one, width, height, 8);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), size_t(width * height));

    const std::span<const uint8_t> pieces[] { all.first(3), all.subspan(3, 40), all.subspan(43) };
    EXPECT_EQ(PixmoorPNG::inflatedSheet(pieces, width, height, 8), whole);

    // One row more or less than the stream holds, or an unknown filter type: refused.
    EXPECT_FALSE(PixmoorPNG::inflatedSheet(one, width, height + 1, 8));
    EXPECT_FALSE(PixmoorPNG::inflatedSheet(one, width, height - 1, 8));
    raw[size_t(width + 1)] = 9;
    EXPECT_FALSE(sheetOf(raw, width, height, 8));
    // A header claiming rows of 2^40 bytes costs nothing before data arrives.
    EXPECT_FALSE(PixmoorPNG::inflatedSheet(one, int64_t(1) << 40, 1, 8));
}

// ---- Large sheets, inflated on a thread of their own -------------------------------------

namespace {

struct LargeSheet {
    const char* name;
    int64_t width;
    int64_t height;
    int depth;
};

std::ostream& operator<<(std::ostream& os, const LargeSheet& c)
{
    return os << c.name;
}

// Raw rows of random indices (filter byte 0), row-major, and the indices alone.
struct SheetData {
    std::vector<uint8_t> rows;
    std::vector<uint8_t> indices;
    size_t stride = 0;
};

SheetData randomSheet(const LargeSheet& c, uint64_t seed)
{
    fixtures::FixedSequence sequence(seed);
    const size_t rowBytes = c.depth == 8 ? size_t(c.width) : size_t(c.width + 1) / 2;
    SheetData data;
    data.stride = rowBytes + 1;
    data.rows.resize(data.stride * size_t(c.height));
    data.indices.reserve(size_t(c.width * c.height));
    for (int64_t y = 0; y < c.height; ++y) {
        uint8_t* row = data.rows.data() + size_t(y) * data.stride;
        row[0] = 0;
        uint64_t bits = 0;
        for (int64_t x = 0; x < c.width; ++x) {
            if (x % 8 == 0)
                bits = sequence.next();
            // Runs of a few equal indices, so that the stream has matches too.
            const auto index = uint8_t(
                c.depth == 8 ? (bits >> (8 * (x % 8))) & (x % 3 == 0 ? 0xFF : 0x0F) : (bits >> (4 * (x % 8))) & 0x0F);
            data.indices.push_back(index);
            if (c.depth == 8)
                row[1 + x] = index;
            else
                row[1 + x / 2] |= x % 2 == 0 ? uint8_t(index << 4) : index;
        }
    }
    return data;
}

// A zlib stream of the bytes at level 1: large test streams are made quickly.
std::vector<uint8_t> quickStream(std::span<const uint8_t> bytes)
{
    uLongf length = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(length);
    if (compress2(out.data(), &length, bytes.data(), uLong(bytes.size()), 1) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(length);
    return out;
}

// The sheet's rows gathered, with how many rows were handed over; the stream
// cut into uneven pieces as IDAT chunks cut it.
struct Gathered {
    bool complete = false;
    std::vector<uint8_t> indices;
    int64_t rows = 0;
};

Gathered gatheredRows(
    std::span<const uint8_t> stream, int64_t width, int64_t height, int depth, int64_t stopAfter = INT64_MAX)
{
    const size_t cut = stream.size() / 3;
    const std::span<const uint8_t> pieces[] { stream.first(cut), stream.subspan(cut, 7), stream.subspan(cut + 7) };
    Gathered gathered;
    gathered.complete = PixmoorPNG::sheetRows(pieces, width, height, depth, [&](std::span<const uint8_t> row) {
        gathered.indices.insert(gathered.indices.end(), row.begin(), row.end());
        return ++gathered.rows < stopAfter;
    });
    return gathered;
}

class PixmoorPNGLargeSheet : public testing::TestWithParam<LargeSheet> { };

} // namespace

TEST_P(PixmoorPNGLargeSheet, GivesEveryRowInOrderWithEveryFilter)
{
    const LargeSheet& c = GetParam();
    const SheetData data = randomSheet(c, 7);
    // Every filter type in turn, so that rows are undone with the row above
    // across the batches the rows travel in.
    const auto stream = quickStream(filtered(data.rows, data.stride, { 0, 1, 2, 3, 4, 2, 4 }));
    const Gathered gathered = gatheredRows(stream, c.width, c.height, c.depth);
    EXPECT_TRUE(gathered.complete);
    EXPECT_EQ(gathered.rows, c.height);
    EXPECT_TRUE(gathered.indices == data.indices);
}

TEST_P(PixmoorPNGLargeSheet, RefusesWhatTheSingleThreadedReaderRefuses)
{
    const LargeSheet& c = GetParam();
    SheetData data = randomSheet(c, 8);
    const auto stream = quickStream(data.rows);

    // One row more or fewer than the stream holds.
    EXPECT_FALSE(gatheredRows(stream, c.width, c.height + 1, c.depth).complete);
    if (c.height > 1) {
        EXPECT_FALSE(gatheredRows(stream, c.width, c.height - 1, c.depth).complete);
    }
    // A stream cut short in the middle, or with its last bytes (the checksum) changed.
    const std::span<const uint8_t> whole(stream);
    EXPECT_FALSE(gatheredRows(whole.first(whole.size() / 2), c.width, c.height, c.depth).complete);
    auto badChecksum = stream;
    badChecksum.back() ^= 1;
    EXPECT_FALSE(gatheredRows(badChecksum, c.width, c.height, c.depth).complete);

    // A taker that stops: no row after the one it refused.
    const int64_t stop = std::max<int64_t>(1, c.height / 2);
    const Gathered stopped = gatheredRows(stream, c.width, c.height, c.depth, stop);
    EXPECT_FALSE(stopped.complete);
    EXPECT_EQ(stopped.rows, stop);

    // An unknown filter type in the last row: every row before it arrives, then the refusal.
    data.rows[data.stride * size_t(c.height - 1)] = 5;
    const Gathered unknown = gatheredRows(quickStream(data.rows), c.width, c.height, c.depth);
    EXPECT_FALSE(unknown.complete);
    EXPECT_EQ(unknown.rows, c.height - 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PixmoorPNGLargeSheet,
    testing::Values(LargeSheet { "OneRowLongerThanABatch", int64_t(5) << 20, 1, 8 },
        LargeSheet { "OddWidthAtDepth4", 4099, 2100, 4 }, LargeSheet { "RowsThatDoNotFillABatch", 300001, 20, 8 },
        LargeSheet { "ExactlyWhereTheThreadStarts", 1023, 4096, 8 }),
    [](const testing::TestParamInfo<LargeSheet>& info) { return std::string(info.param.name); });

TEST(PixmoorPNGReader, LargeDocumentWithADamagedStreamInTheMiddleIsRefusedAsBefore)
{
    // Two distinct 2048 × 2048 frames: 8 MiB of rows, in many IDAT chunks,
    // unfiltered on a worker beside the inflating thread and on one thread.
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 2048, 2048, true);
    fixtures::FixedSequence sequence(3);
    for (int f = 0; f < 2; ++f) {
        if (f > 0)
            document.addFrame(true);
        uint8_t* px = document.frame().pixels.mutableData();
        for (size_t i = 0; i < size_t(2048 * 2048); ++i)
            px[i] = uint8_t(sequence.below(7) == 0 ? sequence.below(256) : (i / 2048 + i % 2048 / 16) % 256);
    }
    const auto png = encoded(document);
    auto decoded = PixmoorPNG::decode(png);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(decoded->document, afterRoundTrip(document));

    auto chunks = rawChunks(png);
    std::vector<size_t> idat;
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == "IDAT")
            idat.push_back(i);
    ASSERT_GE(idat.size(), 1u);
    // Bytes of the middle of the stream overwritten (the chunk's CRC made to
    // match): the stream no longer inflates, or not to its checksum.
    auto& middle = chunks[idat[idat.size() / 2]].body;
    std::fill(middle.begin() + ptrdiff_t(middle.size() / 2), middle.begin() + ptrdiff_t(middle.size() / 2 + 64), 0xA5);
    const auto damaged = assemble(chunks);
    EXPECT_EQ(PixmoorPNG::decode(damaged).error(), DecodingError::damagedChunk("IDAT"));
    for (const bool overlapped : { true, false }) {
        for (const auto* file : { &png, &damaged }) {
            SpanStream in(*file);
            PixmoorPNG::DocumentReader reader(in, PixmoorPNG::defaultDocumentLimit, file->size());
            reader.setOverlapped(overlapped);
            const auto read = reader.document();
            if (file == &png)
                EXPECT_TRUE(read && read->document == decoded->document) << overlapped;
            else
                EXPECT_EQ(read.error(), DecodingError::damagedChunk("IDAT")) << overlapped;
        }
    }
}

// ---- Hostile headers -----------------------------------------------------------------

namespace {

// A file with the given IHDR size, private format 4 chunk of the given asset
// table and mode data, and the given raw IDAT stream.
std::vector<uint8_t> craftedFile(uint32_t width, uint32_t height, uint8_t depth, uint8_t modeCode,
    const std::vector<uint8_t>& payload, const std::vector<uint8_t>& idat)
{
    std::vector<RawChunk> chunks;
    std::vector<uint8_t> ihdr = be32(width);
    const auto h = be32(height);
    ihdr.insert(ihdr.end(), h.begin(), h.end());
    ihdr.insert(ihdr.end(), { depth, 3, 0, 0, 0 });
    chunks.push_back({ "IHDR", ihdr });
    chunks.push_back({ "PLTE", std::vector<uint8_t>(768, 0) });
    std::vector<uint8_t> pm { 4, modeCode };
    const auto packed = deflate(payload);
    pm.insert(pm.end(), packed.begin(), packed.end());
    chunks.push_back({ "pmOR", pm });
    chunks.push_back({ "IDAT", idat });
    chunks.push_back({ "IEND", {} });
    return assemble(chunks);
}

std::vector<uint8_t> table(uint32_t count, uint32_t nameLength, uint32_t width, uint32_t height, uint32_t frames)
{
    std::vector<uint8_t> out = be32(count);
    for (uint32_t v : { nameLength })
        for (uint8_t b : be32(v))
            out.push_back(b);
    out.push_back('A');
    for (uint32_t v : { width, height, frames, 1u, 10u })
        for (uint8_t b : be32(v))
            out.push_back(b);
    out.push_back(1);
    return out;
}

} // namespace

TEST(PixmoorPNGReader, HostileHeadersAreRefusedWithBoundedMemory)
{
    // A million one-pixel frames announced, a few bytes of image data present.
    const auto millionFrames
        = craftedFile(1000000, 1, 8, 1, table(1, 1, 1, 1, 1000000), deflate(std::vector<uint8_t>(64, 0)));
    // An image whose stream inflates far past the size the header implies.
    const auto imageBomb
        = craftedFile(1000, 1, 8, 1, table(1, 1, 1, 1, 1000), deflate(std::vector<uint8_t>(64 << 20, 0)));
    // A private payload bomb: 64 MiB of zeros after the asset table.
    auto bombPayload = table(1, 1, 1, 1, 1);
    bombPayload.resize(64 << 20, 0);
    const auto payloadBomb = craftedFile(1, 1, 8, 1, bombPayload, deflate(std::vector<uint8_t>(2, 0)));
    // A name announced 4 GiB long, and an asset count of 4 billion.
    const auto hugeName = craftedFile(1, 1, 8, 1, table(1, 0xFFFFFFFF, 1, 1, 1), deflate(std::vector<uint8_t>(2, 0)));
    const auto hugeCount = craftedFile(1, 1, 8, 1, table(0xFFFFFFFF, 1, 1, 1, 1), deflate(std::vector<uint8_t>(2, 0)));
    // The largest sheet a header can state.
    const auto hugeSheet = craftedFile(
        0xFFFFFFFF, 0xFFFFFFFF, 8, 1, table(1, 1, 4096, 4096, 1048576), deflate(std::vector<uint8_t>(64, 0)));

    // Each refusal with the most its peak memory may grow: the payload bomb may
    // fill its 16 MiB allowance before it is refused (a sanitizer's quarantine
    // can keep a few such blocks alive); nothing else comes near it.
    struct Hostile {
        std::vector<uint8_t> file;
        DecodingError error;
        int64_t boundMiB;
    };
    const std::vector<Hostile> cases {
        { millionFrames, DecodingError::tooManyFrames(), 16 },
        { imageBomb, DecodingError::damagedChunk("IDAT"), 16 },
        { payloadBomb, DecodingError::damagedChunk("pmOR"), 80 },
        { hugeName, DecodingError::damagedChunk("pmOR"), 16 },
        { hugeCount, DecodingError::tooManyAssets(), 16 },
        { hugeSheet, DecodingError::modeMismatch(), 16 },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Hostile& c = cases[i];
        EXPECT_LT(c.file.size(), 200u * 1024u) << i;
        std::optional<std::expected<PixmoorPNG::Decoded, DecodingError>> result;
        const auto growth = peakGrowthKiB([&] { result = PixmoorPNG::decode(c.file); });
        ASSERT_FALSE(*result) << i;
        EXPECT_EQ(result->error(), c.error) << i;
        if (growth) {
            EXPECT_LT(*growth, c.boundMiB * 1024) << "case " << i << " grew by " << *growth << " KiB";
        }
    }
}

TEST(PixmoorPNGReader, ManyTinyFramesReadInProportion)
{
    // A genuine sheet of as many one-pixel frames as a document holds: it
    // reads, with memory that follows its frames rather than any announced size.
    const uint32_t frames = uint32_t(PixmoorPNG::maxFrames);
    std::vector<uint8_t> rows(frames + 1, 0);
    auto payload = table(1, 1, 1, 1, frames);
    const auto palette = PixelDocument(TargetMode::next320).pixmoorPalette().written().value();
    const auto length = be32(uint32_t(palette.size()));
    payload.insert(payload.end(), length.begin(), length.end());
    payload.insert(payload.end(), palette.begin(), palette.end());
    const auto file = craftedFile(frames, 1, 8, 1, payload, deflate(rows));
    std::optional<std::expected<PixmoorPNG::Decoded, DecodingError>> result;
    const auto growth = peakGrowthKiB([&] { result = PixmoorPNG::decode(file); });
    ASSERT_TRUE(*result) << (*result).error().description();
    // Under 512 bytes of bookkeeping per frame (its buffers and their shared
    // owners; about 160 without sanitizers), whatever the file announces.
    if (growth) {
        EXPECT_LT(*growth, int64_t(frames) / 2) << "grew by " << *growth << " KiB";
    }
    EXPECT_EQ((*result)->document.assets[0].frames.size(), frames);
}

// ---- The streamed reader -------------------------------------------------------------

TEST(PixmoorPNGReader, ImageDataBeforeThePrivateDataIsKeptUntilItIsRead)
{
    // Another tool may reorder the chunks: the image data (here split in
    // several chunks) ahead of the private data reads as the original does.
    std::mt19937 rng(31);
    for (TargetMode mode : { TargetMode::next320, TargetMode::spectrum, TargetMode::sprites4 }) {
        const PixelDocument document = randomDocument(mode, rng, 3);
        const auto png = encoded(document);
        const auto original = PixmoorPNG::decode(png);
        ASSERT_TRUE(original) << original.error().description();
        auto chunks = rawChunks(png);
        const auto privateAt = std::ranges::find_if(chunks, [](const RawChunk& c) { return c.type == "pmOR"; });
        const RawChunk privateChunk = *privateAt;
        chunks.erase(privateAt);
        // The image data in chunks of 100 bytes, then the private data before IEND.
        const auto idat = std::ranges::find_if(chunks, [](const RawChunk& c) { return c.type == "IDAT"; });
        const std::vector<uint8_t> stream = idat->body;
        const size_t at = size_t(idat - chunks.begin());
        chunks.erase(idat);
        std::vector<RawChunk> pieces;
        for (size_t p = 0; p < stream.size(); p += 100)
            pieces.push_back({ "IDAT",
                std::vector<uint8_t>(stream.begin() + long(p), stream.begin() + long(std::min(stream.size(), p + 100))) });
        chunks.insert(chunks.begin() + long(at), pieces.begin(), pieces.end());
        chunks.insert(chunks.end() - 1, privateChunk);
        const auto reordered = assemble(chunks);

        const auto decoded = PixmoorPNG::decode(reordered);
        ASSERT_TRUE(decoded) << decoded.error().description();
        EXPECT_EQ(decoded->document, original->document);
        EXPECT_EQ(PixmoorPNG::declaredBytes(reordered), PixmoorPNG::declaredBytes(png));
        expectStreamedAsDecoded(reordered);
        expectStreamedAsDecoded(reordered, PixmoorPNG::Extent::firstFrame);
    }
}

TEST(PixmoorPNGReader, DeclaredThenDocumentFromOneStream)
{
    std::mt19937 rng(8);
    const PixelDocument document = randomDocument(TargetMode::next320, rng, 4);
    const auto png = encoded(document);
    for (const StreamShape& shape : streamShapes) {
        ChoppedStream in(png, shape.piece);
        PixmoorPNG::DocumentReader reader(in, PixmoorPNG::defaultDocumentLimit, shape.sizeKnown ? png.size() : UINT64_MAX);
        EXPECT_EQ(reader.declared(), PixmoorPNG::documentBytes(document));
        const auto read = reader.document();
        ASSERT_TRUE(read) << read.error().description();
        EXPECT_EQ(read->document, afterRoundTrip(document));
    }
    // Past the limit: refused from the headers, by both steps alike.
    const uint64_t limit = PixmoorPNG::documentBytes(document) - 1;
    SpanStream in(png);
    PixmoorPNG::DocumentReader reader(in, limit, png.size());
    EXPECT_EQ(reader.declared().error(), DecodingError::tooLarge(limit));
    EXPECT_EQ(reader.document().error(), DecodingError::tooLarge(limit));
}

TEST(PixmoorPNGReader, ShortExtentsStopReadingTheStream)
{
    // The first frame of a document of several assets: the stream is read no
    // further than the rows of the first asset's band need (a part of the
    // file), and the rest is never asked for.
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 256, 256, true);
    std::mt19937 rng(3);
    for (int f = 0; f < 8; ++f) {
        if (f > 0)
            document.addAsset();
        for (int64_t i = 0; i < 256 * 256; ++i)
            document.frame().pixels.set(size_t(i), uint8_t(rng()));
    }
    const auto png = encoded(document);
    struct Counting final : ByteStream {
        explicit Counting(std::span<const uint8_t> bytes)
            : inner(bytes)
        {
        }
        size_t read(std::span<uint8_t> out) override
        {
            const size_t got = inner.read(out);
            taken += got;
            return got;
        }
        SpanStream inner;
        uint64_t taken = 0;
    } in(png);
    PixmoorPNG::DocumentReader reader(in, PixmoorPNG::defaultDocumentLimit, png.size());
    const auto first = reader.document(PixmoorPNG::Extent::firstFrame);
    ASSERT_TRUE(first) << first.error().description();
    EXPECT_EQ(first->document.asset().frames.size(), 1u);
    EXPECT_LT(in.taken, png.size() / 2);
}

namespace {

// A file read through stdio, a piece at a time.
class FileStream final : public ByteStream {
public:
    explicit FileStream(const std::string& path)
        : m_file(std::fopen(path.c_str(), "rb"))
    {
    }
    ~FileStream() override
    {
        if (m_file)
            std::fclose(m_file);
    }
    size_t read(std::span<uint8_t> out) override { return m_file ? std::fread(out.data(), 1, out.size(), m_file) : 0; }

private:
    std::FILE* m_file;
};

} // namespace

TEST(PixmoorPNGReader, StreamedReadHoldsTheDocumentAndBoundedBuffers)
{
    // Four distinct noisy 4096 × 4096 frames (64 MiB, a file about as large):
    // read from a file, peak memory grows by the document and the reader's
    // bounded buffers, never by the file or the inflated sheet besides.
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 4096, 4096, true);
    std::mt19937 rng(5);
    for (int f = 0; f < 4; ++f) {
        if (f > 0)
            document.addFrame(false);
        uint8_t* pixels = document.frame().pixels.mutableData();
        for (size_t i = 0; i < size_t(4096) * 4096; i += 4) {
            const uint32_t r = uint32_t(rng());
            std::memcpy(pixels + i, &r, 4);
        }
    }
    // The process's own name: the test programs of another build may run this at the same time.
    const std::string path = testing::TempDir() + "pixmoor-streamed-read-" + std::to_string(::getpid()) + ".png";
    {
        const auto png = encoded(document);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    const uint64_t documentKiB = PixmoorPNG::documentBytes(document) / 1024;
    document = PixelDocument(TargetMode::next320);
    std::optional<std::expected<PixmoorPNG::Decoded, DecodingError>> result;
    const auto growth = peakGrowthKiB([&] {
        FileStream in(path);
        result = PixmoorPNG::DocumentReader(in).document();
    });
    std::remove(path.c_str());
    ASSERT_TRUE(*result) << (*result).error().description();
    if (growth) {
        EXPECT_LT(*growth, int64_t(documentKiB) + 24 * 1024) << "grew by " << *growth << " KiB";
    }
}

TEST(PixmoorPNGReader, AssetSizesPastAnyCanvasAreCountedWithoutOverflow)
{
    // An asset of 4294967295 × 4294967295 pixels: counted in 64 bits (its
    // pixels saturate), refused as past the limit before anything is made.
    auto png = edited(spritesFile(TargetMode::sprites8), [](Parts& p) {
        put32(p.payload, 4 + 4 + 6, 0xFFFFFFFF);
        put32(p.payload, 4 + 4 + 6 + 4, 0xFFFFFFFF);
    });
    EXPECT_EQ(PixmoorPNG::decode(png).error(), DecodingError::tooLarge(PixmoorPNG::defaultDocumentLimit));
    expectStreamedAsDecoded(png);
}

TEST(PixmoorPNGReader, TextChunksDeclaringGigabytesAreRefusedAtOnce)
{
    // 44 bytes: a 1 × 1 header, then an iTXt or zTXt chunk declaring two
    // billion bytes of which three arrive. Refused at its header, as past
    // what the header lets the file hold, whether the stream's size is known
    // or not, with nothing allocated for the declared length.
    for (const char* type : { "iTXt", "zTXt" }) {
        std::vector<uint8_t> file(PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
        const std::vector<uint8_t> header { 0, 0, 0, 1, 0, 0, 0, 1, 8, 3, 0, 0, 0 };
        PixmoorPNG::appendChunk("IHDR", header, file);
        const auto length = be32(2000000003u);
        file.insert(file.end(), length.begin(), length.end());
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), { 'a', 'b', 'c' });
        ASSERT_EQ(file.size(), 44u);
        std::optional<std::expected<PixmoorPNG::Decoded, DecodingError>> result;
        const auto growth = peakGrowthKiB([&] { result = PixmoorPNG::decode(file); });
        EXPECT_EQ(result->error(),
            DecodingError::tooMuchOtherData(type, PixmoorPNG::pngBound(1, 1, 8, PixmoorPNG::defaultDocumentLimit)))
            << type;
        if (growth) {
            EXPECT_LT(*growth, 4 * 1024) << type << " grew by " << *growth << " KiB";
        }
        expectStreamedAsDecoded(file);
    }
}

TEST(PixmoorPNGReader, OverlappedRowsReadAsOneThreadDoes)
{
    // Large enough that the rows are unfiltered on a worker: the same document,
    // the same refusals (a row of unknown filter type in the middle, the
    // stream one row short), as on one thread; shorter extents, read on one
    // thread whatever the switch says, the same too.
    std::mt19937 rng(12);
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 2048, 2048, true);
    for (int a = 0; a < 2; ++a) {
        if (a > 0)
            document.addAsset();
        for (int f = 0; f < 2; ++f) {
            if (f > 0)
                document.addFrame(false);
            uint8_t* pixels = document.frame().pixels.mutableData();
            for (size_t i = 0; i < size_t(2048) * 2048; ++i)
                pixels[i] = uint8_t((i / 64 + size_t(f) * 3 + size_t(a)) + (rng() % 16 == 0 ? rng() : 0));
        }
    }
    const auto png = encoded(document);
    const size_t stride = 1 + 2 * 2048;
    const auto filterFive = edited(png, [&](Parts& p) { p.rows[stride * 3000] = 5; });
    const auto rowShort = edited(png, [&](Parts& p) { p.rows.resize(p.rows.size() - stride); });
    for (const auto* file : { &png, &filterFive, &rowShort })
        for (auto extent : { PixmoorPNG::Extent::document, PixmoorPNG::Extent::firstAsset, PixmoorPNG::Extent::firstFrame }) {
            std::optional<std::expected<PixmoorPNG::Decoded, DecodingError>> results[2];
            for (int overlapped = 0; overlapped < 2; ++overlapped) {
                SpanStream in(*file);
                PixmoorPNG::DocumentReader reader(in, PixmoorPNG::defaultDocumentLimit, file->size());
                reader.setOverlapped(overlapped == 1);
                results[overlapped] = reader.document(extent);
            }
            ASSERT_EQ(results[0]->has_value(), results[1]->has_value());
            if (*results[0])
                EXPECT_EQ((*results[0])->document, (*results[1])->document);
            else
                EXPECT_EQ(results[0]->error(), results[1]->error());
        }
    EXPECT_EQ(PixmoorPNG::decode(filterFive).error(), DecodingError::damagedChunk("IDAT"));
    EXPECT_EQ(PixmoorPNG::decode(rowShort).error(), DecodingError::damagedChunk("IDAT"));
    EXPECT_EQ(PixmoorPNG::decode(png).value().document, afterRoundTrip(document));
    EXPECT_TRUE(PixmoorPNG::decode(filterFive, PixmoorPNG::defaultDocumentLimit, PixmoorPNG::Extent::firstAsset));
}

TEST(PixmoorPNGReader, ChunksPastWhatTheHeaderAllowsAreRefusedAtTheirHeader)
{
    // A small written file with text chunks added before its image data: up
    // to what its header lets it hold (the writer's most for that sheet and
    // the slack for other programs' chunks) it reads; a chunk that would end
    // past that is refused at its header, named with the bound it passes.
    const auto png = encoded(PixelDocument(TargetMode::sprites8));
    const auto chunks = rawChunks(png);
    const auto& ihdr = chunks.front().body;
    const uint64_t bound = PixmoorPNG::pngBound(
        bigEndian(ihdr.data()), bigEndian(ihdr.data() + 4), ihdr[8], PixmoorPNG::defaultDocumentLimit);
    ASSERT_GT(bound, png.size() + PixmoorPNG::pngSlack);
    ASSERT_LT(bound, uint64_t(64) << 20);
    const auto withText = [&](uint64_t added) {
        std::vector<RawChunk> edited;
        for (const RawChunk& chunk : chunks) {
            if (chunk.type == "IDAT")
                for (uint64_t left = added; left > 0;) {
                    const uint64_t body = left - 12 <= (2 << 20) ? left - 12 : 1 << 20;
                    edited.push_back({ "tEXt", std::vector<uint8_t>(size_t(body), 'x') });
                    left -= body + 12;
                }
            edited.push_back(chunk);
        }
        return assemble(edited);
    };
    const uint64_t room = bound - png.size();
    const auto fits = withText(room);
    ASSERT_EQ(fits.size(), bound);
    const auto read = PixmoorPNG::decode(fits);
    ASSERT_TRUE(read) << read.error().description();
    EXPECT_EQ(read->document, PixmoorPNG::decode(png)->document);
    expectStreamedAsDecoded(fits);
    // Enough text that a text chunk itself ends past it.
    uint64_t fromImage = 0;
    for (auto chunk = std::find_if(chunks.begin(), chunks.end(), [](const RawChunk& c) { return c.type == "IDAT"; });
         chunk != chunks.end(); ++chunk)
        fromImage += 12 + chunk->body.size();
    const auto past = withText(room + fromImage + 1);
    const DecodingError tooMuch = DecodingError::tooMuchOtherData("tEXt", bound);
    EXPECT_EQ(PixmoorPNG::decode(past).error(), tooMuch);
    expectStreamedAsDecoded(past);
    EXPECT_EQ(
        PixmoorPNG::decode(past, PixmoorPNG::defaultDocumentLimit, PixmoorPNG::Extent::firstFrame).error(), tooMuch);
    EXPECT_EQ(tooMuch.description(),
        "The file holds more other data than a document may: its tEXt chunk ends past " + PixmoorPNG::sizeText(bound)
            + ", the most a document file of its image size holds.");

    // Text chunks that never end: the stream is read no further than the
    // bound and the header of the chunk that passes it.
    struct Endless final : ByteStream {
        std::vector<uint8_t> head;
        std::vector<uint8_t> chunk;
        uint64_t taken = 0;
        size_t read(std::span<uint8_t> out) override
        {
            size_t done = 0;
            while (done < out.size()) {
                const std::vector<uint8_t>& from = taken < head.size() ? head : chunk;
                const uint64_t at = taken < head.size() ? taken : (taken - head.size()) % chunk.size();
                const size_t count = size_t(std::min<uint64_t>(out.size() - done, from.size() - at));
                std::copy_n(from.begin() + ptrdiff_t(at), count, out.begin() + ptrdiff_t(done));
                done += count;
                taken += count;
            }
            return done;
        }
    } endless;
    endless.head = assemble({ chunks.begin(), chunks.end() - 1 }); // without IEND
    endless.chunk = assemble({ { "tEXt", std::vector<uint8_t>(1 << 20, 'x') } });
    endless.chunk.erase(endless.chunk.begin(), endless.chunk.begin() + 8);
    EXPECT_EQ(PixmoorPNG::DocumentReader(endless).document().error(), tooMuch);
    EXPECT_LE(endless.taken, bound + 8);
}
