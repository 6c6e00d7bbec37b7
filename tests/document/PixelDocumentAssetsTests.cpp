/*
 * Exercises the editing operations of PixelDocument: assets, resizing, frames, palette state and
 * whole-palette replacement. Most tests build a document, apply a few operations and compare
 * names, indices, bytes or the entire document. Operations that do not apply are expected to leave
 * the document equal to a copy taken before, and several tests also check that buffers are still
 * shared, which equality alone would not show. The last suite runs one sequence of operations in
 * every target mode and asks isValid() along the way.
 */
#include "document/PixelDocument.hpp"
#include "formats/palettes/PixmoorPalette.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

std::vector<std::string> names(const PixelDocument& document)
{
    std::vector<std::string> result;
    for (const Asset& a : document.assets)
        result.push_back(a.name);
    return result;
}

// A spectrum document whose assets have the given names and, for asset i, a
// canvas 8 × (i + 1) pixels narrower than the default.
PixelDocument documentWithAssets(const std::vector<std::string>& assetNames)
{
    PixelDocument document(TargetMode::spectrum);
    // A new document already has an asset of its own; it has to go so that index i in the list is
    // asset i in the document.
    document.assets.clear();
    for (size_t i = 0; i < assetNames.size(); ++i)
        document.assets.push_back(Asset::blank(assetNames[i], TargetMode::spectrum, 256 - 8 * int64_t(i), 192, true));
    document.currentAsset = 0;
    return document;
}

// Fills every pixel and cell of the current frame with a position-dependent
// pattern, so that moved or lost bytes show.
void paintPattern(PixelDocument& document, uint8_t pixelMask, uint8_t cellMask)
{
    auto pixels = document.frame().pixels.mutableSpan();
    // The multipliers are odd, so neighbouring values differ under any mask that keeps the lowest
    // bit. With mask 1 the pixels run 1, 0, 1, 0; with mask 15 they run 1, 8, 15, 6.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 7 + 1) & pixelMask);
    auto cells = document.frame().attributes.mutableSpan();
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = uint8_t((i * 5 + 3) & cellMask);
}

// Builds a palette of distinct colours by counting in red first, then green, then blue. In rgb333
// entry 75 has red 75 % 8 = 3, green 9 % 8 = 1 and blue 75 / 64 = 1. The levels stay below what
// the given bits can hold, so the result has no level out of range.
PixmoorPalette palette(int count, PixmoorPalette::Bits bits = PixmoorPalette::Bits::rgb333())
{
    PixmoorPalette result { "Test", bits, {}, {}, std::nullopt };
    for (int i = 0; i < count; ++i)
        result.colours.push_back({ i % (1 << bits.red), (i / 8) % (1 << bits.green), (i / 64) % (1 << bits.blue) });
    return result;
}

} // namespace

// ---- Assets ------------------------------------------------------------------

TEST(DocumentAssets, AddAssetTakesTheFirstFreeNumberAfterTheCurrentAsset)
{
    // The second asset is 248 pixels wide, so the width of 256 expected below can only come from
    // the asset that was current.
    PixelDocument document = documentWithAssets({ "Asset 1", "Asset 3" });
    EXPECT_EQ(document.unusedAssetName(), "Asset 2");
    document.addAsset();
    EXPECT_EQ(names(document), (std::vector<std::string> { "Asset 1", "Asset 2", "Asset 3" }));
    EXPECT_EQ(document.currentAsset, 1);
    EXPECT_EQ(document.asset().width, 256); // the canvas size of the asset that was current
    // Numbers 1 to 3 are taken now, so the name is "Asset 4", yet its place is right after the
    // current asset and before "Asset 3". The place follows the selection, not the number.
    document.addAsset();
    EXPECT_EQ(names(document), (std::vector<std::string> { "Asset 1", "Asset 2", "Asset 4", "Asset 3" }));
    EXPECT_EQ(document.currentAsset, 2);
    EXPECT_TRUE(document.isValid());

    // The comparison is exact: a differently spelt name does not take the number.
    EXPECT_EQ(documentWithAssets({ "asset 1", "Asset 1 " }).unusedAssetName(), "Asset 1");
    // A leading zero, a trailing letter and a number too large for 64 bits must not count as
    // number 1, nor upset the search.
    EXPECT_EQ(documentWithAssets({ "Asset 01", "Asset 1x", "Asset 99999999999999999999999" }).unusedAssetName(), "Asset 1");
    EXPECT_EQ(documentWithAssets({ "Asset 1", "Asset 2", "Asset 4" }).unusedAssetName(), "Asset 3");

    // As many assets as a document holds, every number taken but the last.
    PixelDocument many = documentWithAssets({ "Asset 1" });
    // The resize only makes copies of the first asset; the loop then gives each its own number
    // from 1 to 65535.
    many.assets.resize(65535, many.assets.front());
    for (size_t i = 0; i < many.assets.size(); ++i)
        many.assets[i].name = "Asset " + std::to_string(i + 1);
    EXPECT_EQ(many.unusedAssetName(), "Asset 65536");
}

