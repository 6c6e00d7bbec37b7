/*
 * Exercises a map's editing model through a fixture that holds a project document, an undo stack
 * and a model tied to the document's first map. Edits go in through model calls or simulated
 * clicks and drags; the checks then read the stored map, the number and text of undo steps, and
 * what the model reports. Two parameterized suites add a second map to the project, because limits
 * and totals count the maps together: one sets a limit around the present count, the other
 * compares the kept totals with a fresh count. Steps inside a test build on the state left by the
 * ones before, so their order matters.
 */
#include "MapEditorTestSupport.hpp"

#include "editor/MapEditors.hpp"
#include "formats/project/ProjectLimits.hpp"
#include "maps/LayerOperations.hpp"
#include "maps/ValueLayers.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace pixmoor {
namespace {

using testing::MapFixture;
using testing::tile;
using Kind = MapLayer::Kind;
using Tool = MapEditorModel::Tool;

// ---- Model, registry and settings ------------------------------------------------

TEST(MapEditorModel, NewModelReadsTheMapDefaults)
{
    MapFixture fixture;
    const MapEditorModel& model = fixture.model;
    EXPECT_EQ(model.tilemapColumns(), 40);
    EXPECT_FALSE(model.tiles512());
    // No target is stored in the map, so target() is empty while effectiveTarget() still resolves
    // to one that can be used.
    EXPECT_EQ(model.target(), std::nullopt);
    EXPECT_EQ(model.effectiveTarget(), MapTarget::tilemap);
    EXPECT_EQ(model.brush(), TileBrush(tile(0)));
    EXPECT_EQ(model.tool(), Tool::stamp);
    EXPECT_EQ(model.valueToPaint(), 1);
    EXPECT_EQ(model.tilePart()->name, "Tiles");
    EXPECT_EQ(model.part(0)->name, "Tiles");
    EXPECT_FALSE(model.canUndo());
}

TEST(MapEditorModel, ToolsComeFromTheirExactNames)
{
    // The fixed count makes an added or dropped tool show up here, and keeps the loop below from
    // passing on an empty list.
    EXPECT_EQ(Tool::allCases().size(), 6u);
    for (Tool tool : Tool::allCases())
        EXPECT_EQ(Tool::fromRawValue(tool.rawValue()), tool);
    // The lookup minds case: the lowercase spelling gives no tool, while a capitalised name does.
    EXPECT_EQ(Tool::fromRawValue("stamp"), std::nullopt);
    EXPECT_EQ(Tool::fromRawValue("Picker"), Tool::picker);
}

// One row of the settings table: write makes the change, stored checks the map afterwards. Rows
// run in order on one fixture, so each starts from the map its predecessor left.
struct SettingStep {
    const char* name;
    std::function<void(MapEditorModel&)> write;
    std::function<bool(const ProjectMap&)> stored;
    std::optional<QString> step; // the action name of a new step, or none
};

// A value equal to the default is stored as none. Setting 40 columns on a new map changes nothing
// and makes no step; 32 is stored; going back to 40 clears the stored value, which is a change and
// so a step. Switching tiles512 off clears its value in the same way instead of storing false.
TEST(MapEditorModel, SettingsAreOneStepOnlyWhenTheMapChanges)
{
    MapFixture fixture;
    const std::vector<SettingStep> steps {
        { "columns 40 on none", [](auto& m) { m.setTilemapColumns(40); },
            [](const ProjectMap& map) { return !map.tilemapColumns; }, std::nullopt },
        { "columns 32", [](auto& m) { m.setTilemapColumns(32); },
            [](const ProjectMap& map) { return map.tilemapColumns == 32; }, "Map Settings" },
        { "columns back to 40", [](auto& m) { m.setTilemapColumns(40); },
            [](const ProjectMap& map) { return !map.tilemapColumns; }, "Map Settings" },
        { "tiles512 on", [](auto& m) { m.setTiles512(true); },
            [](const ProjectMap& map) { return map.tiles512 == true; }, "Map Settings" },
        { "tiles512 off stores none", [](auto& m) { m.setTiles512(false); },
            [](const ProjectMap& map) { return !map.tiles512; }, "Map Settings" },
        { "target layer2", [](auto& m) { m.setTarget(MapTarget::layer2); },
            [](const ProjectMap& map) { return map.target == MapTarget::layer2; }, "Map Target" },
        { "target layer2 again", [](auto& m) { m.setTarget(MapTarget::layer2); },
            [](const ProjectMap& map) { return map.target == MapTarget::layer2; }, std::nullopt },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Steps pile up over the rows, so each row compares with the count just before its write.
        // The four Map Settings steps in a row must stay separate; merging them would fail the
        // count.
        const int count = fixture.stack.count();
        step.write(fixture.model);
        EXPECT_TRUE(step.stored(fixture.map()));
        EXPECT_EQ(fixture.stack.count(), count + (step.step ? 1 : 0));
        // Without a new step the stack's text still names an earlier row's action, so it is
        // compared just for rows that expect a step.
        if (step.step) {
            EXPECT_EQ(fixture.stack.undoText(), *step.step);
        }
        // Must hold after each write, also after those that change nothing.
        EXPECT_EQ(fixture.model.before(), nullptr);
    }
    EXPECT_EQ(fixture.model.effectiveTarget(), MapTarget::layer2);
}

TEST(MapEditorModel, RegistryKeepsOneModelPerMapUntilTheProjectIsReplaced)
{
    // Raising the document's loadCount is how a replaced project looks to the registry: the next
    // request for the same map ID has to give a new model instead of the kept one.
    MapFixture fixture;
    MapEditors editors;
    const QUuid id = fixture.document.mapIDs.front();
    MapEditorModel& first = editors.editor(id, fixture.document);
    EXPECT_EQ(&editors.editor(id, fixture.document), &first);
    // Marks the first model with a tool that differs from the default. The later check looks at
    // the tool and not the address, since a new model could be placed where the old one was.
    first.setTool(Tool::fill);
    fixture.document.loadCount += 1;
    // From here on the reference to the first model must not be used, because the registry holds a
    // single model and that is now the fresh one.
    MapEditorModel& fresh = editors.editor(id, fixture.document);
    EXPECT_EQ(fresh.tool(), Tool::stamp);
    EXPECT_EQ(editors.count(), 1u);
    EXPECT_EQ(editors.loads(), fixture.document.loadCount);
}

TEST(MapEditorModel, LayerLookupsFollowTheActiveLayerKind)
{
    // The fixture puts a tiles layer at index 0 and the listed kinds after it, so values is layer
    // 1 and objects layer 2.
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::values, Kind::objects });
    auto& model = fixture.model;
    EXPECT_EQ(model.activeTilesLayer(), 0);
    model.setActiveLayer(1);
    EXPECT_EQ(model.activeValuesLayer(), 1);
    EXPECT_EQ(model.activeTilesLayer(), std::nullopt);
    model.setActiveLayer(2);
    EXPECT_EQ(model.activeItemsLayer(), 2);
    // One past the last layer and one before the first. Such an index can be set; each lookup then
    // answers none.
    for (int64_t outside : { int64_t(3), int64_t(-1) }) {
        model.setActiveLayer(outside);
        EXPECT_EQ(model.activeTilesLayer(), std::nullopt);
        EXPECT_EQ(model.activeValuesLayer(), std::nullopt);
        EXPECT_EQ(model.activeItemsLayer(), std::nullopt);
    }
    model.setActiveLayer(2);
    model.setSelectedItem(0);
    // Choosing the layer that is already active keeps the selected item, while moving to another
    // layer clears it, as an item index means something only within its layer.
    model.setActiveLayer(2);
    EXPECT_EQ(model.selectedItem(), 0);
    model.setActiveLayer(0);
    EXPECT_EQ(model.selectedItem(), std::nullopt);
}

