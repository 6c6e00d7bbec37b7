/*
 * Drives the picture import sheet through its named controls, as a user would, and checks the
 * form, the converted result, the message line and the documents handed over. Most tests build an
 * ImportSheetFixture from a sample picture and a stored choice, change settings with pickEntry,
 * segment and the spin boxes, and read widgets back through control. Conversions go through a
 * ManualRunner, so they wait until the test finishes them: the busy state can be looked at first,
 * and a result can be expected only after finish or finishAll. Changed settings start a new
 * conversion and ask the older one to stop. Parameter tables cover starting values, stepper ranges
 * and the frame limit, while the single tests cover sequences where the order of steps matters.
 */
#include "app/panels/ImageImportSheet.hpp"

#include "EventCeiling.hpp"
#include "app/PixelContrast.hpp"
#include "app/SheetKeys.hpp"
#include "app/SheetPlacement.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/look/EditorAppearance.hpp"
#include "app/panels/BackgroundRunner.hpp"
#include "app/panels/FailingRunner.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "pictures/PictureSamples.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pixmoor {
namespace {

// Searches the whole widget tree below the sheet by object name and type, so renaming a control in
// the sheet breaks the tests that ask for it. A missing one is recorded with EXPECT and returned
// as null, since the ASSERT macros cannot be used in a function that returns a value.
template <typename Widget> Widget* control(const QWidget& sheet, const QString& name)
{
    auto* found = sheet.findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// An ASSERT here leaves only this helper: the calling test goes on, with the failure recorded and
// the box unchanged.
void pickEntry(QComboBox* box, const QString& text)
{
    const int row = box->findText(text);
    ASSERT_GE(row, 0) << text.toStdString();
    box->setCurrentIndex(row);
    // Qt sends activated only when a user picks an entry, not from setCurrentIndex, so the signal
    // is emitted by hand to reach handlers that listen for a user's choice.
    emit box->activated(row);
}

// Keeps the row order, so comparing the list with an expected one checks the order and the number
// of entries as well as their texts.
QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int row = 0; row < box->count(); ++row)
        texts << box->itemText(row);
    return texts;
}

// The canvas takes the mode's own size, not the picture's. The start cases rely on the sheet
// replacing it: a sprites8 choice over a 40 × 17 picture must open at 48 × 32, whatever size was
// stored.
NewDocumentChoice choiceOf(Machine machine, TargetMode mode)
{
    NewDocumentChoice choice;
    choice.machine = machine;
    choice.format = CanvasFormat(mode, mode.width(), mode.height(), true);
    return choice;
}

// Paints a repeatable gradient whose channels wrap at 256: the red of column 37 is 259, stored as
// 3. Further frames are copies of the first, so an animation made here has equal frames; tests
// that need differing ones use distinctSprites.
std::shared_ptr<const SourceImage> plainPicture(int64_t width, int64_t height, int64_t frames = 1)
{
    SourceImage image = samples::picture(width, height,
        [](int64_t x, int64_t y) { return samples::opaque(uint8_t(x * 7), uint8_t(y * 5), uint8_t((x + y) * 3)); });
    image.frames.resize(size_t(frames), image.frames.front());
    return std::make_shared<const SourceImage>(std::move(image));
}

// A sheet over a picture whose conversions wait for the test.
struct ImportSheetFixture {
    // The callback captures this fixture's address, so a fixture must stay where it was built and
    // not be copied or moved.
    explicit ImportSheetFixture(std::shared_ptr<const SourceImage> picture, NewDocumentChoice choice = {})
        : runner(std::make_shared<ManualRunner>())
        , sheet(
              std::move(picture), choice, [this](const PixelDocument& document) { imported.push_back(document); },
              runner)
    {
        // A child widget reports isVisible only while its window is shown, so without this every
        // visibility check for a shown control would fail.
        sheet.show();
    }
    QPushButton* importButton() const { return control<QPushButton>(sheet, QStringLiteral("Import confirm")); }
    QLabel* message() const { return control<QLabel>(sheet, QStringLiteral("Import message")); }
    QGroupBox* cutSection() const { return control<QGroupBox>(sheet, QStringLiteral("Import cut section")); }
    QComboBox* palette() const { return control<QComboBox>(sheet, QStringLiteral("Import palette")); }

    // Member order matters: the runner is handed to the sheet's constructor and the callback
    // writes to imported, so both are declared before the sheet, which makes them exist first and
    // be destroyed after it.
    std::shared_ptr<ManualRunner> runner;
    std::vector<PixelDocument> imported;
    ImageImportSheet sheet;
};