TEST(DocumentAssets, DuplicateSharesFrameBuffers)
{
    PixelDocument document = documentWithAssets({ "Walk", "Run" });
    // The added frame becomes current, so the pattern goes into frame 1 and the copy has a current
    // frame other than 0 to preserve.
    document.addFrame(false);
    paintPattern(document, 1, 0xFF);
    document.duplicateAsset();
    EXPECT_EQ(names(document), (std::vector<std::string> { "Walk", "Walk copy", "Run" }));
    EXPECT_EQ(document.currentAsset, 1);
    // These references point into the assets vector, and the second duplicateAsset below may move
    // its elements, so they must not be used after that call.
    const Asset& original = document.assets[0];
    const Asset& copy = document.assets[1];
    EXPECT_EQ(copy.currentFrame, 1);
    ASSERT_EQ(copy.frames.size(), 2u);
    for (size_t i = 0; i < copy.frames.size(); ++i) {
        EXPECT_TRUE(copy.frames[i].pixels.sharesStorageWith(original.frames[i].pixels));
        EXPECT_TRUE(copy.frames[i].attributes.sharesStorageWith(original.frames[i].attributes));
    }
    document.duplicateAsset();
    // The suffix is added to whatever the name is, so a copy of a copy carries it twice.
    EXPECT_EQ(document.asset().name, "Walk copy copy");
    EXPECT_EQ(document.currentAsset, 2);
}

TEST(DocumentAssets, DeleteSelectsTheNeighbourAndFollowsItsSize)
{
    PixelDocument document = documentWithAssets({ "A", "B", "C" });
    // The assets are 256, 248 and 240 pixels wide, so the width tells which one is current.
    document.selectAsset(2);
    EXPECT_EQ(document.width(), 240);
    // With the last asset gone there is no next one, and the selection falls back to the one
    // before. Deleting the first asset below keeps index 0, which then means the asset that
    // followed.
    document.deleteAsset();
    EXPECT_EQ(names(document), (std::vector<std::string> { "A", "B" }));
    EXPECT_EQ(document.currentAsset, 1);
    EXPECT_EQ(document.width(), 248);
    document.selectAsset(0);
    document.deleteAsset();
    EXPECT_EQ(names(document), (std::vector<std::string> { "B" }));
    EXPECT_EQ(document.currentAsset, 0);
    EXPECT_EQ(document.width(), 248);
    const PixelDocument before = document;
    // A document keeps at least one asset, so deleting the only one does nothing.
    document.deleteAsset();
    EXPECT_EQ(document, before);
    EXPECT_TRUE(document.isValid());
}

TEST(DocumentAssets, SelectIgnoresIndicesOutOfRange)
{
    PixelDocument document = documentWithAssets({ "A", "B" });
    const PixelDocument before = document;
    // One index below the range, the first one past its end and one far beyond it.
    for (int64_t index : { -1, 2, 100 })
        document.selectAsset(index);
    EXPECT_EQ(document, before);
    document.selectAsset(1);
    EXPECT_EQ(document.currentAsset, 1);
    EXPECT_EQ(document.width(), 248);
}

