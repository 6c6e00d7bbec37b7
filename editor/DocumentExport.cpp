#include "editor/DocumentExport.hpp"

#include "editor/EditorModel.hpp"
#include "formats/PatternFile.hpp"
#include "formats/PixmoorPNG.hpp"
#include "formats/ScreenFile.hpp"

namespace pixmoor {

namespace {

std::optional<std::vector<uint8_t>> screenDump(const PixelDocument& document)
{
    if (auto dump = ScreenFile::spectrum(document))
        return dump;
    return ScreenFile::timexHiColour(document);
}

} // namespace

bool DocumentExport::isAvailable(const PixelDocument& document) const
{
    switch (m_value) {
    case png: return document.format.mode != TargetMode::nextLayer2;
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
    switch (m_value) {
    case png: {
        auto encoded = PixmoorPNG::encode(document, options);
        if (!encoded)
            return std::nullopt;
        return std::move(*encoded);
    }
    case screen: return screenDump(document);
    case tiles: return PatternFile::tiles(document);
    case sprites: return PatternFile::sprites(document);
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> DocumentExport::exportedFile(const EditorModel& model) const
{
    return bytes(model.document(), model.brushModeSettings());
}

} // namespace pixmoor
