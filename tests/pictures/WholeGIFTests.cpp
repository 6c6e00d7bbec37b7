// The import's own decoder of a GIF of one image over its whole screen
// (which Qt's reader refuses at the frame limit) gives, pixel for pixel, what
// Qt's reader gives at the sizes Qt reads: colours past the table, a
// transparent index past it, no table at all, data that ends early or is
// damaged, interlaced rows, local tables and every disposal. The GIFs are
// made byte by byte here, then also varied at random from a fixed seed.
#include "pictures/CraftedPictures.hpp"
#include "pictures/PictureSamples.hpp"

#include "pictures/SourceImage.hpp"
#include "pictures/WholeGIF.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace pixmoor;

namespace {

using GIFBytes = std::vector<uint8_t>;
using Table = std::vector<std::array<uint8_t, 3>>;

// LZW codes packed from the lowest bit, each at its own width.
struct CodePacker {
    crafted::LZWCodes codes { .width = 0 };

    void put(unsigned code, unsigned width)
    {
        codes.width = int(width);
        codes.put(code);
    }
    GIFBytes done() { return codes.finished(); }
};

// One image's indices as codes of minimumCodeSize + 1 bits: a clear code
// before every run that keeps the table from growing a bit, and an end code
// unless `ended` is false.
GIFBytes literalCodes(const std::vector<uint8_t>& indices, unsigned minimumCodeSize, bool ended = true)
{
    const unsigned clear = 1u << minimumCodeSize, width = minimumCodeSize + 1, run = std::max(clear - 2, 1u);
    CodePacker packer;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % run == 0)
            packer.put(clear, width);
        packer.put(indices[i] & ((1u << width) - 1), width);
    }
    if (ended)
        packer.put(clear + 1, width);
    return packer.done();
}

// A GIF of one image over its screen of width × height, as a file a test
// varies field by field.
struct OneImageGIF {
    int width = 7, height = 5;
    std::optional<Table> global = Table { { 10, 20, 30 }, { 40, 50, 60 }, { 70, 80, 90 }, { 100, 110, 120 } };
    uint8_t screenFlags = 0; // the table size field when there is no global table
    std::optional<Table> local;
    bool control = true;
    int transparentIndex = -1;
    uint8_t disposal = 0;
    unsigned delayHundredths = 0;
    bool interlaced = false;
    uint8_t minimumCodeSize = 2;
    GIFBytes data; // the LZW codes, cut into sub-blocks
    bool terminated = true; // the data's terminator and the trailer follow it

    GIFBytes bytes() const
    {
        GIFBytes out { 'G', 'I', 'F', '8', '9', 'a' };
        samples::appendUInt16LE(out, unsigned(width));
        samples::appendUInt16LE(out, unsigned(height));
        auto tableBits = [](const Table& table) {
            uint8_t bits = 0;
            while ((size_t(2) << bits) < table.size())
                ++bits;
            return bits;
        };
        auto appendTable = [&](const Table& table) {
            for (size_t i = 0; i < (size_t(2) << tableBits(table)); ++i) {
                const auto c = i < table.size() ? table[i] : std::array<uint8_t, 3> { 0, 0, 0 };
                out.insert(out.end(), c.begin(), c.end());
            }
        };
        out.insert(out.end(), { uint8_t(global ? 0x80 | tableBits(*global) : screenFlags), 0, 0 });
        if (global)
            appendTable(*global);
        if (control) {
            out.insert(out.end(), { 0x21, 0xF9, 4, uint8_t(disposal << 2 | (transparentIndex >= 0 ? 1 : 0)) });
            samples::appendUInt16LE(out, delayHundredths);
            out.insert(out.end(), { uint8_t(std::max(transparentIndex, 0)), 0 });
        }
        out.push_back(0x2C);
        samples::appendUInt16LE(out, 0);
        samples::appendUInt16LE(out, 0);
        samples::appendUInt16LE(out, unsigned(width));
        samples::appendUInt16LE(out, unsigned(height));
        out.push_back(uint8_t((interlaced ? 0x40 : 0) | (local ? 0x80 | tableBits(*local) : 0)));
        if (local)
            appendTable(*local);
        out.push_back(minimumCodeSize);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
        }
        if (terminated)
            out.insert(out.end(), { 0, 0x3B });
        return out;
    }
};