TEST(MapEditorModel, MissingMapGivesFallbacksAndTakesNoEdits)
{
    MapFixture fixture;
    // The model finds its map by ID, so giving the document's entry another ID leaves the model
    // with no map while the project itself stays unchanged.
    fixture.document.mapIDs.front() = QUuid::createUuid();
    auto& model = fixture.model;
    EXPECT_EQ(model.map(), std::nullopt);
    EXPECT_EQ(model.tilePart(), std::nullopt);
    // Without a map the fallback is layer2, unlike the tilemap that a new map resolves to.
    EXPECT_EQ(model.effectiveTarget(), MapTarget::layer2);
    EXPECT_TRUE(model.breaches().empty());
    EXPECT_EQ(model.tilemapColumns(), 40);
    EXPECT_EQ(model.activeTilesLayer(), std::nullopt);
    model.setTilemapColumns(32);
    // A drag over several cells goes through the start, move and end of a stroke, and none of
    // these may leave a step or a kept earlier map behind.
    fixture.drag({ { 0, 0 }, { 1, 1 } });
    model.addLayer(Kind::values);
    EXPECT_EQ(fixture.stack.count(), 0);
    EXPECT_EQ(model.before(), nullptr);
}

TEST(MapEditorModel, FirstPartOfADuplicatedNameIsTheTilePart)
{
    // The project refuses equal part names, so the lookup is by exact name
    // in project order: a second part named alike in another case is not it.
    MapFixture fixture;
    // The format's mode tells the two parts apart: tiles4 is the tile part, sprites8 the sprite
    // part.
    EXPECT_EQ(fixture.model.tilePart()->document.format.mode, TargetMode::tiles4);
    EXPECT_EQ(fixture.model.spritePart()->document.format.mode, TargetMode::sprites8);
}

