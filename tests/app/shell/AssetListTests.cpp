/*
 * Drives the asset list against a real EditorModel and reads the outcome back from both sides: the
 * document the model holds and the widgets the list shows. The fixture builds a fresh editor with
 * a list over it for each test. The tests then click the list's own buttons and compare asset
 * counts, names, undo steps and drawn pixels straight afterwards, without running the event loop.
 * Two further groups need no list: a table of size steps per mode, and the thumbnail cache, whose
 * render counter tells a cached picture from a redrawn one.
 */
#include "app/controls/PopoverHost.hpp"
#include "app/controls/Stepper.hpp"
#include "app/shell/AssetList.hpp"
#include "app/shell/ShellTestSupport.hpp"
#include "editor/EditorModel.hpp"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace pixmoor {
namespace {

// The helpers work on whatever make() built last, so a test that calls make() again must fetch
// rows, buttons and document references afresh.
class AssetListTest : public ::testing::Test {
protected:
    void SetUp() override { make(PixelDocument(TargetMode::spectrum)); }
    void make(const PixelDocument& document)
    {
        // The list was given a reference to the current editor, so it has to go before the next
        // line replaces that editor. The other order would leave a live widget pointing at a
        // destroyed model.
        m_list.reset();
        m_editor = std::make_unique<EditorModel>(document, BrushModeSettings(), false);
        m_list = std::make_unique<AssetList>(*m_editor);
        m_list->resize(220, 500);
        m_list->show();
    }
    void click(AssetAction action) { m_list->actionButton(action)->click(); }
    size_t undoSteps() const { return m_editor->undoStack().size(); }
    const PixelDocument& document() const { return m_editor->document(); }

