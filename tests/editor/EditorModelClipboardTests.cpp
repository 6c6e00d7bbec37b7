/*
 * Checks how a selection travels from one editor model through the clipboard into another, and
 * what each step refuses. Copy and cut turn the selected region into compact JSON, paste reads it
 * back as a floating placement, and confirm writes that into the document as one undo step. The
 * tests share a TestEnvironment whose clipboard keeps its items and counts writes, so one model
 * can read what another wrote. Expected pixels come from the free functions copyRegion and paste,
 * applied to plain documents beside the model. The size tests hold the copy limit, the advice in
 * the refusal messages and the estimate made before copying against each other.
 */
#include "EditorTestSupport.hpp"

#include "document/Json.hpp"
#include "paint/Selection.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// The key under which the test clipboard keeps its bytes; its items are looked up by std::string,
// hence the conversions further down.
constexpr std::string_view clipboardType = EditorModel::selectionClipboardType;

// A document whose pixels (and, in the attribute modes, cells) are all different
// enough that a misplaced copy or paste shows.
PixelDocument patterned(PixelDocument document)
{
    // Attribute modes store only 0 or 1 in a pixel, the colours being in the cells, so the pattern
    // is taken modulo 2 there and modulo at most 16 elsewhere.
    const TargetMode mode = document.mode();
    const int64_t values = mode.usesAttributes() ? 2 : std::min<int64_t>(mode.colourCount(), 16);
    auto pixels = document.frame().pixels.mutableSpan();
    // The term i / 5 moves the pattern on by one every five pixels, which breaks the plain repeat
    // of i * 7. With two values the pixels start 1, 0, 1, 0, 1 and then 1 again at i = 5, where
    // simple alternation would give 0.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 7 + i / 5 + 3) % size_t(values));
    auto cells = document.frame().attributes.mutableSpan();
    // 13 and 16 have no common factor, so sixteen cells in a row all differ: 1, 14, 11, 8 and so
    // on. In the modes without attributes the span is empty and the loop does nothing.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = uint8_t((i * 13 + 1) % 16);
    return document;
}

PixelDocument patterned(TargetMode mode)
{
    return patterned(PixelDocument(mode));
}

// Writes the JSON straight from the selection, without a model and so without its size check.
std::string selectionJson(const PixelSelection& selection)
{
    return nlohmann::json(selection).dump();
}

// A small valid selection of the mode.
PixelSelection smallSelection(TargetMode mode)
{
    // The region starts at the origin and is cut to the document, so that small screens work too.
    // The result of copyRegion is dereferenced unchecked: a mode that refused this region would
    // break every test that uses the helper. For next320 it yields 8 by 8, that is 64 pixels.
    const PixelDocument source = patterned(mode);
    const PixelRegion region { 0, 0, std::min<int64_t>(8, source.width()), std::min<int64_t>(8, source.height()) };
    return *copyRegion(source, region);
}

class ClipboardRoundTrip : public ::testing::TestWithParam<TargetMode> { };

// Runs for every mode. The source model copies, a second model of the same mode pastes from the
// shared environment, and the document is compared before confirm, after it and after undo.
TEST_P(ClipboardRoundTrip, CopiedSelectionPastesAndCommitsAsOneStep)
{
    const TargetMode mode = GetParam();
    TestEnvironment environment;
    auto source = makeModel(patterned(mode), {}, environment);
    // Starting at the origin with 16 by 8 pixels keeps the region on whole attribute cells,
    // without which the ULA modes would not copy it.
    const PixelRegion region { 0, 0, std::min<int64_t>(16, source->document().width()),
        std::min<int64_t>(8, source->document().height()) };
    source->setSelection(region);
    source->copySelection();
    const auto expected = copyRegion(source->document(), region);
    ASSERT_TRUE(expected);
    // Exactly one item: a copy offers the selection under its own type and under no other.
    ASSERT_EQ(environment.clipboard->items.size(), 1u);
    const QByteArray bytes = environment.clipboard->items.at(std::string(clipboardType));
    EXPECT_FALSE(bytes.contains('\n')) << "compact JSON";
    EXPECT_EQ(
        decodeJson<PixelSelection>(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()))),
        *expected);
    // Copying leaves the document alone, so there must be nothing to undo.
    EXPECT_TRUE(source->undoStack().empty());

    auto target = makeModel(PixelDocument(mode), {}, environment);
    const PixelDocument blank = target->document();
    target->paste();
    // ASSERT rather than EXPECT, because the position, the selection and the commit below mean
    // nothing without the floating paste.
    ASSERT_EQ(target->pendingPaste(), *expected);
    EXPECT_EQ(target->pastePosition(), (PixelPoint { 0, 0 }));
    EXPECT_EQ(target->selection(), region);
    EXPECT_EQ(target->document(), blank) << "a floating paste is not in the document";
    EXPECT_TRUE(target->canCommitPlacement());

    target->confirm();
    // The expected document is built with the free paste function on the blank copy, so the
    // model's commit is measured against the plain operation.
    PixelDocument pasted = blank;
    ASSERT_TRUE(paste(pasted, *expected, { 0, 0 }));
    EXPECT_EQ(target->document(), pasted);
    EXPECT_FALSE(target->hasFloatingPlacement());
    EXPECT_EQ(target->selection(), region) << "the selection outlines where the paste landed";
    EXPECT_EQ(target->undoStack().size(), 1u);
    target->undo();
    EXPECT_EQ(target->document(), blank);
}

