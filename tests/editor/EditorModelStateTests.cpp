/*
 * Checks what an EditorModel holds right after construction and whom its setters tell about a
 * change. Stored painting options are judged against the document, then either taken over or
 * replaced by defaults with a message. Later tests drive the setters and watch three separate
 * signals: the revision, which counts redraws, the fields seen by a FieldRecorder, and the options
 * callback. Antialiasing is followed through a preference that models can share over an in-memory
 * store. The last test needs an existing QCoreApplication, because a model released on a foreign
 * thread is destroyed later on its own.
 */
#include "EditorTestSupport.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace pixmoor;
using namespace pixmoor::testing;
using Field = EditorModel::Field;

namespace {

// One set of options the model must refuse, with the mode of the document it is loaded into. The
// name becomes part of the generated test name, so it has to be unique in the suite and made of
// letters and digits.
struct BadOptionsCase {
    const char* name;
    TargetMode mode;
    BrushModeSettings options;
};

// Invalid by count: one ramp is taken off the default set. The cycle mode and the frames panel
// differ from the defaults, so a partial restore would show up in the test.
BrushModeSettings fiveRamps()
{
    BrushModeSettings options;
    options.mode = BrushPaintMode::cycle;
    options.ramps.pop_back();
    options.showFrames = true;
    return options;
}

// Invalid by range: the ramp runs up to 8, while Spectrum inks are 0 to 7. The same ramp could fit
// a mode with more colours, which is why the case below pairs it with the spectrum mode.
BrushModeSettings rampPastTheInks()
{
    BrushModeSettings options;
    options.mode = BrushPaintMode::shade;
    options.ramps[2] = ColourRamp(0, 8, true);
    options.showAssets = true;
    return options;
}

// Invalid by position: columns of a 320 pixel wide canvas run from 0 to 319, so an origin of 320
// is the first one outside it.
BrushModeSettings gridOffTheCanvas()
{
    BrushModeSettings options;
    options.reverse = true;
    DrawingHelpers helpers = DrawingHelpers::forMode(TargetMode::next320);
    helpers.grid.originX = 320;
    options.helpers = helpers;
    return options;
}

class BadStoredOptions : public ::testing::TestWithParam<BadOptionsCase> { };

} // namespace

// The refusal covers the whole set. A single bad value also throws away the good ones beside it,
// such as the reversed ramp or the visible panels, and the revision stays at 0 because falling
// back asks for no redraw.
TEST_P(BadStoredOptions, ResetToTheDefaultsWithAMessage)
{
    const BadOptionsCase& bad = GetParam();
    auto model = makeModel(PixelDocument(bad.mode), bad.options);

    EXPECT_EQ(model->errorMessage(), "Could not restore painting options.");
    const PaintSettings defaults;
    EXPECT_EQ(model->settings().paintMode, BrushPaintMode::matte);
    EXPECT_EQ(model->settings().colourRamps, ColourRamp::defaultRamps());
    EXPECT_FALSE(model->settings().reverseRamp);
    EXPECT_EQ(model->settings().perspective, defaults.perspective);
    EXPECT_EQ(model->drawingHelpers(), DrawingHelpers::forMode(bad.mode));
    EXPECT_FALSE(model->showFrames());
    EXPECT_FALSE(model->showAssets());
    EXPECT_EQ(model->revision(), 0);
}

// The lambda turns the case name into the test name, so a failure reads as rampPastTheInks and not
// as an index. gridOffTheCanvas runs in next320, the mode its helpers were built for.
INSTANTIATE_TEST_SUITE_P(Options, BadStoredOptions,
    ::testing::Values(BadOptionsCase { "fiveRamps", TargetMode::spectrum, fiveRamps() },
        BadOptionsCase { "rampPastTheInks", TargetMode::spectrum, rampPastTheInks() },
        BadOptionsCase { "gridOffTheCanvas", TargetMode::next320, gridOffTheCanvas() }),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of BadStoredOptions: a set that fits is taken over without a message. Restoring
// counts neither as an edit nor as a redraw, so the undo stack is empty and the revision is 0.
TEST(EditorModelConstruction, RestoresValidOptionsAndPanelsWithoutReportingThem)
{
    BrushModeSettings options;
    options.mode = BrushPaintMode::cycle;
    options.ramps[0] = ColourRamp(16, 31, true);
    options.reverse = true;
    PerspectiveSettings perspective;
    perspective.enabled = true;
    perspective.pitch = 30;
    options.perspective = perspective;
    options.showFrames = true;
    options.showAssets = false;

    auto model = makeModel(PixelDocument(TargetMode::next320), options);

    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->settings().paintMode, BrushPaintMode::cycle);
    EXPECT_EQ(model->settings().colourRamps[0], ColourRamp(16, 31, true));
    EXPECT_TRUE(model->settings().reverseRamp);
    EXPECT_EQ(model->settings().perspective, perspective);
    // No helpers were stored in the options, so the model falls back to those of the document's
    // mode.
    EXPECT_EQ(model->drawingHelpers(), DrawingHelpers::forMode(TargetMode::next320));
    EXPECT_TRUE(model->showFrames());
    EXPECT_FALSE(model->showAssets());
    EXPECT_EQ(model->revision(), 0);
    EXPECT_EQ(model->tool(), PaintTool::pencil);
    EXPECT_TRUE(model->touchDrawing());
    EXPECT_TRUE(model->undoStack().empty());
}

