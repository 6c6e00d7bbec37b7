#include "app/SheetKeys.hpp"
#include "app/SheetPlacement.hpp"
#include "app/panels/BrushTransformPanel.hpp"
#include "app/panels/ColourReplacementPanel.hpp"
#include "app/shell/ActiveEditor.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/EditorCommandRules.hpp"
#include "app/shell/EditorCommands.hpp"
#include "app/shell/EditorView.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "editor/EditorTestSupport.hpp"
#include "app/AppTestSupport.hpp"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace pixmoor {
namespace {

using testing::ManualPreviewRunner;
using testing::TestEnvironment;

using pixmoor::support::settle;

// An editing window over a next320 canvas with some colour 7, its previews
// run by hand.
class PreviewSheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        PixelDocument document(TargetMode::next320);
        for (int64_t x = 0; x < 12; ++x)
            document = testing::withPixel(document, x, 0, 7);
        m_model = EditorModel::makeShared(
            document, BrushModeSettings(), true, std::nullopt, std::nullopt, m_environment.environment());
        PaintSettings settings = m_model->settings();
        settings.index = 7;
        m_model->setSettings(settings);
        m_view = std::make_unique<EditorView>(m_model);
        m_view->resize(1000, 700);
        m_view->show();
        settle();
    }

    // The model's `begin` (Replace Colours, Transform Brush) run, and the
    // sheet `which` once shown (null when none is).
    QDialog* openSheet(void (EditorModel::*begin)(), EditorView::Sheet which)
    {
        ((*m_model).*begin)();
        settle();
        return m_view->sheet(which);
    }
    QDialog* openReplacementSheet()
    {
        return openSheet(&EditorModel::beginColourReplacement, EditorView::Sheet::colourReplacement);
    }
    // Whether the sheet `which` has gone once the queued work has run.
    bool sheetGone(EditorView::Sheet which)
    {
        settle();
        return m_view->sheet(which) == nullptr;
    }

    void useBrush()
    {
        m_model->setSelection(PixelRegion { 0, 0, 4, 2 });
        m_model->pickUpBrush();
        m_model->setSelection(std::nullopt);
    }

    TestEnvironment m_environment;
    ManualPreviewRunner& m_runner = *m_environment.previews;
    std::shared_ptr<EditorModel> m_model;
    std::unique_ptr<EditorView> m_view;
};