// The generator covers allCases, so a mode added there is tested without a change here. The raw
// value becomes part of the test name and must therefore be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EditorClipboard, ClipboardRoundTrip, ::testing::ValuesIn(TargetMode::allCases()),
    [](const auto& info) { return std::string(info.param.rawValue()); });

// A gesture through the four corners of a square leaves a freeform selection. canCopySelection
// still answers true for it, so the refusal has to come from copySelection and cutSelection
// themselves; neither writes, changes the document or drops the selection.
TEST(EditorClipboard, FreeformSelectionIsNeitherCopiedNorCut)
{
    TestEnvironment environment;
    auto model = makeModel(patterned(TargetMode::next320), {}, environment);
    model->setPickupShape(BrushPickupShape::freeform);
    model->beginGesture(5, 5, false);
    for (PixelPoint p : { PixelPoint { 9, 5 }, PixelPoint { 9, 9 }, PixelPoint { 5, 9 } })
        model->continueGesture(p.x, p.y, false);
    model->endGesture(false);
    ASSERT_TRUE(model->canCopySelection());
    const PixelDocument before = model->document();
    model->copySelection();
    model->cutSelection();
    EXPECT_EQ(environment.clipboard->writes, 0);
    EXPECT_EQ(model->document(), before);
    EXPECT_TRUE(model->selection());
}

TEST(EditorClipboard, SpectrumRegionOffTheCellsIsNotCopied)
{
    TestEnvironment environment;
    auto model = makeModel(patterned(TargetMode::spectrum), {}, environment);
    // The region runs from x = 3 to 10 and so covers parts of two cells that are 8 pixels wide. An
    // attribute belongs to a whole cell, which leaves no exact set of cells to copy.
    model->setSelection(PixelRegion { 3, 0, 8, 8 });
    model->copySelection();
    EXPECT_EQ(environment.clipboard->writes, 0);
}

// Takes one obstacle at a time: no selection, then pending text, then an open path. Each is tried
// with a selection in place except the first, so that the answer has one cause.
TEST(EditorClipboard, CopyNeedsASelectionAndNothingProvisional)
{
    auto model = makeModel(TargetMode::next320);
    EXPECT_FALSE(model->canCopySelection());
    model->setSelection(PixelRegion { 0, 0, 4, 4 });
    EXPECT_TRUE(model->canCopySelection());
    model->setPendingText(PixelPoint { 1, 1 });
    EXPECT_FALSE(model->canCopySelection());
    model->discardPendingText();
    model->selectTool(PaintTool::polygon);
    // A press and release at one point leaves the polygon open with its first point placed.
    model->beginGesture(1, 1, false);
    model->endGesture(false);
    // The selection is set again so that the false below is due to the draft and not to a missing
    // selection.
    model->setSelection(PixelRegion { 0, 0, 4, 4 });
    EXPECT_FALSE(model->canCopySelection()) << "an open path draft";
}

