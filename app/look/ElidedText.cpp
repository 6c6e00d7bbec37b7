#include "app/look/ElidedText.hpp"

#include "app/look/SheetPlacer.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QToolTip>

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

namespace {

const QChar openQuote(0x201C);
const QChar closeQuote(0x201D);
const QChar nonBreakingHyphen(0x2011);

// Where a long name or path may go on to the next line, past what the line
// breaking of the text itself allows (it breaks after spaces and hyphens).
bool breaksAfter(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('_');
}

// The character boundaries of `text`, from 0 to its size.
std::vector<qsizetype> boundaries(const QString& text)
{
    std::vector<qsizetype> result { 0 };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        result.push_back(finder.position());
    if (result.back() != text.size())
        result.push_back(text.size());
    return result;
}

// How many characters at the start (or end) of `text` fit in `width` pixels,
// ending at a character boundary. Only the part that can fit is measured.
qsizetype fitting(const QFontMetrics& metrics, const QString& text, int width, bool atEnd)
{
    const QString part = shownPart(text, std::max(0, width), atEnd ? Qt::ElideLeft : Qt::ElideRight);
    const std::vector<qsizetype> cuts = boundaries(part);
    // The most characters whose width fits: the first cut is empty and fits.
    size_t low = 0;
    size_t high = cuts.size() - 1;
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        const QString piece
            = atEnd ? part.right(part.size() - cuts[cuts.size() - 1 - middle]) : part.left(cuts[middle]);
        if (metrics.horizontalAdvance(piece) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return atEnd ? part.size() - cuts[cuts.size() - 1 - low] : cuts[low];
}

// The end of the quoted name that opens at `open`: its closing quotation
// mark, or -1 where none closes it on its line.
qsizetype closingQuote(const QString& text, qsizetype open)
{
    for (qsizetype at = open + 1; at < text.size(); ++at) {
        if (text.at(at) == closeQuote)
            return at;
        if (text.at(at) == QLatin1Char('\n'))
            return -1;
    }
    return -1;
}

// Builds a shown paragraph piece by piece, keeping where each piece stands in
// the text given.
class ParagraphBuilder {
public:
    explicit ParagraphBuilder(const QString& given)
        : m_given(given)
    {
        m_shown.ends.push_back(0);
    }

    // The given characters from `from` to `to`, as they are.
    void keep(qsizetype from, qsizetype to)
    {
        for (qsizetype at = from; at < to; ++at)
            put(m_given.at(at), at);
    }
    // The given character at `at`, shown as `shown` (the same character, of
    // other line breaking).
    void put(QChar shown, qsizetype at)
    {
        m_shown.text += shown;
        m_shown.starts.push_back(at);
        m_shown.ends.push_back(at + 1);
    }
    // `shown`, standing for the given characters from `from` to `to` (none
    // for a mark where a line may break, all that is cut for "…").
    void stand(QChar shown, qsizetype from, qsizetype to)
    {
        m_shown.cut = m_shown.cut || to > from;
        m_shown.text += shown;
        m_shown.starts.push_back(from);
        m_shown.ends.push_back(to);
    }
    ShownParagraph finish()
    {
        m_shown.starts.push_back(m_shown.ends.back());
        return std::move(m_shown);
    }

private:
    const QString& m_given;
    ShownParagraph m_shown;
};

} // namespace

QString ShownParagraph::given(const QString& source, qsizetype from, qsizetype to) const
{
    if (starts.size() != size_t(text.size()) + 1 || ends.size() != starts.size() || from < 0 || to > text.size()
        || from >= to)
        return {};
    const qsizetype start = starts[size_t(from)];
    const qsizetype end = ends[size_t(to)];
    return end > start ? source.mid(start, end - start) : QString();
}

ShownParagraph layOutParagraph(const QFontMetrics& metrics, const QString& text, int width, int lines, int nameLines)
{
    width = std::max(1, width);
    // What the words shown so far take, in pixels of one long line: a word
    // goes on the next line where it does not fit on this one.
    const int64_t budget = int64_t(width) * std::max(1, lines);
    // A name or a path wider than a line goes on over the next ones, up to
    // this many pixels of them; past that, its middle is cut, so that its
    // start and its end (its closing quotation mark and its extension) show.
    const int nameRoom = int(std::min<int64_t>(int64_t(width) * std::max(1, nameLines), budget));
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    const int ellipsisWidth = metrics.horizontalAdvance(ellipsis);
    int64_t used = 0;
    ParagraphBuilder shown(text);
    // Counts `pixels` more of the line; false once past the budget. A piece
    // that fits on a line starts a new one where it does not fit on this one;
    // a wider one goes on from where the line is.
    const auto place = [&](int64_t pixels) {
        const int64_t lineLeft = width - used % width;
        if (used > 0 && pixels > lineLeft && pixels <= width)
            used += lineLeft;
        used += pixels;
        return used <= budget;
    };
    // The characters from `from` to `to` of a word wider than a line, with
    // marks where they may break: after slashes, and between any two
    // characters of a stretch wider than a line.
    const auto keepBreakable = [&](qsizetype from, qsizetype to, bool markEnd) {
        qsizetype at = from;
        while (at < to) {
            qsizetype end = at;
            while (
                end < to && !breaksAfter(text.at(end)) && text.at(end) != QLatin1Char('-') && !text.at(end).isSpace())
                ++end;
            end = std::min(to, end + 1);
            const QString stretch = text.mid(at, end - at);
            if (metrics.horizontalAdvance(stretch) > width) {
                const std::vector<qsizetype> cuts = boundaries(stretch);
                for (size_t index = 1; index < cuts.size(); ++index) {
                    shown.keep(at + cuts[index - 1], at + cuts[index]);
                    if (at + cuts[index] < to || markEnd)
                        shown.stand(zeroWidthSpace, at + cuts[index], at + cuts[index]);
                }
            } else {
                shown.keep(at, end);
                if (breaksAfter(text.at(end - 1)) && (end < to || markEnd))
                    shown.stand(zeroWidthSpace, end, end);
            }
            at = end;
        }
    };
    const auto cutHere = [&](qsizetype from) {
        shown.stand(ellipsis, from, text.size());
        return shown.finish();
    };
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (c.isSpace()) {
            if (c == QLatin1Char('\n'))
                used += width - used % width;
            else
                used += space;
            if (used > budget)
                return cutHere(at);
            shown.keep(at, at + 1);
            ++at;
            continue;
        }
        // A word, where a name between quotation marks counts as one with
        // whatever follows it up to the next space ("”?", "”.").
        qsizetype end = at;
        bool quoted = false;
        while (end < text.size() && !text.at(end).isSpace()) {
            if (text.at(end) == openQuote) {
                const qsizetype close = closingQuote(text, end);
                if (close > end) {
                    quoted = true;
                    end = close + 1;
                    continue;
                }
            }
            ++end;
        }
        const QString word = text.mid(at, std::min(end - at, qsizetype(nameRoom) + joinedReach));
        const int wordWidth = elided::width(metrics, word, nameRoom + 1);
        if (wordWidth <= width) {
            // It fits on a line: a name keeps to one (its hyphens do not break).
            if (!place(wordWidth))
                return cutHere(at);
            for (qsizetype index = at; index < end; ++index) {
                const QChar letter = text.at(index);
                shown.put(quoted && letter == QLatin1Char('-') ? nonBreakingHyphen : letter, index);
            }
        } else if (wordWidth <= nameRoom) {
            if (!place(wordWidth))
                return cutHere(at);
            keepBreakable(at, end, false);
        } else {
            // Too long for its lines: its start and its end, "…" between.
            const QString whole = text.mid(at, end - at);
            const int halves = std::max(0, nameRoom - ellipsisWidth);
            const qsizetype head = fitting(metrics, whole, halves / 2, false);
            const int headWidth = metrics.horizontalAdvance(whole.left(head));
            const qsizetype tail = std::min(end - at - head, fitting(metrics, whole, halves - headWidth, true));
            if (!place(nameRoom))
                return cutHere(at);
            keepBreakable(at, at + head, true);
            shown.stand(ellipsis, at + head, end - tail);
            shown.stand(zeroWidthSpace, end - tail, end - tail);
            keepBreakable(end - tail, end, false);
        }
        at = end;
    }
    return shown.finish();
}

