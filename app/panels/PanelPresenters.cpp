/*
 * Ties two sheets to request flags of the editor model. Each public function hands presentWhile()
 * a factory for its sheet. presentWhile() listens to EditorModel::changed, and when the matching
 * flag is on and no sheet is open, it builds one and opens it without blocking the caller.
 */
#include "app/panels/PanelPresenters.hpp"

#include "app/panels/PalettesPanel.hpp"
#include "app/panels/TilePropertiesPanel.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "editor/EditorModel.hpp"

#include <QPointer>
#include <QUndoStack>

#include <memory>

namespace pixmoor {

namespace {

// Opens the sheet `make` builds whenever the request `field` (showPalettes or
// showTileProperties) turns true, unless the last one is still open.
template <typename Make>
QMetaObject::Connection presentWhile(EditorModel& editor, EditorModel::Field field, QWidget* window, Make make)
{
    // The lambda is copied into the connection, so the holder is shared between its copies. The
    // QPointer inside turns null once the closed sheet is deleted, which lets the next request
    // open a new one.
    auto open = std::make_shared<QPointer<QDialog>>();
    auto present = [&editor, field, open, make](EditorModel::Field changed) {
        const bool wanted
            = field == EditorModel::Field::showPalettes ? editor.showPalettes() : editor.showTileProperties();
        if (changed != field || !wanted || *open)
            return;
        QDialog* sheet = make();
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        *open = sheet;
        sheet->open();
    };
    return QObject::connect(&editor, &EditorModel::changed, window, present);
}

} // namespace

QMetaObject::Connection presentPalettesPanel(EditorModel& editor, QWidget* window, PaletteLibrary& library)
{
    return presentWhile(editor, EditorModel::Field::showPalettes, window,
        [&editor, &library, window] { return new PalettesPanel(editor, library, {}, {}, window); });
}

QMetaObject::Connection presentTilePropertiesPanel(
    EditorModel& editor, ArtworkDocument& artwork, QUuid part, QUndoStack* undoStack, QWidget* window)
{
    // The factory may run long after this call, so it keeps a guarded pointer that reads as null
    // once the stack is deleted.
    QPointer<QUndoStack> stack(undoStack);
    return presentWhile(
        editor, EditorModel::Field::showTileProperties, window, [&editor, &artwork, part, stack, window] {
            return new TilePropertiesPanel(artwork, part, editor, stack, window);
        });
}

} // namespace pixmoor
