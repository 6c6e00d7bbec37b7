/*
 * Checks the painting, airbrush, shape and fill option panels against an editor model and a view
 * state. Rules such as note texts and visible rows are called directly over lists of cases, while
 * the panels are built over a model and driven through their own controls. A choice in a panel
 * travels to the model, and the texts and visibility are then read back; some steps change the
 * model instead and expect the panel to follow. Open and closed state lives in EditorViewState.
 * Panels are shown before visibility is read, since a Qt child counts as visible only while its
 * ancestors are.
 */
#include "app/controls/BrushPreview.hpp"
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/FillOptionsPanel.hpp"
#include "app/controls/PaintingModePanel.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/ShapeOptionsPanels.hpp"
#include "app/controls/SidePanelRules.hpp"
#include "app/controls/ToolOptionPopovers.hpp"
#include "editor/AntialiasPreference.hpp"
#include "editor/EditorTestSupport.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::controlsModel;

// The list is written out by hand, so a mode added to TargetMode is not covered by the loops below
// until it is added here too.
const std::vector<TargetMode> everyMode { TargetMode::spectrum, TargetMode::timexHiColour, TargetMode::timexHiRes,
    TargetMode::next320, TargetMode::next640, TargetMode::loRes, TargetMode::loRes16, TargetMode::sprites4,
    TargetMode::sprites8, TargetMode::tiles4 };

// Timex Hi-Res is left out on purpose of the rule: it has no antialiasing either, yet it takes the
// palette notes and shows Dither, so the antialias check adds it separately.
bool isAttributeMode(TargetMode mode)
{
    return mode == TargetMode::spectrum || mode == TargetMode::timexHiColour;
}

TEST(PaintingModeTexts, NotesOverPaintingModeAndDocumentKind)
{
    const QString attributeEffect = QStringLiteral(
        "Effects change pixels only, in each cell's own INK and PAPER. Blend and Smooth dither between the two.");
    const QString paletteEffect
        = QStringLiteral("Smear moves stored indices. Blend and Smooth pick the nearest palette colour.");
    const QString attributeMode = QStringLiteral("Ramps run through colours 0–7. Shade steps the INK or PAPER of each "
                                                 "cell the brush touches, recolouring the whole cell.");
    const QString paletteMode
        = QStringLiteral("MultiCycle maps captured colours to this palette, then cycles each along its own ramp.");
    // Each painting mode is tried with each document mode, giving one of four notes: the document
    // kind picks the pair, and whether the mode is Smear, Blend or Smooth picks within it.
    // Spectrum with Blend, for example, expects the INK and PAPER dither text.
    for (TargetMode mode : everyMode) {
        for (BrushPaintMode paintMode : BrushPaintMode::allCases()) {
            const bool effect = paintMode == BrushPaintMode::smear || paintMode == BrushPaintMode::blend
                || paintMode == BrushPaintMode::smooth;
            const QString expected = isAttributeMode(mode) ? (effect ? attributeEffect : attributeMode)
                                                           : (effect ? paletteEffect : paletteMode);
            EXPECT_EQ(modeNote(paintMode, mode), expected) << int(mode) << " " << paintMode.rawValue();
            // Smooth shares the effect note but not the stamp note, so the two groups must not be
            // merged.
            EXPECT_EQ(
                showsStampNote(paintMode), paintMode == BrushPaintMode::smear || paintMode == BrushPaintMode::blend);
        }
        // Hi-Res joins the attribute modes here. The note is compared for equality with noPalette,
        // so the text must also be absent wherever antialiasing is enabled.
        const bool noPalette = isAttributeMode(mode) || mode == TargetMode::timexHiRes;
        EXPECT_EQ(antialiasEnabled(mode), !noPalette) << int(mode);
        EXPECT_EQ(antialiasNote(mode) == "ULA, Hi-Colour and Hi-Res draw without antialiasing.", noPalette);
    }
    // The order matters as well as the words. The panel tests choose by position, such as 3 for
    // Shade, 6 for Smear and 8 for Smooth, so a mode inserted in the middle would shift those
    // numbers.
    std::vector<QString> titles;
    for (BrushPaintMode mode : BrushPaintMode::allCases())
        titles.push_back(paintModeTitle(mode));
    EXPECT_EQ(titles,
        (std::vector<QString> {
            "Matte", "Colour", "Opaque", "Shade", "Cycle", "MultiCycle", "Smear", "Blend", "Smooth" }));
}

