/*
 * Drives the map editor's widgets with synthetic clicks, drags and keys, then checks the model,
 * the undo stack and what the widgets show. Many tests build a MapViewFixture, change the model or
 * press a control, and call settle() before reading a widget, since widgets catch up with the
 * model only on a refresh. The sheets are mostly built alone, with callbacks that store their
 * result in a local optional, so an empty optional means nothing was saved. Widgets are found by
 * object name, so renaming one breaks its tests. Steps within a test build on each other and must
 * keep their order.
 */
#include "MapViewTestSupport.hpp"

#include "EventCeiling.hpp"
#include "PostedEvents.hpp"
#include "app/SheetKeys.hpp"
#include "app/SheetPlacement.hpp"
#include "app/maps/ItemSheet.hpp"
#include "app/maps/LayersPanel.hpp"
#include "app/maps/MapCanvas.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/maps/MapToolstrip.hpp"
#include "app/maps/NewMapSheet.hpp"
#include "app/maps/TilePalette.hpp"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::cellTile;
using testing::MapWindowFixture;
using testing::patternPart;
using testing::plainMap;
using Kind = MapLayer::Kind;
using Tool = MapEditorModel::Tool;

// The extra layers follow the one plainMap gives, so the first extra is layer 1: { objects,
// sprites } makes objects layer 1 and sprites layer 2. Tests use these numbers with
// setActiveLayer.
ProjectMap layeredMap(std::vector<Kind> extra, std::string name = "Level 1")
{
    ProjectMap map = plainMap(std::move(name));
    // An extra layer is named after its kind's raw value and takes the map's own size. The panel's
    // row names, such as "Layer objects", come from this.
    for (Kind kind : extra)
        map.layers.emplace_back(std::string(kind.rawValue()), kind, map.width, map.height);
    return map;
}

// A shown view of the fixture's model whose exports go where the test says.
struct MapViewFixture : MapWindowFixture {
    // The view is built on the base's model, so the base has to be constructed first and destroyed
    // last, which inheriting from MapWindowFixture ensures.
    explicit MapViewFixture(ProjectMap map = plainMap())
        : MapWindowFixture(std::move(map))
        , view(model)
    {
        view.resize(1200, 800);
        // Stands in for the file dialog. It captures this, so the fixture must stay where it was
        // built for as long as the view can export.
        view.setTargetChooser([this](QWidget*, const QString& name, bool folder, auto done) {
            asked.emplace_back(name, folder);
            // Answers at once, within the request itself, so a test has to set answer before it
            // triggers the export. An empty answer acts as a cancelled dialog.
            done(answer);
        });
        view.show();
        view.refreshNow();
    }
    // The events of the window, and the end of an export made after its dialog.
    void settle()
    {
        // Three stages in a fixed order: this pass delivers what is queued, which may start an
        // export; the wait lets that export end; the second pass delivers what its end has queued.
        // The refresh comes last so that it draws the final state.
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view.exportRunning(); }, eventCeilingMs));
        QCoreApplication::processEvents();
        view.refreshNow();
    }

    MapEditorView view;
    // The suggested name and whether a folder was wanted, one entry for each request, in order.
    std::vector<std::pair<QString, bool>> asked;
    // What the chooser hands back: a path, or nothing for a cancel, which is also the state a new
    // fixture starts in.
    std::optional<QString> answer;
};

TEST(MapEditorView, AScreenTilePartShowsThePlaceholder)
{
    ProjectMap map = plainMap();
    map.tilePart = "Screen";
    // The parts are given explicitly because the map names a part called Screen. The Tiles part is
    // there for the switch further down.
    MapWindowFixture fixture(map,
        { patternPart("Screen", TargetMode::spectrum, 256, 192), patternPart("Tiles", TargetMode::tiles4, 128, 64),
            patternPart("Sprites", TargetMode::sprites8, 64, 64) });
    MapEditorView view(fixture.model);
    EXPECT_TRUE(view.showsPlaceholder());
    // With only the placeholder on show there is no editor to be active, so the lookup gives null
    // rather than the model.
    EXPECT_EQ(MapEditorView::activeEditor(&view), nullptr);
    // Starts from the fixture's current map and changes the tile part alone, so the placeholder
    // can only go away because of that part.
    ProjectMap tiled = fixture.map();
    tiled.tilePart = "Tiles";
    fixture.setMap(tiled);
    view.refreshNow();
    EXPECT_FALSE(view.showsPlaceholder());
}

