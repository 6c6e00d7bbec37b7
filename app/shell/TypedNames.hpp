#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace pixmoor {

// A name the user typed, trimmed of spaces and tabs at both ends (line breaks
// are kept), as names are before they are compared or stored.
QString trimmedSpacesAndTabs(const QString& name);

// Whether two names are the same ignoring letter case (full Unicode case
// mapping, as project names compare).
bool sameNameIgnoringCase(const QString& a, const QString& b);

// A field for a name, holding `name`, that takes a name whole however long
// it is: a line edit otherwise cuts what it is given, typed or pasted, at
// 32,767 characters without a word, while a project's names may be up to a
// MiB. A name past that is refused by the command that takes it, in its
// alert, naming the limit.
QLineEdit* nameField(const QString& name = QString(), QWidget* parent = nullptr);

} // namespace pixmoor
