#include "app/shell/TypedNames.hpp"

#include "app/shell/PanelSheet.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/project/Project.hpp"
#include "formats/project/ProjectNames.hpp"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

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

namespace {

// The characters a name field holds.
int nameFieldLength()
{
    const uint64_t limit = ProjectFileLimits().text;
    return int(std::min<uint64_t>(limit + 1, uint64_t(std::numeric_limits<int>::max())));
}

// The Paste item of a line edit's own context menu.
QAction* pasteAction(const QMenu& menu)
{
    const QString title = QLineEdit::tr("&Paste");
    for (QAction* action : menu.actions())
        if (action->objectName() == QLatin1String("edit-paste") || action->text().startsWith(title))
            return action;
    return nullptr;
}

// Refuses, before the field takes it in, what would make a name field
// longer than it holds: a line edit cuts such an insertion a character at a
// time, taking minutes for a paste of many megabytes. Pasting by key, by the
// context menu, by the middle button and by dropping is looked at.
class LongNameGuard final : public QObject {
public:
    explicit LongNameGuard(QLineEdit* field)
        : QObject(field)
        , m_field(field)
    {
        field->installEventFilter(this);
    }

    // Refuses `inserted` where it would make the field too long.
    bool refused(const QString& inserted)
    {
        const qsizetype made = m_field->text().size() - m_field->selectedText().size() + inserted.size();
        if (made <= m_field->maxLength())
            return false;
        refuse(m_field);
        return true;
    }

    static void refuse(QLineEdit* field)
    {
        openAlert(field->window(), QStringLiteral("Name too long alert"), nameTooLongText());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the events of a paste are looked at: others come while the
        // field is being destroyed, when it is a line edit no more.
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Drop:
        case QEvent::ContextMenu: break;
        default: return false;
        }
        if (watched != m_field || m_field->isReadOnly())
            return false;
        QClipboard* clipboard = QGuiApplication::clipboard();
        switch (event->type()) {
        case QEvent::KeyPress:
            return static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && refused(clipboard->text());
        case QEvent::MouseButtonRelease:
            return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton && clipboard->supportsSelection()
                && refused(clipboard->text(QClipboard::Selection));
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData() || !refused(drop->mimeData()->text()))
                return false;
            drop->ignore();
            return true;
        }
        case QEvent::ContextMenu: {
            // The field's own menu, its Paste looked at first.
            std::unique_ptr<QMenu> menu(m_field->createStandardContextMenu());
            if (QAction* paste = pasteAction(*menu)) {
                QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
                // Once the menu has closed: an alert opened under it would close with it.
                QObject::connect(paste, &QAction::triggered, m_field, [this] {
                    QMetaObject::invokeMethod(
                        m_field,
                        [this] {
                            if (!refused(QGuiApplication::clipboard()->text()))
                                m_field->paste();
                        },
                        Qt::QueuedConnection);
                });
            }
            menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        default: return false;
        }
    }

private:
    QLineEdit* m_field;
};

} // namespace

QString nameTooLongText()
{
    const std::string most = PixmoorPNG::sizeText(ProjectFileLimits().text);
    return QString::fromStdString("Pasting that would make a name or text of more than " + most
        + "; a project's names and texts are each at most " + most + ".");
}

QLineEdit* nameField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    // Before the text: the field cuts what it holds to its length.
    field->setMaxLength(nameFieldLength());
    field->setText(name);
    new LongNameGuard(field);
    // What comes in by another way (an input method) and would pass the
    // field's length is cut by the field: the field's text before it is put
    // back. An insertion is rejected before the field says its text changed.
    auto* before = new QObject(field);
    before->setProperty("text", name);
    QObject::connect(
        field, &QLineEdit::textChanged, before, [before](const QString& text) { before->setProperty("text", text); });
    QObject::connect(field, &QLineEdit::inputRejected, before, [field, before] {
        if (field->text().size() < field->maxLength())
            return;
        const QString kept = before->property("text").toString();
        // The field is still taking in what it cut: it is put back after.
        QMetaObject::invokeMethod(
            field,
            [field, kept] {
                field->setText(kept);
                LongNameGuard::refuse(field);
            },
            Qt::QueuedConnection);
    });
    return field;
}

} // namespace pixmoor
