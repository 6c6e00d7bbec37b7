/*
 * Checks the conversion of documents to legacy JSON and back, then the upgrade of a retired
 * nextLayer2 document to next320. Writing uses the implicit conversion from PixelDocument to Json,
 * which picks a single-image, animation or assets layout from what the document holds; reading
 * goes through decodeDocumentJson, which returns a document or an error with a kind and a key.
 * Decoding refuses missing keys, wrong types and indices out of range, but it accepts a size that
 * doesn't match the pixels, so isValid or upgradedLegacyNext has to follow it. The later tests run
 * that sequence on each layout. Helpers return changed copies, so cases share no state.
 */
#include "formats/legacy/DocumentJson.hpp"
#include "formats/legacy/LegacyUpgrade.hpp"

#include "document/PixelDocument.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace pixmoor;

namespace {

using Json = nlohmann::json;

// Takes the top-level keys alone, not those inside frames or assets. Comparing the whole set makes
// a test fail on an extra key as well as on a missing one.
std::set<std::string> keysOf(const Json& json)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.insert(key);
    return keys;
}

// Decodes an object that is expected to be sound. EXPECT_TRUE doesn't stop the test, so a failed
// decode is reported here and a default document is returned; the caller's own checks then run
// without reading an empty result.
PixelDocument decoded(const Json& json)
{
    auto result = decodeDocumentJson(json);
    // A document's pixel array can run to tens of thousands of numbers, so the failure message is
    // cut to the first 200 characters.
    EXPECT_TRUE(result) << json.dump().substr(0, 200);
    return result ? *result : PixelDocument();
}

// A legacy object of the single-image layout.
Json singleImage(std::string_view mode, int64_t width, int64_t height, size_t cells)
{
    // The pixel count follows from the size, while the attribute count is passed in because it
    // differs by mode: 768 for next320 but 1 for a sprites4 pattern of 16 × 16.
    return Json { { "mode", mode }, { "width", width }, { "height", height },
        { "pixels", std::vector<uint8_t>(size_t(width * height), 0) },
        { "attributes", std::vector<uint8_t>(cells, 7) } };
}

} // namespace

TEST(DocumentJson, BlankSpectrumIsSingleImage)
{
    const Json json = PixelDocument(TargetMode::spectrum);
    // The exact set also proves that optional keys, such as halfWidth, frameDelay and
    // transparentValue, are left out of a plain document.
    EXPECT_EQ(keysOf(json), (std::set<std::string> { "mode", "width", "height", "pixels", "attributes", "palette" }));
    EXPECT_EQ(json["mode"], "spectrum");
    EXPECT_EQ(json["width"], 256);
    EXPECT_EQ(json["height"], 192);
    // One number is stored for each pixel. The 768 attributes are one for each 8 × 8 cell: 32
    // columns by 24 rows.
    EXPECT_EQ(json["pixels"].size(), 256u * 192u);
    EXPECT_EQ(json["attributes"].size(), 768u);
    EXPECT_EQ(decoded(json), PixelDocument(TargetMode::spectrum));
}

TEST(DocumentJson, ModeKeysAndHalfWidth)
{
    PixelDocument hiRes(TargetMode::timexHiRes);
    hiRes.setHiResInk(3);
    hiRes.format.halfWidth = false;
    const Json hiResJson = hiRes;
    EXPECT_EQ(hiResJson["hiResInk"], 3);
    EXPECT_EQ(hiResJson["halfWidth"], false);
    EXPECT_FALSE(hiResJson.contains("loResOffset"));
    EXPECT_EQ(decoded(hiResJson), hiRes);

    PixelDocument lores(TargetMode::loRes16);
    lores.setLoResOffset(9);
    const Json loresJson = lores;
    EXPECT_EQ(loresJson["loResOffset"], 9);
    EXPECT_FALSE(loresJson.contains("hiResInk"));
    EXPECT_EQ(decoded(loresJson), lores);

    const Json sprites = PixelDocument(TargetMode::sprites4);
    EXPECT_EQ(sprites["transparentValue"], 3);
    EXPECT_FALSE(Json(PixelDocument(TargetMode::next320)).contains("transparentValue"));
}