struct StartCase {
    // Becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and must be unique within the table.
    const char* name;
    NewDocumentChoice choice;
    int64_t pictureWidth, pictureHeight;
    const char* machine;
    TargetMode mode;
    // The canvas expected from the picture's size, rounded up to the mode's steps: 100 × 50 in
    // steps of 8 gives 104 × 56, and 40 × 17 in steps of 16 gives 48 × 32.
    int64_t width, height;
    // Checked against both the cell width and the cell height.
    int64_t cell;
    bool paletteShown;
    const char* cutTitle; // empty: no pattern section
};

// Has no members of its own; it ties the suite's name to the row type so that the table below can
// be attached to it.
class ImageImportSheetStart : public ::testing::TestWithParam<StartCase> { };

// Reads the sheet as it opens, without finishing a conversion, so everything checked here has to
// be set from the choice and the picture alone.
TEST_P(ImageImportSheetStart, StartsFromTheStoredChoiceAndThePicture)
{
    const StartCase& row = GetParam();
    ImportSheetFixture fixture(plainPicture(row.pictureWidth, row.pictureHeight), row.choice);
    const ImageImportForm& form = fixture.sheet.form();
    EXPECT_EQ(control<QComboBox>(fixture.sheet, QStringLiteral("Import target"))->currentText(),
        QString::fromLatin1(row.machine));
    EXPECT_EQ(form.mode, row.mode);
    EXPECT_EQ(form.width, row.width);
    EXPECT_EQ(form.height, row.height);
    EXPECT_EQ(form.cellWidth, row.cell);
    EXPECT_EQ(form.cellHeight, row.cell);
    EXPECT_FALSE(form.ulaPlus);
    EXPECT_EQ(form.placement, ImagePlacement::fit);
    EXPECT_EQ(form.cut, ImageImportForm::Cut::single);
    EXPECT_EQ(fixture.palette()->isVisible(), row.paletteShown);
    // The palette's text counts only where the box is shown; in other modes the test asks no more
    // than that it is hidden.
    if (row.paletteShown) {
        EXPECT_EQ(fixture.palette()->currentText(), QStringLiteral("Spectrum colours"));
    }
    // Looks at the first character of the title, so a row must give a string here and never a null
    // pointer.
    EXPECT_EQ(fixture.cutSection()->isVisible(), *row.cutTitle != 0);
    if (*row.cutTitle) {
        EXPECT_EQ(fixture.cutSection()->title(), QString::fromLatin1(row.cutTitle));
    }
    EXPECT_EQ(control<QSpinBox>(fixture.sheet, QStringLiteral("Import width stepper"))->text(),
        QStringLiteral("%1 wide").arg(row.width));
}

// Each row differs in how the canvas is rounded. In timexHiColour, for example, the 30 × 30
// picture becomes 32 × 30, because the width goes in steps of 8 while the height goes in steps of
// 1.
INSTANTIATE_TEST_SUITE_P(Choices, ImageImportSheetStart,
    ::testing::Values(StartCase { "defaultChoice", NewDocumentChoice::defaultChoice(), 100, 50, "ZX Spectrum",
                          TargetMode::spectrum, 104, 56, 8, true, "" },
        StartCase { "nextSprites8", choiceOf(Machine::next, TargetMode::sprites8), 40, 17, "ZX Spectrum Next",
            TargetMode::sprites8, 48, 32, 16, false, "Sprites" },
        StartCase { "nextTiles4", choiceOf(Machine::next, TargetMode::tiles4), 64, 64, "ZX Spectrum Next",
            TargetMode::tiles4, 64, 64, 8, false, "Tiles" },
        // Half-width pixels: the canvas is twice the picture's width.
        StartCase { "timexHiRes", choiceOf(Machine::timex, TargetMode::timexHiRes), 100, 50, "Timex",
            TargetMode::timexHiRes, 200, 50, 8, false, "" },
        StartCase { "timexHiColourHidesULAPlus", choiceOf(Machine::timex, TargetMode::timexHiColour), 30, 30, "Timex",
            TargetMode::timexHiColour, 32, 30, 8, false, "" }),
    [](const auto& info) { return std::string(info.param.name); });

// The segment of a segmented picker that shows `title`.
QAbstractButton* segment(const QWidget& sheet, const char* picker, const char* title)
{
    auto* segments = control<SegmentedControl>(sheet, QString::fromLatin1(picker));
    // The null test on segments keeps the loop from running when control has already failed to
    // find the picker; the function then adds its own failure naming the title and returns null.
    for (int index = 0; segments && index < segments->count(); ++index)
        if (segments->button(index)->text() == QString::fromUtf8(title))
            return segments->button(index);
    ADD_FAILURE() << picker << " has no " << title;
    return nullptr;
}

