/*
 * Checks the model's asset, frame and playback commands, and the timer that drives playback in the
 * program. Most tests use a fixture whose model gets its time from a manual clock, so that
 * playback advances only when a test calls clock.advance(). A table of commands is run in three
 * situations: idle, while frames play, and during a gesture; a snapshot taken beforehand shows
 * whether a refused command left any trace. The last tests run PreciseTimerScheduler in a real Qt
 * event loop, with a ceiling on the wait.
 */
#include "EditorTestSupport.hpp"
#include "EventCeiling.hpp"
#include "ManualPlaybackClock.hpp"

#include "editor/PlaybackScheduler.hpp"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace pixmoor;
using namespace pixmoor::testing;
using namespace std::chrono_literals;

namespace {

// A Next 320 document with two assets; the first, current one has three frames
// with frame 1 current, each frame marked by one pixel.
PixelDocument animatedDocument()
{
    // The marks make the three frames differ, so moving or deleting one changes the document. Each
    // addFrame(true) makes the new blank frame current, so the next withPixel() marks that one.
    // Ending on frame 1 of 0 to 2 leaves room to move and select onwards, and makes a rewind to
    // frame 0 visible.
    PixelDocument document(TargetMode::next320);
    document.addAsset();
    document.selectAsset(0);
    document = withPixel(document, 0, 0, 1);
    document.addFrame(true);
    document = withPixel(document, 1, 0, 2);
    document.addFrame(true);
    document = withPixel(document, 2, 0, 3);
    document.selectFrame(1);
    return document;
}

// Holds a model on a manual clock. Tests that need another document replace `model` through
// makeFrameModel(), which keeps the same clock.
class EditorFrames : public ::testing::Test {
protected:
    std::unique_ptr<EditorModel> makeFrameModel(PixelDocument document)
    {
        // Playback wake-ups come from the clock, while the antialias setting is shared through the
        // test environment.
        EditorEnvironment environment = clock.environment();
        environment.sharedAntialias = testEnvironment.antialias;
        return std::make_unique<EditorModel>(
            std::move(document), BrushModeSettings(), true, std::nullopt, std::nullopt, environment);
    }
    // The frames shown, in order, while the clock runs for `duration` in steps of 10 ms.
    std::vector<int64_t> framesShownDuring(std::chrono::nanoseconds duration)
    {
        // Starts with the frame on show and appends only changes, so a frame that stays for
        // several 10 ms steps is listed once. Changes closer together than 10 ms would be missed.
        std::vector<int64_t> shown { model->document().currentFrame() };
        for (auto passed = 0ns; passed < duration; passed += 10ms) {
            clock.advance(10ms);
            if (model->document().currentFrame() != shown.back())
                shown.push_back(model->document().currentFrame());
        }
        return shown;
    }
    // A value the document already has records no undo step. A new document has the standard delay
    // and loop mode, so callers that count steps see only what really differs from these.
    void setDelay(FrameDelay delay, LoopMode mode)
    {
        model->setFrameDelay(delay);
        model->setLoopMode(mode);
    }

