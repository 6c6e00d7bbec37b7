/*
 * Renders small maps through MapRenderer::rgba and checks the picture's size, its colours and the
 * refusal of oversized maps. The tests mark single pixels in a pattern document, place tiles whose
 * patterns contain them, then read single pixels back from the RGBA bytes. Expected colours come
 * from the same document's palette, or are written out where layers blend. Patterns lie side by
 * side in the document, so tile 1 starts at x 8 or x 16, depending on the mode.
 */
#include "document/PixelDocument.hpp"
#include "maps/MapRenderer.hpp"
#include "maps/MapsTestSupport.hpp"
#include "maps/ProjectMap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>

using namespace pixmoor;

namespace {

using Pixel = std::array<uint8_t, 4>;

// A pattern-mode document whose palette entry i is a distinct colour.
PixelDocument patterns(TargetMode mode, int64_t width, int64_t height)
{
    PixelDocument document = PixelDocument::blank(mode, width, height, true);
    // Three bits of red, three of green and two of blue give 256 different colours, so a wrong
    // palette index shows up as a wrong colour.
    document.palette.clear();
    for (int64_t i = 0; i < 256; ++i)
        document.palette.emplace_back(i & 7, (i >> 3) & 7, (i >> 6) & 3);
    // With no transparent value, pixels left at 0 are drawn too, in palette entry 0.
    document.transparentValue.reset();
    return document;
}

void setPixel(PixelDocument& document, int64_t x, int64_t y, uint8_t value)
{
    document.frame().pixels.mutableData()[size_t(x + y * document.format.width)] = value;
}

// The width is the picture's in pixels, not the map's in cells: three cells of 8 make 24.
Pixel pixelAt(const std::vector<uint8_t>& image, int64_t imageWidth, int64_t x, int64_t y)
{
    const size_t at = size_t((x + y * imageWidth) * 4);
    return { image[at], image[at + 1], image[at + 2], image[at + 3] };
}

Pixel opaque(const PixelDocument& document, uint8_t index)
{
    const auto rgb = document.rgb(index);
    return { rgb[0], rgb[1], rgb[2], 255 };
}

std::vector<uint8_t> render(const ProjectMap& map, const PixelDocument& tiles, std::optional<int64_t> active = {})
{
    auto image = MapRenderer::rgba(map, tiles, active);
    // A refusal is recorded as a failure and becomes an empty vector, so the tests that expect an
    // empty picture still require the call to succeed.
    EXPECT_TRUE(image);
    return image.value_or(std::vector<uint8_t>());
}

using pixmoor::support::tile;

} // namespace

TEST(MapRenderer, SizeFollowsThePatternSize)
{
    ProjectMap map("M", 3, 2, "T", std::nullopt);
    // Three by two cells of 8 pixels make 24 × 16, at 4 bytes a pixel; the 16-pixel sprite
    // patterns below make 48 × 32.
    EXPECT_EQ(render(map, patterns(TargetMode::tiles4, 16, 8)).size(), 24u * 16 * 4);
    EXPECT_EQ(render(map, patterns(TargetMode::sprites8, 16, 16)).size(), 48u * 32 * 4);
    // A mode without patterns gives an empty picture, not an error, and so does a map without
    // columns.
    EXPECT_TRUE(render(map, PixelDocument(TargetMode::next320)).empty());
    ProjectMap empty("M", 0, 2, "T", std::nullopt);
    EXPECT_TRUE(render(empty, patterns(TargetMode::tiles4, 16, 8)).empty());
}

TEST(MapRenderer, PatternsPaletteOffsetsAndTransparency)
{
    auto document = patterns(TargetMode::tiles4, 16, 8);
    // The first mark is in pattern 0; the other two are the first and last pixels of pattern 1.
    setPixel(document, 0, 0, 5);
    setPixel(document, 8, 0, 2);
    setPixel(document, 15, 7, 4);
    ProjectMap map("M", 3, 1, "T", std::nullopt);
    map.setEntry(tile(0, 3), 0, 0, 0);
    map.setEntry(tile(1), 0, 1, 0);
    map.setEntry(tile(2), 0, 2, 0);
    auto image = render(map, document);
    // Offset 3 moves the 4-bit value 5 to palette entry 3 × 16 + 5 = 53.
    EXPECT_EQ(pixelAt(image, 24, 0, 0), opaque(document, 53));
    EXPECT_EQ(pixelAt(image, 24, 8, 0), opaque(document, 2));
    EXPECT_EQ(pixelAt(image, 24, 15, 7), opaque(document, 4));
    // Tile 2 is past the document's two patterns.
    EXPECT_EQ(pixelAt(image, 24, 16, 0), (Pixel { 0, 0, 0, 0 }));

    // sprites8 ignores the palette offset.
    auto sprites = patterns(TargetMode::sprites8, 16, 16);
    setPixel(sprites, 0, 0, 200);
    ProjectMap one("M", 1, 1, "T", std::nullopt);
    one.setEntry(tile(0, 3), 0, 0, 0);
    EXPECT_EQ(pixelAt(render(one, sprites), 16, 0, 0), opaque(sprites, 200));

    // The transparent value leaves what lies below.
    auto lower = document;
    lower.transparentValue = 0x0F;
    // This is the second pixel of pattern 1, so the upper tile has a colour at x 0 and a hole at x
    // 1.
    setPixel(lower, 9, 0, 15);
    ProjectMap stacked("M", 1, 1, "T", std::nullopt);
    stacked.layers.emplace_back("Top", MapLayer::Kind::tiles, 1, 1);
    stacked.setEntry(tile(0, 3), 0, 0, 0);
    stacked.setEntry(tile(1), 1, 0, 0);
    auto both = render(stacked, lower);
    EXPECT_EQ(pixelAt(both, 8, 0, 0), opaque(lower, 2));
    EXPECT_EQ(pixelAt(both, 8, 1, 0), opaque(lower, 48)); // 16 × 3 + 0 from the lower layer
    // With the lower cell empty, the hole has nothing beneath it and stays fully clear.
    stacked.layers[0].cells->at(0).reset();
    EXPECT_EQ(pixelAt(render(stacked, lower), 8, 1, 0), (Pixel { 0, 0, 0, 0 }));
}

