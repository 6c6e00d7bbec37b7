/*
 * Checks what the canvas shows while something is provisional: displayDocument lays a floating
 * paste, text, a path, a replacement preview or pattern flips over the stored document and returns
 * the result as a separate document. The table rows put one such state on a model and build the
 * expected picture with the same drawing functions on a copy. The remaining tests cover cases in
 * which nothing is added, and the values the canvas asks for beside the picture: text bounds,
 * perspective and the airbrush centre.
 */
#include "EditorTestSupport.hpp"

#include "formats/patterns/Pattern.hpp"
#include "paint/BitmapText.hpp"
#include "paint/Selection.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// One provisional kind: how to put it on the model, and what the canvas should
// then show of the stored document.
struct DisplayCase {
    std::string name;
    TargetMode mode;
    // Gets the environment as well, because a paste needs something on the clipboard first.
    std::function<void(EditorModel&, const TestEnvironment&)> setUp;
    // Called after setUp with the same model, so it can use the text options and settings in force
    // instead of repeating them.
    std::function<PixelDocument(const EditorModel&)> expected;
};

class DisplayDocument : public ::testing::TestWithParam<DisplayCase> { };

TEST_P(DisplayDocument, ComposesWithoutTouchingTheStoredDocument)
{
    const DisplayCase& c = GetParam();
    TestEnvironment environment;
    PixelDocument document(c.mode);
    // One pixel that is not blank. Without it a blank replacement preview would equal the stored
    // document and the check that every row shows something would fail.
    document.frame().pixels.set(3, 1);
    auto model = makeModel(document, {}, environment);
    c.setUp(*model, environment);
    // Taken after setUp, so the comparisons below concern only what displayDocument does.
    const PixelDocument stored = model->document();
    const int64_t revision = model->revision();
    // Attached only now, so that the changes announced by setUp are not recorded and the list must
    // stay empty.
    FieldRecorder recorder(*model);

    const PixelDocument shown = model->displayDocument();
    EXPECT_EQ(shown, c.expected(*model));
    EXPECT_NE(shown, stored) << "every row shows something";
    EXPECT_EQ(model->document(), stored);
    // Stricter than equality: a model that drew into its own pixels and put them back would pass
    // the comparison but no longer share the storage.
    EXPECT_TRUE(model->document().frame().pixels.sharesStorageWith(stored.frame().pixels));
    EXPECT_EQ(model->revision(), revision);
    EXPECT_TRUE(recorder.fields.empty());
    EXPECT_EQ(model->displayDocument(), shown) << "the same on every read";
}

INSTANTIATE_TEST_SUITE_P(EditorDisplay, DisplayDocument,
    ::testing::Values(DisplayCase { "FloatingPaste", TargetMode::spectrum,
                          [](EditorModel& model, const TestEnvironment& environment) {
                              putOnClipboard(environment, inkSelection(TargetMode::spectrum));
                              // The corner already lies on the 8 by 8 cells, so snapping leaves it
                              // at (16, 8), the point used for the expected picture.
                              model.setSelection(PixelRegion { 16, 8, 8, 8 });
                              model.paste();
                          },
                          [](const EditorModel& model) {
                              PixelDocument expected = model.document();
                              paste(expected, inkSelection(TargetMode::spectrum), { 16, 8 });
                              return expected;
                          } },
        DisplayCase { "PendingText", TargetMode::next320,
            [](EditorModel& model, const TestEnvironment&) {
                model.setPendingText(PixelPoint { 20, 30 });
            },
            [](const EditorModel& model) {
                PixelDocument expected = model.document();
                text(expected, model.textOptions(), { 20, 30 }, model.effectiveSettings());
                return expected;
            } },
        DisplayCase { "OpenPathDraft", TargetMode::next320,
            [](EditorModel& model, const TestEnvironment&) {
                model.selectTool(PaintTool::polygon);
                model.beginGesture(0, 0, false);
                model.endGesture(false);
                model.beginGesture(40, 10, false);
                model.continueGesture(40, 20, false); // still drawing: shown all the same
            },
            [](const EditorModel& model) {
                PixelDocument expected = model.document();
                model.pathDraft()->render(expected, false, model.effectiveSettings(), model.fillOptions());
                return expected;
            } },
        DisplayCase { "ReplacementPreviewAlone", TargetMode::next320,
            [](EditorModel& model, const TestEnvironment&) {
                // Text is pending too, yet the expected picture is the bare preview: a replacement
                // preview hides the other drafts.
                model.setPendingText(PixelPoint { 20, 30 });
                model.setReplacementDraft(ColourReplacement());
                model.setReplacementPreview(PixelDocument::blank(TargetMode::next320, 320, 256, false));
            },
            [](const EditorModel&) { return PixelDocument::blank(TargetMode::next320, 320, 256, false); } },
        DisplayCase { "PatternFlipsAfterTheDrafts", TargetMode::tiles4,
            [](EditorModel& model, const TestEnvironment&) {
                // The flips are set before the text, but the expected picture draws the text first
                // and flips afterwards. The order of composing is fixed and does not follow the
                // order of the calls.
                model.setPatternPreview(PatternFlips { true, false, false });
                model.setPendingText(PixelPoint { 1, 0 });
            },
            [](const EditorModel& model) {
                PixelDocument expected = model.document();
                text(expected, model.textOptions(), { 1, 0 }, model.effectiveSettings());
                return previewingPatterns(expected, PatternFlips { true, false, false });
            } }),
    [](const auto& info) { return info.param.name; });

