/*
 * Drives the colour replacement panel over a real editor model and checks what it shows and when
 * the replacement can be applied. The fixture holds both, and preview jobs wait in a manual
 * runner, so a test can look at the panel before, between and after results. Edits reach the
 * model's draft through the panel's controls or directly; the preview computed from it comes back
 * as the count, the after-image and the state of Apply.
 */
#include "app/panels/ColourReplacementPanel.hpp"

#include "app/controls/SegmentedControl.hpp"
#include "app/controls/Stepper.hpp"
#include "app/panels/PreviewSheetParts.hpp"
#include "document/DocumentImage.hpp"
#include "editor/EditorTestSupport.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using testing::ManualPreviewRunner;
using testing::TestEnvironment;

// A document whose first `count` pixels of the top row hold `colour`.
PixelDocument withColour(PixelDocument document, int64_t count, uint8_t colour)
{
    // Each pass works on the document the pass before returned, so the changes add up: a count of
    // 12 fills x 0 to 11.
    for (int64_t x = 0; x < count; ++x)
        document = testing::withPixel(document, x, 0, colour);
    return document;
}

// An editor over `document` with a replacement of `source` open and its panel shown.
struct ReplacementFixture {
    explicit ReplacementFixture(PixelDocument document, uint8_t source = 7)
        : model(testing::makeModel(std::move(document), {}, environment))
    {
        // The replacement takes the index in the paint settings as its source when it begins, so
        // it is set before open().
        PaintSettings settings = model->settings();
        settings.index = source;
        model->setSettings(settings);
    }
    // Kept apart from the constructor so that a test can set a selection first: the replacement
    // picks its scope when it begins, before the panel is built on it.
    void open()
    {
        model->beginColourReplacement();
        panel = std::make_unique<ColourReplacementPanel>(*model);
        panel->resize(620, 720);
        panel->show();
        QApplication::processEvents();
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    bool shows(QWidget* widget) const { return widget->isVisibleTo(panel.get()); }

    // The order of these members matters: `environment` has to exist before the constructor makes
    // the model with it, and the panel, declared last, is destroyed before the model it was built
    // on.
    TestEnvironment environment;
    ManualPreviewRunner& runner = *environment.previews;
    std::unique_ptr<EditorModel> model;
    std::unique_ptr<ColourReplacementPanel> panel;
};

// `colours` is the number of indices the steppers cover, `note` need only be part of the panel's
// note, and `unit` is the word the status counts in.
struct ModeCase {
    std::string name;
    CanvasFormat format;
    int64_t colours;
    bool fields;
    QString note;
    QString unit;
};

class ReplacementModes : public ::testing::TestWithParam<ModeCase> { };

TEST_P(ReplacementModes, StepperRangeFieldsNoteAndUnitFollowTheMode)
{
    const ModeCase& c = GetParam();
    // Source 1 is in range for every row, even the two-colour one, whose steppers end at 1.
    ReplacementFixture f(PixelDocument(c.format), 1);
    f.open();
    for (Stepper* stepper : { f.panel->sourceStepper(), f.panel->targetStepper() }) {
        EXPECT_EQ(stepper->minimum(), 0);
        EXPECT_EQ(stepper->maximum(), c.colours - 1);
    }
    EXPECT_EQ(f.shows(f.panel->fieldsPicker()), c.fields);
    EXPECT_TRUE(f.panel->modeNote()->text().contains(c.note)) << f.panel->modeNote()->text().toStdString();
    // The status has its count once the job has run. The number comes from the model, so this
    // checks the wording and the unit.
    f.runner.runAll();
    EXPECT_EQ(f.panel->statusText()->text(),
        QStringLiteral("%1 %2 changed").arg(f.model->replacementCount()).arg(c.unit));
}

// Goes with the 4-bit modes: the steppers cover 256 indices, 16 banks of 16, though a replacement
// leaves a pixel's bank alone.
const QString banks = QStringLiteral("each pixel stays in its own bank of 16");
const QString shortNote
    = QStringLiteral("Matches palette indices, not RGB. A selection limits it to the selected pixels.");

// Each name becomes part of a test name, so it must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Modes, ReplacementModes,
    ::testing::Values(ModeCase { "spectrum", CanvasFormat(TargetMode::spectrum, 256, 192, false), 8, true,
                          QStringLiteral("every 8 × 8 cell it touches is changed whole."), "colour fields" },
        ModeCase { "timexHiColour", CanvasFormat(TargetMode::timexHiColour, 256, 192, false), 8, true,
            QStringLiteral("every 8 × 1 cell"), "colour fields" },
        ModeCase { "timexHiRes", CanvasFormat(TargetMode::timexHiRes, 512, 192, false), 2, false, shortNote, "pixels" },
        ModeCase { "next640", CanvasFormat(TargetMode::next640, 640, 256, true), 16, false, shortNote, "pixels" },
        ModeCase { "next320", CanvasFormat(TargetMode::next320, 320, 256, false), 256, false, shortNote, "pixels" },
        ModeCase { "loRes16", CanvasFormat(TargetMode::loRes16, 128, 96, false), 256, false, banks, "pixels" },
        ModeCase { "sprites4", CanvasFormat(TargetMode::sprites4, 64, 64, false), 256, false, banks, "pixels" },
        ModeCase { "tiles4", CanvasFormat(TargetMode::tiles4, 64, 64, false), 256, false, banks, "pixels" }),
    [](const auto& info) { return info.param.name; });

