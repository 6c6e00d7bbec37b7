#include "app/look/ElidedText.hpp"

#include "app/look/SheetPlacer.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace pixmoor::elided {

namespace {

const QChar ellipsis(0x2026);
const QChar zeroWidthSpace(0x200B);
// Where no screen is known: the widest screen a line is measured for.
constexpr int fallbackRoom = 1920;

// Characters past a cut that may still belong to the character cut (marks,
// joiners, the other half of a surrogate pair) and are looked at to find
// where it ends.
constexpr qsizetype joinedReach = 32;

int screenRoom(const QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? std::max(1, screen->availableGeometry().width()) : fallbackRoom;
}

// The first `count` characters of `text`, or fewer so as to end at a character boundary.
QString head(const QString& text, qsizetype count)
{
    // The finder looks only at the characters around the cut: never the whole text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.left(std::min(text.size(), count + joinedReach)));
    finder.setPosition(count);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return text.left(std::max<qsizetype>(0, finder.position()));
}

// The last `count` characters of `text`, or fewer so as to start at a character boundary.
QString tail(const QString& text, qsizetype count)
{
    const qsizetype window = std::min(text.size(), count + joinedReach);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.right(window));
    finder.setPosition(window - count);
    if (!finder.isAtBoundary())
        finder.toNextBoundary();
    return text.right(window - std::max<qsizetype>(0, finder.position()));
}

} // namespace

QString shownPart(const QString& text, int width, Qt::TextElideMode mode)
{
    const qsizetype most = qsizetype(std::max(0, width)) + 1;
    if (text.size() <= most)
        return text;
    switch (mode) {
    case Qt::ElideLeft: return tail(text, most);
    case Qt::ElideMiddle: return head(text, most / 2 + 1) + tail(text, most / 2 + 1);
    default: return head(text, most);
    }
}

QString text(const QFontMetrics& metrics, const QString& text, int width, Qt::TextElideMode mode)
{
    if (width <= 0)
        return {};
    const qsizetype most = qsizetype(width) + 1;
    if (text.size() <= most)
        return mode == Qt::ElideNone ? text : metrics.elidedText(text, mode, width);
    // Cut: the "…" stands where the text goes on, also where the part kept
    // happens to fit (characters of no width).
    QString marked;
    switch (mode) {
    case Qt::ElideLeft: marked = ellipsis + tail(text, most); break;
    case Qt::ElideMiddle: marked = head(text, most / 2 + 1) + ellipsis + tail(text, most / 2 + 1); break;
    case Qt::ElideNone: return head(text, most);
    default: marked = head(text, most) + ellipsis; break;
    }
    return metrics.elidedText(marked, mode, width);
}

int width(const QFontMetrics& metrics, const QString& text, int limit)
{
    // The line's width rounded up, as a label lays it out: the advance alone
    // rounds to the nearest pixel and may leave the text a fraction short.
    const QString part = shownPart(text, limit);
    const int laidOut = metrics.boundingRect(QRect(), Qt::TextSingleLine, part).width();
    return std::min(limit, std::max(laidOut, metrics.horizontalAdvance(part)));
}