QString paragraph(const QFontMetrics& metrics, const QString& text, int width, int lines)
{
    return layOutParagraph(metrics, text, width, lines).text;
}

QString toolTip(const QString& name)
{
    const QFontMetrics metrics(QToolTip::font());
    // A tooltip shows plain text on the lines it is given: at most a third
    // of the screen wide, and a few dozen of them.
    const int lineWidth = std::max(metrics.horizontalAdvance(QLatin1Char('W')) * 8, screenRoom(nullptr) / 3);
    constexpr int mostLines = 16;
    for (int room = lineWidth * mostLines; room > 0; room -= lineWidth / 2) {
        QString rest = elided::text(metrics, name, room, Qt::ElideMiddle);
        QStringList lines;
        while (!rest.isEmpty() && lines.size() <= mostLines) {
            if (elided::width(metrics, rest, lineWidth + 1) <= lineWidth) {
                lines << rest;
                break;
            }
            qsizetype cut = std::max<qsizetype>(1, fitting(metrics, rest, lineWidth, false));
            // Where it can, the line ends after a space, a hyphen or a slash.
            for (qsizetype at = cut; at > cut / 2; --at) {
                const QChar before = rest.at(at - 1);
                if (before.isSpace() || before == QLatin1Char('-') || breaksAfter(before)) {
                    cut = at;
                    break;
                }
            }
            lines << rest.left(cut);
            rest = rest.mid(cut);
        }
        if (lines.size() <= mostLines)
            return lines.join(QLatin1Char('\n'));
    }
    return elided::text(metrics, name, lineWidth, Qt::ElideMiddle);
}

