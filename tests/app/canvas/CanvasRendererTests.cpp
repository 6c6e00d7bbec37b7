/*
 * Draws editor models into images and checks the overlays on top of the picture, in three ways.
 * Golden tests compare a whole scene with a stored picture; overlay tests draw the same canvas
 * twice, before and after one change, and ask only whether the two differ; the rest read single
 * pixels at places worked out from the scale. Most tests call the renderer directly with a
 * viewport of their own, while onion skins and the magnifier go through real widgets, which must
 * be refreshed before they are grabbed. Grids are switched off wherever their lines could be
 * mistaken for the overlay under test.
 */
#include "app/canvas/CanvasTestSupport.hpp"
#include "app/canvas/CanvasView.hpp"
#include "app/canvas/PaintSurface.hpp"

#include <QApplication>
#include <QRect>

#include <gtest/gtest.h>

#include <functional>

namespace pixmoor {
namespace {

using canvas_testing::blank;
using canvas_testing::expectGolden;
using canvas_testing::makeEditor;
using canvas_testing::render;
using canvas_testing::setPixel;

// Next palette indices (RRRGGGBB).
constexpr uint8_t red = 0xE0, green = 0x1C, blue = 0x03, white = 0xFF, grey = 0x92;

// A spectrum canvas with some ink, coloured cells and a BRIGHT cell.
PixelDocument paintedSpectrum()
{
    PixelDocument document = blank(TargetMode::spectrum, 64, 48);
    for (int64_t i = 0; i < 40; ++i)
        setPixel(document, 4 + i, 2 + i, 1);
    for (int64_t y = 20; y < 28; ++y)
        for (int64_t x = 8; x < 16; ++x)
            setPixel(document, x, y, 1);
    // INK red on PAPER blue, then a bright cell.
    document.frame().attributes.set(0, 0b00'001'010);
    // With 8 cells in a row, index 9 is column 1 of cell row 1, pixels 8 to 15 both ways. The bits
    // read BRIGHT on, PAPER 6, INK 1.
    document.frame().attributes.set(9, 0b01'110'001);
    return document;
}

// Checks of 4 × 4 pixels in grey and index 0 under a white diagonal, so overlays are seen over
// dark, middle and light ground. Pixel (4, 0) gives 1 + 0, odd, so grey; pixel (4, 4) gives 1 + 1,
// even, so index 0.
PixelDocument painted320(int64_t width, int64_t height)
{
    PixelDocument document = blank(TargetMode::next320, width, height);
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            setPixel(document, x, y, uint8_t((x / 4 + y / 4) % 2 ? grey : 0));
    for (int64_t i = 0; i < std::min(width, height); ++i)
        setPixel(document, i, i, white);
    return document;
}

// Makes the view just large enough for the whole picture plus a margin on each side, so outlines
// at the picture's edge are not cut off. A 64 × 48 picture at scale 3 gets a view of 212 × 164.
// The width alone takes the pixel aspect, as half-width pixels narrow the picture but do not lower
// it.
CanvasViewport scaledViewport(const PixelDocument& document, double scale, double margin = 10)
{
    const double w = double(document.width()) * scale * document.format.pixelAspect() + 2 * margin;
    const double h = double(document.height()) * scale + 2 * margin;
    return CanvasViewport::scaled(document.format, w, h, scale, 0, 0);
}

// Reads the helpers, changes the grid and writes the whole set back, so successive calls add up: a
// flag that `change` leaves alone keeps its earlier value.
void setGrid(EditorModel& editor, const std::function<void(DrawingGrid&)>& change)
{
    DrawingHelpers helpers = editor.drawingHelpers();
    change(helpers.grid);
    editor.setDrawingHelpers(helpers);
}

void setSymmetry(EditorModel& editor, SymmetryMode mode, int64_t segments = 6)
{
    PaintSettings settings = editor.settings();
    settings.symmetry.mode = mode;
    settings.symmetry.segments = segments;
    editor.setSettings(settings);
}

// ---- Golden pictures ---------------------------------------------------------------------

TEST(CanvasRendererGolden, SpectrumWithGridAndSymmetryAtZoom3)
{
    auto editor = makeEditor(paintedSpectrum());
    // The odd spacings and the negative origin keep the two grids apart. The drawing grid's
    // columns fall at 4, 20, 36 and 52; its rows start at -2 + 12 = 10 and go on at 22, 34 and 46.
    setGrid(*editor, [](DrawingGrid& grid) {
        grid.showAttributes = true;
        grid.showCustom = true;
        grid.spacingX = 16;
        grid.spacingY = 12;
        grid.originX = 4;
        grid.originY = -2;
        grid.showPixels = true; // not drawn below 4 points a pixel
    });
    setSymmetry(*editor, SymmetryMode::both);
    expectGolden(
        render(*editor, CanvasRole::canvas, scaledViewport(editor->document(), 3)), "spectrum_grid_symmetry_zoom3");

    // The same editor goes on, so the second golden picture still carries both grids under the
    // spokes.
    setSymmetry(*editor, SymmetryMode::radial, 5);
    expectGolden(render(*editor, CanvasRole::canvas, scaledViewport(editor->document(), 3)), "spectrum_radial_zoom3");
}

TEST(CanvasRendererGolden, Next320WithOnionSkins)
{
    PixelDocument document = blank(TargetMode::next320, 24, 16);
    // Both frames are added while the document is still blank, so no block drawn below can be
    // carried from one frame into another.
    document.addFrame(true);
    document.addFrame(true);
    // The blocks are 8 wide but start 6 apart, so each overlaps its neighbour by two columns: 2 to
    // 9, 8 to 15, 14 to 21. The golden picture thus fixes how a skin and the current frame mix.
    const std::pair<int64_t, uint8_t> blocks[] = { { 2, red }, { 8, blue }, { 14, green } };
    for (int64_t frame = 0; frame < 3; ++frame) {
        document.selectFrame(frame);
        for (int64_t y = 4; y < 12; ++y)
            for (int64_t x = blocks[frame].first; x < blocks[frame].first + 8; ++x)
                setPixel(document, x, y, blocks[frame].second);
    }
    // The middle frame is the only one of the three with a neighbour on both sides, which the two
    // skins need.
    document.selectFrame(1);
    auto editor = makeEditor(document);
    editor->setOnionPrevious(true);
    editor->setOnionNext(true);
    editor->setZoomScale(4.0);

    CanvasView view(editor, CanvasRole::canvas);
    view.setColours(canvas_testing::testColours());
    view.resize(24 * 4 + 16, 16 * 4 + 16);
    view.refresh();
    // Checked first, so that a missing skin is reported as such and not merely as a differing
    // picture.
    ASSERT_EQ(view.onions().size(), 2u);
    QImage shot(view.size(), QImage::Format_RGB32);
    view.render(&shot);
    expectGolden(shot, "next320_onion_skins");
}

TEST(CanvasRendererGolden, MagnifierSplit)
{
    PixelDocument document = painted320(48, 32);
    auto editor = makeEditor(document);
    editor->setMagnifierCentre(PixelPoint { 20, 12 });
    editor->setMagnifierScale(6);
    editor->setMagnifierEnabled(true);
    setSymmetry(*editor, SymmetryMode::leftRight);

    PaintSurface surface(editor);
    surface.setColours(canvas_testing::testColours());
    surface.resize(320, 180);
    surface.show();
    // The detail view reports the region it shows from a queued call; the overview draws it.
    QApplication::processEvents();
    // A second round delivers what handling the first one may have queued.
    QApplication::processEvents();
    ASSERT_NE(surface.overviewView(), nullptr);
    ASSERT_NE(surface.detailView(), nullptr);
    // The views are brought up to date by hand, since the picture must not depend on whether a
    // repaint has already come round.
    surface.overviewView()->refresh();
    surface.detailView()->refresh();

    QImage shot(surface.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the two views need not cover all of the surface;
    // the fill gives the rest a fixed colour.
    shot.fill(QColor(36, 36, 36));
    for (CanvasView* view : { surface.overviewView(), surface.detailView() })
        view->render(&shot, view->mapTo(&surface, QPoint(0, 0)));
    expectGolden(shot, "magnifier_split");
}

TEST(CanvasRendererGolden, SelectionOutlineAndRectangle)
{
    auto editor = makeEditor(painted320(32, 24));
    editor->setSelectionOutline({ { 3, 3 }, { 20, 4 }, { 26, 18 }, { 10, 20 }, { 4, 12 } });
    // The rectangle is exactly the outline's bounding box: x 3 to 26 is 24 wide, y 3 to 20 is 18
    // high.
    editor->setSelection(PixelRegion { 3, 3, 24, 18 });
    expectGolden(render(*editor, CanvasRole::canvas, scaledViewport(editor->document(), 5)), "selection_outline");
}

TEST(CanvasRendererGolden, PathDrafts)
{
    auto editor = makeEditor(painted320(32, 24));
    PathDraft curve(PathKind::curve);
    curve.vertices = { { 3, 18 }, { 28, 16 } };
    curve.control = PixelPoint { 14, 2 };
    // With both ends set and this flag off, the draft is in the stage where the control point
    // bends the curve.
    curve.placingEndpoints = false;
    editor->setPathDraft(curve);
    expectGolden(render(*editor, CanvasRole::canvas, scaledViewport(editor->document(), 5)), "path_draft_curve");

    PathDraft polygon(PathKind::polygon);
    polygon.vertices = { { 4, 4 }, { 24, 6 }, { 16, 20 } };
    editor->setPathDraft(polygon);
    expectGolden(render(*editor, CanvasRole::canvas, scaledViewport(editor->document(), 5)), "path_draft_polygon");
}

// ---- Which overlays show ----------------------------------------------------------------------

// Turns on every overlay a model can show.
void showEverything(EditorModel& editor)
{
    setGrid(editor, [](DrawingGrid& grid) { grid.showPixels = grid.showAttributes = grid.showCustom = true; });
    setSymmetry(editor, SymmetryMode::radial);
    editor.setSelection(PixelRegion { 2, 2, 8, 8 });
    editor.setSelectionOutline({ { 1, 1 }, { 9, 1 }, { 5, 9 } });
    PathDraft polygon(PathKind::polygon);
    polygon.vertices = { { 4, 4 }, { 12, 6 } };
    editor.setPathDraft(polygon);
    editor.setPendingText(PixelPoint { 2, 2 });
    // The priority and transparent entries belong to the document, not to the editor's settings,
    // so a copy is changed and set back. Index 0 is used because painted320 fills half its checks
    // with it.
    PixelDocument document = editor.document();
    document.priorityEntries = { 0 };
    document.transparentValue = 0;
    editor.setDocument(document);
    editor.setShowPriority(true);
}

// A model showing the same picture as `editor` (its display document) with no overlay state.
std::shared_ptr<EditorModel> samePicture(const EditorModel& editor)
{
    // Taking the display document, not the plain one, puts whatever the editor shows as part of
    // the picture into the copy's own pixels. Any difference between the two renders then comes
    // from an overlay.
    auto plain = makeEditor(editor.displayDocument());
    setGrid(*plain, [](DrawingGrid& g) { g.showPixels = g.showAttributes = g.showCustom = false; });
    return plain;
}

TEST(CanvasRenderer, OverviewShowsOnlyThePictureAndTheMagnifierRegion)
{
    auto busy = makeEditor(painted320(32, 24));
    showEverything(*busy);
    auto plain = samePicture(*busy);
    // Both models get the same region, as it is the one overlay the overview does draw; otherwise
    // it alone would make the pictures differ.
    for (auto* editor : { plain.get(), busy.get() })
        editor->setMagnifierRegion(PixelRegion { 4, 4, 10, 8 });
    const CanvasViewport viewport = CanvasViewport::overview(plain->document().format, 120, 90);
    const QImage expected = render(*plain, CanvasRole::overview, viewport);
    EXPECT_EQ(render(*busy, CanvasRole::overview, viewport), expected);
    // The region itself does show.
    plain->setMagnifierRegion(PixelRegion { 0, 0, 4, 4 });
    // Moving the region must change the picture, which shows that the equality above does not hold
    // merely because nothing is drawn.
    EXPECT_NE(render(*plain, CanvasRole::overview, viewport), expected);
}

TEST(CanvasRenderer, FreehandDraftShowsOnlyInThePicture)
{
    auto editor = makeEditor(blank(TargetMode::next320, 32, 32));
    setGrid(*editor, [](DrawingGrid& g) { g.showPixels = g.showAttributes = g.showCustom = false; });
    PathDraft freehand(PathKind::freehand);
    freehand.vertices = { { 2, 2 }, { 20, 4 }, { 10, 20 } };
    editor->setPathDraft(freehand);
    const CanvasViewport viewport = scaledViewport(editor->document(), 2);
    // The plain model has the draft in its pixels already, so the pictures match only if the
    // canvas draws no path lines or handles over it.
    EXPECT_EQ(
        render(*editor, CanvasRole::canvas, viewport), render(*samePicture(*editor), CanvasRole::canvas, viewport));
}

// An overlay switched on against the same canvas with it off: whether the picture changes.
struct OverlayCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    PixelDocument document;
    double scale;
    // Applied after the first picture is taken, so it should switch on the overlay in question and
    // alter nothing else that is visible.
    std::function<void(EditorModel&)> change;
    bool shows;
};

class CanvasRendererOverlay : public ::testing::TestWithParam<OverlayCase> { };

TEST_P(CanvasRendererOverlay, ShowsOnlyWhenItShould)
{
    const OverlayCase& row = GetParam();
    auto editor = makeEditor(row.document);
    // Every case starts without grids, whatever the mode's defaults are. A grid already on would
    // make switching it on look like no change.
    setGrid(*editor, [](DrawingGrid& grid) { grid.showPixels = grid.showAttributes = grid.showCustom = false; });
    const CanvasViewport viewport = scaledViewport(row.document, row.scale);
    const QImage before = render(*editor, CanvasRole::canvas, viewport);
    row.change(*editor);
    // One comparison serves both kinds of case: the pictures must differ when `shows` is true and
    // be identical, pixel for pixel, when it is false.
    EXPECT_EQ(render(*editor, CanvasRole::canvas, viewport) != before, row.shows);
}

INSTANTIATE_TEST_SUITE_P(Overlays, CanvasRendererOverlay,
    ::testing::Values(OverlayCase { "PixelGridHiddenAt3", blank(TargetMode::next320, 16, 16), 3,
                          [](EditorModel& e) { setGrid(e, [](DrawingGrid& g) { g.showPixels = true; }); }, false },
        OverlayCase { "PixelGridShownAt4", blank(TargetMode::next320, 16, 16), 4,
            [](EditorModel& e) { setGrid(e, [](DrawingGrid& g) { g.showPixels = true; }); }, true },
        OverlayCase { "AttributeGridInSpectrum", blank(TargetMode::spectrum, 16, 16), 2,
            [](EditorModel& e) { setGrid(e, [](DrawingGrid& g) { g.showAttributes = true; }); }, true },
        OverlayCase { "NoAttributeGridInNext320", blank(TargetMode::next320, 16, 16), 2,
            [](EditorModel& e) { setGrid(e, [](DrawingGrid& g) { g.showAttributes = true; }); }, false },
        OverlayCase { "NoCustomGridWithoutSpacing", blank(TargetMode::next320, 16, 16), 2,
            [](EditorModel& e) {
                setGrid(e, [](DrawingGrid& g) {
                    g.showCustom = true;
                    // Only the column spacing is zero, yet no line at all may appear, rows
                    // included.
                    g.spacingX = 0;
                });
            },
            false },
        OverlayCase { "NoCheckerboardWithoutTransparentValue", blank(TargetMode::next320, 16, 16), 2,
            [](EditorModel& e) { e.setShowPriority(false); }, false },
        OverlayCase { "PriorityMarks", blank(TargetMode::next320, 16, 16), 2,
            [](EditorModel& e) {
                PixelDocument d = e.document();
                // A blank picture consists of index 0 throughout, so marking that entry gives the
                // marks pixels to show on.
                d.priorityEntries = { 0 };
                e.setDocument(d);
                e.setShowPriority(true);
            },
            true },
        OverlayCase { "PriorityMarksOnlyWhenAsked", blank(TargetMode::next320, 16, 16), 2,
            [](EditorModel& e) {
                // The same document as in the case before, but without asking for the marks; it
                // also proves that setting the document does not by itself alter the picture.
                PixelDocument d = e.document();
                d.priorityEntries = { 0 };
                e.setDocument(d);
            },
            false },
        OverlayCase { "PriorityOfAnAbsentColour", blank(TargetMode::next320, 16, 16), 2,
            [](EditorModel& e) {
                PixelDocument d = e.document();
                // No pixel of the blank picture uses entry 7, so there is nothing to mark even
                // with the marks switched on.
                d.priorityEntries = { 7 };
                e.setDocument(d);
                e.setShowPriority(true);
            },
            false },
        OverlayCase { "PerspectiveGrid", blank(TargetMode::next320, 64, 64), 2,
            [](EditorModel& e) {
                PaintSettings s = e.settings();
                // The grid's own switch is left alone, so this case also relies on it being on by
                // default; the next case turns it off with all else equal.
                s.perspective.enabled = true;
                s.perspective.pitch = 60;
                e.setSettings(s);
            },
            true },
        OverlayCase { "PerspectiveGridSwitchedOff", blank(TargetMode::next320, 64, 64), 2,
            [](EditorModel& e) {
                PaintSettings s = e.settings();
                s.perspective.enabled = true;
                s.perspective.pitch = 60;
                s.perspective.showGrid = false;
                e.setSettings(s);
            },
            false },
        OverlayCase { "PendingText", blank(TargetMode::next320, 64, 32), 2,
            [](EditorModel& e) {
                e.setPendingText(PixelPoint { 4, 4 });
            },
            true },
        OverlayCase { "AirbrushCircleOnlyWhileSpraying", blank(TargetMode::next320, 32, 32), 2,
            [](EditorModel& e) { e.setTool(PaintTool::airbrush); }, false }),
    [](const ::testing::TestParamInfo<OverlayCase>& info) { return info.param.name; });

// Lines of equal pictures: the spoke count is held to 2 ... 16.
TEST(CanvasRenderer, RadialSpokesAreHeldToTwoToSixteen)
{
    const PixelDocument document = blank(TargetMode::next320, 40, 40);
    const CanvasViewport viewport = scaledViewport(document, 4);
    // Each call builds a fresh editor, so the pictures differ in the segment count alone. The
    // pixel grid is not switched off, which does no harm, as it would be the same in all of them.
    const auto spokes = [&](int64_t segments) {
        auto editor = makeEditor(document);
        setGrid(*editor, [](DrawingGrid& g) { g.showCustom = g.showAttributes = false; });
        setSymmetry(*editor, SymmetryMode::radial, segments);
        return render(*editor, CanvasRole::canvas, viewport);
    };
    EXPECT_EQ(spokes(1), spokes(2));
    EXPECT_EQ(spokes(0), spokes(2));
    EXPECT_EQ(spokes(24), spokes(16));
    // Guards the equalities above: were no spokes drawn at all, every picture would be the same
    // and they would pass for nothing.
    EXPECT_NE(spokes(3), spokes(2));
}

TEST(CanvasRenderer, CustomGridStartsAtTheOriginsRemainder)
{
    const PixelDocument document = blank(TargetMode::next320, 24, 8);
    auto editor = makeEditor(document);
    setGrid(*editor, [](DrawingGrid& g) {
        g.showAttributes = g.showPixels = false;
        g.showCustom = true;
        g.spacingX = 8;
        // Wider than the picture is high, so at most one row line can fall inside it and the
        // samples half way down meet only columns.
        g.spacingY = 100;
        // The first column is the remainder brought into 0 to 7: -3 + 8 = 5. The % operator alone
        // would give -3 here.
        g.originX = -3;
    });
    // The view is exactly as large as the picture, 96 × 32, so column c begins at device pixel 4c
    // with no margin to add.
    const CanvasViewport viewport = CanvasViewport::scaled(document.format, 24 * 4, 8 * 4, 4, 0, 0);
    const QImage shot = render(*editor, CanvasRole::canvas, viewport);
    // Columns 5, 13 and 21 carry the teal lines (each 0.5 wide, on the pixel edge).
    const auto lit = [&](int column) {
        // A line on a pixel edge may light the device pixel on either side of it, so both are
        // looked at. The picture itself is black there, so any green comes from a line.
        return qGreen(shot.pixel(column * 4, 16)) > 0 || qGreen(shot.pixel(column * 4 - 1, 16)) > 0;
    };
    for (int column : { 5, 13, 21 })
        EXPECT_TRUE(lit(column)) << column;
    // Each of these catches a different slip: 3 a lost sign, 4 and 6 a shift by one, 8 and 16 an
    // ignored origin.
    for (int column : { 3, 4, 6, 8, 16 })
        EXPECT_FALSE(lit(column)) << column;
}

TEST(CanvasRenderer, CheckerboardCoversExactlyTheTransparentPixels)
{
    PixelDocument document = blank(TargetMode::next320, 8, 4);
    for (int64_t x = 0; x < 8; x += 3)
        setPixel(document, x, 1, red);
    document.transparentValue = 0;
    auto editor = makeEditor(document);
    setGrid(*editor, [](DrawingGrid& g) { g.showCustom = g.showPixels = g.showAttributes = false; });
    // At scale 1 without a margin, device pixel (x, y) is picture pixel (x, y), so each can be
    // checked by itself.
    const QImage shot = render(*editor, CanvasRole::canvas, CanvasViewport::scaled(document.format, 8, 4, 1, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool transparent = !(y == 1 && x % 3 == 0);
            // The squares are one device pixel here and the lighter grey falls where x + y is odd:
            // (0, 0) is 140 and (1, 0) is 191.
            const QRgb expected
                = !transparent ? qRgb(255, 0, 0) : ((x + y) % 2 ? qRgb(191, 191, 191) : qRgb(140, 140, 140));
            EXPECT_EQ(QColor(shot.pixel(x, y)), QColor(expected)) << x << "," << y;
        }
}

TEST(CanvasRenderer, SelectionDashesAreYellowWhileSomethingFloats)
{
    auto editor = makeEditor(blank(TargetMode::next320, 16, 16));
    editor->setSelection(PixelRegion { 2, 2, 10, 10 });
    const CanvasViewport viewport = scaledViewport(editor->document(), 4);
    // Counts only the exact colour, so pixels where a dash is blended with the picture are left
    // out. That is why the test asks for more than 20 and not for a fixed number.
    const auto yellowPixels = [&] {
        const QImage shot = render(*editor, CanvasRole::canvas, viewport);
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixel(x, y) == qRgb(255, 230, 0);
        return count;
    };
    EXPECT_EQ(yellowPixels(), 0);
    // A pending stamp is what counts as floating here; the selection itself stays as it was, so
    // only the colour of its dashes can account for the yellow.
    editor->setPendingStamp(true);
    EXPECT_GT(yellowPixels(), 20);
}

TEST(CanvasRenderer, LassoStaysOpenWhileDragged)
{
    auto editor = makeEditor(blank(TargetMode::next320, 16, 16));
    editor->setSelectionOutline({ { 2, 2 }, { 12, 2 }, { 12, 12 } });
    const CanvasViewport viewport = scaledViewport(editor->document(), 4);
    const QImage closed = render(*editor, CanvasRole::canvas, viewport);
    // The points stay the same, so the pictures can differ only by what the drag changes: the
    // closing side from (12, 12) back to (2, 2).
    editor->setSelecting(true);
    ASSERT_TRUE(editor->gestureInProgress());
    EXPECT_NE(render(*editor, CanvasRole::canvas, viewport), closed);
}

TEST(CanvasRenderer, AirbrushCircleStaysRoundOnHalfWidthPixels)
{
    auto editor = makeEditor(blank(TargetMode::next640, 64, 32, true));
    ASSERT_EQ(editor->document().format.pixelAspect(), 0.5);
    editor->setTool(PaintTool::airbrush);
    // Together with the previous point below, this puts the model in the state of a stroke under
    // way; choosing the airbrush alone shows no circle.
    editor->setBaseline(editor->document());
    editor->setPrevious(PixelPoint { 32, 16 });
    editor->setSprayRadius(5);
    setGrid(*editor, [](DrawingGrid& g) { g.showCustom = g.showPixels = g.showAttributes = false; });
    // The picture is 64 × 4 × 0.5 = 128 points wide and 32 × 4 = 128 high, so the circle around
    // its middle lies well inside the view and is not clipped.
    const QImage shot
        = render(*editor, CanvasRole::canvas, CanvasViewport::scaled(editor->document().format, 200, 140, 4, 0, 0));
    // Grows to the box around all bright pixels. It starts as a null rectangle, which adds nothing
    // to a union, so the first hit sets it; the threshold of 60 leaves out the faint edge of a
    // smoothed line.
    QRect lit;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qRed(shot.pixel(x, y)) > 60)
                lit |= QRect(x, y, 1, 1);
    // Radius 5 pixels × 4 points, both ways.
    EXPECT_NEAR(lit.width(), 41, 2);
    // The radius is 5 × 4 = 20 points, so the circle is 40 across plus about one for the line. Had
    // the half-width aspect been applied to it, the width would be near 21 while the height stayed
    // at 41.
    EXPECT_NEAR(lit.height(), 41, 2);
}

} // namespace
} // namespace pixmoor