TEST(ColourReplacementPanel, PreviewStatesCountAndApplyAsOneUndoStep)
{
    ReplacementFixture f(withColour(PixelDocument(TargetMode::next320), 12, 7));
    f.open();
    ColourReplacementPanel& panel = *f.panel;
    // Opening: busy, no after-image yet, nothing to apply.
    EXPECT_TRUE(f.shows(panel.busyRow()));
    EXPECT_FALSE(f.shows(panel.statusText()));
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    EXPECT_FALSE(panel.before()->scaled().isNull());
    EXPECT_TRUE(panel.after()->scaled().isNull());
    EXPECT_EQ(panel.sourceStepper()->text(), QStringLiteral("Replace: 7"));

    // Job 0 is the one opening queued. Finished jobs keep their place, so the two steps below are
    // jobs 1 and 2.
    ASSERT_TRUE(f.runner.run(0));
    EXPECT_FALSE(f.shows(panel.busyRow()));
    EXPECT_EQ(panel.statusText()->text(), QStringLiteral("12 pixels changed"));
    EXPECT_TRUE(panel.applyButton()->isEnabled());
    EXPECT_FALSE(panel.after()->scaled().isNull());

    // A step of "With" computes again; the last preview stays until the new one arrives.
    const QImage shown = panel.after()->scaled();
    const uint8_t target = f.model->replacementDraft()->target;
    f.click(panel.targetStepper()->incrementButton());
    EXPECT_EQ(f.model->replacementDraft()->target, target + 1);
    EXPECT_EQ(panel.targetStepper()->text(), QStringLiteral("With: %1").arg(target + 1));
    EXPECT_TRUE(f.shows(panel.busyRow()));
    EXPECT_FALSE(panel.applyButton()->isEnabled());
    EXPECT_EQ(panel.after()->scaled(), shown);
    // A second step before the first result: the first result is stale and dropped.
    f.click(panel.targetStepper()->incrementButton());
    ASSERT_EQ(f.runner.jobs.size(), 3u);
    EXPECT_FALSE(f.runner.run(1));
    EXPECT_TRUE(f.shows(panel.busyRow()));
    ASSERT_TRUE(f.runner.run(2));
    EXPECT_EQ(f.model->replacementPreview()->pixels()[0], target + 2);
    ASSERT_TRUE(panel.applyButton()->isEnabled());

    // The whole document is kept: a single undo that restores it shows that all twelve pixels went
    // in as one step.
    const PixelDocument before = f.model->document();
    f.click(panel.applyButton());
    EXPECT_FALSE(f.model->replacementDraft());
    EXPECT_EQ(f.model->document().pixels()[11], target + 2);
    f.model->undo();
    EXPECT_EQ(f.model->document(), before);
}