QString paragraph(const QFontMetrics& metrics, const QString& text, int width, int lines)
{
    width = std::max(1, width);
    // What the words shown so far take, in pixels of one long line: a word
    // goes on the next line where it does not fit on this one.
    const int64_t budget = int64_t(width) * std::max(1, lines);
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    int64_t used = 0;
    bool quoted = false;
    QString result;
    // Lays out one piece of a word, `shown` pixels wide; false once past the budget.
    const auto place = [&](QString piece, int64_t shown) {
        const int64_t lineLeft = width - used % width;
        if (used > 0 && shown > lineLeft)
            used += lineLeft;
        used += shown;
        if (used > budget) {
            result += ellipsis;
            return false;
        }
        // A name between curly quotation marks keeps to one line.
        for (QChar& c : piece) {
            if (c == QChar(0x201C))
                quoted = true;
            else if (c == QChar(0x201D))
                quoted = false;
            else if (quoted && c == QLatin1Char('-'))
                c = QChar(0x2011);
        }
        result += piece;
        return true;
    };
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        if (end > at) {
            const QString word = text.mid(at, std::min(end - at, qsizetype(width) + 2));
            const int wordWidth = elided::width(metrics, word, width + 1);
            if (wordWidth <= width) {
                if (!place(word, wordWidth))
                    return result;
                at = end;
                continue;
            }
            // Wider than a line: a path goes on over the next lines, broken
            // after its slashes (a zero-width space marks where it may
            // break); whatever has no slash to break at is cut to a line.
            for (qsizetype from = at; from < end;) {
                const qsizetype slash = text.indexOf(QLatin1Char('/'), from);
                const qsizetype pieceEnd = slash < 0 || slash >= end ? end : slash + 1;
                QString piece = text.mid(from, std::min(pieceEnd - from, qsizetype(width) + 2));
                int pieceWidth = elided::width(metrics, piece, width + 1);
                if (pieceWidth > width) {
                    piece = elided::text(metrics, text.mid(from, pieceEnd - from), width);
                    pieceWidth = width;
                }
                if (from > at)
                    result += zeroWidthSpace;
                if (!place(piece, pieceWidth))
                    return result;
                from = pieceEnd;
            }
            at = end;
            continue;
        }
        const QChar c = text.at(at++);
        if (c == QLatin1Char('\n'))
            used += width - used % width;
        else
            used += space;
        if (used > budget) {
            result += ellipsis;
            return result;
        }
        result += c;
    }
    return result;
}

QString alertText(const QString& text)
{
    // A message box wraps its text at half the screen's width, at most 500
    // pixels, and grows no wider for a word longer than that.
    const int room = std::min(screenRoom(nullptr) / 2, 500);
    return paragraph(QFontMetrics(QApplication::font("QMessageBoxLabel")), text, std::max(1, room - 10), 10);
}

QString menuText(const QString& text)
{
    const int room = std::max(1, screenRoom(nullptr) / 3);
    return elided::text(QFontMetrics(QApplication::font("QMenu")), text, room);
}

QString title(const QString& text)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int room = std::max(1, screenRoom(nullptr) - SheetPlacer::titleBarRoom);
    return elided::text(QFontMetrics(font), text, room);
}

} // namespace pixmoor::elided

namespace pixmoor {

ElidingLabel::ElidingLabel(QWidget* parent)
    : ElidingLabel(QString(), parent)
{
}

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    // Plain text: a name is never taken for markup, nor read whole to find out.
    setTextFormat(Qt::PlainText);
    setText(text);
}

QString ElidingLabel::shownText() const
{
    return elided::text(fontMetrics(), text(), contentsRect().width());
}

QSize ElidingLabel::sizeHint() const
{
    const QString current = text();
    const int room = elided::screenRoom(screen());
    if (m_textWidth < 0 || !current.isSharedWith(m_measured) || font() != m_measuredFont || room != m_measuredRoom) {
        m_textWidth = elided::width(fontMetrics(), current, room);
        m_measured = current;
        m_measuredFont = font();
        m_measuredRoom = room;
    }
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin();
    return QSize(m_textWidth + margins.left() + margins.right() + extra,
        fontMetrics().height() + margins.top() + margins.bottom() + extra);
}

QSize ElidingLabel::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(
        &painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

void ElidingDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A row ends at the view's edge, however wide its column: a view whose
    // header is hidden keeps its column as wide as it was made.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option->widget)) {
        const int right = view->viewport()->width() - 1;
        if (option->rect.isValid() && option->rect.right() > right)
            option->rect.setRight(std::max(option->rect.left(), right));
    }
    const int room = option->rect.width() > 0 ? option->rect.width() : elided::screenRoom(nullptr);
    if (option->text.size() > room + 1) {
        // The style elides what is left to the row; the "…" marks the cut
        // should all that is left fit.
        option->text = elided::shownPart(option->text, room, option->textElideMode);
        if (option->textElideMode == Qt::ElideLeft)
            option->text.prepend(QChar(0x2026));
        else
            option->text.append(QChar(0x2026));
    }
}

QSize ElidingDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(std::min(size.width(), elided::screenRoom(nullptr)));
    return size;
}

} // namespace pixmoor