// Walks one sheet through a chain of modes and machines, each step starting from the state the
// last one left, so the steps cannot be reordered. The 40 × 20 picture is fitted anew each time:
// 48 × 32 in steps of 16 for sprites, then 40 × 24 in steps of 8 on the Timex.
TEST(ImageImportSheet, MachineAndModeChangesKeepTheFormTogether)
{
    ImportSheetFixture fixture(plainPicture(40, 20), choiceOf(Machine::next, TargetMode::spectrum));
    auto* target = control<QComboBox>(fixture.sheet, QStringLiteral("Import target"));
    auto* mode = control<QComboBox>(fixture.sheet, QStringLiteral("Import mode"));
    // Bound once and read after every change below, which works only while form() returns a
    // reference to the sheet's live form; a returned copy would keep showing the first values.
    const ImageImportForm& form = fixture.sheet.form();

    // ULA+ is kept while a mode without the choice is shown.
    pickEntry(fixture.palette(), QStringLiteral("ULA+ (64 colours)"));
    EXPECT_TRUE(form.ulaPlus);
    pickEntry(mode, QStringLiteral("Layer 2 256 colours · 320×256"));
    EXPECT_FALSE(fixture.palette()->isVisible());
    EXPECT_TRUE(form.ulaPlus);
    // The settings carry the ULA+ flag through even in a mode that hides the palette box, so
    // returning to the ULA mode finds the old choice again.
    EXPECT_TRUE(form.settings().ulaPlus);
    pickEntry(mode, QStringLiteral("ULA · 256×192, 8×8 attributes"));
    EXPECT_TRUE(fixture.palette()->isVisible());
    EXPECT_EQ(fixture.palette()->currentText(), QStringLiteral("ULA+ (64 colours)"));

    // Sprites cut into patterns, then the Timex: spectrum, 8 × 8, single, ULA+ off.
    pickEntry(mode, QStringLiteral("4-bit sprites · 16×16 patterns"));
    EXPECT_EQ(form.width, 48);
    EXPECT_EQ(form.height, 32);
    QTest::mouseClick(segment(fixture.sheet, "Import cut", "Cut into patterns"), Qt::LeftButton);
    EXPECT_EQ(form.cut, ImageImportForm::Cut::patterns);
    // No layout has been picked, so oneAsset is the layout a sprite cut starts with, and 16 × 16
    // is its starting cell.
    EXPECT_EQ(form.settings().cut, ImportCut::sprites(16, 16, SheetLayout::oneAsset));
    // Changing the machine resets more than changing the mode: the ULA+ flag, which survived the
    // mode changes above, is cleared here together with the cut.
    pickEntry(target, QStringLiteral("Timex"));
    EXPECT_EQ(form.mode, TargetMode::spectrum);
    EXPECT_EQ(form.width, 40);
    EXPECT_EQ(form.height, 24);
    EXPECT_EQ(form.cellWidth, 8);
    EXPECT_EQ(form.cellHeight, 8);
    EXPECT_EQ(form.cut, ImageImportForm::Cut::single);
    EXPECT_FALSE(form.ulaPlus);
    EXPECT_FALSE(fixture.palette()->isVisible());
    EXPECT_FALSE(fixture.cutSection()->isVisible());

    pickEntry(target, QStringLiteral("ZX Spectrum"));
    // Compares the complete list, so a second mode offered for this machine would fail too.
    EXPECT_EQ(items(mode), QStringList { QStringLiteral("ULA · 256×192, 8×8 attributes") });
    EXPECT_TRUE(fixture.palette()->isVisible());
}

// Switches to patterns while in a tile mode, then moves to a sprite mode on the same sheet. The
// cut has to survive the move, the section's title has to change, and the layout box, hidden for
// tiles, has to appear.
TEST(ImageImportSheet, PatternSectionDiffersBetweenTilesAndSprites)
{
    ImportSheetFixture fixture(plainPicture(64, 64), choiceOf(Machine::next, TargetMode::tiles4));
    QTest::mouseClick(segment(fixture.sheet, "Import cut", "Cut into patterns"), Qt::LeftButton);
    auto* layout = control<QComboBox>(fixture.sheet, QStringLiteral("Import layout"));
    EXPECT_EQ(fixture.cutSection()->title(), QStringLiteral("Tiles"));
    EXPECT_TRUE(control<QSpinBox>(fixture.sheet, QStringLiteral("Import cell width stepper"))->isVisible());
    EXPECT_FALSE(layout->isVisible());
    pickEntry(control<QComboBox>(fixture.sheet, QStringLiteral("Import mode")),
        QStringLiteral("8-bit sprites · 16×16 patterns"));
    // A new mode starts as a single image again only outside the pattern modes.
    EXPECT_EQ(fixture.sheet.form().cut, ImageImportForm::Cut::patterns);
    EXPECT_EQ(fixture.cutSection()->title(), QStringLiteral("Sprites"));
    EXPECT_TRUE(layout->isVisible());
}