// Indices 0, 1, 2 … of `count` pixels, each taken modulo `modulo`, in an
// order that leaves no two rows alike.
std::vector<uint8_t> counting(size_t count, unsigned modulo)
{
    std::vector<uint8_t> indices(count);
    for (size_t i = 0; i < count; ++i)
        indices[i] = uint8_t((i * 5 + i / 7) % modulo);
    return indices;
}

// What Qt's own GIF reader gives, in the import's colours.
std::optional<SourceColours> qtColours(const GIFBytes& file)
{
    QByteArray data(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QImage image;
    if (!reader.read(&image))
        return std::nullopt;
    return SourceImage::rgbaPixels(image);
}

// The first few pixels where the two pictures differ, for a failure's message.
std::string differences(const SourcePixels& ours, const SourceColours& qt, int64_t width)
{
    std::string text;
    int shown = 0;
    for (size_t i = 0; i < qt.size() && shown < 6; ++i) {
        const SourceColour a = ours[i], b = qt[i];
        if (a == b)
            continue;
        ++shown;
        auto hex = [](SourceColour c) {
            char s[16];
            std::snprintf(s, sizeof s, "%02x%02x%02x%s", c.red, c.green, c.blue, c.transparent ? "/t" : "");
            return std::string(s);
        };
        text += " (" + std::to_string(int64_t(i) % width) + ", " + std::to_string(int64_t(i) / width) + ") ours "
            + hex(a) + " Qt's " + hex(b) + ";";
    }
    return text;
}

// Whether the decoder gives what Qt gives on `file`: the same pixels, or no
// picture where Qt gives none.
testing::AssertionResult readsAsQt(const GIFBytes& file, int width)
{
    const auto qt = qtColours(file);
    const auto ours = WholeGIF::decoded(file);
    if (!qt && !ours)
        return testing::AssertionSuccess();
    if (!qt || !ours)
        return testing::AssertionFailure() << (qt ? "Qt reads it, the decoder does not" : "Qt does not read it");
    if (ours->frames.size() != 1 || ours->frames[0].pixels.size() != qt->size())
        return testing::AssertionFailure() << "sizes differ";
    if (!std::ranges::equal(ours->frames[0].pixels, *qt))
        return testing::AssertionFailure() << differences(ours->frames[0].pixels, *qt, width);
    return testing::AssertionSuccess();
}

struct GIFCase {
    const char* name;
    std::function<OneImageGIF()> file;
};

OneImageGIF withIndices(std::vector<uint8_t> indices, std::function<void(OneImageGIF&)> change = {})
{
    OneImageGIF gif;
    if (change)
        change(gif);
    gif.data = literalCodes(indices, gif.minimumCodeSize);
    return gif;
}

OneImageGIF counted(unsigned modulo, std::function<void(OneImageGIF&)> change = {})
{
    OneImageGIF gif;
    if (change)
        change(gif);
    gif.data = literalCodes(counting(size_t(gif.width * gif.height), modulo), gif.minimumCodeSize);
    return gif;
}

const Table twoColours { { 200, 10, 10 }, { 10, 200, 10 } };

class WholeGIFAsQt : public testing::TestWithParam<GIFCase> { };

} // namespace

TEST_P(WholeGIFAsQt, GivesQtsPixels)
{
    const OneImageGIF gif = GetParam().file();
    EXPECT_TRUE(readsAsQt(gif.bytes(), gif.width));
}