TEST(DocumentJson, AnimationLayout)
{
    PixelDocument document(TargetMode::next320);
    document.addFrame(true);
    // Changes a pixel in the added frame, so the round trip would fail if the first frame were
    // written twice.
    document.frame().pixels.set(5, 200);
    document.setFrameDelay(FrameDelay { 1, 5 });
    document.setLoopMode(LoopMode::pingPong);
    document.selectFrame(0);
    const Json json = document;
    EXPECT_EQ(keysOf(json),
        (std::set<std::string> {
            "mode", "width", "height", "frames", "currentFrame", "frameDelay", "loopMode", "palette" }));
    EXPECT_EQ(json["frames"].size(), 2u);
    EXPECT_EQ(json["loopMode"], 2);
    EXPECT_EQ(decoded(json), document);
}

TEST(DocumentJson, AssetsLayout)
{
    // A single asset with any other name, even with one frame.
    PixelDocument sprite = PixelDocument::blank(TargetMode::sprites8, 32, 16, true);
    // The name alone forces the assets layout: the single-image object has no key for a name, and
    // its asset comes back as "Asset 1".
    sprite.renameAsset("Sprite");
    const Json spriteJson = sprite;
    EXPECT_EQ(keysOf(spriteJson),
        (std::set<std::string> { "mode", "assets", "currentAsset", "palette", "transparentValue" }));
    EXPECT_EQ(decoded(spriteJson), sprite);

    PixelDocument two(TargetMode::tiles4);
    two.addAsset();
    // The added asset is the current one, so this gives it a size of its own. Sizes then belong to
    // the assets, which is why no top-level width may appear.
    two.resizeAsset(16, 24);
    two.setTransparentIndex(4);
    two.setPriority(true, 9);
    const Json twoJson = two;
    EXPECT_EQ(twoJson["currentAsset"], 1);
    EXPECT_FALSE(twoJson.contains("width"));
    const PixelDocument back = decoded(twoJson);
    EXPECT_EQ(back, two);
    // The document's format must follow the current asset, here the resized second one, and not
    // the first.
    EXPECT_EQ(back.format, CanvasFormat(TargetMode::tiles4, 16, 24, true));
}

TEST(DocumentJson, SingleImageDropsTheDelay)
{
    // The single-image layout has no keys for timing, so the delay and loop mode set here are lost
    // on purpose and the standard ones come back.
    PixelDocument document(TargetMode::loRes);
    document.setFrameDelay(FrameDelay { 1, 5 });
    document.setLoopMode(LoopMode::once);
    const PixelDocument back = decoded(Json(document));
    EXPECT_EQ(back.frameDelay(), FrameDelay::standard());
    EXPECT_EQ(back.loopMode(), LoopMode::loop);
}

TEST(DocumentJson, OptionalFieldsAndUlaPlusRoundTrip)
{
    PixelDocument document(TargetMode::timexHiColour);
    document.setULAPlus(PixelDocument::ulaPlusDefault());
    const Json json = document;
    EXPECT_EQ(json["ulaPlus"].size(), 64u);
    EXPECT_EQ(decoded(json), document);
}

TEST(DocumentJson, MinimalLegacyObject)
{
    // The three keys a single image can't do without. The size then comes from the mode, and the
    // palette, timing and asset name take their defaults.
    const Json json { { "mode", "spectrum" }, { "pixels", std::vector<uint8_t>(256 * 192, 0) },
        { "attributes", std::vector<uint8_t>(768, 7) } };
    const PixelDocument document = decoded(json);
    EXPECT_EQ(document.format, CanvasFormat(TargetMode::spectrum, 256, 192, true));
    EXPECT_EQ(document.palette, NextColour::starterPalette());
    EXPECT_EQ(document.palette.size(), 256u);
    EXPECT_EQ(document.frameDelay(), FrameDelay::standard());
    EXPECT_EQ(document.loopMode(), LoopMode::loop);
    EXPECT_EQ(document.assets.size(), 1u);
    EXPECT_EQ(document.asset().name, "Asset 1");
    EXPECT_FALSE(document.ulaPlus);
    EXPECT_FALSE(document.transparentValue);
    EXPECT_TRUE(document.isValid());
}