TEST(PaintingModePanel, ChoosingAModeWritesTheSettingsAndShowsItsTexts)
{
    auto editor = controlsModel(TargetMode::next320);
    EditorViewState view;
    PaintingModePanel panel(*editor, view, true);
    panel.show();
    EXPECT_FALSE(panel.stampNoteText()->isVisible());
    // Emitting the signal stands in for a user's choice. It does not itself move the combo box's
    // current index, so the checks that follow rest on the model and the texts.
    panel.modePicker()->activated(6); // Smear
    EXPECT_EQ(editor->settings().paintMode, BrushPaintMode::smear);
    EXPECT_EQ(panel.helpText()->text(), "Drags the pixels under the brush along with it.");
    EXPECT_TRUE(panel.stampNoteText()->isVisible());
    // This change comes from outside the panel, so the picker and the note have to follow the
    // model. The lambda copies the current settings and alters one field, which keeps the others
    // as they were.
    editor->setSettings([&] {
        PaintSettings settings = editor->settings();
        settings.paintMode = BrushPaintMode::smooth;
        return settings;
    }());
    EXPECT_EQ(panel.modePicker()->currentIndex(), 8);
    EXPECT_FALSE(panel.stampNoteText()->isVisible());
}

TEST(PaintingModePanel, AntialiasIsSharedAndDisabledWithoutAPalette)
{
    // Both models are built on the same environment, and that is what lets one window's antialias
    // level reach the other. It is declared first so that it is destroyed after the models and
    // panels that use it.
    testing::TestEnvironment environment;
    auto ula = testing::makeModel(PixelDocument(TargetMode::spectrum), {}, environment);
    auto next = testing::makeModel(PixelDocument(TargetMode::next320), {}, environment);
    EditorViewState ulaView;
    EditorViewState nextView;
    PaintingModePanel ulaPanel(*ula, ulaView, true);
    PaintingModePanel nextPanel(*next, nextView, true);
    EXPECT_FALSE(ulaPanel.antialiasPicker()->isEnabled());
    EXPECT_TRUE(nextPanel.antialiasPicker()->isEnabled());

    // The third segment is High. One click has to reach four places: the model of its own panel,
    // the other model, the other panel's picker and the store, where the level is kept as the word
    // High.
    nextPanel.antialiasPicker()->button(2)->click();
    EXPECT_EQ(next->antialias(), AntialiasLevel::high);
    EXPECT_EQ(ula->antialias(), AntialiasLevel::high);
    // The other window shows the shared level, disabled.
    EXPECT_EQ(ulaPanel.antialiasPicker()->currentIndex(), 2);
    EXPECT_EQ(environment.store->values["antialiasLevel"], "High");
}

TEST(PaintingModePanel, OnlyLaterOptionChangesAreHandedOnWhileShown)
{
    auto editor = controlsModel(TargetMode::next320);
    int reported = 0;
    // The callback is set before the panel exists, so a count of 0 after show() proves that
    // building and showing the panel are not reported as changes.
    editor->setOnOptionsChange([&] { ++reported; });
    EditorViewState view;
    PaintingModePanel panel(*editor, view, true);
    panel.show();
    EXPECT_EQ(reported, 0);
    panel.modePicker()->activated(3);
    EXPECT_EQ(reported, 1);
    // The antialias level is not stored with the part.
    panel.antialiasPicker()->button(1)->click();
    EXPECT_EQ(reported, 1);
    // Hiding ends the reporting: the same kind of choice that raised the count to 1 while the
    // panel was shown now leaves it there.
    panel.hide();
    panel.modePicker()->activated(4);
    EXPECT_EQ(reported, 1);
}

