/*
 * Exercises the drawing aids through their public calls: grid validity and snapping, drag
 * direction, constrained points, square corners and the JSON form. Value tables feed one
 * parameterized body apiece, and single tests cover what does not fit a table. Grids come from
 * gridOf and its two variants, and most canvases come from standard, so a row states just what
 * differs. Snapping, constraining and squaring share one rule that the tests pin down: input they
 * cannot handle comes back unchanged instead of raising an error.
 */
#include "document/CanvasFormat.hpp"
#include "document/Json.hpp"
#include "paint/DrawingHelpers.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace pixmoor;

namespace {

// Builds the canvas at the mode's own size, so expected coordinates depend on that size. halfWidth
// matters to the drag direction table, where next640 gives different answers with and without it.
CanvasFormat standard(TargetMode mode, bool halfWidth = false)
{
    return CanvasFormat(mode, mode.width(), mode.height(), halfWidth);
}

// Uses one spacing and one origin for both axes and leaves the show and snap flags at their
// defaults. A case that needs a flag or a different axis value sets it on the returned copy.
DrawingGrid gridOf(int64_t spacing, int64_t origin)
{
    DrawingGrid grid;
    grid.spacingX = grid.spacingY = spacing;
    grid.originX = grid.originY = origin;
    return grid;
}

} // namespace

TEST(DrawingHelpers, DefaultsDependOnTheMode)
{
    // Looping over allCases means a newly added mode is checked here without an edit, and must
    // then fit the sprite or the non-sprite defaults below.
    for (TargetMode mode : TargetMode::allCases()) {
        auto helpers = DrawingHelpers::forMode(mode);
        bool sprites = mode == TargetMode::sprites4 || mode == TargetMode::sprites8;
        EXPECT_EQ(helpers.constraint, DrawingConstraint::free);
        EXPECT_FALSE(helpers.squareShapes);
        EXPECT_EQ(helpers.grid.spacingX, sprites ? 16 : 8) << mode.rawValue();
        EXPECT_EQ(helpers.grid.spacingY, sprites ? 16 : 8) << mode.rawValue();
        EXPECT_EQ(helpers.grid.showCustom, !mode.usesAttributes()) << mode.rawValue();
        EXPECT_FALSE(helpers.grid.showPixels);
        EXPECT_TRUE(helpers.grid.showAttributes);
        // Joining the flags with || under EXPECT_FALSE demands that all three are off, so a new
        // drawing starts without any snapping.
        EXPECT_FALSE(helpers.grid.snapDrawing || helpers.grid.snapPlacement || helpers.grid.snapAttributes);
        EXPECT_TRUE(helpers.isValid(standard(mode))) << mode.rawValue();
    }
}

TEST(DrawingConstraint, RawValuesAreTheTitles)
{
    // Collecting the names in allCases order makes the comparison below check the order as well as
    // the spelling. The JSON test stores the same text, so changing a title also changes the saved
    // form.
    std::vector<std::string_view> names;
    for (auto c : DrawingConstraint::allCases()) {
        names.push_back(c.rawValue());
        EXPECT_EQ(DrawingConstraint::fromRawValue(c.rawValue()), c);
    }
    EXPECT_EQ(names,
        (std::vector<std::string_view> {
            "Free", "Horizontal", "Vertical", "Horizontal / vertical", "45\u00B0 directions" }));
    // The lookup is case-sensitive: "Free" is a title, "free" is not and yields no value.
    EXPECT_FALSE(DrawingConstraint::fromRawValue("free"));
}

// One row of the validity table. The name becomes the test name suffix, so it must be unique
// within the table and hold only characters GoogleTest accepts in a test name.
struct GridValidityCase {
    const char* name;
    TargetMode mode;
    DrawingGrid grid;
    bool valid;
};

class GridValidity : public testing::TestWithParam<GridValidityCase> { };

TEST_P(GridValidity, Table)
{
    EXPECT_EQ(GetParam().grid.isValid(standard(GetParam().mode)), GetParam().valid);
}

