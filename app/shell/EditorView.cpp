/*
 * Builds the editing window and keeps its widgets in step with an EditorModel. The constructor
 * lays out the toolbar, the canvas column and the side panel, lets the content makers fill them,
 * and only then subscribes to the model and to the shared view state. After that each changed
 * field is routed to a refresh method, which reads the current value and creates, updates or
 * removes the matching widget. When the user closes a sheet or an alert, the answer travels back
 * by clearing the value that opened it. Refreshes may come again for a widget that already
 * matches, so they compare before they act.
 */
#include "app/shell/EditorView.hpp"

#include "app/controls/SheetTitles.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/shell/EditorPalette.hpp"
#include "app/shell/EditorViewContent.hpp"
#include "app/shell/PanelSheet.hpp"
#include "app/shell/PartExporter.hpp"
#include "editor/EditorModel.hpp"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pixmoor {

namespace {

// The line has no parent yet; the layout it is added to hands it to that layout's widget, which
// then owns it.
QFrame* divider(Qt::Orientation orientation)
{
    auto* line = new QFrame;
    line->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A container with a layout and no margins.
template <class Layout> QWidget* place(const QString& name, Layout** layoutOut = nullptr)
{
    auto* widget = new QWidget;
    widget->setObjectName(name);
    auto* layout = new Layout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // QWidget::layout() gives back only a plain QLayout, so callers that need stretches or
    // insertWidget take the typed pointer here.
    if (layoutOut)
        *layoutOut = layout;
    return widget;
}

// Shows the toolbar once it holds an item, so an empty one takes no room.
class ToolbarVisibility final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved) {
            // The cast holds because the constructor installs this filter on a QToolBar and on
            // nothing else. The toolbar is also the timer's context, so a toolbar destroyed before
            // the timer fires is not touched.
            auto* toolbar = static_cast<QToolBar*>(watched);
            // After the change, when actions() is up to date.
            QTimer::singleShot(0, toolbar, [toolbar] { toolbar->setVisible(!toolbar->actions().isEmpty()); });
        }
        // The event is only watched, never consumed: the toolbar still has to lay out the added or
        // removed action itself.
        return false;
    }
};

// Used as the dialog's object name in refreshSheet, apart from the window title that the user
// reads.
const char* sheetName(EditorView::Sheet sheet)
{
    switch (sheet) {
    case EditorView::Sheet::brushGeometry: return "Brush transform sheet";
    case EditorView::Sheet::perspective: return "Perspective sheet";
    case EditorView::Sheet::colourReplacement: return "Colour replacement sheet";
    case EditorView::Sheet::drawingHelpers: return "Drawing helpers sheet";
    case EditorView::Sheet::palettes: return "Palettes sheet";
    }
    // Reached only by a value outside the enum. With no default case the compiler can warn when a
    // new sheet lacks its name.
    return "";
}

// A sheet's window title: the one its panel shows inside.
const char* sheetTitle(EditorView::Sheet sheet)
{
    switch (sheet) {
    case EditorView::Sheet::brushGeometry: return sheetTitles::transformBrush;
    case EditorView::Sheet::perspective: return sheetTitles::perspective;
    case EditorView::Sheet::colourReplacement: return sheetTitles::replaceColours;
    case EditorView::Sheet::drawingHelpers: return sheetTitles::drawingHelpers;
    case EditorView::Sheet::palettes: return sheetTitles::palettes;
    }
    return "";
}

} // namespace

