#include "app/look/WindowFitter.hpp"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace pixmoor {

WindowFitter::WindowFitter(QWidget* window, std::function<QSize()> firstSize)
    : QObject(window)
    , m_window(window)
    , m_firstSize(std::move(firstSize))
{
    window->installEventFilter(this);
}

QSize WindowFitter::fittedSize(QSize wanted, const QRect& available, const QMargins& frame)
{
    if (!available.isValid())
        return wanted;
    const int width = std::max(1, available.width() - frame.left() - frame.right());
    const int height = std::max(1, available.height() - frame.top() - frame.bottom());
    return QSize(std::min(wanted.width(), width), std::min(wanted.height(), height));
}

void WindowFitter::fitToScreen()
{
    const QScreen* screen = m_window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    const bool framed = outer != inner;
    const QMargins frame = framed ? QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                        outer.right() - inner.right(), outer.bottom() - inner.bottom())
                                  : assumedFrame;
    const QSize fitted = fittedSize(m_window->size(), available, frame);
    if (fitted != m_window->size()) {
        m_setInCode = fitted;
        m_window->resize(fitted);
    }
    // A window placed (by the window system, or in code) so that it reaches
    // past the area moves inside it; pos() is where its frame begins.
    if (framed || m_window->testAttribute(Qt::WA_Moved)) {
        const QSize whole = fitted.grownBy(frame);
        const QPoint from = m_window->pos();
        const QPoint to(
            std::clamp(from.x(), available.left(), std::max(available.left(), available.right() + 1 - whole.width())),
            std::clamp(from.y(), available.top(), std::max(available.top(), available.bottom() + 1 - whole.height())));
        if (to != from)
            m_window->move(to);
    }
}

bool WindowFitter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show && !m_sized) {
            m_sized = true;
            m_setInCode = m_firstSize ? m_firstSize() : m_window->size();
            m_window->resize(m_setInCode);
            fitToScreen();
            m_frameAwaited = true;
        } else if (event->type() == QEvent::Resize && event->spontaneous() && m_sized
            && m_window->size() != m_setInCode) {
            // Only the window system reports the user's resizes. The window
            // system confirming a size set in code is none of them. The user's
            // size stands, whatever frame the window system tells later.
            m_setInCode = QSize();
            m_frameAwaited = false;
            emit resizedByUser();
        }
        if (m_frameAwaited && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            && m_window->frameGeometry() != m_window->geometry()) {
            // The window system has framed the window: fitted again with the
            // real frame, unless a size given since (in code) stands instead.
            m_frameAwaited = false;
            if (m_window->size() == m_setInCode)
                fitToScreen();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pixmoor
