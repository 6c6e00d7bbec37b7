/*
 * Checks how an editor model chooses drawing colours, edits palette entries live and applies
 * whole-palette commands, mode by mode. The tests build a model with makeModel, run commands on it
 * and read back the document, the undo stack and, where it matters, the revision counter or the
 * error message. Live edits gather in an open run that starts from paletteBaseline and becomes one
 * undo step when committed, while discrete commands record a step of their own. A set baseline
 * stands for a stroke in progress and holds palette changes off. expectNoStep is the shared check
 * that a command left document and history alone.
 */
#include "EditorTestSupport.hpp"

#include "formats/palettes/PixmoorPalette.hpp"

#include <gtest/gtest.h>

using namespace pixmoor;
using namespace pixmoor::testing;

namespace {

// A valid 3-bit palette of `count` colours.
PixmoorPalette paletteOf(int64_t count)
{
    PixmoorPalette palette;
    palette.bits = PixmoorPalette::Bits::rgb333();
    // The components are the base-8 digits of i, lowest first, so none exceeds 7 and colours
    // repeat only from i = 512. Entry 9 is { 1, 1, 0 } and entry 255 is { 7, 7, 3 }.
    for (int64_t i = 0; i < count; ++i)
        palette.colours.push_back({ i % 8, (i / 8) % 8, (i / 64) % 8 });
    return palette;
}

// A Spectrum document whose ULAPlus registers are set. Its ordinary palette stays fixed, so only
// commands that reach the registers can change its colours.
PixelDocument ulaPlusDocument()
{
    PixelDocument document(TargetMode::spectrum);
    document.setULAPlus(PixelDocument::ulaPlusDefault());
    return document;
}

// What a refused palette command must leave as it was (the redraw counter aside).
void expectNoStep(const EditorModel& model, const PixelDocument& before)
{
    EXPECT_EQ(model.document(), before);
    // This needs a history that was empty beforehand, so call it before the model records its
    // first step.
    EXPECT_TRUE(model.undoStack().empty());
}

} // namespace

// ---- Colours in use ----------------------------------------------------------------

TEST(EditorColours, ForegroundAndBackgroundByMode)
{
    // With a palette mode the foreground goes to the paint settings, while one background call
    // must reach both the fill and the text options.
    auto palette = makeModel(TargetMode::next320);
    palette->setForegroundColour(200);
    palette->setBackgroundColour(100);
    EXPECT_EQ(palette->settings().index, 200);
    EXPECT_EQ(palette->fillOptions().backgroundIndex, 100);
    EXPECT_EQ(palette->textOptions().backgroundIndex, 100);
    EXPECT_EQ(palette->foregroundColour(), 200);
    EXPECT_EQ(palette->backgroundColour(), 100);

    // Timex Hi-Res paints with palette indices although its palette is fixed.
    auto hiRes = makeModel(TargetMode::timexHiRes);
    hiRes->setForegroundColour(0);
    EXPECT_EQ(hiRes->settings().index, 0);

    // With an attribute mode the same two setters write ink and paper instead. The palette index
    // keeps its default and the fill background stays 0, so neither pair leaks into the other.
    auto attributes = makeModel(TargetMode::timexHiColour);
    const int64_t revision = attributes->revision();
    attributes->setForegroundColour(2);
    attributes->setBackgroundColour(5);
    EXPECT_EQ(attributes->settings().ink, 2);
    EXPECT_EQ(attributes->settings().paper, 5);
    EXPECT_EQ(attributes->settings().index, PaintSettings().index);
    EXPECT_EQ(attributes->fillOptions().backgroundIndex, 0);
    // Each setter redraws at least once; the test tolerates further redraws but no undo step.
    EXPECT_GE(attributes->revision(), revision + 2);
    EXPECT_TRUE(attributes->undoStack().empty());
}