TEST(DocumentJson, TransparentValueDefaultsByMode)
{
    EXPECT_EQ(decoded(singleImage("sprites8", 16, 16, 768)).transparentValue, 0xE3);
    EXPECT_EQ(decoded(singleImage("sprites4", 16, 16, 1)).transparentValue, 0x03);
    EXPECT_EQ(decoded(singleImage("tiles4", 8, 8, 1)).transparentValue, 0x0F);
    EXPECT_EQ(decoded(singleImage("next320", 4, 4, 768)).transparentValue, std::nullopt);
    // A stored value wins over the default of the mode: 7 comes back, not 0xE3.
    Json stored = singleImage("sprites8", 16, 16, 768);
    stored["transparentValue"] = 7;
    EXPECT_EQ(decoded(stored).transparentValue, 7);
}

TEST(DocumentJson, PatternModesDropAStoredTransparentIndex)
{
    // Their transparency is the transparent value; an index would be lost on
    // the first save as a document file, so it is not taken in at all.
    for (const auto& [mode, width, cells] :
        { std::tuple { "sprites8", 16, 768 }, { "sprites4", 16, 1 }, std::tuple { "tiles4", 8, 1 } }) {
        Json stored = singleImage(mode, width, width, size_t(cells));
        stored["transparentIndex"] = 5;
        const PixelDocument document = decoded(stored);
        EXPECT_EQ(document.transparentIndex, std::nullopt) << mode;
        EXPECT_TRUE(document.isValid()) << mode;
    }
    // The counterpart: next320 has no default transparent value, and it keeps the stored index.
    Json next = singleImage("next320", 4, 4, 768);
    next["transparentIndex"] = 5;
    EXPECT_EQ(decoded(next).transparentIndex, 5);
}

TEST(DocumentJson, PriorityCollapsesDuplicates)
{
    Json json = singleImage("next320", 4, 4, 768);
    json["priority"] = { 5, 3, 5 };
    PixelDocument document = decoded(json);
    EXPECT_EQ(document.priorityEntries, (std::set<uint8_t> { 3, 5 }));
    // Entries are held in a std::set, so 5, 3, 5 is written back as 3, 5: once each and in
    // ascending order.
    EXPECT_EQ(Json(document)["priority"], Json({ 3, 5 }));
}

TEST(DocumentJson, IndexErrorsNameTheirKey)
{
    PixelDocument two(TargetMode::next320);
    two.addAsset();
    Json json = two;
    // Two assets have the indices 0 and 1, so 2 is the first one out of range.
    json["currentAsset"] = 2;
    auto result = decodeDocumentJson(json);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().error, JsonError::dataCorrupted);
    EXPECT_EQ(result.error().key, "currentAsset");
    EXPECT_EQ(description(result.error()), "No asset 2.");

    // A negative index must reach the message with its sign, not wrapped to a huge unsigned
    // number.
    json["currentAsset"] = -1;
    EXPECT_EQ(description(decodeDocumentJson(json).error()), "No asset -1.");

    // Put back in range, so that the failure below comes from the frame index. Asset 1 is not the
    // current asset, which shows that the check goes beyond the selected one.
    json["currentAsset"] = 0;
    json["assets"][1]["currentFrame"] = 1; // equals its frame count
    result = decodeDocumentJson(json);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().key, "currentFrame");
    EXPECT_EQ(description(result.error()), "An asset's current frame is missing.");

    // With pixels and attributes taken out and an empty frames array put in, no frame index can be
    // in range. The error names currentFrame although the object has no such key.
    Json animation = singleImage("next320", 4, 4, 768);
    animation.erase("pixels");
    animation.erase("attributes");
    animation["frames"] = Json::array();
    EXPECT_EQ(decodeDocumentJson(animation).error().key, "currentFrame");
}

// A JSON value that must not decode, and the kind of error expected. Apart from the bare array,
// each case makes one change to a sound single image, so the error can be put down to that change.
struct BrokenCase {
    const char* name;
    Json json;
    JsonError error;
};

class BrokenDocumentJson : public testing::TestWithParam<BrokenCase> { };

TEST_P(BrokenDocumentJson, FailsWithTheDecoderError)
{
    const auto result = decodeDocumentJson(GetParam().json);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().error, GetParam().error);
}

// Takes the object by value, so the caller's copy keeps the key.
Json without(Json json, const char* key)
{
    json.erase(key);
    return json;
}