TEST(MapEditorView, StatusLineAndBreachBoxFollowTheMap)
{
    MapViewFixture fixture;
    fixture.model.setTool(Tool::fill);
    fixture.settle();
    // The text is built from the map's name, its size in cells and the part's name.
    EXPECT_EQ(fixture.view.statusText()->text(), QStringLiteral("Level 1 · 40 × 24 tiles from Tiles"));
    EXPECT_EQ(fixture.view.toolName()->text(), "Fill");
    EXPECT_FALSE(fixture.view.breachBox()->isVisible());
    // The counterpart of the placeholder case: a view with a usable tile part reports its model as
    // the active editor.
    EXPECT_EQ(MapEditorView::activeEditor(&fixture.view), &fixture.model);

    ProjectMap broken = fixture.map();
    broken.target = MapTarget::tilemap;
    // The Tiles part is 128 × 64 pixels, which is 16 × 8 = 128 patterns numbered 0 to 127, so 511
    // and 300 both lie past its end. Two bad cells give the box more than one row to keep in
    // order.
    broken.setEntry(cellTile(511), 0, 0, 0);
    broken.setEntry(cellTile(300), 0, 1, 0);
    fixture.setMap(broken);
    fixture.settle();
    const auto breaches = fixture.model.breaches();
    // A lower bound, because the test needs several breaches but not an exact number. The rows are
    // compared with whatever the model reports.
    ASSERT_GE(breaches.size(), 2u);
    EXPECT_TRUE(fixture.view.breachBox()->isVisible());
    QList<QLabel*> rows;
    // Labels without text are skipped so that only those carrying a message count as rows.
    for (QLabel* label : fixture.view.breachBox()->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            rows << label;
    // Has to stop the test on a mismatch, since the loop below indexes rows by the position of
    // each breach.
    ASSERT_EQ(rows.size(), qsizetype(breaches.size()));
    // Compares by position, so the rows must keep the model's order. Only the end of the text is
    // compared, which leaves room for something in front of the message.
    for (size_t index = 0; index < breaches.size(); ++index)
        EXPECT_TRUE(rows[qsizetype(index)]->text().endsWith(QString::fromStdString(breaches[index].message)));
}

TEST(MapCanvas, AClickIsOneDragOfOneCell)
{
    MapViewFixture fixture;
    QWidget* surface = fixture.view.canvas()->surface();
    // At the starting scale of 3 a cell is 8 × 3 = 24 pixels wide. 50 / 24 gives column 2 and 10 /
    // 24 row 0, while in map pixels 50 / 3 gives 16 and 10 / 3 gives 3. The inset is added because
    // the map starts that far inside the surface.
    const QPoint at(MapCanvas::inset + 50, MapCanvas::inset + 10);
    fixture.model.setTool(Tool::select);
    QTest::mouseClick(surface, Qt::LeftButton, {}, at);
    // Column 2, row 0, one cell wide and one high: press and release on the same spot still make a
    // region of one cell, not an empty one.
    EXPECT_EQ(fixture.model.selection(), (MapRegion { 2, 0, 1, 1 }));
    EXPECT_EQ(fixture.model.pointer(), (MapEditorModel::Point { 16, 3 }));
    // The release has to end the drag even though the pointer never moved.
    EXPECT_FALSE(fixture.view.canvas()->dragging());

    fixture.model.setTool(Tool::stamp);
    fixture.model.setBrush(TileBrush(cellTile(5)));
    QTest::mouseClick(surface, Qt::LeftButton, {}, at);
    EXPECT_EQ(fixture.map().entry(0, 2, 0), cellTile(5));
    // One step for the whole click. The selection made before it has left nothing on the undo
    // stack.
    EXPECT_EQ(fixture.stack.count(), 1);
    EXPECT_EQ(fixture.stack.undoText(), "Map Edit");
}

// On a map far larger than the window, the canvas after a fill, its undo and
// its redo (each followed by scrolling about) shows at every place what a
// fresh window on the same map shows.
TEST(MapCanvas, AfterFillUndoAndRedoShowsWhatAFreshWindowShows)
{
    // The patterns get differing pixels because identical ones would let a stale or misplaced tile
    // pass the image comparison.
    ProjectPart tiles = patternPart("Tiles", TargetMode::tiles4, 128, 64);
    std::vector<uint8_t> pixels(tiles.document.pixels().size());
    // Adds the pattern's column, three times its row and a running 0 to 4, kept below 16 to fit a
    // 4-bit pixel. For index 1032, x and y are both 8, so the sum is 1 + 3 + 1032 % 5 = 6.
    for (size_t index = 0; index < pixels.size(); ++index)
        pixels[index] = uint8_t((index % 128 / 8 + index / 128 / 8 * 3 + index % 5) % 16);
    tiles.document.setPixels(SharedBytes(std::move(pixels)));
    ProjectMap map = plainMap("Level 1", 300, 200);
    map.layers.emplace_back("Over", Kind::tiles, 300, 200);
    for (int64_t row = 0; row < 200; ++row)
        for (int64_t column = 0; column < 300; ++column) {
            // Columns 0 to 249 form one connected area of pattern 1, which a fill from the corner
            // can cross down to row 199. The columns beyond vary from cell to cell, so scrolling
            // there shows a different picture at each place.
            map.setEntry(cellTile(column < 250 ? 1 : (column + row) % 128), 0, column, row);
            // Puts an entry in one column out of eleven on each row of the upper layer and leaves
            // the others empty, so the lower layer shows through between them.
            if ((column * 7 + row) % 11 == 0)
                map.setEntry(cellTile((column * row) % 128), 1, column, row);
        }
    MapWindowFixture fixture(map, { tiles, patternPart("Sprites", TargetMode::sprites8, 64, 64) });
    MapEditorView view(fixture.model);
    view.resize(1200, 800);
    view.show();
    view.refreshNow();

    // This test has a plain MapWindowFixture and two views, so it needs a settle of its own that
    // takes the view as an argument. There is no export to wait for.
    const auto settle = [](MapEditorView& window) {
        QCoreApplication::processEvents();
        window.refreshNow();
    };
    // What the canvas shows scrolled to a share of its range.
    const auto shown = [&](MapEditorView& window, double across, double down) {
        // The scroll ranges are read only after settling, since they depend on the laid-out
        // surface. A share of 0.5 with a maximum of 6000 scrolls to 3000.
        settle(window);
        QScrollBar* horizontal = window.canvas()->horizontalScrollBar();
        QScrollBar* vertical = window.canvas()->verticalScrollBar();
        horizontal->setValue(int(across * horizontal->maximum()));
        vertical->setValue(int(down * vertical->maximum()));
        // Grabs the viewport, not the whole canvas, so the scroll bars stay out of the comparison.
        return window.canvas()->viewport()->grab().toImage();
    };
    // Both corners and two places between them, so that areas outside the window at the time of
    // the edit are looked at too.
    const std::vector<std::pair<double, double>> places { { 0, 0 }, { 0.5, 0.4 }, { 0.8, 0.1 }, { 1, 1 } };
    const auto matchesFreshWindow = [&](const char* name) {
        SCOPED_TRACE(name);
        // A second model on the same maps and the same map id sees the edited map but has drawn
        // nothing before. It takes over the active layer so that the two views differ in their
        // history and not in that setting.
        MapEditorModel model(fixture.maps, fixture.model.id());
        model.setActiveLayer(fixture.model.activeLayer());
        MapEditorView fresh(model);
        fresh.resize(1200, 800);
        fresh.show();
        fresh.refreshNow();
        for (const auto& [across, down] : places) {
            SCOPED_TRACE(across);
            // Both views go through the same scrolling and settling before their picture is taken,
            // and both have the same window size, so the images can be compared pixel for pixel.
            const QImage now = shown(view, across, down);
            EXPECT_EQ(now, shown(fresh, across, down));
        }
        // Back to the corner the next step starts in.
        shown(view, 0, 0);
    };

    fixture.model.setTool(Tool::fill);
    fixture.model.setBrush(TileBrush(cellTile(9)));
    shown(view, 0, 0);
    // Lands in cell (2, 0) at scale 3, inside the large area of pattern 1.
    QTest::mouseClick(view.canvas()->surface(), Qt::LeftButton, {}, QPoint(MapCanvas::inset + 50, MapCanvas::inset + 10));
    // Cell (249, 199) is the far corner of the filled area, well outside the window. If the fill
    // had not reached it, the comparison that follows would prove little, so the test stops here.
    ASSERT_EQ(fixture.map().entry(0, 249, 199), cellTile(9));
    matchesFreshWindow("fill");
    fixture.stack.undo();
    ASSERT_EQ(fixture.map().entry(0, 249, 199), cellTile(1));
    matchesFreshWindow("undo");
    fixture.stack.redo();
    ASSERT_EQ(fixture.map().entry(0, 249, 199), cellTile(9));
    matchesFreshWindow("redo");
}

TEST(MapCanvas, DragsReachTheModelPastTheEdges)
{
    MapViewFixture fixture;
    // At scale 2 a cell is 8 × 2 = 16 pixels, the value of a below. The settle that follows lets
    // the surface take its new size before it is clicked.
    fixture.model.setScale(2);
    fixture.settle();
    QWidget* surface = fixture.view.canvas()->surface();
    fixture.model.setTool(Tool::rectangle);
    const int a = 16;
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(MapCanvas::inset + 3 * a + 1, MapCanvas::inset + 1));
    // The drag runs backwards, from column 3 to the left edge of the surface and down to row 2.
    // The region must come out with its corner at the top left: columns 0 to 3 and rows 0 to 2,
    // which is { 0, 0, 4, 3 }.
    QTest::mouseMove(surface, QPoint(1, MapCanvas::inset + 2 * a + 1));
    EXPECT_EQ(fixture.model.dragRegion(), (MapRegion { 0, 0, 4, 3 }));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(1, MapCanvas::inset + 2 * a + 1));
    // The region lives only as long as the drag; the release writes the cells and clears it.
    EXPECT_EQ(fixture.model.dragRegion(), std::nullopt);
    // The bottom row stands for the whole rectangle. Column 4, just past its right edge, must have
    // stayed empty.
    for (int64_t column = 0; column < 4; ++column)
        EXPECT_EQ(fixture.map().entry(0, column, 2), cellTile(0));
    EXPECT_EQ(fixture.map().entry(0, 4, 0), std::nullopt);
    fixture.settle();
    // The inset counts twice in each direction, once on either side of the 40 × 24 cells.
    EXPECT_EQ(surface->size(), QSize(40 * a + 2 * MapCanvas::inset, 24 * a + 2 * MapCanvas::inset));
    // 4 columns × 3 rows = 12, on a map that held no tiles before.
    EXPECT_EQ(surface->accessibleDescription(), "12 tiles placed");
}

