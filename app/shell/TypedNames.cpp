#include "app/shell/TypedNames.hpp"

#include "formats/project/ProjectNames.hpp"

#include <QLineEdit>

#include <limits>

namespace pixmoor {

QString trimmedSpacesAndTabs(const QString& name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    return name.mid(begin, end - begin);
}

bool sameNameIgnoringCase(const QString& a, const QString& b)
{
    return projectNames::sameIgnoringCase(a.toStdString(), b.toStdString());
}

QLineEdit* nameField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    // Before the text: the field cuts what it holds to its length.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setText(name);
    return field;
}

} // namespace pixmoor