INSTANTIATE_TEST_SUITE_P(Files, WholeGIFAsQt,
    testing::Values(GIFCase { "Plain", [] { return counted(4); } },
        GIFCase { "Compressed",
            [] {
                OneImageGIF gif;
                gif.data = samples::lzw(counting(35, 3), 2);
                return gif;
            } },
        // Indices 2 and 3 past a table of two colours: white.
        GIFCase { "IndexPastTheTable", [] { return counted(4, [](OneImageGIF& g) { g.global = twoColours; }); } },
        // With a transparent index, inside the table or past it, every index
        // past the table is clear too.
        GIFCase { "TransparentIndexPastTheTable",
            [] {
                return counted(4, [](OneImageGIF& g) {
                    g.global = twoColours;
                    g.transparentIndex = 3;
                });
            } },
        GIFCase { "TransparentIndexInTheTableWithIndicesPastIt",
            [] {
                return counted(8, [](OneImageGIF& g) {
                    g.minimumCodeSize = 3;
                    g.transparentIndex = 1;
                });
            } },
        GIFCase { "TransparentIndexFarPastTheTable",
            [] {
                return counted(4, [](OneImageGIF& g) {
                    g.global = twoColours;
                    g.transparentIndex = 200;
                });
            } },
        // No table at all: black, one colour more than the screen's size field names.
        GIFCase { "NoTable",
            [] {
                return counted(16, [](OneImageGIF& g) {
                    g.global.reset();
                    g.minimumCodeSize = 4;
                });
            } },
        GIFCase { "NoTableOfASizedScreen",
            [] {
                return counted(16, [](OneImageGIF& g) {
                    g.global.reset();
                    g.screenFlags = 0x02;
                    g.minimumCodeSize = 4;
                });
            } },
        GIFCase { "NoTableWithATransparentIndex",
            [] {
                return counted(8, [](OneImageGIF& g) {
                    g.global.reset();
                    g.minimumCodeSize = 3;
                    g.transparentIndex = 2;
                });
            } },
        GIFCase { "LocalTableOnly",
            [] {
                return counted(4, [](OneImageGIF& g) {
                    g.global.reset();
                    g.local = twoColours;
                });
            } },
        GIFCase {
            "LocalTableOverTheGlobalOne", [] { return counted(4, [](OneImageGIF& g) { g.local = twoColours; }); } },
        // Data that ends early: the pixels it has, then black (clear with a
        // transparent index).
        GIFCase { "EndCodeEarly", [] { return withIndices(counting(11, 4)); } },
        GIFCase { "EndCodeEarlyWithATransparentIndex",
            [] { return withIndices(counting(11, 4), [](OneImageGIF& g) { g.transparentIndex = 9; }); } },
        GIFCase { "TerminatorEarly",
            [] {
                OneImageGIF gif;
                gif.data = literalCodes(counting(13, 4), 2, false);
                return gif;
            } },
        GIFCase { "FileEndsInTheData",
            [] {
                OneImageGIF gif = counted(4);
                gif.data.resize(5);
                gif.terminated = false;
                return gif;
            } },
        GIFCase { "FileEndsInACode",
            [] {
                OneImageGIF gif = counted(4);
                gif.data.resize(1);
                gif.terminated = false;
                return gif;
            } },
        // No byte of data: no picture; an end code alone: a black one.
        GIFCase { "NoData",
            [] {
                OneImageGIF gif;
                gif.terminated = false;
                return gif;
            } },
        GIFCase { "EmptyData", [] { return OneImageGIF {}; } },
        GIFCase { "EndCodeOnly", [] { return withIndices({}); } },
        // Interlaced rows, whole and cut short in each pass: the rows of the
        // first three passes stand in for the rows below until those come.
        GIFCase { "Interlaced",
            [] {
                return counted(4, [](OneImageGIF& g) {
                    g.interlaced = true;
                    g.height = 19;
                });
            } },
        GIFCase { "InterlacedEndingInTheFirstPass",
            [] {
                return withIndices(counting(7 * 2 + 3, 4), [](OneImageGIF& g) { g.interlaced = true, g.height = 19; });
            } },
        GIFCase { "InterlacedEndingInTheSecondPass",
            [] {
                return withIndices(counting(7 * 4 + 2, 4), [](OneImageGIF& g) { g.interlaced = true, g.height = 19; });
            } },
        GIFCase { "InterlacedEndingInTheThirdPass",
            [] {
                return withIndices(counting(7 * 7 + 5, 4), [](OneImageGIF& g) { g.interlaced = true, g.height = 19; });
            } },
        GIFCase { "InterlacedEndingInTheLastPass",
            [] {
                return withIndices(counting(7 * 14 + 1, 4), [](OneImageGIF& g) { g.interlaced = true, g.height = 19; });
            } },
        GIFCase { "InterlacedEndingEarlyWithATransparentIndex",
            [] {
                return withIndices(counting(7 * 5 + 4, 4), [](OneImageGIF& g) {
                    g.interlaced = true;
                    g.height = 19;
                    g.transparentIndex = 0;
                });
            } },
        // The disposal of the one image changes nothing of it.
        GIFCase { "DisposalNone", [] { return counted(4, [](OneImageGIF& g) { g.disposal = 1; }); } },
        GIFCase { "DisposalToBackground",
            [] {
                return counted(4, [](OneImageGIF& g) {
                    g.disposal = 2;
                    g.transparentIndex = 1;
                });
            } },
        GIFCase { "DisposalToPrevious", [] { return counted(4, [](OneImageGIF& g) { g.disposal = 3; }); } },
        GIFCase { "NoControlBlock", [] { return counted(4, [](OneImageGIF& g) { g.control = false; }); } },
        // Codes a damaged file holds: one past the table's next code, and a
        // first code that is no index.
        GIFCase { "CodePastTheTable",
            [] {
                OneImageGIF gif;
                CodePacker packer;
                for (const unsigned code : { 4u, 1u, 2u, 7u, 0u, 3u })
                    packer.put(code, 3);
                gif.data = packer.done();
                return gif;
            } },
        GIFCase { "FirstCodePastTheIndices",
            [] {
                OneImageGIF gif;
                CodePacker packer;
                for (const unsigned code : { 4u, 6u, 1u, 2u, 3u })
                    packer.put(code, 3);
                gif.data = packer.done();
                return gif;
            } },
        // Damage in the data's first byte leaves no picture, even in a file
        // of one read.
        GIFCase { "DamagedInTheFirstByte",
            [] {
                OneImageGIF gif;
                CodePacker packer;
                for (const unsigned code : { 7u, 7u })
                    packer.put(code, 3);
                gif.data = packer.done();
                return gif;
            } },
        GIFCase { "NoClearCodeFirst",
            [] {
                OneImageGIF gif;
                gif.data = { 0x00, 0x11 };
                return gif;
            } }),
    [](const testing::TestParamInfo<GIFCase>& info) { return std::string(info.param.name); });

