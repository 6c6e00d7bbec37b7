/*
 * Drives the editor model's background previews for colour replacement, brush transforms and
 * perspective, then the threaded runner that can carry them. In the model tests, opening or
 * updating a draft queues a job on a manual runner; the test runs jobs by index and reads the
 * result as whether the job published. A published result ends the busy state and fills in the
 * preview that apply or confirm then commits. A newer request, a cancel or a change of tool makes
 * older jobs stale, so much of the checking is about the order in which jobs are requested, run
 * and dropped. The last tests use real threads and wait by pumping Qt events.
 */
#include "EditorTestSupport.hpp"
#include "EventCeiling.hpp"

#include "document/MemoryRefusal.hpp"
#include "paint/BrushTransform.hpp"
#include "paint/ColourReplacement.hpp"
#include "paint/PerspectiveProjection.hpp"
#include "paint/Selection.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <latch>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// A next320 canvas with colour 7 on the pixels of the first row up to `count`.
PixelDocument withSevens(int64_t count)
{
    PixelDocument document(TargetMode::next320);
    // A count of 0 gives back the plain canvas. The tests pass at most 12, well inside the 320
    // pixels of the row.
    for (int64_t x = 0; x < count; ++x)
        document = withPixel(document, x, 0, 7);
    return document;
}

// GoogleTest builds a new fixture for each test, so job indices start at 0 every time. The
// environment must be declared before the runner reference, because members are initialised in
// that order and the reference is bound through it.
struct Previews : ::testing::Test {
    TestEnvironment environment;
    ManualPreviewRunner& runner = *environment.previews;
};

// ---- Colour replacement --------------------------------------------------------

TEST_F(Previews, ReplacementCountMatchesTheAppliedChange)
{
    auto model = makeModel(withSevens(12), {}, environment);
    PaintSettings settings = model->settings();
    // The draft takes its source from the painting colour, so choosing 7 here aims the replacement
    // at the twelve pixels that withSevens set.
    settings.index = 7;
    model->setSettings(settings);
    model->beginColourReplacement();
    ASSERT_TRUE(model->replacementDraft());
    EXPECT_EQ(model->replacementDraft()->source, 7);
    EXPECT_EQ(model->replacementDraft()->scope, ReplacementScope::canvas);
    // Opening the replacement already requests a count. Until that result arrives the model is
    // busy and nothing can be applied.
    EXPECT_TRUE(model->replacementBusy());
    EXPECT_FALSE(model->canApplyReplacement());
    // Pointer gestures wait while the replacement is open.
    model->beginGesture(100, 100, false);
    EXPECT_FALSE(model->gestureInProgress());

    ASSERT_EQ(runner.pending(), 1u);
    EXPECT_TRUE(runner.run(0));
    EXPECT_FALSE(model->replacementBusy());
    EXPECT_EQ(model->replacementCount(), 12);
    ASSERT_TRUE(model->canApplyReplacement());

    // A copy of the document, kept so that the applied change can be counted and the undo compared
    // with the exact starting state.
    const PixelDocument before = model->document();
    model->confirm();
    EXPECT_FALSE(model->replacementDraft());
    EXPECT_EQ(model->undoStack().size(), 1u);
    int64_t changed = 0;
    // Counts the pixels that really changed along the row. It must equal the 12 that the preview
    // promised, and a single undo step must bring them all back.
    for (int64_t x = 0; x < 320; ++x)
        changed += model->document().colourIndex({ x, 0 }) != before.colourIndex({ x, 0 });
    EXPECT_EQ(changed, 12);
    model->undo();
    EXPECT_EQ(model->document(), before);
}

