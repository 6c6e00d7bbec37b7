/*
 * Drives a MapEditorModel through MapFixture and checks it from outside. A test picks a tool,
 * layer, brush or value, sends a press, moves and a release in cells, or a click in map pixels,
 * then reads the document's map, the model's state and the undo stack. The map comes back as a
 * copy, so it is read again after an edit. Maps put in place through the fixture go straight to
 * the document and leave no undo step, which is why the step counts cover the model's edits alone.
 * The item tests set the pointer before the press, because item positions are finer than cells.
 */
#include "MapEditorTestSupport.hpp"

#include "../Sanitizers.hpp"

#include "maps/LayerOperations.hpp"
#include "maps/ValueLayers.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

namespace pixmoor {
namespace {

// The figure covers the whole process, so one reading says little; the item history test takes the
// difference of two.
size_t heapBytesInUse()
{
    // Small blocks and those of their own mapping (large ones).
    const struct mallinfo2 now = mallinfo2();
    // A large vector may get its own mapping and is then counted in hblkhd alone, so leaving out
    // either field would hide part of the growth.
    return now.uordblks + now.hblkhd;
}

using testing::MapFixture;
using testing::tile;
using Kind = MapLayer::Kind;
using Tool = MapEditorModel::Tool;

// Numbered tiles 1... of a brush, row-major.
std::vector<int64_t> numbers(int64_t count)
{
    std::vector<int64_t> result;
    for (int64_t number = 1; number <= count; ++number)
        result.push_back(number);
    return result;
}

// The cells of the first layer holding a tile, as (column, row, tile).
std::vector<std::tuple<int64_t, int64_t, int64_t>> paintedCells(const ProjectMap& map, int64_t layer = 0)
{
    std::vector<std::tuple<int64_t, int64_t, int64_t>> result;
    // Row by row, then by column. The results are compared as vectors, so expected lists must be
    // written in this order. Empty cells are skipped, while a cell holding tile 0 is listed.
    for (int64_t row = 0; row < map.height; ++row)
        for (int64_t column = 0; column < map.width; ++column)
            if (auto entry = map.entry(layer, column, row))
                result.emplace_back(column, row, entry->tile());
    return result;
}

struct StampCase {
    const char* name;
    CellPosition at;
    std::vector<std::tuple<int64_t, int64_t, int64_t>> cells;
};

class MapStampClipping : public ::testing::TestWithParam<StampCase> { };

// A 3 × 2 brush of tiles 1 to 6 on an 8 × 6 map.
TEST_P(MapStampClipping, WritesOnlyTheBrushCellsInsideTheMap)
{
    // No tool is chosen: a new model starts with the stamp on layer 0.
    MapFixture fixture;
    // The numbers fill the brush row by row: 1 2 3 above 4 5 6.
    fixture.model.setBrush(numbers(6), 3, 2);
    // With a single cell the drag has no moves, just a press and a release in the same place, so
    // the brush is stamped at one position.
    fixture.drag({ GetParam().at });
    EXPECT_EQ(paintedCells(fixture.map()), GetParam().cells);
}

// The stamp position is the brush's top left cell. At (6, 1) the brush spans columns 6 to 8 and
// the map ends at 7, so tiles 3 and 6 are dropped. At (-1, -1) its first row and column fall
// outside, leaving tiles 5 and 6 at (0, 0) and (1, 0).
INSTANTIATE_TEST_SUITE_P(Cases, MapStampClipping,
    ::testing::Values(
        StampCase { "twoFromTheRightEdge", { 6, 1 }, { { 6, 1, 1 }, { 7, 1, 2 }, { 6, 2, 4 }, { 7, 2, 5 } } },
        StampCase { "aboveAndLeft", { -1, -1 }, { { 0, 0, 5 }, { 1, 0, 6 } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapTools, RectangleDraggedFarOutsideFillsToTheEdges)
{
    MapFixture fixture;
    fixture.model.setTool(Tool::rectangle);
    fixture.model.dragBegan(5, 3);
    fixture.model.dragChanged(100, 90);
    // The region is already clipped while dragging: columns 5 to 7 and rows 3 to 5 of the 8 × 6
    // map, so 3 × 3, and the release fills those 9 cells.
    EXPECT_EQ(fixture.model.dragRegion(), (MapRegion { 5, 3, 3, 3 }));
    fixture.model.dragEnded(100, 90);
    EXPECT_EQ(paintedCells(fixture.map()).size(), 9u);
    // The release ends the drag, so no region is left to show.
    EXPECT_EQ(fixture.model.dragRegion(), std::nullopt);
    EXPECT_EQ(fixture.stack.undoText(), "Map Edit");
}

TEST(MapTools, FloodFillReleasedOutsideChangesNothing)
{
    MapFixture fixture;
    fixture.model.setTool(Tool::fill);
    // The release cell decides: column 20 is off the map, so nothing is filled, no step is pushed
    // and the drag start is cleared all the same.
    fixture.drag({ { 2, 2 }, { 20, 2 } });
    EXPECT_TRUE(paintedCells(fixture.map()).empty());
    EXPECT_EQ(fixture.stack.count(), 0);
    EXPECT_EQ(fixture.model.dragStart(), std::nullopt);
    // The other way round, a press outside with a release inside does fill. The map is still
    // empty, so the fill reaches all 8 × 6 = 48 cells.
    fixture.drag({ { 20, 2 }, { 2, 2 } });
    EXPECT_EQ(paintedCells(fixture.map()).size(), 48u);
}

TEST(MapTools, PickerMakesTheBrushAndTakesThePaletteOffset)
{
    MapFixture fixture;
    ProjectMap map = fixture.map();
    // The arguments after the entry are layer, column and row, so the tile lands at column 2, row
    // 1.
    map.setEntry(tile(7, 3), 0, 2, 1);
    fixture.setMap(map);
    fixture.model.setTool(Tool::picker);
    // Picks (1, 1), which is empty, and (2, 1), which holds the tile. The offset 3 therefore comes
    // from the second cell of the brush, not from its first.
    fixture.drag({ { 1, 1 }, { 2, 1 } });
    EXPECT_EQ(fixture.model.brush().width(), 2);
    EXPECT_EQ(fixture.model.brush().entry(1, 0), tile(7, 3));
    EXPECT_EQ(fixture.model.paletteOffset(), 3);
    // Picking hands over to the stamp, so the picker has to be chosen again before the next pick.
    EXPECT_EQ(fixture.model.tool(), Tool::stamp);
    EXPECT_EQ(fixture.stack.count(), 0);

    // Empty cells give a brush of holes and keep the offset.
    fixture.model.setTool(Tool::picker);
    fixture.drag({ { 5, 5 } });
    EXPECT_EQ(fixture.model.brush().entry(0, 0), std::nullopt);
    EXPECT_EQ(fixture.model.paletteOffset(), 3);
}

TEST(MapTools, SelectionCopyAndDelete)
{
    MapFixture fixture;
    fixture.drag({ { 0, 0 }, { 1, 0 } });
    // The layer is locked after painting, so that the select drag below meets the lock and the
    // painted cells stay for the later steps.
    fixture.model.toggleLayerLocked(0);
    fixture.model.setTool(Tool::select);
    fixture.drag({ { 0, 0 }, { 1, 0 } });
    EXPECT_EQ(fixture.model.selection(), std::nullopt) << "a locked layer ignores drags";

    fixture.model.toggleLayerLocked(0);
    fixture.drag({ { 0, 0 }, { 1, 0 } });
    EXPECT_EQ(fixture.model.selection(), (MapRegion { 0, 0, 2, 1 }));
    // Copying switches the tool but keeps the selection, which the delete below still needs.
    fixture.model.copySelection();
    EXPECT_EQ(fixture.model.brush().width(), 2);
    EXPECT_EQ(fixture.model.tool(), Tool::stamp);

    fixture.model.toggleLayerLocked(0);
    fixture.model.deleteSelection();
    EXPECT_TRUE(paintedCells(fixture.map()).empty()) << "delete ignores the lock";
    EXPECT_EQ(fixture.model.selection(), (MapRegion { 0, 0, 2, 1 }));
    EXPECT_EQ(fixture.stack.undoText(), "Map Edit");
}

TEST(MapTools, LockedLayerStartsNoEdit)
{
    MapFixture fixture;
    fixture.model.toggleLayerLocked(0);
    // Read after the lock is set, so the test holds whether or not locking is itself an undo step.
    const int count = fixture.stack.count();
    fixture.model.dragBegan(1, 1);
    // A press that starts an edit has a state from before it to undo to. Here there is none, so
    // the move and release that follow have nothing to change or record.
    EXPECT_EQ(fixture.model.before(), nullptr);
    fixture.model.dragChanged(2, 1);
    fixture.model.dragEnded(2, 1);
    EXPECT_EQ(fixture.stack.count(), count);
    EXPECT_TRUE(paintedCells(fixture.map()).empty());
}

TEST(MapTools, SetBrushRefusesAMismatchAndServesItemLayers)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::sprites });
    const std::vector<int64_t> two { 4, 5 };
    // Two tiles cannot fill 3 × 1 cells, so the call is refused and the starting brush, a single
    // tile 0, stays.
    fixture.model.setBrush(two, 3, 1);
    EXPECT_EQ(fixture.model.brush(), TileBrush(tile(0)));
    fixture.model.setActiveLayer(1);
    fixture.model.setTool(Tool::select);
    // On an item layer the first number becomes the graphic of the items to place, and the tile
    // brush is left alone. The tool changes from select to stamp, as the next checks show.
    fixture.model.setBrush(two, 2, 1);
    EXPECT_EQ(fixture.model.itemGraphic(), 4);
    EXPECT_EQ(fixture.model.tool(), Tool::stamp);
    EXPECT_EQ(fixture.model.brush(), TileBrush(tile(0)));
}

TEST(MapTools, ValuesLayerPaintsPicksAndFills)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::values });
    auto& model = fixture.model;
    model.setActiveLayer(1);
    model.setValueToPaint(5);
    fixture.drag({ { 0, 0 }, { 1, 0 } });
    // The arguments are layer, column and row. The flag is true for a painted cell and false for
    // an untouched one, which tells a painted 0 from no value.
    EXPECT_EQ(value(fixture.map(), 1, 1, 0, {}), (ResolvedValue { 5, true }));

    model.setTool(Tool::select);
    // The selection is set directly because a select drag on a values layer does not make one; the
    // drag below must leave it unchanged.
    model.setSelection(MapRegion { 0, 0, 1, 1 });
    fixture.drag({ { 2, 2 }, { 3, 3 } });
    EXPECT_EQ(model.selection(), (MapRegion { 0, 0, 1, 1 }));

    model.setTool(Tool::picker);
    // A pick off the map reads as value 0 and still switches back to the stamp.
    fixture.drag({ { 30, 30 } });
    EXPECT_EQ(model.valueToPaint(), 0);
    EXPECT_EQ(model.tool(), Tool::stamp);

    model.setValueToPaint(2);
    model.setTool(Tool::rectangle);
    // Clipped to columns 4 to 7 and rows 4 to 5. The checks take the far corner (7, 5), which is
    // inside, and (3, 5), one column to the left of the rectangle.
    fixture.drag({ { 4, 4 }, { 50, 50 } });
    EXPECT_EQ(value(fixture.map(), 1, 7, 5, {}), (ResolvedValue { 2, true }));
    EXPECT_EQ(value(fixture.map(), 1, 3, 5, {}), (ResolvedValue { 0, false }));
}

