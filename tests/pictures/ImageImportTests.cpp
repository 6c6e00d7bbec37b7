#include "pictures/ImageFitting.hpp"
#include "pictures/ImageImport.hpp"

#include "formats/png/PixmoorPNG.hpp"

#include "pictures/ChildPeak.hpp"
#include "pictures/CraftedPictures.hpp"
#include "pictures/ImportDigest.hpp"
#include "pictures/PictureSamples.hpp"

#include "Sanitizers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>

using namespace pixmoor;

namespace {

using samples::opaque;
using samples::picture;
using samples::plain;

const SourceColour& at(const SourceImage& image, int64_t x, int64_t y, size_t frame = 0)
{
    return image.frames[frame].pixels[size_t(y * image.width + x)];
}

} // namespace

// ---- Proposed canvas -----------------------------------------------------------

struct CanvasCase {
    int64_t width, height;
    TargetMode mode;
    bool halfWidth;
    int64_t canvasWidth, canvasHeight;
};

class ProposedCanvas : public testing::TestWithParam<CanvasCase> { };

TEST_P(ProposedCanvas, HoldsThePictureAtActualSize)
{
    const CanvasCase c = GetParam();
    const CanvasFormat format = canvas(SourceImage { c.width, c.height, {} }, c.mode, c.halfWidth);
    EXPECT_EQ(format, CanvasFormat(c.mode, c.canvasWidth, c.canvasHeight, c.halfWidth));
}

INSTANTIATE_TEST_SUITE_P(Pictures, ProposedCanvas,
    testing::Values(CanvasCase { 1, 1, TargetMode::spectrum, true, 8, 8 },
        CanvasCase { 5000, 5000, TargetMode::spectrum, true, 4096, 4096 },
        CanvasCase { 100, 50, TargetMode::spectrum, true, 104, 56 },
        CanvasCase { 100, 50, TargetMode::sprites8, true, 112, 64 },
        CanvasCase { 256, 192, TargetMode::timexHiRes, true, 512, 192 },
        CanvasCase { 100, 50, TargetMode::next640, true, 200, 50 },
        CanvasCase { 100, 50, TargetMode::next640, false, 100, 50 },
        CanvasCase { 3, 3, TargetMode::timexHiColour, false, 8, 3 },
        CanvasCase { 3000, 10, TargetMode::timexHiRes, true, 4096, 10 }));

// ---- Fitting -------------------------------------------------------------------

TEST(ImageFitting, FitLeavesTransparentBands)
{
    const SourceImage image = plain(200, 100, opaque(1, 2, 3));
    const auto fittedImage
        = fitted(image, CanvasFormat(TargetMode::spectrum, 256, 192, true), ImagePlacement::fit, ImageScaling::nearest);
    ASSERT_TRUE(fittedImage);
    ASSERT_EQ(fittedImage->width, 256);
    for (int64_t y = 0; y < 192; ++y) {
        const bool band = y < 32 || y >= 160;
        for (int64_t x : { 0, 100, 255 })
            EXPECT_EQ(at(*fittedImage, x, y).transparent, band) << x << ", " << y;
    }
}

TEST(ImageFitting, FillCropsTheOverhangEvenly)
{
    // Red holds the source column.
    const SourceImage image = picture(200, 100, [](int64_t x, int64_t) { return opaque(uint8_t(x), 0, 0); });
    const auto fittedImage = fitted(
        image, CanvasFormat(TargetMode::spectrum, 256, 192, true), ImagePlacement::fill, ImageScaling::nearest);
    ASSERT_TRUE(fittedImage);
    // 1.92 × 200 = 384 columns, 64 cut off each side: 33.3 source columns.
    EXPECT_EQ(at(*fittedImage, 0, 96).red, 33);
    EXPECT_EQ(at(*fittedImage, 255, 96).red, 199 - 33);
    EXPECT_FALSE(at(*fittedImage, 0, 0).transparent);
    EXPECT_FALSE(at(*fittedImage, 255, 191).transparent);
}

TEST(ImageFitting, ActualSizeKeepsTheTopLeft)
{
    const SourceImage big = picture(300, 300, [](int64_t x, int64_t y) { return opaque(uint8_t(x), uint8_t(y), 0); });
    const auto cut = fitted(
        big, CanvasFormat(TargetMode::next320, 100, 50, true), ImagePlacement::actualSize, ImageScaling::smooth);
    ASSERT_TRUE(cut);
    EXPECT_EQ(at(*cut, 99, 49), opaque(99, 49, 0));

    const SourceImage small = plain(10, 5, opaque(9, 9, 9));
    const auto padded = fitted(
        small, CanvasFormat(TargetMode::next320, 20, 10, true), ImagePlacement::actualSize, ImageScaling::nearest);
    ASSERT_TRUE(padded);
    EXPECT_EQ(at(*padded, 9, 4), opaque(9, 9, 9));
    EXPECT_EQ(at(*padded, 10, 4), SourceColour::clear());
    EXPECT_EQ(at(*padded, 9, 5), SourceColour::clear());
}

