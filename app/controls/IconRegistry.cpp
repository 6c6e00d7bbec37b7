#include "app/controls/IconRegistry.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

namespace pixmoor::icons {

QString path(std::string_view symbol)
{
    return QStringLiteral(":/icons/") + QString::fromUtf8(symbol) + QStringLiteral(".svg");
}

bool exists(std::string_view symbol)
{
    return !symbol.empty() && QFile::exists(path(symbol));
}

QPixmap pixmap(std::string_view symbol, int size, const QColor& colour, qreal ratio)
{
    if (!exists(symbol) || size <= 0)
        return {};
    QSvgRenderer renderer(path(symbol));
    if (!renderer.isValid())
        return {};
    const int side = qMax(1, qRound(size * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // The drawings are black on transparent: keep their coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(ratio);
    return result;
}

QIcon icon(std::string_view symbol, const QColor& tint)
{
    static QHash<QString, QIcon> cache;
    const QPalette palette = QApplication::palette();
    const QColor colour = tint.isValid() ? tint : palette.color(QPalette::ButtonText);
    const QString key = QString::fromUtf8(symbol) + QLatin1Char('/') + colour.name();
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    if (!exists(symbol))
        return {};
    QColor dimmed = colour;
    dimmed.setAlphaF(0.35);
    QIcon result;
    for (int size : { 16, 20, 24, 32, 48 }) {
        for (QIcon::State state : { QIcon::Off, QIcon::On }) {
            result.addPixmap(pixmap(symbol, size, colour), QIcon::Normal, state);
            result.addPixmap(pixmap(symbol, size, colour), QIcon::Active, state);
            result.addPixmap(pixmap(symbol, size, dimmed), QIcon::Disabled, state);
        }
    }
    cache.insert(key, result);
    return result;
}

namespace {

// The symbol bound to a button, redrawn in its colours when they change.
class SymbolBinding : public QObject {
public:
    explicit SymbolBinding(QAbstractButton& button)
        : QObject(&button)
        , m_button(button)
    {
        setObjectName(QString::fromLatin1(name));
        button.installEventFilter(this);
    }

    static constexpr const char* name = "pixmoor symbol binding";

    void bind(std::string_view symbol, const QColor& tint)
    {
        m_symbol = std::string(symbol);
        m_tint = tint;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_button && event->type() == QEvent::PaletteChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        const QColor colour
            = m_tint.isValid() ? m_tint : m_button.palette().color(QPalette::Active, QPalette::ButtonText);
        m_button.setIcon(icon(m_symbol, colour));
    }

    QAbstractButton& m_button;
    std::string m_symbol;
    QColor m_tint;
};

} // namespace

bool setIcon(QAbstractButton& button, std::string_view symbol, const QColor& tint)
{
    auto* binding = dynamic_cast<SymbolBinding*>(
        button.findChild<QObject*>(QString::fromLatin1(SymbolBinding::name), Qt::FindDirectChildrenOnly));
    if (!binding)
        binding = new SymbolBinding(button);
    binding->bind(symbol, tint);
    return exists(symbol);
}

} // namespace pixmoor::icons
