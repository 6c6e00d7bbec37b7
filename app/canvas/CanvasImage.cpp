#include "app/canvas/CanvasImage.hpp"

#include "document/DocumentImage.hpp"
#include "document/PixelDocument.hpp"

#include <algorithm>
#include <cstring>

namespace pixmoor {

namespace {

// The smallest region holding both; an empty region adds nothing.
PixelRegion united(const PixelRegion& a, const PixelRegion& b)
{
    if (a.width <= 0 || a.height <= 0)
        return b;
    if (b.width <= 0 || b.height <= 0)
        return a;
    const int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int64_t right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return { left, top, right - left, bottom - top };
}

} // namespace

QImage indexedImage(const DocumentImage& picture)
{
    const QImage borrowed(reinterpret_cast<const uchar*>(picture.pixels.data()), int(picture.width),
        int(picture.height), qsizetype(picture.bytesPerLine), QImage::Format_Indexed8);
    QImage image = borrowed.copy();
    image.setColorTable(QList<QRgb>(picture.colourTable.begin(), picture.colourTable.end()));
    return image;
}

QImage indexedImage(const PixelDocument& document)
{
    const std::optional<DocumentImage> picture = image(document);
    return picture ? indexedImage(*picture) : QImage();
}

void CanvasImage::clear()
{
    m_image = QImage();
    m_columns = m_rows = 0;
    m_stale.clear();
}

CanvasImage::TileSpan CanvasImage::tilesOf(const PixelRegion& region) const
{
    const int64_t left = std::max<int64_t>(region.x, 0), top = std::max<int64_t>(region.y, 0);
    const int64_t right = std::min<int64_t>(region.x + region.width, m_image.width());
    const int64_t bottom = std::min<int64_t>(region.y + region.height, m_image.height());
    if (left >= right || top >= bottom)
        return {};
    return { left / tileSize, top / tileSize, (right - 1) / tileSize, (bottom - 1) / tileSize };
}

bool CanvasImage::isStale(const PixelRegion& region) const
{
    const TileSpan span = tilesOf(region);
    for (int64_t row = span.firstRow; row <= span.lastRow; ++row)
        for (int64_t column = span.firstColumn; column <= span.lastColumn; ++column)
            if (m_stale[size_t(row * m_columns + column)])
                return true;
    return false;
}

void CanvasImage::copyTiles(const DocumentImage& picture, const TileSpan& span, PixelRegion& changed)
{
    const int64_t width = m_image.width(), height = m_image.height();
    for (int64_t row = span.firstRow; row <= span.lastRow; ++row)
        for (int64_t column = span.firstColumn; column <= span.lastColumn; ++column) {
            uint8_t& stale = m_stale[size_t(row * m_columns + column)];
            if (!stale)
                continue;
            stale = 0;
            const int64_t x0 = column * tileSize, x1 = std::min(width, x0 + tileSize);
            const int64_t y0 = row * tileSize, y1 = std::min(height, y0 + tileSize);
            const size_t length = size_t(x1 - x0);
            int64_t left = x1, right = x0, top = y1, bottom = y0;
            for (int64_t y = y0; y < y1; ++y) {
                const uint8_t* from = picture.pixels.data() + y * picture.bytesPerLine + x0;
                uint8_t* to = m_image.scanLine(int(y)) + x0;
                if (std::memcmp(from, to, length) == 0)
                    continue;
                // Only a changed row pays for finding where it changed.
                const auto first = std::mismatch(from, from + length, to).first - from;
                int64_t last = int64_t(length) - 1;
                while (from[last] == to[last])
                    --last;
                std::memcpy(to, from, length);
                left = std::min(left, x0 + first);
                right = std::max(right, x0 + last + 1);
                top = std::min(top, y);
                bottom = y + 1;
            }
            if (left < right)
                changed = united(changed, PixelRegion { left, top, right - left, bottom - top });
        }
}

PixelRegion CanvasImage::update(const DocumentImage& picture, const PixelRegion& region)
{
    const PixelRegion whole { 0, 0, picture.width, picture.height };
    bool redrawAll = false;
    if (m_image.isNull() || m_image.width() != picture.width || m_image.height() != picture.height) {
        m_image = QImage(int(picture.width), int(picture.height), QImage::Format_Indexed8);
        m_columns = (picture.width + tileSize - 1) / tileSize;
        m_rows = (picture.height + tileSize - 1) / tileSize;
        // The new pixels are unset: every tile is copied in full as it comes into view.
        m_image.fill(0);
        redrawAll = true;
    }
    const QList<QRgb> table(picture.colourTable.begin(), picture.colourTable.end());
    if (m_image.colorTable() != table) {
        m_image.setColorTable(table);
        redrawAll = true;
    }
    m_stale.assign(size_t(m_columns * m_rows), 1);
    PixelRegion changed;
    copyTiles(picture, tilesOf(region), changed);
    return redrawAll ? whole : changed;
}

bool CanvasImage::refreshStale(const DocumentImage& picture, const PixelRegion& region)
{
    if (m_image.width() != picture.width || m_image.height() != picture.height || !isStale(region))
        return false;
    PixelRegion changed;
    copyTiles(picture, tilesOf(region), changed);
    return true;
}

} // namespace pixmoor