TEST(EditorClipboard, CutClearsTheUlaPixelsToPaperAndKeepsTheCells)
{
    TestEnvironment environment;
    auto model = makeModel(patterned(TargetMode::spectrum), {}, environment);
    const PixelDocument before = model->document();
    // Two whole cells side by side, x from 8 to 23 and y from 8 to 15.
    const PixelRegion region { 8, 8, 16, 8 };
    model->setSelection(region);
    model->cutSelection();
    EXPECT_EQ(environment.clipboard->writes, 1);
    EXPECT_FALSE(model->selection());
    EXPECT_EQ(model->document().attributes(), before.attributes());
    // Goes over the whole screen and not just the region, so a cut that cleared one pixel too many
    // fails as well. ASSERT stops at the first wrong pixel instead of reporting thousands.
    for (int64_t y = 0; y < before.height(); ++y)
        for (int64_t x = 0; x < before.width(); ++x) {
            const size_t i = size_t(y * before.width() + x);
            const bool inside = region.contains({ x, y });
            ASSERT_EQ(model->document().pixels()[i], inside ? 0 : before.pixels()[i]) << x << "," << y;
        }
    ASSERT_EQ(model->undoStack().size(), 1u);
    model->undo();
    EXPECT_EQ(model->document(), before);
}

// The pixels are already 0, so clearing them changes nothing, and a step in the history would be
// an undo without visible effect. The selection goes all the same, as after any cut that was
// carried out.
TEST(EditorClipboard, CutOfBlankPixelsRecordsNoStepButClearsTheSelection)
{
    auto model = makeModel(TargetMode::next320);
    model->setSelection(PixelRegion { 0, 0, 8, 8 });
    model->cutSelection();
    EXPECT_TRUE(model->undoStack().empty());
    EXPECT_FALSE(model->selection());
}

TEST(EditorClipboard, CutIsRefusedWhileFramesPlay)
{
    TestEnvironment environment;
    auto model = makeModel(patterned(TargetMode::next320), {}, environment);
    model->setSelection(PixelRegion { 0, 0, 8, 8 });
    model->setIsPlaying(true);
    // Taken after playback starts, so only a change made by the cut itself can show in the
    // comparison.
    const PixelDocument before = model->document();
    model->cutSelection();
    EXPECT_EQ(model->document(), before);
    EXPECT_EQ(environment.clipboard->writes, 0);
    model->copySelection();
    EXPECT_EQ(environment.clipboard->writes, 1) << "copy does not ask for playback";
}

TEST(EditorClipboard, SelectionTooLargeToPasteBackIsRefusedAtCopyWithAMessage)
{
    // 1024 × 1024 bytes of 200 take four bytes each in the JSON: about 4 MB.
    TestEnvironment environment;
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 1024, 1024, false);
    document.frame().pixels.assign(size_t(1024 * 1024), 200);
    auto model = makeModel(document, {}, environment);
    // A marker already on the clipboard: if the refused copy wrote anything, or emptied the
    // clipboard first, the marker would be gone.
    putOnClipboard(environment, "earlier");
    model->selectAll();
    model->copySelection();
    EXPECT_EQ(environment.clipboard->items.at(std::string(clipboardType)), "earlier");
    ASSERT_TRUE(model->errorMessage());
    EXPECT_NE(model->errorMessage()->find("too large"), std::string::npos);

    // The message of the copy is removed first; otherwise the check at the end could pass on the
    // old one although the cut said nothing.
    model->setErrorMessage(std::nullopt);
    model->cutSelection();
    EXPECT_EQ(model->document(), document) << "nothing is cleared that cannot be pasted back";
    EXPECT_TRUE(model->undoStack().empty());
    EXPECT_TRUE(model->selection());
    EXPECT_TRUE(model->errorMessage());
}

// A selection too large for a copy or a brush is refused with advice that
// works: each suggestion of the message, followed on the same selection,
// succeeds, and what it does not suggest fails.
struct TooLargeCase {
    const char* name;
    TargetMode mode;
    int64_t width;
    int64_t height;
    bool pickUp; // the command tried first: Pick Up, else Copy
    // Whether the first command is expected to fail. When it is false the test ends after that
    // command and the two fields below are not used.
    bool refused;
    // Whether the message advises picking the selection up as a brush, which must then work on the
    // same selection.
    bool suggestsBrush;
    // Whether the message advises Copy and Paste. A refused row with both fields false expects the
    // other command to fail too.
    bool suggestsCopy;
};

class TooLargeSelectionAdvice : public ::testing::TestWithParam<TooLargeCase> { };