// Live edits write to the foreground entry, so choosing another foreground has to commit the run
// first, or one undo step would span two entries. The background plays no part in the edit and can
// change while the run is open.
TEST(EditorColours, ForegroundClosesTheLiveEditBackgroundLeavesItOpen)
{
    auto model = makeModel(TargetMode::next320);
    model->setPaletteColour(NextColour(7, 7, 0));
    model->setBackgroundColour(3);
    EXPECT_TRUE(model->paletteBaseline().has_value());
    EXPECT_TRUE(model->undoStack().empty());
    model->setForegroundColour(4);
    EXPECT_FALSE(model->paletteBaseline().has_value());
    EXPECT_EQ(model->undoStack().size(), 1u);
}

TEST(EditorColours, AttributeFlagsAndSwatches)
{
    auto model = makeModel(TargetMode::spectrum);
    const int64_t revision = model->revision();
    // Bit 0 is bright and bit 1 is flash, so 3 sets both. Below, 2 | 4 is 6: bit 0 is clear, bit 1
    // is set and bit 2 is dropped, which is why the flags read back as 2.
    model->setAttributeFlags(3);
    EXPECT_TRUE(model->settings().bright);
    EXPECT_TRUE(model->settings().flash);
    EXPECT_EQ(model->attributeFlags(), 3);
    model->setAttributeFlags(2 | 4); // bits above 1 are ignored
    EXPECT_FALSE(model->settings().bright);
    EXPECT_TRUE(model->settings().flash);
    EXPECT_EQ(model->attributeFlags(), 2);
    EXPECT_EQ(model->revision(), revision);

    PaintSettings settings = model->settings();
    settings.paper = 5;
    settings.ink = 2;
    settings.bright = true;
    settings.flash = false;
    model->setSettings(settings);
    // The swatch number is 16 × (2 × flash + bright) plus the colour, with 8 more for paper.
    // Bright paper 5 gives 16 + 8 + 5 = 29, plain ink 2 gives 2, and ink 7 with flash and bright
    // gives 48 + 7 = 55.
    EXPECT_EQ(model->attributeSwatch(true), 29);
    settings.bright = false;
    model->setSettings(settings);
    EXPECT_EQ(model->attributeSwatch(false), 2);
    settings.flash = true;
    settings.bright = true;
    settings.ink = 7;
    model->setSettings(settings);
    EXPECT_EQ(model->attributeSwatch(false), 55);
}

// ---- Live edits ----------------------------------------------------------------------

TEST(EditorPaletteEdit, ARunOfLiveChangesIsOneUndoStep)
{
    auto model = makeModel(TargetMode::next320);
    int documentChanges = 0;
    model->setOnDocumentChange([&] { ++documentChanges; });
    model->setForegroundColour(9);
    // Taken after the foreground is chosen and before the first live change, so it must equal both
    // the run's baseline and what undo brings back.
    const PixelDocument original = model->document();
    const int64_t revision = model->revision();

    model->setPaletteColour(NextColour(1, 0, 0));
    model->setPaletteColour(NextColour(2, 0, 0));
    model->setPaletteColour(NextColour(3, 0, 0));
    EXPECT_EQ(model->document().palette[9], NextColour(3, 0, 0));
    EXPECT_EQ(model->paletteBaseline(), original);
    EXPECT_TRUE(model->undoStack().empty());
    // The host hears nothing while the run is open; the single notification comes with the commit.
    EXPECT_EQ(documentChanges, 0);
    // Opening the run discards the (absent) path draft and pending text, each
    // redrawing; then every change redraws.
    EXPECT_EQ(model->revision(), revision + 5);

    model->commitPaletteEdit();
    EXPECT_EQ(model->undoStack().size(), 1u);
    EXPECT_EQ(documentChanges, 1);
    // One undo skips the two intermediate colours and goes straight back to the start of the run.
    model->undo();
    EXPECT_EQ(model->document(), original);
}

