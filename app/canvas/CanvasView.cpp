#include "app/canvas/CanvasView.hpp"

#include "document/DocumentImage.hpp"
#include "editor/EditorModel.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QTabletEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pixmoor {

namespace {

const QColor background = QColor::fromRgbF(0.08f, 0.08f, 0.08f);

// The accessible face of a canvas view: an image whose value is the view's
// zoom and set-pixel count.
class CanvasAccessible final : public QAccessibleWidget {
public:
    explicit CanvasAccessible(CanvasView* view)
        : QAccessibleWidget(view, QAccessible::Graphic)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<const CanvasView*>(widget())->accessibilityValue();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* canvasAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(CanvasView::staticMetaObject.className()) && object && object->isWidgetType())
        return new CanvasAccessible(static_cast<CanvasView*>(object));
    return nullptr;
}

QString accessibleLabel(CanvasRole role)
{
    switch (role) {
    case CanvasRole::canvas: return QStringLiteral("Pixel painting canvas");
    case CanvasRole::detail: return QStringLiteral("Magnified pixel editing canvas");
    case CanvasRole::overview: return QStringLiteral("Artwork overview; click to move magnifier");
    }
    return {};
}

QString objectNameOf(CanvasRole role)
{
    switch (role) {
    case CanvasRole::canvas: return QStringLiteral("canvas");
    case CanvasRole::detail: return QStringLiteral("detailCanvas");
    case CanvasRole::overview: return QStringLiteral("overviewCanvas");
    }
    return {};
}

// The eraser's cursor: a small hollow square, visible on light and dark pixels.
const QCursor& eraserCursor()
{
    static const QCursor cursor = [] {
        QPixmap pixmap(15, 15);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(QPen(Qt::black, 3));
        painter.drawRect(QRect(2, 2, 10, 10));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(QRect(2, 2, 10, 10));
        painter.end();
        return QCursor(pixmap, 7, 7);
    }();
    return cursor;
}

// A copy of a document picture whose colours are multiplied by a tint.
QImage tintedImage(const DocumentImage& picture, const QColor& tint)
{
    QImage image = indexedImage(picture);
    QList<QRgb> table = image.colorTable();
    for (QRgb& colour : table)
        colour = qRgb(qRound(qRed(colour) * tint.redF()), qRound(qGreen(colour) * tint.greenF()),
            qRound(qBlue(colour) * tint.blueF()));
    image.setColorTable(table);
    return image;
}

int64_t countSetPixels(const SharedBytes& pixels)
{
    return int64_t(pixels.size()) - std::count(pixels.begin(), pixels.end(), uint8_t(0));
}

} // namespace

CanvasView::CanvasView(std::shared_ptr<EditorModel> editor, CanvasRole role, QWidget* parent)
    : QWidget(parent)
    , m_editor(std::move(editor))
    , m_role(role)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(&canvasAccessible), true);
    (void)accessibleInstalled;
    setObjectName(objectNameOf(role));
    setAccessibleName(accessibleLabel(role));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // A click on the canvas takes the keyboard from a field of the window
    // (the frame delay): the keys are commands again, and Ctrl+Z after a
    // stroke undoes the stroke, not the typing.
    setFocusPolicy(Qt::ClickFocus);
    m_sprayTimer.setTimerType(Qt::PreciseTimer);
    m_sprayTimer.setInterval(1000 / sprayRate);
    connect(&m_sprayTimer, &QTimer::timeout, this, &CanvasView::sprayPulse);
    // Only pastes made while the view is there scroll it.
    m_lastReveal = m_editor->pasteReveals();
}

CanvasView::~CanvasView()
{
    // A view that goes away mid-stroke leaves the model as before the stroke.
    abandonGesture();
}

// ---- Geometry ------------------------------------------------------------------

double CanvasView::fitScale() const
{
    return CanvasZoom::fit(m_editor->document().format, width(), height());
}

double CanvasView::shownScale() const
{
    return m_zoom.value_or(fitScale());
}