// ---- Items ---------------------------------------------------------------------------

TEST(MapItems, StampAddsNamedItemsAndSelectsTheNewest)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::objects });
    fixture.model.setActiveLayer(1);
    fixture.model.setItemGraphic(9);
    fixture.click(10, 10);
    // A second click on the same pixel with the stamp adds another item on top instead of
    // selecting the first. Its name gets a number to stay distinct.
    fixture.click(10, 10);
    // The copy is kept in a variable because the reference below points into it; taken from the
    // temporary, it would dangle.
    const ProjectMap map = fixture.map();
    const auto& items = *map.layers[1].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "Object");
    EXPECT_EQ(items[1].name, "Object 2");
    EXPECT_EQ(items[1].graphic, 9);
    EXPECT_EQ(fixture.model.selectedItem(), 1);
    EXPECT_EQ(fixture.stack.count(), 2);
}

// `placed` is the item's stored position in map pixels, not in cells.
struct SnapCase {
    const char* name;
    TargetMode tileMode;
    bool snap;
    MapEditorModel::Point placed;
};

class MapItemSnapping : public ::testing::TestWithParam<SnapCase> { };

TEST_P(MapItemSnapping, PressAt45And21)
{
    MapFixture fixture(GetParam().tileMode, 8, 6, { Kind::objects });
    fixture.model.setActiveLayer(1);
    fixture.model.setSnapItems(GetParam().snap);
    // The click passes both the pixel and its cell (5, 2). The unsnapped case can only yield 45,
    // 21 from the pixel, since the cell has lost the remainder.
    fixture.click(45, 21);
    const ProjectMap map = fixture.map();
    const MapItem& item = map.layers[1].items->front();
    EXPECT_EQ((MapEditorModel::Point { item.x, item.y }), GetParam().placed);
}

