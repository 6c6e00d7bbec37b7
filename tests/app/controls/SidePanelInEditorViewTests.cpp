/*
 * Shows a whole editor view or document window and checks where the side panel, its popovers and
 * its sheets end up. Each test drives real buttons or the model, then compares rectangles or
 * visibility. What is open is held in the view's EditorViewState or, for the drawing helpers, in a
 * draft on the model, and the widgets are expected to follow that state. Rectangles have to be in
 * one coordinate system, the screen's or the window's, before they are compared.
 */
#include "app/AppTestSupport.hpp"
#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/DrawingHelpersPanel.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/controls/SidePanel.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/EditorView.hpp"
#include "app/shell/ToolOptionsGroup.hpp"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using pixmoor::support::settle;

// The view is built from the shared model, so editor is declared before it and destroyed after it.
// The panel pointer is looked up once the view is shown; it points into the view, is not owned
// here, and is null if no SidePanel is found.
struct ViewFixture {
    explicit ViewFixture(TargetMode mode = TargetMode::spectrum, QRect geometry = QRect(0, 0, 1000, 700))
        : editor(EditorModel::makeShared(PixelDocument(mode), BrushModeSettings::forMode(mode), false))
        , view(editor)
    {
        view.setGeometry(geometry);
        view.show();
        settle();
        panel = view.sidePanel()->findChild<SidePanel*>();
    }

    std::shared_ptr<EditorModel> editor;
    EditorView view;
    SidePanel* panel = nullptr;
};

// A top-level popover reports frameGeometry() in screen coordinates, while a child's geometry is
// relative to its parent, so the widget's origin is mapped to the screen first.
QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// In a window away from the screen's corner, each popover opens beside the
// control that opened it, inside the window where it fits and always inside
// the screen, and is never taller than the screen; so does the colour sheet.
TEST(SidePanelInEditorView, PopoversOpenBesideTheirControlsInsideTheWindowAndTheScreen)
{
    ViewFixture fixture(TargetMode::next320, QRect(60, 40, 720, 560));
    const QRect screen = fixture.view.screen()->availableGeometry();
    const QRect window = fixture.view.geometry();
    ASSERT_TRUE(screen.contains(window));

    QToolButton* brush = fixture.panel->brushButton();
    brush->click();
    settle();
    PopoverHost* brushes = fixture.panel->brushPopover();
    ASSERT_TRUE(brushes->isVisible());
    EXPECT_TRUE(screen.contains(brushes->frameGeometry()));
    // The popover belongs to the left of the button. QRect::right() is left + width - 1, so with
    // the button at x = 700 a frame 360 wide may start no further right than 341.
    EXPECT_LE(brushes->frameGeometry().right(), globalRect(brush).left());
    EXPECT_GE(brushes->frameGeometry().top(), window.top());
    fixture.view.state().setShowBrushes(false);

    fixture.editor->selectTool(PaintTool::text);
    settle();
    QToolButton* settings = nullptr;
    // The button is found by its caption, passing over hidden ones. If nothing matches, settings
    // stays null and the assertion stops the test before the click.
    for (QToolButton* button : fixture.view.findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("Text settings") && button->isVisible())
            settings = button;
    ASSERT_NE(settings, nullptr);
    settings->click();
    settle();
    PopoverHost* text = fixture.view.findChild<ToolOptionsGroup*>()->popover(ToolOption::textSettings);
    ASSERT_TRUE(text->isVisible());
    EXPECT_TRUE(window.contains(text->frameGeometry()))
        << text->frameGeometry().x() << "," << text->frameGeometry().y();
    EXPECT_GT(text->frameGeometry().top(), globalRect(settings).bottom());
    fixture.view.state().setShowText(false);

    // Taller than the screen would allow: it scrolls instead.
    fixture.panel->frontWell()->click();
    settle();
    SheetHost* colours = fixture.panel->colourSheet();
    ASSERT_TRUE(colours->isVisible());
    EXPECT_LE(colours->frameGeometry().height(), screen.height());
    fixture.view.state().setColourPopup(std::nullopt);

    PopoverHost tall(300, 5000, &fixture.view);
    auto* content = new QWidget;
    // The content alone demands 3000 pixels, so on a lower screen the host can pass only by
    // limiting its own height.
    content->setMinimumHeight(3000);
    tall.setContent(content);
    tall.showBeside(brush, PopoverHost::Placement::leading);
    EXPECT_TRUE(screen.contains(tall.frameGeometry()));
    EXPECT_LE(tall.frameGeometry().right(), globalRect(brush).left());
    tall.hide();
}