// Adds the key or replaces its value. A braced argument such as { 256 } becomes a JSON array of
// one number.
Json with(Json json, const char* key, Json value)
{
    json[key] = std::move(value);
    return json;
}

// Kinds of error differ by cause: an absent key is keyNotFound, a value of the wrong JSON type is
// typeMismatch, and a value of the right type but out of range is dataCorrupted. Thus width "4"
// and halfWidth 1 are not converted, while 256 as a pixel is one past what a byte holds.
INSTANTIATE_TEST_SUITE_P(Objects, BrokenDocumentJson,
    testing::Values(BrokenCase { "NoMode", without(singleImage("next320", 4, 4, 768), "mode"), JsonError::keyNotFound },
        BrokenCase {
            "UnknownMode", with(singleImage("next320", 4, 4, 768), "mode", "next999"), JsonError::dataCorrupted },
        BrokenCase { "NoPixels", without(singleImage("next320", 4, 4, 768), "pixels"), JsonError::keyNotFound },
        BrokenCase { "NoAttributes", without(singleImage("next320", 4, 4, 768), "attributes"), JsonError::keyNotFound },
        BrokenCase {
            "PixelOverByte", with(singleImage("next320", 1, 1, 768), "pixels", { 256 }), JsonError::dataCorrupted },
        BrokenCase { "WidthAsString", with(singleImage("next320", 4, 4, 768), "width", "4"), JsonError::typeMismatch },
        BrokenCase {
            "HalfWidthAsNumber", with(singleImage("next320", 4, 4, 768), "halfWidth", 1), JsonError::typeMismatch },
        BrokenCase { "ColourWithoutBlue",
            with(singleImage("next320", 4, 4, 768), "palette", { { { "red", 1 }, { "green", 2 } } }),
            JsonError::keyNotFound },
        BrokenCase { "PriorityOverByte", with(singleImage("next320", 4, 4, 768), "priority", { 300 }),
            JsonError::dataCorrupted },
        BrokenCase { "TransparentIndexNegative", with(singleImage("next320", 4, 4, 768), "transparentIndex", -1),
            JsonError::dataCorrupted },
        BrokenCase {
            "UnknownLoopMode", with(singleImage("next320", 4, 4, 768), "loopMode", 3), JsonError::dataCorrupted },
        BrokenCase {
            "AssetsNotAnArray", with(singleImage("next320", 4, 4, 768), "assets", 1), JsonError::typeMismatch },
        BrokenCase { "NotAnObject", Json::array(), JsonError::typeMismatch }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentJson, SyntaxErrorAndHugeSizesDoNotAllocate)
{
    EXPECT_EQ(decodeDocumentJson(std::string_view("{\"mode\":")).error().error, JsonError::syntax);
    // A legacy size far beyond any canvas is only stored; the caller's check refuses it.
    const auto huge = decodeDocumentJson(std::string_view(
        R"({"mode":"nextLayer2","width":9223372036854775807,"height":9223372036854775807,"pixels":[],"attributes":[]})"));
    // Both sides are the largest signed 64-bit number, so their product would overflow. Decoding
    // must neither multiply them nor reserve memory from them.
    ASSERT_TRUE(huge);
    EXPECT_FALSE(huge->isValid());
    // The empty pixel array doesn't match the size either, which alone would give damaged. Getting
    // tooLarge shows that the size is tested first, before any pixel count is worked out.
    EXPECT_EQ(upgradedLegacyNext(*huge).error(), LegacyUpgradeError::tooLarge);
}

// ---- Upgrade of the retired Layer 2 mode ----------------------------------

namespace {

// A full 256 × 192 picture with a value computed from each position, so that tests can work out
// what any pixel should be after the upgrade. For example, (255, 191) holds 255 ^ 191 = 64.
PixelDocument legacyLayer2()
{
    PixelDocument document(TargetMode::nextLayer2);
    for (int64_t y = 0; y < 192; ++y)
        for (int64_t x = 0; x < 256; ++x)
            document.frame().pixels.set(size_t(y * 256 + x), uint8_t(x ^ y));
    // One changed entry tells this palette from the starter palette, so a test can see that it was
    // carried over and not reset.
    document.setPaletteColour(NextColour(1, 2, 3), 17);
    return document;
}

} // namespace

TEST(LegacyUpgrade, Layer2BecomesNext320)
{
    PixelDocument old = legacyLayer2();
    // The index, the priority entry and the second frame are set up to be dropped: the upgrade
    // keeps the current frame's picture and the palette.
    old.setTransparentIndex(9);
    old.setPriority(true, 4);
    old.addFrame(true);
    old.frame().pixels.set(0, 99); // not the current frame after selectFrame(0)
    old.selectFrame(0);
    ASSERT_TRUE(old.isValid());

    const auto upgraded = upgradedLegacyNext(old);
    ASSERT_TRUE(upgraded);
    EXPECT_TRUE(upgraded->isValid());
    EXPECT_EQ(upgraded->format, CanvasFormat(TargetMode::next320, 320, 256, true));
    ASSERT_EQ(upgraded->assets.size(), 1u);
    EXPECT_EQ(upgraded->asset().name, "Asset 1");
    EXPECT_EQ(upgraded->frames().size(), 1u);
    EXPECT_EQ(upgraded->frameDelay(), FrameDelay::standard());
    EXPECT_EQ(upgraded->attributes(), Frame::fillerCells());
    EXPECT_EQ(upgraded->palette, old.palette);
    EXPECT_FALSE(upgraded->transparentIndex);
    EXPECT_TRUE(upgraded->priorityEntries.empty());
    EXPECT_FALSE(upgraded->transparentValue);
    // Compares by coordinates because the row length changes: the pixel at (0, 1) sat at offset
    // 256 in rows of 256 and belongs at 320 in rows of 320. Outside the old picture the index must
    // be 0, as at (256, 0) and (0, 192).
    for (int64_t y = 0; y < 256; ++y)
        for (int64_t x = 0; x < 320; ++x)
            ASSERT_EQ(upgraded->colourIndex({ x, y }), (x < 256 && y < 192) ? uint8_t(x ^ y) : 0) << x << "," << y;
    // The old document is not changed.
    EXPECT_EQ(old.mode(), TargetMode::nextLayer2);
}

TEST(LegacyUpgrade, OtherModesComeBackUnchanged)
{
    for (TargetMode mode : TargetMode::allCases()) {
        if (mode == TargetMode::nextLayer2)
            continue;
        const PixelDocument document(mode);
        // The comparison also fails if the upgrade returns an error, so no separate check for a
        // value is needed.
        EXPECT_EQ(upgradedLegacyNext(document), document) << mode.rawValue();
    }
}

TEST(LegacyUpgrade, SmallerCanvasFillsTheTopLeft)
{
    PixelDocument small = PixelDocument::blank(TargetMode::nextLayer2, 3, 2, true);
    // Two rows of three: 1 2 3 and 4 5 6. The checks read the end of the first row and the start
    // of the second, then the first pixel past the right edge and the first below the bottom,
    // which must be 0.
    small.setPixels(SharedBytes { 1, 2, 3, 4, 5, 6 });
    const auto upgraded = upgradedLegacyNext(small);
    ASSERT_TRUE(upgraded);
    EXPECT_EQ(upgraded->colourIndex({ 2, 0 }), 3);
    EXPECT_EQ(upgraded->colourIndex({ 0, 1 }), 4);
    EXPECT_EQ(upgraded->colourIndex({ 3, 0 }), 0);
    EXPECT_EQ(upgraded->colourIndex({ 0, 2 }), 0);
}

struct RefusedUpgrade {
    const char* name;
    PixelDocument document;
    LegacyUpgradeError error;
};

class LegacyUpgradeRefusal : public testing::TestWithParam<RefusedUpgrade> { };

TEST_P(LegacyUpgradeRefusal, NamesTheReason)
{
    const auto result = upgradedLegacyNext(GetParam().document);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), GetParam().error);
    EXPECT_FALSE(description(result.error()).empty());
}