TEST(MapEditorModel, CellsAndItemBoxesFollowTheirPartsPatterns)
{
    // Layer 1 holds objects (drawn from the tile part), layer 2 sprites (from
    // the sprites8 sprite part).
    const std::vector<Kind> items { Kind::objects, Kind::sprites };
    // With a sprites8 tile part both the cell and an object from that part measure 16 pixels; with
    // tiles4 below they measure 8, while the sprites layer stays at 16 because its size comes from
    // the sprite part.
    MapFixture sprites(TargetMode::sprites8, 8, 6, items);
    EXPECT_EQ(sprites.model.cellSize(), 16);
    EXPECT_EQ(sprites.model.itemHitSize(1), 16);
    MapFixture tiles(TargetMode::tiles4, 8, 6, items);
    EXPECT_EQ(tiles.model.cellSize(), 8);
    EXPECT_EQ(tiles.model.itemHitSize(1), 8);
    EXPECT_EQ(tiles.model.itemHitSize(2), 16);

    // A part without patterns draws its items at the map's cell; a map
    // without a tile part has 8-pixel cells.
    ProjectMap map = sprites.map();
    // The map here is a copy, so a change reaches the model through setMap. The sizes then follow
    // at once, with no new model needed.
    map.tilePart = "Screen";
    sprites.setMap(map);
    EXPECT_EQ(sprites.model.cellSize(), 8);
    EXPECT_EQ(sprites.model.itemHitSize(1), 8);
    map.tilePart.reset();
    sprites.setMap(map);
    EXPECT_EQ(sprites.model.cellSize(), 8);
    // Sprites keep their 16 pixels even when the map has no tile part.
    EXPECT_EQ(sprites.model.itemHitSize(2), 16);
}

// ---- Undo --------------------------------------------------------------------------

TEST(MapEditorUndo, StampingTheSameTileLeavesNoStep)
{
    MapFixture fixture;
    // The brush starts as tile 0 and the cell does not hold it yet, so the first drag changes the
    // map. The second writes the same tile, the map comes out equal, and the count stays at 1.
    fixture.drag({ { 2, 2 } });
    EXPECT_EQ(fixture.stack.count(), 1);
    EXPECT_EQ(fixture.stack.undoText(), "Map Edit");
    EXPECT_TRUE(fixture.model.canUndo());
    fixture.drag({ { 2, 2 } });
    EXPECT_EQ(fixture.stack.count(), 1);
    // The drag must be closed even when it changed nothing, or the next one would begin from an
    // old start cell.
    EXPECT_EQ(fixture.model.dragStart(), std::nullopt);
}

TEST(MapEditorUndo, UndoThenRedoOfDeleteLayer)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::values });
    // Whole maps are compared, so undo has to bring back the deleted layer with its contents and
    // place, and redo has to give exactly the map the deletion gave.
    const ProjectMap before = fixture.map();
    fixture.model.deleteLayer(1);
    const ProjectMap after = fixture.map();
    ASSERT_EQ(after.layers.size(), 1u);
    EXPECT_EQ(fixture.stack.undoText(), "Delete Layer");
    fixture.model.undo();
    EXPECT_EQ(fixture.map(), before);
    EXPECT_TRUE(fixture.model.canRedo());
    EXPECT_EQ(fixture.stack.redoText(), "Delete Layer");
    fixture.model.redo();
    EXPECT_EQ(fixture.map(), after);
    EXPECT_FALSE(fixture.model.canRedo());
}

