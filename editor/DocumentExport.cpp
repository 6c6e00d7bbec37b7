/*
 * Turns a document into the bytes of one export format, and supplies that format's names, file
 * filter and menu title. The switches on m_value pick the format, and a value outside their cases
 * falls through to false or an empty text. file() does the conversion and keeps the reason of a
 * failure; bytes() and exportedFile() go through it and drop the reason.
 */
#include "editor/DocumentExport.hpp"

#include "editor/EditorModel.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/patterns/PatternFile.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/screens/ScreenFile.hpp"

namespace pixmoor {

namespace {

std::optional<std::vector<uint8_t>> screenDump(const PixelDocument& document)
{
    // The Spectrum form is tried first and the Timex form only when that gives nothing; an empty
    // result means neither could be made.
    if (auto dump = ScreenFile::spectrum(document))
        return dump;
    return ScreenFile::timexHiColour(document);
}

} // namespace

bool DocumentExport::isAvailable(const PixelDocument& document) const
{
    switch (m_value) {
    // For PNG only the mode is looked at, so file() can still refuse a document that counts as
    // available, when the encoder fails.
    case png: return document.format.mode != TargetMode::nextLayer2;
    // The screen, tile and sprite forms are converted in full and the result dropped, so the
    // answer matches file() but costs as much as the conversion.
    case screen: return screenDump(document).has_value();
    case tiles: return PatternFile::tiles(document).has_value();
    case sprites: return PatternFile::sprites(document).has_value();
    }
    return false;
}

std::string_view DocumentExport::contentType() const
{
    switch (m_value) {
    case png: return "image/png";
    case screen: return "application/x-net.quenfold.pixmoor.scr";
    case tiles: return "application/x-net.quenfold.pixmoor.til";
    case sprites: return "application/x-net.quenfold.pixmoor.spr";
    }
    return {};
}

std::string_view DocumentExport::defaultFilename() const
{
    switch (m_value) {
    case png: return "Artwork";
    case screen: return "Screen";
    case tiles: return "Tiles";
    case sprites: return "Sprites";
    }
    return {};
}

std::string_view DocumentExport::fileExtension() const
{
    switch (m_value) {
    case png: return "png";
    case screen: return "scr";
    case tiles: return "til";
    case sprites: return "spr";
    }
    return {};
}

std::string_view DocumentExport::fileFilter() const
{
    switch (m_value) {
    case png: return "PNG document (*.png)";
    case screen: return "ZX screen (*.scr)";
    case tiles: return "Next tile patterns (*.til)";
    case sprites: return "Next sprite patterns (*.spr)";
    }
    return {};
}

std::string_view DocumentExport::menuTitle() const
{
    switch (m_value) {
    case png: return "Export PNG…";
    case screen: return "Export Screen (.scr)…";
    case tiles: return "Export Tiles (.til)…";
    case sprites: return "Export Sprite Patterns (.spr)…";
    }
    return {};
}

std::optional<std::vector<uint8_t>> DocumentExport::bytes(
    const PixelDocument& document, const BrushModeSettings& options) const
{
    auto made = file(document, options);
    if (!made)
        return std::nullopt;
    return std::move(*made);
}

std::expected<std::vector<uint8_t>, std::string> DocumentExport::file(
    const PixelDocument& document, const BrushModeSettings& options) const
{
    std::optional<std::vector<uint8_t>> made;
    switch (m_value) {
    case png: {
        // Held to the limit the document reader opens.
        auto encoded = PixmoorPNG::encode(document, options, PixmoorPNG::defaultDocumentLimit);
        // PNG returns from inside its case because its encoder has a reason to pass on; the other
        // three leave only an empty result for the check after the switch.
        if (!encoded)
            return std::unexpected(description(encoded.error()));
        return std::move(*encoded);
    }
    // The brush settings play no part in this form or the two after it.
    case screen: made = screenDump(document); break;
    case tiles: made = PatternFile::tiles(document); break;
    case sprites: made = PatternFile::sprites(document); break;
    }
    if (!made)
        return std::unexpected(std::string("The document has no data in this form."));
    return std::move(*made);
}

std::optional<std::vector<uint8_t>> DocumentExport::exportedFile(const EditorModel& model) const
{
    return bytes(model.document(), model.brushModeSettings());
}

} // namespace pixmoor