TEST(DocumentAssets, MoveStepsOnePlaceWhateverTheOffset)
{
    PixelDocument document = documentWithAssets({ "A", "B", "C" });
    document.selectAsset(2);
    // Only the sign of the offset counts: -5 moves C from place 2 to place 1, and the selection
    // goes with it.
    document.moveAsset(-5);
    EXPECT_EQ(names(document), (std::vector<std::string> { "A", "C", "B" }));
    EXPECT_EQ(document.currentAsset, 1);
    EXPECT_EQ(document.asset().name, "C");
    // An offset of 0 moves nothing, so C needs just the next call to get from place 1 to the top.
    document.moveAsset(0);
    document.moveAsset(-1);
    document.moveAsset(-1); // past the top: ignored
    EXPECT_EQ(names(document), (std::vector<std::string> { "C", "A", "B" }));
    EXPECT_EQ(document.currentAsset, 0);
    document.selectAsset(2);
    document.moveAsset(7); // past the end: ignored
    EXPECT_EQ(names(document), (std::vector<std::string> { "C", "A", "B" }));
    EXPECT_EQ(document.currentAsset, 2);
}

TEST(DocumentAssets, RenameTrimsWhiteSpaceAndLineBreaks)
{
    PixelDocument document = documentWithAssets({ "A" });
    document.renameAsset("  Hero \n");
    EXPECT_EQ(document.asset().name, "Hero");
    // A name made up of white space alone would be empty after trimming, so the old name stays.
    // The Unicode spaces here take several bytes in UTF-8 and have to be recognised as whole
    // sequences.
    for (const char* blank : { "   ", "", "\t\r\n", "\u00a0\u2028\u3000 " })
        document.renameAsset(blank);
    EXPECT_EQ(document.asset().name, "Hero");
    // Only the ends are trimmed; the two spaces inside the name survive.
    document.renameAsset("\u3000\u00a0Big  Hero\u2003\u0085");
    EXPECT_EQ(document.asset().name, "Big  Hero");
    // These are the first two of the three bytes of U+3000.
    document.renameAsset("\xe3\x80"); // a cut-off sequence is not white space
    EXPECT_EQ(document.asset().name, "\xe3\x80");
    // The no-break space after the ë shares the UTF-8 range of two-byte characters with it, so
    // trimming must remove exactly its two bytes and leave both bytes of the ë.
    document.renameAsset("Zo\u00eb\u00a0");
    EXPECT_EQ(document.asset().name, "Zo\u00eb");
}

// ---- Resizing ------------------------------------------------------------------

TEST(DocumentResize, SpectrumWidensKeepingEveryPixelAndCell)
{
    PixelDocument document(TargetMode::spectrum);
    paintPattern(document, 1, 0xFF);
    // A second frame with the same content shows that resizing treats all frames of the asset, and
    // not just the current one.
    document.addFrame(false);
    document.selectFrame(0);
    // This copy keeps the old bytes for comparison while the document's own frames are replaced.
    const Frame old = document.frame();

    PixelDocument ignored = document;
    // 250 is not a multiple of the 8-pixel cell width. Below, a height of 0 is refused, and so is
    // 4104, which is a multiple of 8 but too wide.
    ignored.resizeAsset(250, 192);
    EXPECT_EQ(ignored, document);
    ignored.resizeAsset(256, 0);
    ignored.resizeAsset(4104, 192);
    EXPECT_EQ(ignored, document);

    // One more column of cells: 33 × 24 cells instead of 32 × 24.
    document.resizeAsset(264, 192);
    EXPECT_EQ(document.width(), 264);
    EXPECT_EQ(document.asset().width, 264);
    EXPECT_EQ(document.currentFrame(), 0);
    ASSERT_EQ(document.frames().size(), 2u);
    for (const Frame& frame : document.frames()) {
        // The sizes are asserted first, since the loops below index the buffers up to these sizes.
        ASSERT_EQ(frame.pixels.size(), size_t(264 * 192));
        ASSERT_EQ(frame.attributes.size(), size_t(33 * 24));
        for (int64_t y = 0; y < 192; ++y) {
            for (int64_t x = 0; x < 264; ++x) {
                // Old and new rows have different lengths, so pixel (x, y) moves from y * 256 + x
                // to y * 264 + x. A plain copy of the buffer would shear the picture. New pixels
                // are 0 and new cells hold the attribute 7.
                const uint8_t expected = x < 256 ? old.pixels[size_t(y * 256 + x)] : 0;
                ASSERT_EQ(frame.pixels[size_t(y * 264 + x)], expected) << x << "," << y;
            }
        }
        for (int64_t row = 0; row < 24; ++row)
            for (int64_t column = 0; column < 33; ++column)
                ASSERT_EQ(frame.attributes[size_t(row * 33 + column)],
                    column < 32 ? old.attributes[size_t(row * 32 + column)] : 7);
    }
    EXPECT_TRUE(document.isValid());
}

