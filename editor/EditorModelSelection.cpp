#include "editor/EditorModel.hpp"

namespace pixmoor {

void EditorModel::deselect()
{
    // TODO: the colour replacement preview is cancelled here once it is built.
    setHelpersDraft(std::nullopt);
    incrementRevision();
    // TODO: floating placements, the path draft and pending text are dropped here once they are built.
    setSelection(std::nullopt);
    setSelecting(false);
    incrementRevision();
    setSelectionOutline({});
    setSelectionMask(std::nullopt);
}

} // namespace pixmoor
