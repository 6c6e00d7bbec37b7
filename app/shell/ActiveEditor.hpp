#pragma once

#include <QObject>

#include <memory>

namespace pixmoor {

class EditorModel;

// The editor model of the part window that was last active: what the menu
// commands act on when no part editor has focus. It holds the model, so a
// model stays alive while it is the active one. Main thread only.
class ActiveEditor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The program's one instance, made on first use and kept for the whole run.
    static ActiveEditor& shared();

    const std::shared_ptr<EditorModel>& editor() const { return m_editor; }
    // Notifies only when the model differs.
    void setEditor(std::shared_ptr<EditorModel> editor);

signals:
    void editorChanged();

private:
    std::shared_ptr<EditorModel> m_editor;
};

} // namespace pixmoor
