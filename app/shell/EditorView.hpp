#pragma once

#include "app/controls/EditorViewState.hpp"
#include "app/shell/PanelSheet.hpp"

#include <QDialog>
#include <QFrame>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QHBoxLayout;
class QToolBar;
class QVBoxLayout;

namespace pixmoor {

class EditorModel;
class PartExporter;

// The editing window of one part: three columns (the asset list while the model
// shows it, the canvas column with the paint surface, the frame bar while shown
// and the status line, and the side panel), the toolbar above them, and the
// presentations the model drives: the panel sheets, the file exporter, the
// clear-screen confirmation and the error alert. It also holds the view state
// (EditorViewState) that the toolbar, the status line and the side panel share.
//
// The columns' contents come from the makers in EditorViewContent.cpp; a place
// whose content does not exist yet stays empty.
class EditorView : public QWidget {
    Q_OBJECT
public:
    // The panel sheets, each shown while its model value is set.
    enum class Sheet : uint8_t { brushGeometry, perspective, colourReplacement, drawingHelpers, palettes };
    // Makes the content of a panel sheet; nullptr when there is none (the sheet then stays closed).
    using PanelMaker = std::function<QWidget*(Sheet, EditorModel&)>;

    // Column widths in pixels.
    static constexpr int assetListWidth = 220;
    static constexpr int sidePanelWidth = 116;
    static constexpr int statusLineHeight = 28;

    explicit EditorView(std::shared_ptr<EditorModel> editor, QWidget* parent = nullptr);
    ~EditorView() override;

    EditorModel& editor() const { return *m_editor; }
    const std::shared_ptr<EditorModel>& sharedEditor() const { return m_editor; }

    // ---- The places other parts of the window fill ------------------------------
    // The canvas column's top: the paint surface, taking all remaining height.
    QWidget* paintSurfacePlace() const { return m_surfacePlace; }
    // The asset list's column (220 wide) while the model shows assets; null otherwise.
    QWidget* assetListPlace() const { return m_assetPlace; }
    // The frame bar's place under the paint surface while the model shows frames; null otherwise.
    QWidget* frameBarPlace() const { return m_framePlace; }
    // The status line: a row 28 high at the foot of the canvas column; its layout is a QHBoxLayout.
    QWidget* statusLine() const { return m_statusLine; }
    // The side panel: a column 116 wide on the right; its layout is a QVBoxLayout of spacing 8.
    QWidget* sidePanel() const { return m_sidePanel; }
    // The editor's toolbar above the columns, shown once it holds an item.
    QToolBar* toolbar() const { return m_toolbar; }

    // ---- View state ---------------------------------------------------------------
    // Which popover, confirmation or colour popup is open, shared by the toolbar,
    // side panel and popovers. Its showClear shows the clear-screen
    // confirmation; its editingText is mirrored into the model.
    EditorViewState& state() const { return *m_state; }

    // ---- Presentations ------------------------------------------------------------
    void setPanelMaker(PanelMaker maker) { m_panelMaker = std::move(maker); }
    // The sheet of a panel while it is shown.
    QDialog* sheet(Sheet which) const { return m_sheets[size_t(which)].dialog(); }
    QMessageBox* errorAlert() const { return m_errorAlert; }
    QMessageBox* clearConfirmation() const { return m_clearConfirmation; }
    // Asks for the export's file and writes it; tests give it their own dialog and runner.
    PartExporter& exporter() const { return *m_exporter; }

private:
    void modelChanged(int field);
    void refreshAssetList();
    void refreshFrameBar();
    void refreshSheet(Sheet which);
    void dismissSheet(Sheet which);
    void refreshErrorAlert();
    void startExport();
    void stateChanged(int field);
    void refreshClearConfirmation();

    std::shared_ptr<EditorModel> m_editor;
    EditorViewState* m_state = nullptr;

    QHBoxLayout* m_row = nullptr;
    QVBoxLayout* m_canvasColumn = nullptr;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_surfacePlace = nullptr;
    QPointer<QWidget> m_assetPlace;
    QPointer<QFrame> m_assetDivider;
    QPointer<QWidget> m_framePlace;
    QPointer<QFrame> m_frameDivider;
    QWidget* m_statusLine = nullptr;
    QWidget* m_sidePanel = nullptr;

    PanelMaker m_panelMaker;
    std::array<PanelSheet, 5> m_sheets;
    QPointer<QMessageBox> m_errorAlert;
    QPointer<QMessageBox> m_clearConfirmation;
    PartExporter* m_exporter = nullptr;
    bool m_exportQueued = false;
};

} // namespace pixmoor