QString cutToolTip(const QString& name, const QString& shown)
{
    return shown == name ? QString() : toolTip(name);
}

void addItem(QComboBox* picker, const QString& shown, const QString& name, const QVariant& data)
{
    picker->addItem(shown, data);
    if (shown != name)
        picker->setItemData(picker->count() - 1, toolTip(name), Qt::ToolTipRole);
    // The closed picker shows its chosen item: its tooltip is that item's.
    constexpr const char* follows = "pixmoorToolTipFollowsItem";
    if (!picker->property(follows).toBool()) {
        picker->setProperty(follows, true);
        QObject::connect(picker, &QComboBox::currentIndexChanged, picker,
            [picker](int index) { picker->setToolTip(picker->itemData(index, Qt::ToolTipRole).toString()); });
    }
    picker->setToolTip(picker->itemData(picker->currentIndex(), Qt::ToolTipRole).toString());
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

bool ElidingLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString whole = text();
        if (shownText() == whole) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), elided::toolTip(whole), this);
        }
        return true;
    }
    return QLabel::event(event);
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

bool ElidingDelegate::helpEvent(
    QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString whole = index.data(Qt::DisplayRole).toString();
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    // The room the style draws the text in: its rectangle less a margin each side.
    const QWidget* widget = shown.widget ? shown.widget : view;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &shown, widget).width() - 2 * margin;
    if (elided::width(shown.fontMetrics, whole, room + 1) <= room) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), elided::toolTip(whole), view);
    return true;
}

QSize ElidingDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(std::min(size.width(), elided::screenRoom(nullptr)));
    return size;
}

} // namespace pixmoor
