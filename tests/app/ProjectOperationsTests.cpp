/*
 * Checks the operations that change a project of parts and maps: adding, removing, renaming,
 * moving and editing them, undoing and redoing those steps, and refusing them at the limits of the
 * project file. Tests build a Project, hand it to an ArtworkDocument, keep the identities or the
 * layout from before, run an operation and compare. Parts and maps are addressed by QUuid, while
 * maps refer to parts by name, so a rename has to reach the maps as well. The limit tests share
 * one pattern: a project one step short of a limit, a step that lands on it, then the same kind of
 * step again, which must be refused and change nothing.
 */
#include "app/AppTestSupport.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/project/ProjectLimits.hpp"

#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

namespace pixmoor {
namespace {

using pixmoor::support::part;

// Project::fromParts checks the parts and maps and may refuse them. EXPECT_TRUE is used because
// ASSERT_TRUE can't stand in a function that returns a value.
Project projectOf(std::vector<ProjectPart> parts, std::vector<ProjectMap> maps = {})
{
    auto project = Project::fromParts(std::move(parts), std::move(maps));
    EXPECT_TRUE(project.has_value());
    return *project;
}

using pixmoor::support::partNames;

// Screen A, sprites B, screen C, tiles T, and map M on T and B.
Project sampleProject()
{
    // Tests pick the parts by place: 0 is screen A, 1 is sprites B, 2 is screen C and 3 is tiles
    // T. Changing this order breaks them. B and T can't be removed while M names them.
    return projectOf({ part("A", TargetMode::spectrum), part("B", TargetMode::sprites8), part("C", TargetMode::next320),
                         part("T", TargetMode::tiles4) },
        { ProjectMap("M", 4, 4, "T", "B") });
}

// Part names are compared without regard to case, so "sprites 2" also takes "Sprites 2" and the
// new part becomes "Sprites 3". A map may share a part's name, as the map "Sprites" does here.
TEST(ProjectOperations, AddPartTakesTheFirstFreeNameAndBecomesCurrent)
{
    ArtworkDocument document(
        projectOf({ part("Sprites", TargetMode::sprites8), part("sprites 2", TargetMode::sprites4) },
            { ProjectMap("Sprites", 2, 2, std::nullopt, std::nullopt) }));
    document.setCurrentMapID(document.mapIDs()[0]);
    // The call to value() throws if the part is refused, which ends the test at this line.
    const QUuid added = document.addPart(PixelDocument(TargetMode::sprites4)).value();
    EXPECT_EQ(partNames(document), (std::vector<std::string> { "Sprites", "sprites 2", "Sprites 3" }));
    EXPECT_EQ(document.partIDs().back(), added);
    EXPECT_EQ(document.currentID(), added);
    // The map stays selected, so the window keeps showing it.
    EXPECT_EQ(document.currentMapID(), document.mapIDs()[0]);
    // The default name depends on the kind of part. No part is called "Tiles" yet, so it gets no
    // number.
    const QUuid tiles = document.addPart(PixelDocument(TargetMode::tiles4)).value();
    EXPECT_EQ(tiles, document.currentID());
    EXPECT_EQ(partNames(document).back(), "Tiles");
}

// Both numbers are places in the part list as it was before the removal.
struct RemovalCase {
    int64_t current;
    int64_t becomes;
};

class RemovingTheCurrentPart : public ::testing::TestWithParam<RemovalCase> { };

TEST_P(RemovingTheCurrentPart, MakesThePreviousOneCurrent)
{
    ArtworkDocument document(projectOf({ part("P0", TargetMode::spectrum), part("P1", TargetMode::spectrum),
        part("P2", TargetMode::spectrum), part("P3", TargetMode::spectrum) }));
    // Kept from before the removal, so that the expected place still means the original order once
    // the list has become shorter.
    const std::vector<QUuid> ids = document.partIDs();
    document.setCurrentID(ids[size_t(GetParam().current)]);
    ASSERT_TRUE(document.removePart(ids[size_t(GetParam().current)]));
    EXPECT_EQ(document.partIDs().size(), 3u);
    EXPECT_EQ(document.currentID(), ids[size_t(GetParam().becomes)]);
}

// The part before the removed one takes over: 3 gives 2, and 1 gives 0. The first part has none
// before it, so the one that followed it becomes current.
INSTANTIATE_TEST_SUITE_P(Places, RemovingTheCurrentPart,
    ::testing::Values(RemovalCase { 0, 1 }, RemovalCase { 3, 2 }, RemovalCase { 1, 0 }));

// Removing A moves C from place 2 to place 1. The current part must therefore be remembered by
// identity; a remembered place would now point at T.
TEST(ProjectOperations, RemovingAnotherPartKeepsTheCurrentOne)
{
    ArtworkDocument document(sampleProject());
    const QUuid c = document.partIDs()[2];
    document.setCurrentID(c);
    ASSERT_TRUE(document.removePart(document.partIDs()[0]));
    EXPECT_EQ(document.currentID(), c);
}

// Each refusal must come before the document is touched, since one layout taken at the start is
// compared at the end of the whole series.
TEST(ProjectOperations, RefusedOperationsLeaveTheDocumentAsItWas)
{
    ArtworkDocument document(sampleProject());
    const ArtworkDocument::Layout before = document.layout();
    const QUuid b = document.partIDs()[1];
    // B is the sprite part of map M, and the error names the map that holds on to it.
    EXPECT_EQ(document.removePart(b).error(), ProjectError::partInUse("M"));
    // Names are trimmed before they are checked, so a space and a line break count as empty. The
    // next two lines show that "a" collides with "A" and the map "m" with "M".
    EXPECT_EQ(document.renamePart(b, " \n").error(), ProjectError::emptyName());
    EXPECT_EQ(document.renamePart(b, "a").error(), ProjectError::duplicateName());
    EXPECT_EQ(document.appendMap(ProjectMap("m", 2, 2, {}, {})).error(), ProjectError::duplicateName());
    EXPECT_EQ(document.appendMap(ProjectMap("N", 2, 2, "Nope", {})).error(), ProjectError::missingPart("Nope"));
    EXPECT_EQ(document.appendMap(ProjectMap("N", 0, 2, {}, {})).error(), ProjectError::invalidMap("N"));
    // A map whose tile part names no part leaves the old one, silently.
    document.setMap(ProjectMap("M", 4, 4, "Nope", {}), document.mapIDs()[0]);
    EXPECT_EQ(document.layout(), before);

    ArtworkDocument single { PixelDocument(TargetMode::spectrum) };
    // A project must keep at least one part, so the last one can't be removed.
    EXPECT_EQ(single.removePart(single.currentID()).error(), ProjectError::empty());
}

// Operations that can return an error report success for an identity the document doesn't know,
// and the others simply return. A caller holding an outdated identity gets no error, and the
// revision must not move.
TEST(ProjectOperations, UnknownIdentitiesChangeNothing)
{
    ArtworkDocument document(sampleProject());
    document.setCurrentMapID(document.mapIDs()[0]);
    const ArtworkDocument::Layout before = document.layout();
    const uint64_t revision = document.revision();
    const QUuid stranger = QUuid::createUuid();
    document.setDocument(PixelDocument(TargetMode::loRes), stranger);
    document.setOptions(BrushModeSettings(), stranger);
    EXPECT_TRUE(document.setTileData({}, {}, stranger));
    document.setMap(ProjectMap("X", 1, 1, {}, {}), stranger);
    EXPECT_TRUE(document.renameMap(stranger, "Y"));
    document.removeMap(stranger);
    EXPECT_TRUE(document.renamePart(stranger, "Y"));
    EXPECT_TRUE(document.removePart(stranger));
    document.movePart(stranger, 1);
    document.setCurrentID(stranger);
    document.setCurrentMapID(stranger);
    EXPECT_FALSE(document.map(stranger));
    EXPECT_FALSE(document.canMovePart(stranger, 1));
    EXPECT_EQ(document.layout(), before);
    EXPECT_EQ(document.currentMapID(), document.mapIDs()[0]);
    EXPECT_EQ(document.revision(), revision);
}

// A and C are screens and B is a sprite part. Moving A by one skips B and swaps A with C, so the
// order becomes C, B, A and B keeps its place. B has no other part of its kind and can't move
// either way.
TEST(ProjectOperations, PartsMoveAmongTheirOwnKind)
{
    ArtworkDocument document(projectOf(
        { part("A", TargetMode::spectrum), part("B", TargetMode::sprites8), part("C", TargetMode::next320) }));
    const std::vector<QUuid> ids = document.partIDs();
    EXPECT_FALSE(document.canMovePart(ids[1], -1));
    EXPECT_FALSE(document.canMovePart(ids[1], 1));
    EXPECT_FALSE(document.canMovePart(ids[0], -1));
    ASSERT_TRUE(document.canMovePart(ids[0], 1));
    document.movePart(ids[0], 1);
    EXPECT_EQ(partNames(document), (std::vector<std::string> { "C", "B", "A" }));
    EXPECT_EQ(document.partIDs(), (std::vector { ids[2], ids[1], ids[0] }));
    // The current part follows its identity to the new place; A was current from the start.
    EXPECT_EQ(document.currentID(), ids[0]);
}

TEST(ProjectOperations, MapsAreAddedSelectedRenamedAndRemoved)
{
    ArtworkDocument document(sampleProject());
    const auto added = document.appendMap(ProjectMap("N", 3, 3, "T", {}));
    ASSERT_TRUE(added);
    EXPECT_EQ(document.mapIDs().back(), *added);
    // Adding a map selects it, which the removals at the end of this test build on.
    EXPECT_EQ(document.currentMapID(), *added);
    EXPECT_EQ(document.map(*added)->name, "N");

    // A changed copy is handed back to setMap, which takes the new size but keeps the name the map
    // had. Names change through renameMap, which also trims them.
    ProjectMap resized = *document.map(*added);
    resized.name = "Ignored";
    resized.tilemapColumns = 20;
    document.setMap(resized, *added);
    EXPECT_EQ(document.map(*added)->name, "N");
    EXPECT_EQ(document.map(*added)->tilemapColumns, 20);

    ASSERT_TRUE(document.renameMap(*added, " Level "));
    EXPECT_EQ(document.map(*added)->name, "Level");

    // Removing a map that isn't selected leaves the selection alone; removing the selected one
    // further down clears it and picks no other map.
    const QUuid first = document.mapIDs()[0];
    document.removeMap(first);
    EXPECT_EQ(document.currentMapID(), *added);
    document.removeMap(*added);
    EXPECT_FALSE(document.currentMapID());
    EXPECT_TRUE(document.mapIDs().empty());
}

TEST(ProjectOperations, RenamingAPartTrimsAndMapsFollow)
{
    ArtworkDocument document(sampleProject());
    ASSERT_TRUE(document.renamePart(document.partIDs()[3], "  Ground\n"));
    EXPECT_EQ(document.project().parts()[3].name, "Ground");
    // Maps find their parts by name, so the new trimmed name must be written into the map as well,
    // or M would point at a part that no longer exists.
    EXPECT_EQ(document.project().maps()[0].tilePart, "Ground");
}

TEST(ProjectOperations, DocumentSetupAppliesAFreshOnePartProject)
{
    ArtworkDocument document(sampleProject());
    document.setCurrentMapID(document.mapIDs()[0]);
    // The loads counter rises by one when the whole project is replaced. Undo must leave it as it
    // is, which a later test checks.
    const int64_t loads = document.loads();
    const std::vector<QUuid> old = document.partIDs();
    document.setUp(PixelDocument(TargetMode::tiles4));
    EXPECT_EQ(partNames(document), (std::vector<std::string> { "Tiles" }));
    EXPECT_TRUE(document.mapIDs().empty());
    EXPECT_FALSE(document.currentMapID());
    EXPECT_EQ(document.loads(), loads + 1);
    // The new part gets a fresh identity, so nothing still holding an old one can take it for a
    // part of the former project.
    EXPECT_EQ(std::count(old.begin(), old.end(), document.currentID()), 0);
}

// ---- Undo ---------------------------------------------------------------------

struct UndoCase {
    // Serves both as the text handed to the undo step and as the text expected back from the
    // stack.
    const char* name;
    std::function<bool(ArtworkDocument&)> change;
};

class ProjectUndo : public ::testing::TestWithParam<UndoCase> { };

TEST_P(ProjectUndo, EachOperationIsOneNamedStepThatUndoesAndRedoes)
{
    ArtworkDocument document(sampleProject());
    QUndoStack stack;
    const QString name = QString::fromLatin1(GetParam().name);
    const ArtworkDocument::Layout before = document.layout();
    // changeUndoably returns what the callback returns, so the callback may have an error type of
    // its own. The int here carries nothing; it just marks the change as refused.
    const bool done = document
                          .changeUndoably(name, &stack,
                              [&](ArtworkDocument& d) -> std::expected<void, int> {
                                  if (!GetParam().change(d))
                                      return std::unexpected(0);
                                  return {};
                              })
                          .has_value();
    ASSERT_TRUE(done);
    const ArtworkDocument::Layout after = document.layout();
    // Without this check a change that did nothing would pass the rest of the test, since the
    // layouts before and after would be equal.
    ASSERT_NE(after, before);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), name);