// Apply needs both a count above zero and a preview of the document as it is now. Each part starts
// from an enabled button, so the change just made is what turns it off.
TEST(ColourReplacementPanel, ApplyStaysOffForNoChangeAndForAChangedDocument)
{
    ReplacementFixture f(withColour(PixelDocument(TargetMode::next320), 12, 7));
    f.open();
    f.runner.runAll();
    ASSERT_TRUE(f.panel->applyButton()->isEnabled());

    // "With" equal to "Replace": nothing changes.
    ColourReplacement same = *f.model->replacementDraft();
    same.target = same.source;
    f.model->setReplacementDraft(same);
    f.runner.runAll();
    EXPECT_EQ(f.panel->statusText()->text(), QStringLiteral("0 pixels changed"));
    EXPECT_FALSE(f.panel->applyButton()->isEnabled());

    ColourReplacement other = same;
    other.target = 3;
    f.model->setReplacementDraft(other);
    f.runner.runAll();
    ASSERT_TRUE(f.panel->applyButton()->isEnabled());
    // The document changed by other means: the preview no longer applies.
    f.model->setDocument(testing::withPixel(f.model->document(), 50, 50, 1));
    // No job is run in between, so the change of the document alone turned the button off.
    EXPECT_FALSE(f.panel->applyButton()->isEnabled());
    const PixelDocument current = f.model->document();
    f.click(f.panel->applyButton());
    EXPECT_EQ(f.model->document(), current);

    f.click(f.panel->cancelButton());
    EXPECT_FALSE(f.model->replacementDraft());
    EXPECT_FALSE(f.model->replacementPreview());
    EXPECT_EQ(f.model->document(), current);
}

// In the 4-bit modes only the nibble is written: a target of another bank with
// the same nibble changes no stored value, and counts nothing.
TEST(ColourReplacementPanel, NibbleModesCountOnlyChangedStoredValues)
{
    ReplacementFixture f(withColour(PixelDocument(TargetMode::loRes16), 5, 3), 3);
    f.open();
    ColourReplacement draft = *f.model->replacementDraft();
    ASSERT_EQ(draft.source, 3);
    // 19 is 16 + 3, nibble 3 in the next bank. A pixel holding 3 stays in bank 0 and gets nibble
    // 3, the value it already has, so none of the five counts.
    draft.target = 19;
    f.model->setReplacementDraft(draft);
    f.runner.runAll();
    EXPECT_EQ(f.model->replacementCount(), 0);
    EXPECT_EQ(f.panel->statusText()->text(), QStringLiteral("0 pixels changed"));
    EXPECT_FALSE(f.panel->applyButton()->isEnabled());

    draft.target = 4;
    f.model->setReplacementDraft(draft);
    f.runner.runAll();
    EXPECT_EQ(f.panel->statusText()->text(), QStringLiteral("5 pixels changed"));
    EXPECT_TRUE(f.panel->applyButton()->isEnabled());
}