// The step follows the tile part's mode: 8 pixels for tiles4, so 45 becomes 40 and 21 becomes 16,
// and 16 pixels for sprites8, so 45 becomes 32 and 21 becomes 16.
INSTANTIATE_TEST_SUITE_P(Cases, MapItemSnapping,
    ::testing::Values(SnapCase { "tiles4", TargetMode::tiles4, true, { 40, 16 } },
        SnapCase { "sprites8", TargetMode::sprites8, true, { 32, 16 } },
        SnapCase { "off", TargetMode::tiles4, false, { 45, 21 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapItems, SnappingTruncatesTowardZero)
{
    // With a step of 8, -3 / 8 is 0 and -9 / 8 is -1, giving 0 and -8. Rounding down would give -8
    // and -16.
    MapFixture fixture;
    EXPECT_EQ(fixture.model.snapped(-3), 0);
    EXPECT_EQ(fixture.model.snapped(-9), -8);
}

// Items at x 0 and 8 on a sprites layer; the sprite part's 16-pixel box.
struct HitCase {
    const char* name;
    Tool tool;
    int64_t x;
    std::optional<int64_t> selected;
    size_t remaining;
};

class MapItemHits : public ::testing::TestWithParam<HitCase> { };

TEST_P(MapItemHits, TheLastOverlappingItemWins)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::sprites });
    // A covers x 0 to 15 and B covers 8 to 23, so they overlap from 8 to 15. B comes later in the
    // list and so lies on top.
    fixture.placeItems({ MapItem { "A", "", 1, 0, 0, {} }, MapItem { "B", "", 2, 8, 0, {} } }, GetParam().tool);
    fixture.click(GetParam().x, 3);
    EXPECT_EQ(fixture.model.selectedItem(), GetParam().selected);
    EXPECT_EQ(fixture.map().layers[1].items->size(), GetParam().remaining);
}