TEST(ImageFitting, HalfWidthPixelsDoubleEverySourceColumn)
{
    const SourceImage image = picture(4, 1, [](int64_t x, int64_t) { return opaque(uint8_t(x * 10), 0, 0); });
    const auto wide = fitted(
        image, CanvasFormat(TargetMode::timexHiRes, 8, 1, true), ImagePlacement::actualSize, ImageScaling::nearest);
    ASSERT_TRUE(wide);
    for (int64_t x = 0; x < 8; ++x)
        EXPECT_EQ(at(*wide, x, 0).red, (x / 2) * 10) << x;
}

TEST(ImageFitting, SmoothNeedsHalfTheFootprintCovered)
{
    const CanvasFormat one(TargetMode::next320, 1, 1, true);
    SourceImage image { 2, 2,
        { { { opaque(10, 0, 0), opaque(21, 0, 0), SourceColour::clear(), SourceColour::clear() } } } };
    auto half = fitted(image, one, ImagePlacement::fit, ImageScaling::smooth);
    ASSERT_TRUE(half);
    EXPECT_EQ(at(*half, 0, 0), opaque(16, 0, 0)); // 15.5 rounded up
    image.frames[0].pixels = { opaque(10, 0, 0), SourceColour::clear(), SourceColour::clear(), SourceColour::clear() };
    auto quarter = fitted(image, one, ImagePlacement::fit, ImageScaling::smooth);
    ASSERT_TRUE(quarter);
    EXPECT_EQ(at(*quarter, 0, 0), SourceColour::clear());
}

TEST(ImageFitting, FramesKeepTheirDelaysAndStopIsHonoured)
{
    SourceImage image = plain(4, 4, opaque(1, 1, 1));
    image.frames.push_back({ image.frames[0].pixels, FrameDelay::milliseconds(80) });
    const CanvasFormat format(TargetMode::next320, 8, 8, true);
    const auto result = fitted(image, format, ImagePlacement::fit, ImageScaling::smooth);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->frames.size(), 2u);
    EXPECT_EQ(result->frames[0].delay, std::nullopt);
    EXPECT_EQ(result->frames[1].delay, FrameDelay::milliseconds(80));
    EXPECT_EQ(at(*result, 7, 7, 1), opaque(1, 1, 1));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(fitted(image, format, ImagePlacement::fit, ImageScaling::smooth, stop.get_token()));
}

// ---- Fitting animations whose frames share rows --------------------------------

namespace {

// An animation as the decoders hold one: rows shared with the frame before,
// one-colour rows sharing one buffer, and each frame changing one textured row.
SourceImage sharedRowAnimation(int64_t width, int64_t height, int frames, int64_t flatRows)
{
    auto textured = [&](int seed) {
        auto row = std::make_shared_for_overwrite<SourceColour[]>(size_t(width));
        for (int64_t x = 0; x < width; ++x)
            row[size_t(x)] = (x + seed) % 7 == 0 ? SourceColour::clear()
                                                 : opaque(uint8_t(x * 3 + seed), uint8_t(seed * 11), uint8_t(x ^ seed));
        return SourcePixels::Row(std::move(row));
    };
    auto flat = std::make_shared<SourceColour[]>(size_t(width));
    std::fill(flat.get(), flat.get() + width, opaque(40, 50, 60));
    std::vector<SourcePixels::Row> rows;
    for (int64_t y = 0; y < height; ++y)
        rows.push_back(y < flatRows ? SourcePixels::Row(flat) : textured(int(y)));
    SourceImage image { width, height, {} };
    for (int f = 0; f < frames; ++f) {
        if (f > 0)
            rows[size_t(flatRows + (f * 7) % (height - flatRows))] = textured(1000 + f);
        image.frames.push_back({ SourcePixels(width, rows), FrameDelay::milliseconds(20 + f) });
    }
    return image;
}

size_t distinctRows(const SourceImage& image)
{
    std::set<const SourceColour*> rows;
    for (const SourceImage::Frame& frame : image.frames)
        for (int64_t y = 0; y < image.height; ++y)
            rows.insert(frame.pixels.row(y, image.width));
    return rows.size();
}

struct SharedFitCase {
    const char* name;
    int64_t width, height; // the picture
    CanvasFormat format;
};

const SharedFitCase sharedFitCases[] = {
    { "Enlarged", 37, 23, CanvasFormat(TargetMode::next320, 64, 48, true) },
    { "Reduced", 300, 200, CanvasFormat(TargetMode::spectrum, 64, 48, true) },
    { "HalfWidthPixels", 50, 80, CanvasFormat(TargetMode::timexHiRes, 128, 32, true) },
};

class SharedRowFitting : public testing::TestWithParam<std::tuple<SharedFitCase, ImagePlacement, ImageScaling>> { };

} // namespace