TEST_F(PreviewSheets, ReplaceColoursOpensItsSheetAndAppliesThroughTheModel)
{
    EXPECT_TRUE(commandEnabled(MenuCommand::replaceColours, m_model.get()));
    QDialog* sheet = openReplacementSheet();
    ASSERT_NE(sheet, nullptr);
    auto* panel = sheet->findChild<ColourReplacementPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(commandEnabled(MenuCommand::applyPreview, m_model.get()));
    EXPECT_TRUE(commandEnabled(MenuCommand::cancelPreview, m_model.get()));
    m_runner.runAll();
    EXPECT_TRUE(commandEnabled(MenuCommand::applyPreview, m_model.get()));

    const PixelDocument before = m_model->document();
    QTest::mouseClick(panel->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(sheetGone(EditorView::Sheet::colourReplacement));
    EXPECT_NE(m_model->document(), before);
    m_model->undo();
    EXPECT_EQ(m_model->document(), before);
}

// The panels' Apply buttons are their sheets' default: Return applies.
TEST_F(PreviewSheets, ReturnAppliesTheReplacementAndHelpersSheets)
{
    QDialog* sheet = openReplacementSheet();
    ASSERT_NE(sheet, nullptr);
    m_runner.runAll();
    const PixelDocument before = m_model->document();
    testing::pressInSheet(*sheet, Qt::Key_Return);
    EXPECT_TRUE(sheetGone(EditorView::Sheet::colourReplacement));
    EXPECT_NE(m_model->document(), before);

    m_model->openDrawingHelpers();
    settle();
    sheet = m_view->findChild<QDialog*>(QStringLiteral("drawingHelpersSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    ASSERT_TRUE(m_model->helpersDraft());
    DrawingHelpers draft = *m_model->helpersDraft();
    draft.grid.showPixels = !draft.grid.showPixels;
    m_model->setHelpersDraft(draft);
    testing::pressInSheet(*sheet, Qt::Key_Return);
    settle();
    EXPECT_FALSE(m_model->helpersDraft());
    EXPECT_EQ(m_model->drawingHelpers(), draft);
}

TEST_F(PreviewSheets, DismissingTheReplacementSheetDropsTheDraftAndItsTask)
{
    QDialog* sheet = openReplacementSheet();
    ASSERT_NE(sheet, nullptr);
    const PixelDocument before = m_model->document();
    sheet->reject();
    EXPECT_TRUE(sheetGone(EditorView::Sheet::colourReplacement));
    EXPECT_FALSE(m_model->replacementDraft());
    EXPECT_FALSE(m_model->replacementSource());
    EXPECT_FALSE(m_model->replacementBusy());
    // The job stopped: its result never reaches the model.
    ASSERT_EQ(m_runner.jobs.size(), 1u);
    EXPECT_FALSE(m_runner.run(0));
    EXPECT_FALSE(m_model->replacementPreview());
    EXPECT_EQ(m_model->document(), before);
}

TEST_F(PreviewSheets, TransformBrushNeedsABrushAndItsSheetFollowsTheSource)
{
    EXPECT_FALSE(commandEnabled(MenuCommand::transformBrush, m_model.get()));
    useBrush();
    ASSERT_TRUE(m_model->activeCustomBrush());
    EXPECT_TRUE(commandEnabled(MenuCommand::transformBrush, m_model.get()));
    m_model->selectTool(PaintTool::pencil);
    m_model->beginGesture(100, 100, false);
    ASSERT_TRUE(m_model->gestureInProgress());
    EXPECT_FALSE(commandEnabled(MenuCommand::transformBrush, m_model.get()));
    EXPECT_FALSE(commandEnabled(MenuCommand::replaceColours, m_model.get()));
    m_model->endGesture(true);

    QDialog* sheet = openSheet(&EditorModel::beginBrushGeometry, EditorView::Sheet::brushGeometry);
    ASSERT_NE(sheet, nullptr);
    auto* panel = sheet->findChild<BrushTransformPanel*>();
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(sheetGone(EditorView::Sheet::brushGeometry));

    // Closed by other means (Escape), the transform is cancelled and its task stopped.
    sheet = openSheet(&EditorModel::beginBrushGeometry, EditorView::Sheet::brushGeometry);
    panel = sheet->findChild<BrushTransformPanel*>();
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->doubleButton(), Qt::LeftButton);
    ASSERT_EQ(m_runner.pending(), 1u);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheetGone(EditorView::Sheet::brushGeometry));
    EXPECT_FALSE(m_model->brushGeometrySource());
    EXPECT_FALSE(m_model->brushGeometryBusy());
    EXPECT_FALSE(m_runner.run(m_runner.jobs.size() - 1));
    EXPECT_EQ(m_model->brushes().size(), 1u);
}

// A button clicked in a sheet takes the focus but never the sheet's Return:
// after "2× size", Return applies the doubled brush and closes the sheet.
TEST_F(PreviewSheets, ReturnAfterAClickedButtonStillApplies)
{
    useBrush();
    QDialog* sheet = openSheet(&EditorModel::beginBrushGeometry, EditorView::Sheet::brushGeometry);
    ASSERT_NE(sheet, nullptr);
    auto* panel = sheet->findChild<BrushTransformPanel*>();
    ASSERT_NE(panel, nullptr);
    // The window system gives the focus of a click to the button.
    panel->doubleButton()->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(panel->doubleButton(), Qt::LeftButton);
    ASSERT_EQ(sheet->focusWidget(), panel->doubleButton());
    EXPECT_EQ(m_model->brushGeometrySettings().width, 8);
    EXPECT_EQ(m_model->brushGeometrySettings().height, 4);
    m_runner.runAll();
    testing::pressInSheet(*sheet, Qt::Key_Return);
    EXPECT_TRUE(sheetGone(EditorView::Sheet::brushGeometry));
    ASSERT_EQ(m_model->brushes().size(), 2u);
    EXPECT_EQ(m_model->brushes().back().brush.width, 8);
    EXPECT_EQ(m_model->brushes().back().brush.height, 4);
}

// Each sheet has one title: its window's is the one shown inside it.
TEST_F(PreviewSheets, EachSheetShowsOneTitle)
{
    useBrush();
    struct Case {
        std::function<void(EditorModel&)> open;
        std::function<void(EditorModel&)> close;
        const char* objectName;
        const char* title;
        const char* menuText; // the menu item's, seen nowhere in the sheet
    };
    for (const Case& row : {
             Case { &EditorModel::beginBrushGeometry, &EditorModel::cancelBrushGeometry, "Brush transform sheet",
                 "Transform brush", "Transform Brush" },
             Case { &EditorModel::beginColourReplacement, &EditorModel::cancel, "Colour replacement sheet",
                 "Replace colours", "Replace Colours" },
             Case { &EditorModel::openDrawingHelpers, &EditorModel::cancel, "drawingHelpersSheet", "Drawing helpers",
                 "Drawing Helpers" },
             Case { &EditorModel::openPerspectiveSettings, &EditorModel::cancel, "Perspective sheet", "Perspective",
                 "Perspective Settings" },
         }) {
        row.open(*m_model);
        settle();
        QPointer<QDialog> sheet = m_view->findChild<QDialog*>(QString::fromLatin1(row.objectName));
        ASSERT_NE(sheet, nullptr) << row.title;
        ASSERT_TRUE(sheet->isVisible()) << row.title;
        EXPECT_EQ(sheet->windowTitle(), QString::fromLatin1(row.title));
        EXPECT_TRUE(testing::placedOverItsWindow(*sheet)) << row.title;
        QStringList labels;
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            if (label->isVisible())
                labels << label->text();
        EXPECT_EQ(labels.count(QString::fromLatin1(row.title)), 1) << labels.join(u'|').toStdString();
        EXPECT_FALSE(labels.contains(QString::fromLatin1(row.menuText))) << row.menuText;
        row.close(*m_model);
        settle();
        EXPECT_TRUE(!sheet || !sheet->isVisible()) << row.title;
    }
}

// The Perspective sheet is page-sized from the frame it first shows in, on
// its first opening as on later ones: a size given only after showing could
// reach the window system too late and leave it at its content's small size.
TEST_F(PreviewSheets, PerspectiveSheetShowsAtItsPageSizeFromItsFirstFrame)
{
    // The size each Perspective sheet has as it shows.
    struct ShownSizes : QObject {
        std::vector<QSize> sizes;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Perspective sheet"))
                sizes.push_back(static_cast<QWidget*>(watched)->size());
            return false;
        }
    } shown;
    QApplication::instance()->installEventFilter(&shown);
    useBrush();
    std::vector<QSize> settled;
    for (int opening = 0; opening < 2; ++opening) {
        m_model->openPerspectiveSettings();
        settle();
        // The sheet of the first opening may still wait to be deleted.
        const QDialog* sheet = nullptr;
        for (const QDialog* found : m_view->findChildren<QDialog*>(QStringLiteral("Perspective sheet")))
            if (found->isVisible())
                sheet = found;
        ASSERT_NE(sheet, nullptr) << opening;
        settled.push_back(sheet->size());
        m_model->cancel();
        settle();
    }
    QApplication::instance()->removeEventFilter(&shown);
    ASSERT_EQ(shown.sizes.size(), 2u);
    EXPECT_EQ(shown.sizes, settled);
    EXPECT_EQ(settled[0], settled[1]);
    EXPECT_GE(settled[0].width(), 560);
    EXPECT_GE(settled[0].height(), 480);
}