// The view state is a child of this widget, and makeEditorPanel is the panel maker until
// setPanelMaker replaces it. The parameter has been moved from, so the body goes through m_editor.
EditorView::EditorView(std::shared_ptr<EditorModel> editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(std::move(editor))
    , m_state(new EditorViewState(this))
    , m_panelMaker(makeEditorPanel)
{
    setObjectName(QStringLiteral("Editor view"));
    setAutoFillBackground(true);
    // Dark in every role, so that no control inside falls back to light colours.
    setPalette(darkEditorPalette());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_toolbar = new QToolBar(QStringLiteral("Editor"));
    m_toolbar->setObjectName(QStringLiteral("editor"));
    m_toolbar->setVisible(false);
    // Installed before fillToolbar runs, so that the first action added already brings the hidden
    // toolbar up. The filter is the toolbar's child and goes with it.
    m_toolbar->installEventFilter(new ToolbarVisibility(m_toolbar));
    outer->addWidget(m_toolbar);

    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("Editor content row"));
    m_row = new QHBoxLayout(row);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    outer->addWidget(row, 1);

    // The canvas column: paint surface, (frame bar), status line.
    QWidget* column = place<QVBoxLayout>(QStringLiteral("Canvas column"), &m_canvasColumn);
    QVBoxLayout* surfaceLayout = nullptr;
    m_surfacePlace = place<QVBoxLayout>(QStringLiteral("Paint surface place"), &surfaceLayout);
    m_surfacePlace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (QWidget* surface = makePaintSurface(m_editor))
        surfaceLayout->addWidget(surface);
    // The paint surface stays item 0 of this column, and refreshFrameBar counts on that when it
    // inserts at 1 and 2.
    m_canvasColumn->addWidget(m_surfacePlace, 1);
    QHBoxLayout* statusLayout = nullptr;
    m_statusLine = place<QHBoxLayout>(QStringLiteral("Status line"), &statusLayout);
    statusLayout->setSpacing(4);
    statusLayout->setContentsMargins(10, 0, 10, 0);
    m_statusLine->setFixedHeight(statusLineHeight);
    m_canvasColumn->addWidget(m_statusLine);
    m_row->addWidget(column, 1);

    m_row->addWidget(divider(Qt::Vertical));

    QVBoxLayout* sideLayout = nullptr;
    m_sidePanel = place<QVBoxLayout>(QStringLiteral("Side panel"), &sideLayout);
    sideLayout->setSpacing(8);
    sideLayout->setContentsMargins(8, 0, 8, 0);
    sideLayout->setAlignment(Qt::AlignHCenter);
    m_sidePanel->setFixedWidth(sidePanelWidth);
    m_row->addWidget(m_sidePanel);

    m_exporter = new PartExporter(this, this);
    // A failed export puts its text in the model instead of opening a box here, so it is presented
    // by refreshErrorAlert like other errors. A finish without an error needs no answer.
    connect(m_exporter, &PartExporter::finished, this, [this](const QString&, const std::optional<QString>& error) {
        if (error)
            m_editor->setErrorMessage(error->toStdString());
    });

    // These fillers reach back through toolbar(), statusLine(), sidePanel(), editor() and state(),
    // so they can run only once all of those are set.
    fillToolbar(*this);
    fillStatusLine(*this);
    fillSidePanel(*this);
    presentEditorSheets(*this);
    // The connections below report later changes only, so columns the model already shows are
    // brought up by hand.
    refreshAssetList();
    refreshFrameBar();

    connect(
        m_editor.get(), &EditorModel::changed, this, [this](EditorModel::Field field) { modelChanged(int(field)); });
    connect(
        m_state, &EditorViewState::changed, this, [this](EditorViewState::Field field) { stateChanged(int(field)); });
    // A model that arrives with something to present shows it once the view is up.
    QTimer::singleShot(0, this, [this] {
        // The index is cast straight to Sheet, so m_sheets needs one slot for each enum value, in
        // the enum's order.
        for (int sheet = 0; sheet < int(m_sheets.size()); ++sheet)
            refreshSheet(Sheet(sheet));
        refreshErrorAlert();
        if (m_editor->pendingExport())
            startExport();
    });
}

// QObject would drop the connection as well, but only after this class's members are destroyed.
// Child widgets are deleted in that late stage too, and the frame bar stops playback as it goes,
// which can make the model report a change.
EditorView::~EditorView()
{
    // The model outlives the view: it must not call back into a dead one.
    disconnect(m_editor.get(), nullptr, this, nullptr);
}

void EditorView::modelChanged(int changed)
{
    using Field = EditorModel::Field;
    switch (Field(changed)) {
    case Field::showAssets: refreshAssetList(); break;
    case Field::showFrames: refreshFrameBar(); break;
    // Setting a draft and dropping it both arrive as the same field; refreshSheet looks at the
    // value to tell opening from closing.
    case Field::perspectiveDraft: refreshSheet(Sheet::perspective); break;
    case Field::replacementDraft: refreshSheet(Sheet::colourReplacement); break;
    case Field::brushGeometrySource: refreshSheet(Sheet::brushGeometry); break;
    // The default panel maker has no panel for this sheet or the palettes, so refreshSheet opens
    // nothing for them; presentEditorSheets sets up their own presentation.
    case Field::helpersDraft: refreshSheet(Sheet::drawingHelpers); break;
    case Field::showPalettes: refreshSheet(Sheet::palettes); break;
    case Field::errorMessage: refreshErrorAlert(); break;
    case Field::pendingExport: startExport(); break;
    // Edits made through the popovers' and toolbar's controls reach the canvas here.
    case Field::settings:
    case Field::fillOptions:
    case Field::filledShapes: m_editor->stampSettingsChanged(); break;
    case Field::textOptions: m_editor->textOptionsChanged(); break;
    default: break;
    }
}