CanvasViewport CanvasView::viewport() const
{
    const CanvasFormat& format = m_editor->document().format;
    switch (m_role) {
    case CanvasRole::canvas:
        return CanvasViewport::scaled(format, width(), height(), shownScale(), m_offset.x, m_offset.y);
    case CanvasRole::detail:
        return CanvasViewport::detail(
            format, width(), height(), m_editor->magnifierScale(), m_editor->magnifierCentre());
    case CanvasRole::overview: return CanvasViewport::overview(format, width(), height());
    }
    return {};
}

QRectF CanvasView::drawingRect() const
{
    const CanvasViewport v = viewport();
    return QRectF(v.originX, v.originY, v.canvasWidth(), v.canvasHeight());
}

PixelPoint CanvasView::pixelAt(QPointF position) const
{
    return viewport().pixel(position.x(), position.y(), true).value_or(PixelPoint {});
}

// ---- Pointer gestures ------------------------------------------------------------

void CanvasView::pointerDown(const Pointer& pointer, bool secondary)
{
    if (m_stroking)
        return;
    // The minimum edges belong to the document, the maximum edges do not.
    const QRectF rect = drawingRect();
    const QPointF at = pointer.position;
    if (!(at.x() >= rect.left() && at.x() < rect.right() && at.y() >= rect.top() && at.y() < rect.bottom()))
        return;
    const PixelPoint pixel = pixelAt(at);
    if (m_role == CanvasRole::overview) {
        if (m_editor->gestureInProgress())
            return;
        m_stroking = true;
        m_editor->setMagnifierCentre(pixel.x, pixel.y);
        refresh();
        return;
    }
    m_stroking = true;
    m_editor->setSecondaryButton(secondary);
    m_editor->setPressure(pointer.pressure);
    m_editor->beginGesture(pixel.x, pixel.y, pointer.constrain);
    startSprayTimer();
    refresh();
}

void CanvasView::pointerDragged(const Pointer& pointer)
{
    if (!m_stroking)
        return;
    const PixelPoint pixel = pixelAt(pointer.position);
    if (m_role == CanvasRole::overview) {
        m_editor->setMagnifierCentre(pixel.x, pixel.y);
    } else {
        m_editor->setPressure(pointer.pressure);
        m_editor->continueGesture(pixel.x, pixel.y, pointer.constrain);
    }
    refresh();
}

void CanvasView::pointerUp(const Pointer& pointer)
{
    if (!m_stroking)
        return;
    m_stroking = false;
    const PixelPoint pixel = pixelAt(pointer.position);
    if (m_role == CanvasRole::overview) {
        m_editor->setMagnifierCentre(pixel.x, pixel.y);
    } else {
        // Pressure stays as the last press or drag left it.
        stopSprayTimer();
        m_editor->continueGesture(pixel.x, pixel.y, pointer.constrain);
        m_editor->endGesture(false);
    }
    refresh();
}

void CanvasView::abandonGesture()
{
    if (!m_stroking)
        return;
    stopSprayTimer();
    if (m_role != CanvasRole::overview)
        m_editor->endGesture(true);
    m_stroking = false;
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    pointerDown({ event->position(), event->modifiers().testFlag(Qt::ShiftModifier), std::nullopt },
        event->button() == Qt::RightButton);
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    pointerDragged({ event->position(), event->modifiers().testFlag(Qt::ShiftModifier), std::nullopt });
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    pointerUp({ event->position(), event->modifiers().testFlag(Qt::ShiftModifier), std::nullopt });
}

void CanvasView::tabletEvent(QTabletEvent* event)
{
    // Accepted, so that no mouse event is made from the same pen contact.
    const Pointer pointer { event->position(), event->modifiers().testFlag(Qt::ShiftModifier),
        double(event->pressure()) };
    switch (event->type()) {
    case QEvent::TabletPress: pointerDown(pointer, event->button() == Qt::RightButton); break;
    case QEvent::TabletMove: pointerDragged(pointer); break;
    case QEvent::TabletRelease: pointerUp(pointer); break;
    default: event->ignore(); return;
    }
    event->accept();
}

void CanvasView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A window closed or the view taken out of it; a minimised window keeps its gesture.
    if (!event->spontaneous())
        abandonGesture();
}

// ---- The airbrush timer -------------------------------------------------------------