TEST(EditorPaletteEdit, FixedPalettesAndULAPlusRegisters)
{
    // Without ULAPlus a Spectrum document has neither an editable palette nor registers, so no run
    // opens and both setters do nothing.
    auto plain = makeModel(TargetMode::spectrum);
    plain->beginPaletteEdit();
    EXPECT_FALSE(plain->paletteBaseline().has_value());
    const PixelDocument before = plain->document();
    plain->setPaletteColour(NextColour(7, 0, 0));
    plain->setULAPlusRegister(NextColour(7, 0, 0), 3);
    EXPECT_EQ(plain->document(), before);

    auto ulaPlus = makeModel(ulaPlusDocument());
    ulaPlus->beginPaletteEdit();
    EXPECT_TRUE(ulaPlus->paletteBaseline().has_value());
    const PixelDocument original = ulaPlus->document();
    // The registers let a run open, but the palette itself is still fixed, so this setter writes
    // nothing even inside the run.
    ulaPlus->setPaletteColour(NextColour(7, 0, 0));
    EXPECT_EQ(ulaPlus->document(), original);
    ulaPlus->setULAPlusRegister(NextColour(7, 0, 0), 3);
    ulaPlus->setULAPlusRegister(NextColour(0, 7, 0), 64); // no such register
    // A register holds the colour as ulaPlusColour converts it, so the expected value goes through
    // the same conversion. Registers run from 0 to 63, which makes 64 the first one refused.
    EXPECT_EQ((*ulaPlus->document().ulaPlus)[3], PixelDocument::ulaPlusColour(NextColour(7, 0, 0)));
    ulaPlus->commitPaletteEdit();
    EXPECT_EQ(ulaPlus->undoStack().size(), 1u);
}

TEST(EditorPaletteEdit, NoRunOpensDuringAStroke)
{
    auto model = makeModel(TargetMode::next320);
    // A set baseline is how the model knows a stroke is under way. A palette change now would mix
    // into the stroke's own undo step, so it is dropped rather than written.
    model->setBaseline(model->document());
    model->setPaletteColour(NextColour(7, 0, 0));
    EXPECT_FALSE(model->paletteBaseline().has_value());
    EXPECT_EQ(model->document(), *model->baseline());
}

TEST(EditorPaletteEdit, AnEntryPastThePaletteIsNotWritten)
{
    auto model = makeModel(TargetMode::next640); // 16 colours
    // The foreground setter is called with an index the 16-colour palette lacks, so the bounds
    // check has to happen when the colour is written. Committing afterwards must not record an
    // empty step.
    model->setForegroundColour(200);
    const PixelDocument before = model->document();
    model->setPaletteColour(NextColour(7, 0, 0));
    model->commitPaletteEdit();
    expectNoStep(*model, before);
}

// ---- Discrete changes ----------------------------------------------------------------

TEST(EditorPalette, EntryOperations)
{
    auto model = makeModel(TargetMode::next640);
    model->setForegroundColour(2);
    const PixelDocument original = model->document();
    // The original colours stay available here as the document changes, so later checks can tell
    // which entry each colour came from.
    const auto& colours = original.palette;

    // Onto the current entry itself, and a spread between neighbours: no change, no step.
    model->applyPaletteOperation(PaletteOperation::copy, 2);
    model->applyPaletteOperation(PaletteOperation::spread, 3);
    // Entry 200 lies past the 16 colours, so there is nothing to exchange with.
    model->applyPaletteOperation(PaletteOperation::exchange, 200);
    expectNoStep(*model, original);

    model->applyPaletteOperation(PaletteOperation::copy, 5);
    EXPECT_EQ(model->document().palette[5], colours[2]);
    // The foreground, entry 2, is the source and the argument is the other entry. The copy left
    // entry 2 as it was, so after the exchange 7 holds the original colour 2 and 2 holds the
    // original colour 7.
    model->applyPaletteOperation(PaletteOperation::exchange, 7);
    EXPECT_EQ(model->document().palette[7], colours[2]);
    EXPECT_EQ(model->document().palette[2], colours[7]);
    EXPECT_EQ(model->undoStack().size(), 2u);

    model->setSpreadModel(SpreadModel::hsv);
    // The expected spread starts from the current document, not the original, because the exchange
    // has already changed its starting colour at entry 2.
    PixelDocument expected = model->document();
    spreadPalette(expected, 2, 6, SpreadModel::hsv);
    model->applyPaletteOperation(PaletteOperation::spread, 6);
    EXPECT_EQ(model->document().palette, expected.palette);
    EXPECT_EQ(model->undoStack().size(), 3u);

    model->clearPalette(NextColour(1, 1, 1));
    // Clearing fills the entries and keeps their number.
    EXPECT_EQ(model->document().palette, std::vector<NextColour>(colours.size(), NextColour(1, 1, 1)));
    EXPECT_EQ(model->undoStack().size(), 4u);
}