TEST(MapRenderer, RotatedCellDrawsTheBottomLeftPixelFirst)
{
    auto document = patterns(TargetMode::tiles4, 8, 8);
    setPixel(document, 0, 7, 9);
    ProjectMap map("M", 1, 1, "T", std::nullopt);
    auto entry = tile(0);
    // A quarter turn clockwise brings the bottom-left pixel, (0, 7), to the top left.
    entry.setOrientation(TileOrientation::rotate90);
    map.setEntry(entry, 0, 0, 0);
    EXPECT_EQ(pixelAt(render(map, document), 8, 0, 0), opaque(document, 9));
}

TEST(MapRenderer, DimmedLayersBlendPremultiplied)
{
    auto document = patterns(TargetMode::sprites8, 16, 16);
    document.palette[1] = NextColour(7, 0, 0);
    document.palette[2] = NextColour(0, 0, 7);
    document.palette[3] = NextColour(7, 7, 7);
    setPixel(document, 0, 0, 1);
    ProjectMap map("M", 1, 1, "T", std::nullopt);
    map.layers.emplace_back("Second", MapLayer::Kind::tiles, 1, 1);
    map.layers.emplace_back("Values", MapLayer::Kind::values, 1, 1);
    map.setEntry(tile(0), 0, 0, 0);

    EXPECT_EQ(pixelAt(render(map, document), 16, 0, 0), (Pixel { 255, 0, 0, 255 }));
    // Layers other than the active one are drawn at 40%: 255 × 0.4 = 102, in the colour as well as
    // the alpha because it is premultiplied.
    EXPECT_EQ(pixelAt(render(map, document, 1), 16, 0, 0), (Pixel { 102, 0, 0, 102 }));
    map.setEntry(tile(0), 1, 0, 0);
    // Both tile layers are dimmed while the values layer is active: 102 + 102 × 0.6 = 163. An
    // index past the last layer dims them in the same way.
    EXPECT_EQ(pixelAt(render(map, document, 2), 16, 0, 0), (Pixel { 163, 0, 0, 163 }));
    EXPECT_EQ(pixelAt(render(map, document, 99), 16, 0, 0), (Pixel { 163, 0, 0, 163 }));

    // Dimmed blue over opaque white.
    ProjectMap two("M", 2, 1, "T", std::nullopt);
    two.layers.emplace_back("Blue", MapLayer::Kind::tiles, 2, 1);
    auto blue = patterns(TargetMode::sprites8, 32, 16);
    blue.palette[2] = NextColour(0, 0, 7);
    blue.palette[3] = NextColour(7, 7, 7);
    setPixel(blue, 0, 0, 3);
    setPixel(blue, 16, 0, 2);
    two.setEntry(tile(0), 0, 0, 0);
    two.setEntry(tile(1), 1, 0, 0);
    // White keeps 60% under the dimmed blue, 153 in each channel; blue and alpha gain 102 and come
    // back to 255.
    EXPECT_EQ(pixelAt(render(two, blue, 0), 32, 0, 0), (Pixel { 153, 153, 255, 255 }));

    // A hidden layer draws nothing, even when active.
    map.layers[0].visible = false;
    map.layers[1].visible = false;
    EXPECT_EQ(pixelAt(render(map, document, 0), 16, 0, 0), (Pixel { 0, 0, 0, 0 }));
}

TEST(MapRenderer, RefusesAPictureLargerThanItsBound)
{
    // 2000 × 2000 cells of 16 pixels would take 4 GiB.
    ProjectMap map("M", 2000, 2000, "T", std::nullopt);
    // The refusal depends on the map's dimensions, not on what its layers hold.
    map.layers.clear();
    auto image = MapRenderer::rgba(map, patterns(TargetMode::sprites8, 16, 16), std::nullopt);
    ASSERT_FALSE(image);
    // The error carries the size in cells, not in pixels.
    EXPECT_EQ(image.error(), (MapSizeError { 2000, 2000 }));
    // Eight times this width does not fit in 64 bits, so the bound has to hold without relying on
    // a wrapped product.
    map.width = std::numeric_limits<int64_t>::max();
    EXPECT_FALSE(MapRenderer::rgba(map, patterns(TargetMode::tiles4, 8, 8), std::nullopt));
}