TEST(WholeGIF, GivesQtsPixelsOnVariedAndDamagedFiles)
{
    // GIFs of every field varied at random, compressed as writers do, then
    // often damaged: bytes of the data changed, or the file cut short.
    std::mt19937 random(86);
    auto below = [&](unsigned n) { return unsigned(random() % n); };
    for (int run = 0; run < 600; ++run) {
        OneImageGIF gif;
        gif.width = int(1 + below(23));
        gif.height = int(1 + below(23));
        gif.minimumCodeSize = uint8_t(2 + below(7));
        const unsigned indices = 1u << gif.minimumCodeSize;
        auto table = [&] {
            Table t(1 + below(indices + 4));
            for (auto& c : t)
                c = { uint8_t(random()), uint8_t(random()), uint8_t(random()) };
            return t;
        };
        if (below(5) == 0)
            gif.global.reset();
        else
            gif.global = table();
        gif.screenFlags = uint8_t(below(8));
        if (below(4) == 0)
            gif.local = table();
        gif.interlaced = below(3) == 0;
        gif.transparentIndex = below(3) == 0 ? int(below(indices + 8)) : -1;
        gif.disposal = uint8_t(below(4));
        // Few colours, in runs, so that the codes stand for long strings.
        std::vector<uint8_t> pixels(size_t(gif.width * gif.height));
        const unsigned colours = 1 + below(indices + 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i > 0 && below(4) != 0 ? pixels[i - 1] : uint8_t(below(colours) % indices);
        if (below(8) == 0)
            pixels.resize(below(unsigned(pixels.size()) + 1));
        gif.data
            = below(4) == 0 ? literalCodes(pixels, gif.minimumCodeSize) : samples::lzw(pixels, gif.minimumCodeSize);
        // Now and then a minimum code size no writer uses, over codes at
        // random after a clear code.
        if (below(10) == 0) {
            gif.minimumCodeSize = uint8_t(below(14));
            CodePacker packer;
            packer.put(1u << gif.minimumCodeSize, gif.minimumCodeSize + 1u);
            for (size_t k = 0; k < pixels.size(); ++k)
                packer.put(below(1u << std::min(gif.minimumCodeSize + 1, 12)), gif.minimumCodeSize + 1u);
            gif.data = packer.done();
        }
        // (The first byte, which holds the clear code, is left alone.)
        if (gif.data.size() > 1 && below(3) == 0)
            for (unsigned k = 1 + below(3); k > 0; --k)
                gif.data[1 + below(unsigned(gif.data.size()) - 1)] ^= uint8_t(1 + below(255));
        if (below(6) == 0) {
            gif.data.resize(below(unsigned(gif.data.size()) + 1));
            gif.terminated = below(2) == 0;
        }
        const GIFBytes file = gif.bytes();
        EXPECT_TRUE(readsAsQt(file, gif.width)) << "run " << run;
    }
}

TEST(WholeGIF, GivesQtsPixelsOnLongRunsWholeAndDamaged)
{
    // The codes of the longest strings LZW has, as a file of the frame
    // limit holds them, over a picture Qt reads; and the same damaged, late
    // and early (at 4000 × 4000, some 6 KB, in an earlier read of Qt's).
    for (const bool early : { false, true })
        for (const int flipped : { 0, 1, 4 })
            for (const uint16_t side : { 300, 2000 }) {
                EXPECT_TRUE(readsAsQt(crafted::longRunsGIF(side, flipped, early), side))
                    << side << " " << flipped << (early ? " early" : "");
            }
    const GIFBytes early = crafted::longRunsGIF(4000, 4, true), late = crafted::longRunsGIF(4000, 4);
    ASSERT_GT(early.size(), 4096u);
    EXPECT_TRUE(readsAsQt(early, 4000));
    EXPECT_TRUE(readsAsQt(late, 4000));
    EXPECT_FALSE(WholeGIF::decoded(early)) << "damage before the last of Qt's reads";
    EXPECT_TRUE(WholeGIF::decoded(late)) << "damage in the last of Qt's reads";
}

namespace {

// Codes of 9 bits (a minimum code size of 8) for `indices`, a clear code
// before every 254; then `clearsBefore` clear codes, the damage when
// `damaged`, `clearsAfter` clear codes and an end code. When `breakAt` is
// below the count of indices the damage comes before that index instead.
// The damage is four codes after a clear code: an index, a code past the
// table (read as the string before it and its first index), an index, and
// the code just added, whose string leads to that code past the table,
// which no reader can follow.
GIFBytes brokenCodes(const std::vector<uint8_t>& indices, size_t breakAt, size_t clearsBefore = 0,
    size_t clearsAfter = 0, bool damaged = true)
{
    constexpr unsigned clear = 256, width = 9;
    CodePacker packer;
    auto damage = [&] {
        for (const unsigned code : { clear, 0u, clear + 7, 1u, clear + 3 })
            packer.put(code, width);
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i == breakAt && damaged)
            damage();
        if (i % 254 == 0 || i == breakAt)
            packer.put(clear, width);
        packer.put(indices[i], width);
    }
    for (size_t k = 0; k < clearsBefore; ++k)
        packer.put(clear, width);
    if (breakAt >= indices.size() && damaged)
        damage();
    for (size_t k = 0; k < clearsAfter; ++k)
        packer.put(clear, width);
    packer.put(clear + 1, width);
    return packer.done();
}

// A GIF of width × height over a table of 256 colours, with these codes.
OneImageGIF wideGIF(int width, int height, GIFBytes codes)
{
    OneImageGIF gif;
    gif.width = width;
    gif.height = height;
    gif.global = Table(256);
    for (size_t i = 0; i < 256; ++i)
        (*gif.global)[i] = { uint8_t(i), uint8_t(255 - i), uint8_t(i * 7) };
    gif.minimumCodeSize = 8;
    gif.data = std::move(codes);
    return gif;
}

} // namespace