    // Three rounds rather than one, so that a step which restores the layout once but spoils its
    // own saved state is found on a later round.
    for (int round = 0; round < 3; ++round) {
        stack.undo();
        EXPECT_EQ(document.layout(), before);
        EXPECT_EQ(stack.redoText(), name);
        stack.redo();
        EXPECT_EQ(document.layout(), after);
        EXPECT_EQ(stack.undoText(), name);
    }
    EXPECT_EQ(stack.count(), 1);
}

// These changes rely on the layout of sampleProject: part 3 is the tile part, the one that gets
// the property, and part 0 is a screen no map uses, so it can be deleted.
INSTANTIATE_TEST_SUITE_P(Operations, ProjectUndo,
    ::testing::Values(
        UndoCase {
            "Add Part", [](ArtworkDocument& d) { return d.addPart(PixelDocument(TargetMode::sprites4)).has_value(); } },
        UndoCase {
            "Add Map", [](ArtworkDocument& d) { return d.appendMap(ProjectMap("N", 2, 2, "T", {})).has_value(); } },
        UndoCase { "Rename Part", [](ArtworkDocument& d) { return d.renamePart(d.partIDs()[3], "G").has_value(); } },
        UndoCase { "Rename Map", [](ArtworkDocument& d) { return d.renameMap(d.mapIDs()[0], "L").has_value(); } },
        UndoCase { "Move Part",
            [](ArtworkDocument& d) {
                // movePart reports no result, so the lambda returns true; whether anything moved
                // is settled by the layout comparison in the test.
                d.movePart(d.partIDs()[0], 1);
                return true;
            } },
        UndoCase { "Delete Part", [](ArtworkDocument& d) { return d.removePart(d.partIDs()[0]).has_value(); } },
        UndoCase { "Delete Map",
            [](ArtworkDocument& d) {
                d.removeMap(d.mapIDs()[0]);
                return true;
            } },
        UndoCase { "Map Edit",
            [](ArtworkDocument& d) {
                // The map is copied out, changed from 4 columns to 9 and put back, as setMap
                // replaces the map as a whole.
                ProjectMap map = *d.map(d.mapIDs()[0]);
                map.tilemapColumns = 9;
                d.setMap(map, d.mapIDs()[0]);
                return true;
            } },
        UndoCase { "Add Property",
            [](ArtworkDocument& d) { return d.setTileData({ TileProperty() }, {}, d.partIDs()[3]).has_value(); } }));