TEST(EditorPalette, FixedPaletteModesRefuseEntryOperations)
{
    for (const PixelDocument& document : { PixelDocument(TargetMode::spectrum), ulaPlusDocument(),
             PixelDocument(TargetMode::timexHiColour), PixelDocument(TargetMode::timexHiRes) }) {
        auto model = makeModel(document);
        for (PaletteOperation operation : PaletteOperation::allCases())
            model->applyPaletteOperation(operation, 1);
        model->clearPalette(NextColour(1, 1, 1));
        // The palette has the count the document would need, 64 for ULAPlus and its own palette
        // size otherwise, so a wrong count cannot be what stops it.
        model->setPalette(paletteOf(int64_t(document.ulaPlus ? 64 : document.palette.size())));
        model->setTransparentIndex(1);
        model->setPriority(true);
        expectNoStep(*model, document);
    }
}

TEST(EditorPalette, OperationNames)
{
    std::vector<std::string_view> names;
    for (PaletteOperation operation : PaletteOperation::allCases())
        names.push_back(operation.rawValue());
    // The order of allCases and the exact spelling both count: lookup is case-sensitive, so
    // "spread" finds nothing.
    EXPECT_EQ(names, (std::vector<std::string_view> { "Copy", "Exchange", "Spread" }));
    EXPECT_EQ(PaletteOperation::fromRawValue("Spread"), PaletteOperation::spread);
    EXPECT_EQ(PaletteOperation::fromRawValue("spread"), std::nullopt);
}