TEST(WholeGIF, RefusesDamageBeforeQtsLastReadAsQtDoes)
{
    // Qt's reader takes a file 4,096 bytes at a time and keeps a picture
    // whose data is damaged only where the damage shows in the last read.
    // A file of 96 × 64 pixels in some 7 KB, broken at each point in turn:
    // the same verdict and pixels as Qt's, refused when broken early and a
    // picture when broken late.
    const std::vector<uint8_t> indices = counting(96 * 64, 256);
    int kept = 0, refused = 0;
    for (size_t at = 0; at <= indices.size(); at += 64) {
        const GIFBytes file = wideGIF(96, 64, brokenCodes(indices, at)).bytes();
        ASSERT_GT(file.size(), 4096u);
        EXPECT_TRUE(readsAsQt(file, 96)) << "broken at index " << at;
        (WholeGIF::decoded(file) ? kept : refused) += 1;
    }
    EXPECT_GT(refused, 40) << "damage in the first reads is refused";
    EXPECT_GT(kept, 10) << "damage in the last read leaves the picture before it";
    EXPECT_TRUE(WholeGIF::decoded(wideGIF(96, 64, brokenCodes(indices, 0, 0, 0, false)).bytes())) << "whole";

    // Damage after every pixel has come fails Qt's reader too: a picture of
    // 7 × 5 whose data goes on with 4,000 clear codes (4.5 KB) after it or
    // before it.
    const std::vector<uint8_t> few = counting(35, 256);
    for (const bool late : { false, true }) {
        const GIFBytes file = wideGIF(7, 5, brokenCodes(few, few.size(), late ? 4000 : 0, late ? 0 : 4000)).bytes();
        ASSERT_GT(file.size(), 4096u);
        EXPECT_TRUE(readsAsQt(file, 7)) << late;
        EXPECT_EQ(WholeGIF::decoded(file).has_value(), late);
    }
}

