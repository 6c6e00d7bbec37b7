/*
 * Checks how a block of map cells is turned, recoloured and bounded. The orientation tests come
 * first because the brush tests build on them: a source-pixel lookup and a composition table are
 * settled for the eight orientations, then a brush is turned by moving its cells with the same
 * lookup and composing each cell's own orientation with the turn. Sizes that do not fit their
 * entries are expected to give no brush. The last test covers the rectangle spanned by two cells.
 */
#include "maps/MapRegion.hpp"
#include "maps/Metatile.hpp"
#include "maps/TileBrush.hpp"
#include "maps/TileOrientation.hpp"
#include "maps/MapsTestSupport.hpp"

#include <gtest/gtest.h>

#include <array>

using namespace pixmoor;

namespace {

using O = TileOrientation;
using Grid = std::array<int, 9>;

// A 3 × 3 grid drawn under an orientation.
Grid drawn(const Grid& grid, TileOrientation orientation)
{
    // The lookup runs backwards, from drawn position to source position, so each of the nine
    // places is filled exactly once. The fixed size of 3 × 3 works because a square keeps its size
    // when turned.
    Grid result {};
    for (int64_t y = 0; y < 3; ++y)
        for (int64_t x = 0; x < 3; ++x) {
            const TilePosition from = orientation.source(x, y, 3, 3);
            result[size_t(x + y * 3)] = grid[size_t(from.x + from.y * 3)];
        }
    return result;
}

using pixmoor::support::tile;

} // namespace

TEST(TileOrientation, RawValuesTitlesAndBits)
{
    ASSERT_EQ(O::allCases().size(), 8u);
    for (int64_t raw = 0; raw < 8; ++raw) {
        // The raw value doubles as the index into allCases. The composition table below relies on
        // this when it picks its row and column by rawValue.
        EXPECT_EQ(O::allCases()[size_t(raw)].rawValue(), raw);
        EXPECT_EQ(O::fromRawValue(raw), O::allCases()[size_t(raw)]);
        const OrientationBits bits = O::allCases()[size_t(raw)].bits();
        // Splitting an orientation into its three bits and joining them again must give the same
        // orientation, so the eight bit patterns and the eight cases pair off one to one.
        EXPECT_EQ(O::fromRotate(bits.rotate, bits.mirrorX, bits.mirrorY), O::allCases()[size_t(raw)]);
        EXPECT_EQ(O::allCases()[size_t(raw)].turns(), bits.rotate);
    }
    // The range is 0 to 7, so 8 and -1 are the nearest values on either side that must be refused.
    EXPECT_FALSE(O::fromRawValue(8));
    EXPECT_FALSE(O::fromRawValue(-1));
    EXPECT_EQ(O::fromRotate(true, false, true), O::flipAntiDiagonal);
    EXPECT_EQ(O(O::rotate90).title(), "Rotate 90° Clockwise");
    EXPECT_EQ(O(O::rotate270).title(), "Rotate 90° Anticlockwise");
    EXPECT_EQ(O(O::flipAntiDiagonal).title(), "Flip Anti-Diagonally");
    EXPECT_EQ(O(O::rotate270).bits(), (OrientationBits { true, true, true }));
}

TEST(TileOrientation, SourcePixelsFollowTheTurnThenTheMirrors)
{
    // Rotate 90° takes the top-left drawn pixel from the bottom-left source pixel.
    EXPECT_EQ(O(O::rotate90).source(0, 0, 8, 8), (TilePosition { 0, 7 }));
    // A 4 × 2 source: every orientation's drawn position (x, y) against the table.
    const int64_t w = 4, h = 2;
    // The w and h passed in are those of the source. Orientations that swap the axes draw it 2
    // wide and 4 high, which is why a drawn position such as (1, 3) is valid for rotate90: it
    // reads source column 3 and row 2 - 1 - 1 = 0.
    for (auto [orientation, x, y, expected] : std::initializer_list<std::tuple<O, int64_t, int64_t, TilePosition>> {
             { O::normal, 3, 1, { 3, 1 } }, { O::rotate90, 1, 3, { 3, h - 1 - 1 } },
             { O::rotate180, 1, 0, { w - 1 - 1, h - 1 - 0 } }, { O::rotate270, 0, 2, { w - 1 - 2, 0 } },
             { O::flipHorizontal, 0, 1, { w - 1, 1 } }, { O::flipVertical, 2, 0, { 2, h - 1 } },
             { O::flipDiagonal, 1, 3, { 3, 1 } }, { O::flipAntiDiagonal, 0, 1, { w - 1 - 1, h - 1 - 0 } } })
        EXPECT_EQ(O(orientation).source(x, y, w, h), expected) << O(orientation).title();
}

