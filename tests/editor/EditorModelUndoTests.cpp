/*
 * Checks undo and redo of whole document snapshots in two arrangements. Without a manager the
 * EditorModel moves snapshots between its own two stacks; with one, each recorded step is also a
 * command on the window's QUndoStack, and that stack decides what is undone next. An edit always
 * follows the same order: keep the document, change it, then call recordUndo() with the kept one.
 * Counters tell the two callbacks apart, one for changed documents and one for steps taken by the
 * window's stack. The last tests let that stack move while a stroke is still held.
 */
#include "EditorTestSupport.hpp"

#include <QUndoCommand>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// Paints pixel (n mod width, 0) with colour n mod 255 + 1 and records the step,
// as the end of a stroke does.
void paintStep(EditorModel& model, int n)
{
    // Has to be a copy taken before the change, since it becomes the snapshot that undo brings
    // back.
    const PixelDocument before = model.document();
    // Step 1 gives pixel 1 the colour 2. The colour runs from 1 to 255 and is never 0, so a step
    // on a blank canvas really changes it and is not dropped as unchanged.
    model.setDocument(withPixel(before, n % before.width(), 0, uint8_t(n % 255 + 1)));
    model.recordUndo(before);
}

// A project operation of the window (it changes nothing here).
class ProjectCommand final : public QUndoCommand {
public:
    // The text matters: it is how the model tells one project operation from another.
    explicit ProjectCommand(const QString& text) { setText(text); }
};

// The callbacks keep the address of this object, so it has to stay in place for as long as the
// model may report.
struct Counters {
    int documentChanges = 0;
    int undoSteps = 0;
    void connect(EditorModel& model)
    {
        model.setOnDocumentChange([this] { ++documentChanges; });
        model.setOnUndoStep([this] { ++undoSteps; });
    }
};

// The plain fixture: a model without a manager, whose callbacks are connected after construction,
// so the counts start at 0.
class EditorUndo : public ::testing::Test {
protected:
    std::unique_ptr<EditorModel> model = makeModel(TargetMode::next320);
    Counters counters;
    void SetUp() override { counters.connect(*model); }
};

// A stroke during which the window's history takes a step.
struct HeldStrokeCase {
    std::string name;
    PaintTool tool;
    AntialiasLevel antialias;
};

// The same model attached to a window's stack. On teardown the stack goes before the base
// fixture's model, so the model must cope with losing it.
class EditorUndoWithStack : public EditorUndo {
protected:
    QUndoStack stack;
    // Declared after the stack, because members are initialised in order and the manager is built
    // over it.
    QUndoStackManager* manager = new QUndoStackManager(&stack);
    void SetUp() override
    {
        // Overriding SetUp() hides the base version, so without this call the counters would stay
        // unconnected.
        EditorUndo::SetUp();
        model->setUndoManager(manager);
    }
};

} // namespace

// A redo step is prepared first, because recording normally empties the redo stack. Recording an
// unchanged document must leave that step in place and report nothing.
TEST_F(EditorUndo, UnchangedDocumentRecordsNothing)
{
    paintStep(*model, 1);
    model->undo();
    ASSERT_EQ(model->redoStack().size(), 1u);
    const int changes = counters.documentChanges;

    model->recordUndo(model->document());
    EXPECT_TRUE(model->undoStack().empty());
    EXPECT_EQ(model->redoStack().size(), 1u);
    EXPECT_EQ(counters.documentChanges, changes);
}

// Holds the history at 100 steps. Each snapshot is the document from before its step, so entry 0
// is the furthest back that undo can reach.
TEST_F(EditorUndo, HundredStepsAreKeptTheOldestDropped)
{
    const PixelDocument original = model->document();
    for (int n = 1; n <= 101; ++n)
        paintStep(*model, n);
    ASSERT_EQ(model->undoStack().size(), 100u);
    // The first step (back to the blank document) is gone; the oldest left undoes step 2.
    EXPECT_NE(model->undoStack().document(0), original);
    EXPECT_EQ(model->undoStack().document(0), withPixel(original, 1, 0, 2));

    paintStep(*model, 102);
    EXPECT_EQ(model->undoStack().size(), 100u);
    // Step 102 pushed out one more, so the oldest entry is now the document after step 2, in which
    // pixel 2 has colour 3.
    EXPECT_EQ(model->undoStack().document(0).frame().pixels[2], 3);
    EXPECT_EQ(counters.documentChanges, 102);
}