// Every frame comes out as that frame fitted on its own from one whole
// buffer, whatever rows it shares with the frame before.
TEST_P(SharedRowFitting, EachFrameIsThatFrameFittedAlone)
{
    const auto& [c, placement, scaling] = GetParam();
    const SourceImage animation = sharedRowAnimation(c.width, c.height, 6, c.height / 3);
    const auto result = fitted(animation, c.format, placement, scaling);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->frames.size(), animation.frames.size());
    for (size_t f = 0; f < animation.frames.size(); ++f) {
        const SourceImage alone { c.width, c.height, { { SourcePixels(animation.frames[f].pixels.colours()), {} } } };
        const auto expected = fitted(alone, c.format, placement, scaling);
        ASSERT_TRUE(expected);
        EXPECT_EQ(result->frames[f].delay, animation.frames[f].delay);
        EXPECT_TRUE(std::ranges::equal(result->frames[f].pixels, expected->frames[0].pixels)) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, SharedRowFitting,
    testing::Combine(testing::ValuesIn(sharedFitCases), testing::ValuesIn(ImagePlacement::allCases()),
        testing::ValuesIn(ImageScaling::allCases())),
    [](const auto& info) {
        std::string name = std::string(std::get<0>(info.param).name) + std::string(std::get<1>(info.param).rawValue())
            + std::string(std::get<2>(info.param).rawValue());
        std::erase(name, ' ');
        return name;
    });

// 40 frames of 512 × 512 that each change one row, the top half of one
// colour: the canvas rows are those of the first frame, the flat half one
// row, plus the canvas rows over each changed source row; nowhere near a
// buffer for every row of every frame.
TEST(ImageFitting, FramesThatShareRowsGiveFramesThatShareRows)
{
    const SourceImage animation = sharedRowAnimation(512, 512, 40, 256);
    ASSERT_EQ(distinctRows(animation), 256u + 1 + 39);
    const CanvasFormat format(TargetMode::next320, 256, 256, true);
    for (const ImageScaling scaling : ImageScaling::allCases()) {
        const auto result = fitted(animation, format, ImagePlacement::fill, scaling);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->frames.size(), 40u);
        // Each canvas row covers two source rows at this scale.
        EXPECT_LE(distinctRows(*result), 128u + 1 + 39) << scaling.rawValue();
    }
}

// Reducing colours reads a row buffer once however many frames and rows
// share it: the document is the one whole frames give.
TEST(ImageImport, FramesThatShareRowsReduceAsWholeFrames)
{
    const SourceImage animation = sharedRowAnimation(64, 48, 8, 16);
    SourceImage whole { animation.width, animation.height, {} };
    for (const SourceImage::Frame& frame : animation.frames)
        whole.frames.push_back({ SourcePixels(frame.pixels.colours()), frame.delay });
    for (const TargetMode mode : { TargetMode::next320, TargetMode::next640, TargetMode::spectrum }) {
        const ImageImport import(CanvasFormat(mode, 64, 48, true));
        const auto shared = import.result(animation), expected = import.result(whole);
        ASSERT_TRUE(shared && expected);
        EXPECT_EQ(shared->document, expected->document) << mode.rawValue();
    }
}

// The import of a 12.5 KB GIF of 40 frames of 4096 × 4096 that change a
// pixel each, measured in a child process: it holds what the file holds,
// shared rows, and the document it makes (16 MiB a frame), never every
// frame at four bytes a pixel (2.5 GiB).
TEST(ImageImport, AnAnimationOfSharedRowsCostsItsDocument)
{
    // What it shows is memory; under a sanitizer the import of 640 MiB of
    // document alone takes most of a minute of CPU time.
    if (!PIXMOOR_MEASURES_MEMORY)
        GTEST_SKIP() << "memory is not measured under a sanitizer";
    const auto image = SourceImage::fromData(crafted::flatFramesGIF(4096, 4096, 40));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->frames.size(), 40u);
    const CanvasFormat format = canvas(*image, TargetMode::next320, true);
    ASSERT_EQ(format.width * format.height, int64_t(4096) * 4096);
    const auto outcome = child::run([&] {
        const auto result = ImageImport(format).result(*image);
        return result && result->document.assets.front().frames.size() == 40 ? 1 : 0;
    });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, 1) << outcome->ended;
    RecordProperty("seconds", std::to_string(outcome->seconds));
    RecordProperty("growthKiB", std::to_string(outcome->growth / 1024));
    constexpr uint64_t MiB = uint64_t(1) << 20;
    EXPECT_LT(outcome->growth, 1024 * MiB) << outcome->growth / MiB << " MiB";
}

// ---- The same document however the frames are held ------------------------------