// ---- Columns that come and go ---------------------------------------------------

void EditorView::refreshAssetList()
{
    const bool shown = m_editor->showAssets();
    // The place itself records whether the list is shown, so a repeated notification neither adds
    // a second column nor deletes one twice.
    if (shown == bool(m_assetPlace))
        return;
    if (!shown) {
        // Deleting a widget takes it out of its layout and resets the QPointer, so the next
        // showing starts from null.
        delete m_assetPlace;
        delete m_assetDivider;
        return;
    }
    QVBoxLayout* layout = nullptr;
    m_assetPlace = place<QVBoxLayout>(QStringLiteral("Asset list place"), &layout);
    m_assetPlace->setFixedWidth(assetListWidth);
    if (QWidget* list = makeAssetList(*m_editor))
        layout->addWidget(list);
    m_assetDivider = divider(Qt::Vertical);
    // Both go in at index 0, the divider first: the place then pushes it to 1, which gives asset
    // list, divider, canvas column.
    m_row->insertWidget(0, m_assetDivider);
    m_row->insertWidget(0, m_assetPlace);
}

void EditorView::refreshFrameBar()
{
    const bool shown = m_editor->showFrames();
    if (shown == bool(m_framePlace))
        return;
    if (!shown) {
        // The bar is a child of the place and is destroyed with it; its destructor stops a running
        // animation.
        delete m_framePlace;
        delete m_frameDivider;
        return;
    }
    QVBoxLayout* layout = nullptr;
    m_framePlace = place<QVBoxLayout>(QStringLiteral("Frame bar place"), &layout);
    if (QWidget* bar = makeFrameBar(*m_editor))
        layout->addWidget(bar);
    m_frameDivider = divider(Qt::Horizontal);
    // Between the paint surface (0) and the status line.
    m_canvasColumn->insertWidget(1, m_frameDivider);
    m_canvasColumn->insertWidget(2, m_framePlace);
}

// ---- Sheets ---------------------------------------------------------------------

void EditorView::refreshSheet(Sheet which)
{
    // Compares what the model asks for with the dialog that is up, so the same call serves
    // opening, closing and repeated notifications.
    const EditorModel& model = *m_editor;
    bool wanted = false;
    switch (which) {
    case Sheet::brushGeometry: wanted = model.brushGeometrySource().has_value(); break;
    case Sheet::perspective: wanted = model.perspectiveDraft().has_value(); break;
    case Sheet::colourReplacement: wanted = model.replacementDraft().has_value(); break;
    case Sheet::drawingHelpers: wanted = model.helpersDraft().has_value(); break;
    case Sheet::palettes: wanted = model.showPalettes(); break;
    }
    PanelSheet& sheet = m_sheets[size_t(which)];
    // Also reached when no dialog is up, for instance by the first pass over the sheets from the
    // constructor.
    if (!wanted) {
        sheet.close();
        return;
    }
    // A sheet already up is left alone, because a new panel would throw away the one the user is
    // working in. An empty panel maker means that no sheet is opened.
    if (sheet.dialog() || !m_panelMaker)
        return;
    // The perspective sheet's height is the window's less 40, held between 480 and 820: a window
    // 700 high gives 660, one of 500 gives 480, one of 1000 gives 820. The others pass a default,
    // invalid QSize.
    if (QWidget* panel = m_panelMaker(which, *m_editor)) {
        // The perspective sheet is page-sized: its column scrolls within it.
        const QSize size
            = which == Sheet::perspective ? QSize(560, std::clamp(window()->height() - 40, 480, 820)) : QSize();
        sheet.show(this, QString::fromLatin1(sheetName(which)), QString::fromLatin1(sheetTitle(which)), panel,
            [this, which] { dismissSheet(which); }, size);
    }
}

void EditorView::dismissSheet(Sheet which)
{
    // The way back from a sheet to the model. Once the value is gone, refreshSheet finds the sheet
    // unwanted and closes it.
    EditorModel& model = *m_editor;
    switch (which) {
    // Each stops the preview still running as well as dropping the draft.
    case Sheet::brushGeometry: model.cancelBrushGeometry(); break;
    case Sheet::perspective: model.cancelPerspective(); break;
    case Sheet::colourReplacement: model.cancelReplacement(); break;
    case Sheet::drawingHelpers: model.cancelHelpersDraft(); break;
    case Sheet::palettes: model.setShowPalettes(false); break;
    }
}