TEST(DocumentResize, ShrinkingCutsAndGrowingAddsBlankCells)
{
    PixelDocument document(TargetMode::timexHiColour); // 8 × 1 cells
    paintPattern(document, 1, 0xFF);
    const Frame old = document.frame();
    // The width shrinks while the height grows, so one call both cuts and adds. With cells one
    // pixel high there is a row of 16 attributes for each of the 200 pixel rows.
    document.resizeAsset(128, 200);
    ASSERT_EQ(document.attributes().size(), size_t(16 * 200));
    for (int64_t y = 0; y < 200; ++y) {
        for (int64_t x = 0; x < 128; ++x)
            ASSERT_EQ(document.pixels()[size_t(y * 128 + x)], y < 192 ? old.pixels[size_t(y * 256 + x)] : 0);
        for (int64_t column = 0; column < 16; ++column)
            ASSERT_EQ(
                document.attributes()[size_t(y * 16 + column)], y < 192 ? old.attributes[size_t(y * 32 + column)] : 7);
    }

    // Two cells remain after widening to 32 × 16: the first keeps its 9, and the new one starts at
    // 0, not at the 7 of the attribute modes.
    PixelDocument sprites(TargetMode::sprites4);
    sprites.frame().attributes.set(0, 9);
    sprites.resizeAsset(32, 16);
    EXPECT_EQ(sprites.attributes(), (SharedBytes { 9, 0 }));
    EXPECT_EQ(sprites.pixels().size(), size_t(32 * 16));
    EXPECT_TRUE(sprites.isValid());
}

TEST(DocumentResize, ModesWithoutCellsCarryTheSharedFiller)
{
    PixelDocument document(TargetMode::next320);
    document.frame().attributes = SharedBytes(768, 1); // whatever the frame held before
    document.resizeAsset(300, 300);
    // Sharing storage with the filler shows that the 768 bytes set above were replaced, not
    // resized or carried along.
    EXPECT_TRUE(document.attributes().sharesStorageWith(Frame::fillerCells()));
    EXPECT_EQ(document.pixels().size(), size_t(300 * 300));
    EXPECT_TRUE(document.isValid());
}

TEST(DocumentResize, SameSizeKeepsTheBuffers)
{
    PixelDocument document(TargetMode::spectrum);
    paintPattern(document, 1, 0xFF);
    const PixelDocument before = document;
    document.resizeAsset(256, 192);
    EXPECT_EQ(document, before);
    // Equal content would also hold for a fresh copy; shared storage shows that no buffer was
    // rebuilt.
    EXPECT_TRUE(document.pixels().sharesStorageWith(before.pixels()));
    EXPECT_TRUE(document.attributes().sharesStorageWith(before.attributes()));
}

// ---- Frames ------------------------------------------------------------------

TEST(DocumentFrames, AddBlankOrCopyAfterTheCurrentFrame)
{
    PixelDocument tiles(TargetMode::tiles4);
    paintPattern(tiles, 15, 15);
    const Frame first = tiles.frame();
    tiles.addFrame(true);
    EXPECT_EQ(tiles.currentFrame(), 1);
    // A blank tile frame has one attribute of 0 and 8 × 8 = 64 pixels of 0, whatever the painted
    // frame before it held.
    EXPECT_EQ(tiles.frame().attributes, SharedBytes(1, 0));
    EXPECT_EQ(tiles.frame().pixels, SharedBytes(64, 0));

    // Back at frame 0, the copy lands between the painted frame and the blank one, which moves to
    // index 2.
    tiles.selectFrame(0);
    tiles.addFrame(false);
    ASSERT_EQ(tiles.frames().size(), 3u);
    EXPECT_EQ(tiles.currentFrame(), 1);
    EXPECT_EQ(tiles.frame(), first);
    EXPECT_TRUE(tiles.frame().pixels.sharesStorageWith(first.pixels)); // no bytes copied

    PixelDocument spectrum(TargetMode::spectrum);
    spectrum.addFrame(true);
    // Blank frames take the mode's own blank attribute, here 7 for each of the 32 × 24 = 768
    // cells.
    EXPECT_EQ(spectrum.frame().attributes, SharedBytes(768, 7));
}