    std::unique_ptr<EditorModel> m_editor;
    // Declared after m_editor so that it is destroyed first: members are torn down in reverse
    // order, and the list refers to the editor.
    std::unique_ptr<AssetList> m_list;
};

TEST_F(AssetListTest, AddDuplicateAndDeleteAreEachOneUndoStep)
{
    struct Step {
        AssetAction action;
        size_t assets;
    };
    // The counts build on each other from the single asset of a new document: add gives 2,
    // duplicating gives 3, removing one gives 2 again. Reordering the steps means recomputing the
    // counts.
    const Step steps[] = { { AssetAction::add, 2 }, { AssetAction::duplicate, 3 }, { AssetAction::remove, 2 } };
    size_t expectedSteps = undoSteps();
    for (const Step& step : steps) {
        click(step.action);
        ++expectedSteps;
        EXPECT_EQ(document().assets.size(), step.assets) << assetActionTitle(step.action).toStdString();
        EXPECT_EQ(undoSteps(), expectedSteps) << assetActionTitle(step.action).toStdString();
        // Read right after the click with no event processing in between, so the list has to
        // rebuild its rows synchronously.
        EXPECT_EQ(m_list->rowCount(), int64_t(step.assets));
    }
    // Takes back only the last step, the removal, so the count goes from 2 to 3 and the list must
    // follow a change that did not come from its own buttons.
    m_editor->undo();
    EXPECT_EQ(document().assets.size(), 3u);
    EXPECT_EQ(m_list->rowCount(), 3);
}

TEST_F(AssetListTest, ButtonsFollowPositionAndPlayback)
{
    auto enabled = [this](AssetAction action) { return m_list->actionButton(action)->isEnabled(); };
    // One asset: nothing to delete or move.
    EXPECT_FALSE(enabled(AssetAction::remove));
    EXPECT_FALSE(enabled(AssetAction::moveUp));
    EXPECT_FALSE(enabled(AssetAction::moveDown));
    EXPECT_TRUE(enabled(AssetAction::add) && enabled(AssetAction::duplicate) && enabled(AssetAction::rename)
        && enabled(AssetAction::resize));

    click(AssetAction::add);
    click(AssetAction::add);
    // Two additions make three assets, so row 1 is the middle one and the only place from which
    // both moves are possible.
    m_list->row(1)->click();
    EXPECT_EQ(document().currentAsset, 1);
    EXPECT_TRUE(m_list->row(1)->isChecked());
    EXPECT_TRUE(enabled(AssetAction::moveUp) && enabled(AssetAction::moveDown));
    // The selection travels with the moved asset: the current index goes from 1 to 0, and at the
    // top there is nowhere further up to go.
    click(AssetAction::moveUp);
    EXPECT_EQ(document().currentAsset, 0);
    EXPECT_FALSE(enabled(AssetAction::moveUp));

    // During playback every button and every other row is disabled.
    m_editor->setIsPlaying(true);
    for (AssetAction action : assetActions)
        EXPECT_FALSE(enabled(action)) << assetActionTitle(action).toStdString();
    EXPECT_TRUE(m_list->row(0)->isEnabled());
    EXPECT_FALSE(m_list->row(1)->isEnabled());
    m_editor->setIsPlaying(false);
}

TEST_F(AssetListTest, RowsNameAndDescribeTheirAssets)
{
    EXPECT_EQ(m_list->row(0)->objectName(), QStringLiteral("Asset 1"));
    EXPECT_EQ(m_list->row(0)->accessibleName(), QString::fromStdString(document().asset().name));
    EXPECT_TRUE(m_list->row(0)->text().endsWith(QStringLiteral("256 × 192 · 1 frame")));
    // This asset never enters the document; the caption is computed from the value alone. Three
    // frames check the plural, where the row above checked the singular "1 frame".
    Asset asset = Asset::blank("Sprite", TargetMode::sprites8, 16, 16, false);
    asset.frames.resize(3, asset.frames.front());
    EXPECT_EQ(assetCaption(asset), QStringLiteral("16 × 16 · 3 frames"));
}

TEST_F(AssetListTest, RowTitlesAreLightOnTheDarkList)
{
    click(AssetAction::add);
    // QColor lightness runs from 0 to 255. The limits below are offsets from the list's own
    // ground, so a slightly different dark shade does not break the test.
    const int ground = m_list->palette().color(QPalette::Window).lightness();
    // The titles of the current row (on its selection tint) and of another,
    // as the list draws them: right of the thumbnail, on the list's ground.
    for (int64_t index : { 0, 1 }) {
        // Object names count from one while rows count from zero, so index 0 looks for "Asset 1".
        QToolButton* row = m_list->findChild<QToolButton*>(QStringLiteral("Asset %1").arg(index + 1));
        ASSERT_NE(row, nullptr);
        QRect titles(row->mapTo(m_list.get(), QPoint(0, 0)), row->size());
        // setLeft() moves the left edge alone and so narrows the rectangle. With the icon and a 12
        // pixel gap cut off, a bright thumbnail cannot pass for a light title.
        titles.setLeft(titles.left() + row->iconSize().width() + 12);
        // One pixel near the top right corner, beside the text, has to stay close to the ground.
        // Without it the check below would also pass on a row drawn light all over.
        EXPECT_LT(QColor(m_list->grab(titles).toImage().pixel(titles.width() - 2, 1)).lightness(), ground + 60);
        EXPECT_GT(testing::lightestPixel(*m_list, titles), ground + 150) << index;
    }
    for (AssetAction action : { AssetAction::add, AssetAction::rename })
        EXPECT_GT(testing::lightestPixel(*m_list->actionButton(action)), ground + 150);
}

TEST_F(AssetListTest, RenameAlertKeepsOrChangesTheName)
{
    const std::string before = document().asset().name;
    click(AssetAction::rename);
    // The click has returned while the alert is still open, which is what lets the test fill in
    // the field and press the buttons itself.
    QDialog* alert = m_list->renameAlert();
    ASSERT_NE(alert, nullptr);
    auto* field = alert->findChild<QLineEdit*>(QStringLiteral("Asset name"));
    EXPECT_EQ(field->text().toStdString(), before);
    field->setText(QStringLiteral("Ignored"));
    alert->findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(document().asset().name, before);

    click(AssetAction::rename);
    // Fetched again for the second round, since the pointer from the cancelled alert may no longer
    // be valid.
    alert = m_list->renameAlert();
    ASSERT_NE(alert, nullptr);
    alert->findChild<QLineEdit*>(QStringLiteral("Asset name"))->setText(QStringLiteral("Title screen"));
    alert->findChild<QPushButton*>(QStringLiteral("Rename"))->click();
    EXPECT_EQ(document().asset().name, "Title screen");
    EXPECT_EQ(m_list->row(0)->accessibleName(), QStringLiteral("Title screen"));
}

TEST_F(AssetListTest, ResizeStepsByTheModesStepAndClosesOnApply)
{
    click(AssetAction::resize);
    AssetSize* size = m_list->assetSize();
    EXPECT_TRUE(m_list->resizePopover()->isVisible());
    // Nothing to apply yet: the steppers still show the document's own size. One step on the
    // height, 192 - 8 = 184, is enough to enable the button.
    EXPECT_FALSE(size->resizeButton()->isEnabled());
    EXPECT_EQ(size->widthStepper()->text(), QStringLiteral("256 wide"));
    size->heightStepper()->decrementButton()->click();
    EXPECT_EQ(size->heightStepper()->text(), QStringLiteral("184 high"));
    EXPECT_TRUE(size->resizeButton()->isEnabled());
    // Counted after the stepper click, so the single extra step below belongs to the apply button
    // alone.
    const size_t steps = undoSteps();
    size->resizeButton()->click();
    EXPECT_EQ(document().height(), 184);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_FALSE(m_list->resizePopover()->isVisible());
}

// One table row: the steps expected for a mode along the width and along the height. They are kept
// apart because assetSizeSteps() is asked for each direction by its bool, true for across and
// false for down.
struct StepCase {
    TargetMode mode;
    SizeSteps across;
    SizeSteps down;
};

class AssetSizeSteps : public ::testing::TestWithParam<StepCase> { };

TEST_P(AssetSizeSteps, StepsFollowTheMode)
{
    EXPECT_EQ(assetSizeSteps(GetParam().mode, true), GetParam().across);
    EXPECT_EQ(assetSizeSteps(GetParam().mode, false), GetParam().down);
}

INSTANTIATE_TEST_SUITE_P(AssetList, AssetSizeSteps,
    ::testing::Values(StepCase { TargetMode::spectrum, { 8, 8, 4096 }, { 8, 8, 4096 } },
        StepCase { TargetMode::sprites8, { 16, 16, 4096 }, { 16, 16, 4096 } },
        StepCase { TargetMode::next320, { 1, 1, 4096 }, { 1, 1, 4096 } }));

TEST(AssetThumbnailCache, RedrawsOnlyTheAssetWhoseFrameChanged)
{
    EditorModel editor(PixelDocument(TargetMode::nextLayer2), BrushModeSettings(), false);
    editor.addAsset();
    AssetThumbnails thumbnails;
    // Each asset's first request has to draw, which makes two renders. The same two requests are
    // repeated below and must leave the counter at 2.
    const QPixmap first = thumbnails.thumbnail(editor.document(), 0);
    thumbnails.thumbnail(editor.document(), 1);
    EXPECT_EQ(thumbnails.renders(), 2);
    EXPECT_EQ(first.size(), QSize(40, 40));
    thumbnails.thumbnail(editor.document(), 0);
    thumbnails.thumbnail(editor.document(), 1);
    EXPECT_EQ(thumbnails.renders(), 2);

    // Painting the current asset (the second) changes only its frame's buffer.
    editor.setTool(PaintTool::pencil);
    // Beginning and ending the gesture at one point completes a pencil stroke. Asset 0 is asked
    // for first afterwards, to show that its cached picture survives a change elsewhere; only
    // asset 1 brings the counter to 3.
    editor.beginGesture(3, 3, false);
    editor.endGesture(false);
    thumbnails.thumbnail(editor.document(), 0);
    EXPECT_EQ(thumbnails.renders(), 2);
    thumbnails.thumbnail(editor.document(), 1);
    EXPECT_EQ(thumbnails.renders(), 3);
}

TEST(AssetThumbnailCache, HalfWidthCanvasIsShownSqueezed)
{
    // Each picture comes from a cache of its own, so the second call cannot be answered with the
    // first one's drawing.
    auto picture = [](bool halfWidth) {
        const PixelDocument document = PixelDocument::blank(TargetMode::next640, 640, 256, halfWidth);
        AssetThumbnails thumbnails;
        return thumbnails.thumbnail(document, 0).toImage();
    };
    // The picture is centred on a translucent box: its edge shows where it ends.
    const QImage squeezed = picture(true);
    // The box is 40 pixels high. A picture 32 high leaves (40 - 32) / 2 = 4 rows above it, so row
    // 5 is inside it; one 16 high leaves 12, so row 5 still shows the box, just like row 0. Column
    // 20 is the middle, clear of the side edges.
    const QImage full = picture(false);
    // 640 wide at half width is shown 320 wide: 40 × 32; at full width 40 × 16.
    EXPECT_NE(squeezed.pixelColor(20, 5), squeezed.pixelColor(20, 0)) << "the squeezed picture reaches row 5";
    EXPECT_EQ(full.pixelColor(20, 5), full.pixelColor(20, 0)) << "the full-width picture starts at row 12";
}

} // namespace
} // namespace pixmoor
