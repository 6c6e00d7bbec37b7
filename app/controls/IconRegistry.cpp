#include "app/controls/IconRegistry.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QThread>

#include <algorithm>
#include <memory>

namespace pixmoor::icons {

QString path(std::string_view symbol)
{
    return QStringLiteral(":/icons/") + QString::fromUtf8(symbol) + QStringLiteral(".svg");
}

bool exists(std::string_view symbol)
{
    return !symbol.empty() && QFile::exists(path(symbol));
}

namespace {

// The parsed drawing of a symbol, parsed once per program run on the main
// thread (other threads parse their own).
std::shared_ptr<QSvgRenderer> drawing(const QString& file)
{
    const bool mainThread = qApp && QThread::currentThread() == qApp->thread();
    if (!mainThread)
        return std::make_shared<QSvgRenderer>(file);
    static QHash<QString, std::shared_ptr<QSvgRenderer>> parsed;
    auto& found = parsed[file];
    if (!found)
        found = std::make_shared<QSvgRenderer>(file);
    return found;
}

// An icon that draws its symbol only at the sizes and in the modes asked
// for, when they are asked for, and keeps what it drew: a window shows most
// of its symbols at one size, and many never disabled.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(std::string symbol, QColor colour)
        : m_symbol(std::move(symbol))
        , m_colour(colour)
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        const bool disabled = mode == QIcon::Disabled;
        const int key = side * 2 + (disabled ? 1 : 0);
        if (auto found = m_drawn.constFind(key); found != m_drawn.constEnd())
            return *found;
        QColor colour = m_colour;
        if (disabled)
            colour.setAlphaF(0.35f);
        const QPixmap drawn = icons::pixmap(m_symbol, side, colour);
        m_drawn.insert(key, drawn);
        return drawn;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        QPixmap drawn = pixmap(QSize(side, side) * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawPixmap(square, drawn);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return { QSize(16, 16), QSize(20, 20), QSize(24, 24), QSize(32, 32), QSize(48, 48) };
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }
    QString key() const override { return QStringLiteral("pixmoor-symbol"); }
    bool isNull() override { return false; }

private:
    std::string m_symbol;
    QColor m_colour;
    QHash<int, QPixmap> m_drawn;
};

} // namespace

QPixmap pixmap(std::string_view symbol, int size, const QColor& colour, qreal ratio)
{
    if (!exists(symbol) || size <= 0)
        return {};
    const std::shared_ptr<QSvgRenderer> renderer = drawing(path(symbol));
    if (!renderer->isValid())
        return {};
    const int side = qMax(1, qRound(size * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&painter, QRectF(0, 0, side, side));
        // The drawings are black on transparent: keep their coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    // A painted image keeps its paint engine (with the stroker's and
    // rasterizer's buffers) for as long as its pixels live: the icon keeps a
    // copy of the pixels alone.
    QPixmap result = QPixmap::fromImage(image.copy());
    result.setDevicePixelRatio(ratio);
    return result;
}

QIcon icon(std::string_view symbol, const QColor& tint)
{
    static QHash<QString, QIcon> cache;
    const QColor colour = tint.isValid() ? tint : QApplication::palette().color(QPalette::ButtonText);
    const QString key = QString::fromUtf8(symbol) + QLatin1Char('/') + colour.name(QColor::HexArgb);
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    if (!exists(symbol))
        return {};
    // Drawn when shown, at the size and in the mode shown (dimmed when disabled).
    QIcon result(new SymbolIconEngine(std::string(symbol), colour));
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