struct StepperCase {
    const char* name;
    TargetMode mode;
    // Only the width varies, because the upper end of the cell width follows the canvas width; the
    // test gives each picture a height of 16.
    int64_t pictureWidth;
    const char* stepper;
    int minimum, maximum, step;
};

class ImageImportSheetSteppers : public ::testing::TestWithParam<StepperCase> { };

TEST_P(ImageImportSheetSteppers, RangesFollowTheModeAndTheCanvas)
{
    const StepperCase& row = GetParam();
    ImportSheetFixture fixture(plainPicture(row.pictureWidth, 16), choiceOf(Machine::next, row.mode));
    // The cell steppers belong to the patterns cut, so that cut is chosen first wherever the mode
    // offers it. Modes without the section go straight to the canvas steppers.
    if (fixture.sheet.form().hasCutSection())
        QTest::mouseClick(segment(fixture.sheet, "Import cut", "Cut into patterns"), Qt::LeftButton);
    auto* box = control<QSpinBox>(fixture.sheet, QString::fromLatin1(row.stepper));
    EXPECT_EQ(box->minimum(), row.minimum);
    EXPECT_EQ(box->maximum(), row.maximum);
    EXPECT_EQ(box->singleStep(), row.step);
    // Stepping past the top stays at the top.
    box->setValue(row.maximum);
    // Starting from the maximum, one more step must change nothing; a spin box with wrapping
    // switched on would jump to its minimum instead.
    box->stepUp();
    EXPECT_EQ(box->value(), row.maximum);
}