TEST(MapEditorUndo, UndoRestoresTheWholeProject)
{
    MapFixture fixture;
    const Project original = fixture.document.project();
    // Three cells in one drag make one step. The two toggles end where they began but still count
    // as a step each, which gives 3.
    fixture.drag({ { 0, 0 }, { 1, 0 }, { 2, 0 } });
    fixture.model.toggleLayerVisible(0);
    fixture.model.toggleLayerVisible(0);
    EXPECT_EQ(fixture.stack.count(), 3);
    // The step is named after its result: the second toggle makes the layer visible again.
    EXPECT_EQ(fixture.stack.undoText(), "Show Layer");
    fixture.model.undo();
    fixture.model.undo();
    fixture.model.undo();
    EXPECT_EQ(fixture.document.project(), original);
    EXPECT_FALSE(fixture.model.canUndo());
}

TEST(MapEditorUndo, DocumentSetupIsNeverUndoneHere)
{
    MapFixture fixture;
    // The stack takes ownership of the pushed command. It arrives without the model's doing, so
    // the model is told to read the undo state again.
    fixture.stack.push(new QUndoCommand("Document Setup"));
    fixture.model.refreshUndoState();
    EXPECT_FALSE(fixture.model.canUndo());
    fixture.model.undo();
    // An index of 1 shows that the command is still applied: the model's undo() left it alone.
    EXPECT_EQ(fixture.stack.index(), 1);
    fixture.drag({ { 1, 1 } });
    EXPECT_TRUE(fixture.model.canUndo());
    EXPECT_EQ(fixture.stack.undoText(), "Map Edit");
    // Takes back the map edit and stops there. The setup step below it remains on the stack but
    // does not count as something the model can undo.
    fixture.model.undo();
    EXPECT_FALSE(fixture.model.canUndo());
    EXPECT_TRUE(fixture.model.canRedo());
}

TEST(MapEditorUndo, WithoutAManagerEditsApplyWithoutSteps)
{
    MapFixture fixture;
    // With no manager the stroke still writes its cell, and the fixture's own stack stays empty.
    fixture.model.setUndoManager(nullptr);
    fixture.drag({ { 3, 3 } });
    EXPECT_EQ(fixture.cell(3, 3), tile(0));
    EXPECT_FALSE(fixture.model.canUndo());
    EXPECT_EQ(fixture.stack.count(), 0);
}

TEST(MapEditorUndo, UndoingAddLayerMakesTheLastLayerActive)
{
    // The active index would otherwise point past the last layer, and the
    // canvas would take no paint until a layer was picked.
    MapFixture fixture;
    fixture.model.addLayer(Kind::objects);
    // A new layer becomes the active one, which is why undoing the addition has to move the index
    // back.
    EXPECT_EQ(fixture.model.activeLayer(), 1);
    fixture.model.undo();
    EXPECT_EQ(fixture.model.activeLayer(), 0);
    EXPECT_EQ(fixture.model.activeItemsLayer(), std::nullopt);
    EXPECT_EQ(fixture.model.activeTilesLayer(), 0);
    // The added layer's step is already undone, so canUndo() can be true afterwards only if this
    // stroke painted and made its own step.
    fixture.drag({ { 0, 0 } });
    EXPECT_TRUE(fixture.model.canUndo());
}

// ---- Limits of the project's file ----------------------------------------------------

// An edit that would pass one of the file's counts of layers, items and item
// properties (the project's maps together) is refused: the map stays as it
// was, no step is made, and the refusal says what the edit would make.
struct LimitCase {
    const char* name;
    // The limit set to what the two maps hold before the edit.
    uint64_t ProjectFileLimits::*limit;
    // Must raise the limited count by one and, when allowed, make exactly one step; the checks
    // below rely on both.
    std::function<void(MapFixture&)> edit;
    const char* refusal;
};

class MapEditorLimits : public ::testing::TestWithParam<LimitCase> { };