// Walks the two stacks through a full round. An undo with nothing to take changes and reports
// nothing; a real one puts the replaced document on the redo stack, and redo moves it back.
TEST_F(EditorUndo, OwnStacksWithoutAManager)
{
    const PixelDocument original = model->document();
    model->undo();
    EXPECT_EQ(model->document(), original);
    EXPECT_EQ(counters.documentChanges, 0);
    EXPECT_FALSE(model->canUndo());

    paintStep(*model, 1);
    const PixelDocument painted = model->document();
    EXPECT_EQ(counters.documentChanges, 1);
    EXPECT_TRUE(model->canUndo());
    const int64_t revision = model->revision();

    model->undo();
    EXPECT_EQ(model->document(), original);
    EXPECT_EQ(model->redoStack().document(0), painted);
    EXPECT_EQ(counters.documentChanges, 2);
    EXPECT_GT(model->revision(), revision);
    EXPECT_TRUE(model->canRedo());
    // Moves on the model's own stacks are not reported as undo steps; that callback belongs to the
    // window's stack.
    EXPECT_EQ(counters.undoSteps, 0);

    model->redo();
    EXPECT_EQ(model->document(), painted);
    EXPECT_EQ(model->undoStack().size(), 1u);
    EXPECT_TRUE(model->redoStack().empty());

    // A new step after an undo starts another branch, so what could have been redone is discarded.
    model->undo();
    paintStep(*model, 2);
    EXPECT_TRUE(model->redoStack().empty());
    EXPECT_FALSE(model->canRedo());
}

// During playback undo returns before it does anything, and even the selection stays. That is
// stricter than during a stroke, where the selection is dropped.
TEST_F(EditorUndo, NothingAtAllWhileFramesPlay)
{
    paintStep(*model, 1);
    const PixelDocument painted = model->document();
    model->setSelection(PixelRegion { 0, 0, 4, 4 });
    model->setIsPlaying(true);
    EXPECT_FALSE(model->canUndo());

    model->undo();
    model->redo();
    EXPECT_EQ(model->document(), painted);
    EXPECT_EQ(model->selection(), (PixelRegion { 0, 0, 4, 4 }));
}

TEST_F(EditorUndo, DuringAStrokeOnlyDeselectsAndCommitsThePaletteRun)
{
    paintStep(*model, 1);
    // A live palette edit, then a stroke that is still running.
    model->setPaletteBaseline(model->document());
    PixelDocument edited = model->document();
    edited.setPaletteColour(NextColour(7, 0, 0), 3);
    model->setDocument(edited);
    // Setting the baseline marks a stroke as running. It is taken after the palette edit, so the
    // two changes stay separate.
    model->setBaseline(model->document());
    model->setSelection(PixelRegion { 0, 0, 4, 4 });

    model->undo();
    EXPECT_FALSE(model->selection());
    EXPECT_FALSE(model->paletteBaseline());
    // One step from paintStep() and one from the palette run that undo committed. It stops there
    // and takes neither back, so the edited colour remains.
    EXPECT_EQ(model->undoStack().size(), 2u);
    EXPECT_EQ(model->document(), edited);
}

// A run of live palette edits becomes one step at its end, by comparing the document with the one
// at its start. Equal documents give no step and no report, and the run is closed all the same.
// Assigning the document does not report by itself either; the commit does.
TEST_F(EditorUndo, PaletteRunBackWhereItBeganIsNoStep)
{
    const PixelDocument original = model->document();
    model->setPaletteBaseline(original);
    PixelDocument edited = original;
    edited.setPaletteColour(NextColour(7, 0, 0), 3);
    model->setDocument(edited);
    model->setDocument(original);
    model->commitPaletteEdit();
    EXPECT_TRUE(model->undoStack().empty());
    EXPECT_FALSE(model->paletteBaseline());
    EXPECT_EQ(counters.documentChanges, 0);

    model->setPaletteBaseline(original);
    model->setDocument(edited);
    model->commitPaletteEdit();
    EXPECT_EQ(model->undoStack().size(), 1u);
    EXPECT_EQ(counters.documentChanges, 1);
}

