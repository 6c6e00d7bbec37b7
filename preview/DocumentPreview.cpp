#include "DocumentPreview.hpp"

#include "document/DocumentSummary.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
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
        m_frame = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_frame < 0 || m_frame >= int64_t(m_content.images.size()))
            return;
        const DisplaySize size = displaySize(m_content.first, width(), height());
        const QSizeF fitted(size.width, size.height);
        QRectF target(QPointF(), fitted);
        target.moveCenter(QRectF(rect()).center());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, m_content.images[size_t(m_frame)]);
    }

private:
    const PreviewContent& m_content;
    int64_t m_frame = 0;
};

namespace {

QLabel* detailLabel(const std::string& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Asset names are the file's text: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

DocumentPreview::DocumentPreview(PreviewContent content, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);

    m_frameArea = new FrameArea(m_content, this);
    stack->addWidget(m_frameArea);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const DetailRow& detail : m_content.details) {
        QLabel* label = detailLabel(detail.label, QString("detailLabel%1").arg(row), this);
        QPalette dimmed = label->palette();
        dimmed.setColor(QPalette::WindowText, dimmed.color(QPalette::PlaceholderText));
        label->setPalette(dimmed);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(
            detailLabel(detail.value, QString("detailValue%1").arg(row), this), row, 1, Qt::AlignLeft | Qt::AlignTop);
        ++row;
    }
    stack->addLayout(grid);
    stack->addStretch(1);

    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DocumentPreview::step);
    if (m_content.images.size() >= 2)
        m_timer.start(frameInterval());
}

DocumentPreview::~DocumentPreview() = default;

std::chrono::milliseconds DocumentPreview::frameInterval() const
{
    const double milliseconds = std::round(m_content.first.frameDelay().seconds() * 1000);
    // A stored delay may be 2^32 - 1 seconds: more than QTimer's int of milliseconds.
    return std::chrono::milliseconds(int64_t(std::clamp(milliseconds, double(shortestFrame.count()), double(INT_MAX))));
}

void DocumentPreview::step()
{
    PlaybackCursor next = m_cursor;
    if (!next.advance(int64_t(m_content.images.size()), m_content.first.loopMode()))
        return; // once: the last frame stays
    m_cursor = next;
    m_frameArea->showFrame(m_cursor.frame());
    emit frameChanged(m_cursor.frame());
    // The next deadline counts from now, so a frame lasts its delay plus one step.
    m_timer.start(frameInterval());
}

} // namespace pixmoor
