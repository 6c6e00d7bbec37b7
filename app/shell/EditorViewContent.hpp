#pragma once

#include "app/shell/EditorView.hpp"

#include "maps/ProjectMap.hpp"

#include <QUuid>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace pixmoor {

class ArtworkDocument;
class EditorModel;
class MapEditorModel;
class UndoManager;

// Where the editing window's places get their content. The views themselves
// live in their own folders (app/canvas, app/controls, app/panels, app/maps);
// these makers join them to the shell.

// The paint surface of the canvas column.
QWidget* makePaintSurface(const std::shared_ptr<EditorModel>& editor);
// The asset list, made each time the model shows assets.
QWidget* makeAssetList(EditorModel& editor);
// The frame bar, made each time the model shows frames.
QWidget* makeFrameBar(EditorModel& editor);
// The side panel's controls, added to view.sidePanel().
void fillSidePanel(EditorView& view);
// The status line's texts, added to view.statusLine().
void fillStatusLine(EditorView& view);
// The toolbar's items, added to view.toolbar().
void fillToolbar(EditorView& view);
// The content of a panel sheet that the editor view presents itself; nullptr
// for the sheets that present themselves (below).
QWidget* makeEditorPanel(EditorView::Sheet sheet, EditorModel& editor);
// The sheets that present themselves while the model asks for them (drawing
// helpers, palettes).
void presentEditorSheets(EditorView& view);
// The same for the part editor's sheets: the Tile Properties sheet of `part`,
// whose changes are steps of `undo`'s history.
void presentPartSheets(EditorModel& editor, ArtworkDocument& artwork, QUuid part, UndoManager* undo, QWidget* window);

// The map editor shown in the project window's detail column for a map: it
// hands the model the window's undo history and reads the document again
// whenever the document changes.
QWidget* makeMapEditorView(MapEditorModel& editor, ArtworkDocument& artwork, UndoManager* undo);
// The New Map sheet: a window-modal dialog over `parent` that hands the map to
// `create` on its Create button.
QDialog* makeNewMapSheet(ArtworkDocument& artwork, std::function<void(ProjectMap)> create, QWidget* parent);

} // namespace pixmoor