TEST(EditorModelConstruction, OptionsAreJudgedAgainstTheLargestAsset)
{
    // A 256 × 192 canvas whose other asset is 320 × 256: a grid origin at x 300
    // fits only the larger asset, and that is enough.
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 320, 256, false);
    // The added asset becomes the current one, so the resize below shrinks it and leaves the 320 ×
    // 256 asset as it was.
    document.addAsset();
    document.resizeAsset(256, 192);
    // Guards the setup: with the small asset current, a check against the current canvas alone
    // would refuse both x 300 (columns end at 255) and y 200 (rows end at 191).
    ASSERT_EQ(document.width(), 256);

    BrushModeSettings options;
    DrawingHelpers helpers = DrawingHelpers::forMode(TargetMode::next320);
    helpers.grid.originX = 300;
    helpers.grid.originY = 200;
    options.helpers = helpers;

    auto model = makeModel(document, options);
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->drawingHelpers(), helpers);
    // The extent is that of the largest asset, not of the current one.
    EXPECT_EQ(model->extentFormat(), CanvasFormat(TargetMode::next320, 320, 256, false));
}

// The starting colour is 7 where the mode has that many colours. Timex hi-res has two, so there it
// is 1. The background index starts at 0 in each of these modes.
TEST(EditorModelConstruction, ColourIndicesFitTheMode)
{
    struct Case {
        TargetMode mode;
        uint8_t index;
    };
    for (auto [mode, index] : { Case { TargetMode::timexHiRes, 1 }, Case { TargetMode::next640, 7 },
             Case { TargetMode::next320, 7 }, Case { TargetMode::spectrum, 7 } }) {
        SCOPED_TRACE(std::string(mode.rawValue()));
        auto model = makeModel(mode);
        EXPECT_EQ(model->settings().index, index);
        EXPECT_EQ(model->fillOptions().backgroundIndex, 0);
        EXPECT_EQ(model->textOptions().backgroundIndex, 0);
        EXPECT_EQ(model->textOptions().text, "TEXT");
    }
}

// A support folder that is given wins. Without one, the folder is derived from the legacy folder
// by adding "Application Support", and with neither there is none. The legacy folder is reported
// back as it was passed in every row.
TEST(EditorModelConstruction, BrushFolderFromTheGivenFolders)
{
    using Path = std::filesystem::path;
    struct Case {
        std::optional<Path> legacy;
        std::optional<Path> support;
        std::optional<Path> expected;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt, std::nullopt },
        { Path("/home/u/Documents"), std::nullopt, Path("/home/u/Documents/Application Support") },
        { Path("/home/u/Documents"), Path("/data/pixmoor"), Path("/data/pixmoor") },
        { std::nullopt, Path("/data/pixmoor"), Path("/data/pixmoor") },
    };
    for (const Case& c : cases) {
        EditorModel model(PixelDocument(), {}, false, c.legacy, c.support);
        EXPECT_EQ(model.supportDirectory(), c.expected);
        EXPECT_EQ(model.legacyDirectory(), c.legacy);
    }
}

TEST(EditorModelConstruction, MagnifierCentredOnTheDocument)
{
    auto model = makeModel(TargetMode::next320);
    EXPECT_EQ(model->viewportReset(), 1);
    EXPECT_EQ(model->magnifierScale(), 12);
    EXPECT_EQ(model->magnifierCentre(), (PixelPoint { 160, 128 }));
    EXPECT_FALSE(model->zoomScale());
    EXPECT_EQ(model->magnifierRegion(), (PixelRegion { 0, 0, 256, 192 }));

    // Odd sizes round down: 255 / 2 gives 127 and 191 / 2 gives 95.
    auto odd = makeModel(PixelDocument::blank(TargetMode::nextLayer2, 255, 191, false));
    EXPECT_EQ(odd->magnifierCentre(), (PixelPoint { 127, 95 }));
}

