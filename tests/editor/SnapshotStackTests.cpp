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

TEST(SnapshotStack, SnapshotsReadBackEqualAndHoldOnlyCompressedChanges)
{
    PixelDocument current = bandedDocument(128, 96, 4);
    const size_t frameBytes = 128 * 96;
    SnapshotStack undo;
    SnapshotStack redo;
    std::vector<PixelDocument> pushed;
    for (int n = 0; n < 12; ++n) {
        PixelDocument next = touched(current, n % 4, n);
        undo.push(current);
        pushed.push_back(current);
        current = std::move(next);
        SnapshotStack::settle(undo, redo, current);
    }
    ASSERT_EQ(undo.size(), 12u);
    for (size_t i = 0; i < pushed.size(); ++i)
        EXPECT_EQ(undo.document(i), pushed[i]) << i;

    // Twelve old frame versions, each compressed once however many snapshots share it.
    const SnapshotStack::Memory memory = SnapshotStack::memory(undo, redo, current);
    EXPECT_EQ(memory.rawBytes, 0u);
    EXPECT_GT(memory.packedBytes, 0u);
    EXPECT_LT(memory.packedBytes, 12 * frameBytes / 4);
}

TEST(SnapshotStack, PoppedSnapshotsExpandAndReplaceTheirCompressedCopies)
{
    PixelDocument current = bandedDocument(64, 48, 2);
    SnapshotStack undo;
    SnapshotStack redo;
    std::vector<PixelDocument> states { current };
    for (int n = 0; n < 6; ++n) {
        undo.push(current);
        current = touched(current, 0, n);
        states.push_back(current);
        SnapshotStack::settle(undo, redo, current);
    }
    // Undo everything, redo everything, as the model moves snapshots.
    for (int n = 6; n > 0; --n) {
        redo.push(current);
        current = undo.pop();
        SnapshotStack::settle(undo, redo, current);
        ASSERT_EQ(current, states[size_t(n - 1)]);
        EXPECT_EQ(SnapshotStack::memory(undo, redo, current).rawBytes, 0u);
    }
    for (int n = 1; n <= 6; ++n) {
        undo.push(current);
        current = redo.pop();
        SnapshotStack::settle(undo, redo, current);
        ASSERT_EQ(current, states[size_t(n)]);
    }
    // Frame 1 was never touched: every snapshot shares the current document's buffer.
    for (size_t i = 0; i < undo.size(); ++i)
        EXPECT_TRUE(undo.document(i).asset().frames[1].pixels.sharesStorageWith(current.asset().frames[1].pixels));
}

TEST(SnapshotStack, IncompressibleBuffersStayAsTheyAre)
{
    PixelDocument current = PixelDocument::blank(TargetMode::next320, 64, 64, false);
    std::mt19937 random(3);
    for (uint8_t& byte : current.frame().pixels.mutableSpan())
        byte = uint8_t(random());
    SnapshotStack undo;
    SnapshotStack redo;
    undo.push(current);
    const PixelDocument before = current;
    current = withPixel(current, 0, 0, uint8_t(current.frame().pixels[0] + 1));
    SnapshotStack::settle(undo, redo, current);
    EXPECT_EQ(SnapshotStack::memory(undo, redo, current).rawBytes, 64u * 64u);
    EXPECT_EQ(undo.pop(), before);
}
