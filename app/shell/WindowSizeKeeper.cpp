#include "app/shell/WindowSizeKeeper.hpp"

#include <QEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QWidget>

#include <cmath>

namespace pixmoor {

WindowSizeKeeper::WindowSizeKeeper(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &WindowSizeKeeper::userResizeEnded);
    window->installEventFilter(this);
}

std::optional<QSize> WindowSizeKeeper::parsedSize(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\{\s*([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*,\s*)"
                       R"(([-+]?[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double width = match.captured(1).toDouble();
    const double height = match.captured(2).toDouble();
    // Far beyond any screen, and kept inside what a widget can take.
    constexpr double largest = QWIDGETSIZE_MAX;
    if (!(width > 0 && height > 0) || width > largest || height > largest)
        return std::nullopt;
    return QSize(std::max(1, int(std::lround(width))), std::max(1, int(std::lround(height))));
}

QString WindowSizeKeeper::sizeText(QSize size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

QSize WindowSizeKeeper::storedSize()
{
    const QVariant value = QSettings().value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString)
        return defaultSize;
    return parsedSize(value.toString()).value_or(defaultSize);
}

void WindowSizeKeeper::userResizeEnded()
{
    if (m_window)
        QSettings().setValue(QString::fromLatin1(key), sizeText(m_window->size()));
}

bool WindowSizeKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show && !m_sized) {
            m_sized = true;
            m_window->resize(storedSize());
        } else if (event->type() == QEvent::Resize && event->spontaneous() && m_sized) {
            // Only the window system reports the user's resizes; a run of them
            // counts as one resize, finished when they pause.
            m_settle.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pixmoor
