/*
 * Checks which parts a colour popup contains for each target and document mode, and that its
 * cells, check boxes, bank picker and sliders write to the editor and follow it. Popups are mostly
 * built directly over a model from modelFor and operated with click(), with the model and the
 * widgets compared after each step. The last tests open the popup through the side panel's sheet,
 * where closing matters: a pending palette edit has to become a single undo step, and an untouched
 * popup must leave none.
 */
#include "app/controls/ColourPopup.hpp"
#include "app/controls/ColourSliders.hpp"
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/PaletteIndexGrid.hpp"
#include "app/controls/RealSlider.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/controls/SidePanel.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

// The ULA+ registers are put into the document before the model is made from it, so popups see
// them from the start. Without them the document's ulaPlus stays empty.
std::unique_ptr<EditorModel> modelFor(TargetMode mode, bool ulaPlus)
{
    PixelDocument document(mode);
    if (ulaPlus)
        document.ulaPlus = PixelDocument::ulaPlusDefault();
    return std::make_unique<EditorModel>(document, BrushModeSettings(), false);
}

// One row of the expected layout: the first fields pick the document and the target, the rest say
// which parts must exist. In the rows below, ULA+ replaces the BRIGHT toggle with a bank picker
// and adds sliders, while of the next320 targets only the foreground gets entry options, sliders
// and ramps.
struct ContentCase {
    const char* name;
    TargetMode mode;
    bool ulaPlus;
    ColourTarget target;
    int width;
    int gridCount; // 0: no grid
    bool options;
    bool sliders;
    // Object names of the cells in display order; an empty list means that the popup has no cells.
    std::vector<const char*> cells;
    bool brightToggle;
    bool bank;
    // Defaults to false, so only rows that expect the ramps editor have to mention it.
    bool ramps = false;
};

class ColourPopupContent : public ::testing::TestWithParam<ContentCase> { };

TEST_P(ColourPopupContent, TargetAndDocumentChooseTheParts)
{
    const ContentCase& row = GetParam();
    auto editor = modelFor(row.mode, row.ulaPlus);
    EditorViewState view;
    ColourPopup popup(*editor, view, row.target);
    EXPECT_EQ(ColourPopup::widthFor(row.target), row.width);
    // The width promised by widthFor must also be the width the built body really has.
    EXPECT_EQ(popup.findChild<QWidget*>("colourPopupBody")->width(), row.width);
    // A popup without a grid counts as 0 entries, which lets one comparison cover both presence
    // and size.
    EXPECT_EQ(popup.grid() ? popup.grid()->geometry().count : 0, row.gridCount);
    EXPECT_EQ(popup.entryOptions() != nullptr, row.options);
    EXPECT_EQ(popup.sliders() != nullptr, row.sliders);
    // Has to be an assertion, because the loop indexes the popup's cells by the expected list and
    // would run past the end if there were fewer.
    ASSERT_EQ(popup.cells().size(), row.cells.size());
    for (size_t index = 0; index < row.cells.size(); ++index)
        EXPECT_EQ(popup.cells()[index]->objectName(), QString::fromLatin1(row.cells[index]));
    EXPECT_EQ(popup.findChild<QCheckBox*>("BRIGHT") != nullptr, row.brightToggle);
    EXPECT_EQ(popup.bankPicker() != nullptr, row.bank);
    EXPECT_EQ(popup.rampsEditor() != nullptr, row.ramps);
}

// Attribute modes name their cells "Colour n" and hi-res names them "Ink n", so the names also
// show which kind of cell was built.
const std::vector<const char*> colourCells { "Colour 0", "Colour 1", "Colour 2", "Colour 3", "Colour 4", "Colour 5",
    "Colour 6", "Colour 7" };
const std::vector<const char*> inkCells { "Ink 0", "Ink 1", "Ink 2", "Ink 3", "Ink 4", "Ink 5", "Ink 6", "Ink 7" };

