/*
 * Fills one widget with the canvas views of an editor model and keeps them in step with it. A
 * change signal from the model takes one of two paths: switching the magnifier replaces the views
 * at once through rebuild(), while other fields the views depend on queue a single refreshViews()
 * for the whole batch. rebuild() creates the views, places them with layoutViews(), shows them and
 * refreshes them, in that order. The view pointers are null for whatever the present arrangement
 * lacks, so code that loops over them tests each one.
 */
#include "app/canvas/PaintSurface.hpp"

#include "app/canvas/CanvasView.hpp"
#include "editor/EditorModel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace pixmoor {

namespace {

const QColor paneBackground = QColor::fromRgbF(0.14f, 0.14f, 0.14f);

// A plain child widget does not paint its palette's window colour by itself; the auto-fill flag
// makes the colour show.
void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Small secondary text, as the captions above the two canvases.
void setCaptionStyle(QWidget* widget)
{
    QFont font = widget->font();
    // Two points below the inherited size but at least 7: 13 becomes 11, and 8 becomes 7. A font
    // sized in pixels reports -1 point and also ends at 7.
    font.setPointSizeF(std::max(font.pointSizeF() - 2, 7.0));
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 140));
    widget->setPalette(palette);
}

// The fields whose changes the views show.
bool concernsViews(EditorModel::Field field)
{
    using F = EditorModel::Field;
    // A field left out here causes no refresh, so a new field that alters what the views draw has
    // to be added. The magnifier switch is absent because the change handler deals with it first.
    switch (field) {
    case F::revision:
    case F::helpersDraft:
    case F::drawingHelpers:
    case F::touchDrawing:
    case F::zoomScale:
    case F::viewportReset:
    case F::magnifierScale:
    case F::magnifierCentre:
    case F::magnifierRegion:
    case F::tool:
    case F::pendingPaste:
    case F::pendingStamp:
    case F::pasteReveals:
    case F::document: return true;
    default: return false;
    }
}

} // namespace

PaintSurface::PaintSurface(std::shared_ptr<EditorModel> editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(std::move(editor))
{
    setObjectName(QStringLiteral("paintSurface"));
    setBackground(this, paneBackground);
    // With this widget as the context, the connection ends when the widget is destroyed. The
    // magnifier branch returns early because rebuild() already finishes with a refresh.
    connect(m_editor.get(), &EditorModel::changed, this, [this](EditorModel::Field field) {
        if (field == EditorModel::Field::magnifierEnabled) {
            rebuild();
            return;
        }
        // The document matters here too, since its pixel aspect sets the stepper's step. Both
        // fields also go on to queue a refresh below.
        if (field == EditorModel::Field::magnifierScale || field == EditorModel::Field::document)
            showScale();
        if (concernsViews(field))
            scheduleRefresh();
    });
    rebuild();
}

PaintSurface::~PaintSurface() = default;

void PaintSurface::setColours(const CanvasColours& colours)
{
    // Kept as well as passed on, so that views made by a later rebuild() get the same colours.
    m_colours = colours;
    for (CanvasView* view : { m_canvas.data(), m_overview.data(), m_detail.data() })
        if (view) {
            view->setColours(colours);
            view->update();
        }
}

// A magnifier column: a header over a canvas, on the panes' grey.
QVBoxLayout* PaintSurface::makeColumn(const QString& name, QWidget*& column)
{
    column = new QWidget(this);
    column->setObjectName(name);
    setBackground(column, paneBackground);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QWidget* PaintSurface::makeOverviewColumn()
{
    QWidget* column = nullptr;
    QVBoxLayout* layout = makeColumn(QStringLiteral("overviewColumn"), column);
    auto* caption = new QLabel(QStringLiteral("Overview · tap / drag to move detail"), column);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFixedHeight(30);
    setCaptionStyle(caption);
    layout->addWidget(caption);
    m_overview = new CanvasView(m_editor, CanvasRole::overview, column);
    m_overview->setColours(m_colours);
    layout->addWidget(m_overview, 1);
    return column;
}

QWidget* PaintSurface::makeDetailColumn()
{
    QWidget* column = nullptr;
    QVBoxLayout* layout = makeColumn(QStringLiteral("detailColumn"), column);

    auto* bar = new QWidget(column);
    bar->setObjectName(QStringLiteral("detailScaleBar"));
    bar->setFixedHeight(36);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 0, 10, 0);
    m_scaleText = new QLabel(bar);
    setCaptionStyle(m_scaleText);
    row->addWidget(m_scaleText);
    row->addStretch(1);
    m_scaleStepper = new QSpinBox(bar);
    m_scaleStepper->setObjectName(QStringLiteral("Detail scale"));
    m_scaleStepper->setAccessibleName(QStringLiteral("Detail scale"));
    m_scaleStepper->setToolTip(QStringLiteral("Detail scale"));
    // The range is set before the signal is connected: it lifts the box's initial 0 to 2, and that
    // change must not be written to the model as the user's choice.
    m_scaleStepper->setRange(2, 32);
    connect(m_scaleStepper, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_editor->magnifierScale() != value)
            m_editor->setMagnifierScale(value);
    });
    row->addWidget(m_scaleStepper);
    layout->addWidget(bar);

    m_detail = new CanvasView(m_editor, CanvasRole::detail, column);
    m_detail->setColours(m_colours);
    layout->addWidget(m_detail, 1);
    return column;
}

