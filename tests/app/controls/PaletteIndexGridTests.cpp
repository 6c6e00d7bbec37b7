/*
 * Checks the palette grid from its cell geometry up to clicks, painting and accessibility. The
 * geometry maps a document mode and a palette offset to a bank of entries in square cells 176
 * pixels across, and the same mapping serves hit testing, the clicks sent here and the pixels
 * sampled from a grab. A click or a direct selectPaletteEntry call ends in the model, where the
 * colour target decides which setting changes and whether a pending palette operation is used up.
 */
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/PaletteIndexGrid.hpp"

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::controlsModel;
using testing::sendMouse;

// The expected values read as first entry, number of entries, columns, rows and cell side. For
// loRes16 with offset 3 that is 3 × 16 = 48, then 16 entries in 4 by 4 cells of 44 pixels.
struct GeometryCase {
    const char* name;
    TargetMode mode;
    uint8_t offset;
    PaletteGridGeometry expected;
};

class PaletteGridGeometryTest : public ::testing::TestWithParam<GeometryCase> { };

TEST_P(PaletteGridGeometryTest, ModeGivesTheCellsShown)
{
    const GeometryCase& row = GetParam();
    const PaletteGridGeometry geometry = PaletteGridGeometry::forMode(row.mode, row.offset);
    EXPECT_EQ(geometry, row.expected);
    // The width is the same for each mode because the cell side makes up for the columns: 16 × 11,
    // 4 × 44 and 2 × 88 all give 176.
    EXPECT_EQ(geometry.size().width(), PaletteGridGeometry::width);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaletteGridGeometryTest,
    ::testing::Values(GeometryCase { "next320", TargetMode::next320, 0, { 0, 256, 16, 16, 11 } },
        GeometryCase { "next640", TargetMode::next640, 0, { 0, 16, 4, 4, 44 } },
        GeometryCase { "loRes16Offset3", TargetMode::loRes16, 3, { 48, 16, 4, 4, 44 } },
        GeometryCase { "loRes16Offset15", TargetMode::loRes16, 15, { 240, 16, 4, 4, 44 } },
        GeometryCase { "timexHiRes", TargetMode::timexHiRes, 0, { 0, 2, 2, 1, 88 } },
        GeometryCase { "sprites4", TargetMode::sprites4, 0, { 0, 256, 16, 16, 11 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaletteGridGeometry, HitTestingFindsTheEntryOfEachCellAndNothingOutside)
{
    // Entries run row by row from 48. Point (175, 175) lies in column 3 and row 3, so it gives 48
    // + 3 × 4 + 3 = 63, while 176 is one pixel past the last cell.
    const PaletteGridGeometry lores = PaletteGridGeometry::forMode(TargetMode::loRes16, 3);
    EXPECT_EQ(lores.entryAt({ 0, 0 }), 48);
    EXPECT_EQ(lores.entryAt({ 43, 43 }), 48);
    EXPECT_EQ(lores.entryAt({ 44, 0 }), 49);
    EXPECT_EQ(lores.entryAt({ 175, 175 }), 63);
    EXPECT_EQ(lores.entryAt({ 176, 0 }), std::nullopt);
    EXPECT_EQ(lores.entryAt({ 0, 176 }), std::nullopt);
    // Integer division turns -1 / 44 into 0, so a negative coordinate needs its own test or it
    // would hit the first column.
    EXPECT_EQ(lores.entryAt({ -1, 5 }), std::nullopt);
    EXPECT_EQ(lores.cellRect(53), QRect(44, 44, 44, 44));
    // Entry 47 comes just before the bank and has no cell, which is reported as an empty
    // rectangle.
    EXPECT_TRUE(lores.cellRect(47).isEmpty());

    const PaletteGridGeometry next = PaletteGridGeometry::forMode(TargetMode::next320, 0);
    // The point is (93, 27). Divided by 11 that is column 8 and row 2, so the entry is 2 × 16 + 8
    // = 40.
    EXPECT_EQ(next.entryAt({ 11 * 8 + 5, 11 * 2 + 5 }), 40);
    EXPECT_EQ(next.entryAt({ 175, 175 }), 255);
    // Every cell's own rectangle hits its own entry.
    for (int entry = 0; entry < 256; ++entry)
        EXPECT_EQ(next.entryAt(next.cellRect(entry).center()), entry);
}

// A grid shown over a model, clicked by cell.
struct GridFixture {
    explicit GridFixture(TargetMode mode, ColourTarget target = ColourTarget::next)
        : editor(controlsModel(mode))
        , grid(*editor, target)
    {
        grid.resize(grid.sizeHint());
        grid.show();
    }
    void click(int entry)
    {
        // The rectangle is in cell coordinates, without the margin that centres the cells in the
        // widget. In an 11-pixel cell the click lands 6 pixels in, so a margin of a pixel or so
        // still hits the same entry.
        const QPoint at = grid.geometry().cellRect(entry).center() + QPoint(1, 1);
        sendMouse(&grid, QEvent::MouseButtonPress, Qt::LeftButton, at);
        sendMouse(&grid, QEvent::MouseButtonRelease, Qt::LeftButton, at);
    }
    // The grid works on this model, so the model must be declared first: members are built in this
    // order and destroyed in reverse.
    std::unique_ptr<EditorModel> editor;
    PaletteIndexGrid grid;
};

TEST(PaletteIndexGrid, ClickWithoutPendingOperationSetsTheTargetsColour)
{
    GridFixture foreground(TargetMode::next320);
    foreground.click(40);
    EXPECT_EQ(foreground.editor->settings().index, 40);

    GridFixture background(TargetMode::next320, ColourTarget::nextBackground);
    background.click(77);
    EXPECT_EQ(background.editor->backgroundColour(), 77);
    // A second, untouched fixture supplies the starting foreground index, which shows that a
    // background click left it alone.
    EXPECT_EQ(background.editor->settings().index, GridFixture(TargetMode::next320).editor->settings().index);
}

TEST(PaletteIndexGrid, PendingOperationAppliesToTheTappedEntryAndClears)
{
    GridFixture fixture(TargetMode::next320);
    EditorModel& editor = *fixture.editor;
    // The foreground entry is the source of the operation, so it is set before the operation is
    // armed.
    editor.setForegroundColour(5);
    const NextColour source = editor.document().palette[5];
    // If both entries already matched, the copy would leave no trace and the test would prove
    // nothing.
    ASSERT_NE(editor.document().palette[40], source);
    editor.setPendingPaletteOperation(PaletteOperation::copy);
    fixture.click(40);
    EXPECT_EQ(editor.document().palette[40], source);
    EXPECT_EQ(editor.pendingPaletteOperation(), std::nullopt);
    // The click was used up by the operation, so it did not also choose entry 40 as the
    // foreground.
    EXPECT_EQ(editor.settings().index, 5);
}

TEST(PaletteIndexGrid, BackgroundPopupNeverAppliesAPendingOperation)
{
    GridFixture fixture(TargetMode::next320, ColourTarget::nextBackground);
    EditorModel& editor = *fixture.editor;
    // This is a copy, not a reference, so it still holds the old palette after the click.
    const PixelDocument before = editor.document();
    editor.setPendingPaletteOperation(PaletteOperation::exchange);
    fixture.click(40);
    EXPECT_EQ(editor.backgroundColour(), 40);
    EXPECT_EQ(editor.document().palette, before.palette);
    // The operation stays armed for the foreground grid rather than being cancelled by the
    // background click.
    EXPECT_EQ(editor.pendingPaletteOperation(), PaletteOperation::exchange);
}

TEST(PaletteIndexGrid, InkAndPaperTargetsWriteOnlyTheirSetting)
{
    GridFixture ink(TargetMode::next320, ColourTarget::ink);
    const PaintSettings before = ink.editor->settings();
    // The target is passed with each call, so one model can take both. Comparing the whole
    // settings catches a stray change to any other field, such as the index.
    selectPaletteEntry(*ink.editor, 3, ColourTarget::ink);
    selectPaletteEntry(*ink.editor, 6, ColourTarget::paper);
    PaintSettings expected = before;
    expected.ink = 3;
    expected.paper = 6;
    EXPECT_EQ(ink.editor->settings(), expected);
}

TEST(PaletteIndexGrid, OutlinesTheSelectedEntryInWhiteAndNoneOutsideTheBank)
{
    GridFixture fixture(TargetMode::next320);
    // A dark palette entry under the outline shows the white stroke clearly.
    fixture.editor->setForegroundColour(0);
    fixture.editor->setForegroundColour(17);
    QImage shot = fixture.grid.grab().toImage();
    // The cells are centred in the widget, so sampled points must be moved by half the space left
    // over from 176 pixels.
    const QPoint origin((fixture.grid.width() - 176) / 2, (fixture.grid.height() - 176) / 2);
    const QRect cell = fixture.grid.geometry().cellRect(17).translated(origin);
    EXPECT_EQ(shot.pixelColor(cell.left(), cell.center().y()), QColor(Qt::white));
    // The bottom edge lies on the next row and stays visible.
    EXPECT_EQ(shot.pixelColor(cell.center().x(), cell.bottom() + 1), QColor(Qt::white));

    // Offset 3 shows entries 48 to 63 while the foreground is 5. The outline must not be wrapped
    // into the bank, for instance onto 53, so the left edge of each cell is sampled.
    GridFixture lores(TargetMode::loRes16);
    lores.editor->setLoResOffset(3);
    lores.editor->setForegroundColour(5); // outside the bank on view
    shot = lores.grid.grab().toImage();
    for (int entry = 48; entry < 64; ++entry) {
        const QRect rect = lores.grid.geometry().cellRect(entry).translated(
            (lores.grid.width() - 176) / 2, (lores.grid.height() - 176) / 2);
        EXPECT_NE(shot.pixelColor(rect.left(), rect.center().y()), QColor(Qt::white)) << entry;
    }
}

TEST(PaletteIndexGrid, CellsAreAccessibleButtonsNamedByEntry)
{
    GridFixture fixture(TargetMode::loRes16);
    fixture.editor->setLoResOffset(3);
    PixelDocument document = fixture.editor->document();
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&fixture.grid);
    ASSERT_NE(grid, nullptr);
    // Children are numbered from 0 whatever the offset, while their names give the palette entry:
    // child 15 is 48 + 15 = 63.
    ASSERT_EQ(grid->childCount(), 16);
    EXPECT_EQ(grid->child(0)->text(QAccessible::Name), QStringLiteral("Colour 48"));
    EXPECT_EQ(grid->child(15)->text(QAccessible::Name), QStringLiteral("Colour 63"));
    EXPECT_EQ(grid->child(0)->role(), QAccessible::Button);
    EXPECT_EQ(grid->indexOfChild(grid->child(7)), 7);

    GridFixture next(TargetMode::next320);
    next.editor->setForegroundColour(200);
    // Priority belongs to the current foreground entry, so 200 is chosen first. Only that cell may
    // report it; its neighbour 199 has an empty value.
    next.editor->setPriority(true);
    QAccessibleInterface* nextGrid = QAccessible::queryAccessibleInterface(&next.grid);
    ASSERT_EQ(nextGrid->childCount(), 256);
    EXPECT_EQ(nextGrid->child(200)->text(QAccessible::Name), QStringLiteral("Colour 200"));
    EXPECT_EQ(nextGrid->child(200)->text(QAccessible::Value), QStringLiteral("Priority"));
    EXPECT_EQ(nextGrid->child(199)->text(QAccessible::Value), QString());
}

} // namespace
} // namespace pixmoor
