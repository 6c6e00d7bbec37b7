#pragma once

#include <cstdint>

namespace pixmoor {

class EditorModel;
class MapEditorModel;

// The menu commands that act on a part editor (and, for Undo and Redo, on a
// map editor), in menu order.
enum class MenuCommand : uint8_t {
    // File
    exportPNG,
    exportScreen,
    exportTiles,
    exportSprites,
    // Edit
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    deselect,
    applyPreview,
    cancelPreview,
    // Draw
    paintingMode,
    antialias,
    stepAntialias,
    sampleColour,
    toggleSymmetry,
    tool,
    removeLastVertex,
    // Palette
    replaceColours,
    palettes,
    // Brush
    pickUpSelection,
    transformBrush,
    togglePerspective,
    perspectiveSettings,
    stampBrush,
    flipHorizontal,
    flipVertical,
    rotateBrush,
    toggleEraser,
    increaseSize,
    decreaseSize,
    // View
    fitCanvas,
    zoomIn,
    zoomOut,
    grid,
    pixelGrid,
    halfWidthPixels,
    highlightPriority,
    toggleMagnifier,
    drawingHelpers,
};

// The editor a part command acts on: the window's focused part editor; none
// while a map editor is focused (a map window never lets part commands fall
// through to another window); else the last active part editor.
EditorModel* targetEditor(EditorModel* focused, const MapEditorModel* focusedMap, EditorModel* active);

// Whether a menu command can act: a plain function of the target (none: no
// target) and, for Undo, Redo and the zoom commands without a target, of the
// focused map editor (whose zoom commands are always there: at its last step
// a step further changes nothing).
bool commandEnabled(MenuCommand command, const EditorModel* target, const MapEditorModel* focusedMap = nullptr);

// The rules of Apply Preview and Cancel Preview.
bool canApplyPreview(const EditorModel& target);
bool canCancelPreview(const EditorModel& target);

// Whether a command's shortcut is a plain key (no modifier), which must give
// way to typing while a text field has the keyboard.
bool usesPlainKey(MenuCommand command);

} // namespace pixmoor
