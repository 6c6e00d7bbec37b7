#include "editor/EditorModel.hpp"

#include "document/Json.hpp"
#include "editor/Clipboard.hpp"
#include "paint/Selection.hpp"

#include <nlohmann/json.hpp>

#include <span>

namespace pixmoor {

// Copy, Cut and Paste carry a selection as compact JSON under
// selectionClipboardType. What Paste reads is outside input: its size is checked
// before anything is parsed, it is decoded by the selection's strict reader and
// used only when valid. Copy refuses what Paste would refuse for its size, so
// nothing goes onto the clipboard that can never come back.

namespace {

constexpr std::string_view screenKindMessage = "A selection pastes into the same kind of screen: ULA into ULA, "
                                               "Hi-Colour into Hi-Colour, and any palette mode into another.";
constexpr std::string_view tooLargeMessage
    = "The selection is too large to copy. Select a smaller area, or pick it up as a brush.";

} // namespace

bool EditorModel::canCopySelection() const
{
    return m_selection && !hasFloatingPlacement() && !m_selecting && !m_baseline && !m_pathDraft && !m_pendingText;
}

bool EditorModel::copyToClipboard()
{
    commitPaletteEdit();
    // A lasso selection is picked up as a brush, never copied.
    if (!canCopySelection() || m_pickupShape != BrushPickupShape::rectangle || !m_selection)
        return true;
    const auto copied = copyRegion(m_document, *m_selection);
    if (!copied)
        return true;
    const std::string encoded = nlohmann::json(*copied).dump();
    if (int64_t(encoded.size()) >= clipboardLimit) {
        setErrorMessage(std::string(tooLargeMessage));
        return false;
    }
    m_clipboard->setData(selectionClipboardType, QByteArray(encoded.data(), qsizetype(encoded.size())));
    return true;
}

void EditorModel::copySelection()
{
    copyToClipboard();
}

void EditorModel::cutSelection()
{
    if (!canCopySelection() || m_pickupShape != BrushPickupShape::rectangle || m_isPlaying || !m_selection)
        return;
    // Pixels too many to paste back are not cleared.
    if (!copyToClipboard())
        return;
    const PixelRegion region = *m_selection;
    changeDocument([&region](PixelDocument& document) { eraseRegion(document, region); });
    setSelection(std::nullopt);
    incrementRevision();
}

void EditorModel::paste()
{
    commitPaletteEdit();
    if (m_baseline || m_selecting || m_isPlaying)
        return;
    const auto data = m_clipboard->data(selectionClipboardType);
    if (!data || data->size() >= clipboardLimit)
        return;
    auto decoded = decodeJson<PixelSelection>(
        std::span(reinterpret_cast<const uint8_t*>(data->constData()), size_t(data->size())));
    if (!decoded || !decoded->isValid())
        return;
    if (!decoded->mode.sharesCells(m_document.mode())) {
        setErrorMessage(std::string(screenKindMessage));
        return;
    }
    const PixelPoint corner = m_selection ? PixelPoint { m_selection->x, m_selection->y } : PixelPoint {};
    setPastePosition(m_drawingHelpers.grid.snapped(corner, true, true, m_document.format));
    discardPathDraft();
    discardPendingText();
    // A paste replaces whatever floated before.
    setPendingStamp(false);
    setPendingPaste(std::move(*decoded));
    placeStamp();
    // Where the paste lands may lie out of view (the top left of a large
    // canvas seen elsewhere): the canvas scrolls to it.
    setPasteReveals(m_pasteReveals + 1);
}

} // namespace pixmoor
