#pragma once

#include "paint/PixelBrush.hpp"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

namespace pixmoor {

// Where a brush of w × h pixels lands in a view of the given size (points):
// one brush pixel is aspect × scale wide and scale high, the brush centred.
struct BrushPreviewLayout {
    double scale = 0;
    QPointF origin;
    // The drawn size of the whole brush.
    QSizeF size;
    // The middle of the handle pixel, in view points.
    QPointF cross;
    friend bool operator==(const BrushPreviewLayout&, const BrushPreviewLayout&) = default;
};

// None when nothing sensible can be drawn: a brush side of zero or less (a
// damaged brush file), a non-positive or non-finite aspect, or an empty view.
// Then the view shows its ground only, with no cross.
std::optional<BrushPreviewLayout> brushPreviewLayout(
    QSizeF view, int64_t width, int64_t height, double aspect, PixelPoint handle);

// The brush in its screen colours, one RGBA pixel a brush pixel, transparent
// where the brush mask or its transparency leaves the pixel out. Attribute
// brushes show the standard colours. A null image for an invalid brush.
QImage brushPreviewRaster(const PixelBrush& brush);

// "Brush preview, 16 by 8 pixels, handle 8, 4".
QString brushPreviewLabel(const PixelBrush& brush);

// The dark grey ground behind the brush.
QColor brushPreviewGround();

// A read-only view of a custom brush as it looks on screen, fitted with the
// screen mode's pixel aspect, with an optional cross on its handle. The raster
// is made once per brush (when first shown and on each change of brush), so
// painting only scales it.
class BrushPreview : public QWidget {
    Q_OBJECT
public:
    BrushPreview(PixelBrush brush, double aspect, bool showAnchor, QWidget* parent = nullptr);

    const PixelBrush& brush() const { return m_brush; }
    double aspect() const { return m_aspect; }
    bool showAnchor() const { return m_showAnchor; }
    // A brush equal to the shown one keeps the raster.
    void setBrush(PixelBrush brush);
    void setAspect(double aspect);
    void setShowAnchor(bool show);
    // Null until the view is first shown, and for an invalid brush.
    const QImage& raster() const { return m_raster; }
    std::optional<BrushPreviewLayout> layout() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildRaster();

    PixelBrush m_brush;
    double m_aspect = 1;
    bool m_showAnchor = false;
    QImage m_raster;
    bool m_rasterCurrent = false;
};

} // namespace pixmoor
