#include "app/controls/TypingFocus.hpp"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace pixmoor {

namespace {

class TypingFocusFollower final : public QObject {
public:
    TypingFocusFollower(QWidget* field, std::function<void(bool)> typing)
        : QObject(field)
        , m_field(field)
        , m_typing(std::move(typing))
    {
        field->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &TypingFocusFollower::focusMoved);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_field)
            return false;
        if (event->type() == QEvent::FocusIn) {
            m_lent = false;
            m_typing(true);
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            m_lent = reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
            if (!m_lent)
                m_typing(false);
        }
        return false;
    }

private:
    // The keyboard lent to a menu or popup goes on from it: to the field,
    // whose focus-in says so, to another menu or popup, which gives it back
    // in turn, or elsewhere, which ends the typing.
    void focusMoved(QWidget*, QWidget* now)
    {
        if (!m_lent || now == m_field)
            return;
        if (now && (isMenuWidget(now) || now->window()->windowType() == Qt::Popup))
            return;
        m_lent = false;
        m_typing(false);
    }

    QWidget* m_field;
    std::function<void(bool)> m_typing;
    bool m_lent = false;
};

} // namespace

bool isMenuWidget(const QWidget* widget)
{
    return qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget);
}

void followTypingFocus(QWidget* field, std::function<void(bool typing)> typing)
{
    new TypingFocusFollower(field, std::move(typing));
}

} // namespace pixmoor