void CanvasView::startSprayTimer()
{
    if (m_role == CanvasRole::overview || m_editor->tool() != PaintTool::airbrush || !m_editor->strokeInProgress())
        return;
    m_sprayTimer.stop();
    m_sprayTimer.start();
}

void CanvasView::stopSprayTimer()
{
    m_sprayTimer.stop();
}

void CanvasView::sprayPulse()
{
    if (m_stroking && m_editor->tool() == PaintTool::airbrush && m_editor->strokeInProgress()) {
        m_editor->sprayTick();
        refresh();
    } else {
        stopSprayTimer();
    }
}

// ---- Scrolling and zoom --------------------------------------------------------------

void CanvasView::zoomTo(std::optional<double> zoom, QPointF anchor)
{
    const CanvasFormat& format = m_editor->document().format;
    const double oldScale = shownScale();
    const double newScale = zoom.value_or(fitScale());
    m_offset = CanvasZoom::anchoredOffset(
        format, width(), height(), oldScale, newScale, m_offset.x, m_offset.y, anchor.x(), anchor.y());
    m_zoom = zoom;
    clampOffset();
}

void CanvasView::clampOffset()
{
    m_offset = CanvasZoom::clampedOffset(
        m_editor->document().format, width(), height(), shownScale(), m_offset.x, m_offset.y);
}

void CanvasView::scrollBy(double dx, double dy)
{
    if (m_role == CanvasRole::detail) {
        // The magnified content follows the fingers: the centre moves against the scroll.
        const CanvasViewport v = viewport();
        const PixelPoint centre = m_editor->magnifierCentre();
        m_editor->setMagnifierCentre(centre.x - int64_t(std::round(dx / v.horizontalScale())),
            centre.y - int64_t(std::round(dy / v.verticalScale)));
        syncDetailRegion();
    } else {
        m_offset.x += dx;
        m_offset.y += dy;
        clampOffset();
    }
    update();
}

void CanvasView::wheelZoom(int steps, QPointF anchor)
{
    if (m_role == CanvasRole::detail) {
        const int64_t step = m_editor->document().format.pixelAspect() == 0.5 ? 2 : 1;
        const int64_t scale = std::clamp<int64_t>(m_editor->magnifierScale() + steps * step, 2, 32);
        m_editor->setMagnifierScale(scale / step * step);
        syncDetailRegion();
        update();
        return;
    }
    const std::vector<double> stepList = CanvasZoom::steps(m_editor->document().format, m_editor->canvasFit());
    double scale = shownScale();
    for (int i = 0; i < std::abs(steps); ++i)
        if (const auto next
            = steps > 0 ? CanvasZoom::stepAfter(scale, stepList) : CanvasZoom::stepBefore(scale, stepList))
            scale = *next;
    if (scale == shownScale())
        return;
    zoomTo(scale, anchor);
    m_lastZoom = scale;
    m_editor->setZoomScale(scale);
    updateAccessibilityValue();
    update();
}

void CanvasView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (m_stroking || m_role == CanvasRole::overview)
        return;
    // Control (or Command) with the wheel zooms about the pointer, one step a notch.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        m_wheelZoomRest += event->angleDelta().y();
        const int steps = m_wheelZoomRest / QWheelEvent::DefaultDeltasPerStep;
        m_wheelZoomRest -= steps * QWheelEvent::DefaultDeltasPerStep;
        if (steps != 0)
            wheelZoom(steps, event->position());
        return;
    }
    // Trackpads report precise point deltas; wheels report notches of lines.
    if (!event->pixelDelta().isNull()) {
        scrollBy(event->pixelDelta().x(), event->pixelDelta().y());
    } else {
        const double lines = double(QApplication::wheelScrollLines()) / double(int(QWheelEvent::DefaultDeltasPerStep));
        scrollBy(event->angleDelta().x() * lines * lineScroll, event->angleDelta().y() * lines * lineScroll);
    }
}

