/*
 * Carries a window's size from one opening to the next through a single settings entry. The fitter
 * is handed storedSize, which reads the entry through parsedSize. In the other direction, the
 * fitter's resize signal starts a timer whose timeout writes the text from sizeText, a form
 * parsedSize reads back.
 */
#include "app/shell/WindowSizeKeeper.hpp"

#include "app/look/WindowFitter.hpp"

#include <QRegularExpression>
#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pixmoor {

WindowSizeKeeper::WindowSizeKeeper(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_fitter(new WindowFitter(window, &WindowSizeKeeper::storedSize))
{
    // Starting a running timer restarts it: resizes at 0, 100 and 200 ms store once, at 500 ms.
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &WindowSizeKeeper::userResizeEnded);
    // A run of the user's resizes counts as one, finished when they pause.
    connect(m_fitter, &WindowFitter::resizedByUser, &m_settle, qOverload<>(&QTimer::start));
}

bool WindowSizeKeeper::sized() const
{
    return m_fitter->sized();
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
    // A number too big for a double, such as 1e999, becomes infinity and is refused here.
    if (!(width > 0 && height > 0) || width > largest || height > largest)
        return std::nullopt;
    // Rounding can reach 0, so "{0.4, 899.5}" gives 1 × 900.
    return QSize(std::max(1, int(std::lround(width))), std::max(1, int(std::lround(height))));
}

QString WindowSizeKeeper::sizeText(QSize size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

QSize WindowSizeKeeper::storedSize()
{
    const QVariant value = QSettings().value(QString::fromLatin1(key));
    // A missing entry is an invalid QVariant and also ends here.
    if (value.typeId() != QMetaType::QString)
        return defaultSize;
    return parsedSize(value.toString()).value_or(defaultSize);
}

void WindowSizeKeeper::userResizeEnded()
{
    if (m_window)
        QSettings().setValue(QString::fromLatin1(key), sizeText(m_window->size()));
}

} // namespace pixmoor