// ---- Alerts and confirmation -------------------------------------------------------

void EditorView::refreshErrorAlert()
{
    const auto& message = m_editor->errorMessage();
    if (!message) {
        if (m_errorAlert) {
            // The pointer is cleared before close(), because closing emits finished. Its handler
            // then no longer recognises the alert and does not take this for the user's answer.
            QMessageBox* closing = m_errorAlert;
            m_errorAlert = nullptr;
            closing->close();
            closing->deleteLater();
        }
        return;
    }
    if (m_errorAlert) {
        // A newer message replaces the one shown.
        m_errorAlert->setText(QString::fromStdString(*message));
        return;
    }
    QMessageBox* alert = openAlert(this, QStringLiteral("Error alert"), QString::fromStdString(*message));
    // The view deletes the alert itself, with deleteLater on both ways of closing, so the dialog
    // must not do so too.
    alert->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        if (m_errorAlert == alert) {
            // Forgotten before the message is reset: the reset can lead back into
            // refreshErrorAlert, which must find no alert left to close.
            m_errorAlert = nullptr;
            alert->deleteLater();
            m_editor->setErrorMessage(std::nullopt);
        }
    });
    m_errorAlert = alert;
}

void EditorView::refreshClearConfirmation()
{
    const bool show = m_state->showClear();
    if (show && !m_clearConfirmation) {
        auto* dialog = new QMessageBox(this);
        dialog->setObjectName(QStringLiteral("Clear confirmation"));
        dialog->setIcon(QMessageBox::Question);
        dialog->setWindowTitle(QStringLiteral("Pixmoor"));
        dialog->setText(QStringLiteral("Clear the whole screen? This can be undone."));
        QPushButton* clear = dialog->addButton(QStringLiteral("Clear Screen"), QMessageBox::DestructiveRole);
        clear->setObjectName(QStringLiteral("Clear Screen"));
        dialog->addButton(QMessageBox::Cancel);
        makeSheet(dialog);
        // Cancel also arrives here, so the button is compared; only Clear Screen touches the
        // drawing. Resetting the state is left to finished, which follows every answer.
        connect(dialog, &QMessageBox::buttonClicked, this, [this, clear](QAbstractButton* button) {
            if (button == clear)
                m_editor->clearScreen();
        });
        connect(dialog, &QMessageBox::finished, this, [this, dialog] {
            if (m_clearConfirmation == dialog) {
                // Cleared before setShowClear(false), whose notification comes back into
                // refreshClearConfirmation and must find nothing to close.
                m_clearConfirmation = nullptr;
                dialog->deleteLater();
                m_state->setShowClear(false);
            }
        });
        m_clearConfirmation = dialog;
        // open() returns at once, so the answer comes through the connections above. The member is
        // already set by then, as the finished handler compares against it.
        dialog->open();
    } else if (!show && m_clearConfirmation) {
        // The state was switched off elsewhere. As with the error alert, the dialog is forgotten
        // first so that its finished handler does nothing.
        QMessageBox* closing = m_clearConfirmation;
        m_clearConfirmation = nullptr;
        closing->close();
        closing->deleteLater();
    }
}

// ---- Export ---------------------------------------------------------------------

void EditorView::startExport()
{
    // The flag covers the time from the request to the timer, so that a second notification, or
    // the check made at start-up, does not queue a second dialog.
    if (!m_editor->pendingExport() || m_exportQueued)
        return;
    // The dialog is modal: it opens after the menu command that asked for it
    // has returned, not inside the model's change notification.
    m_exportQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_exportQueued = false;
        // Read again because the request may have been withdrawn while the timer was waiting. This
        // is a copy, so it stays valid whatever the model does during the export.
        const auto kind = m_editor->pendingExport();
        if (!kind)
            return;
        m_exporter->start(*kind, *m_editor);
        // The exporter closed: whatever the answer, the request is done.
        m_editor->setPendingExport(std::nullopt);
    });
}

// ---- View state -----------------------------------------------------------------

void EditorView::stateChanged(int changed)
{
    switch (EditorViewState::Field(changed)) {
    case EditorViewState::Field::showClear: refreshClearConfirmation(); break;
    // The menus read the model's flag to leave typed keys to the text field.
    case EditorViewState::Field::editingText: m_editor->setTextInputFocused(m_state->editingText()); break;
    // Other fields of the view state need no action from this widget.
    default: break;
    }
}

} // namespace pixmoor