TEST_F(EditorUndoWithStack, EachStepIsOneCommandWithoutAName)
{
    // Attaching the manager set this limit, the same 100 steps the model's own stack keeps, so
    // both drop their oldest step together.
    EXPECT_EQ(stack.undoLimit(), 100);
    paintStep(*model, 1);
    paintStep(*model, 2);
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.undoText(), QString());
    EXPECT_TRUE(model->managerCanUndo());
    EXPECT_FALSE(model->managerCanRedo());

    // An unchanged document pushes no command, just as it adds no snapshot.
    model->recordUndo(model->document());
    EXPECT_EQ(stack.count(), 2);
}

// The command and the model's snapshots move together. Undo and redo work the same whether they
// start at the stack or at the model, and the stack's index shows where the history stands.
TEST_F(EditorUndoWithStack, TheStackMovesSnapshotsBothWays)
{
    const PixelDocument original = model->document();
    paintStep(*model, 1);
    const PixelDocument painted = model->document();

    stack.undo();
    EXPECT_EQ(model->document(), original);
    EXPECT_EQ(counters.undoSteps, 1);
    // One report for recording the step and one for undoing it.
    EXPECT_EQ(counters.documentChanges, 2);
    // The way back is the same command: nothing new is pushed while it runs.
    EXPECT_EQ(stack.count(), 1);
    EXPECT_TRUE(model->managerCanRedo());
    EXPECT_FALSE(model->managerCanUndo());
    EXPECT_TRUE(model->canRedo());

    stack.redo();
    EXPECT_EQ(model->document(), painted);
    EXPECT_EQ(counters.undoSteps, 2);
    EXPECT_TRUE(model->managerCanUndo());

    // The model's own commands go through the stack.
    model->undo();
    EXPECT_EQ(model->document(), original);
    EXPECT_EQ(stack.index(), 0);
    model->redo();
    EXPECT_EQ(model->document(), painted);
    EXPECT_EQ(stack.index(), 1);
}

// A command called "Document Setup" on top blocks undo from the model. The painted step beneath is
// not taken out of turn, so the index stays at 2. canUndo() still says yes, because the model has
// a snapshot of its own.
TEST_F(EditorUndoWithStack, DocumentSetupOnTopIsLeftAlone)
{
    paintStep(*model, 1);
    const PixelDocument painted = model->document();
    stack.push(new ProjectCommand("Document Setup"));
    EXPECT_FALSE(model->managerCanUndo());
    EXPECT_TRUE(model->canUndo());

    model->undo();
    EXPECT_EQ(stack.index(), 2);
    EXPECT_EQ(model->document(), painted);

    // Another project operation on top is undone like any step.
    stack.push(new ProjectCommand("Add Part"));
    EXPECT_TRUE(model->managerCanUndo());
    // Takes the index from 3 to 2 and uncovers "Document Setup", which blocks undo again while
    // "Add Part" can be redone.
    model->undo();
    EXPECT_EQ(stack.index(), 2);
    EXPECT_FALSE(model->managerCanUndo());
    EXPECT_TRUE(model->managerCanRedo());
}

// Two models share one window stack, so undo called on the first takes back the latest step, which
// the second made. The step is reported by the model whose document moved, not by the one that was
// asked.
TEST_F(EditorUndoWithStack, UndoTakesTheWindowsLatestActionWhicheverPartMadeIt)
{
    auto other = makeModel(TargetMode::next320);
    Counters otherCounters;
    otherCounters.connect(*other);
    other->setUndoManager(manager);
    const PixelDocument otherOriginal = other->document();

    paintStep(*model, 1);
    const PixelDocument painted = model->document();
    paintStep(*other, 5);

    model->undo();
    EXPECT_EQ(model->document(), painted);
    EXPECT_EQ(other->document(), otherOriginal);
    EXPECT_EQ(otherCounters.undoSteps, 1);
    EXPECT_EQ(counters.undoSteps, 0);
}