// Applies a change to its own copy and returns it, so a damaged document can be built within the
// case list.
PixelDocument changed(PixelDocument document, auto change)
{
    change(document);
    return document;
}

// Each case lies just past a boundary where it can: 321 against a width of 320, 257 against a
// height of 256, 49,153 pixels against 49,152, and index 1 where there is one asset or one frame.
INSTANTIATE_TEST_SUITE_P(Documents, LegacyUpgradeRefusal,
    testing::Values(RefusedUpgrade { "Wider", PixelDocument::blank(TargetMode::nextLayer2, 321, 8, true),
                        LegacyUpgradeError::tooLarge },
        RefusedUpgrade {
            "Taller", PixelDocument::blank(TargetMode::nextLayer2, 8, 257, true), LegacyUpgradeError::tooLarge },
        RefusedUpgrade { "ShortPixels",
            changed(PixelDocument(TargetMode::nextLayer2), [](auto& d) { d.setPixels(SharedBytes(100, 1)); }),
            LegacyUpgradeError::damaged },
        RefusedUpgrade { "LongPixels",
            changed(PixelDocument(TargetMode::nextLayer2), [](auto& d) { d.setPixels(SharedBytes(256 * 192 + 1, 1)); }),
            LegacyUpgradeError::damaged },
        RefusedUpgrade { "NoCurrentAsset",
            changed(PixelDocument(TargetMode::nextLayer2), [](auto& d) { d.currentAsset = 1; }),
            LegacyUpgradeError::damaged },
        RefusedUpgrade { "NoCurrentFrame",
            changed(PixelDocument(TargetMode::nextLayer2), [](auto& d) { d.asset().currentFrame = 1; }),
            LegacyUpgradeError::damaged },
        RefusedUpgrade { "EmptyFormat",
            changed(PixelDocument(TargetMode::nextLayer2),
                [](auto& d) {
                    // With a width of 0 and no pixels, the pixel count agrees with the size, so
                    // the refusal has to come from the empty size itself.
                    d.format.width = 0;
                    d.setPixels({});
                }),
            LegacyUpgradeError::damaged }),
    [](const auto& info) { return std::string(info.param.name); });

