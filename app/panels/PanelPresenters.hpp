#pragma once

#include <QMetaObject>
#include <QUuid>

class QUndoStack;
class QWidget;

namespace pixmoor {

class ArtworkDocument;
class EditorModel;
class PaletteLibrary;

// The editing window presents these sheets while the editor model asks for
// them; each sheet closes itself when the request ends. A request while the
// sheet is open opens no second one. The connection lives as long as `window`.

// The Palettes sheet while EditorModel::showPalettes() holds.
QMetaObject::Connection presentPalettesPanel(EditorModel& editor, QWidget* window, PaletteLibrary& library);

// The Tile Properties sheet of `part` while EditorModel::showTileProperties() holds.
QMetaObject::Connection presentTilePropertiesPanel(
    EditorModel& editor, ArtworkDocument& artwork, QUuid part, QUndoStack* undoStack, QWidget* window);

} // namespace pixmoor
