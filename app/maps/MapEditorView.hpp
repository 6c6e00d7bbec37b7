#pragma once

#include "editor/MapEditorModel.hpp"
#include "maps/MapRules.hpp"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QDialog;
class QFileDialog;
class QLabel;
class QMessageBox;
class QProgressDialog;
class QStackedLayout;
class QTimer;
class QVBoxLayout;

namespace pixmoor {

class ItemSheet;
class LayersPanel;
class MapCanvas;
class MapToolstrip;
class TilePalette;
class UndoManager;

// The editing surface of one map: the tile palette and the layers on the
// left, the breaches, the canvas and the status line in the middle, the
// toolstrip on the right; a placeholder when the map has no tile part with
// patterns. It hosts the save dialog of a chosen export, the export's
// progress, the "Export Refused" alert and the item sheet, all opened and
// closed by the model's state. It keeps no state of its own beyond those
// presentations.
//
// An export's files are made and written after the save dialog, on a thread
// of its own: the window goes on drawing and taking input, and an export that
// takes longer than a moment shows its progress on a sheet whose Cancel
// stops it (nothing is written then).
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
    // A refresh that runs out of memory leaves the edit before it as it was
    // made: it is tried again a second later (one try waiting at a time) until
    // it succeeds, and the window's memory alert says that the edit was made
    // but its view could not be brought up to date, once for each edit.
    void scheduleRefresh();
    void refreshNow();
    static constexpr int refreshRetryMs = 1000;
    // For tests: runs as each refresh reads the map's checks again (the pass
    // over the whole map that a refresh after an edit makes), where running
    // out of memory is made to happen.
    void setBeforeChecks(std::function<void()> hook) { m_beforeChecks = std::move(hook); }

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
    // The alert that says why an edit was refused, or null.
    QMessageBox* editAlert() const;
    // While an export is made and written after its save dialog.
    bool exportRunning() const { return m_exportRun != nullptr; }
    // The progress sheet of the running export (shown once it takes longer
    // than `progressDelay`), or null.
    QProgressDialog* exportProgress() const;
    static constexpr int progressDelay = 300;

private:
    void refreshShown();
    // A refresh ran out of memory: tried again later, and told of once an edit.
    void refreshRanOut() noexcept;
    void showBreaches(const std::vector<MapBreach>& breaches);
    void presentExport();
    void startExport(MapEditorModel::PendingExport pending, QString target);
    // On the main thread when the export's thread is done.
    void finishExport(std::optional<std::string> problem);
    void presentProblem();
    void presentEditProblem();
    // A warning sheet of `text` with an OK button, unless `alert` is shown
    // already or there is none; `closed` runs once it is closed.
    void presentAlert(QPointer<QMessageBox>& alert, const std::optional<std::string>& text, const QString& title,
        const QString& name, std::function<void()> closed);
    void presentItemSheet();

    MapEditorModel& m_editor;
    TargetChooser m_chooser;
    bool m_refreshPending = false;
    // The breaches as last computed, and the document's change count then.
    std::vector<MapBreach> m_breaches;
    std::optional<uint64_t> m_breachesCount;
    bool m_breachesKnown = false;
    // The document's change count when the view last showed it whole, and
    // the one whose refresh that ran out of memory the window has told of.
    bool m_shownWhole = false;
    std::optional<uint64_t> m_refreshedAt;
    std::optional<uint64_t> m_refusedAt;
    QTimer* m_refreshRetry;
    std::function<void()> m_beforeChecks;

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
    QPointer<QMessageBox> m_editAlert;
    QPointer<ItemSheet> m_itemSheet;

    // The export being made and written: what it was made from, and how far
    // its thread has come (thousandths).
    struct ExportRun {
        std::shared_ptr<const MapEditorModel::ExportSource> source;
        std::atomic<int> progress { 0 };
    };
    std::shared_ptr<ExportRun> m_exportRun;
    QPointer<QProgressDialog> m_progress;
    // Last, so that it is stopped and joined first when the view goes, while
    // the view can still take the result (which is then dropped).
    std::jthread m_exportThread;
};

} // namespace pixmoor