// The import of a small animation in every mode: the digests are the
// documents this import has always made, frame by frame now or whole.
struct DigestCase {
    TargetMode mode;
    bool ulaPlus;
    ImagePlacement placement;
    ImageScaling scaling;
    uint64_t expected;
};

class ImportDigests : public testing::TestWithParam<DigestCase> { };

TEST_P(ImportDigests, TheDocumentIsTheOneItAlwaysWas)
{
    const DigestCase c = GetParam();
    const SourceImage animation = digest::animation();
    ImageImport import(canvas(animation, c.mode, true));
    import.ulaPlus = c.ulaPlus;
    import.placement = c.placement;
    import.scaling = c.scaling;
    const auto result = import.result(animation);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->document.assets.front().frames.size(), animation.frames.size());
    EXPECT_EQ(digest::of(result->document), c.expected) << std::hex << digest::of(result->document);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ImportDigests,
    testing::Values(
        DigestCase { TargetMode::spectrum, false, ImagePlacement::fit, ImageScaling::nearest, 0x6fd64935287d5af6 },
        DigestCase { TargetMode::spectrum, true, ImagePlacement::fit, ImageScaling::nearest, 0xc4394a3e341cbe10 },
        DigestCase { TargetMode::timexHiColour, false, ImagePlacement::fill, ImageScaling::smooth, 0x9e7cdce5e4a6f160 },
        DigestCase { TargetMode::timexHiColour, true, ImagePlacement::fit, ImageScaling::smooth, 0x9a6ec90c8ecd8d8a },
        DigestCase { TargetMode::timexHiRes, false, ImagePlacement::fit, ImageScaling::nearest, 0xf9059ba4362d452d },
        DigestCase { TargetMode::nextLayer2, false, ImagePlacement::fit, ImageScaling::nearest, 0xce752a7be79f05e8 },
        DigestCase { TargetMode::next320, false, ImagePlacement::fit, ImageScaling::nearest, 0xbeddc8c0eb1dd64b },
        DigestCase { TargetMode::next320, false, ImagePlacement::fill, ImageScaling::smooth, 0xbeddc8c0eb1dd64b },
        DigestCase {
            TargetMode::next640, false, ImagePlacement::actualSize, ImageScaling::nearest, 0xa2d3fccaec5aac4b },
        DigestCase { TargetMode::loRes, false, ImagePlacement::fit, ImageScaling::smooth, 0x5e08bd35e2e451e7 },
        DigestCase { TargetMode::loRes16, false, ImagePlacement::fit, ImageScaling::nearest, 0xb55cbfca239bfc9b },
        DigestCase { TargetMode::sprites4, false, ImagePlacement::fit, ImageScaling::nearest, 0xbeb0b8b3b045296c },
        DigestCase { TargetMode::sprites8, false, ImagePlacement::fit, ImageScaling::nearest, 0x578ea4d668ed96a3 },
        DigestCase { TargetMode::tiles4, false, ImagePlacement::fit, ImageScaling::nearest, 0x87078c9f89dfb182 }));

// A file imported a frame at a time as it is decoded gives the document its
// decoded picture gives, and the same failures: a GIF and an animated PNG
// of frames that change in parts (see-through pixels, frames that keep rows
// of the frame before), in modes that hold frames for the palette and modes
// that reduce each as it comes.
TEST(ImageImport, AFileImportedAsItIsDecodedIsThePictureImported)
{
    constexpr int width = 96, height = 64, frames = 5;
    std::vector<std::array<uint8_t, 3>> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({ uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 5) });
    std::vector<samples::GIFFrame> gifFrames(frames);
    std::vector<samples::APNGFrame> apngFrames(frames);
    for (int f = 0; f < frames; ++f) {
        gifFrames[size_t(f)].delayHundredths = unsigned(3 + f);
        gifFrames[size_t(f)].transparentIndex = 7;
        apngFrames[size_t(f)] = { 0, 0, width, height, {}, 1, unsigned(20 + f), 0, 0 };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool changed = y >= f * 8 && y < f * 8 + 20;
                const uint8_t index = uint8_t(changed ? (x * 3 + y + f * 11) % 256 : (x / 8 + y / 8) % 256);
                gifFrames[size_t(f)].indices.push_back(index);
                const auto& c = palette[index];
                apngFrames[size_t(f)].pixels.push_back({ c[0], c[1], c[2], uint8_t(index == 7 ? 0 : 255) });
            }
    }
    const std::vector<uint8_t> files[]
        = { samples::gif(width, height, palette, gifFrames), samples::apng(width, height, apngFrames) };
    for (const std::vector<uint8_t>& file : files)
        for (const TargetMode mode : { TargetMode::next320, TargetMode::next640, TargetMode::spectrum,
                 TargetMode::timexHiRes, TargetMode::sprites4 }) {
            const auto image = SourceImage::fromData(file);
            ASSERT_TRUE(image);
            ASSERT_EQ(image->frames.size(), size_t(frames));
            ImageImport import(canvas(*image, mode, true));
            import.ulaPlus = true;
            const auto expected = import.result(*image);
            const auto streamed = importedFromData(file, [&](int64_t w, int64_t h) {
                EXPECT_EQ(w, width);
                EXPECT_EQ(h, height);
                return import;
            });
            ASSERT_TRUE(expected && streamed) << mode.rawValue();
            EXPECT_EQ(streamed->document, expected->document) << mode.rawValue();
            EXPECT_EQ(digest::of(streamed->document), digest::of(expected->document)) << mode.rawValue();
        }

    // What fromData refuses is refused the same; an import refused before its
    // first frame is the import's refusal.
    const auto unreadable = importedFromData(std::vector<uint8_t> { 1, 2, 3 },
        [](int64_t, int64_t) { return ImageImport(CanvasFormat(TargetMode::next320, 320, 256, true)); });
    ASSERT_FALSE(unreadable);
    ASSERT_TRUE(std::holds_alternative<SourceImage::DecodeFailure>(unreadable.error()));
    EXPECT_EQ(std::get<SourceImage::DecodeFailure>(unreadable.error()), SourceImage::DecodeError::unreadable);
    const auto invalid = importedFromData(
        files[0], [](int64_t, int64_t) { return ImageImport(CanvasFormat(TargetMode::next320, 0, 0, true)); });
    ASSERT_FALSE(invalid);
    ASSERT_TRUE(std::holds_alternative<ImageImport::Refusal>(invalid.error()));
    EXPECT_EQ(std::get<ImageImport::Refusal>(invalid.error()), ImageImport::Refusal {});
}