TEST(TilePalette, ADragHandsTheModelItsPatterns)
{
    MapViewFixture fixture;
    TilePalette* palette = fixture.view.tilePalette();
    QWidget* grid = palette->grid();
    // The grid shows the part at one screen pixel for one of its own, so a pattern is 8 pixels
    // across and 16 fit in a row.
    EXPECT_EQ(grid->size(), QSize(128, 64));
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(9, 9));
    // (9, 9) lies in pattern column 1, row 1, and (27, 20) in column 3, row 2. Both ends count, so
    // the rectangle is 3 wide and 2 high.
    QTest::mouseMove(grid, QPoint(27, 20));
    ASSERT_TRUE(palette->dragRect());
    EXPECT_EQ(*palette->dragRect(), (mapview::PaletteRect { 1, 1, 3, 2 }));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(27, 20));
    EXPECT_FALSE(palette->dragRect());
    const TileBrush& brush = fixture.model.brush();
    ASSERT_EQ(brush.width(), 3);
    ASSERT_EQ(brush.height(), 2);
    std::vector<int64_t> numbers;
    for (const auto& entry : brush.entries())
        numbers.push_back(entry->tile());
    // A number is row × 16 + column, read row by row: 1 × 16 + 1 = 17 up to 19, then 2 × 16 + 1 =
    // 33 up to 35.
    EXPECT_EQ(numbers, (std::vector<int64_t> { 17, 18, 19, 33, 34, 35 }));
    EXPECT_EQ(palette->findChild<QLabel*>("Map brush")->text(), QStringLiteral("Brush: 3 × 2"));
}

TEST(TilePalette, ShowsTheSpritePartOnASpritesLayerAndMetatileButtons)
{
    // Layer 0 is the plain map's own, 1 holds objects and 2 sprites. Going back to the objects
    // layer shows that only the sprites layer switches the palette's part.
    MapViewFixture fixture(layeredMap({ Kind::objects, Kind::sprites }));
    EXPECT_EQ(fixture.view.tilePalette()->part()->name, "Tiles");
    fixture.model.setActiveLayer(2);
    fixture.settle();
    EXPECT_EQ(fixture.view.tilePalette()->part()->name, "Sprites");
    fixture.model.setActiveLayer(1);
    fixture.settle();
    EXPECT_EQ(fixture.view.tilePalette()->part()->name, "Tiles");
    EXPECT_EQ(fixture.view.tilePalette()->findChildren<QPushButton*>().size(), 0);

    Project project = fixture.document.project();
    // A block of 2 × 3 cells needs exactly six entries, hence the 6.
    project.setTileData(
        {}, { *Metatile::make("Door", 2, 3, std::vector<std::optional<TileEntry>>(6, cellTile(4))) }, 0);
    fixture.document.apply(project);
    // The second fixture gets nothing but the map and the parts of the changed project, so the
    // metatile reaches its palette through the parts.
    MapWindowFixture other(fixture.document.project().maps().front(), fixture.document.project().parts());
    MapEditorView view(other.model);
    auto* button = view.tilePalette()->findChild<QPushButton*>("Metatile Door");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Door · 2 × 3"));
    // The brush takes the size of the block, as it would after dragging over the same number of
    // patterns.
    button->click();
    EXPECT_EQ(other.model.brush().width(), 2);
    EXPECT_EQ(other.model.brush().height(), 3);
}

