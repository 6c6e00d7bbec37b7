#pragma once

#include "maps/MapRules.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QFileDialog;
class QLabel;
class QMessageBox;
class QStackedLayout;
class QVBoxLayout;

namespace pixmoor {

class ItemSheet;
class LayersPanel;
class MapCanvas;
class MapEditorModel;
class MapToolstrip;
class TilePalette;
class UndoManager;

// The editing surface of one map: the tile palette and the layers on the
// left, the breaches, the canvas and the status line in the middle, the
// toolstrip on the right; a placeholder when the map has no tile part with
// patterns. It hosts the save dialog of a finished export, the "Export
// Refused" alert and the item sheet, all opened and closed by the model's
// state. It keeps no state of its own beyond those presentations.
class MapEditorView final : public QWidget {
    Q_OBJECT
public:
    // Asks where to write an export (`folder`: several files, written as a
    // folder) offering `name`, and calls `done` with the path, or none when
    // the user cancels. The window's is a save dialog; tests answer at once.
    using TargetChooser = std::function<void(
        QWidget* parent, const QString& name, bool folder, std::function<void(std::optional<QString>)> done)>;

    explicit MapEditorView(MapEditorModel& editor, QWidget* parent = nullptr);

    MapEditorModel& editor() const { return m_editor; }
    // The window's undo history, handed to the model.
    void setUndoManager(UndoManager* manager);
    void setTargetChooser(TargetChooser chooser) { m_chooser = std::move(chooser); }
    // The window's save dialog for an export, not yet open: in the folder of
    // the document (or the last one used) with `name` proposed; for one file
    // with the name's extension as its filter and default suffix, for a folder
    // labelled so that the name given is plainly the new folder's.
    static QFileDialog* exportDialog(QWidget* parent, const QString& name, bool folder);

    // The zoom commands of the window's View menu, for the map: one step in
    // or out (as the toolstrip's buttons), and the largest step at which the
    // whole map fits the canvas.
    void zoomIn();
    void zoomOut();
    void fitMap();
    bool canZoomIn() const;
    bool canZoomOut() const;
    // The largest zoom step at which a map of `mapPoints` points at scale 1
    // fits into `room` with the canvas's inset around it; the smallest step
    // when none does.
    static double fittingScale(QSizeF mapPoints, QSize room);

    // Reads the document and the model again, once, after the current event:
    // the window calls it when the document changes; model changes call it.
    void scheduleRefresh();
    void refreshNow();

    // The model of the map editor shown in `window` while one is shown, for
    // the menu commands (Undo and Redo act on it).
    static MapEditorModel* activeEditor(const QWidget* window);

    bool showsPlaceholder() const;
    MapCanvas* canvas() const { return m_canvas; }
    TilePalette* tilePalette() const { return m_palette; }
    LayersPanel* layers() const { return m_layers; }
    MapToolstrip* toolstrip() const { return m_toolstrip; }
    QWidget* breachBox() const { return m_breachBox; }
    QLabel* statusText() const { return m_status; }
    QLabel* toolName() const { return m_tool; }
    QMessageBox* exportAlert() const;
    ItemSheet* itemSheet() const;

private:
    void showBreaches(const std::vector<MapBreach>& breaches);
    void presentExport();
    void presentProblem();
    void presentItemSheet();

    MapEditorModel& m_editor;
    TargetChooser m_chooser;
    bool m_refreshPending = false;
    // The breaches as last computed, and the document's change count then.
    std::vector<MapBreach> m_breaches;
    std::optional<uint64_t> m_breachesCount;
    bool m_breachesKnown = false;

    QStackedLayout* m_stack;
    QWidget* m_placeholder;
    QWidget* m_content;
    TilePalette* m_palette;
    LayersPanel* m_layers;
    QWidget* m_breachBox;
    QVBoxLayout* m_breachRows;
    MapCanvas* m_canvas;
    QLabel* m_status;
    QLabel* m_tool;
    MapToolstrip* m_toolstrip;
    bool m_exporting = false;
    QPointer<QMessageBox> m_alert;
    QPointer<ItemSheet> m_itemSheet;
};

} // namespace pixmoor