TEST(PaintingModePanel, RampsOpenTheColourPopupOnlyAfterThePopoverHides)
{
    // The popup's target depends on the document: Spectrum opens on INK, while Hi-Res and next320
    // open on the `next` target. Each round builds its own model, view and popover, so nothing
    // carries over.
    for (auto [mode, target] : { std::pair { TargetMode::spectrum, ColourTarget::ink },
             std::pair { TargetMode::timexHiRes, ColourTarget::next },
             std::pair { TargetMode::next320, ColourTarget::next } }) {
        auto editor = controlsModel(mode);
        EditorViewState view;
        QWidget anchor;
        anchor.show();
        PopoverHost* popover = makeOptionsHost(OptionsHost::paintingMode, *editor, view, &anchor);
        // The popover keeps no open flag of its own here. It reads showPainting through the first
        // function and clears it through the second, and the connection below calls sync() on each
        // view change so that it opens and closes with the view.
        popover->bind(
            &anchor, PopoverHost::Placement::below, [&] { return view.showPainting(); },
            [&] { view.setShowPainting(false); });
        QObject::connect(&view, &EditorViewState::changed, popover, [popover] { popover->sync(); });
        view.setShowPainting(true);
        ASSERT_TRUE(popover->isVisible());
        auto* panel = popover->findChild<PaintingModePanel*>();
        ASSERT_NE(panel, nullptr);

        std::vector<std::pair<bool, std::optional<ColourTarget>>> seen;
        // Qt calls slots in the order they were connected, so sync() runs before this recorder for
        // the same signal. Each entry pairs the popover's visibility with the popup target at the
        // moment the colour popup field changes.
        QObject::connect(&view, &EditorViewState::changed, &anchor, [&](EditorViewState::Field field) {
            if (field == EditorViewState::Field::colourPopup)
                seen.push_back({ popover->isVisible(), view.colourPopup() });
        });
        panel->rampsButton()->click();
        EXPECT_FALSE(popover->isVisible());
        EXPECT_FALSE(view.rampsRequested());
        // Exactly one change is allowed, and it must come with the popover already hidden. The
        // request flag is cleared by then as well, so a later closing cannot open the popup again.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FALSE(seen[0].first);
        EXPECT_EQ(seen[0].second, target);

        // Done closes without opening anything.
        view.setColourPopup(std::nullopt);
        // The target left by the ramps step has just been reset. Without that, the final check
        // could not tell whether Done had set one.
        view.setShowPainting(true);
        panel->doneButton()->click();
        EXPECT_FALSE(popover->isVisible());
        EXPECT_EQ(view.colourPopup(), std::nullopt);
    }
}

TEST(AirbrushPanel, SlidersRoundHalvesAwayAndEqualValuesWriteNothing)
{
    auto editor = controlsModel(TargetMode::spectrum);
    testing::FieldRecorder recorder(*editor);
    setSpraySliderValue(*editor, SprayValue::radius, 12.5);
    EXPECT_EQ(editor->sprayRadius(), 13);
    setSpraySliderValue(*editor, SprayValue::radius, 12.49);
    EXPECT_EQ(editor->sprayRadius(), 12);
    EXPECT_EQ(sprayText(*editor, SprayValue::radius), "Radius: 12 pixels");
    // The radius is 12 at this point and 11.6 also rounds to 12, so the count of recorded writes
    // must not move.
    const size_t writes = recorder.count(EditorModel::Field::sprayRadius);
    setSpraySliderValue(*editor, SprayValue::radius, 11.6);
    EXPECT_EQ(recorder.count(EditorModel::Field::sprayRadius), writes);
    setSpraySliderValue(*editor, SprayValue::density, 64);
    EXPECT_EQ(sprayText(*editor, SprayValue::density), "Density: 64 stamps per pulse");

    EditorViewState view;
    // Both view states are set so that Done has something to clear: the spray popover flag and the
    // tool options.
    view.setShowSpray(true);
    view.setToolOptions(PaintTool::airbrush);
    AirbrushPanel panel(*editor, view);
    EXPECT_EQ(panel.slider(SprayValue::radius)->minimumValue(), 1);
    EXPECT_EQ(panel.slider(SprayValue::radius)->maximumValue(), 64);
    // The slider moves in positions, not values, so positionOf converts 20 first. Setting the
    // position then takes the same path as a drag.
    panel.slider(SprayValue::density)->setSliderPosition(panel.slider(SprayValue::density)->positionOf(20));
    EXPECT_EQ(editor->sprayDensity(), 20);
    EXPECT_EQ(panel.text(SprayValue::density)->text(), "Density: 20 stamps per pulse");
    panel.doneButton()->click();
    EXPECT_FALSE(view.showSpray());
    EXPECT_EQ(view.toolOptions(), std::nullopt);
}

