#include "editor/EditorModel.hpp"

#include "document/Json.hpp"
#include "editor/Clipboard.hpp"
#include "paint/Selection.hpp"

#include <nlohmann/json.hpp>

#include <limits>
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
// 2073600 as "2,073,600".
std::string withThousands(int64_t number)
{
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (size_t index = 0; index < digits.size(); ++index) {
        if (index > 0 && (digits.size() - index) % 3 == 0)
            grouped += ',';
        grouped += digits[index];
    }
    return grouped;
}

std::string pixelSize(int64_t width, int64_t height)
{
    return std::to_string(width) + " × " + std::to_string(height) + " pixels";
}

std::string pixelSize(const PixelSelection& copied)
{
    return pixelSize(copied.width, copied.height);
}

} // namespace

bool EditorModel::canCopySelection() const
{
    return m_selection && !hasFloatingPlacement() && !m_selecting && !m_baseline && !m_pathDraft && !m_pendingText;
}

int64_t EditorModel::largestCopyArea(TargetMode mode)
{
    // Everything but the pixels and the cells, at its longest: the largest
    // sizes and a whole palette of the highest levels.
    const PixelSelection frame { mode, PixelSelection::maxSide, PixelSelection::maxSide, {}, {},
        std::vector<NextColour>(size_t(mode.colourCount()), NextColour(7, 7, 7)) };
    const int64_t room = clipboardLimit - 1 - int64_t(nlohmann::json(frame).dump().size());
    // A pixel is its highest value and a comma; a cell of attributes "255,".
    const int64_t pixelBytes = int64_t(std::to_string(mode.usesAttributes() ? 1 : mode.colourCount() - 1).size()) + 1;
    if (!mode.usesAttributes())
        return room / pixelBytes;
    const int64_t cell = mode.cellWidth() * mode.cellHeight();
    return room * cell / (pixelBytes * cell + 4);
}

int64_t EditorModel::shortestClipboardForm(TargetMode mode, int64_t width, int64_t height)
{
    if (width < 1 || height < 1)
        return 0;
    // Sides beyond any canvas: a count that cannot overflow and is far past the limit.
    if (width > PixelSelection::maxSide || height > PixelSelection::maxSide)
        return std::numeric_limits<int64_t>::max();
    // Every pixel and every cell a single digit and a comma, the last without one.
    const int64_t pixels = width * height;
    const int64_t cells = mode.usesAttributes() ? pixels / (mode.cellWidth() * mode.cellHeight()) : 0;
    return 2 * pixels - 1 + (cells > 0 ? 2 * cells - 1 : 0);
}

std::optional<std::string> EditorModel::clipboardForm(const PixelSelection& copied)
{
    if (shortestClipboardForm(copied.mode, copied.width, copied.height) >= clipboardLimit)
        return std::nullopt;
    std::string encoded = nlohmann::json(copied).dump();
    if (int64_t(encoded.size()) >= clipboardLimit)
        return std::nullopt;
    return encoded;
}

std::string EditorModel::copyRefusal(TargetMode mode, int64_t width, int64_t height) const
{
    // Rounded down, so that a selection of the size named always copies.
    const int64_t limit = largestCopyArea(mode) / 1000 * 1000;
    const bool brush = width <= PixelBrush::maxSide && height <= PixelBrush::maxSide;
    return "The selection (" + pixelSize(width, height) + ") is too large to copy: the clipboard holds up to "
        + withThousands(limit) + " pixels of this screen. Select a smaller area"
        + (brush ? ", or pick it up as a brush." : ".");
}

std::string EditorModel::pickUpRefusal(const PixelSelection& copied) const
{
    const bool copies = m_pickupShape == BrushPickupShape::rectangle && clipboardForm(copied);
    return "The selection (" + pixelSize(copied) + ") is larger than a brush may be ("
        + std::to_string(PixelBrush::maxSide) + " pixels a side). Select a smaller part to pick up"
        + (copies ? ", or use Copy and Paste for all of it." : ".");
}

bool EditorModel::copyToClipboard()
{
    commitPaletteEdit();
    // A lasso selection is picked up as a brush, never copied.
    if (!canCopySelection() || m_pickupShape != BrushPickupShape::rectangle || !m_selection)
        return true;
    // A selection too large even at its shortest is refused before anything
    // is gathered: copying and encoding a whole HD screen only to find that
    // out kept the window from answering for seconds.
    const PixelRegion& region = *m_selection;
    const CanvasFormat& format = m_document.format;
    const bool onCanvas = region.x >= 0 && region.y >= 0 && region.width <= format.width - region.x
        && region.height <= format.height - region.y;
    if (onCanvas && shortestClipboardForm(format.mode, region.width, region.height) >= clipboardLimit) {
        setErrorMessage(copyRefusal(format.mode, region.width, region.height));
        return false;
    }
    ++m_copiesGathered;
    const auto copied = copyRegion(m_document, region);
    if (!copied)
        return true;
    const auto encoded = clipboardForm(*copied);
    if (!encoded) {
        setErrorMessage(copyRefusal(copied->mode, copied->width, copied->height));
        return false;
    }
    m_clipboard->setData(selectionClipboardType, QByteArray(encoded->data(), qsizetype(encoded->size())));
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