INSTANTIATE_TEST_SUITE_P(Targets, ColourPopupContent,
    ::testing::Values(ContentCase { "ulaInk", TargetMode::spectrum, false, ColourTarget::ink, 320, 0, false, false,
                          colourCells, true, false, true },
        ContentCase { "ulaPaper", TargetMode::spectrum, false, ColourTarget::paper, 320, 0, false, false, colourCells,
            true, false },
        ContentCase { "ulaPlusInk", TargetMode::spectrum, true, ColourTarget::ink, 320, 0, false, true, colourCells,
            false, true, true },
        ContentCase { "hiResForeground", TargetMode::timexHiRes, false, ColourTarget::next, 420, 2, false, false,
            inkCells, false, false },
        ContentCase { "hiResBackground", TargetMode::timexHiRes, false, ColourTarget::nextBackground, 420, 2, false,
            false, inkCells, false, false },
        ContentCase { "next320Foreground", TargetMode::next320, false, ColourTarget::next, 420, 256, true, true, {},
            false, false, true },
        ContentCase { "next320Background", TargetMode::next320, false, ColourTarget::nextBackground, 420, 256, false,
            false, {}, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A register number is bank × 16, plus 8 for PAPER, plus the colour. In bank 1, INK 2 gives 16 + 2
// = 18 and PAPER 5 gives 16 + 8 + 5 = 29. Only the INK popup is clicked; the PAPER popup must
// follow through the model they share.
TEST(ColourPopup, ULAPlusRegisterLineFollowsInkPaperAndBank)
{
    auto editor = modelFor(TargetMode::spectrum, true);
    EditorViewState view;
    PaintSettings settings = editor->settings();
    settings.ink = 2;
    settings.paper = 5;
    editor->setSettings(settings);
    ColourPopup ink(*editor, view, ColourTarget::ink);
    ColourPopup paper(*editor, view, ColourTarget::paper);
    ink.bankPicker()->button(1)->click(); // BRIGHT on, FLASH off
    EXPECT_TRUE(editor->settings().bright);
    EXPECT_FALSE(editor->settings().flash);
    EXPECT_EQ(ink.registerLabel()->text(), QStringLiteral("ULA+ register 18"));
    EXPECT_EQ(paper.registerLabel()->text(), QStringLiteral("ULA+ register 29"));
    EXPECT_EQ(paper.bankPicker()->currentIndex(), 1);
    // ULA+ colours hold blue in two bits, so its slider ends at 3.
    EXPECT_EQ(ink.sliders()->slider(ColourChannel::blue)->maximumValue(), 3);

    ink.bankPicker()->button(3)->click();
    EXPECT_TRUE(editor->settings().bright);
    EXPECT_TRUE(editor->settings().flash);
    const auto labels = ink.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->text() == QStringLiteral("Bank 3: registers 48 to 63, shared by INK and PAPER.");
    }));
    // The INK cells show registers 48 to 55.
    const auto& registers = *editor->document().ulaPlus;
    // Cell 2 of bank 3 stands for register 48 + 2 = 50, so its colour must match that register's
    // bytes.
    const auto bytes = registers[50].rgbBytes();
    const QColor expected(bytes[0], bytes[1], bytes[2]);
    EXPECT_EQ(ink.cells()[2]->colour(), expected);
}

// The ULA+ range note beside the register stays one line, whichever
// register (the longest is 63) and bank is shown.
TEST(ColourPopup, ULAPlusRangeNoteStaysOnOneLine)
{
    auto editor = modelFor(TargetMode::spectrum, true);
    EditorViewState view;
    for (const ColourTarget target : { ColourTarget::ink, ColourTarget::paper }) {
        ColourPopup popup(*editor, view, target);
        // Bank 3 has two-digit numbers at both ends of its range, 48 to 63, which gives the note
        // its longest text.
        popup.bankPicker()->button(3)->click();
        popup.show();
        // Lets the pending layout and show events run, as sizes read before that may not be final.
        QApplication::processEvents();
        auto* range = popup.findChild<QLabel*>(QStringLiteral("ULA+ range"));
        ASSERT_NE(range, nullptr);
        const QFontMetrics metrics(range->font());
        // Width at least that of the text means nothing is cut off, and height under two line
        // spacings means nothing has wrapped. The overlap check below relies on both labels having
        // the same parent, since geometry() is relative to it.
        EXPECT_GE(range->width(), metrics.horizontalAdvance(range->text()));
        EXPECT_LT(range->height(), 2 * metrics.lineSpacing());
        EXPECT_FALSE(range->geometry().intersects(popup.registerLabel()->geometry()));
    }
}