// x 10 is in both boxes and B, index 1, wins; x 5 is in A alone. B's right edge is exclusive: 23
// still hits and 24 misses. The eraser removes one item of the two and leaves nothing selected.
INSTANTIATE_TEST_SUITE_P(Cases, MapItemHits,
    ::testing::Values(HitCase { "selectOverlap", Tool::select, 10, 1, 2 },
        HitCase { "selectOnlyFirst", Tool::select, 5, 0, 2 }, HitCase { "select15Right", Tool::select, 23, 1, 2 },
        HitCase { "select16Right", Tool::select, 24, std::nullopt, 2 },
        HitCase { "eraseOverlap", Tool::eraser, 10, std::nullopt, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapItems, SelectDragsTheItemBySnappedSteps)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::objects });
    fixture.placeItems({ MapItem { "A", "", 1, 16, 16, {} } }, Tool::select);
    auto& model = fixture.model;
    // The pointer must be set before the press: the grab is the pointer less the item's position,
    // here (20 - 16, 18 - 16) = (4, 2).
    model.setPointer({ 20, 18 });
    model.dragBegan(2, 2);
    EXPECT_EQ(model.grab(), (MapEditorModel::Point { 4, 2 }));
    // 22 - 4 = 18 and 19 - 2 = 17 both snap back to 16, so this move leaves the item in place.
    model.setPointer({ 22, 19 });
    model.dragChanged(2, 2);
    // 37 - 4 = 33 snaps to 32 and 30 - 2 = 28 snaps to 24. Keeping the grab offset stops the item
    // from jumping to the pointer.
    model.setPointer({ 37, 30 });
    model.dragChanged(4, 3);
    model.dragEnded(4, 3);
    const ProjectMap after = fixture.map();
    const MapItem& moved = after.layers[1].items->front();
    EXPECT_EQ((MapEditorModel::Point { moved.x, moved.y }), (MapEditorModel::Point { 32, 24 }));
    // Both moves belong to one drag and make one undo step.
    EXPECT_EQ(fixture.stack.count(), 1);

    // Pressing on empty space selects nothing and the move does nothing.
    model.setPointer({ 60, 40 });
    model.dragBegan(7, 5);
    EXPECT_EQ(model.selectedItem(), std::nullopt);
    model.setPointer({ 0, 0 });
    model.dragChanged(0, 0);
    model.dragEnded(0, 0);
    EXPECT_EQ(fixture.stack.count(), 1);
}

