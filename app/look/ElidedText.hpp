#pragma once

#include <QLabel>
#include <QString>
#include <QStyledItemDelegate>

#include <vector>

class QComboBox;
class QFontMetrics;

// Names and texts that come from the user or a file may be as long as the
// project's limits allow (a megabyte), and are shown in the room they have:
// only the part of them that can show is ever measured or shaped, so that a
// long name costs what its visible part costs, and nothing shown asks its
// window for the whole text's width.
namespace pixmoor::elided {

// The part of `text` that can show in `width` pixels at the start (or, for
// Qt::ElideLeft, at the end) of a line, cut at a character boundary: the
// whole text when it is short. It assumes every character at least a pixel
// wide, so it holds at most width + 1 characters (and a few more that join
// the last one).
QString shownPart(const QString& text, int width, Qt::TextElideMode mode = Qt::ElideRight);

// `text` in one line of `width` pixels, ending in "…" where it is cut short
// (or cut at its start or middle, as `mode` says).
QString text(const QFontMetrics& metrics, const QString& text, int width, Qt::TextElideMode mode = Qt::ElideRight);

// The width of `text` in one line, measured no further than `limit` pixels.
int width(const QFontMetrics& metrics, const QString& text, int limit);

// A text of several words as a wrapping label of `width` pixels a line shows
// it, and where each of its positions stands in the text given.
struct ShownParagraph {
    QString text;
    // For each position of `text` and its end: where a selection that starts
    // there starts in the text given, and where one that ends there ends. A
    // mark where a line may break stands for nothing, and "…" for all it cuts.
    std::vector<qsizetype> starts;
    std::vector<qsizetype> ends;
    // Whether some of the text given is left out ("…" stands for it).
    bool cut = false;

    // The part of `source` (the text given) that the shown positions `from`
    // to `to` stand for.
    QString given(const QString& source, qsizetype from, qsizetype to) const;
};

// `text` for a wrapping label of `width` pixels a line, kept to `lines`
// lines' worth (cut with "…"). A word or a name between curly quotation marks
// that fits on a line keeps to one (its hyphens do not break); one wider goes
// on over the next lines, breaking after its slashes or, where it has none,
// anywhere, and past `nameLines` lines its middle is cut, so that its start
// and its end (the closing quotation mark, the file's extension) show.
ShownParagraph layOutParagraph(
    const QFontMetrics& metrics, const QString& text, int width, int lines = 8, int nameLines = 3);

// What a wrapping label shows of `text`: layOutParagraph's text.
QString paragraph(const QFontMetrics& metrics, const QString& text, int width, int lines = 8);

// What a tooltip shows of a name: all of it, on lines at most a third of the
// screen wide, broken after spaces, hyphens and slashes where it can; a name
// longer than sixteen lines' worth is cut in its middle, so that a tooltip
// never lays out a megabyte.
QString toolTip(const QString& name);

// The tooltip of a view that shows `shown` of `name`: the whole name where
// the view cuts it, else none.
QString cutToolTip(const QString& name, const QString& shown);

// Adds an item showing `shown` of `name` to `picker`, with the whole name as
// its tooltip where `shown` cuts it; the picker's own tooltip is then its
// chosen item's.
void addItem(QComboBox* picker, const QString& shown, const QString& name, const QVariant& data);

// What a menu item shows of `text`: as much as a third of the screen's
// width holds in the menus' font.
QString menuText(const QString& text);

// What a window title shows of `text`: as much as the screen's width holds in
// the title bar's font.
QString title(const QString& text);

} // namespace pixmoor::elided

namespace pixmoor {

// A one-line label that shows as much of its text as its width holds, ending
// in "…" where it cuts it short, and the whole text in its tooltip then (unless
// it has a tooltip of its own); text() stays the whole text. It asks for
// the text's width (at most a screen's) but makes do with none, so its text
// never sets its window's least width.
class ElidingLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString shownText READ shownText)
public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Also a widget's own size hint, in a layout: one line, whatever the text.
    bool hasHeightForWidth() const override { return false; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The text's width in the size hint, kept while the text, font and screen
    // it was measured for stay (layouts ask for it often; a text set again is
    // the same text).
    mutable int m_textWidth = -1;
    mutable QString m_measured;
    mutable QFont m_measuredFont;
    mutable int m_measuredRoom = 0;
};

// A delegate for lists of names: each row one line high whatever its text,
// its text elided to the row, only the part that can show measured, and the
// whole text in the tooltip of a row that cuts it (unless the row has one of
// its own).
class ElidingDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace pixmoor