TEST_F(EditorUndoWithStack, AStepWithNothingToMoveLeavesTheHistory)
{
    const PixelDocument original = model->document();
    paintStep(*model, 1);
    // The model's own stack is emptied behind the window's back.
    model->setUndoManager(nullptr);
    // With no manager attached the model uses its own stack, so the snapshot goes while its
    // command stays on the window's stack.
    model->undo();
    model->setUndoManager(manager);
    ASSERT_TRUE(model->undoStack().empty());
    const PixelDocument current = model->document();
    const int changes = counters.documentChanges;

    // The command finds no snapshot to move. It still reports a step, but leaves the document
    // alone and disappears from the stack, so the count falls from 1 to 0 and no empty redo is
    // offered.
    stack.undo();
    EXPECT_EQ(counters.undoSteps, 1);
    EXPECT_EQ(model->document(), current);
    EXPECT_EQ(counters.documentChanges, changes);
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.count(), 0);
}

// Setting the same manager again does not register a second time, and changing managers leaves the
// old one.
TEST_F(EditorUndoWithStack, ObservesItsManagerOnceAndStopsWhenGone)
{
    model->setUndoManager(manager);
    model->setUndoManager(manager);
    EXPECT_EQ(manager->observerCount(), 1u);

    QUndoStack otherStack;
    auto* otherManager = new QUndoStackManager(&otherStack);
    model->setUndoManager(otherManager);
    EXPECT_EQ(manager->observerCount(), 0u);
    EXPECT_EQ(otherManager->observerCount(), 1u);

    // Destroying the model also removes it from the manager, which would otherwise keep an
    // observer that no longer exists.
    model.reset();
    EXPECT_EQ(otherManager->observerCount(), 0u);
    // The window's history outlives the model: its steps then do nothing.
    otherStack.push(new ProjectCommand("Add Map"));
    otherStack.undo();
}

TEST_F(EditorUndo, AWindowStackThatGoesAwayLeavesTheModelItsOwnStacks)
{
    const PixelDocument original = model->document();
    {
        // Lives in an inner block, so that it is destroyed while the model is still in use.
        QUndoStack stack;
        model->setUndoManager(new QUndoStackManager(&stack));
        paintStep(*model, 1);
        EXPECT_TRUE(model->managerCanUndo());
    }
    EXPECT_EQ(model->undoManager(), nullptr);
    EXPECT_FALSE(model->managerCanUndo());
    // The snapshot was kept in the model as well as on the stack, so the step can still be undone
    // on the model's own stack.
    model->undo();
    EXPECT_EQ(model->document(), original);
}

// QUndoStack accepts a limit only while it is empty, so a stack already in use keeps its own; 0
// means no limit. The operation pushed before the model was attached can be undone like any other.
TEST_F(EditorUndoWithStack, LimitIsSetOnlyOnAnEmptyStack)
{
    QUndoStack used;
    used.push(new ProjectCommand("Add Part"));
    auto* usedManager = new QUndoStackManager(&used);
    model->setUndoManager(usedManager);
    EXPECT_EQ(used.undoLimit(), 0);
    EXPECT_TRUE(model->managerCanUndo());
}

TEST_F(EditorUndoWithStack, LongHistoriesComeBackExactly)
{
    // Steps over several frames, undone and redone through the window's stack.
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 64, 48, false);
    // Three more frames, for the n % 4 below to choose from.
    for (int i = 0; i < 3; ++i)
        document.addFrame(false);
    model = makeModel(document);
    model->setUndoManager(manager);
    // Entry n is the document after n steps, starting with the untouched one, so 30 steps give 31
    // entries.
    std::vector<PixelDocument> states { model->document() };
    for (int n = 0; n < 30; ++n) {
        PixelDocument before = model->document();
        PixelDocument after = before;
        // Each step changes the selected frame and one pixel in it: step 5 paints pixel (5, 5) of
        // frame 1 with colour 6.
        after.selectFrame(n % 4);
        after = withPixel(after, n, n % 48, uint8_t(n + 1));
        model->setDocument(after);
        model->recordUndo(before);
        states.push_back(model->document());
    }
    // Undoing step n must give entry n - 1. The assertion stops at the first difference, since the
    // later ones would follow from it.
    for (int n = 30; n > 0; --n) {
        model->undo();
        ASSERT_EQ(model->document(), states[size_t(n - 1)]) << n;
    }
    for (int n = 1; n <= 30; ++n) {
        model->redo();
        ASSERT_EQ(model->document(), states[size_t(n)]) << n;
    }
}