// In a document window on a 1280 × 720 screen (less its title bar and a
// desktop panel) and on a 1920 × 1080 one, every control of the side panel
// lies inside the window, none below the fold of the tool grid: the buttons
// give up height on the small screen and keep it on the large one.
TEST(SidePanelInWindow, EveryControlIsInsideTheWindow)
{
    struct Case {
        QSize window;
        int lowest; // button height
        int highest; // button height
    };
    // Both height limits are inclusive. At 1040 high they are both 44, which pins the height
    // exactly; at 640 the buttons may shrink, but not below 28.
    for (const Case& row :
        { Case { QSize(1280, 640), 28, 40 }, Case { QSize(1280, 720), 36, 44 }, Case { QSize(1920, 1040), 44, 44 } }) {
        auto artwork = std::make_unique<ArtworkDocument>(Project::fromParts(
            { ProjectPart { "Part", PixelDocument(TargetMode::spectrum), BrushModeSettings(), {}, {} } }, {})
                                                             .value());
        DocumentWindow window(std::move(artwork));
        window.show();
        settle();
        window.resize(row.window);
        settle();
        // A layout's minimum size can overrule resize(), so a window that could not shrink to the
        // row's size is caught here and not measured at the wrong size.
        ASSERT_EQ(window.size(), row.window);
        auto* panel = window.findChild<SidePanel*>();
        ASSERT_NE(panel, nullptr);
        auto* scroll = panel->findChild<QScrollArea*>(QStringLiteral("toolGrid"));
        ASSERT_NE(scroll, nullptr);
        // The viewport is the part of the grid seen without scrolling. A button scrolled out of it
        // still counts as visible to Qt, so its rectangle has to be compared with the viewport's.
        QWidget* fold = scroll->viewport();
        int shown = 0;
        for (const QToolButton* button : panel->findChildren<QToolButton*>()) {
            if (!button->isVisibleTo(&window))
                continue;
            ++shown;
            const QRect inWindow(button->mapTo(&window, QPoint()), button->size());
            EXPECT_TRUE(window.rect().contains(inWindow)) << button->objectName().toStdString();
            if (fold->isAncestorOf(button)) {
                EXPECT_TRUE(fold->rect().contains(QRect(button->mapTo(fold, QPoint()), button->size())))
                    << button->objectName().toStdString() << " at " << row.window.height();
            }
        }
        // The brush button, 16 tools, 6 view buttons, two wells and the swap button.
        EXPECT_EQ(shown, 26);
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        EXPECT_GE(panel->gridButtonHeight(), row.lowest) << row.window.height();
        EXPECT_LE(panel->gridButtonHeight(), row.highest) << row.window.height();
    }
}

TEST(SidePanelInEditorView, FitsTheColumnAndOpensThroughTheWindowsState)
{
    ViewFixture fixture;
    ASSERT_NE(fixture.panel, nullptr);
    EXPECT_EQ(fixture.view.sidePanel()->width(), EditorView::sidePanelWidth);
    // Inside the column's padding of 8 on each side.
    EXPECT_EQ(fixture.panel->width(), EditorView::sidePanelWidth - 16);
    for (PaintTool tool : toolOrder())
        EXPECT_LE(fixture.panel->toolButton(tool)->geometry().right(), fixture.panel->width()) << tool.rawValue();

    QToolButton* fill = fixture.panel->toolButton(PaintTool::fill);
    // The press alone opens the options, with no release sent. No settle() follows, so the popover
    // must show and hide as soon as the state changes.
    testing::sendMouse(fill, QEvent::MouseButtonPress, Qt::RightButton, fill->rect().center());
    EXPECT_EQ(fixture.view.state().toolOptions(), PaintTool::fill);
    EXPECT_TRUE(fixture.panel->toolPopover(PaintTool::fill)->isVisible());
    fixture.view.state().setToolOptions(std::nullopt);
    EXPECT_FALSE(fixture.panel->toolPopover(PaintTool::fill)->isVisible());
}

TEST(SidePanelInEditorView, DrawingHelpersSheetHoldsThePanel)
{
    ViewFixture fixture;
    fixture.editor->openDrawingHelpers();
    settle();
    auto* helpers = fixture.view.findChild<DrawingHelpersPanel*>();
    ASSERT_NE(helpers, nullptr);
    auto* sheet = fixture.view.findChild<SheetHost*>(QStringLiteral("drawingHelpersSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Cancel has to drop the draft on the model as well as hide the sheet.
    helpers->cancelButton()->click();
    settle();
    EXPECT_FALSE(fixture.editor->helpersDraft().has_value());
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace
} // namespace pixmoor