TEST_P(TooLargeSelectionAdvice, SuggestsOnlyWhatSucceeds)
{
    const TooLargeCase& row = GetParam();
    // Every pixel and cell at its longest in the JSON.
    PixelDocument document = PixelDocument::blank(row.mode, row.width, row.height, false);
    // In a palette mode 255 takes four characters with its comma. ULA and Hi-Colour pixels can
    // only be 0 or 1 and take two, while their cells are filled with 255 below.
    document.frame().pixels.assign(document.frame().pixels.size(), row.mode.usesAttributes() ? 1 : 255);
    document.frame().attributes.assign(document.frame().attributes.size(), 255);
    TestEnvironment environment;
    auto model = makeModel(document, {}, environment);
    model->selectAll();
    row.pickUp ? model->pickUpBrush() : model->copySelection();
    // Must be an ASSERT: the code below dereferences the message, which exists only after a
    // refusal.
    ASSERT_EQ(model->errorMessage().has_value(), row.refused) << row.name;
    if (!row.refused)
        return;
    const std::string message = *model->errorMessage();
    const std::string size = std::to_string(row.width) + " × " + std::to_string(row.height) + " pixels";
    EXPECT_NE(message.find(size), std::string::npos) << message;
    // The two refusals name different limits: the side of a brush for Pick Up, a number of pixels
    // for Copy.
    EXPECT_NE(message.find(row.pickUp ? "640 pixels a side" : " pixels of this screen"), std::string::npos) << message;
    EXPECT_EQ(message.find("pick it up as a brush") != std::string::npos, row.suggestsBrush) << message;
    EXPECT_EQ(message.find("Copy and Paste") != std::string::npos, row.suggestsCopy) << message;

    // The other command on the same selection.
    model->setErrorMessage(std::nullopt);
    // Runs the command that was not tried first. It must succeed exactly when the message
    // suggested it, so advice that fails and help that was left out are both caught.
    row.pickUp ? model->copySelection() : model->pickUpBrush();
    const bool succeeded = !model->errorMessage();
    EXPECT_EQ(succeeded, row.pickUp ? row.suggestsCopy : row.suggestsBrush) << row.name;
    // The first command was refused and wrote nothing, so an item can only be there when the
    // second command was a copy that went through.
    EXPECT_EQ(environment.clipboard->items.contains(std::string(clipboardType)), row.pickUp && succeeded) << row.name;
}

// The rows lie on both sides of two limits, 640 pixels a side for a brush and just under two
// million bytes for a copy. At 800 by 600 ULA the brush is too wide, but 480,000 pixels of two
// characters and 7,500 cells of four come to about 990,000 bytes and copy. The largest brush, 640
// by 640 at four characters a pixel, needs about 1.64 million and still fits.
INSTANTIATE_TEST_SUITE_P(EditorClipboard, TooLargeSelectionAdvice,
    ::testing::Values(
        TooLargeCase { "ulaCopyOfAWholeHdScreen", TargetMode::spectrum, 1920, 1080, false, true, false, false },
        TooLargeCase { "ulaPickUpOfAWholeHdScreen", TargetMode::spectrum, 1920, 1080, true, true, false, false },
        TooLargeCase { "ulaPickUpThatCopies", TargetMode::spectrum, 800, 600, true, true, false, true },
        TooLargeCase { "nextPickUpThatCopies", TargetMode::next320, 648, 8, true, true, false, true },
        TooLargeCase { "nextCopyTooLarge", TargetMode::next320, 1024, 1024, false, true, false, false },
        // No selection that fits a brush is too large to copy, even at its longest.
        TooLargeCase { "nextCopyOfTheLargestBrush", TargetMode::next320, 640, 640, false, false, false, false },
        TooLargeCase { "nextPickUpOfTheLargestBrush", TargetMode::next320, 640, 640, true, false, false, false },
        TooLargeCase { "hiColourCopyTooLarge", TargetMode::timexHiColour, 1600, 1000, false, true, false, false }),
    [](const ::testing::TestParamInfo<TooLargeCase>& info) { return std::string(info.param.name); });

// Copy answers a selection too large for the clipboard at once: its size
// alone decides, before a single pixel is gathered or encoded. Only a size
// whose shortest form still fits is gathered and then measured as written.
struct EarlyRefusalCase {
    const char* name;
    TargetMode mode;
    int64_t width;
    int64_t height;
    uint8_t value; // every pixel's
    bool refused;
    // Whether copiesGathered should go up by one, meaning that the size alone did not settle the
    // answer.
    bool gathered;
};

class CopyRefusal : public ::testing::TestWithParam<EarlyRefusalCase> { };