TEST(WholeGIF, GivesQtsVerdictOnDamagedFilesOfSeveralReads)
{
    // GIFs of 4 KiB to some 20 KB at every minimum code size a writer uses,
    // their data compressed or literal, damaged at random anywhere (before
    // the first clear code too) or cut short.
    std::mt19937 random(93);
    auto below = [&](unsigned n) { return unsigned(random() % n); };
    int qtRefused = 0, qtKept = 0;
    for (int run = 0; run < 240; ++run) {
        OneImageGIF gif;
        gif.minimumCodeSize = uint8_t(2 + below(7));
        const unsigned indices = 1u << gif.minimumCodeSize;
        gif.global = Table(indices);
        for (auto& c : *gif.global)
            c = { uint8_t(random()), uint8_t(random()), uint8_t(random()) };
        gif.transparentIndex = below(4) == 0 ? int(below(indices)) : -1;
        gif.interlaced = below(4) == 0;
        gif.width = int(24 + below(120));
        const bool literal = below(2) == 0;
        // Enough pixels for 4,111 bytes of data and up to four times that.
        const size_t bits = literal ? gif.minimumCodeSize + 1u : gif.minimumCodeSize / 2u + 1u;
        const size_t least = 4111 * 8 / bits + 1;
        gif.height = int((least * (1 + below(4)) + size_t(gif.width) - 1) / size_t(gif.width));
        std::vector<uint8_t> pixels(size_t(gif.width * gif.height));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i > 0 && below(3) == 0 ? pixels[i - 1] : uint8_t(below(indices));
        gif.data = literal ? literalCodes(pixels, gif.minimumCodeSize) : samples::lzw(pixels, gif.minimumCodeSize);
        if (below(4) != 0)
            for (unsigned k = 1 + below(3); k > 0; --k)
                gif.data[below(4) == 0 ? below(4) : below(unsigned(gif.data.size()))] ^= uint8_t(1 + below(255));
        if (below(8) == 0) {
            gif.data.resize(gif.data.size() / 2 + below(unsigned(gif.data.size() / 2)));
            gif.terminated = below(2) == 0;
        }
        const GIFBytes file = gif.bytes();
        if (file.size() < 4111)
            continue;
        EXPECT_TRUE(readsAsQt(file, gif.width)) << "run " << run;
        (qtColours(file) ? qtKept : qtRefused) += 1;
    }
    EXPECT_GT(qtRefused, 20);
    EXPECT_GT(qtKept, 20);
}

TEST(WholeGIF, HoldsAPictureAtTheFrameLimitByWhatItsDataStores)
{
    // A picture of one colour at the frame limit, whole or damaged late: one
    // row of each colour, whatever its size.
    for (const int flipped : { 0, 4 }) {
        const auto image = WholeGIF::decoded(crafted::longRunsGIF(16384, flipped));
        ASSERT_TRUE(image) << flipped;
        ASSERT_EQ(image->width * image->height, SourceImage::maxFramePixels);
        const SourcePixels& pixels = image->frames[0].pixels;
        EXPECT_EQ(pixels.row(0, 16384), pixels.row(8191, 16384));
        EXPECT_EQ(pixels.front(), (SourceColour { 40, 160, 90, false }));
        std::set<const SourceColour*> rows;
        for (int64_t y = 0; y < 16384; ++y)
            rows.insert(pixels.row(y, 16384));
        EXPECT_LE(rows.size(), flipped == 0 ? 1u : 8u) << flipped;
    }
    // Damaged early, as Qt's reader refuses such data at the sizes it reads.
    EXPECT_FALSE(WholeGIF::decoded(crafted::longRunsGIF(16384, 4, true)));
}