// Canvas sizes end at 4096, a multiple of both 8 and 16, so the top value can be reached by whole
// steps. Cell sizes end at the canvas width: with a canvas 16 wide, the sprite cell has 16 as its
// minimum and its maximum and cannot move.
INSTANTIATE_TEST_SUITE_P(Modes, ImageImportSheetSteppers,
    ::testing::Values(StepperCase { "spectrumWidth", TargetMode::spectrum, 40, "Import width stepper", 8, 4096, 8 },
        StepperCase { "hiColourHeight", TargetMode::timexHiColour, 40, "Import height stepper", 1, 4096, 1 },
        StepperCase { "next320Width", TargetMode::next320, 40, "Import width stepper", 1, 4096, 1 },
        StepperCase { "spritesWidth", TargetMode::sprites4, 40, "Import width stepper", 16, 4096, 16 },
        StepperCase { "spriteCellIn16Wide", TargetMode::sprites8, 16, "Import cell width stepper", 16, 16, 16 },
        StepperCase { "spriteCellIn64Wide", TargetMode::sprites8, 64, "Import cell width stepper", 16, 64, 16 },
        StepperCase { "tileCellIn64Wide", TargetMode::tiles4, 64, "Import cell width stepper", 8, 64, 8 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageImportSheet, ACellSizeThatDoesNotDivideTheCanvasShowsTheRule)
{
    ImportSheetFixture fixture(plainPicture(64, 64), choiceOf(Machine::next, TargetMode::tiles4));
    // Finishes the opening conversion first, so the sheet has a result and an enabled button that
    // the bad cell size must then take away.
    fixture.runner->finishAll();
    ASSERT_TRUE(fixture.sheet.result());
    EXPECT_TRUE(fixture.importButton()->isEnabled());

    QTest::mouseClick(segment(fixture.sheet, "Import cut", "Cut into patterns"), Qt::LeftButton);
    auto* cellWidth = control<QSpinBox>(fixture.sheet, QStringLiteral("Import cell width stepper"));
    cellWidth->stepUp();
    // Two steps of 8 from a cell 8 wide give 24, and 64 = 2 × 24 + 16 leaves a remainder. A single
    // step would stop at 16, which divides 64 and would show no rule.
    cellWidth->stepUp();
    ASSERT_EQ(cellWidth->value(), 24);
    EXPECT_EQ(fixture.sheet.form().settings().cut, ImportCut::tiles(24, 8));
    // While the conversion runs: progress, no rule, no Import.
    EXPECT_TRUE(fixture.sheet.busy());
    EXPECT_TRUE(control<QWidget>(fixture.sheet, QStringLiteral("Import progress"))->isVisible());
    EXPECT_FALSE(fixture.message()->isVisible());
    EXPECT_FALSE(fixture.importButton()->isEnabled());
    fixture.runner->finishAll();
    // The earlier good result must be gone and not kept beside the message, or Import could hand
    // over a document that no longer matches the form.
    EXPECT_FALSE(fixture.sheet.result());
    EXPECT_TRUE(fixture.message()->isVisible());
    EXPECT_EQ(fixture.message()->text(),
        QStringLiteral("Sizes are whole 8 × 8 steps up to 4096, and the tile or sprite size divides the canvas."));
    EXPECT_FALSE(fixture.importButton()->isEnabled());
}

// A conversion that runs out of memory on its thread: the red line says so
// in place of a result, and nothing can be imported.
TEST(ImageImportSheet, AConversionThatRunsOutOfMemorySaysSo)
{
    // The fixture builds its own plain runner, so this sheet is set up by hand with a
    // FailingRunner around the manual one. The test keeps hold of the manual runner to decide when
    // the failure arrives.
    auto manual = std::make_shared<ManualRunner>();
    std::vector<PixelDocument> imported;
    ImageImportSheet sheet(
        plainPicture(64, 64), choiceOf(Machine::next, TargetMode::tiles4),
        [&](const PixelDocument& document) { imported.push_back(document); }, std::make_shared<FailingRunner>(manual));
    sheet.show();
    ASSERT_TRUE(sheet.busy());
    manual->finishAll();
    EXPECT_FALSE(sheet.busy());
    EXPECT_FALSE(sheet.result());
    auto* message = control<QLabel>(sheet, QStringLiteral("Import message"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(),
        QStringLiteral(
            "Memory ran out while converting the picture. Close other documents or programs, then try again."));
    EXPECT_FALSE(control<QPushButton>(sheet, QStringLiteral("Import confirm"))->isEnabled());
    EXPECT_TRUE(imported.empty());
}

TEST(ImageImportSheet, StaleConversionsAreStoppedAndTheLastOneWins)
{
    ImportSheetFixture fixture(plainPicture(64, 32), choiceOf(Machine::next, TargetMode::next320));
    auto* width = control<QSpinBox>(fixture.sheet, QStringLiteral("Import width stepper"));
    // In this mode the width moves by 1, so three steps lead from 64 to 67, and each starts a
    // conversion. With the one started on opening, four are pending, numbered from 0 as the oldest
    // to 3 as the newest.
    width->stepUp();
    width->stepUp();
    width->stepUp();
    ASSERT_EQ(fixture.runner->pending(), 4u);
    for (size_t older = 0; older < 3; ++older)
        EXPECT_TRUE(fixture.runner->stopRequested(older)) << older;
    EXPECT_FALSE(fixture.runner->stopRequested(3));

    // The newest finishes first; the stopped ones that finish later change nothing.
    int shown = 0;
    // Connected after the steps, so it counts only the results shown from here on.
    QObject::connect(&fixture.sheet, &ImageImportSheet::resultChanged, [&] { ++shown; });
    // Positions count what is still pending and shift as entries finish. Here 1 and then 0 end the
    // two oldest stopped conversions; the next finish(1) reaches the newest, since only old
    // numbers 2 and 3 remain. Number 2 is left for finishAll, so stale conversions end both before
    // and after the one that counts.
    fixture.runner->finish(1);
    fixture.runner->finish(0);
    EXPECT_TRUE(fixture.sheet.busy());
    EXPECT_EQ(shown, 0);
    fixture.runner->finish(1);
    EXPECT_FALSE(fixture.sheet.busy());
    ASSERT_TRUE(fixture.sheet.result());
    EXPECT_EQ(fixture.sheet.result()->document.format.width, 67);
    fixture.runner->finishAll();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(control<QLabel>(fixture.sheet, QStringLiteral("Import canvas"))->text(), QStringLiteral("67 × 32"));

    // Settings equal to the wanted ones start nothing.
    QTest::mouseClick(segment(fixture.sheet, "Import placement", "Fit"), Qt::LeftButton);
    EXPECT_EQ(fixture.runner->pending(), 0u);
    QTest::mouseClick(segment(fixture.sheet, "Import placement", "Fill"), Qt::LeftButton);
    EXPECT_EQ(fixture.sheet.form().settings().placement, ImagePlacement::fill);
    EXPECT_EQ(fixture.runner->pending(), 1u);
}

// Goes through both kinds of result on one sheet: uncut, where the patterns line is hidden, and
// cut into patterns, where it shows the result's own count.
TEST(ImageImportSheet, ImportHandsOverTheShownDocumentOnce)
{
    ImportSheetFixture fixture(plainPicture(32, 16, 3), choiceOf(Machine::next, TargetMode::sprites4));
    EXPECT_FALSE(fixture.importButton()->isEnabled());
    fixture.runner->finishAll();
    ASSERT_TRUE(fixture.importButton()->isEnabled());
    EXPECT_EQ(control<QLabel>(fixture.sheet, QStringLiteral("Import assets"))->text(), QStringLiteral("1, 3 frames"));
    EXPECT_FALSE(control<QLabel>(fixture.sheet, QStringLiteral("Import patterns"))->isVisible());
    QTest::mouseClick(segment(fixture.sheet, "Import cut", "Cut into patterns"), Qt::LeftButton);
    fixture.runner->finishAll();
    auto* patterns = control<QLabel>(fixture.sheet, QStringLiteral("Import patterns"));
    EXPECT_TRUE(patterns->isVisible());
    // The pattern count is an optional value, read only after a cut conversion has finished and
    // filled it.
    EXPECT_EQ(patterns->text(), QStringLiteral("%1 of 128").arg(*fixture.sheet.result()->patterns));

    // Copied before the click, so the comparison does not depend on what the sheet keeps once it
    // has closed.
    const PixelDocument shown = fixture.sheet.result()->document;
    QTest::mouseClick(fixture.importButton(), Qt::LeftButton);
    // The second click must add nothing: the first has already handed the document over and hidden
    // the sheet.
    QTest::mouseClick(fixture.importButton(), Qt::LeftButton);
    ASSERT_EQ(fixture.imported.size(), 1u);
    EXPECT_EQ(fixture.imported.front(), shown);
    EXPECT_FALSE(fixture.sheet.isVisible());
}

// Frames of 256 × 256 pixels, each cut into 256 sprites of 16 × 16 that no
// other sprite equals under any flip or turn: black and white, with a corner
// mark no flip or turn keeps and the sprite's number (frame × 256 + place)
// in its bits.
std::shared_ptr<const SourceImage> distinctSprites(int64_t frames)
{
    SourceImage image { 256, 256, {} };
    for (int64_t frame = 0; frame < frames; ++frame) {
        SourceImage one = samples::picture(256, 256, [frame](int64_t x, int64_t y) {
            // u and v are the place inside a sprite. Rows 4 and 5 hold the number's low and high
            // 16 bits, clear of the mark in row 0. In frame 1, the sprite in column 1 of row 2 has
            // number 256 + 32 + 1 = 289, so row 4 is white at u = 0, 5 and 8. Number 65,536, the
            // first of frame 256, is the first to need row 5.
            const int64_t u = x % 16, v = y % 16;
            const int64_t number = frame * 256 + (y / 16) * 16 + x / 16;
            bool white = false;
            if ((u == 0 && v == 0) || (u == 1 && v == 0))
                white = true;
            else if (v == 4 || v == 5)
                white = ((number >> ((v - 4) * 16 + u)) & 1) != 0;
            return white ? samples::opaque(255, 255, 255) : samples::opaque(0, 0, 0);
        });
        // Each sample picture is built with a frame of its own, which is moved into the animation;
        // the rest of it is dropped.
        image.frames.push_back(std::move(one.frames.front()));
    }
    return std::make_shared<const SourceImage>(std::move(image));
}

struct SpriteCutCase {
    const char* name;
    // Frames of the source picture, not of the document: each yields 256 sprites.
    int64_t frames;
    bool imports;
};

class ImageImportSpriteLimit : public ::testing::TestWithParam<SpriteCutCase> { };

// An animation cut into 16 × 16 sprites makes a frame of each: 256 frames
// make 65,536, which import; 257 make 65,792, more than a document file
// holds, and the sheet names the limit and imports nothing.
TEST_P(ImageImportSpriteLimit, CutsIntoAsManyFramesAsADocumentHolds)
{
    const SpriteCutCase& row = GetParam();
    ImportSheetFixture fixture(distinctSprites(row.frames), choiceOf(Machine::next, TargetMode::sprites8));
    QTest::mouseClick(segment(fixture.sheet, "Import cut", "Cut into patterns"), Qt::LeftButton);
    // Runs every pending conversion, the uncut one from opening included; only the last, cut into
    // patterns, decides what the sheet shows.
    fixture.runner->finishAll();
    ASSERT_FALSE(fixture.sheet.busy());
    EXPECT_EQ(fixture.importButton()->isEnabled(), row.imports);
    EXPECT_EQ(fixture.message()->isVisible(), !row.imports);
    if (row.imports) {
        EXPECT_EQ(
            control<QLabel>(fixture.sheet, QStringLiteral("Import assets"))->text(), QStringLiteral("1, 65536 frames"));
    } else {
        EXPECT_EQ(fixture.message()->text(),
            QStringLiteral("Cutting into 16 × 16 sprites would make 65,792 frames; a document holds at most 65,536."));
    }
    // Clicked in both cases: a disabled button ignores the click, which is how the refused case
    // shows that nothing is handed over.
    QTest::mouseClick(fixture.importButton(), Qt::LeftButton);
    ASSERT_EQ(fixture.imported.size(), row.imports ? 1u : 0u);
    if (row.imports) {
        // Ties the 65536 written in the label above to the file format's own constant, so changing
        // one without the other fails here.
        EXPECT_EQ(fixture.imported.front().frames().size(), size_t(PixmoorPNG::maxFrames));
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, ImageImportSpriteLimit,
    ::testing::Values(SpriteCutCase { "AtTheLimit", 256, true }, SpriteCutCase { "PastIt", 257, false }),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

} // namespace

// The red line is red: full red with at least 4.5:1 against the editor's
// dark sheet, never the pale pink a lighter line turns into; on light colours
// a dark red that reads well too.
TEST(ImageImportSheet, TheRedLineIsRedAndReadsWellOnTheSheet)
{
    // Three backgrounds are tried: the editor's dark palette, the same with a black window, and a
    // light grey one with black text.
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette black = darkEditorPalette();
    black.setColor(QPalette::Window, Qt::black);
    for (const QPalette& colours : { darkEditorPalette(), black, light }) {
        ImportSheetFixture fixture(plainPicture(64, 64), choiceOf(Machine::next, TargetMode::tiles4));
        fixture.sheet.setPalette(colours);
        // Qt polishes a widget when it is first shown, and the message is still hidden here, so
        // polishing is forced before its final colours are read.
        fixture.message()->ensurePolished();
        const QColor window = colours.color(QPalette::Window);
        // Asks the label which palette role it draws its text with, so the check holds whichever
        // role carries the red.
        const QColor red = fixture.message()->palette().color(fixture.message()->foregroundRole());
        const bool dark = window.lightness() < 128;
        const std::string shown = red.name().toStdString() + " on " + window.name().toStdString();
        EXPECT_GE(testing::contrast(red.rgb(), window.rgb()), dark ? 4.5 : 7.0) << shown;
        // Hue 0 is pure red. Qt gives -1 for greys, so a colourless line fails here as well.
        EXPECT_EQ(red.hslHue(), 0) << shown;
        EXPECT_GT(red.hslSaturation(), 200) << shown;
        // Red, not pink: the other channels well below the red one.
        EXPECT_LE(red.green(), red.red() * 45 / 100) << shown;
        EXPECT_EQ(red.green(), red.blue()) << shown;
        if (colours == darkEditorPalette()) {
            // The line shown, for a look at it: a cell size that does not divide the canvas.
            fixture.runner->finishAll();
            QTest::mouseClick(segment(fixture.sheet, "Import cut", "Cut into patterns"), Qt::LeftButton);
            auto* cellWidth = control<QSpinBox>(fixture.sheet, QStringLiteral("Import cell width stepper"));
            cellWidth->stepUp();
            cellWidth->stepUp();
            fixture.runner->finishAll();
            EXPECT_TRUE(fixture.message()->isVisible());
            // The picture is taken only if the window really appears within the time limit. Where
            // it does not, the step is skipped without a failure, as the colour checks have
            // already run.
            if (QTest::qWaitForWindowExposed(&fixture.sheet, eventCeilingMs)) {
                if (auto* scroll = fixture.sheet.findChild<QScrollArea*>())
                    scroll->ensureWidgetVisible(fixture.message());
                // Paints at once, not at the next turn of the event loop, so the saved picture
                // shows the scrolled position.
                fixture.sheet.repaint();
                testing::saveScreenShot(QStringLiteral("import-sheet-red-line"));
            }
        }
    }
}

// Return imports from wherever the focus is; Escape cancels.
TEST(ImageImportSheet, ReturnImportsAndEscapeCancels)
{
    ImportSheetFixture fixture(plainPicture(32, 16), choiceOf(Machine::next, TargetMode::sprites4));
    fixture.runner->finishAll();
    ASSERT_TRUE(fixture.importButton()->isEnabled());
    testing::pressInSheet(fixture.sheet, Qt::Key_Return);
    EXPECT_EQ(fixture.imported.size(), 1u);
    // Named through QDialog because the sheet's own result(), which returns the conversion, hides
    // the dialog's accepted or rejected code.
    EXPECT_EQ(fixture.sheet.QDialog::result(), QDialog::Accepted);
    EXPECT_FALSE(fixture.sheet.isVisible());

    ImportSheetFixture cancelled(plainPicture(32, 16), choiceOf(Machine::next, TargetMode::sprites4));
    // The conversion is finished first, so a document is ready to import and Escape still has to
    // hand nothing over.
    cancelled.runner->finishAll();
    testing::pressInSheet(cancelled.sheet, Qt::Key_Escape);
    EXPECT_TRUE(cancelled.imported.empty());
    EXPECT_EQ(cancelled.sheet.QDialog::result(), QDialog::Rejected);
    EXPECT_FALSE(cancelled.sheet.isVisible());
}

// The tallest form, a sprite mode cut into patterns with its result shown,
// fits the screen: the sections scroll, the title and buttons stay in view.
TEST(ImageImportSheet, TheTallestFormFitsTheScreenWithItsButtonsInView)
{
    ImportSheetFixture fixture(plainPicture(64, 48, 3), choiceOf(Machine::next, TargetMode::sprites8));
    fixture.runner->finishAll();
    QTest::mouseClick(segment(fixture.sheet, "Import cut", "Cut into patterns"), Qt::LeftButton);
    fixture.runner->finishAll();
    // Showing the patterns part leaves layout work queued in the event loop; it has to run before
    // positions and sizes are measured.
    QCoreApplication::processEvents();
    ASSERT_TRUE(control<QLabel>(fixture.sheet, QStringLiteral("Import patterns"))->isVisible());

    const QRect screen = fixture.sheet.screen()->availableGeometry();
    // The frame geometry includes the window's title bar and borders, and the available geometry
    // leaves out space the desktop reserves, so this compares what a user really sees.
    EXPECT_LE(fixture.sheet.frameGeometry().height(), screen.height());
    EXPECT_TRUE(screen.contains(fixture.sheet.frameGeometry())) << fixture.sheet.frameGeometry().y();
    for (QPushButton* button :
        { fixture.importButton(), control<QPushButton>(fixture.sheet, QStringLiteral("Import cancel")) }) {
        // isVisible stays true for a widget clipped or pushed outside its window, so the button's
        // rectangle is also mapped into the sheet and compared with its bounds.
        const QRect shown(button->mapTo(&fixture.sheet, QPoint(0, 0)), button->size());
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(fixture.sheet.rect().contains(shown)) << button->text().toStdString();
    }
    // The result at the foot of the sections scrolls into view.
    auto* patterns = control<QLabel>(fixture.sheet, QStringLiteral("Import patterns"));
    QScrollArea* sections = nullptr;
    // Climbs parent by parent, since a scroll area's content sits inside its viewport and is not a
    // direct child. The loop ends at the nearest scroll area, or with null if there is none.
    for (QWidget* up = patterns->parentWidget(); up && !sections; up = up->parentWidget())
        sections = qobject_cast<QScrollArea*>(up);
    ASSERT_NE(sections, nullptr);
    sections->ensureWidgetVisible(patterns);
    // Mapped after scrolling and relative to the viewport, the part of the area that can be seen.
    const QRect label(patterns->mapTo(sections->viewport(), QPoint(0, 0)), patterns->size());
    EXPECT_TRUE(sections->viewport()->rect().contains(label));
}

// Cancels while the opening conversion is still waiting, then lets it finish late. The sheet
// object lives on in the fixture after closing, so the late end does reach it and must leave
// neither a result nor an import.
TEST(ImageImportSheet, CancelHandsNothingOverAndDropsThePendingConversion)
{
    ImportSheetFixture fixture(plainPicture(32, 16));
    QTest::mouseClick(control<QPushButton>(fixture.sheet, QStringLiteral("Import cancel")), Qt::LeftButton);
    EXPECT_FALSE(fixture.sheet.isVisible());
    EXPECT_TRUE(fixture.runner->stopRequested(0));
    fixture.runner->finishAll();
    EXPECT_TRUE(fixture.imported.empty());
    EXPECT_FALSE(fixture.sheet.result());
}

// The picture's 80 columns become 160 canvas columns, yet the preview must keep the picture's 8:5
// shape; drawn with square pixels, 160 × 50 would come out twice as wide for its height.
TEST(ImageImportSheet, PreviewShowsHalfWidthPixelsAtTheirAspect)
{
    ImportSheetFixture fixture(plainPicture(80, 50), choiceOf(Machine::timex, TargetMode::timexHiRes));
    fixture.runner->finishAll();
    ASSERT_TRUE(fixture.sheet.result());
    EXPECT_EQ(fixture.sheet.result()->document.format.width, 160);
    const QPixmap preview = control<QLabel>(fixture.sheet, QStringLiteral("Import preview"))->pixmap();
    // 160 half-width pixels show 80 wide; enlarged by the whole factor 4 into 320 × 200.
    EXPECT_EQ(preview.size(), QSize(320, 200));
}

} // namespace
} // namespace pixmoor
