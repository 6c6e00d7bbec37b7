#include "app/controls/EditorViewState.hpp"

namespace pixmoor {

EditorViewState::EditorViewState(QObject* parent)
    : QObject(parent)
{
}

} // namespace pixmoor
