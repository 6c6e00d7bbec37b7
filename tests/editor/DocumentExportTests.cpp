/*
 * Checks which export kinds a document offers and that the exported bytes equal those of the
 * format writers. The parameterised part builds a blank document per canvas format and asks each
 * kind both whether it is available and whether it yields bytes, so the two answers cannot drift
 * apart. The plain tests pin file names, content type and menu titles, then send documents through
 * an EditorModel and compare the result with ScreenFile, PixmoorPNG and PatternFile called
 * directly.
 */
#include "editor/DocumentExport.hpp"

#include "editor/EditorModel.hpp"
#include "formats/patterns/PatternFile.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/screens/ScreenFile.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pixmoor {
namespace {

// One canvas format with its expected answers. The name becomes the suffix of the generated test,
// so it has to be unique and made of characters allowed in a test name.
struct OfferCase {
    std::string name;
    CanvasFormat format;
    // png, screen, tiles, sprites
    std::array<bool, 4> offered;
};

class ExportOffers : public ::testing::TestWithParam<OfferCase> { };

TEST_P(ExportOffers, FollowTheModeAndSize)
{
    const PixelDocument document(GetParam().format);
    for (const DocumentExport kind : DocumentExport::allCases()) {
        SCOPED_TRACE(std::string(kind.defaultFilename()));
        // The kind's value is the index into the flags, so a case only lines up while the four
        // kinds keep the values 0 to 3 in the order of the array.
        EXPECT_EQ(kind.isAvailable(document), GetParam().offered[kind.value()]);
        // Whatever is offered has bytes; nothing else has.
        EXPECT_EQ(kind.bytes(document, BrushModeSettings()).has_value(), GetParam().offered[kind.value()]);
    }
}

// Mode and size both count: a spectrum canvas at the mode's own size offers a screen, but at 128 ×
// 64 only the PNG is left. The timexHiRes case has its full size and still offers no screen, and
// legacyLayer2 offers nothing at all, not even a PNG.
INSTANTIATE_TEST_SUITE_P(Documents, ExportOffers,
    ::testing::Values(OfferCase { "spectrum",
                          CanvasFormat(TargetMode::spectrum, TargetMode(TargetMode::spectrum).width(),
                              TargetMode(TargetMode::spectrum).height(), false),
                          { true, true, false, false } },
        OfferCase {
            "spectrumSmaller", CanvasFormat(TargetMode::spectrum, 128, 64, false), { true, false, false, false } },
        OfferCase { "timexHiColour",
            CanvasFormat(TargetMode::timexHiColour, TargetMode(TargetMode::timexHiColour).width(),
                TargetMode(TargetMode::timexHiColour).height(), false),
            { true, true, false, false } },
        OfferCase { "timexHiRes",
            CanvasFormat(TargetMode::timexHiRes, TargetMode(TargetMode::timexHiRes).width(),
                TargetMode(TargetMode::timexHiRes).height(), false),
            { true, false, false, false } },
        OfferCase { "next320",
            CanvasFormat(TargetMode::next320, TargetMode(TargetMode::next320).width(),
                TargetMode(TargetMode::next320).height(), false),
            { true, false, false, false } },
        OfferCase { "tiles4", CanvasFormat(TargetMode::tiles4, 32, 16, false), { true, false, true, false } },
        OfferCase { "sprites4", CanvasFormat(TargetMode::sprites4, 32, 16, false), { true, false, false, true } },
        OfferCase { "sprites8",
            CanvasFormat(TargetMode::sprites8, TargetMode(TargetMode::sprites8).width(),
                TargetMode(TargetMode::sprites8).height(), false),
            { true, false, false, true } },
        OfferCase { "legacyLayer2",
            CanvasFormat(TargetMode::nextLayer2, TargetMode(TargetMode::nextLayer2).width(),
                TargetMode(TargetMode::nextLayer2).height(), false),
            { false, false, false, false } }),
    [](const auto& info) { return info.param.name; });

TEST(DocumentExportTest, NamesTypesAndMenuItemsInMenuOrder)
{
    std::vector<std::string> files;
    for (const DocumentExport kind : DocumentExport::allCases())
        files.push_back(std::string(kind.defaultFilename()) + "." + std::string(kind.fileExtension()));
    // The order counts as well as the names, because the list is built by walking allCases.
    EXPECT_EQ(files, (std::vector<std::string> { "Artwork.png", "Screen.scr", "Tiles.til", "Sprites.spr" }));
    EXPECT_EQ(DocumentExport(DocumentExport::png).contentType(), "image/png");
    EXPECT_EQ(DocumentExport(DocumentExport::screen).menuTitle(), "Export Screen (.scr)…");
    EXPECT_EQ(DocumentExport(DocumentExport::sprites).menuTitle(), "Export Sprite Patterns (.spr)…");
}

TEST(DocumentExportTest, BytesAreTheCoreWritersOfTheModelsDocument)
{
    PixelDocument timex(TargetMode::timexHiColour);
    // One pixel is set so that the comparison covers more than an empty screen.
    timex.assets[0].frames[0].pixels.mutableData()[5] = 1;
    const EditorModel hiColour(timex, BrushModeSettings(), false);
    EXPECT_EQ(DocumentExport(DocumentExport::screen).exportedFile(hiColour), ScreenFile::timexHiColour(timex));

    const PixelDocument spectrum(TargetMode::spectrum);
    const EditorModel ula(spectrum, BrushModeSettings(), false);
    EXPECT_EQ(DocumentExport(DocumentExport::screen).exportedFile(ula), ScreenFile::spectrum(spectrum));
    // The PNG carries the model's painting options.
    const auto png = DocumentExport(DocumentExport::png).exportedFile(ula);
    // This must stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, PixmoorPNG::encode(spectrum, ula.brushModeSettings()).value());

    const PixelDocument tiles(CanvasFormat(TargetMode::tiles4, 16, 8, false));
    const EditorModel tileModel(tiles, BrushModeSettings(), false);
    EXPECT_EQ(DocumentExport(DocumentExport::tiles).exportedFile(tileModel), PatternFile::tiles(tiles));
}

} // namespace
} // namespace pixmoor
