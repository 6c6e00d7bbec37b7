#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace pixmoor {

// The map editor's symbols by their names ("eye", "lock.open",
// "square.on.square", …), drawn as simple line pictures in `colour`. A name
// without a picture gives a null icon.
QIcon mapSymbol(const QString& name, QColor colour = QColor(230, 230, 230));

} // namespace pixmoor