TEST(ColourReplacementPanel, SelectionScopeNeedsARegionAndFieldsEditTheDraft)
{
    // QComboBox does not tell whether one entry is enabled, so its item model is asked; this
    // relies on the picker using a QStandardItemModel.
    auto selectionItem = [](ColourReplacementPanel& panel) {
        auto* items = qobject_cast<QStandardItemModel*>(panel.scopePicker()->model());
        return items->item(1);
    };
    {
        ReplacementFixture f{PixelDocument(TargetMode::spectrum)};
        f.open();
        EXPECT_EQ(f.panel->scopePicker()->itemText(0), QStringLiteral("Canvas"));
        EXPECT_EQ(f.panel->scopePicker()->itemText(1), QStringLiteral("Selection"));
        EXPECT_FALSE(selectionItem(*f.panel)->isEnabled());
        // The attribute fields picker writes the draft, which is computed again.
        const size_t jobs = f.runner.jobs.size();
        f.click(f.panel->fieldsPicker()->button(2));
        EXPECT_EQ(f.model->replacementDraft()->fields, ReplacementFields::paper);
        EXPECT_EQ(f.runner.jobs.size(), jobs + 1);
    }
    ReplacementFixture f{PixelDocument(TargetMode::spectrum)};
    // Set before open(), because the scope starts as Selection if there is a region at that
    // moment.
    f.model->setSelection(PixelRegion { 8, 8, 16, 16 });
    f.open();
    EXPECT_TRUE(selectionItem(*f.panel)->isEnabled());
    EXPECT_EQ(f.panel->scopePicker()->currentIndex(), 1);
    // Emits the signal a user's choice sends; setting the current index from code would not emit
    // it.
    f.panel->scopePicker()->activated(0);
    EXPECT_EQ(f.model->replacementDraft()->scope, ReplacementScope::canvas);
}

// The pictures show the document as the canvas does: its own colours (ULA+
// included), its pixel aspect, whatever its size.
TEST(ColourReplacementPanel, PicturesUseTheDocumentsOwnColoursAndAspect)
{
    PixelDocument ulaPlus(TargetMode::spectrum);
    // The default registers go in first, then all 64 are overwritten with one colour, so the
    // middle pixel shows it whichever register it uses.
    ulaPlus.setULAPlus(PixelDocument::ulaPlusDefault());
    // Registers far from the standard colours.
    for (int64_t index = 0; index < 64; ++index)
        ulaPlus.setULAPlusRegister(NextColour(2, 5, 1), index);
    ReplacementFixture f(ulaPlus);
    f.open();
    const QImage& before = f.panel->before()->scaled();
    ASSERT_FALSE(before.isNull());
    const auto picture = image(f.model->document());
    ASSERT_TRUE(picture);
    // Both sides look at the middle, (128, 96) of 256 × 192, so the scale of the panel's picture
    // does not matter.
    const QRgb expected = picture->colourTable[picture->pixelIndex(128, 96)];
    // QImage gives an opaque pixel with its alpha bits set, so the expected colour gets them too.
    EXPECT_EQ(before.pixel(before.width() / 2, before.height() / 2), expected | 0xff000000u);
    const auto plain = image(PixelDocument(TargetMode::spectrum));
    // Without this, the check above would also pass if ULA+ were ignored on both sides.
    EXPECT_NE(expected, plain->colourTable[plain->pixelIndex(128, 96)]);

    // Half-width pixels: a 512 × 192 Hi-Res screen is drawn 4 : 3.
    ReplacementFixture hiRes{PixelDocument(TargetMode::timexHiRes)};
    hiRes.open();
    const QImage& wide = hiRes.panel->before()->scaled();
    ASSERT_FALSE(wide.isNull());
    // 512 half-width pixels are as wide as 256 full ones, and 256 / 192 is 1.33; square pixels
    // would give 2.67. The tolerance covers rounding to whole pixels.
    EXPECT_NEAR(double(wide.width()) / wide.height(), 256.0 / 192.0, 0.02);

    // A canvas beyond 640 pixels still has its pictures.
    ReplacementFixture large(withColour(PixelDocument(CanvasFormat(TargetMode::next320, 1024, 1024, false)), 4, 7));
    large.open();
    // The before picture is there on opening; the after picture and the count need the job.
    large.runner.runAll();
    EXPECT_FALSE(large.panel->before()->scaled().isNull());
    EXPECT_FALSE(large.panel->after()->scaled().isNull());
    EXPECT_EQ(large.panel->statusText()->text(), QStringLiteral("4 pixels changed"));
}

} // namespace
} // namespace pixmoor