TEST(LayersPanel, ListsTheLastLayerFirstAndCallsTheModel)
{
    MapViewFixture fixture(layeredMap({ Kind::values, Kind::objects }));
    LayersPanel* panel = fixture.view.layers();
    QListWidget* list = panel->list();
    ASSERT_EQ(list->count(), 3);
    // The user role of a list item holds its layer number. The list runs from the last layer down,
    // so position 0 carries layer 2 and position 2 carries layer 0.
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toLongLong(), 2);
    EXPECT_EQ(list->item(2)->data(Qt::UserRole).toLongLong(), 0);
    // row() takes a layer number, not a list position: row(0) is the bottom line of the list, and
    // the active layer to begin with.
    EXPECT_TRUE(panel->row(0)->accessibleName().endsWith("selected"));
    EXPECT_EQ(panel->row(2)->objectName(), "Layer objects");

    // A tap makes the row active.
    QTest::mouseClick(panel->row(2), Qt::LeftButton, {}, QPoint(150, 5));
    EXPECT_EQ(fixture.model.activeLayer(), 2);

    // The eye button.
    auto* eye = panel->row(0)->findChildren<QToolButton*>().front();
    EXPECT_EQ(eye->accessibleName(), "Hide Tiles");
    eye->click();
    fixture.settle();
    EXPECT_FALSE(fixture.map().layers[0].visible);
    EXPECT_EQ(fixture.stack.undoText(), "Show Layer");
    // Looked up again after the refresh, so the test doesn't depend on the row keeping its old
    // button.
    eye = panel->row(0)->findChildren<QToolButton*>().front();
    EXPECT_EQ(eye->accessibleName(), "Show Tiles");
    EXPECT_EQ(eye->property("symbol").toString(), "eye.slash");

    // Moving the bottom row to the top: layer 0 to destination 3.
    panel->moveRows({ 2 }, 0);
    fixture.settle();
    // The order was Tiles, values, objects and is now values, objects, Tiles, so the moved layer
    // is number 2.
    EXPECT_EQ(fixture.map().layers[2].name, "Tiles");
    // The role is a layer number and not a lasting identity: after the move the top line carries 2
    // again, though another layer stands there.
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toLongLong(), 2);

    // Rename.
    panel->startRename(2);
    ASSERT_NE(panel->renameAlert(), nullptr);
    auto* field = panel->renameAlert()->findChild<QLineEdit*>("Name");
    EXPECT_EQ(field->text(), "Tiles");
    // The blanks around the name must be gone once it reaches the map.
    field->setText("  Ground ");
    panel->renameAlert()->findChild<QPushButton*>("Rename")->click();
    fixture.settle();
    EXPECT_EQ(fixture.map().layers[2].name, "Ground");
    EXPECT_EQ(panel->renaming(), std::nullopt);
    // Starting over after a finished rename has to give a new alert; Cancel then drops its text
    // and leaves the layer's name as it was.
    panel->startRename(2);
    panel->renameAlert()->findChild<QLineEdit*>("Name")->setText("Other");
    panel->renameAlert()->findChild<QPushButton*>("Cancel")->click();
    EXPECT_EQ(fixture.map().layers[2].name, "Ground");
    EXPECT_EQ(panel->renaming(), std::nullopt);
}

TEST(LayersPanel, DeleteNeedsTwoLayersAndTheAddMenuOffersEveryKind)
{
    MapViewFixture fixture;
    LayersPanel* panel = fixture.view.layers();
    // The second action of the menu deletes the layer, and a map with a single layer has to keep
    // it.
    EXPECT_FALSE(panel->contextMenu(0)->actions().at(1)->isEnabled());
    QStringList offered;
    for (QAction* action : panel->addButton()->menu()->actions())
        offered << action->text();
    EXPECT_EQ(offered, (QStringList { "Tiles", "Values", "Objects", "Sprites" }));
    // The actions stand in the order just checked, so position 3 adds a Sprites layer.
    panel->addButton()->menu()->actions().at(3)->trigger();
    fixture.settle();
    EXPECT_EQ(panel->list()->count(), 2);
    // Asked for again, because the first menu was made while there was only one layer. Deleting
    // layer 0 moves the new layer down to number 0.
    auto menu = panel->contextMenu(0);
    EXPECT_TRUE(menu->actions().at(1)->isEnabled());
    menu->actions().at(1)->trigger();
    fixture.settle();
    EXPECT_EQ(fixture.map().layers.size(), 1u);
    EXPECT_EQ(fixture.map().layers[0].kind, Kind::sprites);
}

TEST(MapToolstrip, ControlsFollowTheActiveLayerAndTool)
{
    MapViewFixture fixture(layeredMap({ Kind::values, Kind::objects }));
    MapToolstrip* strip = fixture.view.toolstrip();
    // A control that doesn't exist counts as hidden, so the checks hold whether the strip hides it
    // or never made it. isVisibleTo asks about the strip's own contents and ignores whether the
    // strip itself is on screen.
    const auto shown = [&](const QString& identifier) {
        QWidget* widget = strip->findChild<QWidget*>(identifier);
        return widget && widget->isVisibleTo(strip);
    };
    strip->control<QToolButton>("Map Select")->click();
    EXPECT_EQ(fixture.model.tool(), Tool::select);
    fixture.settle();
    EXPECT_TRUE(strip->control<QToolButton>("Map Select")->isChecked());
    EXPECT_FALSE(strip->control<QToolButton>("Map Stamp")->isChecked());
    EXPECT_FALSE(shown("Value to paint"));
    EXPECT_FALSE(shown("Snap items"));
    // Kept in a variable so that the iterator found below and end() belong to the same list.
    const auto copy = strip->findChildren<QPushButton*>();
    const auto copyButton = std::ranges::find_if(copy, [](QPushButton* b) { return b->text() == "Copy"; });
    ASSERT_NE(copyButton, copy.end());
    EXPECT_TRUE((*copyButton)->isVisibleTo(strip));
    // Shown because Select is the tool, but disabled while nothing is selected.
    EXPECT_FALSE((*copyButton)->isEnabled());
    // A tiles4 part stores 4-bit pixels: the bank is offered.
    EXPECT_TRUE(shown("Map palette offset"));
    // Asks for more than a bank number can be: 20 is held to 15, the last of 16 banks.
    strip->control<QSpinBox>("Map palette offset")->setValue(20);
    EXPECT_EQ(fixture.model.paletteOffset(), 15);

    fixture.model.setActiveLayer(1);
    fixture.settle();
    EXPECT_TRUE(shown("Value to paint"));
    EXPECT_EQ(strip->control<QToolButton>("Value layer property")->text(), "No property");
    EXPECT_EQ(strip->control<QToolButton>("Value to paint")->menu()->actions().size(), 256);
    fixture.model.setActiveLayer(2);
    fixture.settle();
    EXPECT_TRUE(shown("Snap items"));
    // The new objects layer is empty, so no item can be selected and both buttons must be off.
    EXPECT_FALSE(strip->control<QPushButton>("Edit item")->isEnabled());
    EXPECT_FALSE(strip->control<QPushButton>("Delete item")->isEnabled());
    strip->control<QToolButton>("Snap items")->click();
    // Snapping starts switched on, so one click turns it off.
    EXPECT_FALSE(fixture.model.snapItems());
}

