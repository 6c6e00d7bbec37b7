/*
 * Decides which editor a menu command acts on and whether that command is enabled at the moment.
 * The target picked by targetEditor is meant to be passed to commandEnabled, which reads the
 * editor's state afresh on each call. Nothing is stored or changed here, so an answer holds only
 * until the focus, a draft, a gesture or the document changes.
 */
#include "app/shell/EditorCommandRules.hpp"

#include "editor/DocumentExport.hpp"
#include "editor/EditorModel.hpp"
#include "editor/MapEditorModel.hpp"

namespace pixmoor {

namespace {

bool exportAvailable(DocumentExport kind, const EditorModel& target)
{
    return kind.isAvailable(target.document());
}

} // namespace

// A focused map yields null rather than the active editor, so that Undo or Cut pressed over a map
// cannot reach a pixel editor without the focus. commandEnabled then answers from the map instead.
EditorModel* targetEditor(EditorModel* focused, const MapEditorModel* focusedMap, EditorModel* active)
{
    if (focused)
        return focused;
    if (focusedMap)
        return nullptr;
    return active;
}

// The first draft found decides alone: with a helpers draft that is invalid the answer is false,
// even if a path draft could be applied. The order of the checks is therefore part of the rule.
bool canApplyPreview(const EditorModel& target)
{
    if (const auto& draft = target.helpersDraft())
        return draft->isValid(target.document().format) && !target.gestureInProgress();
    if (target.replacementDraft())
        return target.canApplyReplacement();
    if (target.perspectiveDraft())
        return target.canApplyPerspective();
    if (target.canCommitPlacement() || target.canCommitText())
        return true;
    return target.pathDraft() && target.pathDraft()->canApply();
}

// Asks only whether something is pending, not whether it is valid, so a draft that cannot be
// applied can still be dropped.
bool canCancelPreview(const EditorModel& target)
{
    return target.helpersDraft() || target.replacementDraft() || target.perspectiveDraft()
        || target.hasFloatingPlacement() || target.pathDraft() || target.pendingText();
}

// Each command listed here is also refused by commandEnabled while a text field has the keyboard,
// which leaves the bare key to the typing. A command added here needs the same check there.
bool usesPlainKey(MenuCommand command)
{
    switch (command) {
    case MenuCommand::sampleColour:
    case MenuCommand::removeLastVertex:
    case MenuCommand::toggleEraser:
    case MenuCommand::increaseSize:
    case MenuCommand::decreaseSize:
    case MenuCommand::cancelPreview: return true;
    default: return false;
    }
}

bool commandEnabled(MenuCommand command, const EditorModel* target, const MapEditorModel* focusedMap)
{
    using C = MenuCommand;
    // Without an editor only a focused map can enable anything: its own undo and redo, plus fit
    // and zoom. With neither, every command is off.
    if (!target) {
        if (focusedMap && command == C::undo)
            return focusedMap->canUndo();
        if (focusedMap && command == C::redo)
            return focusedMap->canRedo();
        return focusedMap && (command == C::fitCanvas || command == C::zoomIn || command == C::zoomOut);
    }
    const EditorModel& t = *target;
    const bool typing = t.textInputFocused();
    const bool gesture = t.gestureInProgress();
    const TargetMode mode = t.document().format.mode;
    const bool customBrush = t.activeSavedBrush() != nullptr;
    switch (command) {
    case C::exportPNG: return exportAvailable(DocumentExport::png, t);
    case C::exportScreen: return exportAvailable(DocumentExport::screen, t);
    case C::exportTiles: return exportAvailable(DocumentExport::tiles, t);
    case C::exportSprites: return exportAvailable(DocumentExport::sprites, t);
    // The Edit items give way to the text field's own while it has the keyboard.
    case C::undo: return !typing && t.canUndo();
    case C::redo: return !typing && t.canRedo();
    case C::cut:
    // A selection that can be copied is not enough: with any pickup shape but the rectangle, both
    // Cut and Copy stay off.
    case C::copy: return !typing && t.canCopySelection() && t.pickupShape() == BrushPickupShape::rectangle;
    case C::paste:
    case C::selectAll:
    case C::deselect: return !typing;
    case C::applyPreview: return !typing && canApplyPreview(t);
    case C::cancelPreview: return !typing && canCancelPreview(t);
    case C::paintingMode: return !gesture;
    case C::togglePerspective:
    case C::perspectiveSettings: return !gesture;
    case C::antialias:
    case C::stepAntialias: return mode.hasEditablePalette() && !gesture;
    case C::sampleColour: return !typing;
    case C::toggleSymmetry:
    case C::tool: return true;
    case C::removeLastVertex:
        // Needs a polygon draft that is not being drawn at that moment; other path kinds have no
        // vertex to remove here.
        return !typing && t.pathDraft() && t.pathDraft()->kind == PathKind::polygon && !t.pathDraft()->drawing;
    case C::replaceColours: return !gesture;
    case C::palettes: return t.document().hasReplaceablePalette();
    case C::transformBrush: return !gesture && customBrush;
    case C::pickUpSelection: return t.canPickUpBrush();
    case C::flipHorizontal:
    case C::flipVertical:
    case C::rotateBrush:
    case C::stampBrush: return customBrush;
    case C::toggleEraser:
    case C::increaseSize:
    case C::decreaseSize: return !typing;
    case C::zoomIn: return t.canZoomIn();
    case C::zoomOut: return t.canZoomOut();
    case C::fitCanvas:
    case C::grid:
    case C::pixelGrid:
    case C::toggleMagnifier: return true;
    case C::halfWidthPixels: return mode == TargetMode::next640;
    case C::highlightPriority: return mode.hasEditablePalette();
    case C::drawingHelpers: return !gesture;
    }
    // The switch has no default, so compilers can warn about a command without a rule; such a
    // command ends up here, disabled.
    return false;
}

} // namespace pixmoor