TEST_F(Previews, NewerReplacementRequestStopsTheOlder)
{
    // No colour is chosen in this test, so it relies on the default draft source being 7, the
    // colour at (0, 0). Otherwise the preview could not show 9 there.
    auto model = makeModel(withSevens(3), {}, environment);
    model->beginColourReplacement();
    ColourReplacement draft = *model->replacementDraft();
    draft.target = 9;
    model->setReplacementDraft(draft);
    model->updateReplacementPreview();
    // Job 0 comes from opening the replacement and job 1 from the update. Setting the draft queues
    // nothing by itself, so a changed draft needs updateReplacementPreview to be recomputed.
    ASSERT_EQ(runner.jobs.size(), 2u);
    // The older job sees its stop and never publishes, whenever it runs.
    EXPECT_TRUE(runner.jobs[0]->stop.stop_requested());
    EXPECT_TRUE(runner.run(1));
    EXPECT_FALSE(runner.run(0));
    EXPECT_EQ(model->replacementPreview()->colourIndex({ 0, 0 }), 9);

    // A draft changed and changed back before its result arrives: only the latest request publishes.
    draft.target = 4;
    // This queues job 2 for target 4, and the lines below queue job 3 for target 9, the same draft
    // that job 1 already answered.
    model->setReplacementDraft(draft);
    model->updateReplacementPreview();
    draft.target = 9;
    model->setReplacementDraft(draft);
    model->updateReplacementPreview();
    EXPECT_FALSE(runner.run(2));
    // Dropping the older result must not end the wait: the model stays busy until job 3, the
    // latest request, has published.
    EXPECT_TRUE(model->replacementBusy());
    EXPECT_TRUE(runner.run(3));
    EXPECT_FALSE(model->replacementBusy());
}

TEST_F(Previews, CancelledReplacementLeavesNothingBehind)
{
    auto model = makeModel(withSevens(5), {}, environment);
    // The region is x, y, width and height. The five sevens lie at x 0 to 4 and the region covers
    // x 0 to 3, so the count below is 4 and not 5.
    model->setSelection(PixelRegion { 0, 0, 4, 4 });
    model->beginColourReplacement();
    EXPECT_EQ(model->replacementRegion(), (PixelRegion { 0, 0, 4, 4 }));
    // With a selection present the draft starts in selection scope; the first test, which has
    // none, starts in canvas scope.
    EXPECT_EQ(model->replacementDraft()->scope, ReplacementScope::selection);
    runner.runAll();
    EXPECT_EQ(model->replacementCount(), 4);
    const PixelDocument before = model->document();
    // Cancelling has to clear the draft, source, preview, region, mask and count together, and
    // must leave neither a changed document nor an undo step.
    model->cancel();
    EXPECT_FALSE(model->replacementDraft());
    EXPECT_FALSE(model->replacementSource());
    EXPECT_FALSE(model->replacementPreview());
    EXPECT_FALSE(model->replacementRegion());
    EXPECT_FALSE(model->replacementMask());
    EXPECT_EQ(model->replacementCount(), 0);
    EXPECT_FALSE(model->replacementBusy());
    EXPECT_EQ(model->document(), before);
    EXPECT_TRUE(model->undoStack().empty());

    // A result still running when the replacement closes is dropped.
    model->beginColourReplacement();
    // Choosing a tool closes the replacement just as cancel does. The runner keeps jobs it has
    // already run, so the newest one is at the last index.
    model->selectTool(PaintTool::fill);
    EXPECT_FALSE(runner.run(runner.jobs.size() - 1));
    EXPECT_FALSE(model->replacementPreview());
}

TEST_F(Previews, ReplacementOfAChangedDocumentIsRefused)
{
    auto model = makeModel(withSevens(5), {}, environment);
    model->beginColourReplacement();
    runner.runAll();
    ASSERT_TRUE(model->canApplyReplacement());
    // The preview was made from a document with five sevens. Swapping in one with six makes that
    // result stale, although the draft itself is unchanged.
    model->setDocument(withSevens(6));
    EXPECT_FALSE(model->canApplyReplacement());
    // Called directly to show that the method refuses by itself, whatever canApplyReplacement said
    // to the caller. The draft stays open and the new document is untouched.
    model->applyReplacement();
    EXPECT_TRUE(model->replacementDraft());
    EXPECT_EQ(model->document(), withSevens(6));
}