TEST_P(CopyRefusal, ComesBeforeTheSelectionIsGathered)
{
    const EarlyRefusalCase& row = GetParam();
    PixelDocument document = PixelDocument::blank(row.mode, row.width, row.height, false);
    document.frame().pixels.assign(document.frame().pixels.size(), row.value);
    TestEnvironment environment;
    auto model = makeModel(document, {}, environment);
    model->selectAll();
    // Copy goes first and cut second. A row that is accepted leaves the loop after the copy, so
    // the cut runs only on refused rows, whose document must still be whole.
    for (const bool cut : { false, true }) {
        model->setErrorMessage(std::nullopt);
        // The counter keeps running across commands, so each one is judged by the difference.
        const int64_t before = model->copiesGathered();
        cut ? model->cutSelection() : model->copySelection();
        EXPECT_EQ(model->errorMessage().has_value(), row.refused) << row.name << (cut ? " cut" : " copy");
        EXPECT_EQ(model->copiesGathered() - before, row.gathered ? 1 : 0) << row.name << (cut ? " cut" : " copy");
        EXPECT_EQ(environment.clipboard->items.contains(std::string(clipboardType)), !row.refused) << row.name;
        if (row.refused) {
            EXPECT_NE(model->errorMessage()->find(std::to_string(row.width) + " × " + std::to_string(row.height)),
                std::string::npos)
                << *model->errorMessage();
            EXPECT_EQ(model->document(), document) << row.name << ": a refused cut clears nothing";
        }
        if (!row.refused)
            break; // the cut cleared the pixels
    }
}

// The million-pixel rows sit right at the limit. One digit each, with commas between, makes
// 1,999,999 characters for 1000 by 1000, so size alone cannot refuse it; at value 200 the written
// form is about four million and is refused then. With 992 rows the pixels take 1,983,999, which
// leaves room for the palette and the rest.
INSTANTIATE_TEST_SUITE_P(EditorClipboard, CopyRefusal,
    ::testing::Values(
        // Two bytes a pixel at the least: four million for a whole HD screen.
        EarlyRefusalCase { "ulaHdScreen", TargetMode::spectrum, 1920, 1080, 0, true, false },
        EarlyRefusalCase { "hiColourHdScreen", TargetMode::timexHiColour, 1920, 1080, 1, true, false },
        EarlyRefusalCase { "nextMegapixel", TargetMode::next320, 1024, 1024, 0, true, false },
        // A million pixels might fit at one digit each; these take three and
        // are refused once written.
        EarlyRefusalCase { "nextMillionOfThreeDigits", TargetMode::next320, 1000, 1000, 200, true, true },
        // At one digit each they fit.
        EarlyRefusalCase { "nextMillionOfOneDigit", TargetMode::next320, 1000, 992, 0, false, true },
        EarlyRefusalCase { "smallUla", TargetMode::spectrum, 64, 64, 1, false, true }),
    [](const ::testing::TestParamInfo<EarlyRefusalCase>& info) { return std::string(info.param.name); });

// The shortest clipboard form is what a selection of one-digit pixels and
// cells writes, less the rest of the record (mode, sizes, palette): no
// selection of the size writes less.
TEST(EditorClipboard, ShortestFormBoundsTheWrittenForm)
{
    for (const TargetMode mode : TargetMode::allCases()) {
        // Widths must suit both the cells and the alignment of the mode, so the larger of the two
        // is the unit. With a unit of 8 and 8 rows, the sizes tried are 8 by 8 and 512 by 128.
        const int64_t step = std::max(mode.cellWidth(), mode.alignWidth());
        const int64_t rows = mode.usesAttributes() ? mode.cellHeight() : 1;
        for (const auto& [width, height] : { std::pair { step, rows }, std::pair { 64 * step, 16 * rows } }) {
            const PixelSelection selection { mode, width, height, std::vector<uint8_t>(size_t(width * height), 0),
                std::vector<uint8_t>(
                    mode.usesAttributes() ? size_t(width / mode.cellWidth() * (height / mode.cellHeight())) : 0, 0),
                std::vector<NextColour>(size_t(mode.colourCount()), NextColour(0, 0, 0)) };
            // Guards the test's own data: the counts of pixels, cells and colours built above have
            // to match the mode and size.
            ASSERT_TRUE(selection.isValid()) << mode.rawValue();
            const std::optional<std::string> written = EditorModel::clipboardForm(selection);
            ASSERT_TRUE(written) << mode.rawValue();
            // The same record with both lists emptied still writes their brackets. What the full
            // form has on top is thus only digits and commas: 64 pixels of one digit add 64 + 63 =
            // 127 characters.
            PixelSelection rest = selection;
            rest.pixels.clear();
            rest.attributes.clear();
            const int64_t shortest = EditorModel::shortestClipboardForm(mode, width, height);
            EXPECT_EQ(int64_t(written->size()), shortest + int64_t(nlohmann::json(rest).dump().size()))
                << mode.rawValue();
        }
    }
    // No pixels means no digits and no commas. Counting one comma fewer than digits would give -1
    // here, so the empty size needs its own answer.
    EXPECT_EQ(EditorModel::shortestClipboardForm(TargetMode::spectrum, 0, 8), 0);
    // 25 million pixels are far past the limit, and the estimate says so without building such a
    // selection.
    EXPECT_GE(EditorModel::shortestClipboardForm(TargetMode::next320, 5000, 5000), EditorModel::clipboardLimit);
}