void CanvasView::handlePinch(PinchPhase phase, double magnification, QPointF anchor)
{
    if (m_stroking || m_role == CanvasRole::overview)
        return;
    if (m_role == CanvasRole::detail) {
        if (phase == PinchPhase::began) {
            m_magnifyStart = double(m_editor->magnifierScale());
            m_magnification = 1;
        }
        m_magnification *= 1 + magnification;
        const double step = m_editor->document().format.pixelAspect() == 0.5 ? 2 : 1;
        const int64_t scale
            = std::clamp<int64_t>(int64_t(std::round(m_magnifyStart * m_magnification / step) * step), 2, 32);
        if (scale != m_editor->magnifierScale())
            m_editor->setMagnifierScale(scale);
        syncDetailRegion();
        update();
        return;
    }
    if (phase == PinchPhase::began) {
        m_magnifyStart = shownScale();
        m_magnification = 1;
    }
    m_magnification *= 1 + magnification;
    const double scale = CanvasZoom::range().clamped(m_magnifyStart * m_magnification);
    if (phase == PinchPhase::ended) {
        const double step
            = CanvasZoom::nearest(scale, CanvasZoom::steps(m_editor->document().format, m_editor->canvasFit()));
        zoomTo(step, anchor);
        m_lastZoom = step;
        if (m_editor->zoomScale() != std::optional<double>(step))
            m_editor->setZoomScale(step);
    } else {
        zoomTo(scale, anchor);
    }
    updateAccessibilityValue();
    update();
}

bool CanvasView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture: handlePinch(PinchPhase::began, 0, gesture->position()); return true;
        case Qt::ZoomNativeGesture:
            handlePinch(PinchPhase::changed, gesture->value(), gesture->position());
            return true;
        case Qt::EndNativeGesture: handlePinch(PinchPhase::ended, 0, gesture->position()); return true;
        default: break;
        }
    }
    return QWidget::event(event);
}

// ---- Write-backs ----------------------------------------------------------------------

void CanvasView::reveal(const PixelRegion& region)
{
    if (width() <= 0 || height() <= 0)
        return;
    if (m_role == CanvasRole::detail) {
        const PixelRegion shown = viewport().visibleRegion();
        const bool inside = region.x >= shown.x && region.y >= shown.y
            && region.x + region.width <= shown.x + shown.width && region.y + region.height <= shown.y + shown.height;
        if (inside)
            return;
        // The magnifier moves to the region: its top left when it is larger than the detail.
        const PixelPoint centre { region.x + std::min(region.width, shown.width) / 2,
            region.y + std::min(region.height, shown.height) / 2 };
        QMetaObject::invokeMethod(
            this, [this, centre] { m_editor->setMagnifierCentre(centre.x, centre.y); }, Qt::QueuedConnection);
        return;
    }
    if (m_role != CanvasRole::canvas)
        return;
    const CanvasViewport v = viewport();
    const double left = v.originX + double(region.x) * v.horizontalScale();
    const double top = v.originY + double(region.y) * v.verticalScale;
    const double right = left + double(region.width) * v.horizontalScale();
    const double bottom = top + double(region.height) * v.verticalScale;
    // A region already in view moves nothing: a paste onto the shown picture
    // (at Fit its edge may lie a few points from the view's, zoomed in half a
    // pixel beyond it) leaves the canvas where it is. Else the shortest move
    // that shows the region with a margin, its top left first when it is
    // larger than the view; an axis on which it is already in view stays.
    const PixelRegion shown = v.visibleRegion();
    const bool acrossShown = region.x >= shown.x && region.x + region.width <= shown.x + shown.width;
    const bool downShown = region.y >= shown.y && region.y + region.height <= shown.y + shown.height;
    if (acrossShown && downShown)
        return;
    const auto shift = [](bool shown, double low, double high, double viewLow, double viewHigh) {
        if (shown)
            return 0.0;
        if (high - low > viewHigh - viewLow || low < viewLow)
            return viewLow - low;
        return viewHigh - high;
    };
    const double margin = std::min({ revealMargin, width() / 4.0, height() / 4.0 });
    m_offset.x += shift(acrossShown, left, right, margin, width() - margin);
    m_offset.y += shift(downShown, top, bottom, margin, height() - margin);
    clampOffset();
}

void CanvasView::syncDetailRegion()
{
    if (m_role != CanvasRole::detail || width() <= 0 || height() <= 0)
        return;
    if (viewport().visibleRegion() == m_editor->magnifierRegion())
        return;
    // Not inside the update that noticed it: the model's observers may be drawing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_editor->magnifierEnabled())
                return;
            const PixelRegion region = viewport().visibleRegion();
            if (region != m_editor->magnifierRegion())
                m_editor->setMagnifierRegion(region);
        },
        Qt::QueuedConnection);
}