// The preview sheets open centred over their window, inside the screen, and
// stay there at their first size while their preview is made and when it
// comes.
TEST_F(PreviewSheets, PreviewSheetsStayWhereTheyOpenWhenThePreviewComes)
{
    useBrush();
    for (const auto& [begin, which] : { std::pair { &EditorModel::beginColourReplacement, EditorView::Sheet::colourReplacement },
             std::pair { &EditorModel::beginBrushGeometry, EditorView::Sheet::brushGeometry } }) {
        QDialog* sheet = openSheet(begin, which);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(testing::placedOverItsWindow(*sheet)) << sheet->objectName().toStdString();
        const QRect opened = sheet->frameGeometry();
        m_runner.runAll();
        settle();
        EXPECT_EQ(sheet->frameGeometry(), opened) << sheet->objectName().toStdString();
        QTest::keyClick(sheet, Qt::Key_Escape);
        ASSERT_TRUE(sheetGone(which));
    }
}

// The menu items of a real window open the sheets over that window.
TEST(PreviewSheetMenus, ReplaceColoursAndTransformBrushOpenTheirSheets)
{
    auto artwork = std::make_unique<ArtworkDocument>(Project::fromParts(
        { ProjectPart { "Part", PixelDocument(TargetMode::next320), BrushModeSettings(), {}, {} } }, {})
                                                         .value());
    DocumentWindow window(std::move(artwork));
    window.show();
    settle();
    EditorModel& editor = *window.projectWindow().focusedEditor();
    auto item = [&](MenuCommand command) {
        window.commands().refresh();
        return window.commands().action(command);
    };
    // Chooses the menu item and finds the sheet `name` it shows.
    auto sheetFrom = [&](MenuCommand command, const QString& name) {
        item(command)->trigger();
        settle();
        return window.findChild<QDialog*>(name);
    };

    ASSERT_TRUE(item(MenuCommand::replaceColours)->isEnabled());
    EXPECT_EQ(item(MenuCommand::replaceColours)->text(), QStringLiteral("Replace Colours…"));
    auto* replacement = sheetFrom(MenuCommand::replaceColours, QStringLiteral("Colour replacement sheet"));
    EXPECT_TRUE(editor.replacementDraft());
    ASSERT_NE(replacement, nullptr);
    // Titled as the sheet is inside, not after the program.
    EXPECT_EQ(replacement->windowTitle(), QStringLiteral("Replace colours"));
    ASSERT_NE(replacement->findChild<ColourReplacementPanel*>(), nullptr);
    replacement->reject();
    settle();
    EXPECT_FALSE(editor.replacementDraft());

    EXPECT_FALSE(item(MenuCommand::transformBrush)->isEnabled());
    editor.setSelection(PixelRegion { 0, 0, 4, 4 });
    editor.pickUpBrush();
    ASSERT_TRUE(item(MenuCommand::transformBrush)->isEnabled());
    auto* transform = sheetFrom(MenuCommand::transformBrush, QStringLiteral("Brush transform sheet"));
    EXPECT_TRUE(editor.brushGeometrySource());
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->windowTitle(), QStringLiteral("Transform brush"));
    auto* panel = transform->findChild<BrushTransformPanel*>();
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(editor.brushGeometrySource());
    ActiveEditor::shared().setEditor(nullptr);
}

} // namespace
} // namespace pixmoor