TEST(DocumentFrames, DeleteMoveAndSelect)
{
    PixelDocument document(TargetMode::next320);
    document.addFrame(true);
    document.addFrame(true);
    document.frame().pixels.set(0, 3); // mark frame 2
    // Frame 2 was the last, so the selection falls back to frame 1.
    document.deleteFrame();
    EXPECT_EQ(document.frames().size(), 2u);
    EXPECT_EQ(document.currentFrame(), 1);

    document.addFrame(true);
    document.frame().pixels.set(0, 9); // frame 2
    document.selectFrame(0);
    document.frame().pixels.set(0, 5); // frame 0
    // The first pixels of the frames read 5, 0, 9 before this call and 0, 5, 9 after it. As with
    // assets, an offset of 5 means one place, and the moved frame stays current.
    document.moveFrame(5);
    EXPECT_EQ(document.currentFrame(), 1);
    EXPECT_EQ(document.pixels()[0], 5);
    EXPECT_EQ(document.frames()[0].pixels[0], 0);
    EXPECT_EQ(document.frames()[2].pixels[0], 9);
    document.moveFrame(0);
    EXPECT_EQ(document.currentFrame(), 1);

    // With three frames, 3 is the first index out of range.
    document.selectFrame(3);
    document.selectFrame(-1);
    EXPECT_EQ(document.currentFrame(), 1);

    PixelDocument single(TargetMode::next320);
    const PixelDocument before = single;
    // The only frame can be neither deleted nor moved.
    single.deleteFrame();
    single.moveFrame(1);
    EXPECT_EQ(single, before);
}

TEST(DocumentFrames, NeighboursForTheOnionSkin)
{
    using N = PixelDocument::NeighbouringFrames;
    PixelDocument document(TargetMode::next320);
    // A single frame is not its own neighbour, even in a loop.
    EXPECT_EQ(document.neighbouringFrames(), (N {}));
    document.addFrame(true);
    document.addFrame(true);
    // The pair is previous, then next. Frame 2 is the last of three, and a new asset loops, so
    // frame 0 comes next.
    EXPECT_EQ(document.neighbouringFrames(), (N { 1, 0 }));
    document.setLoopMode(LoopMode::pingPong);
    // At the last frame only a loop has a next frame; the other two modes leave it empty.
    EXPECT_EQ(document.neighbouringFrames(), (N { 1, std::nullopt }));
    document.setLoopMode(LoopMode::once);
    EXPECT_EQ(document.neighbouringFrames(), (N { 1, std::nullopt }));
    document.setLoopMode(LoopMode::loop);
    document.selectFrame(0);
    // The wrap works forwards only: frame 0 has a next frame but no previous one, even in a loop.
    EXPECT_EQ(document.neighbouringFrames(), (N { std::nullopt, 1 }));
    document.setFrameDelay(FrameDelay::milliseconds(40));
    EXPECT_EQ(document.asset().frameDelay, FrameDelay::milliseconds(40));
}

// ---- Palette and mode state ------------------------------------------------

TEST(DocumentPaletteState, EntryTransparencyAndPriorityOnlyWithAnEditablePalette)
{
    PixelDocument next(TargetMode::next640); // 16 colours
    next.setPaletteColour(NextColour::unchecked(9, 0, 0), 3);
    EXPECT_EQ(next.palette[3], NextColour::unchecked(9, 0, 0)); // stored unclamped
    // Index 16 is the first past the 16 entries: the palette must not grow, and no transparent
    // index may be set.
    next.setPaletteColour(NextColour(1, 1, 1), 16);
    next.setTransparentIndex(16);
    next.setPriority(true, 16);
    EXPECT_EQ(next.palette.size(), 16u);
    EXPECT_FALSE(next.transparentIndex);
    next.setTransparentIndex(5);
    EXPECT_EQ(next.transparentIndex, 5);
    next.setTransparentIndex(std::nullopt);
    EXPECT_FALSE(next.transparentIndex);
    // The pattern modes keep a transparent value instead (what their document
    // file stores): an index is refused, and one set by hand is not valid.
    for (const TargetMode mode : { TargetMode::sprites4, TargetMode::sprites8, TargetMode::tiles4 }) {
        PixelDocument pattern(mode);
        pattern.setTransparentIndex(2);
        EXPECT_FALSE(pattern.transparentIndex) << mode.rawValue();
        pattern.transparentIndex = 2;
        EXPECT_FALSE(pattern.isValid()) << mode.rawValue();
    }
    // Back to the first document: clearing entry 4 leaves entry 2, and the refused entry 16 does
    // not turn up in the set either.
    next.setPriority(true, 4);
    next.setPriority(true, 2);
    next.setPriority(false, 4);
    EXPECT_EQ(next.priorityEntries, (std::set<uint8_t> { 2 }));

    PixelDocument spectrum(TargetMode::spectrum);
    const PixelDocument before = spectrum;
    // None of these values applies to a mode with a fixed palette, so each setter has to leave the
    // document as it was.
    spectrum.setPaletteColour(NextColour(1, 1, 1), 0);
    spectrum.setTransparentIndex(1);
    spectrum.setPriority(true, 1);
    spectrum.setTransparentValue(3);
    spectrum.setHiResInk(2);
    spectrum.setLoResOffset(2);
    spectrum.setHalfWidth(false);
    EXPECT_EQ(spectrum, before);
}

