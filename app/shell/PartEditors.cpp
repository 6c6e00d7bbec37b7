/*
 * Hands out cached editor models by part id, building one from the project on a miss.
 */
#include "app/shell/PartEditors.hpp"

#include "app/shell/ArtworkDocument.hpp"
#include "editor/EditorModel.hpp"

namespace pixmoor {

std::shared_ptr<EditorModel> PartEditors::editor(QUuid part, const ArtworkDocument& artwork)
{
    // Must precede the lookup, or a model built before the reload would be returned.
    if (m_loads != artwork.loads()) {
        m_editors.clear();
        m_loads = artwork.loads();
    }
    if (const auto found = m_editors.find(part); found != m_editors.end())
        return found->second;
    // An unknown id gives index 0, so the project must hold at least one part.
    const size_t index = size_t(artwork.partIndex(part).value_or(0));
    const ProjectPart& source = artwork.project().parts()[index];
    auto model = EditorModel::makeShared(source.document, source.options, true);
    m_editors.emplace(part, model);
    return model;
}

} // namespace pixmoor
