/*
 * Drives three panels that share one life cycle: opening copies the current state into a draft or
 * source, an update starts a background job on it, and applying or cancelling ends it. The busy
 * flag is raised before a job starts and lowered by its publication or failure, and the canApply
 * methods refuse while it is set. Applying takes what it needs out of the panel's members and only
 * then calls the matching cancel method, because that clears them. Colour replacement changes the
 * document as one undo step, perspective changes only the paint settings, and a brush transform
 * adds a new brush.
 */
#include "editor/EditorModel.hpp"

#include "editor/BrushStore.hpp"
#include "document/MemoryRefusal.hpp"
#include "editor/PreviewRunner.hpp"
#include "paint/BrushTransform.hpp"
#include "paint/PerspectiveProjection.hpp"

#include <algorithm>

namespace pixmoor {

// The background previews of the colour replacement, perspective and brush
// transform panels. Each request copies its inputs on the main thread and
// starts a job on the preview runner; the job computes on the copies (never
// reading the model) and returns the publication, which the runner calls on
// the main thread unless the request was stopped or the model is gone. A new
// request replaces, and so stops, the task of the one before, so only the
// latest result is ever published; each publication also checks that its
// draft is still the one shown. A job that fails publishes its failure
// instead: the panel stops waiting and says why.

namespace {

// Shared by the failure callbacks of all three panels, so that running out of memory gets its own
// wording and any other exception a general one.
std::string previewFailure(const std::exception_ptr& error)
{
    return isOutOfMemory(error) ? memoryRanOut("making the preview") : std::string("The preview could not be made.");
}

} // namespace

// ---- Colour replacement ---------------------------------------------------------

void EditorModel::beginColourReplacement()
{
    if (gestureInProgress())
        return;
    // An open run of live palette changes becomes its own undo step here, before the document is
    // copied as the source.
    commitPaletteEdit();
    closePanels();

    const bool selected = canPickUpBrush();
    setReplacementRegion(selected ? m_selection : std::nullopt);
    // The mask goes with a region marked by lasso; a rectangular region counts as a whole and
    // carries none.
    setReplacementMask(
        m_replacementRegion && m_pickupShape == BrushPickupShape::freeform ? m_selectionMask : std::nullopt);
    dropProvisionalObjects();
    // Copied after the provisional objects are dropped, so the source is the document as that
    // leaves it. canApplyReplacement() later compares this copy with the live document.
    setReplacementSource(m_document);

    // The colour the user paints with is the one replaced.
    const bool attributes = m_document.mode().usesAttributes();
    const bool background = attributes ? effectiveSettings().drawsPaper() : m_drawWithBackground;
    ColourReplacement draft;
    draft.source = background ? backgroundColour() : foregroundColour();
    draft.target = background ? foregroundColour() : backgroundColour();
    // Replacing a colour with itself would do nothing, so the target moves on to the next colour
    // and wraps at the end. In an attribute mode with both colours 7, (7 + 1) % 8 gives 0.
    if (draft.target == draft.source) {
        const int64_t colours = attributes ? 8 : m_document.mode().colourCount();
        draft.target = uint8_t((draft.target + 1) % colours);
    }
    draft.scope = m_replacementRegion ? ReplacementScope::selection : ReplacementScope::canvas;
    // A single field is chosen when exactly one of ink and paper is written; with both or neither
    // written, both are replaced.
    draft.fields = m_settings.writeInk && !m_settings.writePaper ? ReplacementFields::ink
        : m_settings.writePaper && !m_settings.writeInk          ? ReplacementFields::paper
                                                                 : ReplacementFields::both;
    setReplacementDraft(draft);
    updateReplacementPreview();
}

void EditorModel::updateReplacementPreview()
{
    if (!m_replacementSource || !m_replacementDraft)
        return;
    // Stopped here because the assignment below replaces the old task only after the document has
    // been copied for the new one.
    if (m_replacementTask)
        m_replacementTask->stop();
    setReplacementBusy(true);
    // The earlier preview stays until the new one arrives, but a count of 0 and the busy flag keep
    // it from being applied.
    setReplacementCount(0);
    incrementRevision();
    m_replacementTask = m_previewRunner->start(*this,
        [this, source = *m_replacementSource, draft = *m_replacementDraft, region = m_replacementRegion,
            mask = m_replacementMask](std::stop_token stop) -> PreviewRunner::Publication {
            PixelDocument result = source;
            std::optional<std::span<const uint8_t>> inside;
            // The span points into the mask held by the job itself, so it stays valid for the
            // whole computation. Without a mask it stays nullopt, which differs from an empty
            // mask.
            if (mask)
                inside = std::span<const uint8_t>(*mask);
            const int64_t count = replaceColours(result, draft, region, inside, stop);
            return [this, draft, result = std::move(result), count] {
                if (m_replacementDraft != draft)
                    return;
                setReplacementPreview(result);
                setReplacementCount(count);
                setReplacementBusy(false);
                incrementRevision();
            };
        },
        [this, draft = *m_replacementDraft](std::exception_ptr error) {
            if (m_replacementDraft != draft)
                return;
            // The count is still 0 from the request, and with no preview either, nothing can be
            // applied although the panel is no longer busy.
            setReplacementPreview(std::nullopt);
            setReplacementBusy(false);
            setErrorMessage(previewFailure(error));
            incrementRevision();
        });
}

// Also runs at the end of applyReplacement() and from deselect(). With the draft gone, a
// publication that still arrived would fail its draft comparison and change nothing.
void EditorModel::cancelReplacement()
{
    m_replacementTask.reset();
    setReplacementDraft(std::nullopt);
    setReplacementSource(std::nullopt);
    setReplacementPreview(std::nullopt);
    setReplacementRegion(std::nullopt);
    setReplacementMask(std::nullopt);
    setReplacementCount(0);
    setReplacementBusy(false);
    incrementRevision();
}

bool EditorModel::canApplyReplacement() const
{
    // A result computed from a document that changed since is refused.
    return m_replacementDraft && !m_replacementBusy && m_replacementCount > 0 && m_replacementPreview
        && m_replacementSource == m_document;
}

void EditorModel::applyReplacement()
{
    if (!canApplyReplacement())
        return;
    const PixelDocument before = m_document;
    // Must come before cancelReplacement(), which clears the preview.
    setDocument(*m_replacementPreview);
    cancelReplacement();
    recordUndo(before);
    incrementRevision();
}

// ---- Perspective ----------------------------------------------------------------

void EditorModel::togglePerspective()
{
    if (gestureInProgress())
        return;
    // Drops an open draft, which would otherwise still hold the enabled flag from before the
    // toggle and could put it back when applied.
    cancelPerspective();
    PaintSettings settings = m_settings;
    settings.perspective.enabled = !settings.perspective.enabled;
    setSettings(std::move(settings));
    optionsChanged();
    if (m_pendingStamp)
        placeStamp();
}

void EditorModel::openPerspectiveSettings()
{
    if (gestureInProgress())
        return;
    closePanels();
    setPerspectiveDraft(m_settings.perspective);
    updatePerspectivePreview();
}

PixelPoint EditorModel::perspectivePreviewPoint() const
{
    if (m_pendingStamp)
        return m_pastePosition;
    // With nothing floating, the middle of the canvas stands in: 256 by 192 pixels give the point
    // 128, 96.
    return { m_document.format.width / 2, m_document.format.height / 2 };
}

void EditorModel::updatePerspectivePreview()
{
    if (!m_perspectiveDraft)
        return;
    if (m_perspectiveTask)
        m_perspectiveTask->stop();
    const std::optional<PixelBrush> brush = activeCustomBrush();
    setPerspectiveBusy(brush.has_value());
    incrementRevision();
    if (!brush) {
        // Nothing to project: a valid draft applies as it is.
        m_perspectiveTask.reset();
        // canApplyPerspective() accepts a missing preview as long as no saved brush is active.
        setPerspectivePreview(std::nullopt);
        return;
    }
    // A brush perspective fill lays the brush on the plane even with perspective painting off.
    const bool project = m_perspectiveDraft->enabled || m_fillOptions.style == FillStyle::brushPerspective;
    m_perspectiveTask = m_previewRunner->start(*this,
        [this, brush = *brush, point = perspectivePreviewPoint(), format = m_document.format,
            draft = *m_perspectiveDraft, project](std::stop_token stop) -> PreviewRunner::Publication {
            // Without projection the brush itself is published unchanged, so the panel still gets
            // a preview and the draft can be applied.
            std::optional<PixelBrush> result = project ? projected(brush, point, format, draft, stop) : brush;
            return [this, draft, result = std::move(result)] {
                if (m_perspectiveDraft != draft)
                    return;
                setPerspectivePreview(result);
                setPerspectiveBusy(false);
                incrementRevision();
            };
        },
        [this, draft = *m_perspectiveDraft](std::exception_ptr error) {
            if (m_perspectiveDraft != draft)
                return;
            setPerspectivePreview(std::nullopt);
            setPerspectiveBusy(false);
            setErrorMessage(previewFailure(error));
            incrementRevision();
        });
}

void EditorModel::cancelPerspective()
{
    m_perspectiveTask.reset();
    setPerspectiveDraft(std::nullopt);
    setPerspectivePreview(std::nullopt);
    setPerspectiveBusy(false);
    incrementRevision();
}

bool EditorModel::canApplyPerspective() const
{
    // With a saved brush active, a projection that failed or gave no result blocks the draft, even
    // a valid one.
    return m_perspectiveDraft && m_perspectiveDraft->isValid() && !m_perspectiveBusy
        && (m_perspectivePreview || !activeSavedBrush());
}

void EditorModel::applyPerspective()
{
    if (!canApplyPerspective())
        return;
    PaintSettings settings = m_settings;
    // Only the settings are taken over; the projected brush served as a preview and is discarded
    // by cancelPerspective().
    settings.perspective = *m_perspectiveDraft;
    setSettings(std::move(settings));
    cancelPerspective();
    optionsChanged();
    if (m_pendingStamp)
        placeStamp();
}

// ---- Brush transform --------------------------------------------------------------

void EditorModel::beginBrushGeometry()
{
    const SavedBrush* active = activeSavedBrush();
    if (gestureInProgress() || !active)
        return;
    // A copy, because the calls below change the model while the pointer refers to a brush it
    // holds.
    const SavedBrush source = *active;
    closePanels();
    dropFloatingPlacement();
    setBrushGeometrySource(source);
    // Opens as a resize of the brush to its own size; the first change starts a computation.
    BrushTransform transform;
    transform.width = source.brush.width;
    transform.height = source.brush.height;
    setBrushGeometrySettings(transform);
    // Equal to the source at first, so canApplyBrushGeometry() refuses until a computation yields
    // a different brush.
    setBrushGeometryPreview(source.brush);
}

void EditorModel::updateBrushGeometryPreview()
{
    if (!m_brushGeometrySource)
        return;
    if (m_brushGeometryTask)
        m_brushGeometryTask->stop();
    setBrushGeometryBusy(true);
    setBrushGeometryError(std::nullopt);
    m_brushGeometryTask = m_previewRunner->start(*this,
        [this, brush = m_brushGeometrySource->brush, transform = m_brushGeometrySettings,
            aspect = m_document.format.pixelAspect()](std::stop_token stop) -> PreviewRunner::Publication {
            std::optional<PixelBrush> result = transformed(brush, transform, aspect, stop);
            // Checks only that a source is still set, not the settings, so keeping out an older
            // result rests on the stop above.
            return [this, result = std::move(result)] {
                if (!m_brushGeometrySource)
                    return;
                // An empty result means the transform could not be made with these settings; it
                // clears the preview and shows an error, without any exception being thrown.
                setBrushGeometryPreview(result);
                setBrushGeometryBusy(false);
                if (result)
                    setBrushGeometryError(std::nullopt);
                else
                    setBrushGeometryError(std::string(brushGeometryFailure));
            };
        },
        [this](std::exception_ptr error) {
            if (!m_brushGeometrySource)
                return;
            setBrushGeometryPreview(std::nullopt);
            setBrushGeometryBusy(false);
            setBrushGeometryError(previewFailure(error));
        });
}

void EditorModel::cancelBrushGeometry()
{
    m_brushGeometryTask.reset();
    setBrushGeometrySource(std::nullopt);
    setBrushGeometryPreview(std::nullopt);
    setBrushGeometryError(std::nullopt);
    setBrushGeometryBusy(false);
}

bool EditorModel::canApplyBrushGeometry() const
{
    return !m_brushGeometryBusy && m_brushGeometryPreview
        && (!m_brushGeometrySource || *m_brushGeometryPreview != m_brushGeometrySource->brush);
}

void EditorModel::applyBrushGeometry()
{
    if (!canApplyBrushGeometry() || !m_brushGeometrySource || !m_brushGeometryPreview)
        return;
    // The source must still be in the list as it was.
    const SavedBrush& source = *m_brushGeometrySource;
    // Both id and pixels must match, so a brush removed or altered since the panel opened adds
    // nothing and the panel stays open.
    const bool present = std::ranges::any_of(
        brushes(), [&](const SavedBrush& s) { return s.id == source.id && s.brush == source.brush; });
    if (!present)
        return;
    // Built before cancelBrushGeometry(), since source refers into the member which that clears.
    // The fresh id makes it a separate brush beside the original; one named Leaf gives "Leaf · "
    // followed by the kind.
    SavedBrush made { QUuid::createUuid(), source.name + " · " + std::string(m_brushGeometrySettings.kind.rawValue()),
        *m_brushGeometryPreview };
    addBrush(std::move(made));
    cancelBrushGeometry();
    incrementRevision();
    saveBrushes();
}

} // namespace pixmoor