TEST(MapToolstrip, HistoryZoomWidthAndTarget)
{
    MapViewFixture fixture;
    MapToolstrip* strip = fixture.view.toolstrip();
    auto* undo = strip->control<QToolButton>("Map Undo");
    EXPECT_FALSE(undo->isEnabled());
    // The number of columns is part of the undo history, which makes it a short way to get one
    // step to undo.
    fixture.model.setTilemapColumns(80);
    fixture.settle();
    EXPECT_TRUE(undo->isEnabled());
    undo->click();
    // The model changes within the click, so it can be read at once. The buttons' enabled state is
    // read only after a settle.
    EXPECT_EQ(fixture.model.tilemapColumns(), 40);
    fixture.settle();
    EXPECT_TRUE(strip->control<QToolButton>("Map Redo")->isEnabled());

    // Zooming starts at 3 and goes through fixed scales. Eight further clicks are more than it
    // takes to reach the top, so the last ones have to leave it at 12. One step back from there is
    // 8, not 11.
    strip->control<QToolButton>("Map Zoom in")->click();
    EXPECT_EQ(fixture.model.scale(), 4);
    for (int step = 0; step < 8; ++step)
        strip->control<QToolButton>("Map Zoom in")->click();
    EXPECT_EQ(fixture.model.scale(), 12);
    strip->control<QToolButton>("Map Zoom out")->click();
    EXPECT_EQ(fixture.model.scale(), 8);

    auto* target = strip->control<QToolButton>("Map target");
    EXPECT_EQ(target->text(), "Next Tilemap");
    // The second entry of the menu is Layer 2. Its choice goes through the undo stack, as the
    // step's name shows.
    target->menu()->actions().at(1)->trigger();
    fixture.settle();
    EXPECT_EQ(fixture.model.target(), MapTarget::layer2);
    EXPECT_EQ(target->text(), "Layer 2");
    EXPECT_EQ(fixture.stack.undoText(), "Map Target");
    strip->control<QToolButton>("Map screen frame")->click();
    EXPECT_FALSE(fixture.model.showScreenFrame());
}

// The brightest channel of a button's picture, as the user sees it.
int brightest(QWidget* button)
{
    // grab() paints the button with its present state, so a disabled look is measured as it is
    // drawn and not taken from a property.
    const QImage shot = button->grab().toImage();
    int most = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            most = std::max({ most, qRed(shot.pixel(x, y)), qGreen(shot.pixel(x, y)), qBlue(shot.pixel(x, y)) });
    return most;
}

// With nothing to undo or redo, on a new map, the history buttons are
// disabled and look it: their symbols dim like the side panel's.
TEST(MapToolstrip, HistoryButtonsLookDisabledWithNothingToUndo)
{
    MapViewFixture fixture;
    MapToolstrip* strip = fixture.view.toolstrip();
    auto* undo = strip->control<QToolButton>("Map Undo");
    auto* redo = strip->control<QToolButton>("Map Redo");
    auto* zoomIn = strip->control<QToolButton>("Map Zoom in");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    ASSERT_TRUE(zoomIn->isEnabled());
    // The enabled zoom button beside them shows its symbol at full strength.
    const int lit = brightest(zoomIn);
    // Measured against the enabled button rather than a fixed value, so the check doesn't depend
    // on the symbol colour. If lit is 240, a disabled symbol must stay below 180, and an enabled
    // one further down must reach 216.
    EXPECT_LT(brightest(undo), lit * 3 / 4);
    EXPECT_LT(brightest(redo), lit * 3 / 4);

    fixture.model.setTilemapColumns(80);
    fixture.settle();
    ASSERT_TRUE(undo->isEnabled());
    EXPECT_GE(brightest(undo), lit * 9 / 10);
}

TEST(MapEditorView, ExportsGoThroughTheChooserAndFailuresShowTheAlert)
{
    // Declared before the fixture so that the folder is removed only after the view that writes
    // into it is gone.
    QTemporaryDir dir;
    MapViewFixture fixture;
    QToolButton* exporter = fixture.view.toolstrip()->control<QToolButton>("Map export");
    // The positions used below go up to 6, so the test stops if the menu has another length.
    ASSERT_EQ(exporter->menu()->actions().size(), 7);

    fixture.answer = dir.filePath("out.map");
    exporter->menu()->actions().at(0)->trigger();
    fixture.settle();
    ASSERT_EQ(fixture.asked.size(), 1u);
    EXPECT_EQ(fixture.asked[0], std::pair(QStringLiteral("Level 1.map"), false));
    // The 40 × 24 cells take two bytes each, 1,920 bytes in all, with no header.
    EXPECT_EQ(QFile(dir.filePath("out.map")).size(), 40 * 24 * 2);
    EXPECT_EQ(fixture.model.pendingExport(), std::nullopt);

    // Several files: a folder. Cancelled: nothing written, nothing pending.
    fixture.answer = std::nullopt;
    exporter->menu()->actions().at(4)->trigger();
    fixture.settle();
    ASSERT_EQ(fixture.asked.size(), 2u);
    EXPECT_EQ(fixture.asked[1], std::pair(QStringLiteral("Level 1 Tiled"), true));
    EXPECT_EQ(fixture.model.pendingExport(), std::nullopt);

    // A write that fails shows its reason; OK clears it.
    fixture.answer = dir.filePath("missing/out.json");
    // The folder named missing was never made inside the temporary one, so the file can't be
    // created there.
    exporter->menu()->actions().at(6)->trigger();
    fixture.settle();
    QMessageBox* alert = fixture.view.exportAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Export Refused");
    EXPECT_TRUE(alert->text().contains("missing"));
    alert->findChild<QPushButton*>("OK")->click();
    QCoreApplication::processEvents();
    // The problem lives in the model. The alert's button has to clear it there too, not just close
    // the window.
    EXPECT_EQ(fixture.model.exportProblem(), std::nullopt);
}