// The draft by itself changes nothing on the canvas; only a finished preview takes the place of
// the other drafts.
TEST(EditorDisplay, ReplacementDraftWithoutItsPreviewShowsTheDraftsAsUsual)
{
    auto model = makeModel(TargetMode::next320);
    model->setPendingText(PixelPoint { 20, 30 });
    const PixelDocument withText = model->displayDocument();
    model->setReplacementDraft(ColourReplacement());
    EXPECT_EQ(model->displayDocument(), withText);
}

// A stamp and a position are set, but there is no brush to draw with, so the stored document must
// come back unchanged.
TEST(EditorDisplay, StampWithoutAnActiveBrushComposesNothing)
{
    auto model = makeModel(TargetMode::next320);
    model->setPendingStamp(true);
    model->setPastePosition(PixelPoint { 10, 10 });
    EXPECT_EQ(model->displayDocument(), model->document());
}

// Two conditions are needed, a pattern document and at least one flip. The first model lacks the
// former, the second lacks the latter until the single flag is set.
TEST(EditorDisplay, PatternFlipsShowOnlyInPatternDocuments)
{
    auto next320 = makeModel(TargetMode::next320);
    next320->setPatternPreview(PatternFlips { true, true, false });
    EXPECT_FALSE(next320->showsPatternPreview());
    EXPECT_EQ(next320->displayDocument(), next320->document());

    auto sprites = makeModel(TargetMode::sprites8);
    EXPECT_FALSE(sprites->showsPatternPreview());
    sprites->setPatternPreview(PatternFlips { false, false, true });
    EXPECT_TRUE(sprites->showsPatternPreview());
}

TEST(EditorDisplay, TextBoundsEndAtTheRightEdge)
{
    auto model = makeModel(TargetMode::next320);
    EXPECT_FALSE(model->pendingTextBounds());
    model->setPendingText(PixelPoint { 310, 100 });
    // From x = 310 only 320 - 310 = 10 columns are left, so the width stops there however long the
    // text is.
    EXPECT_EQ(model->pendingTextBounds(), (PixelRegion { 310, 100, 10, 7 }));
}

TEST(EditorDisplay, PerspectiveIsOnWhileTheFillLaysAPerspectiveBrush)
{
    auto model = makeModel(TargetMode::next320);
    EXPECT_FALSE(model->effectivePerspective().enabled);
    FillSettings fill = model->fillOptions();
    fill.style = FillStyle::brushPerspective;
    model->setFillOptions(fill);
    EXPECT_TRUE(model->effectivePerspective().enabled);
    // The fill style turns perspective on in the effective value alone; the stored setting stays
    // off, so another style does not inherit it.
    EXPECT_FALSE(model->settings().perspective.enabled);

    PerspectiveSettings draft;
    draft.pitch = 30;
    model->setPerspectiveDraft(draft);
    EXPECT_EQ(model->effectivePerspective().pitch, 30) << "the open draft is the perspective in force";
}

// The centre follows the latest point of the stroke and is gone once the stroke ends. The pencil
// part makes the same press to show that the tool matters and not just a running gesture.
TEST(EditorDisplay, AirbrushCentreOnlyDuringAnAirbrushStroke)
{
    auto model = makeModel(TargetMode::next320);
    model->selectTool(PaintTool::airbrush);
    EXPECT_FALSE(model->airbrushCentre());
    model->beginGesture(30, 40, false);
    model->continueGesture(35, 41, false);
    EXPECT_EQ(model->airbrushCentre(), (PixelPoint { 35, 41 }));
    model->endGesture(false);
    EXPECT_FALSE(model->airbrushCentre());

    model->selectTool(PaintTool::pencil);
    model->beginGesture(30, 40, false);
    EXPECT_FALSE(model->airbrushCentre());
    model->endGesture(false);
}

} // namespace