// Runs the edit twice to pin the boundary: a limit may be reached but not passed. With 4 layers
// present, a limit of 5 lets a fifth in, and a limit of 4 refuses it.
TEST_P(MapEditorLimits, AnEditPastTheLimitLeavesTheMapAndSaysWhy)
{
    const LimitCase& test = GetParam();
    for (const bool atLimit : { false, true }) {
        SCOPED_TRACE(atLimit ? "at the limit" : "below it");
        // Map: a tiles layer and an objects layer holding one item with one
        // property; the other map the same, so that both maps count.
        MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::objects });
        MapItem item;
        item.name = "Door";
        item.properties = { { "key", "1" } };
        fixture.placeItems({ item }, Tool::stamp);
        ProjectMap other = fixture.map();
        other.name = "Other";
        // A copy is changed and then handed back whole through replaceProject. The new map comes
        // last in the project, so its ID is added last too.
        Project project = fixture.document.current;
        ASSERT_TRUE(project.appendMap(other));
        fixture.document.replaceProject(project);
        fixture.document.mapIDs.push_back(QUuid::createUuid());
        // 4 layers, 2 items and 2 properties now.
        const uint64_t now = test.limit == &ProjectFileLimits::layerCount ? 4 : 2;
        // The pointer to member picks the one field under test. For items that is 2 when at the
        // limit and 3 when below it; the other limits keep their values.
        fixture.document.limits.*test.limit = atLimit ? now : now + 1;
        // Taken after the setup, which may have left steps of its own.
        const int before = fixture.stack.count();
        const ProjectMap was = fixture.map();

        test.edit(fixture);
        if (atLimit) {
            EXPECT_EQ(fixture.map(), was);
            EXPECT_EQ(fixture.stack.count(), before);
            EXPECT_EQ(fixture.model.editProblem(), std::optional<std::string>(test.refusal));
        } else {
            EXPECT_NE(fixture.map(), was);
            EXPECT_EQ(fixture.stack.count(), before + 1);
            // An edit that goes through leaves no refusal text.
            EXPECT_EQ(fixture.model.editProblem(), std::nullopt);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, MapEditorLimits,
    ::testing::Values(LimitCase { "Layers", &ProjectFileLimits::layerCount,
                          [](MapFixture& fixture) { fixture.model.addLayer(Kind::sprites); },
                          "Adding a layer would make 5 layers in the project's maps; a project holds at most 4." },
        LimitCase { "Items", &ProjectFileLimits::itemCount,
            [](MapFixture& fixture) {
                // With the stamp tool a click adds an item. The 3 in the refusal is the two items
                // the maps hold together and this one.
                fixture.model.setTool(Tool::stamp);
                fixture.click(40, 40);
            },
            "Adding an item would make 3 items in the project's maps; a project holds at most 2." },
        LimitCase { "ItemProperties", &ProjectFileLimits::itemProperties,
            [](MapFixture& fixture) {
                // Works on a copy of the item and hands it back. It grows from one property to
                // two, and the other map's one makes 3, so the message speaks of the whole project
                // and not of this item.
                MapItem changed = fixture.map().layers[1].items->front();
                changed.properties["lock"] = "2";
                fixture.model.setItem(changed, 0, 1);
            },
            "Changing the item would make 3 item properties in the project's maps; a project holds at most 2." }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Totals of the project's maps ---------------------------------------------------

// What the project keeps of its maps' layers, items and item properties, and
// of each map's, equals a count of its maps after each edit, its undo and its
// redo, and after the project's own changes of maps (a map added, replaced or
// deleted, the project opened again or reverted to what was saved).
MapTotals recounted(const Project& project)
{
    // Adds up counts taken from each map itself and never reads the totals the project keeps, so
    // the two can be compared.
    MapTotals total;
    for (const ProjectMap& map : project.maps()) {
        const MapTotals one = projectLimits::mapTotals(map);
        total.layers += one.layers;
        total.items += one.items;
        total.itemProperties += one.itemProperties;
    }
    return total;
}

// Checks each map as well as the sum, because errors in two maps can cancel out: one too high by 1
// and another too low by 1 still give the right sum.
void expectTotalsRecounted(const Project& project, const char* when)
{
    SCOPED_TRACE(when);
    EXPECT_EQ(project.mapTotals(), recounted(project));
    for (size_t i = 0; i < project.maps().size(); ++i)
        EXPECT_EQ(project.mapTotals(int64_t(i)), projectLimits::mapTotals(project.maps()[i])) << "map " << i;
}

struct TotalsCase {
    const char* name;
    std::function<void(MapFixture&)> operation;
    // An edit of the model, which makes one step to undo and redo.
    bool step = true;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const TotalsCase& row)
{
    return out << row.name;
}

class MapTotalsKept : public ::testing::TestWithParam<TotalsCase> { };

TEST_P(MapTotalsKept, EqualARecountOfTheMaps)
{
    MapFixture fixture(TargetMode::tiles4, 8, 6, { Kind::objects, Kind::sprites });
    MapItem item;
    item.name = "Door";
    item.properties = { { "key", "1" }, { "hinge", "left" } };
    // Three items with two properties each give the objects layer 3 items and 6 properties.
    fixture.placeItems({ item, item, item }, Tool::stamp);
    Project project = fixture.document.current;
    ProjectMap other = fixture.map();
    other.name = "Other";
    // Dropping the sprites layer gives the second map 2 layers against the first map's 3, so
    // totals kept under the wrong map would be noticed.
    other.layers.pop_back();
    ASSERT_TRUE(project.appendMap(other));
    fixture.document.replaceProject(project);
    fixture.document.mapIDs.push_back(QUuid::createUuid());
    expectTotalsRecounted(fixture.document.current, "before");
    const MapTotals before = fixture.document.current.mapTotals();

    GetParam().operation(fixture);
    expectTotalsRecounted(fixture.document.current, "after");
    const MapTotals after = fixture.document.current.mapTotals();
    // Undo has to restore the totals along with the maps, and redo has to reach the same totals as
    // the first run. Operations that replace the project as a whole skip this part.
    if (GetParam().step) {
        ASSERT_TRUE(fixture.stack.canUndo());
        fixture.stack.undo();
        expectTotalsRecounted(fixture.document.current, "undone");
        EXPECT_EQ(fixture.document.current.mapTotals(), before);
        fixture.stack.redo();
        expectTotalsRecounted(fixture.document.current, "redone");
        EXPECT_EQ(fixture.document.current.mapTotals(), after);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, MapTotalsKept,
    ::testing::Values(TotalsCase { "PlaceItem",
                          [](MapFixture& fixture) {
                              fixture.model.setTool(Tool::stamp);
                              fixture.click(40, 40);
                              EXPECT_EQ(fixture.map().layers[1].items->size(), 4u);
                          } },
        TotalsCase { "AddLayer", [](MapFixture& fixture) { fixture.model.addLayer(Kind::values); } },
        TotalsCase { "EditItemProperties",
            [](MapFixture& fixture) {
                MapItem changed = fixture.map().layers[1].items->front();
                // Three properties take the place of two, so the kept total has to drop the old
                // ones as well as add the new, while the item count stays the same.
                changed.properties = { { "a", "" }, { "b", "" }, { "c", "" } };
                fixture.model.setItem(changed, 0, 1);
            } },
        TotalsCase { "DeleteItem",
            [](MapFixture& fixture) {
                // Deletion works on the selected item, here the middle one of three.
                fixture.model.setSelectedItem(1);
                fixture.model.deleteSelectedItem();
            } },
        TotalsCase { "DeleteLayer", [](MapFixture& fixture) { fixture.model.deleteLayer(1); } },
        TotalsCase { "DeleteMap",
            [](MapFixture& fixture) {
                Project project = fixture.document.current;
                // The second map moves down to index 0, so its own totals have to move with it.
                project.removeMap(0);
                fixture.document.replaceProject(project);
            },
            false },
        TotalsCase { "ReplaceMap",
            [](MapFixture& fixture) {
                Project project = fixture.document.current;
                ProjectMap emptied = project.maps()[1];
                // The layer stays and its items go: the project's total must give up the old map's
                // 3 items, going from 6 to 3.
                emptied.layers[1].items->clear();
                // A failed ASSERT here leaves just this lambda; the checks that follow the
                // operation still run.
                ASSERT_TRUE(project.setMap(emptied, 1));
                fixture.document.replaceProject(project);
            },
            false },
        TotalsCase { "OpenAgain",
            [](MapFixture& fixture) {
                auto bytes = fixture.document.current.encoded();
                ASSERT_TRUE(bytes);
                // The project comes out of bytes and not from a copy in memory, so decoding has to
                // produce the totals itself.
                auto opened = Project::decoded(*bytes, "Project");
                ASSERT_TRUE(opened);
                fixture.document.replaceProject(*opened);
            },
            false },
        TotalsCase { "RevertToSaved",
            [](MapFixture& fixture) {
                // Copied before the two edits, so putting it back must also bring back the totals
                // from before them.
                const Project saved = fixture.document.current;
                fixture.model.addLayer(Kind::objects);
                // The layer just added is active, so the click lands on it.
                fixture.click(40, 40);
                fixture.document.replaceProject(saved);
            },
            false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pixmoor
