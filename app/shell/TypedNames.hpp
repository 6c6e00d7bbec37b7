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

// A field for a name, holding `name`. A line edit otherwise cuts what it is
// given, typed or pasted, at 32,767 characters without a word, while a
// project's names may be up to a MiB: this one holds one character more than
// any name within that limit has (a character is at least a byte of the name
// as it is saved), so that what it holds whole is judged by the command that
// takes it, which refuses a name past the limit naming it. What would make it
// longer still (a paste of many megabytes, which a line edit would take
// seconds to hold) is refused there and then: the field keeps what it had
// and an alert over its window names the limit.
QLineEdit* nameField(const QString& name = QString(), QWidget* parent = nullptr);

// The refusal of a name too long for a name field.
QString nameTooLongText();

} // namespace pixmoor