TEST(MapItems, PickerAndSheetAndDelete)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::objects });
    fixture.placeItems({ MapItem { "A", "", 12, 0, 0, {} } }, Tool::picker);
    auto& model = fixture.model;
    fixture.click(2, 2);
    EXPECT_EQ(model.itemGraphic(), 12);
    EXPECT_EQ(model.tool(), Tool::stamp);

    // The last two arguments are the item's index and then its layer.
    model.setItem(MapItem { "Door", "exit", 3, 8, 8, { { "to", "hall" } } }, 0, 1);
    EXPECT_EQ(fixture.map().layers[1].items->front().name, "Door");
    EXPECT_EQ(fixture.stack.undoText(), "Edit Item");

    // Deleting works on the selected item, so one is selected first; afterwards the selection is
    // empty, as its index no longer names that item.
    model.setSelectedItem(0);
    model.deleteSelectedItem();
    EXPECT_TRUE(fixture.map().layers[1].items->empty());
    EXPECT_EQ(model.selectedItem(), std::nullopt);
    EXPECT_EQ(fixture.stack.undoText(), "Delete Item");
}

// Item edits on a layer of many items, each an undo step: their results,
// undone and redone, follow a plain list of the items, and the history keeps
// of each step what it changed (a chunk of the list), not the layer's items.
TEST(MapItems, EditsOfAManyItemLayerKeepStepsOfWhatTheyChange)
{
    // 64 × 48 cells are 512 × 384 pixels, the ranges the item positions below are wrapped to.
    MapFixture fixture(TargetMode::tiles4, 64, 48, { Kind::objects });
    std::vector<MapItem> items;
    for (int i = 0; i < 120'000; ++i)
        items.push_back(MapItem { "Object " + std::to_string(i + 1), "crate", i % 128, (i * 37) % 512, (i * 91) % 384,
            { { "health", std::to_string(i % 100) }, { "kind", "box" } } });
    {
        // The block ends the life of this map copy before the heap is measured.
        ProjectMap map = fixture.map();
        *map.layers[1].items = MapItemList(items);
        fixture.setMap(map);
    }
    fixture.model.setActiveLayer(1);
    fixture.model.setTool(Tool::select);
    // Without snapping, an item moves by exactly the pointer's distance, which the plain list can
    // follow by simple addition.
    fixture.model.setSnapItems(false);
    auto& model = fixture.model;
    const auto itemsNow = [&] {
        const MapItemList list = *fixture.map().layers[1].items;
        return std::vector<MapItem>(list.begin(), list.end());
    };
    // The topmost item holding a map pixel, as the model's hit test finds it.
    const auto topmostAt = [&](int64_t x, int64_t y) {
        // Counts down from the last item and stops after index 0 without the unsigned index
        // wrapping. The box is 8 pixels wide and high, the tiles4 size.
        for (size_t i = items.size(); i-- > 0;)
            if (x - items[i].x >= 0 && x - items[i].x < 8 && y - items[i].y >= 0 && y - items[i].y < 8)
                return std::optional<size_t>(i);
        return std::optional<size_t>();
    };
    std::vector<std::vector<MapItem>> states { items };

    // The states are kept after the heap is measured.
    std::vector<size_t> deleted;
    // Taken once the items, the first state and the map are in place, so the difference shows what
    // the edits add.
    const size_t heldBefore = heapBytesInUse();
    for (int step = 0; step < 10; ++step) {
        // The highest index is 9 × 9973 + 17 = 89774, well within the list even after earlier
        // deletions. Adding 1 puts the point inside that item's box.
        const int64_t x = items[size_t(step) * 9973 + 17].x + 1, y = items[size_t(step) * 9973 + 17].y + 1;
        // Many items overlap, so the one hit may be a later one than the item the point came from.
        // The plain list gives the index the model must select.
        const auto hit = topmostAt(x, y);
        ASSERT_TRUE(hit);
        fixture.click(x, y);
        ASSERT_EQ(model.selectedItem(), int64_t(*hit));
        model.deleteSelectedItem();
        // The same deletion on the plain list, in place, so the next search sees the items the
        // model sees and no second list weighs on the measurement.
        items.erase(items.begin() + std::ptrdiff_t(*hit));
        deleted.push_back(*hit);
    }
    // The sizes are unsigned: if the heap shrank, the subtraction would wrap. With 900 in use and
    // 1000 before, the smaller value is 900 and the growth is 0.
    const size_t grown = heapBytesInUse() - std::min(heapBytesInUse(), heldBefore);
    // Each index was valid in the list as it stood at that deletion, so they must be replayed in
    // the same order, each on a copy of the state before.
    for (size_t index : deleted) {
        states.push_back(states.back());
        states.back().erase(states.back().begin() + std::ptrdiff_t(index));
    }
    EXPECT_EQ(itemsNow(), items);
    // The limit allows 64 KB a step, 655,360 bytes for ten: room for a chunk and its bookkeeping,
    // yet far below a single copy of the list.
    if (PIXMOOR_MEASURES_MEMORY) {
        // A copy of the list would be some 40 MB a step.
        // A chunk of 64 items with what they hold is some 25 KB.
        EXPECT_LT(grown, size_t(10) * 64 * 1024) << "the history grew by " << grown << " bytes";
    }

    // A stamp, a move and a property change, each a step.
    model.setTool(Tool::stamp);
    fixture.click(200, 200);
    // The model chooses the name, so it is read back rather than predicted. The new item goes to
    // the end of the list, which makes it the topmost.
    items.push_back(MapItem { model.map()->layers[1].items->back().name, "", model.itemGraphic(), 200, 200, {} });
    EXPECT_EQ(itemsNow(), items);
    states.push_back(items);

    model.setTool(Tool::select);
    const int64_t fromX = items[4321].x + 2, fromY = items[4321].y + 2;
    // Another item may cover number 4321 at this point; the drag moves the topmost one, so the
    // plain list has to change that same index.
    const auto moved = topmostAt(fromX, fromY);
    ASSERT_TRUE(moved);
    model.setPointer({ fromX, fromY });
    model.dragBegan(fromX / 8, fromY / 8);
    model.setPointer({ fromX + 20, fromY + 10 });
    model.dragChanged((fromX + 20) / 8, (fromY + 10) / 8);
    model.dragEnded((fromX + 20) / 8, (fromY + 10) / 8);
    items[*moved].x += 20;
    items[*moved].y += 10;
    EXPECT_EQ(itemsNow(), items);
    states.push_back(items);

    MapItem changed = items[5000];
    // This replaces a property the item already has, while "new" adds one, so the total rises by
    // one.
    changed.properties["health"] = "0";
    changed.properties["new"] = "yes";
    model.setItem(changed, 5000, 1);
    items[5000] = changed;
    EXPECT_EQ(itemsNow(), items);
    uint64_t properties = 0;
    for (const MapItem& item : items)
        properties += item.properties.size();
    // The list's own count must keep up with the edits: 120,000 items with 2 properties each, less
    // 20 for the ten deleted, none for the stamped item and one added, makes 239,981.
    EXPECT_EQ(fixture.map().layers[1].items->propertyCount(), properties);
    states.push_back(items);

    // Every step undone, then redone, in turn.
    for (size_t state = states.size() - 1; state-- > 0;) {
        ASSERT_TRUE(fixture.stack.canUndo());
        fixture.stack.undo();
        ASSERT_EQ(itemsNow(), states[state]) << "undone to state " << state;
    }
    // State 0 is where the undos ended, so the first redo leads to state 1.
    for (size_t state = 1; state < states.size(); ++state) {
        fixture.stack.redo();
        ASSERT_EQ(itemsNow(), states[state]) << "redone to state " << state;
    }
}

// ---- Layers ----------------------------------------------------------------------------

std::vector<std::string> layerNames(const ProjectMap& map)
{
    std::vector<std::string> names;
    for (const auto& layer : map.layers)
        names.push_back(layer.name);
    return names;
}

TEST(MapLayers, DeletingKeepsTheSameLayerActive)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::values, Kind::objects });
    auto& model = fixture.model;
    model.setActiveLayer(2);
    // Removing layer 1 shifts the active "objects" layer from index 2 to 1, and the active index
    // has to follow it.
    model.deleteLayer(1);
    EXPECT_EQ(layerNames(fixture.map()), (std::vector<std::string> { "Tiles", "objects" }));
    EXPECT_EQ(model.activeLayer(), 1);
    // This time the active layer itself goes, and the one below it becomes active.
    model.deleteLayer(1);
    EXPECT_EQ(model.activeLayer(), 0);
    const int count = fixture.stack.count();
    // The last remaining layer cannot be deleted, and the refusal leaves no undo step.
    model.deleteLayer(0);
    EXPECT_EQ(fixture.map().layers.size(), 1u);
    EXPECT_EQ(fixture.stack.count(), count);
}

