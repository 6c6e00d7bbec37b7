#include "editor/EditorModel.hpp"

#include "document/TextCharacters.hpp"

#include <algorithm>

namespace pixmoor {

// Pending text: bitmap text placed with its top-left corner at pendingText,
// shown by displayDocument() and written by commitText() as one undo step.

bool EditorModel::canCommitText() const
{
    return m_pendingText && !m_textOptions.text.empty() && !m_textDragOrigin;
}

void EditorModel::commitText()
{
    if (!m_pendingText || !canCommitText())
        return;
    const PixelPoint at = *m_pendingText;
    const PaintSettings effective = effectiveSettings();
    // The drag fields are left alone: no drag runs when text can be committed.
    setPendingText(std::nullopt);
    changeDocument([&](PixelDocument& document) { text(document, m_textOptions, at, effective); });
}

void EditorModel::discardPendingText()
{
    setPendingText(std::nullopt);
    setTextDragOrigin(std::nullopt);
    setTextBeforeGesture(std::nullopt);
    incrementRevision();
}

void EditorModel::textOptionsChanged()
{
    // Counted in user-perceived characters, so a cut never splits one.
    const std::string& full = m_textOptions.text;
    const auto characters = textCharacters(full, BitmapText::maxCharacters + 1);
    if (int64_t(characters.size()) > BitmapText::maxCharacters) {
        TextSettings options = m_textOptions;
        const std::string_view last = characters[size_t(BitmapText::maxCharacters - 1)];
        options.text.resize(size_t(last.data() + last.size() - full.data()));
        setTextOptions(std::move(options));
    }
    incrementRevision();
}

std::optional<PixelRegion> EditorModel::pendingTextBounds() const
{
    if (!m_pendingText)
        return std::nullopt;
    const BitmapText layout(m_textOptions);
    const PixelPoint at = *m_pendingText;
    return PixelRegion { at.x, at.y, std::min(m_document.width() - at.x, layout.width),
        std::min(m_document.height() - at.y, layout.height) };
}

// ---- Pointer gestures of the text tool --------------------------------------------

void EditorModel::textPress(PixelPoint point, PixelPoint mapped)
{
    setTextBeforeGesture(m_pendingText);
    // A press on the text grabs it; elsewhere the text jumps to the press point.
    const auto bounds = pendingTextBounds();
    if (!bounds || !bounds->contains(mapped))
        setPendingText(point);
    setTextDragOrigin(mapped);
    setTextDragPosition(*m_pendingText);
    incrementRevision();
}

void EditorModel::textMove(PixelPoint mapped)
{
    // The text's corner stays on the canvas.
    const PixelPoint moved {
        std::clamp<int64_t>(mapped.x + m_textDragPosition.x - m_textDragOrigin->x, 0, m_document.width() - 1),
        std::clamp<int64_t>(mapped.y + m_textDragPosition.y - m_textDragOrigin->y, 0, m_document.height() - 1),
    };
    setPendingText(moved);
    setPendingText(m_drawingHelpers.grid.snapped(moved, true, false, m_document.format));
    incrementRevision();
}

void EditorModel::textEnd(bool cancelled)
{
    if (cancelled)
        setPendingText(m_textBeforeGesture);
    setTextDragOrigin(std::nullopt);
    setTextBeforeGesture(std::nullopt);
    incrementRevision();
    finishGestureState();
}

} // namespace pixmoor