// The limit a refused copy names: a selection of that many pixels copies
// whatever it holds, one cell row more does not at its longest.
TEST(EditorClipboard, LargestCopyAreaCopiesAtItsLongest)
{
    for (const TargetMode mode : TargetMode::allCases()) {
        const int64_t area = EditorModel::largestCopyArea(mode);
        const int64_t step = std::max(mode.cellWidth(), mode.alignWidth());
        // The largest multiple of the unit that is not above 1024.
        const int64_t width = 1024 / step * step;
        const int64_t rows = mode.usesAttributes() ? mode.cellHeight() : 1;
        // Rounded down to whole cell rows, so the tested area may be slightly below the limit but
        // never above it.
        const int64_t height = area / width / rows * rows;
        PixelSelection selection { mode, width, height, {}, {},
            std::vector<NextColour>(size_t(mode.colourCount()), NextColour(7, 7, 7)) };
        // Sets height, pixels and cells together, since a selection whose lists do not match its
        // size is not valid. It changes the captured selection in place, so the second call
        // replaces what the first one made.
        const auto fill = [&selection, mode](int64_t lines) {
            selection.height = lines;
            selection.pixels.assign(
                size_t(selection.width * lines), uint8_t(mode.usesAttributes() ? 1 : mode.colourCount() - 1));
            selection.attributes.assign(
                mode.usesAttributes() ? size_t(selection.width / mode.cellWidth() * (lines / mode.cellHeight())) : 0,
                255);
        };
        fill(height);
        ASSERT_TRUE(selection.isValid()) << mode.rawValue();
        EXPECT_TRUE(EditorModel::clipboardForm(selection)) << mode.rawValue();
        // The growth is a multiple of rows, so the taller selection still ends on a whole cell
        // row. With area / width = 496 and rows of 8 it is 2 * 8 * (1 + 4) = 80 lines.
        fill(height + 2 * rows * (1 + area / width / 100)); // one percent more
        EXPECT_FALSE(EditorModel::clipboardForm(selection)) << mode.rawValue();
    }
}

TEST(EditorClipboard, DataOfNearlyTwoMillionBytesIsReadAndTwoMillionIgnored)
{
    const std::string json = selectionJson(smallSelection(TargetMode::next320));
    // The two sizes are one byte apart and hold the same JSON, so nothing but the length can make
    // the difference.
    for (const auto& [size, read] : { std::pair { size_t(1'999'999), true }, std::pair { size_t(2'000'000), false } }) {
        TestEnvironment environment;
        std::string padded = json;
        padded.resize(size, ' '); // white space after the object is still the same JSON
        putOnClipboard(environment, padded);
        auto model = makeModel(PixelDocument(TargetMode::next320), {}, environment);
        model->paste();
        EXPECT_EQ(model->pendingPaste().has_value(), read) << size;
        // Holds for both sizes: data that is too long is passed over in silence, whereas a copy
        // that is too large gives a message.
        EXPECT_FALSE(model->errorMessage());
    }
}

struct BadPayloadCase {
    std::string name;
    std::string bytes;
};

class BadClipboardPayload : public ::testing::TestWithParam<BadPayloadCase> { };