// A GIF of 12 distinct frames of 4096 × 4096 (256 colours, no row the same
// as the frame before's) imported to next320 as it is decoded, in a child
// process: it holds the document (16 MiB a frame) and the frames waiting for
// the palette at a byte a pixel, with a few frames at work besides, never
// every decoded frame (64 MiB each) nor every fitted one.
TEST(ImageImport, ADistinctAnimationImportedAsItIsDecodedCostsItsDocument)
{
    // What it shows is memory, and the frames are gigabytes of decoding.
    if (!PIXMOOR_MEASURES_MEMORY)
        GTEST_SKIP() << "memory is not measured under a sanitizer";
    constexpr int frames = 12;
    const std::vector<uint8_t> file = samples::distinctFramesGIF(4096, frames);
    const auto outcome = child::run([&] {
        const auto result = importedFromData(file, [](int64_t width, int64_t height) {
            return ImageImport(canvas(SourceImage { width, height, {} }, TargetMode::next320, true));
        });
        if (!result)
            return 2;
        const Asset& asset = result->document.asset();
        return asset.frames.size() == frames && asset.width * asset.height == int64_t(4096) * 4096 ? 1 : 0;
    });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, 1);
    RecordProperty("seconds", std::to_string(outcome->seconds));
    RecordProperty("growthKiB", std::to_string(outcome->growth / 1024));
    constexpr uint64_t MiB = uint64_t(1) << 20;
    const uint64_t document = frames * 16 * MiB, decodedFrame = 64 * MiB;
    EXPECT_LT(outcome->growth, 2 * document + 6 * decodedFrame) << outcome->growth / MiB << " MiB";
}

// ---- Frames that share nothing -------------------------------------------------

namespace {

// Frames that share no buffer, of rows of one of four colours (the colour
// moving down a row each frame) with every `texturedEvery`th row (none
// when 0) textured with colours of its own frame: palette indices, and the
// colours they name.
struct StripedAnimation {
    int64_t width, height;
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<std::vector<uint8_t>> indices; // a frame's
    SourceImage image;
};

StripedAnimation stripedAnimation(int64_t width, int64_t height, int frames, int64_t texturedEvery)
{
    StripedAnimation a { width, height, {}, {}, { width, height, {} } };
    for (int i = 0; i < 256; ++i)
        a.palette.push_back({ uint8_t(i), uint8_t(255 - i), uint8_t(i * 7) });
    for (int f = 0; f < frames; ++f) {
        std::vector<uint8_t>& indices = a.indices.emplace_back();
        SourceColours colours;
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x) {
                const bool textured = texturedEvery > 0 && y % texturedEvery == 0;
                indices.push_back(uint8_t(textured ? 4 + (x * 7 + y * 3 + f * 31) % 250 : (y + f) % 4));
                const auto& c = a.palette[indices.back()];
                colours.push_back(opaque(c[0], c[1], c[2]));
            }
        a.image.frames.push_back({ SourcePixels(std::move(colours)), FrameDelay::milliseconds(40) });
    }
    return a;
}

