#include "app/shell/PartEditor.hpp"

#include "app/shell/ActiveEditor.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/EditorView.hpp"
#include "app/shell/EditorViewContent.hpp"
#include "editor/EditorModel.hpp"
#include "editor/UndoManager.hpp"
#include "formats/files/DocumentFile.hpp"

#include <QEvent>
#include <QVBoxLayout>

namespace pixmoor {

PartEditor::PartEditor(
    ArtworkDocument& artwork, QUuid id, std::shared_ptr<EditorModel> editor, UndoManager* undoManager, QWidget* parent)
    : QWidget(parent)
    , m_artwork(&artwork)
    , m_id(id)
    , m_editor(std::move(editor))
    , m_undoManager(undoManager)
{
    setObjectName(QStringLiteral("Part editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new EditorView(m_editor);
    layout->addWidget(m_view);
    // The sheet of an earlier editor of this model went with it: a request it
    // left behind is dropped, so that the next one opens the sheet again.
    if (m_editor->showTileProperties())
        m_editor->setShowTileProperties(false);
    presentPartSheets(*m_editor, artwork, m_id, undoManager, this);
    activate();
}

PartEditor::~PartEditor()
{
    disconnect(m_editor.get(), nullptr, this, nullptr);
    deactivate();
}

void PartEditor::setUndoManager(UndoManager* undoManager)
{
    m_undoManager = undoManager;
    connectModel();
}

void PartEditor::activate()
{
    connectModel();
    ActiveEditor::shared().setEditor(m_editor);
}

void PartEditor::connectModel()
{
    m_editor->setUndoManager(m_undoManager);
    // The callbacks read the model when they run; they hold it weakly, since the
    // model holds them.
    const std::weak_ptr<EditorModel> weak = m_editor;
    const QPointer<ArtworkDocument> artwork = m_artwork;
    const QUuid id = m_id;
    m_editor->setOnDocumentChange([weak, artwork, id] {
        const auto model = weak.lock();
        if (!model || !artwork)
            return;
        if (!artwork->setDocument(model->document(), id))
            model->setErrorMessage(missingPartMessage);
    });
    m_editor->setOnOptionsChange([weak, artwork, id] {
        const auto model = weak.lock();
        if (!model || !artwork)
            return;
        if (!artwork->setOptions(model->brushModeSettings(), id))
            model->setErrorMessage(missingPartMessage);
    });
    // Frames and assets are made only while the project can still be saved.
    m_editor->setLimitCheck(
        [artwork, id](const PixelDocument& document, std::string_view doing) -> std::optional<std::string> {
            if (!artwork)
                return std::nullopt;
            return artwork->documentRefused(id, document, doing);
        });
    m_editor->setOnUndoStep([artwork, id] {
        if (artwork)
            artwork->selectPart(id);
    });
}

void PartEditor::deactivate()
{
    if (ActiveEditor::shared().editor() == m_editor)
        ActiveEditor::shared().setEditor(nullptr);
}

// The window becoming active makes this the active editor again.
void PartEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* top = window();
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
}

bool PartEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate)
        ActiveEditor::shared().setEditor(m_editor);
    return QWidget::eventFilter(watched, event);
}

} // namespace pixmoor
