#pragma once

#include <QLabel>
#include <QString>
#include <QStyledItemDelegate>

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

// A text of several words for a wrapping label of `width` pixels a line:
// every word wider than a line is cut to one, the whole kept to `lines`
// lines' worth (cut with "…"), and the names between curly quotation marks
// kept on one line (their hyphens do not break).
QString paragraph(const QFontMetrics& metrics, const QString& text, int width, int lines = 8);

// What an alert's message box shows of `text`: the paragraph of its label's
// font and width.
QString alertText(const QString& text);

// What a menu item shows of `text`: as much as a third of the screen's
// width holds in the menus' font.
QString menuText(const QString& text);

// What a window title shows of `text`: as much as the screen's width holds in
// the title bar's font.
QString title(const QString& text);

} // namespace pixmoor::elided

namespace pixmoor {

// A one-line label that shows as much of its text as its width holds, ending
// in "…" where it cuts it short; text() stays the whole text. It asks for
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
// its text elided to the row, only the part that can show measured.
class ElidingDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace pixmoor