TEST(EditorPalette, DiscreteChangesCommitTheRunAndWaitForTheStroke)
{
    auto model = makeModel(TargetMode::next320);
    model->setPaletteColour(NextColour(7, 0, 0));
    // The stroke begins while the palette run is still open, and the snapshot below already
    // contains the run's colour. Committing the run therefore adds a step without altering the
    // document.
    model->setBaseline(model->document());
    const PixelDocument painted = model->document();
    model->setTransparentIndex(4);
    model->setPriority(true);
    model->clearPalette(NextColour(0, 0, 0));
    // 256 colours fit this mode, so the load has no count to complain about and is dropped without
    // a message.
    model->loadPalette(paletteOf(256));
    // The run became its own step; the changes themselves waited for nothing.
    EXPECT_FALSE(model->paletteBaseline().has_value());
    EXPECT_EQ(model->undoStack().size(), 1u);
    EXPECT_EQ(model->document(), painted);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST(EditorPalette, TransparentIndexAndPriority)
{
    auto model = makeModel(TargetMode::next640);
    const PixelDocument original = model->document();
    // An index past the 16-colour palette is refused, not stored.
    model->setTransparentIndex(16);
    expectNoStep(*model, original);

    model->setTransparentIndex(5);
    EXPECT_EQ(model->document().transparentIndex, 5);
    model->setTransparentIndex(std::nullopt);
    EXPECT_EQ(model->document().transparentIndex, std::nullopt);
    // Setting an index and clearing it are separate steps.
    EXPECT_EQ(model->undoStack().size(), 2u);

    model->setForegroundColour(3);
    // Priority is set on the foreground entry, here 3, and switching it off removes that entry
    // from the set.
    model->setPriority(true);
    EXPECT_EQ(model->document().priorityEntries, (std::set<uint8_t> { 3 }));
    model->setPriority(false);
    EXPECT_TRUE(model->document().priorityEntries.empty());
    EXPECT_EQ(model->undoStack().size(), 4u);
}

TEST(EditorPalette, LoResOffsetMovesBothColoursIntoTheBank)
{
    auto model = makeModel(TargetMode::loRes16);
    model->setForegroundColour(37);
    model->setBackgroundColour(32);
    // 16 is refused as out of range, and repeating the current offset is no change, so neither
    // records a step.
    model->setLoResOffset(16);
    model->setLoResOffset(0); // the offset it has
    EXPECT_TRUE(model->undoStack().empty());

    model->setLoResOffset(3);
    EXPECT_EQ(model->document().loResOffset, 3);
    // A colour keeps its place within its bank of 16 and moves to the bank the offset names. Index
    // 37 is place 5 of bank 2, so offset 3 gives 3 × 16 + 5 = 53; 32 is place 0 and becomes 48.
    EXPECT_EQ(model->settings().index, 53);
    EXPECT_EQ(model->fillOptions().backgroundIndex, 48);
    EXPECT_EQ(model->textOptions().backgroundIndex, 48);
    EXPECT_EQ(model->undoStack().size(), 1u);

    auto fullColour = makeModel(TargetMode::loRes);
    fullColour->setLoResOffset(3);
    expectNoStep(*fullColour, PixelDocument(TargetMode::loRes));
}

TEST(EditorPalette, TransparentValueHiResInkAndHalfWidth)
{
    // A plain Spectrum document uses none of these three settings, so the calls leave it alone.
    auto ula = makeModel(TargetMode::spectrum);
    ula->setTransparentValue(3);
    ula->setHiResInk(3);
    ula->setHalfWidth(false);
    expectNoStep(*ula, PixelDocument(TargetMode::spectrum));

    auto sprites = makeModel(TargetMode::sprites4);
    const int64_t revision = sprites->revision();
    sprites->setTransparentValue(20); // past 4 bits: the document refuses it
    expectNoStep(*sprites, PixelDocument(TargetMode::sprites4));
    // The refused value still redraws, which is why expectNoStep leaves the revision counter out.
    EXPECT_GT(sprites->revision(), revision);
    sprites->setTransparentValue(5);
    EXPECT_EQ(sprites->document().transparentValue, 5);
    EXPECT_EQ(sprites->undoStack().size(), 1u);

    auto hiRes = makeModel(TargetMode::timexHiRes);
    // Inks run from 0 to 7, so 8 is refused; setting the ink it already has is no change.
    hiRes->setHiResInk(8);
    hiRes->setHiResInk(hiRes->document().hiResInk);
    EXPECT_TRUE(hiRes->undoStack().empty());
    // Adding one modulo 8 gives a valid ink that differs from the current one, whatever the mode
    // starts with.
    hiRes->setHiResInk(uint8_t((hiRes->document().hiResInk + 1) % 8));
    EXPECT_EQ(hiRes->undoStack().size(), 1u);

    auto next320 = makeModel(TargetMode::next320);
    next320->setHalfWidth(!next320->document().format.halfWidth);
    EXPECT_TRUE(next320->undoStack().empty());
    auto next640 = makeModel(TargetMode::next640);
    const bool halfWidth = next640->document().format.halfWidth;
    next640->setHalfWidth(!halfWidth);
    next640->setHalfWidth(halfWidth);
    // Switching there and back counts as two steps, even though the document ends as it began.
    EXPECT_EQ(next640->undoStack().size(), 2u);
    EXPECT_EQ(next640->document().format.halfWidth, halfWidth);
}

// ---- Whole palettes ------------------------------------------------------------------

struct PaletteLoad {
    const char* name;
    // A function rather than a document, so the test body builds the document when the case runs.
    std::function<PixelDocument()> document;
    int64_t colours;
    // The exact refusal expected, or nullopt when the load must succeed.
    std::optional<std::string> message;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const PaletteLoad& load, std::ostream* out)
{
    *out << load.name;
}

// The parameterised cases run as Loads/EditorPaletteLoad. The plain TESTs further down share the
// suite name but do not use this fixture.
class EditorPaletteLoad : public ::testing::TestWithParam<PaletteLoad> { };

TEST_P(EditorPaletteLoad, ChecksAndMessages)
{
    const PaletteLoad& load = GetParam();
    const PixelDocument document = load.document();
    auto model = makeModel(document);
    const int64_t revision = model->revision();
    model->loadPalette(paletteOf(load.colours));
    EXPECT_EQ(model->errorMessage(), load.message);
    // A refused load changes only the message: no step, and not even a redraw. Returning here
    // keeps the success checks below from running.
    if (load.message) {
        EXPECT_EQ(model->document(), document);
        EXPECT_TRUE(model->undoStack().empty());
        EXPECT_EQ(model->revision(), revision);
        return;
    }
    EXPECT_EQ(model->undoStack().size(), 1u);
    // Reading back through pixmoorPalette covers ordinary palettes and ULAPlus registers alike.
    // With 64 colours the third component of paletteOf is 0 throughout, so the ULAPlus case does
    // not test a non-zero one.
    EXPECT_EQ(model->document().pixmoorPalette().colours, paletteOf(load.colours).colours);
}

// The fixed-palette refusal does not depend on the count: Spectrum is given the same 64 colours
// that ULAPlus accepts. Each name becomes part of a test name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Loads, EditorPaletteLoad,
    ::testing::Values(PaletteLoad { "Next640With256", [] { return PixelDocument(TargetMode::next640); }, 256,
                          "The palette has 256 colours; this document needs 16." },
        PaletteLoad { "Next640With16", [] { return PixelDocument(TargetMode::next640); }, 16, std::nullopt },
        PaletteLoad { "Next320With256", [] { return PixelDocument(TargetMode::next320); }, 256, std::nullopt },
        PaletteLoad { "Spectrum", [] { return PixelDocument(TargetMode::spectrum); }, 64,
            "ZX Spectrum documents have a fixed palette." },
        PaletteLoad { "HiResFixed", [] { return PixelDocument(TargetMode::timexHiRes); }, 2,
            std::string(TargetMode(TargetMode::timexHiRes).title()) + " documents have a fixed palette." },
        PaletteLoad { "ULAPlusWith64", ulaPlusDocument, 64, std::nullopt },
        PaletteLoad { "ULAPlusWith16", ulaPlusDocument, 16, "The palette has 16 colours; this document needs 64." }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorPaletteLoad, AnInvalidPaletteIsNotLoaded)
{
    auto model = makeModel(TargetMode::next640);
    PixmoorPalette palette = paletteOf(16);
    // The count of 16 is right for this mode, so the single component above 7 is the only reason
    // to refuse the palette.
    palette.colours[3].red = 9; // past 3 bits
    model->loadPalette(palette);
    EXPECT_EQ(model->errorMessage(), "The palette could not be loaded.");
    expectNoStep(*model, PixelDocument(TargetMode::next640));
}

TEST(EditorPaletteLoad, PriorityFlagsComeWithThePalette)
{
    auto model = makeModel(TargetMode::next640);
    PixmoorPalette palette = paletteOf(16);
    // The flag name maps to the indices of the entries that carry it, and loading turns these into
    // the document's priority entries.
    palette.flags[std::string(PixmoorPalette::priorityFlag)] = { 2, 9 };
    model->loadPalette(palette);
    EXPECT_EQ(model->document().priorityEntries, (std::set<uint8_t> { 2, 9 }));
}

TEST(EditorPaletteLoad, SetPaletteLeavesULAPlusToLoading)
{
    auto model = makeModel(ulaPlusDocument());
    // 64 is the count loading accepts, so setPalette ignores this document for its mode, not for
    // the size of the palette.
    model->setPalette(paletteOf(64));
    expectNoStep(*model, ulaPlusDocument());
    model->loadPalette(paletteOf(64));
    EXPECT_EQ(model->undoStack().size(), 1u);
    // Comparing the registers with a fresh document's shows that the load really wrote them and
    // did not just record a step.
    EXPECT_NE(model->document().ulaPlus, ulaPlusDocument().ulaPlus);
}