// Both models get the same preference object through the environment, so a level set in one is
// read by the other at once. The revision goes up just in the model that was told to change.
TEST(EditorModelAntialias, WindowsShareOnePreferenceStoredOnEveryWrite)
{
    TestEnvironment environment;
    // Stored before the preference is built over the store, so that the text is there whenever the
    // preference reads it.
    environment.store->values["antialiasLevel"] = "High";
    environment.antialias = std::make_shared<AntialiasPreference>(environment.store);
    auto first = makeModel(PixelDocument(), {}, environment);
    auto second = makeModel(PixelDocument(), {}, environment);
    EXPECT_EQ(first->antialias(), AntialiasLevel::high);

    first->setAntialias(AntialiasLevel::low);
    EXPECT_EQ(second->antialias(), AntialiasLevel::low);
    EXPECT_EQ(environment.store->values["antialiasLevel"], "Low");
    EXPECT_EQ(first->revision(), 1);
    EXPECT_EQ(second->revision(), 0);

    // Setting the level it already has still writes: the preference does not compare before
    // storing, unlike the model's ordinary fields.
    const int writes = environment.store->writes;
    first->setAntialias(AntialiasLevel::low);
    EXPECT_EQ(environment.store->writes, writes + 1);
}

// This model is built without folders and with false as its third argument. It then has a
// preference of its own with no store behind it, starts at none although the shared level is high,
// and its changes reach neither the shared level nor the store.
TEST(EditorModelAntialias, WithoutStorageTheLevelIsPrivate)
{
    TestEnvironment environment;
    environment.antialias->setLevel(AntialiasLevel::high);
    // Counted after the shared level was set, since that write goes to the store too.
    const int writes = environment.store->writes;
    EditorModel model(PixelDocument(), {}, false, std::nullopt, std::nullopt, environment.environment());
    EXPECT_EQ(model.antialias(), AntialiasLevel::none);
    EXPECT_FALSE(model.antialiasPreference().defaults());

    model.setAntialias(AntialiasLevel::low);
    EXPECT_EQ(model.antialias(), AntialiasLevel::low);
    EXPECT_EQ(environment.antialias->level(), AntialiasLevel::high);
    EXPECT_EQ(environment.store->writes, writes);
}

// Stored texts are matched by exact case: "high" is not "High" and reads as none, just as a
// missing value does. The second half walks the cycle none, low, high and back to none.
TEST(EditorModelAntialias, StoredTextsAndTheNextLevel)
{
    struct Case {
        std::optional<std::string> stored;
        AntialiasLevel level;
    };
    for (const Case& c : { Case { "Low", AntialiasLevel::low }, Case { "High", AntialiasLevel::high },
             Case { "None", AntialiasLevel::none }, Case { "high", AntialiasLevel::none },
             Case { std::nullopt, AntialiasLevel::none } }) {
        auto store = std::make_shared<MemorySettingsStore>();
        if (c.stored)
            store->values["antialiasLevel"] = *c.stored;
        EXPECT_EQ(AntialiasPreference(store).level(), c.level) << c.stored.value_or("(nothing)");
    }

    auto model = makeModel(PixelDocument());
    const std::pair<AntialiasLevel, AntialiasLevel> steps[] = { { AntialiasLevel::none, AntialiasLevel::low },
        { AntialiasLevel::low, AntialiasLevel::high }, { AntialiasLevel::high, AntialiasLevel::none } };
    for (auto [from, to] : steps) {
        model->setAntialias(from);
        EXPECT_EQ(model->nextAntialiasLevel(), to);
    }
}

// Setters compare by value first, so writing back what the model already holds tells nobody. A
// real change is recorded once, in the order of the calls.
TEST(EditorModelFields, EqualAssignmentsNotifyNobody)
{
    auto model = makeModel(PixelDocument());
    FieldRecorder recorder(*model);

    model->setTool(PaintTool::pencil);
    model->setSelection(std::nullopt);
    model->setSettings(model->settings());
    model->setDocument(model->document());
    EXPECT_TRUE(recorder.fields.empty());

    model->setTool(PaintTool::line);
    model->setSelection(PixelRegion { 0, 0, 8, 8 });
    model->setDocument(withPixel(model->document(), 3, 3, 1));
    EXPECT_EQ(recorder.fields, (std::vector { Field::tool, Field::selection, Field::document }));

    // Callbacks have no equality: every assignment notifies.
    model->setOnDocumentChange(nullptr);
    model->setOnDocumentChange(nullptr);
    EXPECT_EQ(recorder.count(Field::onDocumentChange), 2u);
}