TEST(TileOrientation, AllSixtyFourCompositionsAgreeWithTurningAGrid)
{
    // Nine different values make every orientation of the grid distinct, so a wrong composition
    // cannot pass by looking the same.
    const Grid grid { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    // The composition table, this orientation down, next across.
    constexpr std::array<std::array<O::Value, 8>, 8> table { {
        { O::normal, O::rotate90, O::rotate180, O::rotate270, O::flipHorizontal, O::flipVertical, O::flipDiagonal,
            O::flipAntiDiagonal },
        { O::rotate90, O::rotate180, O::rotate270, O::normal, O::flipDiagonal, O::flipAntiDiagonal, O::flipVertical,
            O::flipHorizontal },
        { O::rotate180, O::rotate270, O::normal, O::rotate90, O::flipVertical, O::flipHorizontal, O::flipAntiDiagonal,
            O::flipDiagonal },
        { O::rotate270, O::normal, O::rotate90, O::rotate180, O::flipAntiDiagonal, O::flipDiagonal, O::flipHorizontal,
            O::flipVertical },
        { O::flipHorizontal, O::flipAntiDiagonal, O::flipVertical, O::flipDiagonal, O::normal, O::rotate180,
            O::rotate270, O::rotate90 },
        { O::flipVertical, O::flipDiagonal, O::flipHorizontal, O::flipAntiDiagonal, O::rotate180, O::normal,
            O::rotate90, O::rotate270 },
        { O::flipDiagonal, O::flipHorizontal, O::flipAntiDiagonal, O::flipVertical, O::rotate90, O::rotate270,
            O::normal, O::rotate180 },
        { O::flipAntiDiagonal, O::flipVertical, O::flipDiagonal, O::flipHorizontal, O::rotate270, O::rotate90,
            O::rotate180, O::normal },
    } };
    for (O a : O::allCases())
        for (O b : O::allCases()) {
            // Here a is applied first and b to its result. The table checks the name of the
            // combined orientation, and the grids check that one combined turn draws what the two
            // turns in a row draw.
            const O c = a.then(b);
            EXPECT_EQ(c, table[a.rawValue()][b.rawValue()]) << a.title() << " then " << b.title();
            EXPECT_EQ(drawn(drawn(grid, a), b), drawn(grid, c)) << a.title() << " then " << b.title();
        }
    // Order matters: the same two steps the other way round give the other diagonal flip.
    EXPECT_EQ(O(O::rotate90).then(O::flipHorizontal), O::flipDiagonal);
    EXPECT_EQ(O(O::flipHorizontal).then(O::rotate90), O::flipAntiDiagonal);
    // Applied twice, the two quarter turns make a half turn, while the other six orientations undo
    // themselves.
    for (O a : O::allCases())
        EXPECT_EQ(a.then(a), (a == O::rotate90 || a == O::rotate270) ? O::rotate180 : O::normal) << a.title();
}

TEST(TileEntry, OrientationRewritesOnlyTheThreeBits)
{
    auto entry = TileEntry::make(12, 4, true, false, true, true).value();
    EXPECT_EQ(entry.orientation(), O::flipDiagonal);
    // Going from a turn with a mirror to a plain vertical flip has to clear old bits as well as
    // set new ones. Pattern 12, palette offset 4 and the last flag must come through unchanged.
    entry.setOrientation(O::flipVertical);
    EXPECT_EQ(entry, TileEntry::make(12, 4, false, true, false, true).value());
}

TEST(TileBrush, MadeOnlyWithAMatchingSize)
{
    EXPECT_FALSE(TileBrush::make(2, 2, { tile(1), tile(2), tile(3) }));
    // Zero cells do match an empty list, so the size itself has to be refused. The next size
    // multiplies to 2^64, which wraps to 0 in 64 bits and would match the empty list too.
    EXPECT_FALSE(TileBrush::make(0, 0, {}));
    EXPECT_FALSE(TileBrush::make(int64_t(1) << 32, int64_t(1) << 32, {}));
    auto brush = TileBrush::make(2, 1, { tile(1), std::nullopt });
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->entry(0, 0), tile(1));
    EXPECT_EQ(brush->entry(1, 0), std::nullopt);
    // A position outside the brush reads the same as a hole inside it, so a caller cannot tell the
    // two apart by entry alone.
    EXPECT_EQ(brush->entry(2, 0), std::nullopt);
    EXPECT_EQ(TileBrush(tile(9)).entries(), (std::vector<std::optional<TileEntry>> { tile(9) }));
}

