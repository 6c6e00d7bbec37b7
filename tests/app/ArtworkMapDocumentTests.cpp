#include "app/shell/ArtworkMapDocument.hpp"

#include "editor/MapEditorModel.hpp"
#include "editor/MapEditors.hpp"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

Project twoMapProject()
{
    ProjectPart tiles { "Ground", PixelDocument(TargetMode::tiles4), BrushModeSettings(), {}, {} };
    ProjectPart screen { "Title", PixelDocument(TargetMode::spectrum), BrushModeSettings(), {}, {} };
    return *Project::fromParts({ screen, tiles },
        { ProjectMap("Level 1", 8, 6, "Ground", std::nullopt), ProjectMap("Level 2", 4, 4, "Ground", std::nullopt) });
}

// The map editor on the window's document: edits land in the project, and their
// steps are the document's own layout steps, undone and redone on the stack.
TEST(ArtworkMapDocument, MapEditsAreDocumentLayoutSteps)
{
    ArtworkDocument document(twoMapProject());
    ArtworkMapDocument maps(document);
    QUndoStack stack;
    MapEditors editors;
    const QUuid id = document.mapIDs()[1];
    MapEditorModel& model = editors.editor(id, maps);
    model.setUndoManager(new QUndoStackManager(&stack));
    const auto before = document.layout();

    model.dragBegan(1, 1);
    model.dragEnded(1, 1);
    ASSERT_TRUE(document.map(id)->entry(0, 1, 1).has_value());
    EXPECT_EQ(stack.undoText(), "Map Edit");
    EXPECT_TRUE(document.isModified());

    model.undo();
    EXPECT_EQ(document.layout(), before);
    EXPECT_EQ(stack.redoText(), "Map Edit");
    model.redo();
    EXPECT_TRUE(document.map(id)->entry(0, 1, 1).has_value());

    // A new project drops the models.
    model.setTool(MapEditorModel::Tool::fill);
    document.apply(twoMapProject());
    EXPECT_EQ(editors.editor(document.mapIDs()[1], maps).tool(), MapEditorModel::Tool::stamp);
}

} // namespace
} // namespace pixmoor