TEST(ProjectUndoTest, UndoingADeletionBringsThePartBackUnderItsIdentity)
{
    ArtworkDocument document(sampleProject());
    QUndoStack stack;
    const std::vector<QUuid> ids = document.partIDs();
    // Makes C current so that its deletion also moves the selection to B. Undo must restore both
    // the part and the selection, and redo must move the selection to B again.
    document.setCurrentID(ids[2]);
    ASSERT_TRUE(document.changeUndoably(
        QStringLiteral("Delete Part"), &stack, [&](ArtworkDocument& d) { return d.removePart(ids[2]); }));
    EXPECT_EQ(document.currentID(), ids[1]);
    stack.undo();
    EXPECT_EQ(document.partIDs(), ids);
    EXPECT_EQ(document.currentID(), ids[2]);
    EXPECT_EQ(document.project().parts()[2].name, "C");
    stack.redo();
    EXPECT_EQ(document.partIDs().size(), 3u);
    EXPECT_EQ(document.currentID(), ids[1]);
}

TEST(ProjectUndoTest, SelectedMapStaysSelectedOnlyWhileItExists)
{
    ArtworkDocument document(sampleProject());
    QUndoStack stack;
    const QUuid m = document.mapIDs()[0];
    // The step hands back the new map's identity. Redo must bring the map back under that same
    // identity, or references held elsewhere would lose it.
    const auto added = document.changeUndoably(QStringLiteral("Add Map"), &stack,
        [](ArtworkDocument& d) { return d.appendMap(ProjectMap("N", 2, 2, {}, {})); });
    ASSERT_TRUE(added);
    EXPECT_EQ(document.currentMapID(), *added);
    // Undoing the addition while the new map is selected clears the selection.
    stack.undo();
    EXPECT_FALSE(document.currentMapID());
    stack.redo();
    EXPECT_EQ(document.mapIDs().back(), *added);
    // A map that exists on both sides of the step stays selected.
    document.setCurrentMapID(m);
    stack.undo();
    EXPECT_EQ(document.currentMapID(), m);
    // Undo keeps the editors: loads does not move.
    EXPECT_EQ(document.loads(), 1);
}