// The clipboard may hold anything when paste is called, so data that is no valid selection has to
// leave the model as it was: same selection, same revision, no message and no request to scroll.
TEST_P(BadClipboardPayload, IsIgnoredWithoutAMessage)
{
    TestEnvironment environment;
    putOnClipboard(environment, GetParam().bytes);
    auto model = makeModel(PixelDocument(TargetMode::next320), {}, environment);
    // A selection that is already there shows that a failed paste neither moves nor clears it.
    model->setSelection(PixelRegion { 2, 2, 3, 3 });
    const int64_t revision = model->revision();
    model->paste();
    EXPECT_FALSE(model->hasFloatingPlacement());
    EXPECT_EQ(model->selection(), (PixelRegion { 2, 2, 3, 3 }));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->revision(), revision);
    EXPECT_EQ(model->pasteReveals(), 0);
}

// Starts from a valid selection and spoils a single key, so each payload has one reason to be
// turned down. A discarded value stands for removing the key; a JSON null would instead leave the
// key in place with null as its value.
std::string withKey(std::string_view key, nlohmann::json value)
{
    nlohmann::json json = smallSelection(TargetMode::next320);
    if (value.is_discarded())
        json.erase(std::string(key));
    else
        json[std::string(key)] = std::move(value);
    return json.dump();
}

// The spoiled values keep everything else right. PixelOver255 has 64 numbers, the correct count
// for 8 by 8, so only their range is wrong, while PixelsShort has numbers in range but too few of
// them. WidthAsFraction checks that 8.5 is not quietly cut to 8.
INSTANTIATE_TEST_SUITE_P(EditorClipboard, BadClipboardPayload,
    ::testing::Values(BadPayloadCase { "Empty", "" }, BadPayloadCase { "NotJson", "\x89PNG\r\n" },
        BadPayloadCase { "Truncated", selectionJson(smallSelection(TargetMode::next320)).substr(0, 40) },
        BadPayloadCase { "NoPalette", withKey("palette", nlohmann::json(nlohmann::json::value_t::discarded)) },
        BadPayloadCase { "UnknownMode", withKey("mode", "c64") },
        BadPayloadCase { "WidthAsText", withKey("width", "8") },
        BadPayloadCase { "WidthAsFraction", withKey("width", 8.5) },
        BadPayloadCase { "SizeBeyondTheCanvasLimit", withKey("width", 1 << 20) },
        BadPayloadCase { "PixelsShort", withKey("pixels", std::vector<int> { 1, 2, 3 }) },
        BadPayloadCase { "PixelOver255", withKey("pixels", std::vector<int>(64, 256)) },
        BadPayloadCase { "AttributesInAPaletteMode", withKey("attributes", std::vector<int> { 1 }) },
        BadPayloadCase { "PaletteOfSixteen", withKey("palette", nlohmann::json(std::vector<NextColour>(16))) },
        BadPayloadCase { "AnArray", "[1,2,3]" }),
    [](const auto& info) { return info.param.name; });

struct ScreenKindCase {
    TargetMode from;
    TargetMode into;
    bool accepted;
};

class PasteScreenKinds : public ::testing::TestWithParam<ScreenKindCase> { };

// Unlike damaged data, a valid selection from the wrong kind of screen is answered with a message,
// and nothing is selected or left floating.
TEST_P(PasteScreenKinds, FloatOnlyOnTheSameKindOfScreen)
{
    const ScreenKindCase& c = GetParam();
    TestEnvironment environment;
    putOnClipboard(environment, smallSelection(c.from));
    auto model = makeModel(PixelDocument(c.into), {}, environment);
    // Read before the paste, so an accepted paste is shown to leave the message as it was.
    const auto message = model->errorMessage();
    model->paste();
    EXPECT_EQ(model->pendingPaste().has_value(), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(model->errorMessage(), message);
    } else {
        EXPECT_EQ(model->errorMessage(),
            "A selection pastes into the same kind of screen: ULA into ULA, Hi-Colour into Hi-Colour, and any "
            "palette mode into another.");
        EXPECT_FALSE(model->selection());
    }
}

// Spectrum and timexHiColour both use attributes and still refuse each other, so having cells is
// not enough. The palette modes accept each other even when their colour counts differ.
INSTANTIATE_TEST_SUITE_P(EditorClipboard, PasteScreenKinds,
    ::testing::Values(ScreenKindCase { TargetMode::spectrum, TargetMode::spectrum, true },
        ScreenKindCase { TargetMode::spectrum, TargetMode::timexHiColour, false },
        ScreenKindCase { TargetMode::timexHiColour, TargetMode::spectrum, false },
        ScreenKindCase { TargetMode::next320, TargetMode::spectrum, false },
        ScreenKindCase { TargetMode::next320, TargetMode::sprites8, true },
        ScreenKindCase { TargetMode::next320, TargetMode::tiles4, true },
        ScreenKindCase { TargetMode::next320, TargetMode::timexHiRes, true },
        ScreenKindCase { TargetMode::timexHiRes, TargetMode::loRes16, true }),
    [](const auto& info) {
        return std::string(info.param.from.rawValue()) + "Into" + std::string(info.param.into.rawValue());
    });