TEST(ColourPopup, CellsSelectTheirTargetAndOutlineTheCurrentOne)
{
    auto editor = modelFor(TargetMode::spectrum, false);
    EditorViewState view;
    ColourPopup paper(*editor, view, ColourTarget::paper);
    paper.cells()[4]->click();
    EXPECT_EQ(editor->settings().paper, 4);
    for (size_t n = 0; n < 8; ++n)
        EXPECT_EQ(paper.cells()[n]->selected(), n == 4) << n;
    // Colour 1 is compared because BRIGHT changes it; black at 0 looks the same with BRIGHT on or
    // off.
    const QColor dim = paper.cells()[1]->colour();
    paper.findChild<QCheckBox*>("BRIGHT")->click();
    EXPECT_TRUE(editor->settings().bright);
    EXPECT_NE(paper.cells()[1]->colour(), dim);
}

TEST(ColourPopup, HiResInkCellsChooseTheInk)
{
    auto editor = modelFor(TargetMode::timexHiRes, false);
    EditorViewState view;
    ColourPopup popup(*editor, view, ColourTarget::next);
    // Taken before the click to show that choosing an ink moves the outline but does not recolour
    // the cell itself.
    const QColor blue = popup.cells()[1]->colour();
    popup.cells()[1]->click();
    EXPECT_EQ(editor->document().hiResInk, 1);
    EXPECT_TRUE(popup.cells()[1]->selected());
    EXPECT_EQ(popup.cells()[1]->colour(), blue);
    EXPECT_EQ(blue, QColor(0, 0, 205));
}

TEST(ColourPopup, EntryOptionsShowAndSetTransparencyAndPriority)
{
    auto editor = modelFor(TargetMode::next320, false);
    EditorViewState view;
    ColourPopup popup(*editor, view, ColourTarget::next);
    // Set after the popup is built, so the check boxes must follow the foreground colour rather
    // than keep the entry they started with.
    editor->setForegroundColour(7);
    auto* transparent = popup.findChild<QCheckBox*>("Transparent");
    auto* priority = popup.findChild<QCheckBox*>("Priority");
    transparent->click();
    EXPECT_EQ(editor->document().transparentIndex, 7);
    EXPECT_TRUE(transparent->isChecked());
    editor->setForegroundColour(9);
    EXPECT_FALSE(transparent->isChecked());
    // There is a single transparent index, so ticking the box at entry 9 moves it there from 7.
    // Unticking it at the entry that holds it clears the index altogether.
    transparent->click();
    EXPECT_EQ(editor->document().transparentIndex, 9);
    transparent->click();
    EXPECT_EQ(editor->document().transparentIndex, std::nullopt);
    priority->click();
    EXPECT_TRUE(editor->document().priorityEntries.contains(9));
    EXPECT_EQ(popup.findChild<QLabel*>("entryIndex")->text(), QStringLiteral("Index 9"));
}