// A refused change leaves the stack empty: B is used by map M and can't be removed. Without a
// stack the change is still made, it just can't be undone.
TEST(ProjectUndoTest, FailedOrStacklessChangesRegisterNothing)
{
    ArtworkDocument document(sampleProject());
    QUndoStack stack;
    EXPECT_FALSE(document.changeUndoably(
        QStringLiteral("Delete Part"), &stack, [](ArtworkDocument& d) { return d.removePart(d.partIDs()[1]); }));
    EXPECT_EQ(stack.count(), 0);
    EXPECT_TRUE(document.changeUndoably(
        QStringLiteral("Rename Part"), nullptr, [](ArtworkDocument& d) { return d.renamePart(d.partIDs()[0], "Z"); }));
    EXPECT_EQ(document.project().parts()[0].name, "Z");
}

TEST(ProjectUndoTest, StepOutlivingItsDocumentDoesNothing)
{
    // Declared outside the inner block so that the stack outlives the document and undo runs on a
    // step whose document is gone.
    QUndoStack stack;
    {
        ArtworkDocument document(sampleProject());
        document.changeUndoably(QStringLiteral("Rename Part"), &stack,
            [](ArtworkDocument& d) { return d.renamePart(d.partIDs()[0], "Z"); });
    }
    stack.undo();
    // An ordinary undo leaves the command on the stack for redo. A count of 0 shows that this step
    // dropped out, as QUndoStack does with commands that mark themselves obsolete.
    EXPECT_EQ(stack.count(), 0);
}

TEST(ProjectUndoTest, ChangesNotifyTheirFields)
{
    ArtworkDocument document(sampleProject());
    std::vector<ArtworkDocument::Field> fields;
    QObject::connect(&document, &ArtworkDocument::changed, [&](ArtworkDocument::Field f) { fields.push_back(f); });
    // Setting the part that is already current must not signal, so listeners don't redo their work
    // for nothing.
    document.setCurrentID(document.currentID());
    EXPECT_TRUE(fields.empty());
    // Replacing a part's document signals the project field once and nothing else, even though the
    // document put in equals the one already there.
    document.setDocument(document.project().parts()[0].document, document.partIDs()[0]);
    EXPECT_EQ(fields, (std::vector { ArtworkDocument::Field::project }));
    fields.clear();
    document.setCurrentID(document.partIDs()[1]);
    EXPECT_EQ(fields, (std::vector { ArtworkDocument::Field::currentID }));
}

