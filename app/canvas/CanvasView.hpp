#pragma once

#include "app/canvas/CanvasImage.hpp"
#include "app/canvas/CanvasRenderer.hpp"
#include "document/CanvasViewport.hpp"
#include "document/PixelPoint.hpp"
#include "document/SharedBytes.hpp"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pixmoor {

class EditorModel;

// The widget the user paints in: one part's document in one CanvasRole. It
// turns mouse and tablet presses, drags and releases into the model's gesture
// calls (the model does all painting), runs the airbrush timer, pans and zooms
// the `canvas` role, moves and scales the magnifier in the `detail` role, and
// moves the magnifier from the `overview`.
//
// Zoom state is split: the model holds the requested zoom (zoomScale, none
// meaning fit), a reset counter and the magnifier; this view holds the zoom it
// shows and its pan offset, follows the model's values when they change, and
// writes back only the zoom step a pinch or a wheel zoom ends on, the fit
// scale (canvasFit) and the region the detail view shows (magnifierRegion).
// The last two are written from a queued call, never inside the update that
// noticed them.
//
// The view draws the model's revision: refresh() brings its picture up to date
// once per revision, and only the visible part of it; pointer handlers end with
// refresh(); the view's host calls it when the model's view state changes.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    // Pulses of the airbrush timer a second.
    static constexpr int sprayRate = 30;
    // View points a scrolled line moves the canvas.
    static constexpr double lineScroll = 10;
    // View points left between a paste scrolled into view and the view's edge.
    static constexpr double revealMargin = 16;
    // The most rectangles a repaint of changed pixels is split into; more are
    // repainted as their bounds.
    static constexpr size_t maximumRepaintParts = 1024;

    CanvasView(std::shared_ptr<EditorModel> editor, CanvasRole role, QWidget* parent = nullptr);
    ~CanvasView() override;

    EditorModel& editor() const { return *m_editor; }
    CanvasRole role() const { return m_role; }

    // The view geometry of the role for the current size, computed afresh.
    CanvasViewport viewport() const;
    // Where the document lies in the view.
    QRectF drawingRect() const;
    // The shown scale: the view's zoom, or the fit scale while it follows the fit.
    double shownScale() const;
    // The view's own zoom (none: fit) and pan offset, in view points.
    std::optional<double> zoom() const { return m_zoom; }
    ViewOffset offset() const { return m_offset; }

    // The display update: the cursor, the zoom the model asks for, the
    // write-backs, the picture of a new revision, a redraw.
    void refresh();
    // Changes the zoom (none: fit) keeping the document point under the anchor
    // (view points) where it is, then limits the offset.
    void zoomTo(std::optional<double> zoom, QPointF anchor);

    // The airbrush timer; its pulses call sprayPulse().
    bool isSpraying() const { return m_sprayTimer.isActive(); }
    const QTimer& sprayTimer() const { return m_sprayTimer; }
    void sprayPulse();
    bool isStroking() const { return m_stroking; }

    // The picture the view shows and the onion skins over it.
    const QImage& image() const { return m_picture.image(); }
    const std::vector<OnionSkin>& onions() const { return m_onions; }
    int64_t imageRevision() const { return m_imageRevision; }
    // "Zoom 4:1, 120 pixels set" in the canvas role, else empty.
    QString accessibilityValue() const;
    // The cursor shape for the current tool and state.
    Qt::CursorShape cursorShape() const;
    // The standard overlay colours unless a test sets its own.
    void setColours(const CanvasColours& colours) { m_colours = colours; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // One pointer event as the gesture handlers need it.
    struct Pointer {
        QPointF position;
        bool constrain = false;
        std::optional<double> pressure;
    };
    void pointerDown(const Pointer& pointer, bool secondary);
    void pointerDragged(const Pointer& pointer);
    void pointerUp(const Pointer& pointer);
    PixelPoint pixelAt(QPointF position) const;
    void startSprayTimer();
    void stopSprayTimer();
    // Ends a running gesture as cancelled (the view leaves its window).
    void abandonGesture();

    // Pinch: began, changed with a factor, ended.
    enum class PinchPhase { began, changed, ended };
    void handlePinch(PinchPhase phase, double magnification, QPointF anchor);
    void scrollBy(double dx, double dy);
    // Scrolls the canvas, or moves the magnifier of the detail, the least that
    // shows `region` (document pixels).
    void reveal(const PixelRegion& region);
    void wheelZoom(int steps, QPointF anchor);
    void clampOffset();
    double fitScale() const;
    void syncDetailRegion();
    void syncFitScale();
    void updateAccessibilityValue();
    void updateCursor();
    // A new revision's picture and onion skins; returns the document pixels that changed in view.
    PixelRegion rebuildPicture();
    // The onion skins of the model's revision; returns whether they changed.
    bool rebuildOnions();
    // The widget area to repaint for a change of document pixels.
    QRect updateArea(const PixelRegion& changed) const;

    std::shared_ptr<EditorModel> m_editor;
    const CanvasRole m_role;
    CanvasImage m_picture;
    std::vector<OnionSkin> m_onions;
    // What each onion skin was made from: the neighbour frame's buffers (held
    // to tell them unchanged; never the frame being painted), the colours and the tint.
    struct OnionSource {
        SharedBytes pixels;
        SharedBytes attributes;
        std::vector<std::array<uint8_t, 3>> colours;
        QColor tint;
        friend bool operator==(const OnionSource& a, const OnionSource& b)
        {
            return a.pixels.sharesStorageWith(b.pixels) && a.attributes.sharesStorageWith(b.attributes)
                && a.colours == b.colours && a.tint == b.tint;
        }
    };
    std::vector<OnionSource> m_onionSources;
    bool m_onionsChanged = false;
    int64_t m_imageRevision = -1;
    bool m_stroking = false;
    std::optional<double> m_zoom;
    ViewOffset m_offset;
    // The model's zoomScale as last applied: a value (-1) at first, so that it differs from none.
    std::optional<double> m_lastZoom = -1.0;
    // The set pixels of the document at m_pixelsSetRevision, counted when asked for.
    mutable int64_t m_pixelsSet = 0;
    mutable int64_t m_pixelsSetRevision = -1;
    int64_t m_lastReset = -1;
    // The model's paste counter as last followed: a newer paste is scrolled into view.
    int64_t m_lastReveal = 0;
    QTimer m_sprayTimer;
    double m_magnifyStart = 1;
    double m_magnification = 1;
    // Wheel rotation not yet turned into a zoom step, in eighths of a degree.
    int m_wheelZoomRest = 0;
    std::optional<Qt::CursorShape> m_shownCursor;
    CanvasColours m_colours = CanvasColours::standard();
    // The overlays and geometry of the last repaint asked for, to tell a change
    // of pixels only (a partial repaint) from one that moves overlays (a whole one).
    std::optional<CanvasOverlayState> m_requestedOverlays;
    std::optional<CanvasViewport> m_requestedViewport;
};

} // namespace pixmoor
