/*
 * Shows a brush as a scaled picture with an optional cross on its handle. brushPreviewRaster()
 * turns the brush into an image of one pixel per brush pixel, and brushPreviewLayout() works out
 * where that image and the cross go for a given view size. The widget caches the image, with
 * m_rasterCurrent telling whether it belongs to the present brush, but computes the layout anew at
 * each paint, so resizing or a new aspect never touches the image.
 */
#include "app/controls/BrushPreview.hpp"

#include "document/PixelDocument.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pixmoor {

namespace {

// Half the length of each arm of the handle cross, in points at any scale.
constexpr double crossArm = 7;

// In attribute modes a set pixel takes bits 0 to 2 and a clear one bits 3 to 5, and bit 6 adds 8
// to either. Attribute 0x47 thus gives colour 15 for a set pixel and 8 for a clear one. In other
// modes the value indexes the brush's own palette.
std::array<uint8_t, 3> pixelColour(const PixelBrush& brush, int64_t x, int64_t y, uint8_t value)
{
    if (brush.mode.usesAttributes()) {
        const uint8_t attribute = brush.attribute(x, y);
        const uint8_t colour = value != 0 ? (attribute & 7) : ((attribute >> 3) & 7);
        // FLASH (bit 7) is left out: the preview is still.
        return PixelDocument::spectrumFixedRGB(uint8_t(colour | ((attribute & 0x40) ? 8 : 0)));
    }
    return brush.palette[value].rgbBytes();
}

} // namespace

std::optional<BrushPreviewLayout> brushPreviewLayout(
    QSizeF view, int64_t width, int64_t height, double aspect, PixelPoint handle)
{
    // The view sides are tested as "not greater than zero" so that NaN is rejected too.
    if (width <= 0 || height <= 0 || !std::isfinite(aspect) || aspect <= 0 || !(view.width() > 0)
        || !(view.height() > 0))
        return std::nullopt;
    const double w = double(width);
    const double h = double(height);
    BrushPreviewLayout layout;
    // The tighter side decides. A 16 × 8 brush of aspect 0.5 in a 200 × 100 view allows 100 / 8 =
    // 12.5 by height and 200 / 8 = 25 by width, so the scale is 12.5, the drawn size 100 × 100 and
    // the origin (50, 0).
    layout.scale = std::min(view.height() / h, view.width() / (aspect * w));
    layout.size = QSizeF(aspect * layout.scale * w, layout.scale * h);
    layout.origin = QPointF((view.width() - layout.size.width()) / 2, (view.height() - layout.size.height()) / 2);
    // The added half reaches the middle of the pixel. In the example above, handle (8, 4) puts the
    // cross at x = 50 + 6.25 × 8.5 = 103.125 and y = 12.5 × 4.5 = 56.25.
    layout.cross = QPointF(layout.origin.x() + aspect * layout.scale * (double(handle.x) + 0.5),
        layout.origin.y() + layout.scale * (double(handle.y) + 0.5));
    return layout;
}

QImage brushPreviewRaster(const PixelBrush& brush)
{
    if (!brush.isValid())
        return {};
    // Alpha is 0 or 255 only, so the premultiplied form holds the plain colours.
    QImage image(int(brush.width), int(brush.height), QImage::Format_RGBA8888_Premultiplied);
    // The image is null when its memory cannot be allocated, and then there are no rows to write
    // to.
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    for (int64_t y = 0; y < brush.height; ++y) {
        uint8_t* row = image.scanLine(int(y));
        for (int64_t x = 0; x < brush.width; ++x) {
            if (!brush.includesPixel(x, y) || brush.isTransparent(x, y))
                continue;
            const auto [red, green, blue] = pixelColour(brush, x, y, brush.pixels[size_t(y * brush.width + x)]);
            uint8_t* p = row + x * 4;
            p[0] = red;
            p[1] = green;
            p[2] = blue;
            p[3] = 255;
        }
    }
    return image;
}

QString brushPreviewLabel(const PixelBrush& brush)
{
    const PixelPoint handle = brush.handle();
    return QStringLiteral("Brush preview, %1 by %2 pixels, handle %3, %4")
        .arg(brush.width)
        .arg(brush.height)
        .arg(handle.x)
        .arg(handle.y);
}

QColor brushPreviewGround()
{
    return QColor::fromRgbF(0.15f, 0.15f, 0.15f);
}

BrushPreview::BrushPreview(PixelBrush brush, double aspect, bool showAnchor, QWidget* parent)
    : QWidget(parent)
    , m_brush(std::move(brush))
    , m_aspect(aspect)
    , m_showAnchor(showAnchor)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(brushPreviewLabel(m_brush));
}

void BrushPreview::setBrush(PixelBrush brush)
{
    if (brush == m_brush)
        return;
    m_brush = std::move(brush);
    // The old picture is dropped even while hidden; showEvent() then makes the new one, so changes
    // to a hidden preview cost no drawing.
    m_rasterCurrent = false;
    m_raster = QImage();
    setAccessibleName(brushPreviewLabel(m_brush));
    if (isVisible())
        buildRaster();
    update();
}

void BrushPreview::setAspect(double aspect)
{
    if (aspect == m_aspect)
        return;
    // The raster holds square pixels whatever the aspect, so only a repaint is needed.
    m_aspect = aspect;
    update();
}

void BrushPreview::setShowAnchor(bool show)
{
    if (show == m_showAnchor)
        return;
    m_showAnchor = show;
    update();
}

std::optional<BrushPreviewLayout> BrushPreview::layout() const
{
    return brushPreviewLayout(QSizeF(size()), m_brush.width, m_brush.height, m_aspect, m_brush.handle());
}

void BrushPreview::buildRaster()
{
    m_raster = brushPreviewRaster(m_brush);
    m_rasterCurrent = true;
}

void BrushPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is tested rather than the image, because an invalid brush leaves a null image that
    // is nevertheless up to date.
    if (!m_rasterCurrent)
        buildRaster();
}

void BrushPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.fillRect(rect(), brushPreviewGround());
    const std::optional<BrushPreviewLayout> placed = layout();
    if (!placed)
        return;
    if (!m_raster.isNull()) {
        // Without smoothing, enlarged brush pixels keep hard edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(placed->origin, placed->size), m_raster);
    }
    if (m_showAnchor) {
        const QPointF c = placed->cross;
        QPainterPath path;
        path.moveTo(c.x() - crossArm, c.y());
        path.lineTo(c.x() + crossArm, c.y());
        path.moveTo(c.x(), c.y() - crossArm);
        path.lineTo(c.x(), c.y() + crossArm);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The cyan line covers the middle 2 of the black 4, leaving a black edge 1 wide along both
        // sides so the cross shows on light and dark pixels. Flat caps end both strokes at the
        // same point.
        painter.strokePath(path, QPen(Qt::black, 4, Qt::SolidLine, Qt::FlatCap));
        painter.strokePath(path, QPen(Qt::cyan, 2, Qt::SolidLine, Qt::FlatCap));
    }
}

} // namespace pixmoor