// ---- Limits ---------------------------------------------------------------------
// Each operation that adds parts, maps, tile properties or their values runs
// when what it makes sits exactly at a limit of the project file, and one step
// past it changes nothing and names the limit, as the writer and the reader do.

ProjectWriteError passedLimit(ProjectError::Limit limit)
{
    // Builds the error expected for a limit from the same limits the program reads, so a changed
    // limit needs no change here. A kind that isn't listed keeps the amount 0; add its case before
    // using it in a limit test.
    const ProjectFileLimits limits;
    uint64_t amount = 0;
    switch (limit) {
    case ProjectError::Limit::partCount: amount = limits.partCount; break;
    case ProjectError::Limit::mapCount: amount = limits.mapCount; break;
    case ProjectError::Limit::propertyCount: amount = limits.propertyCount; break;
    case ProjectError::Limit::propertyValues: amount = limits.propertyValues; break;
    case ProjectError::Limit::metatileCount: amount = limits.metatileCount; break;
    case ProjectError::Limit::documents: amount = limits.documents; break;
    default: break;
    }
    return ProjectError::tooLarge(limit, amount);
}

// Parts named "P1", "P2", ... of one small document, shared.
std::vector<ProjectPart> manyParts(size_t count, TargetMode mode = TargetMode::spectrum)
{
    // One part is built and copied, and the names are set afterwards, because parts with equal
    // names would be refused.
    ProjectPart part = support::part("", mode);
    part.document = PixelDocument::blank(mode, 8, 8, true);
    std::vector<ProjectPart> parts(count, part);
    for (size_t i = 0; i < count; ++i)
        parts[i].name = "P" + std::to_string(i + 1);
    return parts;
}

// A tile property of `values` values, all set.
TileProperty propertyOf(size_t values)
{
    TileProperty property("Solid", TileProperty::Kind::flag);
    property.values.assign(values, 1);
    return property;
}

// The part's properties with one more, carrying `values` values.
std::vector<TileProperty> withOneMore(const ArtworkDocument& document, size_t values)
{
    // Works on the first part and returns its complete list, since setTileData replaces the list
    // instead of adding to it.
    std::vector<TileProperty> properties = document.project().parts()[0].properties;
    properties.push_back(propertyOf(values));
    return properties;
}

// The project is given as a function so that the large projects are built when their test runs,
// not when the cases are registered at program start.
struct ProjectLimitCase {
    const char* name;
    // One operation short of the limit.
    std::function<Project()> project;
    // Called twice on the same document, so it must be possible to repeat it without failing for
    // some other reason, such as a name already taken.
    std::function<std::expected<void, ProjectWriteError>(ArtworkDocument&)> operation;
    ProjectError::Limit limit;
};

