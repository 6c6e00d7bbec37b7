#include "app/shell/ArtworkDocument.hpp"
#include "app/AppTestSupport.hpp"

#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

namespace pixmoor {
namespace {

using pixmoor::support::part;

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
    return projectOf({ part("A", TargetMode::spectrum), part("B", TargetMode::sprites8), part("C", TargetMode::next320),
                         part("T", TargetMode::tiles4) },
        { ProjectMap("M", 4, 4, "T", "B") });
}

TEST(ProjectOperations, AddPartTakesTheFirstFreeNameAndBecomesCurrent)
{
    ArtworkDocument document(
        projectOf({ part("Sprites", TargetMode::sprites8), part("sprites 2", TargetMode::sprites4) },
            { ProjectMap("Sprites", 2, 2, std::nullopt, std::nullopt) }));
    document.setCurrentMapID(document.mapIDs()[0]);
    const QUuid added = document.addPart(PixelDocument(TargetMode::sprites4)).value();
    EXPECT_EQ(partNames(document), (std::vector<std::string> { "Sprites", "sprites 2", "Sprites 3" }));
    EXPECT_EQ(document.partIDs().back(), added);
    EXPECT_EQ(document.currentID(), added);
    // The map stays selected, so the window keeps showing it.
    EXPECT_EQ(document.currentMapID(), document.mapIDs()[0]);
    const QUuid tiles = document.addPart(PixelDocument(TargetMode::tiles4)).value();
    EXPECT_EQ(tiles, document.currentID());
    EXPECT_EQ(partNames(document).back(), "Tiles");
}

struct RemovalCase {
    int64_t current;
    int64_t becomes;
};

class RemovingTheCurrentPart : public ::testing::TestWithParam<RemovalCase> { };

TEST_P(RemovingTheCurrentPart, MakesThePreviousOneCurrent)
{
    ArtworkDocument document(projectOf({ part("P0", TargetMode::spectrum), part("P1", TargetMode::spectrum),
        part("P2", TargetMode::spectrum), part("P3", TargetMode::spectrum) }));
    const std::vector<QUuid> ids = document.partIDs();
    document.setCurrentID(ids[size_t(GetParam().current)]);
    ASSERT_TRUE(document.removePart(ids[size_t(GetParam().current)]));
    EXPECT_EQ(document.partIDs().size(), 3u);
    EXPECT_EQ(document.currentID(), ids[size_t(GetParam().becomes)]);
}

INSTANTIATE_TEST_SUITE_P(Places, RemovingTheCurrentPart,
    ::testing::Values(RemovalCase { 0, 1 }, RemovalCase { 3, 2 }, RemovalCase { 1, 0 }));

TEST(ProjectOperations, RemovingAnotherPartKeepsTheCurrentOne)
{
    ArtworkDocument document(sampleProject());
    const QUuid c = document.partIDs()[2];
    document.setCurrentID(c);
    ASSERT_TRUE(document.removePart(document.partIDs()[0]));
    EXPECT_EQ(document.currentID(), c);
}

TEST(ProjectOperations, RefusedOperationsLeaveTheDocumentAsItWas)
{
    ArtworkDocument document(sampleProject());
    const ArtworkDocument::Layout before = document.layout();
    const QUuid b = document.partIDs()[1];
    EXPECT_EQ(document.removePart(b).error(), ProjectError::partInUse("M"));
    EXPECT_EQ(document.renamePart(b, " \n").error(), ProjectError::emptyName());
    EXPECT_EQ(document.renamePart(b, "a").error(), ProjectError::duplicateName());
    EXPECT_EQ(document.appendMap(ProjectMap("m", 2, 2, {}, {})).error(), ProjectError::duplicateName());
    EXPECT_EQ(document.appendMap(ProjectMap("N", 2, 2, "Nope", {})).error(), ProjectError::missingPart("Nope"));
    EXPECT_EQ(document.appendMap(ProjectMap("N", 0, 2, {}, {})).error(), ProjectError::invalidMap("N"));
    // A map whose tile part names no part leaves the old one, silently.
    document.setMap(ProjectMap("M", 4, 4, "Nope", {}), document.mapIDs()[0]);
    EXPECT_EQ(document.layout(), before);

    ArtworkDocument single{PixelDocument(TargetMode::spectrum)};
    EXPECT_EQ(single.removePart(single.currentID()).error(), ProjectError::empty());
}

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
    EXPECT_EQ(document.currentID(), ids[0]);
}

