#include "app/shell/ActiveEditor.hpp"

#include "editor/EditorModel.hpp"

namespace pixmoor {

ActiveEditor& ActiveEditor::shared()
{
    // Deliberately never destroyed: models it still holds must not outlive the
    // application object they belong to when the program ends.
    static auto* const instance = new ActiveEditor;
    return *instance;
}

void ActiveEditor::setEditor(std::shared_ptr<EditorModel> editor)
{
    if (m_editor == editor)
        return;
    m_editor = std::move(editor);
    emit editorChanged();
}

} // namespace pixmoor