// GoogleTest finds this function through the argument's namespace when it prints a case; otherwise
// it would fall back to dumping the bytes of the struct.
void PrintTo(const ProjectLimitCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<ProjectLimitCase> projectLimitCases()
{
    using Limit = ProjectError::Limit;
    using Result = std::expected<void, ProjectWriteError>;
    // The operations differ in what they return on success, some giving an identity. This drops
    // that value and wraps the error in the common type, so one test body serves them all.
    auto result = [](const auto& done) -> Result {
        if (done)
            return {};
        return std::unexpected(ProjectWriteError { done.error() });
    };
    // Shared by the part count and the documents case. The latter works out its free space for
    // exactly this 16 × 16 document, so the size can't be changed here alone.
    auto addPart = [result](ArtworkDocument& d) {
        return result(d.addPart(PixelDocument::blank(TargetMode::next320, 16, 16, true)));
    };
    // The lambdas below capture this by value, so they can still read it after the function has
    // returned.
    const ProjectFileLimits limits;
    return {
        { "AddPartToThePartCount", [=] { return Project::fromParts(manyParts(limits.partCount - 1)).value(); }, addPart,
            Limit::partCount },
        { "AddMapToTheMapCount",
            [=] {
                std::vector<ProjectMap> maps;
                // Counting from 1 and stopping before the limit gives one map fewer than allowed:
                // M1 to M65535 for a limit of 65,536.
                for (uint64_t i = 1; i < limits.mapCount; ++i)
                    maps.emplace_back("M" + std::to_string(i), 1, 1, std::nullopt, std::nullopt);
                return Project::fromParts(manyParts(1), std::move(maps)).value();
            },
            [result](ArtworkDocument& d) {
                // The name comes from the current number of maps, so the first run adds "New
                // 65535" and the second tries "New 65536". A fixed name would be refused as a
                // duplicate before the limit was reached.
                const std::string name = "New " + std::to_string(d.mapIDs().size());
                return result(d.appendMap(ProjectMap(name, 1, 1, std::nullopt, std::nullopt)));
            },
            Limit::mapCount },
        // The properties of two tile parts count together.
        { "AddPropertyToThePropertyCount",
            [=] {
                std::vector<ProjectPart> parts = manyParts(2, TargetMode::tiles4);
                // 8,000 properties here and 8,383 in the second part make 16,383, one short of
                // 16,384. They carry no values, so the limit on values stays out of the way.
                parts[0].properties.assign(8000, TileProperty("Flag", TileProperty::Kind::flag));
                parts[1].properties.assign(
                    limits.propertyCount - 1 - 8000, TileProperty("Flag", TileProperty::Kind::flag));
                return Project::fromParts(std::move(parts)).value();
            },
            [result](ArtworkDocument& d) { return result(d.setTileData(withOneMore(d, 0), {}, d.partIDs()[0])); },
            Limit::propertyCount },
        // 64 properties set on every pattern of the largest tile part, but
        // one value, in another part than the one that takes more.
        { "SetValuesToTheValueCount",
            [=] {
                std::vector<ProjectPart> parts = manyParts(2, TargetMode::tiles4);
                const size_t full = size_t(TileProperty::maxPatterns);
                // 63 full properties and one lacking a value come to 16,777,215 values, one short
                // of the limit. The operation adds a property with a single value to the other
                // part, which lands on it; the next one passes it.
                parts[1].properties.assign(63, propertyOf(full));
                parts[1].properties.push_back(propertyOf(full - 1));
                return Project::fromParts(std::move(parts)).value();
            },
            [result](ArtworkDocument& d) { return result(d.setTileData(withOneMore(d, 1), {}, d.partIDs()[0])); },
            Limit::propertyValues },
        // The metatiles of two tile parts count together.
        { "SaveMetatileToTheMetatileCount",
            [=] {
                std::vector<ProjectPart> parts = manyParts(2, TargetMode::tiles4);
                // 1,000 metatiles here and 64,535 in the second part make 65,535, so one more
                // reaches 65,536.
                parts[0].metatiles.assign(1000, Metatile());
                parts[1].metatiles.assign(limits.metatileCount - 1 - 1000, Metatile());
                return Project::fromParts(std::move(parts)).value();
            },
            [result](ArtworkDocument& d) {
                // setTileData replaces both lists, so the part's properties are passed back
                // unchanged and the metatiles go in as the old list with one more at its end.
                const ProjectPart& part = d.project().parts()[0];
                std::vector<Metatile> metatiles = part.metatiles;
                metatiles.push_back(Metatile());
                return result(d.setTileData(std::vector(part.properties), std::move(metatiles), d.partIDs()[0]));
            },
            Limit::metatileCount },
        // Just under 4 GiB of documents in two parts: a part of 16 × 16
        // fits once, the next passes.
        { "AddPartToTheDocuments",
            [=] {
                std::vector<ProjectPart> parts = manyParts(2);
                PixelDocument& big = parts[0].document;
                // One frame of 4096 × 4096 at a byte a pixel takes 16 MiB, so 255 frames take
                // 4,080 MiB and leave a little under 16 MiB of the 4 GiB.
                big = PixelDocument::blank(TargetMode::next320, 4096, 4096, true);
                big.assets[0].frames = FrameList(255, big.assets[0].frames[0]);
                const uint64_t small
                    = PixmoorPNG::documentBytes(PixelDocument::blank(TargetMode::next320, 16, 16, true));
                // The second part takes what is left but one small part,
                // to less than a row of 4096 pixels.
                const uint64_t left = limits.documents - PixmoorPNG::documentBytes(big) - small;
                // The fixed overhead is taken off first, then the division rounds down to whole
                // rows, so less than 4,096 bytes are lost. The two checks below confirm the
                // result: the second part fits into what is left, but not together with another
                // small part.
                const int64_t rows
                    = int64_t((left - PixmoorPNG::documentAllowance - PixmoorPNG::frameAllowance - 768) / 4096);
                parts[1].document = PixelDocument::blank(TargetMode::next320, 4096, rows, true);
                EXPECT_LE(PixmoorPNG::documentBytes(parts[1].document), left);
                EXPECT_GT(PixmoorPNG::documentBytes(parts[1].document) + small, left);
                return Project::fromParts(std::move(parts)).value();
            },
            addPart, Limit::documents },
    };
}

class ProjectLimitOperation : public ::testing::TestWithParam<ProjectLimitCase> { };

TEST_P(ProjectLimitOperation, RunsAtTheLimitAndChangesNothingPastIt)
{
    const ProjectLimitCase& c = GetParam();
    ArtworkDocument document(c.project());
    auto run = [&] { return c.operation(document); };

    ASSERT_TRUE(run());
    // What it made is written (the counts are all the writer checks before
    // it encodes anything).
    EXPECT_EQ(projectLimits::countPassed(document.project(), ProjectFileLimits()), std::nullopt);
    // Taken after the first run, which was meant to change the document; the second run is
    // measured against this state.
    const uint64_t revision = document.revision();
    const size_t parts = document.partIDs().size(), maps = document.mapIDs().size();
    const size_t properties = document.project().parts()[0].properties.size();

    const auto refused = run();
    ASSERT_FALSE(refused);
    // The kind and the amount of the limit are both compared, so a refusal for a different reason
    // doesn't pass.
    EXPECT_EQ(refused.error(), passedLimit(c.limit));
    EXPECT_EQ(document.revision(), revision);
    EXPECT_EQ(document.partIDs().size(), parts);
    EXPECT_EQ(document.mapIDs().size(), maps);
    EXPECT_EQ(document.project().parts()[0].properties.size(), properties);
    // The alert's words name the limit as a refused save does.
    const std::string text = description(refused.error());
    // The part, map and metatile counts share the figure 65,536; the expression below swaps in
    // another figure for the properties and their values.
    const std::string named = c.limit == ProjectError::Limit::documents ? "4 GiB" : "65,536";
    EXPECT_NE(text.find(c.limit == ProjectError::Limit::propertyCount  ? "16,384"
                      : c.limit == ProjectError::Limit::propertyValues ? "16,777,216"
                                                                       : named),
        std::string::npos)
        << text;
}

// The case's name becomes part of the test's name, where GoogleTest takes letters, digits and
// underscores but no spaces.
INSTANTIATE_TEST_SUITE_P(Operations, ProjectLimitOperation, ::testing::ValuesIn(projectLimitCases()),
    [](const ::testing::TestParamInfo<ProjectLimitCase>& info) { return std::string(info.param.name); });

// ---- The texts together ------------------------------------------------------------
// The commands that name parts and maps hold the names, paths and other texts
// of the project together to the limit the writer and the reader hold them
// to: a step that lands exactly on it runs, the next is refused naming it and
// changes nothing.

struct TextStep {
    const char* name;
    // Run once to land on the limit, then again past it (`second`).
    std::function<std::expected<void, ProjectWriteError>(ArtworkDocument&, bool second)> step;
};

void PrintTo(const TextStep& c, std::ostream* out)
{
    *out << c.name;
}

// A screen part P1 and a map on no part, and tile properties on P1 whose
// names (each longer than 15 bytes) fill the texts together to `total`.
Project textsFilledTo(uint64_t total)
{
    Project project = projectOf(manyParts(1), { ProjectMap("Level", 4, 4, std::nullopt, std::nullopt) });
    // The names already in the project count towards the total, so the properties have to fill
    // just the rest.
    const uint64_t base = projectLimits::textBytes(project);
    EXPECT_GE(total, base + 64);
    uint64_t left = total - base;
    std::vector<TileProperty> properties;
    // Adds one property with a name of the given length and takes that length off what remains.
    // Property names may repeat within a part, so equal lengths do no harm.
    const auto add = [&](uint64_t length) {
        properties.emplace_back(std::string(length, 'x'), TileProperty::Kind::flag);
        left -= length;
    };
    // Leaves between 1 and 2 MiB for the last two names. With 3.5 MiB to fill, the loop adds two
    // names of 1 MiB, and the 1.5 MiB left are split into two of 0.75 MiB.
    while (left > 2 * 1024 * 1024)
        add(1024 * 1024);
    // Halving from 64 bytes up keeps both of the last names at 32 bytes or more, well over the 15
    // that are needed.
    if (left >= 64)
        add(left / 2);
    add(left);
    project.setTileData(std::move(properties), {}, 0);
    // The tests below depend on a total that is exact to the byte, so it is measured again here.
    EXPECT_EQ(projectLimits::textBytes(project), total);
    return project;
}

std::vector<TextStep> textSteps()
{
    using Result = std::expected<void, ProjectWriteError>;
    auto result = [](const auto& done) -> Result {
        if (done)
            return {};
        return std::unexpected(ProjectWriteError { done.error() });
    };
    // 32 bytes long. A second rename adds "!" and so passes the limit by a single byte.
    const std::string longName = "A name longer than fifteen bytes";
    return {
        { "AddPart",
            [=](ArtworkDocument& d, bool) {
                // Needs no second name, because the document picks a free one for the new part
                // each time.
                return result(d.addPart(PixelDocument::blank(TargetMode::next320, 8, 8, true)));
            } },
        { "AddMap",
            [=](ArtworkDocument& d, bool second) {
                // The second map needs a different name; with the same one it would be refused as
                // a duplicate and the text limit would not be tested.
                return result(
                    d.appendMap(ProjectMap(longName + (second ? " 2" : ""), 1, 1, std::nullopt, std::nullopt)));
            } },
        { "RenamePart",
            [=](ArtworkDocument& d, bool second) {
                return result(d.renamePart(d.partIDs()[0], longName + (second ? "!" : "")));
            } },
        { "RenameMap",
            [=](ArtworkDocument& d, bool second) {
                return result(d.renameMap(d.mapIDs()[0], longName + (second ? "!" : "")));
            } },
    };
}

class TextTotalStep : public ::testing::TestWithParam<TextStep> { };

TEST_P(TextTotalStep, LandsOnTheLimitAndIsRefusedPastIt)
{
    const TextStep& c = GetParam();
    const ProjectFileLimits limits;
    // What the step adds, tried on a project far from the limit.
    const Project small = textsFilledTo(64 * 1024);
    // The first step is tried on a smaller project with the same part and map, so the bytes it
    // adds here are the bytes it will add near the limit.
    ArtworkDocument trial(small);
    ASSERT_TRUE(c.step(trial, false));
    const uint64_t added = projectLimits::textBytes(trial.project()) - projectLimits::textBytes(small);
    ASSERT_GT(added, 0u);

    // Filled to the limit less what the step adds, so that running the step lands exactly on it.
    ArtworkDocument document(textsFilledTo(limits.textTotal - added));
    ASSERT_TRUE(c.step(document, false));
    EXPECT_EQ(projectLimits::textBytes(document.project()), limits.textTotal);
    EXPECT_EQ(projectLimits::textPassed(document.project(), limits), std::nullopt);

    const uint64_t revision = document.revision();
    // The whole project is kept and compared after the refusal, so a name changed halfway would
    // show even if the revision had not moved.
    const Project before = document.project();
    const auto refused = c.step(document, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
        ProjectWriteError { ProjectError::tooLarge(ProjectError::Limit::textTotal, limits.textTotal) });
    EXPECT_EQ(document.revision(), revision);
    EXPECT_EQ(document.project(), before);
    EXPECT_NE(description(refused.error()).find("64 MiB"), std::string::npos) << description(refused.error());
}

INSTANTIATE_TEST_SUITE_P(Commands, TextTotalStep, ::testing::ValuesIn(textSteps()),
    [](const ::testing::TestParamInfo<TextStep>& info) { return std::string(info.param.name); });

TEST(ProjectLimits, ANameLongerThanItsEntrysPathHoldsIsTakenAndSaved)
{
    // A ZIP entry's name holds 65,535 bytes, and the path of a screen part is
    // "screens/", the name and ".png". A rename to 30,000 three-byte
    // characters (as many as the rename field takes are far more) and a map
    // named with 65,530 characters are taken; the project saves, its paths
    // cut, and opens with the names whole.
    ArtworkDocument document(projectOf(manyParts(1), { ProjectMap("Level", 4, 4, std::nullopt, std::nullopt) }));
    std::string euros;
    // Three bytes a time, 30,000 times, gives a name of 90,000 bytes, which no ZIP entry name can
    // hold.
    for (int i = 0; i < 30000; ++i)
        euros += "\xE2\x82\xAC";
    ASSERT_TRUE(document.renamePart(document.partIDs()[0], euros));
    ASSERT_TRUE(document.renameMap(document.mapIDs()[0], std::string(65530, 'm')));
    EXPECT_EQ(document.project().parts()[0].name, euros);
    const auto written = document.project().encoded();
    ASSERT_TRUE(written) << description(written.error());
    const auto read = Project::decoded(*written, "");
    ASSERT_TRUE(read);
    // The whole project is compared after the round trip, so the full names must be stored
    // somewhere other than in the shortened paths.
    EXPECT_EQ(*read, document.project());

    // Past a name's own limit a rename is still refused, naming it.
    const ProjectFileLimits limits;
    // One byte past the limit for a single text. The name from before must survive the refusal.
    const auto refused = document.renamePart(document.partIDs()[0], std::string(limits.text + 1, 'n'));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ProjectError::tooLarge(ProjectError::Limit::text, limits.text));
    EXPECT_EQ(document.project().parts()[0].name, euros);
}

