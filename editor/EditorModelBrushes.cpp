#include "editor/EditorModel.hpp"

#include "editor/BrushStore.hpp"
#include "paint/Selection.hpp"

#include <algorithm>

namespace pixmoor {

// The user's saved brushes live in the brush store that every editor of the
// same brush file shares; each change of the list writes the file whole, on
// the store's writer thread. The
// chosen brush (selectedBrushID) is the model's own and is never stored.
// Brush operations change no document and record no undo step.

namespace {

// The first brush of the list with the id.
SavedBrush* findBrush(std::vector<SavedBrush>& brushes, const std::optional<QUuid>& id)
{
    if (!id)
        return nullptr;
    const auto found = std::ranges::find(brushes, *id, &SavedBrush::id);
    return found == brushes.end() ? nullptr : &*found;
}

} // namespace

const std::vector<SavedBrush>& EditorModel::brushes() const
{
    return m_brushStore->brushes();
}

void EditorModel::restoreBrushes()
{
    if (!m_storageEnabled)
        return;
    if (auto message = m_brushStore->restore())
        setErrorMessage(std::move(message));
    const auto& list = brushes();
    const auto first = std::ranges::find_if(
        list, [&](const SavedBrush& saved) { return saved.brush.mode.sharesCells(m_document.mode()); });
    selectBrush(first == list.end() ? std::nullopt : std::optional(first->id));
}

void EditorModel::saveBrushes()
{
    if (!m_storageEnabled)
        return;
    const auto write = m_brushStore->save();
    if (!write) {
        setErrorMessage(write.error());
        return;
    }
    if (*write == 0)
        return;
    // The write that carries this list, or a later one that carries it too,
    // reports here; writes asked for by other editors of the same file are
    // theirs to report.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_brushStore.get(), &BrushStore::saveFinished, this,
        [this, connection, awaited = *write](quint64 finished, const QString& failure) {
            if (finished < awaited)
                return;
            disconnect(*connection);
            if (!failure.isEmpty())
                setErrorMessage(failure.toStdString());
        });
}

const SavedBrush* EditorModel::activeSavedBrush() const
{
    if (!m_useCustomBrush || !m_selectedBrushID)
        return nullptr;
    const auto& list = brushes();
    const auto found = std::ranges::find(list, *m_selectedBrushID, &SavedBrush::id);
    if (found == list.end() || !found->brush.mode.sharesCells(m_document.mode()))
        return nullptr;
    return &*found;
}

std::optional<PixelBrush> EditorModel::activeCustomBrush() const
{
    if (const SavedBrush* saved = activeSavedBrush())
        return saved->brush;
    return std::nullopt;
}

std::vector<SavedBrush> EditorModel::compatibleBrushes() const
{
    std::vector<SavedBrush> compatible;
    for (const SavedBrush& saved : brushes())
        if (saved.brush.mode.sharesCells(m_document.mode()))
            compatible.push_back(saved);
    return compatible;
}

void EditorModel::selectBrush(std::optional<QUuid> id)
{
    setSelectedBrushID(id);
}

bool EditorModel::canPickUpBrush() const
{
    return canCopySelection() && (m_pickupShape == BrushPickupShape::rectangle || m_selectionMask);
}

void EditorModel::pickUpBrush()
{
    if (!canPickUpBrush() || !m_selection)
        return;
    const auto copied = copyRegion(m_document, *m_selection);
    if (!copied)
        return;
    // A brush this large could not be read back from the brush file.
    if (copied->width > PixelBrush::maxSide || copied->height > PixelBrush::maxSide) {
        setErrorMessage(pickUpRefusal(*copied));
        return;
    }
    const auto mask = m_pickupShape == BrushPickupShape::freeform ? m_selectionMask : std::nullopt;
    SavedBrush saved { QUuid::createUuid(), "Brush " + std::to_string(brushes().size() + 1),
        PixelBrush::fromSelection(*copied, mask, std::nullopt) };
    if (!saved.brush.isValid()) {
        setErrorMessage(std::string("The selection cannot be picked up as a brush."));
        return;
    }
    addBrush(std::move(saved));
    deselect();
    setTool(PaintTool::stamp);
    saveBrushes();
}

void EditorModel::useSavedBrush(QUuid id)
{
    if (m_baseline)
        return;
    closePanels();
    dropProvisionalObjects();
    selectBrush(id);
    setUseCustomBrush(true);
    incrementRevision();
}

void EditorModel::deleteBrushes(QUuid id)
{
    if (m_baseline)
        return;
    cancelBrushGeometry();
    cancelPerspective();
    dropFloatingPlacement();
    std::vector<SavedBrush> list = brushes();
    std::erase_if(list, [&](const SavedBrush& saved) { return saved.id == id; });
    if (m_selectedBrushID == id) {
        selectBrush(std::nullopt);
        setUseCustomBrush(false);
    }
    m_brushStore->setBrushes(std::move(list));
    // Written also when nothing was removed.
    saveBrushes();
}

void EditorModel::addBrush(SavedBrush brush)
{
    const QUuid id = brush.id;
    std::vector<SavedBrush> list = brushes();
    list.push_back(std::move(brush));
    m_brushStore->setBrushes(std::move(list));
    selectBrush(id);
    setUseCustomBrush(true);
}

void EditorModel::changeChosenBrush(
    bool wholeGesture, bool replacesStamp, const std::function<void(PixelBrush&)>& change)
{
    std::vector<SavedBrush> list = brushes();
    SavedBrush* chosen = findBrush(list, m_selectedBrushID);
    if ((wholeGesture ? gestureInProgress() : m_baseline.has_value()) || !chosen)
        return;
    cancelBrushGeometry();
    cancelPerspective();
    change(chosen->brush);
    m_brushStore->setBrushes(std::move(list));
    // A floating stamp follows the new shape.
    if (replacesStamp && m_pendingStamp)
        placeStamp();
    incrementRevision();
    saveBrushes();
}

void EditorModel::flipOrRotateBrush(std::optional<bool> horizontal)
{
    // An invalid brush, and a turned timexHiColour one, stay as they are.
    changeChosenBrush(false, true, [&](PixelBrush& brush) {
        if (horizontal)
            brush.flip(*horizontal);
        else
            brush.rotateClockwise();
    });
}

void EditorModel::setBrushAnchor(std::optional<PixelPoint> anchor)
{
    if (anchor && (std::abs(anchor->x) > PixelBrush::anchorLimit || std::abs(anchor->y) > PixelBrush::anchorLimit))
        return;
    changeChosenBrush(true, true, [&](PixelBrush& brush) { brush.anchor = anchor; });
}

void EditorModel::setBrushTransparentIndex(std::optional<uint8_t> index)
{
    // A changed index drops the transparency mask; the same one keeps it.
    changeChosenBrush(false, false, [&](PixelBrush& brush) { brush.setTransparentIndex(index); });
}

} // namespace pixmoor