TEST(MapEditorView, AnAddedLayerPastTheFilesLimitIsRefusedInAnAlert)
{
    // The map holds as many layers as a project file does, and its window
    // opens at once: the menu's Add Layer leaves it as it was and says why;
    // OK closes the alert.
    ProjectMap full = plainMap("Level 1", 4, 4);
    // Read from the file limits rather than written out, so the map is exactly full even if the
    // limit changes. Layers of 4 × 4 keep such a long list cheap to build.
    const uint64_t most = ProjectFileLimits().layerCount;
    while (full.layers.size() < most)
        full.layers.emplace_back("Things", MapLayer::Kind::objects, 4, 4);
    MapViewFixture fixture(full);
    // Only the rows in view, and a screenful either side, are made: the
    // top layer's row is, the bottom one's is made once scrolled to.
    LayersPanel* panel = fixture.view.layers();
    // Counts the list items that have a row widget. There is an item for each layer, but the
    // widgets are made only where they are needed.
    const auto made = [&] {
        int count = 0;
        for (int position = 0; position < panel->list()->count(); ++position)
            count += panel->list()->itemWidget(panel->list()->item(position)) ? 1 : 0;
        return count;
    };
    EXPECT_GT(made(), 0);
    EXPECT_LT(made(), 400);
    // The top of the list is the highest layer number, so row(most - 1) exists at first and row(0)
    // doesn't yet.
    EXPECT_NE(panel->row(int64_t(most) - 1), nullptr);
    EXPECT_EQ(panel->row(0), nullptr);
    // The events processed next let the panel make the rows that came into view and drop those
    // left behind. The count stays under 400 because rows are replaced and not piled up.
    panel->list()->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_NE(panel->row(0), nullptr);
    EXPECT_EQ(panel->row(int64_t(most) - 1), nullptr);
    EXPECT_LT(made(), 400);

    QToolButton* add = panel->findChild<QToolButton*>("Add layer");
    ASSERT_NE(add, nullptr);
    // Position 2 of the Add menu is Objects, as the order checked for the smaller map shows.
    add->menu()->actions().at(2)->trigger();
    fixture.settle();
    EXPECT_EQ(fixture.map().layers.size(), most);
    // A refusal must not leave an empty step on the undo stack.
    EXPECT_EQ(fixture.stack.count(), 0);
    QMessageBox* alert = fixture.view.editAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(),
        "Adding a layer would make 65,537 layers in the project's maps; a project holds at most 65,536.");
    // The alert has to be on screen before the picture is saved.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(alert, eventCeilingMs));
    testing::saveScreenShot(QStringLiteral("map-layers-refused"));
    alert->findChild<QPushButton*>("OK")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.model.editProblem(), std::nullopt);
    EXPECT_EQ(fixture.view.editAlert(), nullptr);

    // One layer fewer: the same item adds it.
    full.layers.pop_back();
    // Puts back a map one layer short of the limit, so the same menu entry now lands exactly on
    // it, which is allowed.
    fixture.setMap(full);
    add->menu()->actions().at(2)->trigger();
    fixture.settle();
    EXPECT_EQ(fixture.map().layers.size(), most);
    EXPECT_EQ(fixture.view.editAlert(), nullptr);
}

TEST(ItemSheet, EditsACopyAndSavesTrimmedProperties)
{
    MapItem item;
    item.name = "Door";
    item.graphic = 7;
    item.x = 16;
    // A std::map orders these by character code, capitals first: B, a, b. The rows follow that
    // order, and B and b stay two separate properties.
    item.properties = { { "b", "1" }, { "a", "2" }, { "B", "3" } };
    std::optional<MapItem> saved;
    ItemSheet sheet(item, [&](MapItem edited) { saved = std::move(edited); });
    EXPECT_EQ(sheet.findChild<QLineEdit*>("Item property name 0")->text(), "B");
    EXPECT_EQ(sheet.findChild<QLineEdit*>("Item property name 2")->text(), "b");
    // The rows are numbered anew after a deletion: a becomes row 0, b row 1, and no row 2 is left
    // until one is added.
    sheet.deleteRow(0);
    EXPECT_EQ(sheet.findChild<QLineEdit*>("Item property name 0")->text(), "a");
    EXPECT_EQ(sheet.findChild<QLineEdit*>("Item property name 2"), nullptr);
    sheet.findChild<QLineEdit*>("Item name")->setText("Gate");
    // Past the upper end of the field, which holds the value at 65536.
    sheet.findChild<QSpinBox*>("Item x")->setValue(100000);
    sheet.findChild<QPushButton*>("Add item property")->click();
    // The name is trimmed when saved but the value keeps its blanks, since these may be meant.
    sheet.findChild<QLineEdit*>("Item property name 2")->setText("  key ");
    sheet.findChild<QLineEdit*>("Item property value 2")->setText(" v ");
    sheet.findChild<QPushButton*>("Save item")->click();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Gate");
    EXPECT_EQ(saved->x, 65536);
    // Nothing here touched the graphic. It has to come through the sheet's copy unchanged.
    EXPECT_EQ(saved->graphic, 7);
    EXPECT_EQ(saved->properties, (std::map<std::string, std::string> { { "a", "2" }, { "b", "1" }, { "key", " v " } }));

    // Emptied first, so that a value left over from the earlier sheet can't hide a callback made
    // by Cancel.
    saved.reset();
    ItemSheet cancelled(item, [&](MapItem edited) { saved = std::move(edited); });
    cancelled.findChild<QLineEdit*>("Item name")->setText("Changed");
    cancelled.findChild<QPushButton*>("Cancel item")->click();
    EXPECT_FALSE(saved);
}

// What a sheet shows in text: its labels, fields and steppers.
QStringList shownTexts(const QWidget& sheet)
{
    QStringList texts;
    // Hidden children are left out, so the sheet has to be shown before this is called. Labels
    // come first, then spin boxes with their prefix and suffix.
    for (const QLabel* label : sheet.findChildren<QLabel*>())
        if (label->isVisible())
            texts << label->text();
    for (const QAbstractSpinBox* box : sheet.findChildren<QAbstractSpinBox*>())
        if (box->isVisible())
            texts << box->text();
    return texts;
}

