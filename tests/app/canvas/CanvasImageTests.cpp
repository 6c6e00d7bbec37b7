/*
 * Edits a blank document, hands its picture to one long-lived cache together with a region in
 * view, and checks what the cache then reports and holds. The cache keeps its state between calls,
 * so each update answers for the edits made since the one before, and the order of edits and
 * updates is part of every test. An update gives one rectangle around the changes, changedParts()
 * splits the same update into separate pieces, and edits outside the region stay stale until a
 * later refresh names their place.
 */
#include "app/canvas/CanvasImage.hpp"
#include "document/DocumentImage.hpp"
#include "document/PixelDocument.hpp"
#include "app/canvas/CanvasTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace pixmoor {
namespace {

PixelDocument document320(int64_t width, int64_t height)
{
    return PixelDocument::blank(TargetMode::next320, width, height, false);
}

DocumentImage pictureOf(const PixelDocument& document)
{
    return image(document).value();
}

using canvas_testing::setPixel;

TEST(CanvasImage, CopiesTheRegionAskedForAndReportsWhatChanged)
{
    PixelDocument document = document320(600, 300);
    CanvasImage cache;
    // The first picture is new everywhere.
    EXPECT_EQ(cache.update(pictureOf(document), { 0, 0, 600, 300 }), (PixelRegion { 0, 0, 600, 300 }));

    setPixel(document, 10, 20, 5);
    setPixel(document, 40, 22, 6);
    // The answer is the box around both edits: x 10 to 40 is 31 wide, y 20 to 22 is 3 high.
    const PixelRegion changed = cache.update(pictureOf(document), { 0, 0, 100, 100 });
    EXPECT_EQ(changed, (PixelRegion { 10, 20, 31, 3 }));
    EXPECT_EQ(cache.image().pixelIndex(10, 20), 5);
    EXPECT_EQ(cache.image().pixelIndex(40, 22), 6);

    // The same picture again changes nothing.
    EXPECT_EQ(cache.update(pictureOf(document), { 0, 0, 600, 300 }), PixelRegion {});
}

// Changes far apart are reported apart; pieces that touch (across a tile's
// edge) or lie close are one rectangle.
TEST(CanvasImage, ChangesFarApartAreReportedApart)
{
    PixelDocument document = document320(600, 300);
    CanvasImage cache;
    cache.update(pictureOf(document), { 0, 0, 600, 300 });
    ASSERT_EQ(cache.changedParts(), (std::vector<PixelRegion> { { 0, 0, 600, 300 } }));

    setPixel(document, 10, 20, 5);
    setPixel(document, 12, 24, 5);
    // These two touch only at a corner, across the edge between columns 255 and 256, and must
    // still come back as one 2 × 2 part.
    setPixel(document, 255, 100, 6);
    setPixel(document, 256, 101, 6);
    setPixel(document, 500, 250, 7);
    setPixel(document, 200, 200, 7);
    // One box spans all six edits: x 10 to 500 is 491 wide, y 20 to 250 is 231 high.
    EXPECT_EQ(cache.update(pictureOf(document), { 0, 0, 600, 300 }), (PixelRegion { 10, 20, 491, 231 }));
    std::vector<PixelRegion> parts = cache.changedParts();
    // Sorting by position keeps the test from depending on the order in which the parts are found.
    std::ranges::sort(parts, {}, [](const PixelRegion& r) { return std::pair(r.x, r.y); });
    EXPECT_EQ(parts,
        (std::vector<PixelRegion> { { 10, 20, 3, 5 }, { 200, 200, 1, 1 }, { 255, 100, 2, 2 }, { 500, 250, 1, 1 } }));
    EXPECT_EQ(cache.image().pixelIndex(256, 101), 6);

    // Nothing changed: no part.
    cache.update(pictureOf(document), { 0, 0, 600, 300 });
    EXPECT_TRUE(cache.changedParts().empty());
}

TEST(CanvasImage, PartsOutOfViewWaitUntilTheyAreShown)
{
    PixelDocument document = document320(600, 300);
    CanvasImage cache;
    cache.update(pictureOf(document), { 0, 0, 600, 300 });

    setPixel(document, 550, 280, 9);
    setPixel(document, 5, 5, 3);
    const PixelRegion visible { 0, 0, 200, 200 };
    // Only the edit in view is copied and reported; the other is remembered as stale, and the
    // cache goes on holding its old index 0.
    EXPECT_EQ(cache.update(pictureOf(document), visible), (PixelRegion { 5, 5, 1, 1 }));
    EXPECT_FALSE(cache.isStale(visible));
    const PixelRegion corner { 500, 250, 100, 50 };
    EXPECT_TRUE(cache.isStale(corner));
    EXPECT_EQ(cache.image().pixelIndex(550, 280), 0);

    EXPECT_TRUE(cache.refreshStale(pictureOf(document), corner));
    EXPECT_FALSE(cache.isStale(corner));
    EXPECT_EQ(cache.image().pixelIndex(550, 280), 9);
    // The first refresh cleared the mark, so a second one has nothing to copy and says so.
    EXPECT_FALSE(cache.refreshStale(pictureOf(document), corner));
}

TEST(CanvasImage, PaletteChangeSwapsOnlyTheColourTable)
{
    PixelDocument document = document320(64, 32);
    setPixel(document, 3, 3, 7);
    CanvasImage cache;
    cache.update(pictureOf(document), { 0, 0, 64, 32 });
    // constBits() never detaches the image, so taking the address does not itself cause a copy.
    const uchar* pixelsBefore = cache.image().constBits();

    document.setPaletteColour(NextColour { 1, 2, 3 }, 7);
    const DocumentImage recoloured = pictureOf(document);
    // Every pixel is drawn again in its new colour, but none is copied.
    EXPECT_EQ(cache.update(recoloured, { 0, 0, 64, 32 }), (PixelRegion { 0, 0, 64, 32 }));
    EXPECT_EQ(cache.image().constBits(), pixelsBefore);
    EXPECT_EQ(cache.image().color(7), recoloured.colourTable[7]);
    EXPECT_EQ(cache.image().pixelIndex(3, 3), 7);
}

TEST(CanvasImage, NewSizeStartsAfresh)
{
    CanvasImage cache;
    cache.update(pictureOf(document320(64, 32)), { 0, 0, 64, 32 });
    PixelDocument larger = document320(300, 40);
    // The last pixel of the new picture lies outside the old 64 × 32 both ways, so it can be read
    // back only if the storage was replaced.
    setPixel(larger, 299, 39, 4);
    EXPECT_EQ(cache.update(pictureOf(larger), { 0, 0, 300, 40 }), (PixelRegion { 0, 0, 300, 40 }));
    EXPECT_EQ(cache.image().size(), QSize(300, 40));
    EXPECT_EQ(cache.image().pixelIndex(299, 39), 4);
}

} // namespace
} // namespace pixmoor