// One starting state and the draft it should produce. The prepare step runs on a new model before
// the replacement opens; source, target and fields are the expected values.
struct ReplacementColoursCase {
    std::string name;
    TargetMode mode;
    std::function<void(EditorModel&)> prepare;
    uint8_t source;
    uint8_t target;
    ReplacementFields fields = ReplacementFields::both;
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const ReplacementColoursCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplacementColours : public ::testing::TestWithParam<ReplacementColoursCase> { };

// Sets the index and ink to one colour, and the paper and fill background to the other, so the
// same helper serves both the indexed modes and the attribute modes.
void setColours(EditorModel& m, uint8_t index, uint8_t background)
{
    PaintSettings settings = m.settings();
    settings.index = index;
    settings.ink = index;
    settings.paper = background;
    m.setSettings(settings);
    FillSettings fill = m.fillOptions();
    fill.backgroundIndex = background;
    m.setFillOptions(fill);
}

TEST_P(ReplacementColours, DraftTakesThePaintingColours)
{
    const ReplacementColoursCase& c = GetParam();
    auto model = makeModel(c.mode);
    c.prepare(*model);
    model->beginColourReplacement();
    ASSERT_TRUE(model->replacementDraft());
    EXPECT_EQ(model->replacementDraft()->source, c.source);
    EXPECT_EQ(model->replacementDraft()->target, c.target);
    EXPECT_EQ(model->replacementDraft()->fields, c.fields);
    model->cancelReplacement();
}

// The target is normally the background colour. When it equals the source it steps on by one and
// wraps at the number of colours in the mode: 5 gives 6, 255 gives 0, 15 gives 0 with sixteen
// colours, and 7 gives 0 with eight.
INSTANTIATE_TEST_SUITE_P(Previews, ReplacementColours,
    ::testing::Values(ReplacementColoursCase { "EqualColoursStepOn", TargetMode::next320,
                          [](EditorModel& m) { setColours(m, 5, 5); }, 5, 6 },
        ReplacementColoursCase {
            "LastColourWraps", TargetMode::next320, [](EditorModel& m) { setColours(m, 255, 255); }, 255, 0 },
        ReplacementColoursCase {
            "SixteenColours", TargetMode::next640, [](EditorModel& m) { setColours(m, 15, 15); }, 15, 0 },
        ReplacementColoursCase {
            "AttributeColoursWrapAtEight", TargetMode::spectrum, [](EditorModel& m) { setColours(m, 7, 7); }, 7, 0 },
        ReplacementColoursCase { "DrawingWithBackground", TargetMode::next320,
            [](EditorModel& m) {
                setColours(m, 3, 9);
                // Drawing with the background swaps the roles: index 3 on background 9 becomes a
                // replacement of 9 by 3.
                m.setDrawWithBackground(true);
            },
            9, 3 },
        ReplacementColoursCase { "InkOnly", TargetMode::spectrum,
            [](EditorModel& m) {
                setColours(m, 2, 6);
                PaintSettings s = m.settings();
                // With paper left unwritten the draft covers ink alone, and the pair keeps its
                // usual order of ink 2 to paper 6.
                s.writePaper = false;
                m.setSettings(s);
            },
            2, 6, ReplacementFields::ink },
        ReplacementColoursCase { "PaperOnlyPaintsPaper", TargetMode::spectrum,
            [](EditorModel& m) {
                setColours(m, 2, 6);
                PaintSettings s = m.settings();
                // With ink left unwritten it is the paper that gets painted, so the paper colour 6
                // becomes the source and the ink colour 2 the target.
                s.writeInk = false;
                m.setSettings(s);
            },
            6, 2, ReplacementFields::paper }),
    [](const ::testing::TestParamInfo<ReplacementColoursCase>& info) { return info.param.name; });

// ---- Brush transform -------------------------------------------------------------

// A model whose chosen brush is a 4 × 2 block named Tile, painting with it.
std::unique_ptr<EditorModel> modelWithTile(TestEnvironment& environment)
{
    auto model = makeModel(withSevens(4), {}, environment);
    model->setSelection(PixelRegion { 0, 0, 4, 2 });
    model->pickUpBrush();
    // This list is a copy, so the new name takes effect only when it is handed back to the store.
    // The brush keeps its id and thus stays the chosen one.
    std::vector<SavedBrush> list = model->brushes();
    list[0].name = "Tile";
    model->brushStore().setBrushes(list);
    return model;
}

TEST_F(Previews, BrushTransformAppliesBesideItsSource)
{
    auto model = modelWithTile(environment);
    const SavedBrush source = model->brushes()[0];
    // Opening the transform shows the source brush itself as the preview. No job is needed for
    // that, and there is nothing to apply until the settings differ.
    model->beginBrushGeometry();
    ASSERT_EQ(model->brushGeometrySource(), source);
    EXPECT_EQ(model->brushGeometrySettings().width, 4);
    EXPECT_EQ(model->brushGeometryPreview(), source.brush);
    EXPECT_FALSE(model->brushGeometryBusy());
    EXPECT_FALSE(model->canApplyBrushGeometry());
    EXPECT_EQ(runner.pending(), 0u);

    BrushTransform transform = model->brushGeometrySettings();
    transform.kind = BrushTransformKind::rotate;
    // A quarter turn makes the 4 × 2 tile 2 wide and 4 high, which is why the preview height below
    // is 4.
    transform.angle = 90;
    model->setBrushGeometrySettings(transform);
    // Read after the settings change, so that the comparison below covers just the preview request
    // and its result, neither of which may advance the model's revision.
    const int64_t revision = model->revision();
    model->updateBrushGeometryPreview();
    EXPECT_TRUE(model->brushGeometryBusy());
    runner.runAll();
    EXPECT_EQ(model->revision(), revision);
    ASSERT_TRUE(model->brushGeometryPreview());
    EXPECT_EQ(model->brushGeometryPreview()->height, 4);
    ASSERT_TRUE(model->canApplyBrushGeometry());
    // The window's Apply and Cancel Preview leave the transform to its own sheet.
    model->confirm();
    model->cancel();
    EXPECT_EQ(model->brushes().size(), 1u);
    ASSERT_EQ(model->brushGeometrySource(), source);
    EXPECT_TRUE(model->canApplyBrushGeometry());
    // Applying appends the result as a new brush, leaves the source first and unchanged, selects
    // the new one for painting and closes the transform.
    model->applyBrushGeometry();
    ASSERT_EQ(model->brushes().size(), 2u);
    EXPECT_EQ(model->brushes()[0], source);
    EXPECT_EQ(model->brushes()[1].name, "Tile · Rotate");
    EXPECT_EQ(model->selectedBrushID(), model->brushes()[1].id);
    EXPECT_EQ(model->activeCustomBrush(), model->brushes()[1].brush);
    EXPECT_FALSE(model->brushGeometrySource());
}

TEST_F(Previews, BrushTransformFailureSaysWhyAndTheNextResultClearsIt)
{
    auto model = modelWithTile(environment);
    model->beginBrushGeometry();
    BrushTransform transform = model->brushGeometrySettings();
    // A width of 641 makes the transform fail. The job still runs and reports back, leaving an
    // error and no preview.
    transform.width = 641;
    model->setBrushGeometrySettings(transform);
    model->updateBrushGeometryPreview();
    runner.runAll();
    EXPECT_FALSE(model->brushGeometryPreview());
    EXPECT_EQ(model->brushGeometryError(), std::string(EditorModel::brushGeometryFailure));
    EXPECT_FALSE(model->canApplyBrushGeometry());
    transform.width = 8;
    model->setBrushGeometrySettings(transform);
    model->updateBrushGeometryPreview();
    runner.runAll();
    EXPECT_FALSE(model->brushGeometryError());
    EXPECT_TRUE(model->canApplyBrushGeometry());

    // Choosing another brush closes the transform; its late result is dropped.
    model->updateBrushGeometryPreview();
    // The list holds just the tile, so this picks the transform's own source again, and that too
    // closes the transform.
    model->useSavedBrush(model->brushes()[0].id);
    EXPECT_FALSE(model->brushGeometrySource());
    EXPECT_FALSE(runner.run(runner.jobs.size() - 1));
    EXPECT_EQ(model->brushes().size(), 1u);
}

TEST_F(Previews, BrushTransformNeedsAnActiveSavedBrush)
{
    auto model = modelWithTile(environment);
    // The tile stays saved but is no longer painted with, so there is no active brush to transform
    // and opening does nothing.
    model->setUseCustomBrush(false);
    model->beginBrushGeometry();
    EXPECT_FALSE(model->brushGeometrySource());
    model->setUseCustomBrush(true);
    // A new random id matches no saved brush, which covers the case of a custom brush in use whose
    // selection points at nothing.
    model->selectBrush(QUuid::createUuid());
    model->beginBrushGeometry();
    EXPECT_FALSE(model->brushGeometrySource());
}

// ---- Perspective -------------------------------------------------------------------

TEST_F(Previews, PerspectiveWithoutABrushAppliesAtOnce)
{
    auto model = makeModel(PixelDocument(TargetMode::next320), {}, environment);
    model->openPerspectiveSettings();
    ASSERT_TRUE(model->perspectiveDraft());
    EXPECT_FALSE(model->perspectiveBusy());
    EXPECT_FALSE(model->perspectivePreview());
    // With no brush there is nothing to project, so no job is queued and the draft can be applied
    // without waiting for a result.
    EXPECT_EQ(runner.jobs.size(), 0u);
    PerspectiveSettings draft = *model->perspectiveDraft();
    draft.enabled = true;
    draft.pitch = 30;
    model->setPerspectiveDraft(draft);
    ASSERT_TRUE(model->canApplyPerspective());
    model->confirm();
    EXPECT_EQ(model->settings().perspective, draft);
    EXPECT_FALSE(model->perspectiveDraft());

    model->openPerspectiveSettings();
    // A pitch of 200 is out of range, where the 30 above was accepted, so this draft can't be
    // applied.
    draft.pitch = 200;
    model->setPerspectiveDraft(draft);
    EXPECT_FALSE(model->canApplyPerspective());
    // The toggle works on the committed plane and closes the panel.
    model->togglePerspective();
    EXPECT_FALSE(model->perspectiveDraft());
    // The committed plane was enabled by the confirm above, so toggling turns it off. The open
    // draft with its pitch of 200 is discarded.
    EXPECT_FALSE(model->settings().perspective.enabled);
}

TEST_F(Previews, PerspectiveProjectsTheBrushOfTheLatestDraft)
{
    auto model = modelWithTile(environment);
    // The projection depends on where the brush sits on the canvas. This is the point passed to
    // projected() below, so the two results can be compared.
    EXPECT_EQ(model->perspectivePreviewPoint(), (PixelPoint { 160, 128 }));
    model->openPerspectiveSettings();
    EXPECT_TRUE(model->perspectiveBusy());
    PerspectiveSettings draft = *model->perspectiveDraft();
    draft.enabled = true;
    draft.pitch = 40;
    model->setPerspectiveDraft(draft);
    model->updatePerspectivePreview();
    draft.pitch = 50;
    model->setPerspectiveDraft(draft);
    model->updatePerspectivePreview();
    // Job 0 comes from opening the panel, job 1 has pitch 40 and job 2 has pitch 50. Just the last
    // may publish.
    ASSERT_EQ(runner.jobs.size(), 3u);
    EXPECT_FALSE(runner.run(0));
    EXPECT_FALSE(runner.run(1));
    EXPECT_TRUE(runner.run(2));
    EXPECT_FALSE(model->perspectiveBusy());
    const PixelBrush brush = model->brushes()[0].brush;
    // The expected brush is computed directly from the final draft, so a result for pitch 40 would
    // not match.
    EXPECT_EQ(model->perspectivePreview(), projected(brush, { 160, 128 }, model->document().format, draft));
    EXPECT_TRUE(model->canApplyPerspective());
    // An unprojected draft shows the brush as it is.
    draft.enabled = false;
    model->setPerspectiveDraft(draft);
    model->updatePerspectivePreview();
    runner.runAll();
    EXPECT_EQ(model->perspectivePreview(), brush);
}

// A preview whose job runs out of memory stops waiting and says so; the next
// request that succeeds clears the panel's own message.
TEST_F(Previews, APreviewThatRunsOutOfMemoryStopsWaitingAndSaysSo)
{
    const std::string ranOut = memoryRanOut("making the preview");
    auto model = modelWithTile(environment);

    model->beginColourReplacement();
    ASSERT_TRUE(model->replacementBusy());
    // The flag stays set through all three previews below, and each has to leave its busy state
    // without a result.
    runner.runningOutOfMemory = true;
    runner.runAll();
    EXPECT_FALSE(model->replacementBusy());
    EXPECT_FALSE(model->replacementPreview());
    EXPECT_EQ(model->errorMessage(), ranOut);
    EXPECT_FALSE(model->canApplyReplacement());
    model->cancelReplacement();

    // Replacement and perspective report through the same message. Clearing it first keeps the
    // check below from passing on the text left by the replacement.
    model->setErrorMessage(std::nullopt);
    model->openPerspectiveSettings();
    ASSERT_TRUE(model->perspectiveBusy());
    runner.runAll();
    EXPECT_FALSE(model->perspectiveBusy());
    EXPECT_FALSE(model->perspectivePreview());
    EXPECT_EQ(model->errorMessage(), ranOut);
    EXPECT_FALSE(model->canApplyPerspective());
    model->cancelPerspective();

    model->beginBrushGeometry();
    BrushTransform transform = model->brushGeometrySettings();
    // Opening a transform queues no job, so a changed width and an explicit update are needed
    // before there is anything to fail.
    transform.width = 8;
    model->setBrushGeometrySettings(transform);
    model->updateBrushGeometryPreview();
    runner.runAll();
    EXPECT_FALSE(model->brushGeometryBusy());
    // The brush transform reports in its own error field, unlike the two previews above.
    EXPECT_EQ(model->brushGeometryError(), ranOut);
    EXPECT_FALSE(model->canApplyBrushGeometry());
    runner.runningOutOfMemory = false;
    // The same settings are requested again: the earlier failure must not stick once memory is
    // available.
    model->updateBrushGeometryPreview();
    runner.runAll();
    EXPECT_FALSE(model->brushGeometryError());
    EXPECT_TRUE(model->canApplyBrushGeometry());
}

// ---- The program's runner ----------------------------------------------------------

// Processes events until `done`, or until the ceiling has passed.
bool processEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < eventCeilingMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Tested once more after the loop, so a condition met during the last pass still counts. On a
    // timeout the caller gets false instead of hanging.
    return done();
}