TEST(ProjectOperations, MapsAreAddedSelectedRenamedAndRemoved)
{
    ArtworkDocument document(sampleProject());
    const auto added = document.appendMap(ProjectMap("N", 3, 3, "T", {}));
    ASSERT_TRUE(added);
    EXPECT_EQ(document.mapIDs().back(), *added);
    EXPECT_EQ(document.currentMapID(), *added);
    EXPECT_EQ(document.map(*added)->name, "N");

    ProjectMap resized = *document.map(*added);
    resized.name = "Ignored";
    resized.tilemapColumns = 20;
    document.setMap(resized, *added);
    EXPECT_EQ(document.map(*added)->name, "N");
    EXPECT_EQ(document.map(*added)->tilemapColumns, 20);

    ASSERT_TRUE(document.renameMap(*added, " Level "));
    EXPECT_EQ(document.map(*added)->name, "Level");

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
    EXPECT_EQ(document.project().maps()[0].tilePart, "Ground");
}

TEST(ProjectOperations, DocumentSetupAppliesAFreshOnePartProject)
{
    ArtworkDocument document(sampleProject());
    document.setCurrentMapID(document.mapIDs()[0]);
    const int64_t loads = document.loads();
    const std::vector<QUuid> old = document.partIDs();
    document.setUp(PixelDocument(TargetMode::tiles4));
    EXPECT_EQ(partNames(document), (std::vector<std::string> { "Tiles" }));
    EXPECT_TRUE(document.mapIDs().empty());
    EXPECT_FALSE(document.currentMapID());
    EXPECT_EQ(document.loads(), loads + 1);
    EXPECT_EQ(std::count(old.begin(), old.end(), document.currentID()), 0);
}

// ---- Undo ---------------------------------------------------------------------

struct UndoCase {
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
    ASSERT_NE(after, before);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), name);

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

INSTANTIATE_TEST_SUITE_P(Operations, ProjectUndo,
    ::testing::Values(UndoCase { "Add Part",
                          [](ArtworkDocument& d) { return d.addPart(PixelDocument(TargetMode::sprites4)).has_value(); } },
        UndoCase {
            "Add Map", [](ArtworkDocument& d) { return d.appendMap(ProjectMap("N", 2, 2, "T", {})).has_value(); } },
        UndoCase { "Rename Part", [](ArtworkDocument& d) { return d.renamePart(d.partIDs()[3], "G").has_value(); } },
        UndoCase { "Rename Map", [](ArtworkDocument& d) { return d.renameMap(d.mapIDs()[0], "L").has_value(); } },
        UndoCase { "Move Part",
            [](ArtworkDocument& d) {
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
                ProjectMap map = *d.map(d.mapIDs()[0]);
                map.tilemapColumns = 9;
                d.setMap(map, d.mapIDs()[0]);
                return true;
            } },
        UndoCase { "Add Property", [](ArtworkDocument& d) {
                      return d.setTileData({ TileProperty() }, {}, d.partIDs()[3]).has_value();
                  } }));

TEST(ProjectUndoTest, UndoingADeletionBringsThePartBackUnderItsIdentity)
{
    ArtworkDocument document(sampleProject());
    QUndoStack stack;
    const std::vector<QUuid> ids = document.partIDs();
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
    QUndoStack stack;
    {
        ArtworkDocument document(sampleProject());
        document.changeUndoably(QStringLiteral("Rename Part"), &stack,
            [](ArtworkDocument& d) { return d.renamePart(d.partIDs()[0], "Z"); });
    }
    stack.undo();
    EXPECT_EQ(stack.count(), 0);
}

TEST(ProjectUndoTest, ChangesNotifyTheirFields)
{
    ArtworkDocument document(sampleProject());
    std::vector<ArtworkDocument::Field> fields;
    QObject::connect(&document, &ArtworkDocument::changed, [&](ArtworkDocument::Field f) { fields.push_back(f); });
    document.setCurrentID(document.currentID());
    EXPECT_TRUE(fields.empty());
    document.setDocument(document.project().parts()[0].document, document.partIDs()[0]);
    EXPECT_EQ(fields, (std::vector { ArtworkDocument::Field::project }));
    fields.clear();
    document.setCurrentID(document.partIDs()[1]);
    EXPECT_EQ(fields, (std::vector { ArtworkDocument::Field::currentID }));
}

} // namespace
} // namespace pixmoor
