#pragma once

#include <QString>

namespace pixmoor {

// A name the user typed, trimmed of spaces and tabs at both ends (line breaks
// are kept), as names are before they are compared or stored.
QString trimmedSpacesAndTabs(const QString& name);

// Whether two names are the same ignoring letter case (full Unicode case
// mapping, as project names compare).
bool sameNameIgnoringCase(const QString& a, const QString& b);

} // namespace pixmoor