TEST(DocumentPaletteState, ModeSpecificValues)
{
    PixelDocument tiles(TargetMode::tiles4);
    // The value is masked to the mode's pixel depth, not refused: 0x1F & 0x0F is 0x0F with four
    // bits, while the 8-bit sprites below keep 0x1F.
    tiles.setTransparentValue(0x1F);
    EXPECT_EQ(tiles.transparentValue, 0x0F);
    tiles.setTransparentValue(4);
    EXPECT_EQ(tiles.transparentValue, 4);
    PixelDocument sprites(TargetMode::sprites8);
    sprites.setTransparentValue(0x1F);
    EXPECT_EQ(sprites.transparentValue, 0x1F);

    PixelDocument hiRes(TargetMode::timexHiRes);
    hiRes.setHiResInk(2);
    EXPECT_EQ(hiRes.hiResInk, 2);
    // The ink sets both entries: red (5, 0, 0) comes second, and its complement (0, 5, 5) comes
    // first.
    EXPECT_EQ(hiRes.palette, (std::vector<NextColour> { { 0, 5, 5 }, { 5, 0, 0 } }));
    // Inks run from 0 to 7; 8 is ignored and not wrapped to 0.
    hiRes.setHiResInk(8);
    EXPECT_EQ(hiRes.hiResInk, 2);
    EXPECT_TRUE(hiRes.isValid());

    PixelDocument loRes(TargetMode::loRes16);
    loRes.setLoResOffset(16);
    EXPECT_EQ(loRes.loResOffset, 0);
    loRes.setLoResOffset(15);
    EXPECT_EQ(loRes.loResOffset, 15);

    // Only the 640-pixel mode takes the change here; in the 320-pixel mode the flag keeps its
    // value of true.
    PixelDocument wide(TargetMode::next640);
    wide.setHalfWidth(false);
    EXPECT_FALSE(wide.format.halfWidth);
    PixelDocument other(TargetMode::next320);
    other.setHalfWidth(false);
    EXPECT_TRUE(other.format.halfWidth);
}

TEST(DocumentPaletteState, ULAPlusOnlyInAttributeModesWithSixtyFourColours)
{
    std::vector<NextColour> colours(64, NextColour(7, 7, 2));
    PixelDocument next(TargetMode::next320);
    next.setULAPlus(colours);
    EXPECT_FALSE(next.ulaPlus);

    PixelDocument document(TargetMode::timexHiColour);
    // One colour short of the 64 needed, so nothing is set and the palette stays fixed.
    document.setULAPlus(std::vector<NextColour>(63));
    EXPECT_FALSE(document.ulaPlus);
    EXPECT_FALSE(document.hasReplaceablePalette());
    document.setULAPlus(colours);
    ASSERT_TRUE(document.ulaPlus);
    EXPECT_EQ((*document.ulaPlus)[10], NextColour(7, 7, 3)); // blue snaps to 0, 3, 5 or 7
    EXPECT_TRUE(document.hasReplaceablePalette());
    EXPECT_EQ(document.replaceablePaletteCount(), 64);

    // Register 63 is the last one; 64 and -1 are ignored. Blue 6 lies midway between 5 and 7 and
    // becomes 5.
    document.setULAPlusRegister(NextColour(1, 2, 6), 63);
    document.setULAPlusRegister(NextColour(1, 2, 6), 64);
    document.setULAPlusRegister(NextColour(1, 2, 6), -1);
    EXPECT_EQ(document.ulaPlus->back(), NextColour(1, 2, 5));
    EXPECT_EQ(document.ulaPlus->size(), 64u);

    document.setULAPlus(std::nullopt);
    EXPECT_FALSE(document.ulaPlus);
    // Writing a register does not bring the palette back once it has been removed.
    document.setULAPlusRegister(NextColour(1, 2, 6), 0);
    EXPECT_FALSE(document.ulaPlus);
}