TEST(ColourPopup, TransparentValueOfFourBitSpritesUsesTheLowNibble)
{
    auto editor = modelFor(TargetMode::sprites4, false);
    ASSERT_TRUE(editor->document().transparentValue.has_value());
    EditorViewState view;
    ColourPopup popup(*editor, view, ColourTarget::next);
    auto* transparent = popup.findChild<QCheckBox*>("Transparent");
    EXPECT_EQ(popup.findChild<QCheckBox*>("Priority"), nullptr);
    // 20 is 0x14, whose low four bits are 4, so the box sets the transparent value to 4 and counts
    // as ticked for colour 20.
    editor->setForegroundColour(20);
    transparent->click();
    EXPECT_EQ(editor->document().transparentValue, 4);
    EXPECT_TRUE(transparent->isChecked());
    transparent->click(); // switching off leaves it on
    EXPECT_EQ(editor->document().transparentValue, 4);
    EXPECT_TRUE(transparent->isChecked());
    EXPECT_EQ(popup.findChild<QLabel*>("transparentValue")->text(), QStringLiteral("Transparent value 4"));
}

// The popup shown by the side panel's sheet, as the user meets it.
struct SheetFixture {
    SheetFixture()
        : editor(modelFor(TargetMode::next320, false))
        , panel(std::make_unique<SidePanel>(*editor, view))
    {
        panel->show();
    }
    // Closes the popup while the members still exist. It touches only the view, so it also works
    // after a test has destroyed the panel.
    ~SheetFixture() { view.setColourPopup(std::nullopt); }
    // Null when the sheet holds no colour popup. It goes through the panel, so it must not be
    // called once the panel has been reset.
    ColourPopup* popup() const { return qobject_cast<ColourPopup*>(panel->colourSheet()->content()); }
    std::unique_ptr<EditorModel> editor;
    EditorViewState view;
    // Declared last, so it is built after the editor and view it refers to and destroyed before
    // them.
    std::unique_ptr<SidePanel> panel;
};

TEST(ColourPopup, OpeningAndClosingWithoutChangeRecordsNoStep)
{
    SheetFixture fixture;
    fixture.view.setColourPopup(ColourTarget::next);
    ASSERT_NE(fixture.popup(), nullptr);
    fixture.popup()->doneButton()->click();
    EXPECT_EQ(fixture.view.colourPopup(), std::nullopt);
    EXPECT_FALSE(fixture.panel->colourSheet()->isVisible());
    EXPECT_FALSE(fixture.editor->canUndo());
}

TEST(ColourPopup, EveryWayOfClosingCommitsTheLiveEdit)
{
    const std::vector<std::pair<const char*, std::function<void(SheetFixture&)>>> closings {
        { "Done", [](SheetFixture& f) { f.popup()->doneButton()->click(); } },
        { "Escape", [](SheetFixture& f) { f.panel->colourSheet()->reject(); } },
        { "window gone", [](SheetFixture& f) { f.panel.reset(); } },
    };
    // Each way of closing gets a fixture of its own, so the undo history starts empty and one case
    // cannot hide a failure in another.
    for (const auto& [name, close] : closings) {
        SheetFixture fixture;
        fixture.view.setColourPopup(ColourTarget::next);
        fixture.editor->setForegroundColour(12);
        const NextColour before = fixture.editor->document().palette[12];
        // A keyboard step opens a live edit with no drag to close it.
        RealSlider* red = fixture.popup()->sliders()->slider(ColourChannel::red);
        // Red runs up to 7, so a value already at the top is stepped down instead. Either way the
        // entry must change, as the next assertion confirms.
        red->triggerAction(
            before.red() < 7 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
        ASSERT_NE(fixture.editor->document().palette[12], before) << name;
        close(fixture);
        // An empty baseline shows that the live edit has ended. The single undo then has to
        // restore the entry and leave nothing more to undo, so the edit was recorded as exactly
        // one step.
        EXPECT_EQ(fixture.editor->paletteBaseline(), std::nullopt) << name;
        ASSERT_TRUE(fixture.editor->canUndo()) << name;
        fixture.editor->undo();
        EXPECT_EQ(fixture.editor->document().palette[12], before) << name;
        EXPECT_FALSE(fixture.editor->canUndo()) << name;
    }
}

} // namespace
} // namespace pixmoor
