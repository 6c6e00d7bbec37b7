#pragma once

#include "document/CanvasViewport.hpp"
#include "document/PixelPoint.hpp"
#include "document/PixelRegion.hpp"
#include "paint/DrawingHelpers.hpp"
#include "paint/GridGeometry.hpp"
#include "paint/PathDraft.hpp"
#include "paint/PerspectiveGuide.hpp"
#include "paint/PerspectiveSettings.hpp"
#include "paint/Symmetry.hpp"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <set>
#include <vector>

class QPainter;

namespace pixmoor {

class EditorModel;

// Which canvas a canvas view shows: the one canvas of the editor (magnifier
// off), the magnifier's magnified canvas, or its whole-document overview.
// `canvas` and `detail` draw alike; the overview draws only the picture and the
// region the detail shows.
enum class CanvasRole {
    canvas,
    detail,
    overview,
};

// The five overlay colours of the canvas.
//   cyan: the magnifier region on the overview, symmetry guides
//   teal: the custom drawing grid
//   pink: priority marks
//   orange: the perspective grid
//   yellow: the pending text box, the curve's control handle and guide, the
//           dashes of the selection rectangle while a paste or stamp floats
struct CanvasColours {
    QColor cyan;
    QColor teal;
    QColor pink;
    QColor orange;
    QColor yellow;

    // The editor's colours for its dark window.
    static CanvasColours standard();

    friend bool operator==(const CanvasColours&, const CanvasColours&) = default;
};

// One onion-skin frame: its picture (one image pixel a document pixel) and the
// colour it is multiplied with before it is laid over the current frame.
struct OnionSkin {
    QImage image;
    QColor tint;
};

// Everything the overlays of a role show beyond the pixels themselves: while
// it stays equal, a change of pixels needs a repaint only where they changed.
struct CanvasOverlayState {
    DrawingHelpers helpers;
    bool showPriority = false;
    std::set<uint8_t> priorityEntries;
    std::optional<uint8_t> transparentValue;
    PerspectiveSettings perspective;
    SymmetrySettings symmetry;
    std::optional<PixelRegion> pendingTextBounds;
    std::optional<PixelPoint> airbrushCentre;
    int64_t sprayRadius = 0;
    std::optional<PathDraft> pathDraft;
    std::vector<PixelPoint> selectionOutline;
    bool outlineOpen = false;
    std::optional<PixelRegion> selection;
    bool floating = false;
    PixelRegion magnifierRegion;

    static CanvasOverlayState of(const EditorModel& editor, CanvasRole role);

    friend bool operator==(const CanvasOverlayState&, const CanvasOverlayState&) = default;
};

// Draws one canvas view: the document picture, the onion skins and every
// overlay that shows the editor's state over the pixels, into any QPainter
// (a widget's, or an offscreen image's). Built for one drawing pass and
// dropped; everything beyond the geometry, the pictures and the colours it
// reads from the model while it draws.
//
// Coordinates: view points, origin top left, y downwards. A document pixel is
// viewport.horizontalScale() by viewport.verticalScale points. Only the part of
// the document inside the view is drawn, so the cost follows the view, not the
// document.
struct CanvasRenderer {
    const EditorModel& editor;
    CanvasRole role = CanvasRole::canvas;
    CanvasViewport viewport;
    // The displayed document's current frame, one image pixel a document pixel.
    const QImage& image;
    const std::vector<OnionSkin>& onions;
    CanvasColours colours;
    // The part of the view to draw, in view points (a repaint's dirty
    // rectangle); empty: the whole view. The painter's own clip still holds.
    QRectF area;

    void draw(QPainter& painter) const;
    // The document pixels a pass draws: those in view and under `area`.
    PixelRegion drawnRegion() const;

    // The rectangle the document covers in the view; it may reach beyond the view.
    QRectF drawingRect() const;
    // The view point at the middle of a document pixel.
    QPointF pixelCentre(double x, double y, const QRectF& rect) const;
    // A rectangle of document pixels in view points.
    QRectF viewRect(const PixelRegion& region, const QRectF& rect) const;
};

} // namespace pixmoor