TEST(MapLayers, MovingKeepsTheActiveLayer)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::values, Kind::objects });
    // The target is a position in the list before the move: 3 is past the last of three layers, so
    // "Tiles" ends up at index 2, and the active index goes with it.
    fixture.model.moveLayers({ 0 }, 3);
    EXPECT_EQ(layerNames(fixture.map()), (std::vector<std::string> { "values", "objects", "Tiles" }));
    EXPECT_EQ(fixture.model.activeLayer(), 2);
    EXPECT_EQ(fixture.stack.undoText(), "Move Layer");
}

TEST(MapLayers, RenameTrimsSpacesAndTabsAndIgnoresBlank)
{
    MapFixture fixture;
    fixture.model.renameLayer(0, "  Walls\t");
    EXPECT_EQ(fixture.map().layers[0].name, "Walls");
    EXPECT_EQ(fixture.stack.undoText(), "Rename Layer");
    // Nothing is left after trimming, so the old name stays and the step count remains 1.
    fixture.model.renameLayer(0, " ");
    EXPECT_EQ(fixture.map().layers[0].name, "Walls");
    EXPECT_EQ(fixture.stack.count(), 1);
}

TEST(MapLayers, AddLayerNamesAfterTheFirstTileProperty)
{
    MapFixture fixture;
    // A copy, changed and handed back as an outside change, so the new tile property is not an
    // undo step of the model.
    Project project = fixture.document.project();
    TileProperty solid;
    solid.name = "solid";
    project.setTileData({ solid }, {}, 1);
    fixture.document.replaceProject(project);
    // Takes the name the new layer would get, which forces the number: the layer is called "solid
    // 2" while its property stays "solid".
    fixture.model.renameLayer(0, "solid");
    fixture.model.addLayer(Kind::values);
    const ProjectMap map = fixture.map();
    EXPECT_EQ(map.layers[1].name, "solid 2");
    EXPECT_EQ(map.layers[1].property, "solid");
    EXPECT_EQ(fixture.model.activeLayer(), 1);
    EXPECT_EQ(fixture.model.valueProperty(1)->name, "solid");
    EXPECT_EQ(fixture.stack.undoText(), "Add Layer");

    // With no tile properties in the project, the new layer gets a general name and no property.
    MapFixture plain;
    plain.model.addLayer(Kind::values);
    EXPECT_EQ(plain.map().layers[1].name, "Values");
    EXPECT_EQ(plain.map().layers[1].property, std::nullopt);
    // The property is stored by name and accepted even though this project defines no tile
    // property called "solid".
    plain.model.setLayerProperty("solid", 1);
    EXPECT_EQ(plain.map().layers[1].property, "solid");
    EXPECT_EQ(plain.stack.undoText(), "Layer Property");
}

} // namespace
} // namespace pixmoor