// Each stepper of the New Map and Item sheets shows its title and value once.
TEST(MapSheets, EachValueIsShownOnce)
{
    MapItem item;
    item.name = "Door";
    item.x = 408;
    item.y = 96;
    ItemSheet itemSheet(item, [](MapItem) {});
    // The New Map sheet asks for the project through a reference to this variable, so it has to
    // outlive the sheet.
    Project project = *Project::fromParts({ patternPart("Ground", TargetMode::tiles4, 32, 32) }, {});
    NewMapSheet mapSheet([&]() -> const Project& { return project; }, [](ProjectMap) {});
    struct Case {
        QWidget* sheet;
        const char* stepper;
        QString shown;
        int next;
        QString shownNext;
    };
    for (const Case& row : {
             Case { &itemSheet, "Item x", "X: 408", 409, "X: 409" },
             Case { &itemSheet, "Item y", "Y: 96", 95, "Y: 95" },
             Case { &mapSheet, "New map width", "Width: 40 tiles", 41, "Width: 41 tiles" },
             Case { &mapSheet, "New map height", "Height: 32 tiles", 30, "Height: 30 tiles" },
         }) {
        row.sheet->show();
        auto* box = row.sheet->findChild<QSpinBox*>(QString::fromLatin1(row.stepper));
        ASSERT_NE(box, nullptr) << row.stepper;
        // The first round sets the value the box already has and checks the sheet as it opened.
        // The second changes it, which would expose a second copy of the number that is not kept
        // up to date.
        for (const auto& [shown, value] : { std::pair(row.shown, box->value()), std::pair(row.shownNext, row.next) }) {
            box->setValue(value);
            const QString number = QString::number(value);
            const QStringList texts = shownTexts(*row.sheet);
            // The word boundaries make 40 match "40 tiles" but not "408". Exactly one text may
            // hold the number, and it must be the stepper's own.
            EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("\\b%1\\b").arg(number))), QStringList { shown })
                << texts.join(u'|').toStdString();
        }
        row.sheet->hide();
    }
}

// An Item sheet of `item` opened over `window`, shown for it; deleted when
// closed.
ItemSheet* openItemSheet(QWidget& window, const MapItem& item)
{
    // The window gets room enough for a sheet to be centred over it before the sheet is opened.
    window.resize(1000, 600);
    window.show();
    // Owned by the window, and deleted on closing as set below, so a caller must not use the
    // pointer after reject().
    auto* sheet = new ItemSheet(item, [](MapItem) {}, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns without waiting for the dialog to end, so the helper waits until the sheet is
    // really visible.
    sheet->open();
    // Only an EXPECT is possible in a function that returns a value. Callers therefore assert
    // visibility themselves before they go on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, eventCeilingMs));
    return sheet;
}

// The Item and New Map sheets open centred over their window, as wide as
// their titles need, and an item's property fields show their text whole.
TEST(MapSheets, OpenOverTheirWindowWideEnoughForWhatTheyHold)
{
    QWidget window;
    MapItem item;
    item.name = "Door";
    item.properties = { { "health", "100" }, { "key", "golden" } };
    ItemSheet* itemSheet = openItemSheet(window, item);
    ASSERT_TRUE(itemSheet->isVisible());
    EXPECT_TRUE(testing::placedOverItsWindow(*itemSheet));
    for (const char* name : { "Item property name 0", "Item property value 0", "Item property name 1",
             "Item property value 1", "Item name", "Item type" }) {
        auto* field = itemSheet->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        // Made from the field's own font, because that decides how wide its text is drawn.
        const QFontMetrics metrics(field->font());
        // The text, or the placeholder of an empty field, with the frame's margins.
        const QString shown = field->text().isEmpty() ? field->placeholderText() : field->text();
        EXPECT_GE(field->width(), metrics.horizontalAdvance(shown) + 8) << name;
        // Also asked of fields with a shorter text: one holding "key" must still have room for a
        // word as long as "health".
        EXPECT_GE(field->width(), metrics.horizontalAdvance(QStringLiteral("health")) + 8) << name;
    }
    itemSheet->reject();

    Project project = *Project::fromParts({ patternPart("Ground", TargetMode::tiles4, 32, 32) }, {});
    auto* mapSheet = new NewMapSheet([&]() -> const Project& { return project; }, [](ProjectMap) {}, &window);
    mapSheet->setAttribute(Qt::WA_DeleteOnClose);
    mapSheet->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mapSheet->isVisible(); }, eventCeilingMs));
    EXPECT_TRUE(testing::placedOverItsWindow(*mapSheet));
    mapSheet->reject();
}

struct TypedFieldCase {
    // Becomes the end of the test's name, so it may contain only letters, digits and underscores.
    const char* name;
    // The field typed into, after the button of that name (if any) is clicked.
    const char* click;
    const char* field;
};

// Adds nothing of its own; it only ties the parameter type to the tests below.
class ItemSheetTyping : public ::testing::TestWithParam<TypedFieldCase> { };

// A field of the Item sheet grows with what is typed into it, and the sheet
// with it, centred over its window: a long property name shows whole rather
// than scrolled to its end.
TEST_P(ItemSheetTyping, ShowsTheTypedTextWhole)
{
    QWidget window;
    MapItem item;
    item.name = "Door";
    item.properties = { { "health", "100" } };
    ItemSheet* sheet = openItemSheet(window, item);
    ASSERT_TRUE(sheet->isVisible());
    // Only the cases for a new property click here. The item already has one, so the added row is
    // number 1.
    if (GetParam().click)
        sheet->findChild<QPushButton*>(QString::fromLatin1(GetParam().click))->click();
    flushPostedEvents();
    auto* field = sheet->findChild<QLineEdit*>(QString::fromLatin1(GetParam().field));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Typing then replaces what the field held, so the existing name "health" is not left in front
    // of the new text.
    field->selectAll();
    const QString typed = QStringLiteral("hit_points_maximum_guard");
    QTest::keyClicks(field, typed);
    ASSERT_EQ(field->text(), typed);
    flushPostedEvents();

    // The whole text fits inside the field's frame: its first and last
    // letters are both in view.
    const auto cursorAt = [field](qsizetype position) {
        // Moving the cursor makes a line edit scroll to keep it in view, so a position is measured
        // after its own move, one at a time.
        field->setCursorPosition(int(position));
        return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    const int first = cursorAt(0);
    const int last = cursorAt(typed.size());
    EXPECT_GE(first, 0);
    EXPECT_LE(last, field->width());
    // The check that catches a field too narrow: scrolling would keep either end inside the frame,
    // but the distance between the two would then be shorter than the text. Two pixels are left
    // for rounding.
    EXPECT_GE(last - first, QFontMetrics(field->font()).horizontalAdvance(typed) - 2);
    EXPECT_TRUE(testing::placedOverItsWindow(*sheet));
    sheet->reject();
}

// Covers both fields of a newly added row and the name of a row that was there from the start,
// which needs no button and so passes null.
INSTANTIATE_TEST_SUITE_P(Fields, ItemSheetTyping,
    ::testing::Values(TypedFieldCase { "newPropertyName", "Add item property", "Item property name 1" },
        TypedFieldCase { "newPropertyValue", "Add item property", "Item property value 1" },
        TypedFieldCase { "existingPropertyName", nullptr, "Item property name 0" }),
    [](const auto& info) { return std::string(info.param.name); });

// Return saves from the field being typed in; Escape cancels.
TEST(ItemSheet, ReturnSavesAndEscapeCancels)
{
    MapItem item;
    item.name = "Door";
    std::optional<MapItem> saved;
    ItemSheet sheet(item, [&](MapItem edited) { saved = std::move(edited); });
    sheet.show();
    auto* name = sheet.findChild<QLineEdit*>("Item name");
    name->setFocus();
    name->setText("Gate");
    testing::pressInSheet(sheet, Qt::Key_Return);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Gate");

    // Without this, the value saved by Return would make the Escape check fail.
    saved.reset();
    ItemSheet cancelled(item, [&](MapItem edited) { saved = std::move(edited); });
    cancelled.show();
    cancelled.findChild<QLineEdit*>("Item name")->setFocus();
    testing::pressInSheet(cancelled, Qt::Key_Escape);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(cancelled.isVisible());
}

TEST(MapEditorView, EditItemOpensTheSheetThatSavesOneStep)
{
    MapViewFixture fixture(layeredMap({ Kind::objects }));
    fixture.model.setActiveLayer(1);
    // Map pixel 20 lies in cell 20 / 8 = 2 in both directions, so the pointer agrees with the cell
    // the drag is given.
    fixture.model.setPointer({ 20, 20 });
    fixture.model.dragBegan(2, 2);
    fixture.model.dragEnded(2, 2);
    fixture.settle();
    // The short drag placed the layer's first item and selected it, which is what enables the Edit
    // button.
    ASSERT_EQ(fixture.model.selectedItem(), 0);
    fixture.view.toolstrip()->control<QPushButton>("Edit item")->click();
    fixture.settle();
    ItemSheet* sheet = fixture.view.itemSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QLineEdit*>("Item type")->setText("door");
    sheet->findChild<QPushButton*>("Save item")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.map().layers[1].items->front().type, "door");
    EXPECT_EQ(fixture.stack.undoText(), "Edit Item");
    // Saving has to end the editing state in the model as well as close the sheet.
    EXPECT_FALSE(fixture.model.editingItem());
}