// The outline style shows the painting panel in the lower half and the filled style shows the fill
// panel, never both in the states checked here.
TEST(ShapeSizePanel, StyleSwapsTheLowerPanelAndSizeSwitchesTheCustomBrushOff)
{
    auto editor = controlsModel(TargetMode::spectrum);
    EditorViewState view;
    editor->selectTool(PaintTool::ellipse);
    view.setToolOptions(PaintTool::ellipse);
    ShapeSizePanel panel(*editor, view);
    panel.show();
    EXPECT_EQ(panel.title()->text(), "Ellipse");
    EXPECT_TRUE(panel.paintingPanel()->isVisible());
    EXPECT_FALSE(panel.fillPanel()->isVisible());
    // The embedded fill panel has no Done button, since the surrounding size panel supplies its
    // own.
    EXPECT_EQ(panel.fillPanel()->doneButton(), nullptr);
    panel.stylePicker()->button(1)->click();
    EXPECT_TRUE(editor->filledShapes());
    EXPECT_TRUE(panel.fillPanel()->isVisible());
    EXPECT_FALSE(panel.paintingPanel()->isVisible());
    EXPECT_EQ(shapeSymbol(PaintTool::rectangle, editor->filledShapes()), "rectangle.fill");

    // The custom brush is switched on first so that the size change has something to switch off:
    // choosing size 7 must return to the plain brush as well as store the number.
    editor->setUseCustomBrush(true);
    panel.sizeSlider()->setSliderPosition(panel.sizeSlider()->positionOf(7));
    EXPECT_EQ(editor->settings().brushSize, 7);
    EXPECT_FALSE(editor->useCustomBrush());
    EXPECT_EQ(panel.sizeText()->text(), "Size: 7 pixels");
    EXPECT_EQ(panel.sizeSlider()->maximumValue(), 32);

    panel.doneButton()->click();
    EXPECT_EQ(view.toolOptions(), std::nullopt);
}

TEST(FillOptions, RowsByStyleAndDocumentKind)
{
    struct Row {
        FillStyle style;
        bool attributes;
        bool brush;
        FillRows rows;
    };
    // Fields not named in a row keep their defaults, and whole FillRows values are compared, so a
    // row shown by mistake fails as surely as a missing one. The two gradient rows differ only in
    // the document kind, which decides Dither; the preview appears only in the rows that have a
    // captured brush.
    const std::vector<Row> table {
        { FillStyle::solid, false, false, {} },
        { FillStyle::pattern, true, false, { .pattern = true, .patternGradientNote = true } },
        { FillStyle::gradient, true, false, { .gradient = true, .patternGradientNote = true } },
        { FillStyle::gradient, false, false, { .gradient = true, .dither = true, .patternGradientNote = true } },
        { FillStyle::brushWrap, false, false, { .brush = true } },
        { FillStyle::brushTile, true, true, { .brush = true, .brushPreview = true } },
        { FillStyle::brushPerspective, false, true,
            { .brush = true, .perspectiveButton = true, .brushPreview = true } },
        { FillStyle::brushStretch, false, false, { .brush = true } },
    };
    for (const Row& row : table)
        EXPECT_EQ(fillRows(row.style, row.attributes, row.brush), row.rows) << row.style.rawValue();
    EXPECT_EQ(capturedBrushCaption(16, 8), "Captured brush · 16×8");
}

// In an attribute document the switch is enabled when INK and PAPER are both written or both left
// alone, and disabled when just one is. The last two cases repeat the uneven pairs for a palette
// document, where they do not disable it.
TEST(FillOptions, BackgroundSwitchEnabling)
{
    struct Row {
        bool attributes;
        bool writeInk;
        bool writePaper;
        bool enabled;
    };
    for (const Row& row :
        std::vector<Row> { { true, true, true, true }, { true, true, false, false }, { true, false, true, false },
            { true, false, false, true }, { false, true, false, true }, { false, false, true, true } }) {
        PaintSettings settings;
        settings.writeInk = row.writeInk;
        settings.writePaper = row.writePaper;
        EXPECT_EQ(backgroundToggleEnabled(row.attributes, settings), row.enabled)
            << row.attributes << row.writeInk << row.writePaper;
    }
}