TEST(TileBrush, FromAMetatileKeepsHolesAndRefusesABadOne)
{
    auto metatile = Metatile::make("Door", 1, 2, { tile(4), std::nullopt }).value();
    auto brush = TileBrush::fromMetatile(metatile);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->width(), 1);
    EXPECT_EQ(brush->height(), 2);
    EXPECT_EQ(brush->entries(), metatile.entries);

    // Metatiles built by hand past their invariant never become brushes.
    for (auto [width, height, count] : { std::tuple { int64_t(0), int64_t(3), size_t(0) }, { 2, 2, 3 }, { -1, -1, 1 },
             { int64_t(1) << 32, int64_t(1) << 32, 0 } }) {
        // The fields are open to change, so a metatile can hold what Metatile::make refuses. With
        // -1 × -1 the product is 1 and matches the single entry, so comparing counts is not
        // enough.
        Metatile bad;
        bad.width = width;
        bad.height = height;
        bad.entries.assign(count, tile(1));
        EXPECT_FALSE(TileBrush::fromMetatile(bad)) << width << " x " << height;
    }
}

TEST(TileBrush, TurningMovesCellsAndTurnsEachEntry)
{
    const auto a = tile(1), b = tile(2), c = tile(3), d = tile(4), e = tile(5), f = tile(6);
    auto brush = TileBrush::make(3, 2, { a, b, c, d, e, f }).value();

    // The rows 1 2 3 and 4 5 6 become 4 1, 5 2 and 6 3: the drawn top-left cell comes from the
    // bottom-left one. Width and height swap, and each unturned entry takes on the quarter turn
    // itself.
    auto turned = brush.oriented(O::rotate90);
    EXPECT_EQ(turned.width(), 2);
    EXPECT_EQ(turned.height(), 3);
    std::vector<int64_t> tiles;
    for (const auto& cell : turned.entries()) {
        tiles.push_back(cell->tile());
        EXPECT_EQ(cell->orientation(), O::rotate90);
    }
    EXPECT_EQ(tiles, (std::vector<int64_t> { 4, 1, 5, 2, 6, 3 }));

    auto flipped = brush.oriented(O::flipHorizontal);
    tiles.clear();
    for (const auto& cell : flipped.entries())
        tiles.push_back(cell->tile());
    EXPECT_EQ(tiles, (std::vector<int64_t> { 3, 2, 1, 6, 5, 4 }));

    EXPECT_EQ(brush.oriented(O::normal), brush);
    // Four quarter turns give the brush back.
    EXPECT_EQ(brush.oriented(O::rotate90).oriented(O::rotate90).oriented(O::rotate90).oriented(O::rotate90), brush);

    // An already turned entry keeps its look relative to its neighbours.
    auto turnedEntry = TileEntry::make(7, 2, false, false, true, true).value();
    // The entry already has a quarter turn, so another makes a half turn, stored as both mirrors
    // with the rotate bit cleared.
    auto one = TileBrush(turnedEntry).oriented(O::rotate90).entry(0, 0).value();
    EXPECT_EQ(one.orientation(), O::rotate180);
    EXPECT_TRUE(one.mirrorX() && one.mirrorY() && !one.rotate());
    EXPECT_TRUE(one.belowULA());
    EXPECT_EQ(one.paletteOffset(), 2);
}

TEST(TileBrush, PaletteOffsetReplacesPresentEntriesOnly)
{
    auto brush = TileBrush::make(2, 1, { TileEntry::make(3, 1, true).value(), std::nullopt }).value();
    auto offset = brush.withPaletteOffset(5);
    EXPECT_EQ(offset.entry(0, 0), TileEntry::make(3, 5, true).value());
    EXPECT_EQ(offset.entry(1, 0), std::nullopt);
    // An offset outside 0 to 15 is clamped to the nearer end instead of being refused or wrapped:
    // 99 becomes 15 and -3 becomes 0.
    EXPECT_EQ(brush.withPaletteOffset(99).entry(0, 0)->paletteOffset(), 15);
    EXPECT_EQ(brush.withPaletteOffset(-3).entry(0, 0)->paletteOffset(), 0);
}

TEST(MapRegion, FromTwoCellsInAnyOrder)
{
    // Both cells belong to the region, hence the added one: columns 3 to 5 are 5 - 3 + 1 = 3 wide
    // and rows 2 to 7 are 6 high. A cell paired with itself gives 1 × 1.
    EXPECT_EQ(MapRegion::from({ 5, 2 }, { 3, 7 }), (MapRegion { 3, 2, 3, 6 }));
    EXPECT_EQ(MapRegion::from({ 3, 7 }, { 5, 2 }), (MapRegion { 3, 2, 3, 6 }));
    EXPECT_EQ(MapRegion::from({ 4, 4 }, { 4, 4 }), (MapRegion { 4, 4, 1, 1 }));
}