    // The order of these members matters. The initialiser of `model` calls makeFrameModel(), which
    // reads the clock and the test environment, so both must be declared before it; they are also
    // destroyed after it.
    ManualPlaybackClock clock;
    TestEnvironment testEnvironment;
    std::unique_ptr<EditorModel> model = makeFrameModel(animatedDocument());
};

// ---- Refusals ------------------------------------------------------------------------

struct FrameCommand {
    // Also serves as the name of the test instance, so it must be unique and made only of letters,
    // digits or underscores.
    const char* name;
    std::function<void(EditorModel&)> run;
    // Undo steps the command records on animatedDocument() when nothing refuses it.
    size_t steps;
    // True for the two commands that change how playback runs and not which content it shows.
    bool runsWhilePlaying;
    // Refused by every gesture, not only by a painting stroke.
    bool refusedByAnyGesture;
};

// GoogleTest finds this by argument type and prints the name on a failure; without it the
// parameter would appear as raw bytes.
void PrintTo(const FrameCommand& command, std::ostream* out)
{
    *out << command.name;
}

// Arguments are chosen so that each command has an effect on animatedDocument(): asset 1 and frame
// 2 are not current, and ping-pong and 40 ms are not the defaults. A command that changed nothing
// would fail the idle test and would prove nothing in the refusal tests.
const FrameCommand frameCommands[] = {
    { "selectAsset", [](EditorModel& m) { m.selectAsset(1); }, 0, false, true },
    { "addAsset", [](EditorModel& m) { m.addAsset(); }, 1, false, true },
    { "duplicateAsset", [](EditorModel& m) { m.duplicateAsset(); }, 1, false, true },
    { "deleteAsset", [](EditorModel& m) { m.deleteAsset(); }, 1, false, true },
    { "moveAssetDown", [](EditorModel& m) { m.moveAssetDown(); }, 1, false, true },
    { "renameAsset", [](EditorModel& m) { m.renameAsset("Hero"); }, 1, false, true },
    { "resizeAsset", [](EditorModel& m) { m.resizeAsset(64, 32); }, 1, false, true },
    { "addFrame", [](EditorModel& m) { m.addFrame(false); }, 1, false, true },
    { "addBlankFrame", [](EditorModel& m) { m.addFrame(true); }, 1, false, true },
    { "deleteFrame", [](EditorModel& m) { m.deleteFrame(); }, 1, false, true },
    { "moveFrame", [](EditorModel& m) { m.moveFrame(1); }, 1, false, true },
    { "selectFrame", [](EditorModel& m) { m.selectFrame(2); }, 0, false, true },
    { "setLoopMode", [](EditorModel& m) { m.setLoopMode(LoopMode::pingPong); }, 1, true, true },
    { "setFrameDelay", [](EditorModel& m) { m.setFrameDelay(FrameDelay::milliseconds(40)); }, 1, true, true },
    { "clearScreen", [](EditorModel& m) { m.clearScreen(); }, 1, false, false },
    { "startPlayback", [](EditorModel& m) { m.startPlayback(); }, 0, false, true },
};

class EditorFrameCommands : public EditorFrames, public ::testing::WithParamInterface<FrameCommand> { };

// What a refused command must leave as it was.
struct Untouched {
    // Build this after the state is arranged and just before the command runs, because it records
    // the state at that moment.
    explicit Untouched(const EditorModel& model)
        : document(model.document())
        , steps(model.undoStack().size())
        , revision(model.revision())
        , selection(model.selection())
        , playing(model.isPlaying())
    {
    }
    void expectSame(const EditorModel& model) const
    {
        EXPECT_EQ(model.document(), document);
        EXPECT_EQ(model.undoStack().size(), steps);
        EXPECT_EQ(model.revision(), revision);
        EXPECT_EQ(model.selection(), selection);
        EXPECT_EQ(model.isPlaying(), playing);
    }
    // Held by value, so that later changes to the model do not reach the snapshot.
    PixelDocument document;
    size_t steps;
    int64_t revision;
    std::optional<PixelRegion> selection;
    bool playing;
};

TEST_P(EditorFrameCommands, ActWithoutPlaybackOrGesture)
{
    const FrameCommand& command = GetParam();
    int documentChanges = 0;
    model->setOnDocumentChange([&] { ++documentChanges; });
    // Gives the command a selection to clear, as even those that record no step deselect.
    model->setSelection(PixelRegion { 0, 0, 4, 4 });
    const int64_t revision = model->revision();
    const PixelDocument before = model->document();

    command.run(*model);
    // This holds for commands with no undo step too, because the current asset and frame are part
    // of the document. startPlayback changes it by going from frame 1 back to frame 0.
    EXPECT_NE(model->document(), before);
    EXPECT_GT(model->revision(), revision);
    EXPECT_EQ(model->undoStack().size(), command.steps);
    // Selecting an asset or a frame is no change the host hears of.
    EXPECT_EQ(documentChanges, int(command.steps));
    EXPECT_EQ(model->selection(), std::nullopt);
}

TEST_P(EditorFrameCommands, PlaybackRefusesAllButLoopModeAndDelay)
{
    const FrameCommand& command = GetParam();
    model->startPlayback();
    ASSERT_TRUE(model->isPlaying());
    // Set after playback has started, since starting it clears the selection.
    model->setSelection(PixelRegion { 0, 0, 4, 4 });
    const Untouched untouched(*model);

    command.run(*model);
    if (!command.runsWhilePlaying) {
        untouched.expectSame(*model);
        return;
    }
    // The loop mode and the delay are the commands that get here: they record their step and
    // playback goes on.
    EXPECT_EQ(model->undoStack().size(), 1u);
    EXPECT_TRUE(model->isPlaying());
}

TEST_P(EditorFrameCommands, GesturesRefuseThem)
{
    const FrameCommand& command = GetParam();
    // A painting stroke refuses every command.
    model->setBaseline(model->document());
    {
        // A baseline is what marks a painting stroke in progress, so setting one is enough to
        // imitate a stroke without pointer events.
        const Untouched untouched(*model);
        command.run(*model);
        untouched.expectSame(*model);
    }
    // The imitated stroke must be over before the selection drag, or its refusal would hide how
    // the drag alone is treated.
    model->setBaseline(std::nullopt);

    // A selection drag refuses all but clearing the screen, which ends it.
    model->setSelecting(true);
    model->setSelection(PixelRegion { 0, 0, 4, 4 });
    const Untouched untouched(*model);
    command.run(*model);
    if (command.refusedByAnyGesture) {
        untouched.expectSame(*model);
        EXPECT_TRUE(model->selecting());
    } else {
        // Only clearScreen gets here: it records its step and ends the drag.
        EXPECT_EQ(model->undoStack().size(), 1u);
        EXPECT_FALSE(model->selecting());
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, EditorFrameCommands, ::testing::ValuesIn(frameCommands),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Commands ------------------------------------------------------------------------

TEST_F(EditorFrames, InvalidDelaysAreRefused)
{
    // The two fields are a fraction of a second, numerator then denominator. Zero and negative
    // values are refused in either field, as is one more than maxField.
    const FrameDelay invalid[] = { { 0, 10 }, { 1, 0 }, { -1, 10 }, { 1, -10 }, { FrameDelay::maxField + 1, 1 },
        { 1, FrameDelay::maxField + 1 } };
    for (const FrameDelay& delay : invalid) {
        const Untouched untouched(*model);
        model->setFrameDelay(delay);
        untouched.expectSame(*model);
    }
    // The limit itself is valid, so the range includes maxField.
    model->setFrameDelay({ FrameDelay::maxField, 1 });
    EXPECT_EQ(model->document().frameDelay(), (FrameDelay { FrameDelay::maxField, 1 }));
    EXPECT_EQ(model->undoStack().size(), 1u);
}

TEST_F(EditorFrames, SelectingTheCurrentFrameOrAssetDoesNothingAtAll)
{
    model->setSelection(PixelRegion { 0, 0, 4, 4 });
    const Untouched untouched(*model);
    // Frame 1 and asset 0 are current already. Choosing them again must not even clear the
    // selection, unlike choosing others.
    model->selectFrame(1);
    model->selectAsset(0);
    untouched.expectSame(*model);
    EXPECT_EQ(model->viewportReset(), 1);
}

TEST_F(EditorFrames, DeletingTheOnlyFrameRecordsNothingButDeselects)
{
    model = makeFrameModel(PixelDocument(TargetMode::spectrum));
    model->setSelection(PixelRegion { 0, 0, 8, 8 });
    const int64_t revision = model->revision();
    // Differs from a refusal: the document keeps its only frame and no step is recorded, but the
    // selection goes and the revision rises.
    model->deleteFrame();
    EXPECT_TRUE(model->undoStack().empty());
    EXPECT_EQ(model->selection(), std::nullopt);
    EXPECT_GT(model->revision(), revision);
}

TEST_F(EditorFrames, AssetCommandsFitTheCanvasOnlyWhenItsSizeChanged)
{
    model->renameAsset("Hero");
    EXPECT_EQ(model->viewportReset(), 1);
    model->addAsset(); // same size as the canvas
    EXPECT_EQ(model->viewportReset(), 1);

    // A fixed zoom is set first, so that its return to no value shows that the canvas was fitted
    // again.
    model->setZoomScale(4.0);
    model->resizeAsset(64, 32);
    EXPECT_EQ(model->viewportReset(), 2);
    EXPECT_EQ(model->zoomScale(), std::nullopt);
    // The magnifier goes to the middle of the new size, 64 / 2 and 32 / 2.
    EXPECT_EQ(model->magnifierCentre(), (PixelPoint { 32, 16 }));

    // Choosing another asset always fits the canvas, whatever its size.
    model->selectAsset(0);
    EXPECT_EQ(model->viewportReset(), 3);
    // The resize applied to the asset added above; asset 0 kept 320 × 256, so its middle is (160,
    // 128).
    EXPECT_EQ(model->magnifierCentre(), (PixelPoint { 160, 128 }));
    // A refused resize changes no size and fits nothing.
    model->resizeAsset(0, 32);
    EXPECT_EQ(model->viewportReset(), 3);
}

TEST_F(EditorFrames, ClearScreenClearsTheCurrentFrameOnly)
{
    PixelDocument document = animatedDocument();
    // Changes a palette colour beforehand, to show that clearing the pixels does not reset the
    // palette.
    document.setPaletteColour(NextColour(1, 2, 3), 2);
    model = makeFrameModel(document);

    model->clearScreen();
    const PixelDocument& cleared = model->document();
    // Pixel 1 is the mark at (1, 0) that animatedDocument() put on frame 1, the current one.
    EXPECT_EQ(cleared.frame().pixels[1], 0);
    EXPECT_EQ(cleared.frames()[0], document.frames()[0]);
    EXPECT_EQ(cleared.frames()[2], document.frames()[2]);
    EXPECT_EQ(cleared.assets[1], document.assets[1]);
    EXPECT_EQ(cleared.palette, document.palette);
    model->undo();
    EXPECT_EQ(model->document(), document);
}

TEST_F(EditorFrames, ContentCommandsCloseTheLivePaletteEditAsItsOwnStep)
{
    model->beginPaletteEdit();
    model->setPaletteColour(NextColour(7, 0, 0));
    // A palette edit is still open here. It has to be closed first, giving one step for the colour
    // and one for the frame, so that they can be undone separately.
    model->addFrame(true);
    EXPECT_EQ(model->paletteBaseline(), std::nullopt);
    EXPECT_EQ(model->undoStack().size(), 2u);
}

// ---- Playback ------------------------------------------------------------------------

TEST_F(EditorFrames, OneFrameDoesNotPlay)
{
    // The second asset has a single frame, so there is nothing to step through and no wake-up may
    // be requested.
    model->selectAsset(1);
    model->startPlayback();
    EXPECT_FALSE(model->isPlaying());
    EXPECT_TRUE(clock.delays().empty());
}

TEST_F(EditorFrames, OnceModeStopsAtTheLastFrame)
{
    setDelay(FrameDelay::standard(), LoopMode::once);
    // Starting goes back to frame 0, although frame 1 was current.
    model->startPlayback();
    EXPECT_TRUE(model->isPlaying());
    EXPECT_EQ(model->document().currentFrame(), 0);

    clock.advance(99ms);
    EXPECT_EQ(model->document().currentFrame(), 0);
    clock.advance(1ms);
    EXPECT_EQ(model->document().currentFrame(), 1);
    clock.advance(100ms);
    EXPECT_EQ(model->document().currentFrame(), 2);
    EXPECT_TRUE(model->isPlaying());
    // The last frame shows for one delay, then playback stops on it.
    clock.advance(100ms);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->document().currentFrame(), 2);
    // One wait per frame shown: at 100 ms frame 1 appears, at 200 ms frame 2, and at 300 ms
    // playback ends without asking for another.
    EXPECT_EQ(clock.delays(), (std::vector<std::chrono::nanoseconds>(3, 100ms)));
    // Playing records no undo step beyond the change of loop mode.
    EXPECT_EQ(model->undoStack().size(), 1u);
}

TEST_F(EditorFrames, LoopAndPingPongOrders)
{
    setDelay(FrameDelay::milliseconds(20), LoopMode::loop);
    model->startPlayback();
    // 140 ms at 20 ms a frame gives seven changes, so eight entries with the first.
    EXPECT_EQ(framesShownDuring(140ms), (std::vector<int64_t> { 0, 1, 2, 0, 1, 2, 0, 1 }));
    model->stopPlayback();

    model->setLoopMode(LoopMode::pingPong);
    model->startPlayback();
    // Ping-pong shows the end frames once per turn: after 2 comes 1, not 2 again. The list starts
    // at 0 because startPlayback() rewinds.
    EXPECT_EQ(framesShownDuring(140ms), (std::vector<int64_t> { 0, 1, 2, 1, 0, 1, 2, 1 }));
}

TEST_F(EditorFrames, ChangesDuringPlaybackApplyFromTheNextFrame)
{
    setDelay(FrameDelay::milliseconds(50), LoopMode::loop);
    model->startPlayback();
    clock.advance(50ms); // frame 1
    model->setFrameDelay(FrameDelay::milliseconds(30));
    model->setLoopMode(LoopMode::once);
    // The steps are the 50 ms delay, the 30 ms delay and the once mode; the first loop mode was
    // the default and recorded none.
    EXPECT_EQ(model->undoStack().size(), 3u);
    // The wait for frame 1 was already requested with 50 ms, so the shorter delay cannot cut it.
    // Frame 2 then lasts 30 ms, and the new mode stops playback there instead of wrapping to frame
    // 0.
    clock.advance(50ms); // frame 2, which shows for the new delay
    EXPECT_EQ(model->document().currentFrame(), 2);
    clock.advance(29ms);
    EXPECT_TRUE(model->isPlaying());
    clock.advance(1ms);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->document().currentFrame(), 2);
}

TEST_F(EditorFrames, TinyDelaysStepNoFasterThanTheShortestFrame)
{
    // A millionth of a second, far below the shortest time a frame is shown.
    const FrameDelay tiny { 1, 1'000'000 };
    setDelay(tiny, LoopMode::loop);
    model->startPlayback();
    clock.advance(100ms);
    // Ten steps in 100 ms, not a hundred thousand; the stored delay stays.
    EXPECT_EQ(clock.delays().size(), 11u);
    EXPECT_EQ(clock.delays().front(), EditorModel::shortestFrame);
    EXPECT_EQ(model->document().frameDelay(), tiny);
}

TEST_F(EditorFrames, TheLongestDelayIsSleptAsIs)
{
    setDelay({ FrameDelay::maxField, 1 }, LoopMode::loop);
    model->startPlayback();
    // With a denominator of 1 the delay is maxField whole seconds, which must reach the scheduler
    // neither shortened nor overflowed.
    EXPECT_EQ(clock.delays().back(), std::chrono::seconds(FrameDelay::maxField));
}

TEST_F(EditorFrames, StopKeepsTheFrameAndCancelsTheWakeUp)
{
    setDelay(FrameDelay::milliseconds(20), LoopMode::loop);
    model->startPlayback();
    clock.advance(20ms);
    model->stopPlayback();
    EXPECT_FALSE(model->isPlaying());
    // Ten times the delay passes; a wake-up left over from before the stop would have moved on
    // from frame 1.
    clock.advance(200ms);
    EXPECT_EQ(model->document().currentFrame(), 1);
    // Stopping while stopped is harmless.
    model->stopPlayback();
    EXPECT_FALSE(model->isPlaying());
}

TEST_F(EditorFrames, AnUndoFromTheWindowStopsPlayback)
{
    QUndoStack stack;
    // Puts the model's steps on a Qt undo stack that can also be undone from outside the model, as
    // a window does.
    model->setUndoManager(new QUndoStackManager(&stack));
    model->addFrame(false);
    model->setFrameDelay(FrameDelay::milliseconds(20));
    model->startPlayback();
    ASSERT_TRUE(model->isPlaying());

    // The model's own command is refused while playing; the window's history is not.
    model->undo();
    EXPECT_TRUE(model->isPlaying());
    // Goes round the model's own check. The document changes under playback, so playback has to
    // end or its next wake-up would alter the restored document.
    stack.undo();
    EXPECT_FALSE(model->isPlaying());
    const PixelDocument undone = model->document();
    clock.advance(200ms);
    EXPECT_EQ(model->document(), undone);
}

TEST_F(EditorFrames, ADestroyedModelIsNotWoken)
{
    setDelay(FrameDelay::milliseconds(20), LoopMode::loop);
    model->startPlayback();
    model.reset();
    // A wake-up was pending when the model went. Running it would call into a destroyed object, so
    // getting past this line is the whole test.
    clock.advance(100ms);
    SUCCEED();
}

// ---- The program's scheduler -----------------------------------------------------------

// Runs the event loop until `done`, or until the ceiling has passed.
void runUntil(const std::function<bool()>& done)
{
    // Returns silently when the ceiling is reached, so callers must check the condition or its
    // result afterwards. The condition is polled about once per millisecond, and events are
    // handled in between.
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < eventCeilingMs) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

TEST(PreciseTimerScheduler, WakesOnceAfterTheDelayAlsoInPieces)
{
    // Pieces of 10 ms stand in for the timer's limit of an int of milliseconds.
    PreciseTimerScheduler scheduler(10ms);
    QElapsedTimer elapsed;
    elapsed.start();
    int wakes = 0;
    qint64 wokenAfter = 0;
    // 45 ms is longer than one 10 ms piece, so the scheduler must chain several waits and still
    // call back only once, at the end.
    scheduler.schedule(45ms, [&] {
        ++wakes;
        wokenAfter = elapsed.elapsed();
    });
    EXPECT_TRUE(scheduler.isPending());
    runUntil([&] { return wakes > 0; });
    EXPECT_EQ(wakes, 1);
    // A lower bound only: a timer may be late on a busy machine, but it must not be early.
    EXPECT_GE(wokenAfter, 45);
    EXPECT_FALSE(scheduler.isPending());
}

TEST(PreciseTimerScheduler, CancelledOrReplacedWakeUpsDoNotRun)
{
    PreciseTimerScheduler scheduler;
    int first = 0;
    int second = 0;
    scheduler.schedule(5ms, [&] { ++first; });
    scheduler.cancel();
    EXPECT_FALSE(scheduler.isPending());
    scheduler.schedule(5ms, [&] { ++first; });
    // Scheduling again while a wake-up is pending replaces it, so the callback above must not run
    // either.
    scheduler.schedule(10ms, [&] { ++second; });
    runUntil([&] { return second > 0; });
    // Waits another 30 ms, long enough for a wrongly surviving 5 ms wake-up to show itself.
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(PreciseTimerScheduler, AModelPlaysOnTheProgramsTimer)
{
    PixelDocument document = animatedDocument();
    document.setFrameDelay(FrameDelay::milliseconds(10));
    document.setLoopMode(LoopMode::once);
    // No environment is passed, so this model runs on the program's own timer and not on the
    // manual clock.
    EditorModel model(document, BrushModeSettings(), false);
    model.startPlayback();
    // Once mode ends by itself at the last frame, which gives the wait a natural end.
    runUntil([&] { return !model.isPlaying(); });
    EXPECT_FALSE(model.isPlaying());
    EXPECT_EQ(model.document().currentFrame(), 2);
}

} // namespace
