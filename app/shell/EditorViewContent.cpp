/*
 * Joins the editing window to the concrete views that fill it. EditorView calls these makers while
 * it is being built and again when a column or sheet appears, handing over its model and, where
 * needed, the shared view state. Some sheets are returned as panels for EditorView to wrap, while
 * others are connected to the model here and present themselves. The last functions do the same
 * joining for part sheets, the map editor and the New Map dialog.
 */
#include "app/shell/EditorViewContent.hpp"

#include "app/maps/MapEditorView.hpp"
#include "app/maps/NewMapSheet.hpp"

#include "app/canvas/CanvasView.hpp"
#include "app/canvas/PaintSurface.hpp"
#include "app/controls/DrawingHelpersPanel.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/controls/SidePanel.hpp"
#include "app/panels/BrushTransformPanel.hpp"
#include "app/panels/ColourReplacementPanel.hpp"
#include "app/panels/PanelPresenters.hpp"
#include "app/panels/PerspectivePanel.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/AssetList.hpp"
#include "app/shell/EditorToolbar.hpp"
#include "app/shell/FrameBar.hpp"
#include "app/shell/PaletteLibrary.hpp"
#include "app/shell/StatusLine.hpp"
#include "editor/EditorModel.hpp"
#include "editor/UndoManager.hpp"

#include <QLayout>
#include <QPointer>

#include <memory>

namespace pixmoor {

QWidget* makePaintSurface(const std::shared_ptr<EditorModel>& editor)
{
    return new PaintSurface(editor);
}

QWidget* makeAssetList(EditorModel& editor)
{
    return new AssetList(editor);
}

QWidget* makeFrameBar(EditorModel& editor)
{
    return new FrameBar(editor);
}

void fillSidePanel(EditorView& view)
{
    // The layout makes the new widget a child of the side panel, which deletes it.
    view.sidePanel()->layout()->addWidget(new SidePanel(view.editor(), view.state()));
}

void fillStatusLine(EditorView& view)
{
    view.statusLine()->layout()->addWidget(new StatusLine(view.editor()));
}

void fillToolbar(EditorView& view)
{
    new EditorToolbar(view.toolbar(), view.editor(), view.state());
}

QWidget* makeEditorPanel(EditorView::Sheet sheet, EditorModel& editor)
{
    switch (sheet) {
    case EditorView::Sheet::brushGeometry: return new BrushTransformPanel(editor);
    case EditorView::Sheet::perspective: return new PerspectivePanel(editor);
    case EditorView::Sheet::colourReplacement: return new ColourReplacementPanel(editor);
    // Drawing helpers and palettes end here. On nullptr EditorView::refreshSheet opens nothing,
    // which leaves them to presentEditorSheets.
    default: return nullptr;
    }
}

void presentEditorSheets(EditorView& view)
{
    // The drawing helpers sheet is made when the helpers are first edited,
    // and kept from then on.
    EditorModel& editor = view.editor();
    // The lambda is copied into the connection, so the pointer sits in a shared box that both
    // copies see. Being a QPointer it turns null if the sheet is destroyed, and the next edit then
    // makes a new one.
    auto made = std::make_shared<QPointer<SheetHost>>();
    auto make = [&editor, window = &view, made] {
        if (!*made && editor.helpersDraft())
            *made = makeDrawingHelpersSheet(editor, window);
    };
    QObject::connect(&editor, &EditorModel::changed, &view, [make](EditorModel::Field field) {
        if (field == EditorModel::Field::helpersDraft)
            make();
    });
    // Covers a draft that was set before the connection existed.
    make();
    presentPalettesPanel(view.editor(), &view, PaletteLibrary::shared());
}

void presentPartSheets(EditorModel& editor, ArtworkDocument& artwork, QUuid part, UndoManager* undo, QWidget* window)
{
    // A null manager, or one of another kind, gives null here, and the panel is then presented
    // without an undo stack.
    auto* manager = dynamic_cast<QUndoStackManager*>(undo);
    presentTilePropertiesPanel(editor, artwork, part, manager ? manager->stack() : nullptr, window);
}

QWidget* makeMapEditorView(MapEditorModel& editor, ArtworkDocument& artwork, UndoManager* undo)
{
    auto* view = new MapEditorView(editor);
    view->setUndoManager(undo);
    // With the view as receiver, the connection ends when either the view or the document is
    // destroyed.
    QObject::connect(&artwork, &ArtworkDocument::changed, view, &MapEditorView::scheduleRefresh);
    return view;
}

QDialog* makeNewMapSheet(ArtworkDocument& artwork, std::function<void(ProjectMap)> create, QWidget* parent)
{
    QPointer<ArtworkDocument> document(&artwork);
    return new NewMapSheet(
        [document]() -> const Project& {
            // The function returns a reference, so the project given once the document is gone
            // must outlive the call; hence the static.
            static const Project none { ProjectPart {} };
            return document ? document->project() : none;
        },
        std::move(create), parent);
}

} // namespace pixmoor