// Every row of one colour in the frames is the one row of that colour.
bool flatRowsShared(const SourceImage& image)
{
    std::map<std::tuple<uint8_t, uint8_t, uint8_t, bool>, const SourceColour*> rows;
    for (const SourceImage::Frame& frame : image.frames)
        for (int64_t y = 0; y < image.height; ++y) {
            const SourceColour* row = frame.pixels.row(y, image.width);
            if (!std::all_of(row, row + image.width, [&](const SourceColour& c) { return c == row[0]; }))
                continue;
            const auto [at, added]
                = rows.try_emplace({ row[0].red, row[0].green, row[0].blue, row[0].transparent }, row);
            if (!added && at->second != row)
                return false;
        }
    return true;
}

struct StripeCase {
    const char* name;
    int64_t texturedEvery;
};

const StripeCase stripeCases[] = {
    { "AllOneColourRows", 0 },
    { "OneRowInTenTextured", 10 },
    { "HalfTextured", 2 },
    { "AllTextured", 1 },
};

class StripedFrames : public testing::TestWithParam<StripeCase> { };

} // namespace

// A frame fitted to a canvas of its own size is that frame, whatever share
// of its rows are of one colour; those rows are the one row of their colour.
TEST_P(StripedFrames, FitAtTheirOwnSizeAsTheyAre)
{
    const StripedAnimation a = stripedAnimation(96, 40, 4, GetParam().texturedEvery);
    const CanvasFormat format(TargetMode::next320, a.width, a.height, true);
    ASSERT_EQ(format.pixelAspect(), 1.0);
    const auto result = fitted(a.image, format, ImagePlacement::actualSize, ImageScaling::nearest);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->frames.size(), a.image.frames.size());
    for (size_t f = 0; f < a.image.frames.size(); ++f)
        EXPECT_TRUE(std::ranges::equal(result->frames[f].pixels, a.image.frames[f].pixels)) << "frame " << f;
    EXPECT_TRUE(flatRowsShared(*result));
}

// Decoded from a GIF, the frames are the colours their indices name, and
// their rows of one colour the one row of that colour.
TEST_P(StripedFrames, DecodeFromAGIFAsTheyAre)
{
    const StripedAnimation a = stripedAnimation(96, 40, 4, GetParam().texturedEvery);
    std::vector<samples::GIFFrame> frames;
    for (const std::vector<uint8_t>& indices : a.indices)
        frames.push_back({ indices, 4 });
    const auto image = SourceImage::fromData(samples::gif(int(a.width), int(a.height), a.palette, frames));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->frames.size(), a.image.frames.size());
    for (size_t f = 0; f < a.image.frames.size(); ++f)
        EXPECT_TRUE(std::ranges::equal(image->frames[f].pixels, a.image.frames[f].pixels)) << "frame " << f;
    EXPECT_TRUE(flatRowsShared(*image));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, StripedFrames, testing::ValuesIn(stripeCases), [](const auto& info) { return info.param.name; });

TEST(ImageFitting, RawValues)
{
    EXPECT_EQ(ImagePlacement::allCases().size(), 3u);
    EXPECT_EQ(ImagePlacement(ImagePlacement::actualSize).rawValue(), "Actual size");
    EXPECT_EQ(ImagePlacement::fromRawValue("Fill"), ImagePlacement::fill);
    EXPECT_EQ(ImagePlacement::fromRawValue("fit"), std::nullopt);
    EXPECT_EQ(ImageScaling::fromRawValue("Smooth"), ImageScaling::smooth);
    EXPECT_EQ(ImageScaling(ImageScaling::nearest).rawValue(), "Nearest");
    EXPECT_EQ(ImageScaling::fromRawValue("Nearest "), std::nullopt);
}

// ---- Import --------------------------------------------------------------------

TEST(ImageImport, DefaultsAndFailures)
{
    ImageImport options(CanvasFormat(TargetMode::spectrum, 256, 192, true));
    EXPECT_EQ(options.placement, ImagePlacement::fit);
    EXPECT_EQ(options.scaling, ImageScaling::nearest);
    EXPECT_EQ(options.cut, ImportCut::single());
    EXPECT_FALSE(options.ulaPlus);
    EXPECT_EQ(options, ImageImport(CanvasFormat(TargetMode::spectrum, 256, 192, true)));
    const SourceImage image = plain(16, 16, opaque(200, 0, 0));

    const auto single = options.result(image);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->patterns, std::nullopt);
    EXPECT_TRUE(single->document.isValid());

    options.cut = ImportCut::tiles(8, 8);
    EXPECT_FALSE(options.result(image)); // tiles only in tiles4
    options.cut = ImportCut::single();
    options.format.width = 100; // not a whole number of cells
    EXPECT_FALSE(options.result(image));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(ImageImport(CanvasFormat(TargetMode::next320, 32, 32, true)).result(image, stop.get_token()));
}