TEST(FillOptionsPanel, ShowsTheStyleGroupsAndWritesTheSettings)
{
    auto editor = controlsModel(TargetMode::spectrum);
    EditorViewState view;
    view.setShowFill(true);
    FillOptionsPanel panel(*editor, view, true);
    panel.show();
    EXPECT_FALSE(panel.patternScaleSlider()->isVisible());
    EXPECT_FALSE(panel.patternNote()->isVisible());

    // Choosing a style has two effects: it writes the style to the model and it swaps the groups
    // of controls on view.
    panel.stylePicker()->activated(1); // Pattern
    EXPECT_EQ(editor->fillOptions().style, FillStyle::pattern);
    EXPECT_TRUE(panel.patternScaleSlider()->isVisible());
    panel.patternScaleSlider()->setSliderPosition(panel.patternScaleSlider()->positionOf(5));
    EXPECT_EQ(editor->fillOptions().patternScale, 5);
    EXPECT_EQ(panel.patternScaleText()->text(), "Pattern scale: 5 pixels");
    EXPECT_TRUE(panel.transparentBackground()->isEnabled());
    // With PAPER no longer written the pair is uneven, which in a Spectrum document disables the
    // switch. The change is made on the model, so the panel must refresh without a click.
    PaintSettings settings = editor->settings();
    settings.writePaper = false;
    editor->setSettings(settings);
    EXPECT_FALSE(panel.transparentBackground()->isEnabled());

    panel.stylePicker()->activated(2); // Gradient
    EXPECT_TRUE(panel.reverse()->isVisible());
    // Spectrum is an attribute document, so the gradient group appears without its Dither switch.
    EXPECT_FALSE(panel.dither()->isVisible());
    // The pattern's fields stay as they were.
    EXPECT_EQ(editor->fillOptions().patternScale, 5);

    // No brush has been captured, so advice takes the place of the preview. The opaque switch does
    // not depend on a brush and stays.
    panel.stylePicker()->activated(5); // Brush wrap without a custom brush
    EXPECT_TRUE(panel.brushAdvice()->isVisible());
    EXPECT_FALSE(panel.brushPreview()->isVisible());
    EXPECT_FALSE(panel.perspectiveButton()->isVisible());
    EXPECT_TRUE(panel.brushOpaque()->isVisible());
    panel.stylePicker()->activated(6); // Brush perspective
    EXPECT_TRUE(panel.perspectiveButton()->isVisible());
    // The tool options are opened too, because the button has to close both ways of showing this
    // panel before the perspective settings take over.
    view.setToolOptions(PaintTool::fill);
    panel.perspectiveButton()->click();
    EXPECT_FALSE(view.showFill());
    EXPECT_EQ(view.toolOptions(), std::nullopt);
    // The button opens the perspective settings on the plane in force.
    ASSERT_TRUE(editor->perspectiveDraft());
    EXPECT_EQ(*editor->perspectiveDraft(), editor->settings().perspective);
}

// Hi-Res counts as a palette document here and is expected to show Dither, although antialiasing
// is disabled for it.
TEST(FillOptionsPanel, DitherOnlyInPaletteDocuments)
{
    for (TargetMode mode : everyMode) {
        auto editor = controlsModel(mode);
        FillSettings fill;
        fill.style = FillStyle::gradient;
        editor->setFillOptions(fill);
        EditorViewState view;
        // The last argument decides whether the panel has a Done button; passing false gives a
        // null pointer, so callers must check before using it.
        FillOptionsPanel panel(*editor, view, false);
        panel.show();
        EXPECT_EQ(panel.dither()->isVisible(), !isAttributeMode(mode)) << int(mode);
        EXPECT_EQ(panel.doneButton(), nullptr);
    }
}

} // namespace
} // namespace pixmoor