TEST(DocumentSetPalette, CountAndModeDecide)
{
    PixelDocument next(TargetMode::next320);
    EXPECT_EQ(next.replaceablePaletteCount(), 256);
    PixelDocument before = next;
    // The count has to match exactly: 16 colours do not replace part of 256.
    EXPECT_FALSE(next.setPalette(palette(16)));
    EXPECT_EQ(next, before);

    PixmoorPalette full = palette(256);
    // The flag's indices may come in any order, and a flag with another name has no effect. The
    // transparent index is not part of the palette and survives the replacement.
    full.flags["priority"] = { 2, 1 };
    full.flags["other"] = { 7 };
    next.setTransparentIndex(9);
    EXPECT_TRUE(next.setPalette(full));
    EXPECT_EQ(next.priorityEntries, (std::set<uint8_t> { 1, 2 }));
    EXPECT_EQ(next.transparentIndex, 9);
    EXPECT_EQ(next.palette[0], NextColour(0, 0, 0));
    EXPECT_EQ(next.palette[75], NextColour(3, 1, 1));

    // A palette without the flag clears the priority colours.
    EXPECT_TRUE(next.setPalette(palette(256)));
    EXPECT_TRUE(next.priorityEntries.empty());

    // An invalid palette of the right size changes nothing.
    before = next;
    PixmoorPalette invalid = palette(256);
    // Levels in three bits end at 7, so 8 makes the palette invalid; so does the flag index 256
    // below in a palette of 256. Nothing may be applied before the whole palette has been checked.
    invalid.colours[4].red = 8;
    EXPECT_FALSE(next.setPalette(invalid));
    invalid = palette(256);
    invalid.flags["priority"] = { 256 };
    EXPECT_FALSE(next.setPalette(invalid));
    EXPECT_EQ(next, before);

    for (TargetMode fixed : { TargetMode::spectrum, TargetMode::timexHiColour, TargetMode::timexHiRes }) {
        PixelDocument document(fixed);
        const PixelDocument unchanged = document;
        // The palette has just the count the document reports, so a wrong size cannot be what gets
        // it refused.
        EXPECT_FALSE(document.setPalette(palette(int(document.replaceablePaletteCount()))));
        EXPECT_EQ(document, unchanged);
    }
}

TEST(DocumentSetPalette, DeeperPalettesAreFittedAndShallowerOnesWidened)
{
    PixelDocument next(TargetMode::next640);
    PixmoorPalette eight { "", PixmoorPalette::Bits::rgb888(), {}, {}, std::nullopt };
    for (int i = 0; i < 16; ++i)
        eight.colours.push_back({ 255, 128, 127 });
    ASSERT_TRUE(next.setPalette(eight));
    // Levels are scaled by 7 / 255 and rounded: 128 gives 3.51 and so 4, while 127 gives 3.49 and
    // so 3.
    EXPECT_EQ(next.palette[0], NextColour(7, 4, 3));

    // A 1-bit level 1 is full intensity, not the dark 3-bit level 1.
    PixmoorPalette oneBit { "", { 1, 2, 3 }, std::vector<PixmoorPalette::Colour>(16, { 1, 2, 5 }), {}, std::nullopt };
    ASSERT_TRUE(next.setPalette(oneBit));
    // Each channel scales by its own depth: 1 of 1 becomes 7, 2 of 3 becomes 4.67 and so 5, and 5
    // of 7 stays 5.
    EXPECT_EQ(next.palette[15], NextColour(7, 5, 5));
}

