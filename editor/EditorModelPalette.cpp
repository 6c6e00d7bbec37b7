#include "editor/EditorModel.hpp"

#include "formats/palettes/PixmoorPalette.hpp"

#include <string>

namespace pixmoor {

// Colours in use and the document's palette data. Discrete palette changes
// each become one undo step at once; live changes (the colour sliders) edit
// the document under paletteBaseline, and commitPaletteEdit() turns the whole
// run into one step. The attribute modes (ULA, Timex Hi-Colour) paint with
// INK and PAPER; every other mode paints with palette indices. The palette is
// fixed in the attribute modes and in Timex Hi-Res, which may carry ULA+
// registers instead.

// ---- Colours in use ------------------------------------------------------------

void EditorModel::setForegroundColour(uint8_t colour)
{
    commitPaletteEdit();
    PaintSettings settings = m_settings;
    if (m_document.mode().usesAttributes())
        settings.ink = colour;
    else
        settings.index = colour;
    setSettings(std::move(settings));
    incrementRevision();
}

void EditorModel::setBackgroundColour(uint8_t colour)
{
    // Leaves an open palette edit open, and runs during a stroke too.
    if (m_document.mode().usesAttributes()) {
        PaintSettings settings = m_settings;
        settings.paper = colour;
        setSettings(std::move(settings));
    } else {
        FillSettings fill = m_fillOptions;
        fill.backgroundIndex = colour;
        setFillOptions(std::move(fill));
        TextSettings text = m_textOptions;
        text.backgroundIndex = colour;
        setTextOptions(std::move(text));
    }
    incrementRevision();
}

uint8_t EditorModel::attributeFlags() const
{
    return uint8_t((m_settings.bright ? 1 : 0) | (m_settings.flash ? 2 : 0));
}

void EditorModel::setAttributeFlags(uint8_t flags)
{
    PaintSettings settings = m_settings;
    settings.bright = (flags & 1) != 0;
    settings.flash = (flags & 2) != 0;
    setSettings(std::move(settings));
}

uint8_t EditorModel::attributeSwatch(bool paper) const
{
    return uint8_t(PixelDocument::ulaPlusRegister(
        paper ? m_settings.paper : m_settings.ink, paper, m_settings.bright, m_settings.flash));
}

// ---- Discrete palette changes ----------------------------------------------------

bool EditorModel::hasEditablePalette() const
{
    return m_document.mode().hasEditablePalette();
}

void EditorModel::changePalette(bool allowed, const std::function<void(PixelDocument&)>& change)
{
    // An open live edit becomes its own step first, also when this change is refused.
    commitPaletteEdit();
    if (strokeInProgress() || !allowed)
        return;
    // Arguments the document refuses (an entry past the palette, a transparent
    // value out of range) leave it unchanged: no step, but a redraw all the same.
    changeDocument(change);
}

void EditorModel::applyPaletteOperation(PaletteOperation operation, uint8_t target)
{
    const uint8_t source = m_settings.index;
    const SpreadModel model = m_spreadModel;
    changePalette(hasEditablePalette(), [=](PixelDocument& document) {
        switch (operation) {
        case PaletteOperation::copy: copyPaletteEntry(document, source, target); break;
        case PaletteOperation::exchange: exchangePaletteEntries(document, source, target); break;
        case PaletteOperation::spread: spreadPalette(document, source, target, model); break;
        }
    });
}

void EditorModel::clearPalette(NextColour to)
{
    changePalette(hasEditablePalette(), [to](PixelDocument& document) { pixmoor::clearPalette(document, to); });
}

void EditorModel::setPalette(const PixmoorPalette& palette)
{
    // A fixed palette is refused here even with ULA+ registers: only loading replaces those.
    changePalette(hasEditablePalette(), [&palette](PixelDocument& document) { document.setPalette(palette); });
}

void EditorModel::loadPalette(const PixmoorPalette& palette)
{
    commitPaletteEdit();
    if (strokeInProgress())
        return;
    if (!m_document.hasReplaceablePalette()) {
        setErrorMessage(std::string(m_document.mode().title()) + " documents have a fixed palette.");
        return;
    }
    const size_t count = palette.colours.size();
    const int64_t needed = m_document.replaceablePaletteCount();
    if (int64_t(count) != needed) {
        setErrorMessage("The palette has " + std::to_string(count) + " colours; this document needs "
            + std::to_string(needed) + ".");
        return;
    }
    const PixelDocument before = m_document;
    PixelDocument changed = m_document;
    if (!changed.setPalette(palette)) {
        setErrorMessage("The palette could not be loaded.");
        return;
    }
    setDocument(std::move(changed));
    recordUndo(before);
    incrementRevision();
}

void EditorModel::setTransparentIndex(std::optional<uint8_t> index)
{
    // The document refuses an index past its palette.
    changePalette(hasEditablePalette(), [index](PixelDocument& document) { document.setTransparentIndex(index); });
}

void EditorModel::setPriority(bool priority)
{
    const uint8_t index = m_settings.index;
    changePalette(hasEditablePalette(), [=](PixelDocument& document) { document.setPriority(priority, index); });
}

void EditorModel::setLoResOffset(uint8_t offset)
{
    const bool allowed = m_document.mode() == TargetMode::loRes16 && offset <= 15 && offset != m_document.loResOffset;
    commitPaletteEdit();
    if (strokeInProgress() || !allowed)
        return;
    const PixelDocument before = m_document;
    PixelDocument changed = m_document;
    changed.setLoResOffset(offset);
    setDocument(std::move(changed));
    // Both colours in use move into the new bank of 16.
    PaintSettings settings = m_settings;
    settings.index = uint8_t(offset * 16 + settings.index % 16);
    setSettings(std::move(settings));
    setBackgroundColour(uint8_t(offset * 16 + m_fillOptions.backgroundIndex % 16));
    recordUndo(before);
    incrementRevision();
}

void EditorModel::setTransparentValue(uint8_t value)
{
    const bool allowed = m_document.transparentValue && *m_document.transparentValue != value;
    changePalette(allowed, [value](PixelDocument& document) { document.setTransparentValue(value); });
}

void EditorModel::setHiResInk(uint8_t ink)
{
    const bool allowed = m_document.mode() == TargetMode::timexHiRes && ink != m_document.hiResInk;
    changePalette(allowed, [ink](PixelDocument& document) { document.setHiResInk(ink); });
}

void EditorModel::setHalfWidth(bool halfWidth)
{
    const bool allowed = m_document.mode() == TargetMode::next640 && halfWidth != m_document.format.halfWidth;
    changePalette(allowed, [halfWidth](PixelDocument& document) { document.setHalfWidth(halfWidth); });
}

// ---- Live palette changes ----------------------------------------------------------

void EditorModel::beginPaletteEdit()
{
    if (strokeInProgress() || !m_document.hasReplaceablePalette() || m_paletteBaseline)
        return;
    dropFloatingPlacement();
    discardPathDraft();
    discardPendingText();
    setPaletteBaseline(m_document);
}

void EditorModel::setPaletteColour(NextColour colour)
{
    beginPaletteEdit();
    if (!m_paletteBaseline)
        return;
    // The document refuses a fixed palette and an index past its palette.
    PixelDocument changed = m_document;
    changed.setPaletteColour(colour, m_settings.index);
    setDocument(std::move(changed));
    incrementRevision();
}

void EditorModel::setULAPlusRegister(NextColour colour, int64_t index)
{
    beginPaletteEdit();
    if (!m_paletteBaseline)
        return;
    PixelDocument changed = m_document;
    changed.setULAPlusRegister(colour, index);
    setDocument(std::move(changed));
    incrementRevision();
}

} // namespace pixmoor