// These setters count every assignment as a redraw: false gives revision 1 and true gives revision
// 2. Pointers to members let one body cover the four flags, each on a fresh model so that its
// count starts at 0.
TEST(EditorModelFields, CanvasFlagsRedrawOnEveryAssignment)
{
    using Setter = void (EditorModel::*)(bool);
    using Getter = bool (EditorModel::*)() const;
    const std::pair<Setter, Getter> flags[] = {
        { &EditorModel::setShowPriority, &EditorModel::showPriority },
        { &EditorModel::setDrawWithBackground, &EditorModel::drawWithBackground },
        { &EditorModel::setOnionPrevious, &EditorModel::onionPrevious },
        { &EditorModel::setOnionNext, &EditorModel::onionNext },
    };
    for (auto [set, get] : flags) {
        auto model = makeModel(PixelDocument());
        (model.get()->*set)(false);
        EXPECT_EQ(model->revision(), 1);
        (model.get()->*set)(true);
        EXPECT_EQ(model->revision(), 2);
        EXPECT_TRUE((model.get()->*get)());
    }
    auto model = makeModel(TargetMode::sprites8);
    model->setPatternPreview(PatternFlips {});
    model->setPatternPreview(PatternFlips { .mirrorX = true });
    EXPECT_EQ(model->revision(), 2);
    EXPECT_TRUE(model->patternPreview().mirrorX);
}

// A panel flag reports and redraws once for each real change, and a repeated value does neither.
// Showing and hiding the assets are two changes, which takes both counts from 1 to 3.
TEST(EditorModelFields, PanelFlagsReportChangedOptions)
{
    auto model = makeModel(PixelDocument(TargetMode::next320));
    int reports = 0;
    model->setOnOptionsChange([&] { ++reports; });

    model->setShowFrames(true);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(model->revision(), 1);
    EXPECT_EQ(model->brushModeSettings().showFrames, true);

    model->setShowFrames(true);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(model->revision(), 1);

    model->setShowAssets(true);
    model->setShowAssets(false);
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(model->revision(), 3);

    // Options that no longer fit the document are not reported, but still redraw.
    PaintSettings settings = model->settings();
    // One ramp short makes the whole set invalid, as in fiveRamps(). Assigning the settings adds
    // no redraw here, so the step from 3 to 4 comes from hiding the panel.
    settings.colourRamps.pop_back();
    model->setSettings(settings);
    model->setShowFrames(false);
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(model->revision(), 4);
}

// A hidden panel is stored as no value and not as false, while the perspective and the helpers are
// written out even when they hold their defaults.
TEST(EditorModelFields, StoredOptionsLeaveHiddenPanelsOut)
{
    auto model = makeModel(PixelDocument(TargetMode::next320));
    BrushModeSettings options = model->brushModeSettings();
    EXPECT_FALSE(options.showFrames.has_value());
    EXPECT_FALSE(options.showAssets.has_value());
    EXPECT_EQ(options.perspective, PerspectiveSettings());
    EXPECT_EQ(options.helpers, DrawingHelpers::forMode(TargetMode::next320));
    EXPECT_EQ(options.mode, BrushPaintMode::matte);
}

// The last reference may be dropped on any thread, but a QObject has to be destroyed on the thread
// it lives in. The shared pointer therefore postpones the deletion to that thread's events.
TEST(EditorModelLifecycle, ReleasedOnAnotherThreadDestroyedOnItsOwn)
{
    auto model = EditorModel::makeShared(PixelDocument(), BrushModeSettings {}, false);
    QThread* destroyedOn = nullptr;
    // Connected without a context object, the lambda runs directly in the thread that destroys the
    // model, so it records exactly that thread.
    QObject::connect(model.get(), &QObject::destroyed, [&] { destroyedOn = QThread::currentThread(); });

    // Moving the pointer makes the thread's reference the last one, and the join ensures it is
    // gone before the checks.
    std::thread([held = std::move(model)]() mutable { held.reset(); }).join();
    EXPECT_EQ(destroyedOn, nullptr);
    // No event loop runs in the test, so the postponed deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyedOn, QCoreApplication::instance()->thread());
}
