#pragma once

#include <QUuid>

#include <cstdint>
#include <map>
#include <memory>

namespace pixmoor {

class ArtworkDocument;
class EditorModel;

// A window's editor models, one per part, built when a part is first shown and
// all dropped when the document's load counter changes (a file read, a
// Document Setup or its undo). The model of a deleted part stays until then.
class PartEditors {
public:
    // The model for a part, built from a copy of the part's document and its
    // stored options if needed. An id that names no part stands for the first
    // part; its model is kept under the id asked for.
    std::shared_ptr<EditorModel> editor(QUuid part, const ArtworkDocument& artwork);

    size_t count() const { return m_editors.size(); }

private:
    std::map<QUuid, std::shared_ptr<EditorModel>> m_editors;
    int64_t m_loads = 0;
};

} // namespace pixmoor