void PaintSurface::showScale()
{
    // The scale or the document can change while the magnifier is off, when there is no bar to
    // update.
    if (!m_scaleText || !m_scaleStepper)
        return;
    const int64_t scale = m_editor->magnifierScale();
    m_scaleText->setText(QStringLiteral("Detail · %1×").arg(scale));
    // Setting the value would otherwise emit valueChanged, and a model scale outside 2 to 32,
    // clamped by the box, would be written back to the model.
    const QSignalBlocker quiet(m_scaleStepper);
    // With a pixel aspect of 0.5 the arrows go 4, 6, 8; otherwise 4, 5, 6.
    m_scaleStepper->setSingleStep(m_editor->document().format.pixelAspect() == 0.5 ? 2 : 1);
    m_scaleStepper->setValue(int(scale));
}

void PaintSurface::rebuild()
{
    // New views start afresh: a new canvas takes the model's zoom, centred.
    for (QWidget* old : { static_cast<QWidget*>(m_canvas.data()), m_overviewColumn.data(), m_detailColumn.data() })
        if (old) {
            // Hidden now but deleted only from the event loop, as a rebuild may run inside a
            // signal or a resize. The overview and detail views go with the columns that own them.
            old->hide();
            old->deleteLater();
        }
    // The old widgets still exist at this point, so the pointers would not clear themselves yet.
    m_canvas = m_overview = m_detail = nullptr;
    m_overviewColumn = m_detailColumn = nullptr;
    m_scaleText = nullptr;
    m_scaleStepper = nullptr;

    m_builtMagnified = m_editor->magnifierEnabled();
    m_builtWide = width() >= height();
    if (m_builtMagnified) {
        m_overviewColumn = makeOverviewColumn();
        m_detailColumn = makeDetailColumn();
        showScale();
    } else {
        m_canvas = new CanvasView(m_editor, CanvasRole::canvas, this);
        m_canvas->setColours(m_colours);
    }
    layoutViews();
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    for (QWidget* shown : { static_cast<QWidget*>(m_canvas.data()), m_overviewColumn.data(), m_detailColumn.data() })
        if (shown)
            shown->show();
    refreshViews();
}

void PaintSurface::layoutViews()
{
    const int w = width(), h = height();
    if (m_canvas)
        m_canvas->setGeometry(0, 0, w, h);
    if (!m_overviewColumn || !m_detailColumn)
        return;
    // Uses the arrangement the columns were built for, not the present size; resizeEvent()
    // rebuilds when the two differ. At a width of 1000 the overview takes 360, the gap 1 and the
    // detail 639 from x = 361. At width 0 the remainder would be -1, hence the lower bound.
    if (m_builtWide) {
        const int overview = int(std::lround(overviewShareWide * w));
        m_overviewColumn->setGeometry(0, 0, overview, h);
        m_detailColumn->setGeometry(overview + spacing, 0, std::max(0, w - overview - spacing), h);
    } else {
        const int overview = int(std::lround(overviewShareTall * h));
        m_overviewColumn->setGeometry(0, 0, w, overview);
        m_detailColumn->setGeometry(0, overview + spacing, w, std::max(0, h - overview - spacing));
    }
}

void PaintSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Equal sides count as wide. With the magnifier off the orientation is not tracked, since
    // rebuild() measures it again when the magnifier is switched on.
    if (m_builtMagnified && (width() >= height()) != m_builtWide)
        rebuild();
    else
        layoutViews();
}

void PaintSurface::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    // Later changes find the flag set and add nothing, so many changes in one turn of the event
    // loop cost one refresh.
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { refreshViews(); }, Qt::QueuedConnection);
}

void PaintSurface::refreshViews()
{
    // Cleared before the views refresh, so that a model change made during a refresh can queue
    // another pass.
    m_refreshQueued = false;
    for (CanvasView* view : { m_canvas.data(), m_overview.data(), m_detail.data() })
        if (view)
            view->refresh();
}

} // namespace pixmoor