// The first rows probe the limits from both sides: spacing 0 and 257 fail while 256 passes, and on
// a sprite canvas 16 pixels wide origin 15 passes while 16 fails. The later rows combine snap
// flags, where validity also depends on whether grid lines can meet the edges of attribute cells.
INSTANTIATE_TEST_SUITE_P(Cases, GridValidity,
    testing::Values(GridValidityCase { "spacing0", TargetMode::next320, gridOf(0, 0), false },
        GridValidityCase { "spacing256", TargetMode::next320, gridOf(256, 0), true },
        GridValidityCase { "spacing257", TargetMode::next320, gridOf(257, 0), false },
        GridValidityCase { "originAtWidth", TargetMode::sprites8, gridOf(8, 16), false },
        GridValidityCase { "originLast", TargetMode::sprites8, gridOf(8, 15), true },
        GridValidityCase { "negativeOrigin", TargetMode::spectrum, gridOf(8, -1), false },
        GridValidityCase { "snapAttributesOutsideAttributeModes", TargetMode::next320,
            [] {
                // Spacing and origin are fine here. The flag alone makes the grid invalid, because
                // next320 has no attribute cells to snap to.
                auto g = gridOf(8, 0);
                g.snapAttributes = true;
                return g;
            }(),
            false },
        GridValidityCase { "spacing12Origin2", TargetMode::spectrum,
            [] {
                // The lines fall at 2, 14, 26, 38 and so on, which leave remainders 2 and 6 when
                // divided by 8. None is ever a cell edge, so snapping to both at once has no
                // solution.
                auto g = gridOf(12, 2);
                g.snapAttributes = g.snapDrawing = true;
                return g;
            }(),
            false },
        GridValidityCase { "spacing12Origin4", TargetMode::spectrum,
            [] {
                auto g = gridOf(12, 4);
                g.snapAttributes = g.snapDrawing = true;
                return g;
            }(),
            true },
        GridValidityCase { "spacing12Origin2WithoutDrawingSnap", TargetMode::spectrum,
            [] {
                // The same grid as the failing row above but with snapDrawing off: the lines then
                // need not meet the cells, and the grid is valid.
                auto g = gridOf(12, 2);
                g.snapAttributes = true;
                return g;
            }(),
            true },
        // Hi-colour cells are one row high: any vertical origin meets them.
        GridValidityCase { "hiColourRows", TargetMode::timexHiColour,
            [] {
                auto g = gridOf(8, 0);
                g.originY = 3;
                g.snapAttributes = g.snapDrawing = true;
                return g;
            }(),
            true }),
    [](const auto& info) { return std::string(info.param.name); });

// One call of snapped and its result. placement selects snapPlacement instead of snapDrawing and
// ignores snapAttributes; cellAligned asks for cell edges even when snapAttributes is off.
struct SnapCase {
    const char* name;
    TargetMode mode;
    DrawingGrid grid;
    bool placement, cellAligned;
    PixelPoint in, out;
};

class GridSnapping : public testing::TestWithParam<SnapCase> { };

TEST_P(GridSnapping, Table)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.grid.snapped(c.in, c.placement, c.cellAligned, standard(c.mode)), c.out);
}