// The base is already a complete fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class StepDuringAStroke : public EditorUndoWithStack, public ::testing::WithParamInterface<HeldStrokeCase> {
protected:
    // A stroke from (10, 40) to (60, 40) whose third move comes after `step`.
    void stroke(const std::function<void()>& step)
    {
        model->selectTool(GetParam().tool);
        model->setAntialias(GetParam().antialias);
        model->beginGesture(10, 40, false);
        model->continueGesture(30, 40, false);
        // Comes between x 30 and x 50, so the rest of the stroke is drawn over a document that was
        // replaced beneath it.
        step();
        for (const int64_t x : { 50, 60, 60 })
            model->continueGesture(x, 40, false);
        model->endGesture(false);
    }
    // An earlier plain stroke away from the held one.
    void earlierStroke()
    {
        model->selectTool(PaintTool::pencil);
        model->setAntialias(AntialiasLevel::none);
        drag(*model, { { 100, 100 }, { 110, 100 } });
    }
    // Pixels are stored row by row, 320 to a row in this mode: (58, 40) is entry 40 * 320 + 58 =
    // 12858.
    uint8_t pixel(int64_t x, int64_t y) const { return model->document().frame().pixels[size_t(y * 320 + x)]; }
};

// The window's history undoes (or redoes) an earlier step while a stroke is
// held: the stroke goes on over the restored document, and its own step at the
// release neither brings back what was undone nor leaves out what was redone.
TEST_P(StepDuringAStroke, TheStrokeGoesOnOverTheRestoredDocument)
{
    const PixelDocument blank = model->document();
    earlierStroke();
    const PixelDocument earlier = model->document();
    ASSERT_NE(earlier, blank);

    stroke([&] { stack.undo(); });
    // x 105 lies in the middle of the earlier stroke, and x 58 on the part of the held one drawn
    // after the step. Together they show that the undone stroke stays away and the held one went
    // on.
    EXPECT_EQ(pixel(105, 100), 0);
    EXPECT_NE(pixel(58, 40), 0);
    EXPECT_FALSE(model->baseline());
    // One step over the blank document: undoing it leaves neither stroke.
    EXPECT_FALSE(stack.canRedo());
    ASSERT_EQ(model->undoStack().size(), 1u);
    EXPECT_EQ(model->undoStack().document(0), blank);
    model->undo();
    EXPECT_EQ(model->document(), blank);

    // Painted again from the blank document, it gives the same result as before. Undoing it then
    // leaves a step for the window to redo during the next stroke.
    earlierStroke();
    ASSERT_EQ(model->document(), earlier);
    stack.undo();
    ASSERT_TRUE(stack.canRedo());
    stroke([&] { stack.redo(); });
    EXPECT_NE(pixel(105, 100), 0);
    EXPECT_NE(pixel(58, 40), 0);
    // Removes the held stroke alone. The snapshot under it already contains the redone stroke, so
    // that one remains.
    model->undo();
    EXPECT_EQ(model->document(), earlier);
}

// Covers a freehand stroke with and without antialiasing, and a line, whose shape depends on its
// start and its latest point.
INSTANTIATE_TEST_SUITE_P(EditorUndoWithStack, StepDuringAStroke,
    ::testing::Values(HeldStrokeCase { "pencil", PaintTool::pencil, AntialiasLevel::none },
        HeldStrokeCase { "antialiasedPencil", PaintTool::pencil, AntialiasLevel::low },
        HeldStrokeCase { "line", PaintTool::line, AntialiasLevel::none }),
    [](const auto& info) { return info.param.name; });