// Each legacy layout, as start-up meets it: decode, upgrade, validate.
struct LegacyFileCase {
    const char* name;
    Json json;
};

class LegacyFile : public testing::TestWithParam<LegacyFileCase> { };

TEST_P(LegacyFile, DecodesUpgradesAndValidates)
{
    const auto document = decodeDocumentJson(GetParam().json);
    ASSERT_TRUE(document) << description(document.error());
    const auto upgraded = upgradedLegacyNext(*document);
    ASSERT_TRUE(upgraded);
    EXPECT_TRUE(upgraded->isValid());
    EXPECT_EQ(upgraded->mode(), TargetMode::next320);
    // The last pixel of the old picture, 64 in the pattern. It would be wrong if the rows had been
    // read with the wrong length or the size had been taken wrongly.
    EXPECT_EQ(upgraded->colourIndex({ 255, 191 }), uint8_t(255 ^ 191));
}

// Writes the same picture in the layout named; any name other than "animation" and "assets" gives
// the single image.
Json legacyLayout(const char* layout)
{
    const PixelDocument single = legacyLayer2();
    Json json = single;
    if (std::string_view(layout) == "animation") {
        PixelDocument animated = single;
        animated.addFrame(true);
        // Adding a frame or an asset moves the selection to it. The upgrade takes the current
        // picture, so the first one, which holds the pattern, is selected again here and in the
        // branch below.
        animated.selectFrame(0);
        json = animated;
    } else if (std::string_view(layout) == "assets") {
        PixelDocument assets = single;
        assets.renameAsset("Screen");
        assets.addAsset();
        assets.selectAsset(0);
        json = assets;
    }
    return json;
}

// The last case leaves out the size and the palette, so the decoder must take 256 × 192 from the
// mode before the upgrade can match the pixel count.
INSTANTIATE_TEST_SUITE_P(Layouts, LegacyFile,
    testing::Values(LegacyFileCase { "SingleImage", legacyLayout("single") },
        LegacyFileCase { "Animation", legacyLayout("animation") }, LegacyFileCase { "Assets", legacyLayout("assets") },
        LegacyFileCase { "NoSizeNoPalette",
            Json { { "mode", "nextLayer2" }, { "pixels", legacyLayout("single")["pixels"] },
                { "attributes", std::vector<uint8_t>(768, 7) } } }),
    [](const auto& info) { return std::string(info.param.name); });