void CanvasView::syncFitScale()
{
    if (m_role != CanvasRole::canvas || width() <= 0 || height() <= 0)
        return;
    if (fitScale() == m_editor->canvasFit())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const double fit = fitScale();
            if (fit != m_editor->canvasFit())
                m_editor->setCanvasFit(fit);
        },
        Qt::QueuedConnection);
}

// ---- Display updates -------------------------------------------------------------------

Qt::CursorShape CanvasView::cursorShape() const
{
    if (m_role == CanvasRole::overview)
        return Qt::PointingHandCursor;
    if (m_editor->hasFloatingPlacement())
        return Qt::OpenHandCursor;
    switch (m_editor->tool()) {
    case PaintTool::eraser: return Qt::BitmapCursor;
    case PaintTool::stamp: return Qt::PointingHandCursor;
    case PaintTool::text: return Qt::IBeamCursor;
    default: return Qt::CrossCursor;
    }
}

void CanvasView::updateCursor()
{
    const Qt::CursorShape shape = cursorShape();
    if (m_shownCursor == shape)
        return;
    m_shownCursor = shape;
    if (shape == Qt::BitmapCursor)
        setCursor(eraserCursor());
    else
        setCursor(shape);
}

QString CanvasView::accessibilityValue() const
{
    if (m_role != CanvasRole::canvas)
        return {};
    // Counted when asked, not at every stroke point: a pass over a large frame
    // would cost more than the stroke point itself.
    if (m_pixelsSetRevision != m_imageRevision) {
        m_pixelsSet = countSetPixels(m_editor->document().pixels());
        m_pixelsSetRevision = m_imageRevision;
    }
    return QStringLiteral("Zoom %1, %2 pixels set")
        .arg(QString::fromStdString(CanvasZoom::ratio(shownScale())))
        .arg(m_pixelsSet);
}