TEST(ThreadPreviewRunner, PublishesOnTheReceiversThreadAndDropsWhatIsStopped)
{
    ThreadPreviewRunner runner;
    QObject receiver;
    std::vector<int> published;
    // Holds the first job inside its worker until stop() has been called, so the job is sure to
    // see the stop whatever the thread timing.
    std::latch release(1);
    auto first = runner.start(receiver, [&](std::stop_token stop) -> PreviewRunner::Publication {
        release.wait();
        const bool stopped = stop.stop_requested();
        // The worker returns this closure and the receiver's thread should run it. The flag is
        // copied because the job's locals are gone by then; a -1 in the list would reveal that a
        // stopped job had published.
        return [&, stopped] { published.push_back(stopped ? -1 : 1); };
    });
    auto second = runner.start(receiver, [&](std::stop_token) -> PreviewRunner::Publication {
        // Taken on the worker and carried by value, so the publication can check that it runs on a
        // different thread.
        const auto worker = std::this_thread::get_id();
        return [&, worker] {
            EXPECT_TRUE(std::this_thread::get_id() != worker);
            EXPECT_EQ(QThread::currentThread(), receiver.thread());
            published.push_back(2);
        };
    });
    first->stop();
    release.count_down();
    ASSERT_TRUE(processEventsUntil([&] { return first->isFinished() && second->isFinished(); }));
    // One more pass, so that anything still queued for the stopped job would run before the list
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(published, std::vector<int> { 2 });
}

