#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/DrawingHelpersPanel.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/controls/SidePanel.hpp"
#include "app/shell/EditorView.hpp"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

void settle()
{
    for (int round = 0; round < 5; ++round)
        QApplication::processEvents();
}

struct ViewFixture {
    ViewFixture()
        : editor(EditorModel::makeShared(PixelDocument(TargetMode::spectrum), BrushModeSettings(), false))
        , view(editor)
    {
        view.resize(1000, 700);
        view.show();
        settle();
        panel = view.sidePanel()->findChild<SidePanel*>();
    }

    std::shared_ptr<EditorModel> editor;
    EditorView view;
    SidePanel* panel = nullptr;
};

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
    helpers->cancelButton()->click();
    settle();
    EXPECT_FALSE(fixture.editor->helpersDraft().has_value());
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace
} // namespace pixmoor