TEST(EditorClipboard, PasteFloatsAtTheSelectionsSnappedCorner)
{
    TestEnvironment environment;
    putOnClipboard(environment, smallSelection(TargetMode::spectrum));
    auto model = makeModel(PixelDocument(TargetMode::spectrum), {}, environment);
    // The corner goes to the nearest cell and not always down: 13 is closer to 16 than to 8, and 5
    // is closer to 8 than to 0.
    model->setSelection(PixelRegion { 13, 5, 8, 8 });
    model->paste();
    EXPECT_EQ(model->pastePosition(), (PixelPoint { 16, 8 })) << "on the attribute cells";
    EXPECT_EQ(model->selection(), (PixelRegion { 16, 8, 8, 8 }));
}

// Of 40 by 30 pixels at (300, 240) on a 320 by 256 canvas, 320 - 300 = 20 columns and 256 - 240 =
// 16 rows can be seen, and the selection outlines just those.
TEST(EditorClipboard, PasteNearTheEdgeShowsOnlyTheCanvasPart)
{
    TestEnvironment environment;
    const PixelDocument source = patterned(TargetMode::next320);
    putOnClipboard(environment, *copyRegion(source, { 0, 0, 40, 30 }));
    auto model = makeModel(PixelDocument(TargetMode::next320), {}, environment);
    model->setSelection(PixelRegion { 300, 240, 2, 2 });
    model->paste();
    EXPECT_EQ(model->selection(), (PixelRegion { 300, 240, 20, 16 }));
}

TEST(EditorClipboard, PasteReplacesWhatFloatedAndDropsTheDrafts)
{
    TestEnvironment environment;
    auto model = makeModel(PixelDocument(TargetMode::next320), {}, environment);
    putOnClipboard(environment, smallSelection(TargetMode::next320));
    model->paste();
    // Each paste asks the canvas to bring it into view, the same one again too.
    EXPECT_EQ(model->pasteReveals(), 1);
    // 3 by 2 pixels instead of 8 by 8, so the second paste cannot be mistaken for the first.
    const PixelSelection other = *copyRegion(patterned(TargetMode::next320), { 4, 4, 3, 2 });
    putOnClipboard(environment, other);
    // Both drafts are put on the model while the first paste still floats, so a single paste has
    // to clear all of it.
    model->setPendingText(PixelPoint { 50, 50 });
    model->setPathDraft(PathDraft(PathKind::polygon));
    model->paste();
    EXPECT_EQ(model->pendingPaste(), other);
    EXPECT_FALSE(model->pendingText());
    EXPECT_FALSE(model->pathDraft());
    EXPECT_FALSE(model->pendingStamp());
    EXPECT_EQ(model->pasteReveals(), 2);
}

// Three separate obstacles, with the same valid data on the clipboard throughout. Each gesture is
// ended before the next part begins, so the last refusal can only come from playback.
TEST(EditorClipboard, PasteIsRefusedDuringAStrokeASelectionGestureAndPlayback)
{
    TestEnvironment environment;
    putOnClipboard(environment, smallSelection(TargetMode::next320));
    auto model = makeModel(PixelDocument(TargetMode::next320), {}, environment);
    model->beginGesture(1, 1, false);
    model->paste();
    EXPECT_FALSE(model->pendingPaste());
    model->endGesture(true);

    model->selectTool(PaintTool::select);
    model->beginGesture(1, 1, false);
    model->paste();
    EXPECT_FALSE(model->pendingPaste());
    model->endGesture(true);

    model->setIsPlaying(true);
    model->paste();
    EXPECT_FALSE(model->pendingPaste());
}

} // namespace

namespace {

// Qt's clipboard belongs to the QGuiApplication, so this test needs a process that has not created
// one. Writing must then do nothing and reading must give no value, rather than crash.
TEST(EditorClipboard, DesktopClipboardWithoutAGuiApplicationHoldsNothing)
{
    SystemClipboard clipboard;
    clipboard.setData(clipboardType, "{}");
    EXPECT_FALSE(clipboard.data(clipboardType));
}

} // namespace