TEST(ThreadPreviewRunner, WhatAJobThrowsReachesItsFailureOnTheReceiversThread)
{
    ThreadPreviewRunner runner;
    QObject receiver;
    std::exception_ptr heard;
    QThread* heardOn = nullptr;
    // The job throws on the worker, and the last argument receives the exception. Holding the
    // exception_ptr keeps the exception alive after the worker has left it.
    auto task = runner.start(
        receiver, [](std::stop_token) -> PreviewRunner::Publication { throw std::bad_alloc(); },
        [&](std::exception_ptr error) {
            heard = error;
            heardOn = QThread::currentThread();
        });
    ASSERT_TRUE(processEventsUntil([&] { return bool(heard); }));
    EXPECT_TRUE(isOutOfMemory(heard));
    EXPECT_EQ(heardOn, receiver.thread());
}

TEST(ThreadPreviewRunner, NothingReachesAReceiverThatIsGone)
{
    ThreadPreviewRunner runner;
    bool published = false;
    std::latch release(1);
    // Held by the publication: once only this copy is left, the worker has
    // dropped or handed on the publication.
    const auto held = std::make_shared<int>(0);
    auto receiver = std::make_unique<QObject>();
    // The job and its publication each capture their own copy of the counter, so its use count
    // shows when both have been destroyed.
    auto task = runner.start(*receiver, [&, held](std::stop_token) -> PreviewRunner::Publication {
        release.wait();
        return [&published, held] { published = true; };
    });
    // The receiver owns its tasks: they go before it does.
    task.reset();
    receiver.reset();
    // Released only after the receiver is gone, so the job is certain to finish with nobody left
    // to publish to.
    release.count_down();
    ASSERT_TRUE(processEventsUntil([&] { return held.use_count() == 1; }));
    EXPECT_FALSE(published);
}

TEST(ThreadPreviewRunner, ModelGoneBeforeTheResultDropsIt)
{
    TestEnvironment environment;
    environment.previews = nullptr;
    auto env = environment.environment();
    // A threaded runner takes the place of the manual one, so jobs here finish by themselves and
    // the test has to wait for them.
    env.previewRunner = std::make_shared<ThreadPreviewRunner>();
    auto model
        = std::make_unique<EditorModel>(withSevens(10), BrushModeSettings {}, true, std::nullopt, std::nullopt, env);
    model->beginColourReplacement();
    ASSERT_TRUE(processEventsUntil([&] { return !model->replacementBusy(); }));
    EXPECT_EQ(model->replacementCount(), 10);
    // A request in flight when the model goes publishes nowhere.
    model->updateReplacementPreview();
    model.reset();
    // There is nothing left to assert on. The test passes if a late result doesn't reach the
    // destroyed model while events are processed.
    QCoreApplication::processEvents();
}

} // namespace