namespace {

// Damaged and cut GIFs at the frame limit, each beside a twin one column
// narrower that Qt's reader reads. The twin holds the same data, so that
// its file is as long and Qt's reads of 4,096 bytes fall where they fall in
// the file at the limit; the pixels past its last column are past its image.
struct EdgeCase {
    const char* name;
    unsigned minimumCodeSize;
    // The data as compressed as LZW goes (its codes past the first
    // thousand all the longest, 0xFFF), or as an encoder that clears its
    // table whenever it is full writes it.
    bool longest;
    enum class Damage { none, ones, cut, ones_at_the_first_data_byte } damage;
    // For `ones` four bytes of 0xFF, for `cut` the file's end: this many
    // bytes before the end of the whole file.
    size_t back;
    bool picture; // whether Qt's reader gives one
};

constexpr int edgeSide = 16384;

GIFBytes edgeGIF(const EdgeCase& c, int width, const GIFBytes& codes)
{
    OneImageGIF gif;
    gif.width = width;
    gif.height = edgeSide;
    gif.global = Table { { 40, 160, 90 }, { 255, 0, 0 }, { 0, 0, 255 } };
    gif.control = false;
    gif.minimumCodeSize = uint8_t(c.minimumCodeSize);
    gif.data = codes;
    GIFBytes file = gif.bytes();
    switch (c.damage) {
    case EdgeCase::Damage::none: break;
    case EdgeCase::Damage::ones: std::fill_n(file.end() - long(c.back), 4, uint8_t(0xFF)); break;
    case EdgeCase::Damage::cut: file.resize(file.size() - c.back); break;
    case EdgeCase::Damage::ones_at_the_first_data_byte:
        // The data's first length byte follows the minimum code size.
        std::fill_n(file.end() - long(codes.size() + (codes.size() + 254) / 255 + 2) + 1, 4, uint8_t(0xFF));
        break;
    }
    return file;
}

// How many pixels of the picture's one colour the data drew, in stored
// order: every pixel before them that colour, every one after it black.
// None where a pixel breaks that order. `row(y)` gives a row's pixels and
// `colour` and `black` tell those two.
template <class Row, class IsColour, class IsBlack>
std::optional<uint64_t> drawn(int64_t width, int64_t height, Row&& row, IsColour&& colour, IsBlack&& black)
{
    using Pixel = std::remove_cvref_t<decltype(*row(0))>;
    uint64_t count = 0;
    bool ended = false;
    std::map<const Pixel*, int64_t> seen; // the leading coloured pixels of a row held for several
    for (int64_t y = 0; y < height; ++y) {
        const Pixel* pixels = row(y);
        auto known = seen.find(pixels);
        if (known == seen.end()) {
            const int64_t coloured = std::find_if(pixels, pixels + width, [&](Pixel p) { return !colour(p); }) - pixels;
            const bool rest = std::all_of(pixels + coloured, pixels + width, [&](Pixel p) { return black(p); });
            known = seen.emplace(pixels, rest ? coloured : -1).first;
        }
        const int64_t coloured = known->second;
        if (coloured < 0 || (ended && coloured > 0))
            return std::nullopt;
        ended = coloured < width;
        count += uint64_t(coloured);
    }
    return count;
}

class GIFAtTheLimitAsQt : public testing::TestWithParam<EdgeCase> { };

} // namespace