TEST(ImageImport, RepeatedTilesAreCountedOnce)
{
    // A 32 × 32 picture made of one 16 × 16 tile repeated.
    const SourceImage image = picture(
        32, 32, [](int64_t x, int64_t y) { return (x % 16) < (y % 16) ? opaque(255, 0, 0) : opaque(0, 0, 255); });
    ImageImport options(CanvasFormat(TargetMode::tiles4, 32, 32, true));
    options.cut = ImportCut::tiles(16, 16);
    const auto result = options.result(image);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->patterns, 4);
    EXPECT_EQ(result->document.width(), 16);
    EXPECT_EQ(result->document.height(), 16);

    options.cut = ImportCut::tiles(12, 12);
    EXPECT_FALSE(options.result(image));
}

TEST(ImageImport, TilesOfEveryFrameFitOneCanvasOrNothingIsMade)
{
    // Noise 16 pixels wide and 4096 high holds about 1,024 distinct tiles a
    // frame, laid out two to a row: one frame fills the tallest canvas, two
    // would need one twice as tall.
    auto noise = [](int64_t frames) {
        std::mt19937 random(7);
        SourceImage image = picture(16, 4096,
            [&](int64_t, int64_t) { return opaque(uint8_t(random()), uint8_t(random()), uint8_t(random())); });
        for (int64_t frame = 1; frame < frames; ++frame)
            image.frames.push_back(picture(16, 4096, [&](int64_t, int64_t) {
                return opaque(uint8_t(random()), uint8_t(random()), uint8_t(random()));
            }).frames.front());
        return image;
    };
    ImageImport options(CanvasFormat(TargetMode::tiles4, 16, 4096, true));
    options.cut = ImportCut::tiles(8, 8);
    const auto one = options.result(noise(1));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->document.format.isValid());
    EXPECT_GT(one->document.height(), CanvasFormat::maxSize / 2);
    const auto two = options.result(noise(2));
    ASSERT_FALSE(two);
    // The refusal names the height the tiles would need, as the other
    // limits of a cut are named.
    ASSERT_TRUE(two.error().limit);
    EXPECT_EQ(two.error().limit->amount, CommandRefusal::Amount::canvasHeight);
    EXPECT_GT(two.error().limit->made, uint64_t(CanvasFormat::maxSize));
    EXPECT_EQ(two.error().limit->most, uint64_t(CanvasFormat::maxSize));
    EXPECT_EQ(two.error().message(options.cut),
        "Cutting into 8 × 8 tiles would make a canvas " + PixmoorPNG::countText(two.error().limit->made)
            + " pixels tall; a canvas is at most 4,096 pixels tall.");
}

TEST(ImageImport, SpritesDropRepeatsAndCountPatterns)
{
    // Four 16 × 16 sprites: two alike, one their mirror image, one different.
    const SourceImage image = picture(64, 16, [](int64_t x, int64_t y) {
        const int64_t sprite = x / 16, sx = x % 16;
        const int64_t column = sprite == 2 ? 15 - sx : sx;
        if (sprite == 3)
            return opaque(0, 255, 0);
        return column < y ? opaque(255, 0, 0) : opaque(0, 0, 255);
    });
    ImageImport options(CanvasFormat(TargetMode::sprites8, 64, 16, true));
    options.cut = ImportCut::sprites(16, 16, SheetLayout::oneAsset);
    const auto result = options.result(image);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->document.assets.size(), 1u);
    EXPECT_EQ(result->document.assets[0].frames.size(), 2u);
    EXPECT_EQ(result->patterns, 2);

    options.cut = ImportCut::sprites(32, 16, SheetLayout::assetPerRow);
    const auto wide = options.result(image);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->patterns, 2 * 2);
    EXPECT_NE(ImportCut::sprites(16, 16, SheetLayout::oneAsset), ImportCut::sprites(16, 16, SheetLayout::assetPerRow));
    EXPECT_EQ(ImportCut::single(), ImportCut {});
}

