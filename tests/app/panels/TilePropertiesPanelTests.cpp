/*
 * Drives the tile properties panel through its own widgets, found by object name, and reads the
 * outcome from the project part, the undo stack and the panel's labels. Selections are set on the
 * editor model while property values and metatiles live in the artwork document, and the panel
 * sits between the two. One fixture builds a single-part project; a second adds another part that
 * fills the project almost to a limit. The last test uses neither and checks that flags on the
 * editor model open and close the sheets over a window.
 */
#include "app/panels/TilePropertiesPanel.hpp"

#include "EventCeiling.hpp"
#include "app/panels/PalettesPanel.hpp"
#include "app/panels/PanelPresenters.hpp"

#include "app/shell/ArtworkDocument.hpp"
#include "editor/EditorModel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

// In 8-pixel cells the default 128 × 64 sheet is 16 tiles wide and 8 high, so tile 16 lies
// directly under tile 0. The tile numbers expected in the tests below rest on that width.
PixelDocument tileSheet(TargetMode mode = TargetMode::tiles4, int64_t width = 128, int64_t height = 64)
{
    return PixelDocument(CanvasFormat(mode, width, height, true));
}

// A one-part window document, the part's editor and the window's undo stack.
struct TilePropertiesFixture {
    // The artwork and the editor start from the same document, so tile numbers worked out from the
    // editor's selection fit the part being edited. Without `withStack` the panel gets a null
    // stack, though the fixture still owns one to check against.
    explicit TilePropertiesFixture(PixelDocument document = tileSheet(), bool withStack = true)
        : artwork(document)
        , editor(document, BrushModeSettings(), false)
        , panel(artwork, artwork.partIDs().front(), editor, withStack ? &stack : nullptr)
    {
        // The request flag is set by hand because no presenter is involved here. The panel must
        // really be shown: Qt counts a child widget as visible only while its ancestors are, and
        // several checks read isVisible().
        editor.setShowTileProperties(true);
        panel.show();
    }
    template <typename Widget> Widget* control(const QString& name) const
    {
        auto* found = panel.findChild<Widget*>(name);
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. A
        // missing widget is reported by name and null is returned.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Looks the part up again at each call, so a check after an edit, undo or redo reads the
    // project's present state.
    const ProjectPart& part() const { return artwork.project().parts().front(); }
    void select(int64_t x, int64_t y, int64_t width, int64_t height)
    {
        editor.setSelection(PixelRegion { x, y, width, height });
    }
    // Appends to a copy of the part's properties and writes the list back with the metatiles
    // unchanged. It goes straight to the artwork and not through the panel, so it adds no undo
    // step: tests that count steps see just those made by the panel.
    void addProperty(TileProperty property)
    {
        auto properties = part().properties;
        properties.push_back(std::move(property));
        artwork.setTileData(std::move(properties), std::vector(part().metatiles), artwork.partIDs().front());
    }
    QString valuesTitle() const { return control<QGroupBox>(QStringLiteral("Tile values"))->title(); }
    // Looks for a label with exactly this text in the values box. Hidden labels do not count, so a
    // hint that exists but is not shown gives false.
    bool valuesSay(const QString& text) const
    {
        for (const QLabel* label : control<QGroupBox>(QStringLiteral("Tile values"))->findChildren<QLabel*>())
            if (label->text() == text && label->isVisible())
                return true;
        return false;
    }

    // The order of these members matters: the panel is given the other three, so it is built last
    // and destroyed first.
    QUndoStack stack;
    ArtworkDocument artwork;
    EditorModel editor;
    TilePropertiesPanel panel;
};

// One selection and what the panel should make of it. `tiles` lists tile numbers row by row, and
// `width` and `height` count tiles, not pixels.
struct SelectionCase {
    const char* name;
    TargetMode mode;
    std::optional<PixelRegion> selection;
    std::vector<int64_t> tiles;
    int64_t width, height;
    const char* title;
};

class TilePropertiesSelection : public ::testing::TestWithParam<SelectionCase> { };

// A selection that covers only part of a cell still takes the whole cell. The title must agree in
// both places that give it, the group box and the panel's own selectionTitle().
TEST_P(TilePropertiesSelection, TheSelectionTouchesWholeCells)
{
    const SelectionCase& row = GetParam();
    TilePropertiesFixture fixture(tileSheet(row.mode, 128, 64));
    fixture.editor.setSelection(row.selection);
    const TileNumbers selected = fixture.panel.selectedTiles();
    EXPECT_EQ(selected.numbers, row.tiles);
    EXPECT_EQ(selected.width, row.width);
    EXPECT_EQ(selected.height, row.height);
    EXPECT_EQ(fixture.valuesTitle(), QString::fromUtf8(row.title));
    EXPECT_EQ(fixture.panel.selectionTitle(), QString::fromUtf8(row.title));
}

// In "fourCells" the pixels 4 to 11 cross the edge at 8 both ways, which gives columns 0 and 1 of
// rows 0 and 1: tiles 0, 1, 16 and 17. In "sprites" the cells are 16 pixels wide, so x 20 falls in
// tile 1, where 8-pixel cells would give 2. The last case has a selection but a mode without
// tiles, and reads as if nothing were selected. The names become test names, so they may hold no
// spaces.
INSTANTIATE_TEST_SUITE_P(Selections, TilePropertiesSelection,
    ::testing::Values(SelectionCase { "none", TargetMode::tiles4, std::nullopt, {}, 0, 0, "Selected Tiles" },
        SelectionCase {
            "fourCells", TargetMode::tiles4, PixelRegion { 4, 4, 8, 8 }, { 0, 1, 16, 17 }, 2, 2, "4 Tiles" },
        SelectionCase { "tileSeven", TargetMode::tiles4, PixelRegion { 56, 0, 8, 8 }, { 7 }, 1, 1, "Tile 7" },
        SelectionCase { "sprites", TargetMode::sprites8, PixelRegion { 20, 0, 4, 4 }, { 1 }, 1, 1, "Tile 1" },
        SelectionCase {
            "notAPatternMode", TargetMode::next320, PixelRegion { 0, 0, 16, 16 }, {}, 0, 0, "Selected Tiles" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TilePropertiesPanel, SaysWhatToDoWithoutSelectionOrProperties)
{
    TilePropertiesFixture fixture;
    EXPECT_TRUE(
        fixture.valuesSay(QStringLiteral("Select tiles on the canvas with the Select tool to set their values.")));
    // Saving a metatile needs a name and a selection. The name is typed first, so the button's
    // change after the selection below is due to the selection alone.
    fixture.control<QLineEdit>(QStringLiteral("Metatile name"))->setText(QStringLiteral("Door"));
    EXPECT_FALSE(fixture.control<QPushButton>(QStringLiteral("Save metatile"))->isEnabled());
    fixture.select(0, 0, 8, 8);
    EXPECT_TRUE(fixture.valuesSay(QStringLiteral("Add a property below to give the selected tiles values.")));
    EXPECT_TRUE(fixture.control<QPushButton>(QStringLiteral("Save metatile"))->isEnabled());
}

// What is typed in the form for a new property, and whether it may be added. `kind` is the text
// shown in the kind box, not an enum value.
struct AddCase {
    const char* name;
    QString typed;
    const char* kind;
    QString choices;
    bool allowed;
};

class TilePropertiesAdd : public ::testing::TestWithParam<AddCase> { };

TEST_P(TilePropertiesAdd, AddPropertyIsAllowedForANewNameAndEnoughChoices)
{
    const AddCase& row = GetParam();
    TilePropertiesFixture fixture;
    // Gives the "takenIgnoringCase" row a name to clash with.
    fixture.addProperty(TileProperty("Solid", TileProperty::Kind::flag));
    auto* kind = fixture.control<QComboBox>(QStringLiteral("New property kind"));
    EXPECT_EQ(kind->currentText(), QStringLiteral("Choice"));
    kind->setCurrentIndex(kind->findText(QString::fromLatin1(row.kind)));
    fixture.control<QLineEdit>(QStringLiteral("New property name"))->setText(row.typed);
    // The choices field is shown only for the Choice kind, so the rows of other kinds leave it
    // alone.
    if (auto* choices = fixture.control<QLineEdit>(QStringLiteral("New property choices")); choices->isVisible())
        choices->setText(row.choices);
    EXPECT_EQ(fixture.panel.canAddProperty(), row.allowed);
    EXPECT_EQ(fixture.control<QPushButton>(QStringLiteral("Add property"))->isEnabled(), row.allowed);
}

// Names are compared after trimming and without regard to case, so "  sOLID " clashes with
// "Solid". A Choice needs two entries that are not blank: "grass, ,sand" has two and passes, " ,
// ," has none. Equal entries count separately, so "a,a" passes.
INSTANTIATE_TEST_SUITE_P(Names, TilePropertiesAdd,
    ::testing::Values(AddCase { "emptyName", QString(), "On or off", {}, false },
        AddCase { "spacesOnly", QStringLiteral(" \t "), "Number", {}, false },
        AddCase { "takenIgnoringCase", QStringLiteral("  sOLID "), "On or off", {}, false },
        AddCase { "newFlag", QStringLiteral("Ladder"), "On or off", {}, true },
        AddCase {
            "twoChoicesAroundAnEmptyOne", QStringLiteral("Ground"), "Choice", QStringLiteral("grass, ,sand"), true },
        AddCase { "oneChoice", QStringLiteral("Ground"), "Choice", QStringLiteral("grass"), false },
        AddCase { "onlyCommas", QStringLiteral("Ground"), "Choice", QStringLiteral(" , ,"), false },
        AddCase { "equalChoices", QStringLiteral("Ground"), "Choice", QStringLiteral("a,a"), true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TilePropertiesPanel, AddedPropertiesAreTrimmedAndDropChoicesOfOtherKinds)
{
    TilePropertiesFixture fixture;
    auto* kind = fixture.control<QComboBox>(QStringLiteral("New property kind"));
    auto* name = fixture.control<QLineEdit>(QStringLiteral("New property name"));
    auto* choices = fixture.control<QLineEdit>(QStringLiteral("New property choices"));
    name->setText(QStringLiteral("  Depth\t"));
    // Typed while the kind is still Choice. Switching to Number hides the field but leaves its
    // text, which must not end up in the stored property.
    choices->setText(QStringLiteral("a, b"));
    kind->setCurrentIndex(kind->findText(QStringLiteral("Number")));
    EXPECT_FALSE(choices->isVisible());
    QTest::mouseClick(fixture.control<QPushButton>(QStringLiteral("Add property")), Qt::LeftButton);
    ASSERT_EQ(fixture.part().properties.size(), 1u);
    EXPECT_EQ(fixture.part().properties.front(), TileProperty("Depth", TileProperty::Kind::number));
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(choices->text().isEmpty());
    // The form empties its text fields after adding but keeps the kind, ready for another property
    // of the same sort.
    EXPECT_EQ(kind->currentText(), QStringLiteral("Number"));
    EXPECT_EQ(fixture.stack.undoText(), QStringLiteral("Add Property"));
}

TEST(TilePropertiesPanel, AFlagOnMixedTilesShowsOffAndSetsThemAllInOneStep)
{
    TilePropertiesFixture fixture;
    TileProperty solid("Solid", TileProperty::Kind::flag);
    // Value 1 goes to tiles 0 and 1, so the stored list is { 1, 1 }. Tile 2 lies past its end and
    // counts as 0, which makes the selection of three tiles mixed.
    solid.setValue(1, std::vector<int64_t> { 0, 1 });
    fixture.addProperty(solid);
    fixture.select(0, 0, 24, 8); // tiles 0, 1, 2
    auto* toggle = fixture.control<QCheckBox>(QStringLiteral("Tile value Solid"));
    EXPECT_FALSE(toggle->isChecked());
    // The box shows off for mixed tiles, so one click turns it on for all three: { 1, 1 } becomes
    // { 1, 1, 1 } in a single undo step.
    toggle->click();
    const TileProperty& stored = fixture.part().properties.front();
    EXPECT_EQ(stored.values, (std::vector<int64_t> { 1, 1, 1 }));
    EXPECT_EQ(fixture.stack.count(), 1);
    EXPECT_EQ(fixture.stack.undoText(), QStringLiteral("Set Solid"));
    EXPECT_TRUE(fixture.control<QCheckBox>(QStringLiteral("Tile value Solid"))->isChecked());

    fixture.stack.undo();
    EXPECT_EQ(fixture.part().properties.front().values, (std::vector<int64_t> { 1, 1 }));
    EXPECT_FALSE(fixture.control<QCheckBox>(QStringLiteral("Tile value Solid"))->isChecked());
    fixture.stack.redo();
    EXPECT_EQ(fixture.part().properties.front().values, (std::vector<int64_t> { 1, 1, 1 }));

    // Setting 0 on the last tiles leaves no zeros at the end.
    fixture.select(8, 0, 16, 8);
    // Tiles 1 and 2 are both on, so the click turns them off. That would give { 1, 0, 0 }, stored
    // as { 1 }.
    fixture.control<QCheckBox>(QStringLiteral("Tile value Solid"))->click();
    EXPECT_EQ(fixture.part().properties.front().values, (std::vector<int64_t> { 1 }));
}

TEST(TilePropertiesPanel, AChoiceOnMixedTilesOffersMixedUntilTheyAgree)
{
    TilePropertiesFixture fixture;
    TileProperty ground("Ground", TileProperty::Kind::choice, { "grass", "sand", "water" });
    // A choice is stored as its index: tile 1 gets 2, "water", while tile 0 has no stored value
    // and reads as 0, "grass". The two differ, so the box offers "Mixed".
    ground.setValue(2, std::vector<int64_t> { 1 });
    fixture.addProperty(ground);
    fixture.select(0, 0, 16, 8);
    auto* picker = fixture.control<QComboBox>(QStringLiteral("Tile value Ground"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Mixed"));
    const int sand = picker->findText(QStringLiteral("sand"));
    picker->setCurrentIndex(sand);
    // Qt emits activated() only when a user picks an entry, not from setCurrentIndex(), so the
    // test emits it itself.
    emit picker->activated(sand);
    EXPECT_EQ(fixture.part().properties.front().values, (std::vector<int64_t> { 1, 1 }));
    // Looked up again by name, so the checks read the control the panel has after the change.
    // "Mixed" is gone from it because both tiles now hold sand.
    picker = fixture.control<QComboBox>(QStringLiteral("Tile value Ground"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("sand"));
    EXPECT_EQ(picker->findText(QStringLiteral("Mixed")), -1);
}

TEST(TilePropertiesPanel, ANumberOnMixedTilesReadsMixedAndStepsFromZero)
{
    TilePropertiesFixture fixture;
    TileProperty depth("Depth", TileProperty::Kind::number);
    // Tile 0 holds 9 and tile 1 has no stored value, so it reads as 0. The label says "Mixed"
    // while the stepper stands at 0, not at the first tile's 9.
    depth.setValue(9, std::vector<int64_t> { 0 });
    fixture.addProperty(depth);
    fixture.select(0, 0, 16, 8);
    EXPECT_EQ(
        fixture.control<QLabel>(QStringLiteral("Tile value label Depth"))->text(), QStringLiteral("Depth: Mixed"));
    auto* stepper = fixture.control<QSpinBox>(QStringLiteral("Tile value Depth"));
    EXPECT_EQ(stepper->value(), 0);
    EXPECT_EQ(stepper->minimum(), 0);
    EXPECT_EQ(stepper->maximum(), 255);
    // One step up from 0 writes 1 to both tiles and so replaces the 9; it does not add 1 to each
    // tile's own value.
    stepper->stepUp();
    EXPECT_EQ(fixture.part().properties.front().values, (std::vector<int64_t> { 1, 1 }));
    EXPECT_EQ(fixture.control<QLabel>(QStringLiteral("Tile value label Depth"))->text(), QStringLiteral("Depth: 1"));
}

TEST(TilePropertiesPanel, MetatilesAreSavedFromTheSelectionAndDeletedUndoably)
{
    TilePropertiesFixture fixture;
    // Starts in the middle of tile 0 and reaches into tiles 1, 16 and 17, so the metatile is 2 × 2
    // tiles although the selection is only 8 pixels wide.
    fixture.select(4, 4, 8, 8);
    fixture.control<QLineEdit>(QStringLiteral("Metatile name"))->setText(QStringLiteral(" Door "));
    QTest::mouseClick(fixture.control<QPushButton>(QStringLiteral("Save metatile")), Qt::LeftButton);
    ASSERT_EQ(fixture.part().metatiles.size(), 1u);
    const Metatile& door = fixture.part().metatiles.front();
    EXPECT_EQ(door.name, "Door");
    EXPECT_EQ(door.width, 2);
    EXPECT_EQ(door.height, 2);
    std::vector<int64_t> numbers;
    // Entries are stored row by row, the upper row first.
    for (const auto& entry : door.entries)
        numbers.push_back(entry->tile());
    EXPECT_EQ(numbers, (std::vector<int64_t> { 0, 1, 16, 17 }));
    EXPECT_TRUE(fixture.control<QLineEdit>(QStringLiteral("Metatile name"))->text().isEmpty());
    EXPECT_EQ(fixture.control<QLabel>(QStringLiteral("Metatile size 0"))->text(), QStringLiteral("2 × 2 tiles"));

    // A name taken in another letter case cannot be saved again.
    fixture.control<QLineEdit>(QStringLiteral("Metatile name"))->setText(QStringLiteral("DOOR"));
    EXPECT_FALSE(fixture.control<QPushButton>(QStringLiteral("Save metatile"))->isEnabled());

    fixture.control<QPushButton>(QStringLiteral("Delete metatile 0"))->click();
    EXPECT_TRUE(fixture.part().metatiles.empty());
    EXPECT_EQ(fixture.stack.undoText(), QStringLiteral("Delete Metatile"));
    fixture.stack.undo();
    EXPECT_EQ(fixture.part().metatiles.size(), 1u);
    EXPECT_EQ(fixture.stack.redoText(), QStringLiteral("Delete Metatile"));
    fixture.stack.redo();
    EXPECT_TRUE(fixture.part().metatiles.empty());
}

// The panel of a tile part with `properties`, in a project whose other part
// brings it near a limit.
struct BesideAnotherPart {
    // `other` is taken by value and moved on, so a caller can hand over a part with millions of
    // values without a second copy.
    BesideAnotherPart(std::vector<TileProperty> properties, ProjectPart other)
        : artwork(projectOf(shown, std::move(properties), std::move(other)))
        , editor(shown, BrushModeSettings(), false)
        , panel(artwork, artwork.partIDs().front(), editor, &stack)
    {
        editor.setShowTileProperties(true);
        panel.show();
    }
    // Static because it runs while the members are still being built. The shown part goes in
    // first, so parts().front() and partIDs().front() both mean the part the panel edits.
    static Project projectOf(const PixelDocument& shown, std::vector<TileProperty> properties, ProjectPart other)
    {
        std::vector<ProjectPart> parts;
        parts.push_back(ProjectPart { "Shown", shown, BrushModeSettings(), std::move(properties), {} });
        parts.push_back(std::move(other)); // moved, not copied as a list of values would be
        return Project::fromParts(std::move(parts)).value();
    }

    // Must stay the first member: the artwork and the editor are built from it.
    const PixelDocument shown = tileSheet();
    QUndoStack stack;
    ArtworkDocument artwork;
    EditorModel editor;
    TilePropertiesPanel panel;
};

TEST(TilePropertiesPanel, AValuePastTheProjectsValueCountIsRefusedWithAnAlert)
{
    // Another part holds 64 properties set on every tile of the largest tile
    // part but one: the first value set here reaches 16 Mi values together,
    // the next passes them, changes nothing and says the limit.
    const size_t all = size_t(TileProperty::maxPatterns);
    // The expected message shows the sum: 64 full properties make 16,777,216 values, which is
    // 262,144 for each. Taking one value from the last leaves 16,777,215, so the value set on
    // "Solid" fills the project and the one on "Water" would be number 16,777,217.
    TileProperty full("Full", TileProperty::Kind::flag);
    full.values.assign(all, 1);
    ProjectPart other { "Other", tileSheet(), BrushModeSettings(), std::vector<TileProperty>(63, full), {} };
    other.properties.push_back(full);
    other.properties.back().values.pop_back();
    BesideAnotherPart fixture(
        { TileProperty("Solid", TileProperty::Kind::flag), TileProperty("Water", TileProperty::Kind::flag) },
        std::move(other));
    // Binds the fixture's members by position, so the names must follow the order in which the
    // struct declares them, and a member added there needs a name here.
    auto& [shown, stack, artwork, editor, panel] = fixture;
    editor.setSelection(PixelRegion { 0, 0, 8, 8 });

    // The arguments are the value, the property's index in the part and its name, which the alert
    // quotes.
    panel.setValue(1, 0, "Solid");
    const ProjectPart& part = artwork.project().parts().front();
    EXPECT_EQ(part.properties[0].values, (std::vector<int64_t> { 1 }));
    EXPECT_EQ(panel.alert(), nullptr);
    EXPECT_EQ(stack.count(), 1);

    // An equal revision afterwards shows that the refused value never reached the artwork, not
    // merely that it was put in and taken out again.
    const uint64_t revision = artwork.revision();
    panel.setValue(1, 1, "Water");
    EXPECT_EQ(artwork.revision(), revision);
    EXPECT_TRUE(artwork.project().parts().front().properties[1].values.empty());
    EXPECT_EQ(stack.count(), 1);
    ASSERT_NE(panel.alert(), nullptr);
    EXPECT_EQ(panel.alert()->text(),
        QStringLiteral("Setting \u201CWater\u201D would make 16,777,217 tile property values; a project holds at most "
                       "16,777,216."));
    // The control shows what the part holds again.
    QTRY_VERIFY_WITH_TIMEOUT(
        !panel.findChild<QCheckBox*>(QStringLiteral("Tile value Water"))->isChecked(), eventCeilingMs);
}

TEST(TilePropertiesPanel, AMetatilePastTheProjectsMetatileCountIsRefusedWithAnAlert)
{
    // Another part holds all the metatiles a project may but one: the first
    // saved here reaches the limit, the next passes it, changes nothing and
    // says the limit.
    BesideAnotherPart fixture({}, ProjectPart { "Other", tileSheet(), BrushModeSettings(), {},
                                        std::vector<Metatile>(size_t(ProjectFileLimits().metatileCount) - 1) });
    auto& [shown, stack, artwork, editor, panel] = fixture;
    // One row of two tiles. Its size does not matter to the limit, which counts metatiles and not
    // their tiles.
    editor.setSelection(PixelRegion { 0, 0, 16, 8 });
    auto* name = panel.findChild<QLineEdit*>(QStringLiteral("Metatile name"));
    auto* save = panel.findChild<QPushButton*>(QStringLiteral("Save metatile"));
    ASSERT_TRUE(name && save);

    // The other part holds 65,535 metatiles, so "Door" makes 65,536 and is accepted, while
    // "Window" below would make 65,537.
    name->setText(QStringLiteral("Door"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(artwork.project().parts().front().metatiles.size(), 1u);
    EXPECT_EQ(panel.alert(), nullptr);
    EXPECT_EQ(stack.count(), 1);

    const uint64_t revision = artwork.revision();
    name->setText(QStringLiteral("Window"));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(artwork.revision(), revision);
    EXPECT_EQ(artwork.project().parts().front().metatiles.size(), 1u);
    EXPECT_EQ(stack.count(), 1);
    ASSERT_NE(panel.alert(), nullptr);
    EXPECT_EQ(panel.alert()->text(),
        QStringLiteral("Changing the metatiles would make 65,537 metatiles; a project holds at most 65,536."));
    // The name stays to be saved once there is room.
    EXPECT_EQ(name->text(), QStringLiteral("Window"));
}

TEST(TilePropertiesPanel, ChangesApplyWithoutAnUndoStack)
{
    // The panel gets no stack, so the deletion must reach the artwork directly. The fixture's own
    // stack staying empty shows that nothing was pushed.
    TilePropertiesFixture fixture(tileSheet(), false);
    fixture.addProperty(TileProperty("Solid", TileProperty::Kind::flag));
    fixture.control<QPushButton>(QStringLiteral("Delete property 0"))->click();
    EXPECT_TRUE(fixture.part().properties.empty());
    EXPECT_EQ(fixture.stack.count(), 0);
}

TEST(TilePropertiesPanel, DoneClosesAndClearsTheRequest)
{
    TilePropertiesFixture fixture;
    // Done must do both: hide the panel and clear the flag on the model. A flag left set would
    // keep asking for a sheet that is closed.
    QTest::mouseClick(fixture.control<QPushButton>(QStringLiteral("Tile properties done")), Qt::LeftButton);
    EXPECT_FALSE(fixture.panel.isVisible());
    EXPECT_FALSE(fixture.editor.showTileProperties());
}

TEST(PanelPresenters, TheWindowShowsEachSheetWhileTheModelAsksForIt)
{
    QTemporaryDir folder;
    PaletteLibrary library(folder.filePath(QStringLiteral("Palettes")));
    const PixelDocument document = tileSheet();
    ArtworkDocument artwork(document);
    EditorModel editor(document, BrushModeSettings(), false);
    QUndoStack stack;
    // Declared after everything the sheets use. The sheets are children of this window, so they
    // are destroyed with it, before the editor, the artwork, the stack and the library.
    QWidget window;
    window.show();
    presentPalettesPanel(editor, &window, library);
    presentTilePropertiesPanel(editor, artwork, artwork.partIDs().front(), &stack, &window);

    editor.setShowPalettes(true);
    // Counts only visible dialogs, so one that is closed but not yet deleted does not count as a
    // sheet.
    auto sheets = [&] {
        int shown = 0;
        for (const QDialog* sheet : window.findChildren<QDialog*>())
            shown += sheet->isVisible() ? 1 : 0;
        return shown;
    };
    ASSERT_NE(window.findChild<PalettesPanel*>(), nullptr);
    EXPECT_EQ(sheets(), 1);
    editor.setShowPalettes(false);
    EXPECT_EQ(sheets(), 0);

    // The palettes sheet is closed by clearing the flag; this one is closed by its own button
    // below, which must clear the flag in turn.
    editor.setShowTileProperties(true);
    auto* tiles = window.findChild<TilePropertiesPanel*>();
    ASSERT_NE(tiles, nullptr);
    EXPECT_TRUE(tiles->isVisible());
    // Window-modal blocks input to the window it belongs to and leaves other windows usable.
    EXPECT_EQ(tiles->windowModality(), Qt::WindowModal);
    QTest::mouseClick(tiles->findChild<QPushButton*>(QStringLiteral("Tile properties done")), Qt::LeftButton);
    EXPECT_FALSE(editor.showTileProperties());
    EXPECT_EQ(sheets(), 0);
}

} // namespace
} // namespace pixmoor