TEST_P(GIFAtTheLimitAsQt, TakesWhatQtTakesFromItsTwin)
{
    const EdgeCase& c = GetParam();
    const GIFBytes codes = c.longest ? crafted::longestRunsLZW(uint64_t(edgeSide) * edgeSide, c.minimumCodeSize)
                                     : crafted::flatLZW(uint64_t(edgeSide) * edgeSide, 0, uint8_t(c.minimumCodeSize));
    const GIFBytes file = edgeGIF(c, edgeSide, codes), twin = edgeGIF(c, edgeSide - 1, codes);
    ASSERT_EQ(file.size(), twin.size());
    ASSERT_GT(file.size(), 90'000u);

    // Qt's reader on the twin: 1 GiB of pixels, past its default allocation limit.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(2048);
    std::optional<uint64_t> qtDrawn;
    bool qtPicture = false;
    {
        QByteArray data(reinterpret_cast<const char*>(twin.data()), qsizetype(twin.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "gif");
        QImage image;
        qtPicture = reader.read(&image);
        if (qtPicture)
            qtDrawn = drawn(
                image.width(), image.height(),
                [&](int64_t y) { return reinterpret_cast<const QRgb*>(image.constScanLine(int(y))); },
                // Qt leaves the alpha byte of pixels not drawn 0.
                [](QRgb p) { return (p & 0xFFFFFF) == 0x28A05A; }, [](QRgb p) { return (p & 0xFFFFFF) == 0; });
    }
    QImageReader::setAllocationLimit(limit);
    EXPECT_EQ(qtPicture, c.picture) << "Qt's reader";

    // The decoder on the file at the limit, and the import that reads it.
    const auto ours = WholeGIF::decoded(file);
    ASSERT_EQ(ours.has_value(), qtPicture);
    const auto imported = SourceImage::fromData(file);
    ASSERT_EQ(imported.has_value(), qtPicture) << (imported ? "" : imported.error().message());
    if (!qtPicture)
        return;
    ASSERT_TRUE(qtDrawn) << "Qt's picture is the data's pixels in order";
    for (const SourceImage* picture : { &*ours, &*imported }) {
        ASSERT_EQ(picture->width, edgeSide);
        ASSERT_EQ(picture->height, edgeSide);
        const auto oursDrawn = drawn(
            edgeSide, edgeSide, [&](int64_t y) { return picture->frames.at(0).pixels.row(y, edgeSide); },
            [](SourceColour c) {
                return c == SourceColour { 40, 160, 90, false };
            },
            [](SourceColour c) {
                return c == SourceColour { 0, 0, 0, false };
            });
        ASSERT_TRUE(oursDrawn);
        // The same pixels of the data, as many as the narrower twin has room for.
        EXPECT_EQ(std::min<uint64_t>(*oursDrawn, uint64_t(edgeSide - 1) * edgeSide), *qtDrawn);
    }
}

// Damage in the last 4,096 bytes of a file keeps the pixels before it, and
// damage before them none; a file cut anywhere in its data keeps what it
// holds. Where the codes are all 0xFFF already, bytes of 0xFF change none.
INSTANTIATE_TEST_SUITE_P(Files, GIFAtTheLimitAsQt,
    testing::Values(EdgeCase { "WholeAtCodeSize2", 2, true, EdgeCase::Damage::none, 0, true },
        EdgeCase { "WholeClearingAtCodeSize8", 8, false, EdgeCase::Damage::none, 0, true },
        EdgeCase { "OnesLateInTheLongestCodes", 2, true, EdgeCase::Damage::ones, 100, true },
        EdgeCase { "OnesLateAtCodeSize2", 2, false, EdgeCase::Damage::ones, 100, true },
        EdgeCase { "OnesLateAtCodeSize3", 3, false, EdgeCase::Damage::ones, 100, true },
        EdgeCase { "OnesLateAtCodeSize8", 8, false, EdgeCase::Damage::ones, 100, true },
        EdgeCase { "OnesEarlierAtCodeSize3", 3, false, EdgeCase::Damage::ones, 5000, false },
        EdgeCase { "OnesEarlierAtCodeSize8", 8, false, EdgeCase::Damage::ones, 5000, false },
        EdgeCase { "OnesAtTheFirstDataByte", 8, false, EdgeCase::Damage::ones_at_the_first_data_byte, 0, false },
        EdgeCase { "CutInTheLastCodesAtCodeSize2", 2, true, EdgeCase::Damage::cut, 10, true },
        EdgeCase { "CutAtCodeSize3", 3, true, EdgeCase::Damage::cut, 1000, true },
        EdgeCase { "CutAtCodeSize8", 8, true, EdgeCase::Damage::cut, 5000, true },
        EdgeCase { "CutHalfWayAtCodeSize2", 2, false, EdgeCase::Damage::cut, 90'000, true }),
    [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });
