/*
 * Plays the frames of a document's first asset above a table of its details. DocumentPreview owns
 * the content; the frame strip and the table's model only refer to it, so it must stay unchanged
 * while they are in use. Playback is a chain of single shots: a timeout runs step, which advances
 * the cursor, hands the new frame number to the strip and arms the timer again. The chain ends
 * when the cursor refuses to advance, and it does not start with fewer than two images.
 */
#include "DocumentPreview.hpp"

#include "document/DocumentSummary.hpp"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace pixmoor {

// The strip the frame is drawn in.
class FrameArea : public QWidget {
public:
    FrameArea(const PreviewContent& content, QWidget* parent)
        : QWidget(parent)
        , m_content(content)
    {
        setObjectName("frameArea");
        setFixedHeight(DocumentPreview::frameAreaHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void showFrame(int64_t frame)
    {
        // Not checked here: paintEvent ignores a number outside the images. The repaint comes
        // later, from the event loop.
        m_frame = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Also covers an asset with no drawable frame, where images is empty and the strip stays
        // blank.
        if (m_frame < 0 || m_frame >= int64_t(m_content.images.size()))
            return;
        const DisplaySize size = displaySize(m_content.first, width(), height());
        const QSizeF fitted(size.width, size.height);
        QRectF target(QPointF(), fitted);
        // Floating-point rectangles keep a half pixel: a target 256 wide in a strip 481 wide
        // starts at 112.5.
        target.moveCenter(QRectF(rect()).center());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, m_content.images[size_t(m_frame)]);
    }

private:
    // Refers to the preview's own content, not a copy.
    const PreviewContent& m_content;
    int64_t m_frame = 0;
};

namespace {

// Room between a label and its value, as the details have always had.
class DetailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int columnGap = 16;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The label column is sized to its contents, so widening the hint widens the column. The
        // text is left-aligned, which puts the extra room between label and value.
        if (index.column() == 0)
            size.rwidth() += columnGap;
        return size;
    }
};

} // namespace

// Keeps a reference to the rows and has no way to announce a change in them, so the vector must
// outlive the model's use and stay as it is.
DetailRowsModel::DetailRowsModel(const std::vector<DetailRow>& rows, QObject* parent)
    : QAbstractTableModel(parent)
    , m_rows(rows)
{
}

void DetailRowsModel::setDimmed(const QColor& colour)
{
    if (colour == m_dimmed)
        return;
    m_dimmed = colour;
    // With no rows the last index would be row -1. Only column 0 is announced because values do
    // not use the dimmed colour.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), { Qt::ForegroundRole });
}

int DetailRowsModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DetailRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant DetailRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const DetailRow& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip repeats the cell's text, so a value elided in the narrow column can still be
    // read in full.
    case Qt::ToolTipRole: return QString::fromStdString(index.column() == 0 ? row.label : row.value);
    case Qt::ForegroundRole:
        // Until a valid colour is set, the view uses its own text colour.
        if (index.column() == 0 && m_dimmed.isValid())
            return m_dimmed;
        return {};
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

DocumentPreview::DocumentPreview(PreviewContent content, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);

    // The children get m_content, not the parameter, which has been moved from and ends with the
    // constructor.
    m_frameArea = new FrameArea(m_content, this);
    stack->addWidget(m_frameArea);

    m_detailRows = new DetailRowsModel(m_content.details, this);
    m_detailRows->setDimmed(palette().color(QPalette::PlaceholderText));
    m_details = new QTableView(this);
    m_details->setObjectName("details");
    m_details->setModel(m_detailRows);
    m_details->setItemDelegate(new DetailDelegate(m_details));
    m_details->setFrameShape(QFrame::NoFrame);
    m_details->setShowGrid(false);
    m_details->setFocusPolicy(Qt::NoFocus);
    m_details->setSelectionMode(QAbstractItemView::NoSelection);
    m_details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_details->setWordWrap(false);
    m_details->setTextElideMode(Qt::ElideRight);
    m_details->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_details->viewport()->setAutoFillBackground(false);
    m_details->horizontalHeader()->hide();
    m_details->verticalHeader()->hide();
    // Labels as wide as the widest of the rows the header samples (it reads
    // at most a thousand), values the rest.
    m_details->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_details->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_details->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One height serves both the rows and the table's fixed height, so they must agree: a font 17
    // high gives rows of 25, and ten rows make 250.
    const int rowHeight = fontMetrics().height() + 8;
    // Keeps a larger minimum from the style from overriding the row height set next.
    m_details->verticalHeader()->setMinimumSectionSize(1);
    m_details->verticalHeader()->setDefaultSectionSize(rowHeight);
    // As tall as its rows: the window scrolls the whole preview. Rows are
    // fewer than maxAssets + 3, so the height stays far below a widget's most.
    m_details->setFixedHeight(int(std::min<int64_t>(int64_t(m_content.details.size()) * rowHeight, QWIDGETSIZE_MAX)));
    stack->addWidget(m_details);
    // Takes the spare height, so the table stays right under the strip.
    stack->addStretch(1);

    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DocumentPreview::step);
    if (m_content.images.size() >= 2)
        m_timer.start(frameInterval());
}

DocumentPreview::~DocumentPreview() = default;

void DocumentPreview::changeEvent(QEvent* event)
{
    // The model is null until the constructor has made it, and a palette change may arrive before
    // that.
    if (event->type() == QEvent::PaletteChange && m_detailRows)
        m_detailRows->setDimmed(palette().color(QPalette::PlaceholderText));
    QWidget::changeEvent(event);
}

std::chrono::milliseconds DocumentPreview::frameInterval() const
{
    // Rounded to whole milliseconds, then limited before the cast: 1/60 s gives 17 ms, and 4 ms is
    // raised to 10.
    const double milliseconds = std::round(m_content.first.frameDelay().seconds() * 1000);
    // A stored delay may be 2^32 - 1 seconds: more than QTimer's int of milliseconds.
    return std::chrono::milliseconds(int64_t(std::clamp(milliseconds, double(shortestFrame.count()), double(INT_MAX))));
}

void DocumentPreview::step()
{
    // Advances a copy, so m_cursor still names the frame on show if playback ends here. The count
    // is of images, not frames, since undrawable frames have none.
    PlaybackCursor next = m_cursor;
    if (!next.advance(int64_t(m_content.images.size()), m_content.first.loopMode()))
        return; // once: the last frame stays
    // Stored before the signal, so a slot that reads cursor() sees the new frame.
    m_cursor = next;
    m_frameArea->showFrame(m_cursor.frame());
    emit frameChanged(m_cursor.frame());
    // The next deadline counts from now, so a frame lasts its delay plus one step.
    m_timer.start(frameInterval());
}

} // namespace pixmoor