TEST(NewMapSheet, ProposesANameAndRefusesOneOfAnotherCase)
{
    Project project = *Project::fromParts(
        { patternPart("Sky", TargetMode::sprites8, 32, 32), patternPart("Ground", TargetMode::tiles4, 32, 32) },
        { ProjectMap("Map 1", 4, 4, "Ground", std::nullopt), ProjectMap("castle", 4, 4, "Ground", std::nullopt) });
    std::optional<ProjectMap> created;
    NewMapSheet sheet([&]() -> const Project& { return project; }, [&](ProjectMap map) { created = std::move(map); });
    sheet.show();
    auto* name = sheet.findChild<QLineEdit*>("New map name");
    auto* create = sheet.findChild<QPushButton*>("New map create");
    // There are two maps, so the proposal is number 3, even though the name Map 2 is free.
    EXPECT_EQ(name->text(), "Map 3");
    EXPECT_EQ(sheet.findChild<QSpinBox*>("New map width")->value(), 40);
    EXPECT_EQ(sheet.findChild<QSpinBox*>("New map height")->value(), 32);
    // Sky comes first in the project but is a sprites8 part; the box starts at the tiles4 part.
    EXPECT_EQ(sheet.findChild<QComboBox*>("New map tile part")->currentText(), "Ground");
    EXPECT_EQ(sheet.findChild<QComboBox*>("New map sprite part")->currentText(), "None");
    EXPECT_TRUE(create->isEnabled());
    // Differs from the existing castle only in case, which is enough for the sheet to refuse it.
    name->setText("CASTLE");
    EXPECT_FALSE(create->isEnabled());
    // Only blanks: nothing remains after trimming, so there would be no name.
    name->setText("   ");
    EXPECT_FALSE(create->isEnabled());
    name->setText("  Forest ");
    // Beyond the largest width; the box holds it at 1024.
    sheet.findChild<QSpinBox*>("New map width")->setValue(5000);
    // Index 0 is None, so index 1 is the first part offered, which the result below shows to be
    // Sky.
    sheet.findChild<QComboBox*>("New map sprite part")->setCurrentIndex(1);
    create->click();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "Forest");
    EXPECT_EQ(created->width, 1024);
    EXPECT_EQ(created->tilePart, "Ground");
    EXPECT_EQ(created->spritePart, "Sky");
    EXPECT_FALSE(sheet.isVisible());
}

// Return confirms the new map and the layer's new name; Escape cancels.
TEST(NewMapSheet, ReturnCreatesAndEscapeCancels)
{
    Project project = *Project::fromParts({ patternPart("Ground", TargetMode::tiles4, 32, 32) }, {});
    std::optional<ProjectMap> created;
    NewMapSheet sheet([&]() -> const Project& { return project; }, [&](ProjectMap map) { created = std::move(map); });
    sheet.show();
    auto* name = sheet.findChild<QLineEdit*>("New map name");
    name->setFocus();
    name->setText("Forest");
    testing::pressInSheet(sheet, Qt::Key_Return);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, "Forest");
    EXPECT_FALSE(sheet.isVisible());

    // Emptied so that a map created by the first sheet can't be taken for one created on Escape.
    created.reset();
    NewMapSheet cancelled(
        [&]() -> const Project& { return project; }, [&](ProjectMap map) { created = std::move(map); });
    cancelled.show();
    testing::pressInSheet(cancelled, Qt::Key_Escape);
    EXPECT_FALSE(created);
    EXPECT_FALSE(cancelled.isVisible());

    MapViewFixture fixture;
    LayersPanel* panel = fixture.view.layers();
    panel->startRename(0);
    ASSERT_NE(panel->renameAlert(), nullptr);
    auto* field = panel->renameAlert()->findChild<QLineEdit*>("Name");
    field->setFocus();
    field->setText("Ground");
    // The rename alert gets the same key handling as the sheets: Return acts as its Rename button
    // and Escape as Cancel.
    testing::pressInSheet(*panel->renameAlert(), Qt::Key_Return);
    fixture.settle();
    EXPECT_EQ(fixture.map().layers[0].name, "Ground");
    panel->startRename(0);
    panel->renameAlert()->findChild<QLineEdit*>("Name")->setText("Other");
    testing::pressInSheet(*panel->renameAlert(), Qt::Key_Escape);
    fixture.settle();
    // The name set by Return just before is the one that has to survive, not the plain map's first
    // name.
    EXPECT_EQ(fixture.map().layers[0].name, "Ground");
    EXPECT_EQ(panel->renaming(), std::nullopt);
}

} // namespace
} // namespace pixmoor