TEST(ImageImport, ACutPastTheFrameLimitIsRefusedNamingIt)
{
    // Sixteen million pixels reduced and cut take minutes unoptimised: the
    // release build runs it, and the import sheet's test of the same cut
    // takes the same code through the sanitizer.
    if (PIXMOOR_ADDRESS_SANITIZER)
        GTEST_SKIP() << "cut in the release build only";
    // 257 frames of 256 × 256, each 16 × 16 sprite of them distinct (its
    // number in white bits on blue below two red pixels at its top left,
    // which no flip or turn of another has there): 65,792 sprite frames,
    // past what a document holds.
    constexpr int64_t side = 256, cells = (side / 16) * (side / 16), frameCount = 257;
    SourceImage image { side, side, {} };
    for (int64_t f = 0; f < frameCount; ++f) {
        SourceColours pixels(size_t(side * side), opaque(0, 0, 160));
        for (int64_t cell = 0; cell < cells; ++cell) {
            const int64_t left = cell % 16 * 16, top = cell / 16 * 16, number = f * cells + cell;
            pixels[size_t(top * side + left)] = pixels[size_t(top * side + left + 1)] = opaque(255, 0, 0);
            for (int64_t bit = 0; bit < 17; ++bit)
                if (number >> bit & 1)
                    pixels[size_t((top + 1 + bit / 8) * side + left + 1 + bit % 8)] = opaque(255, 255, 255);
        }
        image.frames.push_back({ std::move(pixels), std::nullopt });
    }
    ImageImport options(CanvasFormat(TargetMode::sprites8, side, side, true));
    options.cut = ImportCut::sprites(16, 16, SheetLayout::oneAsset);
    const auto refused = options.result(image);
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().limit);
    EXPECT_EQ(*refused.error().limit, (CommandRefusal { CommandRefusal::Amount::frames, 65792, 65536 }));
    EXPECT_EQ(refused.error().message(options.cut),
        "Cutting into 16 × 16 sprites would make 65,792 frames; a document holds at most 65,536.");
}

TEST(ImageImport, FramesPastWhatADocumentHoldsAreRefusedBeforeAnyIsFitted)
{
    // 65,536 frames of 256 × 256 (sharing their pixels, as a decoded
    // animation of a flat picture does) make 4 GiB of frames and more at that
    // size: refused at once, naming the limit, as one image and before a cut.
    // At 64 × 64 they make a document.
    const SourceImage one = plain(256, 256, opaque(10, 20, 30));
    SourceImage image { 256, 256, std::vector<SourceImage::Frame>(65536, one.frames[0]) };
    for (const ImportCut cut : { ImportCut::single(), ImportCut::sprites(16, 16, SheetLayout::oneAsset) }) {
        ImageImport options(CanvasFormat(TargetMode::sprites4, 256, 256, true));
        options.cut = cut;
        const auto refused = options.result(image);
        ASSERT_FALSE(refused);
        ASSERT_TRUE(refused.error().limit);
        EXPECT_EQ(refused.error().limit->amount, CommandRefusal::Amount::documentBytes);
        EXPECT_GT(refused.error().limit->made, PixmoorPNG::defaultDocumentLimit);
        EXPECT_EQ(refused.error().limit->most, PixmoorPNG::defaultDocumentLimit);
        EXPECT_TRUE(refused.error().message(cut).starts_with(cut == ImportCut::single()
                ? "Importing the picture would make "
                : "Cutting into 16 × 16 sprites would make "))
            << refused.error().message(cut);
    }
    // As one image of 16 × 16, 65,537 frames pass the frame limit; 65,536
    // make a document.
    const SourceImage dot = plain(16, 16, opaque(10, 20, 30));
    SourceImage small { 16, 16, std::vector<SourceImage::Frame>(65537, dot.frames[0]) };
    ImageImport options(CanvasFormat(TargetMode::sprites8, 16, 16, true));
    const auto tooMany = options.result(small);
    ASSERT_FALSE(tooMany);
    ASSERT_TRUE(tooMany.error().limit);
    EXPECT_EQ(*tooMany.error().limit, (CommandRefusal { CommandRefusal::Amount::frames, 65537, 65536 }));
    EXPECT_EQ(tooMany.error().message(options.cut),
        "Importing the picture would make 65,537 frames; a document holds at most 65,536.");
    small.frames.pop_back();
    const auto atTheLimit = options.result(small);
    ASSERT_TRUE(atTheLimit);
    EXPECT_EQ(atTheLimit->document.assets[0].frames.size(), 65536u);
}

TEST(ImageImport, ULAPlusCountsOnlyInTheAttributeModes)
{
    const SourceImage image
        = picture(32, 32, [](int64_t x, int64_t y) { return opaque(uint8_t(x * 8), uint8_t(y * 8), 90); });
    ImageImport options(CanvasFormat(TargetMode::next320, 32, 32, true));
    const auto without = options.result(image);
    options.ulaPlus = true;
    const auto with = options.result(image);
    ASSERT_TRUE(without && with);
    EXPECT_EQ(without->document, with->document);

    ImageImport spectrum(CanvasFormat(TargetMode::spectrum, 32, 32, true));
    spectrum.ulaPlus = true;
    const auto plus = spectrum.result(image);
    ASSERT_TRUE(plus);
    EXPECT_TRUE(plus->document.ulaPlus);
}

TEST(ImageImport, PatternCapacity)
{
    EXPECT_EQ(patternCapacity(TargetMode::sprites4), "128");
    EXPECT_EQ(patternCapacity(TargetMode::sprites8), "64");
    EXPECT_EQ(patternCapacity(TargetMode::tiles4), "256, or 512 with NextReg $6B bit 1");
    EXPECT_EQ(patternCapacity(TargetMode::next320), std::nullopt);
}
