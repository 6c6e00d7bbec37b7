#include "EditorTestSupport.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// A next320 canvas of flat bands over `frames` frames, like pixel art: it
// compresses well, but not to nothing.
PixelDocument bandedDocument(int64_t width, int64_t height, int frames)
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, width, height, false);
    for (int f = 1; f < frames; ++f)
        document.addFrame(true);
    std::mt19937 random(7);
    for (Frame& frame : document.asset().frames) {
        uint8_t* pixels = frame.pixels.mutableData();
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x)
                pixels[y * width + x] = uint8_t((x / 16 + y / 8) % 32 + (random() % 16 == 0 ? 100 : 0));
    }
    return document;
}

// Changes one pixel of frame `f`, as a small stroke does.
PixelDocument touched(PixelDocument document, int64_t f, int64_t n)
{
    document.selectFrame(f);
    return withPixel(
        std::move(document), n % document.width(), n / document.width() % document.height(), uint8_t(200 + n % 50));
}

} // namespace

using Side = SnapshotHistory::Side;

TEST(SnapshotHistory, SnapshotsReadBackEqualAndHoldOnlyCompressedDifferences)
{
    PixelDocument current = bandedDocument(128, 96, 4);
    const size_t frameBytes = 128 * 96;
    SnapshotHistory history;
    std::vector<PixelDocument> pushed;
    for (int n = 0; n < 12; ++n) {
        PixelDocument next = touched(current, n % 4, n);
        history.push(Side::undo, current);
        pushed.push_back(current);
        current = std::move(next);
        history.settle(current);
    }
    ASSERT_EQ(history.undoStack().size(), 12u);
    for (size_t i = 0; i < pushed.size(); ++i)
        EXPECT_EQ(history.undoStack().document(i), pushed[i]) << i;

    // Twelve old frame versions, each a one-pixel difference from its successor.
    const SnapshotHistory::Memory memory = history.memory(current);
    EXPECT_EQ(memory.rawBytes, 0u);
    EXPECT_GT(memory.packedBytes, 0u);
    EXPECT_LT(memory.packedBytes, 12 * frameBytes / 50);
}

TEST(SnapshotHistory, UndoAndRedoComeBackExactlyAndShareUntouchedFrames)
{
    PixelDocument current = bandedDocument(64, 48, 3);
    SnapshotHistory history;
    std::vector<PixelDocument> states { current };
    for (int n = 0; n < 9; ++n) {
        history.push(Side::undo, current);
        current = touched(current, n % 2, n);
        // A frame added and one deleted: buffers change places between snapshots.
        if (n == 4)
            current.addFrame(false);
        if (n == 7)
            current.deleteFrame();
        states.push_back(current);
        history.settle(current);
    }
    // Undo everything, redo everything, as the model moves snapshots; then half back.
    auto undo = [&] {
        history.push(Side::redo, current);
        current = history.pop(Side::undo);
        history.settle(current);
    };
    auto redo = [&] {
        history.push(Side::undo, current);
        current = history.pop(Side::redo);
        history.settle(current);
    };
    for (int n = 9; n > 0; --n) {
        undo();
        ASSERT_EQ(current, states[size_t(n - 1)]) << n;
        EXPECT_EQ(history.memory(current).rawBytes, 0u);
    }
    for (int n = 1; n <= 9; ++n) {
        redo();
        ASSERT_EQ(current, states[size_t(n)]) << n;
    }
    for (int n = 9; n > 4; --n)
        undo();
    ASSERT_EQ(current, states[4]);
    for (size_t i = 0; i < history.redoStack().size(); ++i)
        EXPECT_EQ(history.redoStack().document(i), states[9 - i]) << i;
    // Frame 2 was never touched: every snapshot shares the current document's buffer.
    for (size_t i = 0; i < history.undoStack().size(); ++i)
        EXPECT_TRUE(history.undoStack().document(i).asset().frames[2].pixels.sharesStorageWith(
            current.asset().frames[2].pixels));
}

TEST(SnapshotHistory, IncompressibleBuffersAloneStayAsTheyAre)
{
    PixelDocument current = PixelDocument::blank(TargetMode::next320, 64, 64, false);
    std::mt19937 random(3);
    for (uint8_t& byte : current.frame().pixels.mutableSpan())
        byte = uint8_t(random());
    SnapshotHistory history;
    history.push(Side::undo, current);
    const PixelDocument before = current;
    // A canvas of another size: no difference can be taken, and noise does not compress.
    current.resizeAsset(48, 48);
    history.settle(current);
    EXPECT_EQ(history.memory(current).rawBytes, 64u * 64u);
    EXPECT_EQ(history.pop(Side::undo), before);
}