namespace {
// Turns on snapping for drawing, and for attribute cells on request. With both on, a point must
// land on a grid line that is also a cell edge.
DrawingGrid drawingGrid(int64_t spacing, int64_t origin, bool attributes = false)
{
    auto g = gridOf(spacing, origin);
    g.snapDrawing = true;
    g.snapAttributes = attributes;
    return g;
}
DrawingGrid placementGrid(int64_t spacing, int64_t origin)
{
    auto g = gridOf(spacing, origin);
    g.snapPlacement = true;
    g.snapAttributes = true; // ignored by placement
    return g;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, GridSnapping,
    testing::Values(
        SnapCase { "onLine", TargetMode::next320, drawingGrid(10, 3), false, false, { 13, 13 }, { 13, 13 } },
        SnapCase { "tieTakesSmaller", TargetMode::next320, drawingGrid(10, 3), false, false, { 18, 18 }, { 13, 13 } },
        SnapCase { "nearerAbove", TargetMode::next320, drawingGrid(10, 3), false, false, { 19, 2 }, { 23, 3 } },
        SnapCase { "clampedFirst", TargetMode::next320, drawingGrid(10, 3), false, false, { -5, -5 }, { 3, 3 } },
        SnapCase {
            "beyondLastLine", TargetMode::next320, drawingGrid(10, 3), false, false, { 1000, 1000 }, { 313, 253 } },
        SnapCase { "gridLinesOnCellEdges", TargetMode::spectrum, drawingGrid(12, 4, true), false, false, { 27, 53 },
            { 16, 64 } },
        SnapCase { "gridLinesOnCellEdgesFar", TargetMode::spectrum, drawingGrid(12, 4, true), false, false, { 53, 27 },
            { 64, 16 } },
        SnapCase { "cellsAlone", TargetMode::spectrum,
            [] {
                // With snapDrawing off only the cell edges count: 13 is nearer 16 than 8, and 11
                // is nearer 8 than 16.
                auto g = gridOf(8, 0);
                g.snapAttributes = true;
                return g;
            }(),
            false, false, { 13, 11 }, { 16, 8 } },
        SnapCase { "cellAlignedDrawing", TargetMode::timexHiColour, gridOf(8, 0), false, true, { 11, 5 }, { 8, 5 } },
        SnapCase { "cellAlignedIgnoredOutsideAttributeModes", TargetMode::next320, gridOf(8, 0), false, true, { 11, 5 },
            { 11, 5 } },
        SnapCase { "placementIgnoresSnapAttributes", TargetMode::spectrum, placementGrid(6, 0), true, false, { 10, 10 },
            { 12, 12 } },
        SnapCase {
            "placementCellAligned", TargetMode::spectrum, placementGrid(6, 0), true, true, { 10, 30 }, { 0, 24 } },
        SnapCase { "placementWithoutSnapOnlyClamps", TargetMode::spectrum,
            [] {
                // Neither flag set here applies to placement, so no snapping happens and the point
                // is just brought inside the 256-pixel width: 300 becomes 255 and -2 becomes 0.
                auto g = gridOf(6, 0);
                g.snapAttributes = true;
                g.snapDrawing = true;
                return g;
            }(),
            true, false, { 300, -2 }, { 255, 0 } },
        SnapCase {
            "invalidGridUnchanged", TargetMode::next320, drawingGrid(0, 0), false, false, { -5, 999 }, { -5, 999 } },
        // Sprites have no attribute cells: cellAligned placement snaps to the grid alone.
        SnapCase { "spritesHaveNoAttributeCells", TargetMode::sprites8,
            [] {
                // The lines inside 16 pixels are 3 and 10, since 17 is already outside. So 15 goes
                // back to 10, and 0 goes up to 3.
                auto g = gridOf(7, 3);
                g.snapPlacement = true;
                return g;
            }(),
            true, true, { 15, 0 }, { 10, 3 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingGrid, CellSnappingFallsBackToCellEdgesWhenNoLineMeetsThem)
{
    // Spacing 12 from origin 2 in a 16-pixel-wide Spectrum canvas: the lines 2 and
    // 14 are not cell edges (the grid is valid because drawing snap is off, and
    // placement with cellAligned combines grid and cells).
    CanvasFormat narrow(TargetMode::spectrum, 16, 8, false);
    auto grid = gridOf(12, 2);
    grid.originY = 0;
    grid.snapPlacement = true;
    // Across, the cell edges inside the canvas are 0 and 8. Although 13 is closer to 16, that lies
    // outside, so the result is 8.
    EXPECT_EQ(grid.snapped({ 13, 5 }, true, true, narrow), (PixelPoint { 8, 0 }));
    EXPECT_EQ(grid.snapped({ 3, 5 }, true, false, narrow), (PixelPoint { 2, 0 }));
}

// One drag from (0, 0) to the point `to`. No direction is expected when the constraint is free or
// the drag has not moved.
struct DirectionCase {
    const char* name;
    TargetMode mode;
    bool halfWidth;
    DrawingConstraint constraint;
    PixelPoint to;
    std::optional<ConstraintDirection> direction;
};

class DragDirection : public testing::TestWithParam<DirectionCase> { };

TEST_P(DragDirection, Table)
{
    const auto& c = GetParam();
    DrawingHelpers helpers;
    // A different stored value proves that the argument wins. In the "free" row, for example,
    // using the stored one would give vertical instead of no direction.
    helpers.constraint = DrawingConstraint::vertical; // overridden by the argument
    EXPECT_EQ(helpers.direction({ 0, 0 }, c.to, standard(c.mode, c.halfWidth), c.constraint), c.direction);
}

using CD = ConstraintDirection;
// Ties on the axes go to horizontal. For octants, 4 down over 10 across is about 21.8° and stays
// horizontal, while 5 over 10 is about 26.6° and turns diagonal; the switch lies between them.
// Half-width pixels count as half a unit across: 10 across is 5 units, which is diagonal against 5
// down and steeper than 45° against 6 down. A fixed horizontal constraint holds even for a purely
// vertical drag.
INSTANTIATE_TEST_SUITE_P(Cases, DragDirection,
    testing::Values(
        DirectionCase { "axes45", TargetMode::next320, false, DrawingConstraint::axes, { 10, 10 }, CD::horizontal },
        DirectionCase { "axesSteep", TargetMode::next320, false, DrawingConstraint::axes, { 10, 11 }, CD::vertical },
        DirectionCase {
            "octants45", TargetMode::next320, false, DrawingConstraint::octants, { 10, 10 }, CD::diagonalDown },
        DirectionCase {
            "octantsShallow", TargetMode::next320, false, DrawingConstraint::octants, { 10, -4 }, CD::horizontal },
        DirectionCase {
            "octantsUp", TargetMode::next320, false, DrawingConstraint::octants, { 10, -5 }, CD::diagonalUp },
        DirectionCase {
            "octantsSteep", TargetMode::next320, false, DrawingConstraint::octants, { 1, -10 }, CD::vertical },
        DirectionCase { "hiResDisplayUnits", TargetMode::timexHiRes, false, DrawingConstraint::octants, { 10, 5 },
            CD::diagonalDown },
        DirectionCase { "halfWidth640", TargetMode::next640, true, DrawingConstraint::axes, { 10, 6 }, CD::vertical },
        DirectionCase {
            "fullWidth640", TargetMode::next640, false, DrawingConstraint::axes, { 10, 6 }, CD::horizontal },
        DirectionCase { "free", TargetMode::next320, false, DrawingConstraint::free, { 10, 3 }, std::nullopt },
        DirectionCase {
            "horizontal", TargetMode::next320, false, DrawingConstraint::horizontal, { 0, 3 }, CD::horizontal },
        DirectionCase {
            "notMoved", TargetMode::next320, false, DrawingConstraint::horizontal, { 0, 0 }, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawingHelpers, DirectionFallsBackToTheStoredConstraint)
{
    DrawingHelpers helpers;
    helpers.constraint = DrawingConstraint::vertical;
    // The drag is almost horizontal, so vertical can only come from the stored constraint used
    // when the last argument is left out.
    EXPECT_EQ(helpers.direction({ 0, 0 }, { 10, 1 }, standard(TargetMode::next320)), ConstraintDirection::vertical);
}

TEST(DrawingHelpers, ConstrainedPoints)
{
    DrawingHelpers helpers;
    auto format = standard(TargetMode::next320);
    // A diagonal takes the mean of both distances: (7 + 3) / 2 = 5 on each axis, with the signs
    // set by the direction. A horizontal or vertical constraint keeps one coordinate of the point
    // and takes the other from the start.
    EXPECT_EQ(helpers.constrained({ 7, 3 }, { 0, 0 }, CD::diagonalDown, format), (PixelPoint { 5, 5 }));
    EXPECT_EQ(helpers.constrained({ 7, -3 }, { 0, 0 }, CD::diagonalUp, format), (PixelPoint { 5, -5 }));
    EXPECT_EQ(helpers.constrained({ 7, 3 }, { 1, 2 }, CD::horizontal, format), (PixelPoint { 7, 2 }));
    EXPECT_EQ(helpers.constrained({ 7, 3 }, { 1, 2 }, CD::vertical, format), (PixelPoint { 1, 3 }));
    EXPECT_EQ(helpers.constrained({ 7, 3 }, { 1, 2 }, std::nullopt, format), (PixelPoint { 7, 3 }));

    // An 8 × 8 snapping grid moves diagonals in steps of 8.
    helpers.grid.snapDrawing = true;
    // The mean distance decides the step: (13 + 10) / 2 = 11.5 is nearer 8, and (13 + 14) / 2 =
    // 13.5 on the next line is nearer 16.
    EXPECT_EQ(helpers.constrained({ 13, 10 }, { 0, 0 }, CD::diagonalDown, format), (PixelPoint { 8, 8 }));
    EXPECT_EQ(helpers.constrained({ 13, 14 }, { 0, 0 }, CD::diagonalDown, format), (PixelPoint { 16, 16 }));

    // Half-width pixels: two pixels across for each one down.
    DrawingHelpers plain;
    // 10 pixels across are 5 units, the mean with 3 is 4, and 4 units are 8 pixels across and 4
    // down.
    EXPECT_EQ(plain.constrained({ 10, 3 }, { 0, 0 }, CD::diagonalDown, standard(TargetMode::timexHiRes)),
        (PixelPoint { 8, 4 }));

    // Out-of-range coordinates and invalid grids pass unchanged.
    EXPECT_EQ(plain.constrained({ 16385, 3 }, { 0, 0 }, CD::horizontal, format), (PixelPoint { 16385, 3 }));
    // The start point is tested too. Had it been accepted, the result would be (3, -16385).
    EXPECT_EQ(plain.constrained({ 3, 3 }, { 0, -16385 }, CD::horizontal, format), (PixelPoint { 3, 3 }));
    DrawingHelpers broken;
    // Snapping is off, yet the zero spacing still makes the grid invalid and turns the constraint
    // off: a working one would give (7, 0).
    broken.grid.spacingX = 0;
    EXPECT_EQ(broken.constrained({ 7, 3 }, { 0, 0 }, CD::horizontal, format), (PixelPoint { 7, 3 }));
}

TEST(DrawingHelpers, SquareCorners)
{
    DrawingHelpers helpers;
    auto format = standard(TargetMode::next320);
    // The longer side sets the square and each axis keeps its own sign: 3 and 7 give (-7, 7). From
    // (1, 1) the distances are 4 and -3, so the corner is (1 + 4, 1 - 4).
    EXPECT_EQ(helpers.square({ -3, 7 }, { 0, 0 }, format), (PixelPoint { -7, 7 }));
    EXPECT_EQ(helpers.square({ 5, -2 }, { 1, 1 }, format), (PixelPoint { 5, -3 }));
    // A zero extent grows right or down.
    EXPECT_EQ(helpers.square({ 0, -4 }, { 0, 0 }, format), (PixelPoint { 4, -4 }));
    EXPECT_EQ(helpers.square({ 0, 0 }, { 0, 0 }, format), (PixelPoint { 0, 0 }));
    // Square on screen in the half-width Hi-Res mode.
    EXPECT_EQ(helpers.square({ 10, 5 }, { 0, 0 }, standard(TargetMode::timexHiRes)), (PixelPoint { 10, 5 }));
    EXPECT_EQ(helpers.square({ 16385, 5 }, { 0, 0 }, format), (PixelPoint { 16385, 5 }));
    // A side above the limit after rounding to the snap step leaves the point alone.
    helpers.grid.snapDrawing = true;
    // Both points are within range by themselves, but the distance between them is 32768, and that
    // side is what exceeds the limit.
    helpers.grid.spacingX = helpers.grid.spacingY = 256;
    EXPECT_EQ(helpers.square({ 16384, 0 }, { -16384, 0 }, CanvasFormat(TargetMode::next320, 320, 256, false)),
        (PixelPoint { 16384, 0 }));
}

TEST(DrawingHelpers, JsonRoundTripAndStrictKeys)
{
    auto helpers = DrawingHelpers::forMode(TargetMode::timexHiColour);
    // These values differ from the defaults, so a field lost on the way out or in would make the
    // round trip unequal.
    helpers.constraint = DrawingConstraint::axes;
    helpers.squareShapes = true;
    helpers.grid.originX = 5;
    helpers.grid.showPixels = true;
    nlohmann::json json = helpers;
    EXPECT_EQ(json["constraint"], "Horizontal / vertical");
    // The count covers four spacing and origin values, three show flags and three snap flags. A
    // new grid field changes it and the saved form.
    EXPECT_EQ(json["grid"].size(), 10u);
    EXPECT_EQ(decodeJson<DrawingHelpers>(json), helpers);

    // Each pass removes one key from a fresh copy, so that key alone causes the error. Missing
    // keys are not filled in with defaults.
    for (const char* key : { "spacingX", "originY", "snapAttributes", "showAttributes" }) {
        auto broken = json;
        broken["grid"].erase(key);
        EXPECT_EQ(decodeJson<DrawingHelpers>(broken).error(), JsonError::keyNotFound) << key;
    }
    auto unknown = json;
    unknown["constraint"] = "Diagonal";
    // An unknown title is reported differently from a missing key: the key is there but its value
    // has no matching constraint.
    EXPECT_EQ(decodeJson<DrawingHelpers>(unknown).error(), JsonError::dataCorrupted);
    auto noSquare = json;
    noSquare.erase("squareShapes");
    EXPECT_EQ(decodeJson<DrawingHelpers>(noSquare).error(), JsonError::keyNotFound);
    // Decoding keeps an invalid grid; validity is for the caller to test.
    auto invalid = json;
    invalid["grid"]["spacingX"] = -4;
    // ASSERT rather than EXPECT, because the next line dereferences the decoded result and must
    // not run without one.
    ASSERT_TRUE(decodeJson<DrawingHelpers>(invalid));
    EXPECT_FALSE(decodeJson<DrawingHelpers>(invalid)->isValid(standard(TargetMode::timexHiColour)));
}