void CanvasView::updateAccessibilityValue()
{
    if (m_role != CanvasRole::canvas || !QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent change(this, accessibilityValue());
    QAccessible::updateAccessibility(&change);
}

bool CanvasView::rebuildOnions()
{
    std::vector<OnionSkin> onions;
    std::vector<OnionSource> sources;
    if (m_role != CanvasRole::overview) {
        const PixelDocument& document = m_editor->document();
        std::vector<std::array<uint8_t, 3>> colours;
        for (int64_t i = 0; i < document.colourCount(); ++i)
            colours.push_back(document.rgb(uint8_t(i)));
        const PixelDocument::NeighbouringFrames neighbours = document.neighbouringFrames();
        const std::pair<std::optional<int64_t>, QColor> candidates[] = {
            { m_editor->onionPrevious() ? neighbours.previous : std::nullopt, QColor::fromRgbF(1.0f, 0.55f, 0.55f) },
            { m_editor->onionNext() ? neighbours.next : std::nullopt, QColor::fromRgbF(0.55f, 1.0f, 0.65f) },
        };
        for (const auto& [frame, tint] : candidates) {
            if (!frame)
                continue;
            PixelDocument neighbour = document;
            neighbour.selectFrame(*frame);
            OnionSource source { neighbour.pixels(), neighbour.attributes(), colours, tint };
            // The neighbours rarely change while the current frame is painted:
            // an unchanged one keeps its picture.
            const auto kept = std::ranges::find(m_onionSources, source);
            if (kept != m_onionSources.end()) {
                onions.push_back(m_onions[size_t(kept - m_onionSources.begin())]);
                sources.push_back(std::move(source));
            } else if (const std::optional<DocumentImage> picture = pixmoor::image(neighbour)) {
                onions.push_back({ tintedImage(*picture, tint), tint });
                sources.push_back(std::move(source));
            }
        }
    }
    const bool changed = sources != m_onionSources;
    m_onions = std::move(onions);
    m_onionSources = std::move(sources);
    return changed;
}

PixelRegion CanvasView::rebuildPicture()
{
    m_imageRevision = m_editor->revision();
    updateAccessibilityValue();
    PixelRegion changed;
    // The picture lives only for this call, so the model's next stroke point
    // finds its frame unshared.
    if (const std::optional<DocumentImage> picture = pixmoor::image(m_editor->displayDocument()))
        changed = m_picture.update(*picture, viewport().visibleRegion());
    // Without a picture the previous one stays.
    m_onionsChanged = rebuildOnions();
    return changed;
}

QRect CanvasView::updateArea(const PixelRegion& changed) const
{
    if (changed.width <= 0 || changed.height <= 0)
        return {};
    const CanvasViewport v = viewport();
    const QRectF area(v.originX + double(changed.x) * v.horizontalScale(),
        v.originY + double(changed.y) * v.verticalScale, double(changed.width) * v.horizontalScale(),
        double(changed.height) * v.verticalScale);
    // A point more on every side for the overlays' soft edges.
    return area.adjusted(-1, -1, 1, 1).toAlignedRect().intersected(rect());
}

void CanvasView::refresh()
{
    updateCursor();

    // The zoom the model asks for: a reset re-centres, a new zoom keeps the view's centre.
    if (m_lastReset != m_editor->viewportReset()) {
        m_zoom = m_editor->zoomScale();
        m_offset = {};
        m_lastZoom = m_editor->zoomScale();
        m_lastReset = m_editor->viewportReset();
    } else if (m_lastZoom != m_editor->zoomScale()) {
        zoomTo(m_editor->zoomScale(), QPointF(width() / 2.0, height() / 2.0));
        m_lastZoom = m_editor->zoomScale();
    }
    if (m_lastReveal != m_editor->pasteReveals()) {
        m_lastReveal = m_editor->pasteReveals();
        if (m_editor->pendingPaste() && m_editor->selection())
            reveal(*m_editor->selection());
    }
    syncDetailRegion();
    syncFitScale();

    PixelRegion changed;
    const bool newRevision = m_imageRevision != m_editor->revision();
    if (newRevision)
        changed = rebuildPicture();
    else
        updateAccessibilityValue();
    // While the overlays and the geometry stay as they were, only changed
    // pixels need drawing again; anything else redraws the whole view.
    CanvasOverlayState overlays = CanvasOverlayState::of(*m_editor, m_role);
    const CanvasViewport shown = viewport();
    const bool wholeView
        = (newRevision && m_onionsChanged) || m_requestedOverlays != overlays || m_requestedViewport != shown;
    m_requestedOverlays = std::move(overlays);
    m_requestedViewport = shown;
    if (wholeView) {
        update();
    } else if (changed.width > 0 && changed.height > 0) {
        // Each changed part apart: the copies of a stroke under symmetry lie
        // far from each other, and the space between them has not changed.
        // Many parts (a spray, a fill of scattered pixels) are drawn as their bounds.
        const std::vector<PixelRegion>& parts = m_picture.changedParts();
        QRegion area;
        if (parts.size() <= maximumRepaintParts)
            for (const PixelRegion& part : parts)
                area += updateArea(part);
        if (area.rectCount() > int(maximumRepaintParts))
            area = updateArea(changed);
        if (!area.isEmpty())
            update(area);
    }
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const CanvasViewport shown = viewport();
    // Parts that came into view since the last revision are brought up to date first.
    const PixelRegion visible = shown.visibleRegion();
    if (m_picture.isStale(visible))
        if (const std::optional<DocumentImage> picture = pixmoor::image(m_editor->displayDocument()))
            m_picture.refreshStale(*picture, visible);
    // Rectangle by rectangle of the repainted region, each drawn whole and
    // clipped to itself: the space between the parts costs nothing, and a
    // rectangular clip keeps the painter on its fast paths.
    for (const QRect& part : event->region()) {
        painter.setClipRect(part);
        painter.fillRect(part, background);
        if (!m_picture.image().isNull())
            CanvasRenderer { *m_editor, m_role, shown, m_picture.image(), m_onions, m_colours, QRectF(part) }.draw(
                painter);
    }
}

void CanvasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    syncDetailRegion();
    syncFitScale();
    updateAccessibilityValue();
    update();
}

} // namespace pixmoor
