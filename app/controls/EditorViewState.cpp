/*
 * Gives the colour popup its heading for each target and constructs the view state, whose setters
 * share one inline helper that signals only real changes.
 */
#include "app/controls/EditorViewState.hpp"

namespace pixmoor {

QString colourTargetTitle(ColourTarget target)
{
    switch (target) {
    case ColourTarget::ink: return QStringLiteral("INK colour");
    case ColourTarget::paper: return QStringLiteral("PAPER colour");
    case ColourTarget::next: return QStringLiteral("Foreground index");
    case ColourTarget::nextBackground: return QStringLiteral("Background index");
    }
    return {};
}

EditorViewState::EditorViewState(QObject* parent)
    : QObject(parent)
{
}

} // namespace pixmoor