TEST(DocumentSetPalette, ULAPlusTakesSixtyFourColoursAndLeavesPriorities)
{
    PixelDocument document(TargetMode::spectrum);
    document.setULAPlus(PixelDocument::ulaPlusDefault());
    PixmoorPalette p = palette(64, PixmoorPalette::Bits::rgb888());
    for (auto& c : p.colours)
        c = { 255, 0, 128 };
    // The flag is valid but has no meaning for the 64 ULAplus colours, so it must not reach the
    // document's priorities.
    p.flags["priority"] = { 1 };
    EXPECT_FALSE(document.setPalette(palette(16)));
    ASSERT_TRUE(document.setPalette(p));
    EXPECT_EQ(document.ulaPlus->front(), NextColour(7, 0, 3)); // 128 → 4 → blue snapped to 3
    EXPECT_TRUE(document.priorityEntries.empty());
}

TEST(DocumentPixmoorPalette, DescribesTheReplaceablePalette)
{
    PixelDocument spectrum(TargetMode::spectrum);
    spectrum.setULAPlus(PixelDocument::ulaPlusDefault());
    const PixmoorPalette ula = spectrum.pixmoorPalette();
    EXPECT_EQ(ula.name, "");
    EXPECT_EQ(ula.bits, PixmoorPalette::Bits::rgb333());
    EXPECT_EQ(ula.colours.size(), 64u);
    EXPECT_TRUE(ula.flags.empty());
    EXPECT_EQ(ula.target, "ulaplus-g3r3b2");
    EXPECT_TRUE(ula.isValid());

    PixelDocument next(TargetMode::next320);
    EXPECT_TRUE(next.pixmoorPalette().flags.empty());
    EXPECT_FALSE(next.pixmoorPalette().target);
    // Set in descending order, so that the ascending list below shows that the indices come out
    // sorted.
    next.setPriority(true, 200);
    next.setPriority(true, 3);
    const PixmoorPalette withPriority = next.pixmoorPalette();
    EXPECT_EQ(withPriority.flags.at("priority"), (std::vector<int64_t> { 3, 200 }));
    // Index 0xE3 is 111 000 11 in binary: red 7, green 0, and the two blue bits at full level,
    // which is 7 in three bits.
    EXPECT_EQ(withPriority.colours[0xE3], (PixmoorPalette::Colour { 7, 0, 7 }));

    // Taking the palette out and putting it back changes nothing, and it writes as a file.
    const PixelDocument before = next;
    EXPECT_TRUE(next.setPalette(withPriority));
    EXPECT_EQ(next, before);
    EXPECT_TRUE(withPriority.written());
}

// ---- Every mode ----------------------------------------------------------------

class AssetOperationsInEveryMode : public testing::TestWithParam<TargetMode> { };

TEST_P(AssetOperationsInEveryMode, KeepTheDocumentValid)
{
    const TargetMode mode = GetParam();
    PixelDocument document(mode);
    document.addFrame(false);
    document.addFrame(true);
    document.addAsset();
    // The new asset doubles its width and grows by one height step, so the size stays on the
    // mode's own grid whatever its cells are.
    document.resizeAsset(mode.width() * 2, mode.height() + mode.sizeStepHeight());
    EXPECT_TRUE(document.isValid()) << mode.rawValue();
    EXPECT_EQ(document.width(), mode.width() * 2);
    document.duplicateAsset();
    document.moveAsset(-1);
    // The copy has moved to place 1, so index 0 is still the first asset, with its three frames at
    // the original size. The next resize shrinks it to the smallest step in both directions.
    document.selectAsset(0);
    document.resizeAsset(mode.sizeStepWidth(), mode.sizeStepHeight());
    EXPECT_EQ(document.width(), mode.sizeStepWidth());
    document.deleteFrame();
    document.deleteAsset();
    EXPECT_TRUE(document.isValid()) << mode.rawValue();
    // Where the palette can be replaced, the document must accept the very palette it describes,
    // whatever its count.
    if (document.hasReplaceablePalette()) {
        EXPECT_TRUE(document.setPalette(document.pixmoorPalette())) << mode.rawValue();
        EXPECT_TRUE(document.isValid()) << mode.rawValue();
    }
}

// The raw value becomes part of the test name, so it has to be unique among the modes and made up
// of characters that GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Modes, AssetOperationsInEveryMode, testing::ValuesIn(TargetMode::allCases()),
    [](const testing::TestParamInfo<TargetMode>& info) { return std::string(info.param.rawValue()); });