TEST(ProjectLimits, APartsDocumentIsHeldToTheProjectsDocumentsTogether)
{
    // Two parts of 200 and 54 frames of 4096 × 4096: either may take one
    // more frame, not two; alone, each would take far more.
    std::vector<ProjectPart> parts = manyParts(2);
    // At 16 MiB a frame, 254 frames take 4,064 MiB. One more makes 4,080 MiB and fits; with two
    // the pixels alone come to 4 GiB, and the overhead of the documents pushes the total past the
    // limit.
    for (const auto& [index, frames] : { std::pair { 0, 200 }, std::pair { 1, 54 } }) {
        PixelDocument& document = parts[size_t(index)].document;
        document = PixelDocument::blank(TargetMode::next320, 4096, 4096, true);
        document.assets[0].frames = FrameList(size_t(frames), document.assets[0].frames[0]);
    }
    ArtworkDocument artwork(Project::fromParts(std::move(parts)).value());
    // A copy: documentPassed is asked about a document that might replace the part's own, and the
    // artwork stays as it was between the two questions.
    PixelDocument more = artwork.project().parts()[1].document;
    more.addFrame(false);
    EXPECT_EQ(artwork.documentPassed(artwork.partIDs()[1], more), std::nullopt);
    more.addFrame(false);
    EXPECT_EQ(artwork.documentPassed(artwork.partIDs()[1], more), passedLimit(ProjectError::Limit::documents));
    // By itself this document of 56 frames is within the limits of a single file, so the refusal
    // above comes from the project's total.
    EXPECT_EQ(PixmoorPNG::passedLimit(more), std::nullopt);
    // A part's own limits come first: a document of more frames than a file holds.
    PixelDocument frames = PixelDocument::blank(TargetMode::next320, 1, 1, true);
    // Frames of a single pixel keep the size tiny, so the number of frames is what gets refused,
    // and the error is the one of the PNG file and not of the project.
    frames.assets[0].frames = FrameList(size_t(PixmoorPNG::maxFrames) + 1, frames.assets[0].frames[0]);
    EXPECT_EQ(artwork.documentPassed(artwork.partIDs()[0], frames),
        ProjectWriteError {
            PixmoorPNG::EncodingError::tooLarge(PixmoorPNG::EncodingError::Limit::frames, PixmoorPNG::maxFrames) });
}

} // namespace
} // namespace pixmoor
