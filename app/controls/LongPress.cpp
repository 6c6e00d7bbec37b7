/*
 * Turns a button's mouse events into long presses and secondary clicks by filtering them before
 * the button sees them. A left press sets m_pressing and starts the timer; a release, too long a
 * move, hiding or an enabled change clears both. If the timer fires first, recognise() ends the
 * press and emits longPressed().
 */
#include "app/controls/LongPress.hpp"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace pixmoor {

QtPressTimer::QtPressTimer()
    : m_timer(std::make_unique<QTimer>())
{
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        // Emptied before the call, so the callback may start or stop this timer without destroying
        // the function being run.
        if (auto wake = std::exchange(m_wake, {}))
            wake();
    });
}

QtPressTimer::~QtPressTimer() = default;

void QtPressTimer::start(std::chrono::milliseconds delay, std::function<void()> wake)
{
    m_wake = std::move(wake);
    m_timer->start(delay);
}

void QtPressTimer::stop()
{
    m_timer->stop();
    m_wake = {};
}

LongPressRecognizer::LongPressRecognizer(QAbstractButton* button, std::unique_ptr<PressTimer> timer)
    : QObject(button)
    , m_button(button)
    , m_timer(timer ? std::move(timer) : std::make_unique<QtPressTimer>())
{
    button->installEventFilter(this);
}

LongPressRecognizer::~LongPressRecognizer()
{
    // The pending wake-up holds `this`, so it must not outlive the recognizer.
    m_timer->stop();
}

bool LongPressRecognizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_button)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click; it can be held too.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            m_timer->stop();
            m_pressing = false;
            emit secondaryClicked();
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            m_pressPosition = mouse->position().toPoint();
            m_pressing = true;
            m_timer->start(defaultDuration, [this] { recognise(); });
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint moved = mouse->position().toPoint() - m_pressPosition;
        // A move of (6, 8) is exactly 10 and keeps the press; (8, 8) is about 11.3 and cancels it.
        if (m_pressing && std::hypot(double(moved.x()), double(moved.y())) > defaultMaxMovement) {
            m_pressing = false;
            m_timer->stop();
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Kept from the button like its press, and leaves a left press alone.
        if (mouse->button() == Qt::RightButton)
            return true;
        m_pressing = false;
        m_timer->stop();
        return false;
    }
    case QEvent::Hide:
    case QEvent::EnabledChange:
        m_pressing = false;
        m_timer->stop();
        return false;
    default: return false;
    }
}

void LongPressRecognizer::recognise()
{
    if (!m_pressing)
        return;
    m_pressing = false;
    // The press is over as far as the button is concerned: the popover that
    // opens now takes the pointer, and the button must not stay drawn down.
    m_button->setDown(false);
    // Emitted last, when the press is already settled for whatever the listeners do.
    emit longPressed();
}

} // namespace pixmoor
