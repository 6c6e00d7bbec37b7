#include "app/canvas/CanvasRenderer.hpp"

#include "editor/EditorModel.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pixmoor {

CanvasColours CanvasColours::standard()
{
    // The editor's window is dark: the bright variants of the five hues.
    return CanvasColours {
        .cyan = QColor(100, 210, 255),
        .teal = QColor(64, 200, 224),
        .pink = QColor(255, 55, 95),
        .orange = QColor(255, 159, 10),
        .yellow = QColor(255, 214, 10),
    };
}

namespace {

const QColor& opaqueWhite()
{
    static const QColor white(255, 255, 255);
    return white;
}

const QColor& opaqueBlack()
{
    static const QColor black(0, 0, 0);
    return black;
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// A pen whose dashes are measured in view points (Qt measures them in pen widths).
QPen dashedPen(const QColor& colour, double width, double on, double off)
{
    QPen pen(colour, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({ on / width, off / width });
    pen.setDashOffset(0);
    return pen;
}

QPen solidPen(const QColor& colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

QRectF toQt(const ViewRect& rect)
{
    return QRectF(rect.x, rect.y, rect.width, rect.height);
}

ViewRect fromQt(const QRectF& rect)
{
    return ViewRect { rect.x(), rect.y(), rect.width(), rect.height() };
}

// Adds each segment to `path` as a subpath of its own.
void addSegments(QPainterPath& path, const std::vector<ViewSegment>& segments)
{
    for (const ViewSegment& segment : segments) {
        path.moveTo(segment.from.x, segment.from.y);
        path.lineTo(segment.to.x, segment.to.y);
    }
}

// Draws the lines of a grid (gridLineBoxes()) within the visible region
// only: the lines outside it would be clipped away anyway. Where whole device
// pixels are wider than `width` (view points), the colour's alpha is lowered
// so that a line carries the same ink. Each axis's lines fade by how close the
// drawn lines stand.
void drawGrid(QPainter& painter, const QRectF& rect, const CanvasViewport& viewport, const PixelRegion& visible,
    int64_t firstX, int64_t stepX, int64_t firstY, int64_t stepY, const QColor& colour, double width)
{
    const GridLineBoxes boxes = gridLineBoxes(fromQt(rect), viewport, visible, firstX, stepX, firstY, stepY, width,
        painter.device()->devicePixelRatioF());
    const double ink = colour.alphaF() * boxes.coverage;
    // Each line a rectangle of whole device pixels, filled: a path of them
    // filled once covers a crossing once (strokes of thin lines would be
    // drawn line by line, and crossings twice as strong).
    QPainterPath columns, rows;
    columns.setFillRule(Qt::WindingFill);
    rows.setFillRule(Qt::WindingFill);
    for (const ViewRect& box : boxes.columns)
        columns.addRect(toQt(box));
    for (const ViewRect& box : boxes.rows)
        rows.addRect(toQt(box));
    const auto fill = [&](const QPainterPath& path, double fade) {
        if (path.isEmpty() || !(fade > 0))
            return;
        painter.fillPath(path, withAlpha(colour, ink * fade));
    };
    if (boxes.columnFade == boxes.rowFade) {
        columns.addPath(rows);
        columns.setFillRule(Qt::WindingFill);
        fill(columns, boxes.columnFade);
    } else {
        // Where the rows cross the columns they lie over them: faint rows of
        // a thinned axis add little.
        fill(columns, boxes.columnFade);
        fill(rows, boxes.rowFade);
    }
}

// Pixels of the visible region painted in a colour where `covered` says so,
// drawn as one picture scaled like the document: the same hard-edged squares as
// one rectangle a pixel, at the cost of one pass over the visible pixels.
template <class Covered>
void drawPixelMask(
    QPainter& painter, const QRectF& rect, const CanvasViewport& viewport, const PixelRegion& visible, Covered covered)
{
    if (visible.width <= 0 || visible.height <= 0)
        return;
    QImage mask(int(visible.width), int(visible.height), QImage::Format_ARGB32_Premultiplied);
    bool any = false;
    for (int64_t i = 0; i < visible.height; ++i) {
        auto* line = reinterpret_cast<QRgb*>(mask.scanLine(int(i)));
        for (int64_t j = 0; j < visible.width; ++j) {
            const QRgb colour = covered(visible.x + j, visible.y + i);
            line[j] = colour;
            any = any || colour != 0;
        }
    }
    if (!any)
        return;
    const double pw = viewport.horizontalScale(), ph = viewport.verticalScale;
    painter.drawImage(QRectF(rect.left() + double(visible.x) * pw, rect.top() + double(visible.y) * ph,
                          double(visible.width) * pw, double(visible.height) * ph),
        mask);
}

// The symmetry guides' dashes and gaps, in view points, and how far beyond
// the drawn area their lines are kept (their pen is 1 point wide).
constexpr double guideDash = 6;
constexpr double guideGap = 4;
constexpr double guideMargin = 2;

// Adds to `path` the dashes of the guide line from `from` to `to` that reach
// into `clip` (dashesWithin()), each a subpath of its own (drawn with a solid pen).
void addDashedLine(QPainterPath& path, QPointF from, QPointF to, const QRectF& clip)
{
    addSegments(path,
        dashesWithin(ViewPoint { from.x(), from.y() }, ViewPoint { to.x(), to.y() }, fromQt(clip), guideDash, guideGap));
}

} // namespace

CanvasOverlayState CanvasOverlayState::of(const EditorModel& editor, CanvasRole role)
{
    CanvasOverlayState state;
    if (role == CanvasRole::overview) {
        state.magnifierRegion = editor.magnifierRegion();
        return state;
    }
    const PixelDocument& document = editor.document();
    state.helpers = editor.helpersDraft().value_or(editor.drawingHelpers());
    state.showPriority = editor.showPriority();
    state.priorityEntries = document.priorityEntries;
    state.transparentValue = document.transparentValue;
    state.perspective = editor.effectivePerspective();
    state.symmetry = editor.settings().symmetry;
    state.pendingTextBounds = editor.pendingTextBounds();
    state.airbrushCentre = editor.airbrushCentre();
    state.sprayRadius = editor.sprayRadius();
    state.pathDraft = editor.pathDraft();
    state.selectionOutline = editor.selectionOutline();
    state.outlineOpen = editor.gestureInProgress();
    state.selection = editor.selection();
    state.floating = editor.hasFloatingPlacement();
    return state;
}

QRectF CanvasRenderer::drawingRect() const
{
    return QRectF(viewport.originX, viewport.originY, viewport.canvasWidth(), viewport.canvasHeight());
}

QPointF CanvasRenderer::pixelCentre(double x, double y, const QRectF& rect) const
{
    return QPointF(
        rect.left() + (x + 0.5) * viewport.horizontalScale(), rect.top() + (y + 0.5) * viewport.verticalScale);
}

QRectF CanvasRenderer::viewRect(const PixelRegion& region, const QRectF& rect) const
{
    const double pw = viewport.horizontalScale(), ph = viewport.verticalScale;
    return QRectF(rect.left() + double(region.x) * pw, rect.top() + double(region.y) * ph, double(region.width) * pw,
        double(region.height) * ph);
}

PixelRegion CanvasRenderer::drawnRegion() const
{
    const PixelRegion visible = viewport.visibleRegion();
    if (area.isEmpty())
        return visible;
    const double pw = viewport.horizontalScale(), ph = viewport.verticalScale;
    const auto below = [](double value, double scale) { return int64_t(std::floor(value / scale)); };
    const auto above = [](double value, double scale) { return int64_t(std::ceil(value / scale)); };
    const int64_t left = std::max(visible.x, below(area.left() - viewport.originX, pw));
    const int64_t top = std::max(visible.y, below(area.top() - viewport.originY, ph));
    const int64_t right = std::min(visible.x + visible.width, above(area.right() - viewport.originX, pw));
    const int64_t bottom = std::min(visible.y + visible.height, above(area.bottom() - viewport.originY, ph));
    if (left >= right || top >= bottom)
        return PixelRegion { left, top, 0, 0 };
    return PixelRegion { left, top, right - left, bottom - top };
}

void CanvasRenderer::draw(QPainter& painter) const
{
    const QRectF rect = drawingRect();
    const PixelRegion visible = drawnRegion();

    // The picture and the onion skins: only the visible part, each document
    // pixel a hard-edged rectangle at any scale.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const PixelRegion source { visible.x, visible.y, std::min<int64_t>(visible.width, image.width() - visible.x),
        std::min<int64_t>(visible.height, image.height() - visible.y) };
    if (source.width > 0 && source.height > 0) {
        const QRectF target = viewRect(source, rect);
        const QRectF from(double(source.x), double(source.y), double(source.width), double(source.height));
        painter.drawImage(target, image, from);
        // Each onion picture already carries its tint (multiplied into its
        // colours); it lies over the frame at 35 %.
        painter.setOpacity(0.35);
        for (const OnionSkin& onion : onions)
            if (onion.image.size() == image.size())
                painter.drawImage(target, onion.image, from);
    }
    painter.restore();

    if (role == CanvasRole::overview) {
        const QRectF region = viewRect(editor.magnifierRegion(), rect);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillRect(region, withAlpha(colours.cyan, 0.12));
        painter.setPen(solidPen(colours.cyan, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(region);
        return;
    }

    const PixelDocument& document = editor.document();
    const CanvasFormat& format = document.format;
    const DrawingHelpers& helpers = editor.helpersDraft().value_or(editor.drawingHelpers());
    const DrawingGrid& grid = helpers.grid;
    const double pw = viewport.horizontalScale(), ph = viewport.verticalScale;

    const auto clipped = [&](const QRectF& clip, auto&& body) {
        painter.save();
        painter.setClipRect(clip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        body();
        painter.restore();
    };
    const auto overlay = [&](auto&& first, auto&&... body) {
        if constexpr (sizeof...(body) == 0)
            clipped(rect, first);
        else
            clipped(first, body...);
    };

    // 1. Transparent pixels as a one-pixel checkerboard.
    if (document.transparentValue) {
        const PixelDocument shown = editor.displayDocument();
        const uint8_t transparent = *shown.transparentValue;
        const SharedBytes& pixels = shown.pixels();
        const int64_t width = shown.width();
        if (int64_t(pixels.size()) == width * shown.height())
            overlay([&] {
                drawPixelMask(painter, rect, viewport, visible, [&](int64_t j, int64_t i) -> QRgb {
                    if (j >= width || i >= shown.height() || pixels[size_t(i * width + j)] != transparent)
                        return 0;
                    return (i + j) % 2 ? qRgb(191, 191, 191) : qRgb(140, 140, 140);
                });
            });
    }
    // The grids are clipped to the device pixels that show the picture: their
    // lines lie on whole device pixels, and an edge line on the last of them.
    const QRectF gridClip = toQt(pictureOnDevice(fromQt(rect), painter.device()->devicePixelRatioF()));
    // 2. Pixel grid, from 4 points a pixel.
    if (grid.showPixels && viewport.verticalScale >= pixelGridScale)
        overlay(gridClip,
            [&] { drawGrid(painter, rect, viewport, visible, 0, 1, 0, 1, withAlpha(opaqueWhite(), 0.18), 0.5); });
    // 3. Attribute cells.
    if (grid.showAttributes && format.mode.usesAttributes())
        overlay(gridClip, [&] {
            const int64_t cellHeight = format.mode == TargetMode::timexHiColour ? 1 : format.mode.cellHeight();
            drawGrid(painter, rect, viewport, visible, 0, format.mode.cellWidth(), 0, cellHeight,
                withAlpha(opaqueWhite(), 0.4), 0.5);
        });
    // 4. The custom drawing grid.
    if (grid.showCustom && grid.spacingX > 0 && grid.spacingY > 0)
        overlay(gridClip, [&] {
            const int64_t firstX = (grid.originX % grid.spacingX + grid.spacingX) % grid.spacingX;
            const int64_t firstY = (grid.originY % grid.spacingY + grid.spacingY) % grid.spacingY;
            drawGrid(painter, rect, viewport, visible, firstX, grid.spacingX, firstY, grid.spacingY,
                withAlpha(colours.teal, 0.5), 0.5);
        });
    // 5. Priority colours. The picture holds the colour index of every shown
    // pixel, so the marks read it rather than resolving each pixel again.
    if (editor.showPriority() && !document.priorityEntries.empty() && image.format() == QImage::Format_Indexed8)
        overlay([&] {
            const QRgb mark = withAlpha(colours.pink, 0.45).rgba();
            const QRgb premultiplied = qPremultiply(mark);
            const std::set<uint8_t>& entries = document.priorityEntries;
            std::array<bool, 256> marked {};
            for (uint8_t entry : entries)
                marked[entry] = true;
            drawPixelMask(painter, rect, viewport, visible, [&](int64_t j, int64_t i) -> QRgb {
                if (j >= image.width() || i >= image.height())
                    return 0;
                return marked[image.constScanLine(int(i))[j]] ? premultiplied : 0;
            });
        });
    // Only the part of a long line near what is drawn matters: on a large
    // canvas the lines reach far beyond the view.
    const QRectF near = (area.isEmpty() ? QRectF(0, 0, painter.device()->width(), painter.device()->height()) : area)
                            .intersected(rect)
                            .adjusted(-guideMargin, -guideMargin, guideMargin, guideMargin);
    // 6. Perspective guide grid, up to where its lines would merge.
    if (const PerspectiveSettings perspective = editor.effectivePerspective();
        perspective.enabled && perspective.showGrid)
        overlay([&] {
            QPainterPath path;
            addSegments(path,
                perspectiveGuideSegments(perspective, format, fromQt(rect), pw, ph,
                    painter.device()->devicePixelRatioF(), fromQt(near)));
            painter.setPen(solidPen(withAlpha(colours.orange, 0.5), 0.75));
            painter.drawPath(path);
        });
    // 7. Symmetry guides with a ring at the centre.
    if (const SymmetrySettings& symmetry = editor.settings().symmetry; symmetry.mode != SymmetryMode::off)
        overlay([&] {
            const auto [cx, cy] = symmetry.centre(format);
            const QPointF centre = pixelCentre(cx, cy, rect);
            QPainterPath path;
            const auto vertical = [&] {
                addDashedLine(path, QPointF(centre.x(), rect.top()), QPointF(centre.x(), rect.bottom()), near);
            };
            const auto horizontal = [&] {
                addDashedLine(path, QPointF(rect.left(), centre.y()), QPointF(rect.right(), centre.y()), near);
            };
            switch (symmetry.mode) {
            case SymmetryMode::off: break;
            case SymmetryMode::leftRight: vertical(); break;
            case SymmetryMode::topBottom: horizontal(); break;
            case SymmetryMode::both:
                vertical();
                horizontal();
                break;
            case SymmetryMode::radial: {
                const int64_t spokes = std::clamp<int64_t>(
                    symmetry.segments, SymmetrySettings::minSegments, SymmetrySettings::maxSegments);
                const double length = std::hypot(rect.width(), rect.height());
                for (int64_t k = 0; k < spokes; ++k) {
                    const double angle = 2 * std::numbers::pi * double(k) / double(spokes);
                    addDashedLine(path, centre, centre + QPointF(std::cos(angle), std::sin(angle)) * length, near);
                }
                break;
            }
            }
            // A repaint of a small area mostly meets neither the lines nor the ring.
            const QRectF ring(centre.x() - 5, centre.y() - 5, 10, 10);
            const bool ringShown = ring.intersects(near);
            if (path.isEmpty() && !ringShown)
                return;
            painter.setPen(solidPen(withAlpha(colours.cyan, 0.65), 1));
            if (!path.isEmpty())
                painter.drawPath(path);
            if (ringShown)
                painter.drawEllipse(ring);
        });
    // 8. The pending text's frame.
    if (const auto bounds = editor.pendingTextBounds(); bounds && bounds->width > 0 && bounds->height > 0)
        overlay([&] {
            painter.setPen(dashedPen(colours.yellow, 2, 5, 5));
            painter.drawRect(viewRect(*bounds, rect));
        });
    // 9. The airbrush's reach, round in view points also on half-width pixels.
    if (const auto centre = editor.airbrushCentre())
        overlay([&] {
            const double radius = double(editor.sprayRadius()) * viewport.verticalScale;
            const QPointF middle = pixelCentre(double(centre->x), double(centre->y), rect);
            painter.setPen(dashedPen(withAlpha(opaqueWhite(), 0.8), 1, 3, 3));
            painter.drawEllipse(middle, radius, radius);
        });
    // 10. The open curve or polygon: the curve's handle and guide, and every corner.
    if (const auto& draft = editor.pathDraft(); draft && draft->kind != PathKind::freehand)
        overlay([&] {
            const auto centreOf
                = [&](const PixelPoint& point) { return pixelCentre(double(point.x), double(point.y), rect); };
            if (draft->kind == PathKind::curve && draft->control && draft->vertices.size() == 2) {
                QPainterPath guide;
                guide.moveTo(centreOf(draft->vertices[0]));
                guide.lineTo(centreOf(*draft->control));
                guide.lineTo(centreOf(draft->vertices[1]));
                painter.setPen(dashedPen(withAlpha(colours.yellow, 0.6), 1, 4, 4));
                painter.drawPath(guide);
                const QPointF handle = centreOf(*draft->control);
                painter.setPen(Qt::NoPen);
                painter.setBrush(colours.yellow);
                painter.drawEllipse(QRectF(handle.x() - 5, handle.y() - 5, 10, 10));
            }
            painter.setPen(solidPen(opaqueWhite(), 2));
            painter.setBrush(opaqueBlack());
            for (const PixelPoint& vertex : draft->vertices) {
                const QPointF middle = centreOf(vertex);
                painter.drawEllipse(QRectF(middle.x() - 4, middle.y() - 4, 8, 8));
            }
        });
    // 11. The lasso, open while it is still being dragged.
    if (const std::vector<PixelPoint>& outline = editor.selectionOutline(); !outline.empty())
        overlay([&] {
            QPainterPath path;
            path.moveTo(pixelCentre(double(outline.front().x), double(outline.front().y), rect));
            for (size_t i = 1; i < outline.size(); ++i)
                path.lineTo(pixelCentre(double(outline[i].x), double(outline[i].y), rect));
            if (!editor.gestureInProgress())
                path.closeSubpath();
            painter.setPen(solidPen(opaqueWhite(), 2));
            painter.drawPath(path);
        });
    // 12. The selection rectangle, unclipped: a black frame with light dashes,
    // yellow while something floats.
    if (const std::optional<PixelRegion>& selection = editor.selection()) {
        const QRectF frame = viewRect(*selection, rect);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(solidPen(opaqueBlack(), 2));
        painter.drawRect(frame);
        painter.setPen(dashedPen(editor.hasFloatingPlacement() ? colours.yellow : opaqueWhite(), 2, 5, 5));
        painter.drawRect(frame);
    }
}

} // namespace pixmoor
