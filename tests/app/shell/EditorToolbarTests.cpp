/*
 * Checks the editor toolbar at two levels: free functions such as toolbarItems, setWriteSwitch and
 * cellGridTitle run on a bare model, while the fixture tests put an EditorToolbar on a real
 * QToolBar and read back its buttons, geometry and painted pixels. Bar, model and view state are
 * shared with the test, so a click can be checked in the model and a model change on the button.
 * Tests that measure a shown bar need a fixed order: make the bar, choose the tool, size and show
 * it, let the event loop run, then look. Colour checks compare lightness from 0 to 255, either
 * with the bar's own ground or with fixed limits.
 */
#include "app/controls/EditorViewState.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/shell/EditorPalette.hpp"
#include "app/shell/EditorToolbar.hpp"
#include "app/shell/ShellTestSupport.hpp"
#include "app/shell/ToolOptionsGroup.hpp"
#include "editor/EditorModel.hpp"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pixmoor {
namespace {

// A new model on a new document for every call, so switches or grids changed through one cannot
// show up in another. The caller owns it and must keep it alive as long as a toolbar built on it.
std::unique_ptr<EditorModel> toolbarModel(TargetMode mode)
{
    return std::make_unique<EditorModel>(PixelDocument(mode), BrushModeSettings(), false);
}

using pixmoor::testing::identifiers;

// The start of the expected list in every mode, in bar order, with "|" for a separator. Lists are
// compared as wholes, so an item added for all modes must be entered here at its exact position.
const QStringList commonItems { "tool-options", "|", "symmetry", "pixel-grid", "cell-grid", "frames", "assets", "paste",
    "clear" };

// One mode and what its bar holds beyond the common items; an empty list means that nothing may
// follow "clear".
struct ItemsCase {
    TargetMode mode;
    QStringList extra;
};

class ToolbarItemsTable : public ::testing::TestWithParam<ItemsCase> { };

// QStringList's + joins the lists, so both content and order count. For sprites4 the expectation
// is 9 common entries, 2 pattern items and 3 nibble entries: 14 in a row, with the second
// separator only after "preview-flips".
TEST_P(ToolbarItemsTable, ItemsFollowTheScreenMode)
{
    EXPECT_EQ(identifiers(toolbarItems(GetParam().mode)), commonItems + GetParam().extra);
}

// The write switches bring their own leading separator, whereas the pattern items have none and so
// continue the group that ends in "clear".
const QStringList attributeSwitches { "|", "write-ink", "write-paper", "write-bright", "write-flash" };
const QStringList patternItems { "tile-properties", "preview-flips" };
const QStringList nibbleSwitches { "|", "write-pixel", "write-bank" };

// The mode's raw value becomes the test's name. GoogleTest accepts only letters, digits and
// underscores there and wants every name once, so a mode listed twice would be refused.
INSTANTIATE_TEST_SUITE_P(EditorToolbar, ToolbarItemsTable,
    ::testing::Values(ItemsCase { TargetMode::spectrum, attributeSwitches },
        ItemsCase { TargetMode::timexHiColour, attributeSwitches }, ItemsCase { TargetMode::timexHiRes, {} },
        ItemsCase { TargetMode::nextLayer2, {} }, ItemsCase { TargetMode::next320, {} },
        ItemsCase { TargetMode::next640, {} }, ItemsCase { TargetMode::loRes, {} },
        ItemsCase { TargetMode::loRes16, {} }, ItemsCase { TargetMode::sprites8, patternItems },
        ItemsCase { TargetMode::sprites4, patternItems + nibbleSwitches },
        ItemsCase { TargetMode::tiles4, patternItems + nibbleSwitches }),
    [](const auto& info) { return std::string(info.param.mode.rawValue()); });

// In this mode the pixel switch acts on writeInk and the bank switch on writePaper, and one of
// them has to stay on. As pixel/bank the steps give on/off, on/off (refused), on/on, off/on,
// off/on (refused), so the guard is tried from both sides.
TEST(EditorToolbar, PixelAndBankSwitchesKeepOneOn)
{
    auto editor = toolbarModel(TargetMode::tiles4);
    setWriteSwitch(ToolbarItem::writeBank, false, *editor);
    EXPECT_FALSE(editor->settings().writePaper);
    // The last switch on stays on.
    setWriteSwitch(ToolbarItem::writePixel, false, *editor);
    EXPECT_TRUE(editor->settings().writeInk);
    // Bank has to come back on first; otherwise the next line would be refused again, as just
    // above.
    setWriteSwitch(ToolbarItem::writeBank, true, *editor);
    setWriteSwitch(ToolbarItem::writePixel, false, *editor);
    EXPECT_FALSE(editor->settings().writeInk);
    setWriteSwitch(ToolbarItem::writeBank, false, *editor);
    EXPECT_TRUE(editor->settings().writePaper);
}

// The four attribute switches have no such guard: the loop turns them off one after another and
// even the last one obeys.
TEST(EditorToolbar, AttributeSwitchesCanAllBeOff)
{
    auto editor = toolbarModel(TargetMode::spectrum);
    for (ToolbarItem item :
        { ToolbarItem::writeInk, ToolbarItem::writePaper, ToolbarItem::writeBright, ToolbarItem::writeFlash })
        setWriteSwitch(item, false, *editor);
    const PaintSettings& settings = editor->settings();
    EXPECT_FALSE(settings.writeInk || settings.writePaper || settings.writeBright || settings.writeFlash);
}

// Attribute modes name the grid after their own cells, 8 × 8 or 8 × 1, while tiles4 takes both
// numbers from the drawing helpers' grid.
TEST(EditorToolbar, CellGridTitleFollowsModeAndOpenHelpersDraft)
{
    EXPECT_EQ(cellGridTitle(*toolbarModel(TargetMode::spectrum)), QStringLiteral("8 × 8 attribute grid"));
    EXPECT_EQ(cellGridTitle(*toolbarModel(TargetMode::timexHiColour)), QStringLiteral("8 × 1 attribute grid"));
    auto editor = toolbarModel(TargetMode::tiles4);
    DrawingHelpers helpers = editor->drawingHelpers();
    helpers.grid.spacingX = 16;
    helpers.grid.spacingY = 4;
    editor->setDrawingHelpers(helpers);
    EXPECT_EQ(cellGridTitle(*editor), QStringLiteral("16 × 4 drawing grid"));
    // Only the local copy changes here, so the model still stores 16 × 4 while the draft says 3 ×
    // 4. The title then shows that an open draft wins over the stored spacing.
    helpers.grid.spacingX = 3;
    editor->setHelpersDraft(helpers);
    EXPECT_EQ(cellGridTitle(*editor), QStringLiteral("3 × 4 drawing grid"));
}

// Gives a test one bar with its model and view state. A test calls make() first, since until then
// there is no model or bar and m_toolbar is null.
class EditorToolbarWidget : public ::testing::Test {
protected:
    // Meant to be called once per test: a second call would replace the model while the old bar,
    // built on the old one, still stands.
    void make(TargetMode mode)
    {
        m_editor = toolbarModel(mode);
        m_bar = std::make_unique<QToolBar>();
        m_toolbar = new EditorToolbar(m_bar.get(), *m_editor, m_state);
    }
    // Model and view state are declared before the bar because members are destroyed in reverse
    // order: the bar and its widgets go first, while what they refer to still exists.
    std::unique_ptr<EditorModel> m_editor;
    EditorViewState m_state;
    // The shown tool options' buttons that show a symbol.
    std::vector<QToolButton*> toolOptionSymbols() const
    {
        std::vector<QToolButton*> found;
        // isVisibleTo asks whether the button would show if the bar did, so this also works on a
        // bar not yet shown, and it leaves out the buttons hidden because another tool is chosen.
        for (QToolButton* button : m_toolbar->toolOptions()->findChildren<QToolButton*>())
            if (!button->icon().isNull() && button->isVisibleTo(m_bar.get()))
                found.push_back(button);
        return found;
    }
    std::unique_ptr<QToolBar> m_bar;
    EditorToolbar* m_toolbar = nullptr;
};

TEST_F(EditorToolbarWidget, ItemsCarryIdentifiersAndNames)
{
    make(TargetMode::spectrum);
    QStringList actions;
    // An action without an object name is read as a separator. An item that lost its identifier
    // would therefore turn up as "|" and fail the comparison below.
    for (QAction* action : m_bar->actions())
        actions.push_back(action->objectName().isEmpty() ? QStringLiteral("|") : action->objectName());
    EXPECT_EQ(actions, commonItems + attributeSwitches);
    QToolButton* ink = m_toolbar->button(ToolbarItem::writeInk);
    ASSERT_NE(ink, nullptr);
    // Action and button are named differently: the action carries the identifier "write-ink", the
    // button the readable title. Lookups by findChild on the button need the title form, as with
    // "Canvas paste" at the end.
    EXPECT_EQ(ink->objectName(), QStringLiteral("Write INK"));
    EXPECT_EQ(ink->accessibleName(), QStringLiteral("Write INK"));
    EXPECT_EQ(ink->toolTip(), QStringLiteral("Write INK"));
    EXPECT_EQ(ink->accessibleDescription(), QStringLiteral("On"));
    ink->click();
    EXPECT_FALSE(m_editor->settings().writeInk);
    EXPECT_EQ(ink->accessibleDescription(), QStringLiteral("Off"));
    EXPECT_EQ(m_bar->findChild<QToolButton*>(QStringLiteral("Canvas paste")), m_toolbar->button(ToolbarItem::paste));
}

TEST_F(EditorToolbarWidget, ToggleButtonsFollowAndSetTheModel)
{
    make(TargetMode::next320);
    QToolButton* frames = m_toolbar->button(ToolbarItem::frames);
    frames->click();
    EXPECT_TRUE(m_editor->showFrames());
    // The change now comes from the model's side. No events are processed in between, so the
    // button has to follow within the call itself.
    m_editor->setShowFrames(false);
    EXPECT_FALSE(frames->isChecked());
    QToolButton* cellGrid = m_toolbar->button(ToolbarItem::cellGrid);
    // The starting value is read rather than assumed, so the test holds whichever way the grid is
    // set by default.
    const bool shown = m_editor->showGrid();
    EXPECT_EQ(cellGrid->isChecked(), shown);
    cellGrid->click();
    EXPECT_EQ(m_editor->showGrid(), !shown);
    EXPECT_EQ(cellGrid->isChecked(), !shown);
    // The button clears nothing by itself; it raises showClear in the view state, which is where
    // the question to the user starts.
    m_toolbar->button(ToolbarItem::clear)->click();
    EXPECT_TRUE(m_state.showClear());
}

TEST_F(EditorToolbarWidget, GuardedSwitchStaysOnWhenClicked)
{
    make(TargetMode::tiles4);
    QToolButton* pixel = m_toolbar->button(ToolbarItem::writePixel);
    QToolButton* bank = m_toolbar->button(ToolbarItem::writeBank);
    bank->click();
    EXPECT_FALSE(bank->isChecked());
    // A checkable button flips its own mark on a click, before anyone can refuse. The model keeps
    // writeInk on, so the toolbar has to put the mark back, and both are checked because they
    // could drift apart.
    pixel->click();
    EXPECT_TRUE(pixel->isChecked());
    EXPECT_TRUE(m_editor->settings().writeInk);
}

TEST_F(EditorToolbarWidget, SymmetryItemAndModeMenu)
{
    make(TargetMode::spectrum);
    QToolButton* symmetry = m_toolbar->button(ToolbarItem::symmetry);
    EXPECT_EQ(symmetry->text(), QStringLiteral("Symmetry Off"));
    // Sent by hand so that whatever the menu refreshes on opening is done without popping it up,
    // which would need a nested event loop.
    emit symmetry->menu()->aboutToShow();
    for (QAction* row : symmetry->menu()->actions())
        EXPECT_FALSE(row->isChecked()) << row->text().toStdString();
    QAction* radial = nullptr;
    for (QAction* row : symmetry->menu()->actions())
        if (row->text() == QStringLiteral("Radial"))
            radial = row;
    ASSERT_NE(radial, nullptr);
    radial->trigger();
    EXPECT_EQ(m_editor->settings().symmetry.mode, SymmetryMode::radial);
    EXPECT_EQ(symmetry->text(), QStringLiteral("Symmetry On"));
    // Choosing a row turned symmetry on together with its mode; a click on the button itself, not
    // on its menu, turns it off again.
    symmetry->click();
    EXPECT_EQ(symmetry->text(), QStringLiteral("Symmetry Off"));
}

TEST_F(EditorToolbarWidget, PatternPreviewFlagsAndSymbol)
{
    make(TargetMode::sprites8);
    EXPECT_EQ(previewFlipsSymbol(*m_editor), "rotate.right");
    QToolButton* flips = m_toolbar->button(ToolbarItem::previewFlips);
    // The row is addressed by position: the second one mirrors vertically, so reordering the menu
    // breaks this test. Triggering it twice goes there and back, and the symbol is filled only
    // while a transform is in effect.
    flips->menu()->actions()[1]->trigger();
    EXPECT_TRUE(m_editor->patternPreview().mirrorY);
    EXPECT_EQ(previewFlipsSymbol(*m_editor), "rotate.right.fill");
    flips->menu()->actions()[1]->trigger();
    EXPECT_FALSE(m_editor->patternPreview().transforms());
    EXPECT_EQ(previewFlipsSymbol(*m_editor), "rotate.right");
}

// Every item of the bar lies wholly inside it: none went to the overflow menu.
bool allItemsShown(QToolBar& bar)
{
    // right() is the last column inside a widget, x + width - 1. In a bar 500 wide an item with
    // right() 499 still fits and one with 500 does not. The bar must be shown beforehand, since
    // isVisible is false for children of a hidden window.
    for (QAction* action : bar.actions()) {
        QWidget* widget = bar.widgetForAction(action);
        if (widget && (!widget->isVisible() || widget->geometry().right() >= bar.width()))
            return false;
    }
    return true;
}

TEST_F(EditorToolbarWidget, NarrowBarShowsSymbolsOnlyAndWideBarShowsTitles)
{
    // The select tool brings the most tool options; tiles4 the most items.
    make(TargetMode::tiles4);
    m_editor->selectTool(PaintTool::select);
    m_bar->show();
    QApplication::processEvents();
    QToolButton* frames = m_toolbar->button(ToolbarItem::frames);
    QToolButton* symmetry = m_toolbar->button(ToolbarItem::symmetry);
    const QString symmetryHelp = symmetry->toolTip();
    // Both widths are taken while the titles are shown and compared again in the compact state
    // below: the measure must not depend on the state the bar happens to be in, or the bar could
    // flip back and forth at the limit.
    const int labelled = m_toolbar->widthNeeded(false);
    const int compact = m_toolbar->widthNeeded(true);
    // A gap of over 100 pixels makes sure that labelled - 1 is still far above the compact width,
    // so that step tests the switch to symbols and not an overflow.
    ASSERT_LT(compact, labelled - 100);

    // The bar lays itself out through events, so styles and geometry are only current once they
    // have been processed.
    const auto resize = [this](int width) {
        m_bar->resize(width, m_bar->sizeHint().height());
        QApplication::processEvents();
    };
    // The limit is inclusive: at exactly the needed width the titles stay, and one pixel less
    // drops them.
    resize(labelled);
    EXPECT_FALSE(m_toolbar->isCompact());
    EXPECT_EQ(frames->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(frames->toolTip().isEmpty());
    EXPECT_TRUE(allItemsShown(*m_bar));

    resize(labelled - 1);
    EXPECT_TRUE(m_toolbar->isCompact());
    EXPECT_EQ(frames->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // Without its title an item names itself in its tooltip; an item with
    // help keeps it.
    EXPECT_EQ(frames->toolTip(), QStringLiteral("Frames"));
    EXPECT_EQ(symmetry->toolTip(), symmetryHelp);
    // The compact width is what the bar really needs.
    EXPECT_EQ(m_toolbar->widthNeeded(true), compact);
    EXPECT_EQ(m_toolbar->widthNeeded(false), labelled);
    resize(compact);
    EXPECT_TRUE(allItemsShown(*m_bar));

    // A longer title while compact is counted too.
    m_editor->toggleSymmetry();
    // "Symmetry On" and "Symmetry Off" differ little in width, so the total may shrink by up to 9
    // pixels. Leaving the title out of the count would lose far more and fail.
    EXPECT_GT(m_toolbar->widthNeeded(false), labelled - 10);

    // Measured anew, as the changed title may have moved the limit; the 50 spare pixels keep the
    // bar clear of it.
    resize(m_toolbar->widthNeeded(false) + 50);
    EXPECT_FALSE(m_toolbar->isCompact());
    EXPECT_EQ(frames->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(allItemsShown(*m_bar));
}

// The items after the tool options stand still whichever tool is chosen:
// the options take the bar's free room, their controls at its start.
TEST_F(EditorToolbarWidget, ItemsStayInPlaceWhenTheToolChanges)
{
    make(TargetMode::tiles4);
    m_editor->selectTool(PaintTool::select);
    m_bar->show();
    QApplication::processEvents();
    // Sized for the select tool, which needs the most room, plus 200, so no tool in the loop below
    // should push the bar into its compact state.
    m_bar->resize(m_toolbar->widthNeeded(false) + 200, m_bar->sizeHint().height());
    QApplication::processEvents();
    QToolButton* tileProperties = m_toolbar->button(ToolbarItem::tileProperties);
    QToolButton* paste = m_toolbar->button(ToolbarItem::paste);
    ASSERT_NE(tileProperties, nullptr);
    ASSERT_TRUE(tileProperties->isVisible());
    // mapTo gives positions in the bar's own coordinates, so they stay comparable even for widgets
    // nested in containers.
    const QPoint tileAt = tileProperties->mapTo(m_bar.get(), QPoint());
    const QPoint pasteAt = paste->mapTo(m_bar.get(), QPoint());
    const QPoint optionsAt = m_toolbar->toolOptions()->mapTo(m_bar.get(), QPoint());
    for (const PaintTool tool : PaintTool::allCases()) {
        m_editor->selectTool(tool);
        QApplication::processEvents();
        const std::string name(tool.rawValue());
        EXPECT_TRUE(tileProperties->isVisible()) << name;
        EXPECT_EQ(tileProperties->mapTo(m_bar.get(), QPoint()), tileAt) << name;
        EXPECT_EQ(paste->mapTo(m_bar.get(), QPoint()), pasteAt) << name;
        EXPECT_EQ(m_toolbar->toolOptions()->mapTo(m_bar.get(), QPoint()), optionsAt) << name;
    }
}

TEST_F(EditorToolbarWidget, TogglesAreReadableOnTheDarkBarAndDisabledOnesDiffer)
{
    make(TargetMode::spectrum);
    m_bar->resize(m_toolbar->widthNeeded(false) + 20, 40);
    m_bar->show();
    QApplication::processEvents();
    const int ground = m_bar->palette().color(QPalette::Window).lightness();
    // Unchecked toggles and plain buttons, each with its title.
    for (ToolbarItem item : { ToolbarItem::pixelGrid, ToolbarItem::frames, ToolbarItem::assets, ToolbarItem::paste,
             ToolbarItem::clear, ToolbarItem::writeFlash }) {
        QToolButton* button = m_toolbar->button(item);
        // Only the button's mark is cleared, so that a checked state's highlight cannot pass for a
        // light title.
        button->setChecked(false);
        const int enabled = testing::lightestPixel(*button);
        // Three limits tie the states together. With a ground of 40, an enabled title must exceed
        // 190; if it reaches 220, the disabled one has to lie between 91 and 159, dimmer but still
        // legible.
        EXPECT_GT(enabled, ground + 150) << toolbarItemName(item).toStdString();
        button->setEnabled(false);
        const int disabled = testing::lightestPixel(*button);
        EXPECT_LT(disabled, enabled - 60) << toolbarItemName(item).toStdString();
        EXPECT_GT(disabled, ground + 50) << toolbarItemName(item).toStdString();
    }
    // The symbols of the items and of the tool options are drawn light as well.
    std::vector<QToolButton*> symbols { m_toolbar->button(ToolbarItem::clear) };
    // The buttons are gathered tool by tool because only the chosen tool's options count as
    // visible. Their icons are read afterwards, when some of them are hidden again.
    for (PaintTool tool : { PaintTool::text, PaintTool::pencil, PaintTool::rectangle }) {
        m_editor->selectTool(tool);
        const std::vector<QToolButton*> options = toolOptionSymbols();
        EXPECT_FALSE(options.empty());
        symbols.insert(symbols.end(), options.begin(), options.end());
    }
    for (QToolButton* button : symbols) {
        ASSERT_FALSE(button->icon().isNull()) << button->text().toStdString();
        // The pixmap is asked for in normal mode, so it makes no difference that Clear was
        // disabled above. Pixels that are half transparent or less are skipped, as their colour
        // says little about what is seen, and an empty symbol stays at 0 and fails.
        QImage symbol = button->icon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
        int lightest = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                if (qAlpha(symbol.pixel(x, y)) > 128)
                    lightest = std::max(lightest, QColor(symbol.pixel(x, y)).lightness());
        EXPECT_GT(lightest, ground + 150) << button->text().toStdString();
    }
}

// Mean lightness of a picture: the ground of a control dominates it.
int meanLightness(const QImage& picture)
{
    // The mean is rounded down. A control with three quarters of its area at 40 and one quarter at
    // 240 gives 90, so a limit near 80 or 90 tolerates light text on a dark ground but not a light
    // ground. An empty picture gives 0 instead of dividing by zero.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int64_t sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += QColor(image.pixel(x, y)).lightness();
    return int(sum / std::max<int64_t>(1, int64_t(image.width()) * image.height()));
}

// The pickup shape picker and the list it opens are dark with light titles,
// as the rest of the bar, and keep that when the picker's colours change.
TEST_F(EditorToolbarWidget, PickupShapePickerAndItsListAreDark)
{
    make(TargetMode::spectrum);
    m_editor->selectTool(PaintTool::select);
    m_bar->resize(m_toolbar->widthNeeded(false) + 20, 40);
    m_bar->show();
    QApplication::processEvents();
    // The cast yields null if the option's control is of another kind, which the next line turns
    // into a clear failure.
    auto* picker = qobject_cast<QComboBox*>(m_toolbar->toolOptions()->control(ToolOption::pickupShape));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_LT(meanLightness(picker->grab().toImage()), 80);
    EXPECT_GT(testing::lightestPixel(*picker), 180);

    // The first round sees the list as the bar made it, the second after the picker's palette was
    // set again.
    for (int round = 0; round < 2; ++round) {
        picker->showPopup();
        QApplication::processEvents();
        QWidget* rows = picker->view()->viewport();
        ASSERT_TRUE(rows->isVisible());
        const QImage list = rows->grab().toImage();
        // The unchosen row's ground and its title.
        const QRect second = picker->view()->visualRect(picker->model()->index(1, 0));
        // Needed before the copy: QImage takes a null rectangle to mean the whole picture, so a
        // missing row would be judged by the entire list.
        ASSERT_FALSE(second.isEmpty());
        EXPECT_LT(meanLightness(list.copy(second)), 90) << round;
        EXPECT_GT(testing::lightestPixel(*rows, second), 180) << round;
        picker->hidePopup();
        // The picker's colours set again give its list the light menu colours.
        picker->setPalette(darkEditorPalette());
    }
}

// When the bar runs out of room its overflow button is wide enough to see,
// shows a light double chevron, can be pressed and offers the items that do
// not fit, which work as on the bar.
TEST_F(EditorToolbarWidget, OverflowButtonIsLightAndOffersTheItemsThatDoNotFit)
{
    make(TargetMode::spectrum);
    // Half the compact width cannot hold the items even without their titles, so some must
    // overflow.
    m_bar->resize(m_toolbar->widthNeeded(true) / 2, 40);
    m_bar->show();
    QApplication::processEvents();
    QToolButton* overflow = overflowButton(*m_bar);
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(overflow->isVisible());
    EXPECT_TRUE(overflow->isEnabled());
    EXPECT_GE(overflow->width(), 24);
    const QImage symbol = overflow->icon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
    int lightest = 0;
    // Solid pixels are counted as well as measured, so a single light speck does not pass for a
    // symbol.
    int covered = 0;
    for (int y = 0; y < symbol.height(); ++y)
        for (int x = 0; x < symbol.width(); ++x)
            if (qAlpha(symbol.pixel(x, y)) > 128) {
                lightest = std::max(lightest, QColor(symbol.pixel(x, y)).lightness());
                ++covered;
            }
    EXPECT_GT(lightest, m_bar->palette().color(QPalette::Window).lightness() + 150);
    EXPECT_GT(covered, 20);
    // The icon alone proves little about the screen, so the painted button is measured too.
    EXPECT_GT(testing::lightestPixel(*overflow), m_bar->palette().color(QPalette::Window).lightness() + 150);

    QTest::mouseClick(overflow, Qt::LeftButton);
    auto* menu = overflow->findChild<QMenu*>(QStringLiteral("More items"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // Keyed by text: rows with equal titles would fall together, and untitled ones such as
    // separators share the empty key.
    std::map<QString, QAction*> rows;
    for (QAction* row : menu->actions())
        rows[row->text()] = row;
    // Items on the bar are not repeated; the last ones are offered.
    EXPECT_FALSE(rows.contains(QStringLiteral("Symmetry Off")));
    ASSERT_TRUE(rows.contains(QStringLiteral("Clear")));
    ASSERT_TRUE(rows.contains(QStringLiteral("Write FLASH")));
    EXPECT_TRUE(rows[QStringLiteral("Write INK")]->isChecked());
    rows[QStringLiteral("Write INK")]->trigger();
    EXPECT_FALSE(m_editor->settings().writeInk);
    rows[QStringLiteral("Clear")]->trigger();
    EXPECT_TRUE(m_state.showClear());
    // Triggering an action in code leaves the popup open, so it is closed by hand before the bar
    // goes away.
    menu->close();
}

// The shape style's checked segment stands out plainly from the other on the
// dark bar, its title still light, whichever segment is chosen by a click.
TEST_F(EditorToolbarWidget, ShapeStyleShowsItsChoicePlainlyOnTheDarkBar)
{
    make(TargetMode::spectrum);
    m_editor->selectTool(PaintTool::rectangle);
    m_bar->resize(m_toolbar->widthNeeded(false) + 20, 40);
    m_bar->show();
    QApplication::processEvents();
    SegmentedControl* style = m_toolbar->toolOptions()->shapeStylePicker();
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(style->isVisible());
    // Index 1 is the filled style. Whatever is chosen at the start, the second click has to change
    // it back from 1 to 0, so both segments are seen checked and unchecked.
    for (const int chosen : { 1, 0 }) {
        QTest::mouseClick(style->button(chosen), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(style->currentIndex(), chosen);
        EXPECT_EQ(m_editor->filledShapes(), chosen == 1);
        QAbstractButton* checked = style->button(chosen);
        QAbstractButton* unchecked = style->button(1 - chosen);
        const int checkedGround = meanLightness(checked->grab().toImage());
        const int uncheckedGround = meanLightness(unchecked->grab().toImage());
        EXPECT_GT(checkedGround, uncheckedGround + 40) << chosen;
        EXPECT_GT(testing::lightestPixel(*checked), 200) << chosen;
        EXPECT_GT(testing::lightestPixel(*unchecked), 180) << chosen;
    }
}

// On light colours a checked segment keeps the style's own look: drawn as a
// lone checked button of the same size and title.
TEST(SegmentedControlLook, CheckedSegmentOnLightColoursIsTheStylesOwn)
{
    // Taken from the style rather than from the application, whose palette may be dark. The
    // assertion guards the premise: with light text on dark buttons the comparison would test
    // something else.
    const QPalette light = QApplication::style()->standardPalette();
    ASSERT_GT(light.color(QPalette::Button).lightness(), light.color(QPalette::ButtonText).lightness());
    SegmentedControl control(
        QStringLiteral("Style"), { { QStringLiteral("Outline"), {} }, { QStringLiteral("Filled"), {} } });
    control.setPalette(light);
    control.setCurrentIndex(0);
    control.show();
    // Palette, mark, title and size are copied from the segment, so a differing pixel can only
    // come from how the segment is drawn. The size is read after the control is shown and laid
    // out.
    QToolButton lone;
    lone.setPalette(light);
    lone.setCheckable(true);
    lone.setChecked(true);
    lone.setText(QStringLiteral("Outline"));
    lone.resize(control.button(0)->size());
    lone.show();
    QApplication::processEvents();
    // The two grabs differ in format only (a window's and a child's).
    const auto pixels = [](QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); };
    EXPECT_EQ(pixels(*control.button(0)), pixels(lone));
}

// A menu and the mode and tool under which its button is on the bar. The button is given as a
// function because no toolbar exists yet when the table is built; the name ends up in the test's
// name.
struct MenuCase {
    const char* name;
    TargetMode mode;
    PaintTool tool;
    // The menu's button on the bar.
    std::function<QToolButton*(EditorToolbar&)> button;
};

// Adds parameters to the existing fixture through WithParamInterface, as TestWithParam would bring
// in a second ::testing::Test base.
class ToolbarMenuTable : public EditorToolbarWidget, public ::testing::WithParamInterface<MenuCase> { };

// The bar's drop-down menus open dark with light rows, as the overflow menu
// does, also after their colours were set back to the light menu ones.
TEST_P(ToolbarMenuTable, MenuOpensDarkWithLightRows)
{
    make(GetParam().mode);
    m_editor->selectTool(GetParam().tool);
    m_bar->resize(m_toolbar->widthNeeded(false) + 20, 40);
    m_bar->show();
    QApplication::processEvents();
    QToolButton* button = GetParam().button(*m_toolbar);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    for (int round = 0; round < 2; ++round) {
        // Start values that fail both checks, so a menu that never opened cannot pass.
        int ground = 255;
        int lightest = 0;
        // showMenu returns only when the menu is closed, so the picture has to be taken from
        // inside its event loop. The timer fires there, and closing the menu lets showMenu return;
        // until then the locals captured by reference are still alive.
        QTimer::singleShot(0, menu, [&] {
            ground = meanLightness(menu->grab().toImage());
            lightest = testing::lightestPixel(*menu);
            menu->close();
        });
        button->showMenu();
        EXPECT_LT(ground, 80) << round;
        EXPECT_GT(lightest, 180) << round;
        menu->setPalette(QApplication::palette(menu));
    }
}

// Mode and tool matter here: the preview flips belong to the pattern modes, and the selection
// options need the select tool to be visible.
INSTANTIATE_TEST_SUITE_P(EditorToolbar, ToolbarMenuTable,
    ::testing::Values(MenuCase { "Symmetry", TargetMode::spectrum, PaintTool::pencil,
                          [](EditorToolbar& bar) { return bar.button(ToolbarItem::symmetry); } },
        MenuCase { "PatternPreview", TargetMode::sprites8, PaintTool::pencil,
            [](EditorToolbar& bar) { return bar.button(ToolbarItem::previewFlips); } },
        MenuCase { "SelectionOptions", TargetMode::spectrum, PaintTool::select,
            [](EditorToolbar& bar) {
                return qobject_cast<QToolButton*>(bar.toolOptions()->control(ToolOption::selectionOptions));
            } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pixmoor
