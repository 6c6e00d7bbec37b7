#include "app/canvas/CanvasImage.hpp"

#include "document/DocumentImage.hpp"
#include "document/PixelDocument.hpp"

#include <algorithm>
#include <array>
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

// Joins the parts that lie close together: two are one where their bounds
// hold at most `slack` pixels more than they do (those pixels are drawn for
// nothing, but each rectangle drawn costs a little of its own). Tiles and
// strips cut a stroke's copy into pieces that touch; those become one again.
void joinNearParts(std::vector<PixelRegion>& parts, int64_t slack)
{
    const auto area = [](const PixelRegion& r) { return r.width * r.height; };
    for (bool joined = true; joined && parts.size() > 1;) {
        joined = false;
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const PixelRegion both = united(parts[i], parts[j]);
                if (area(both) > area(parts[i]) + area(parts[j]) + slack)
                    continue;
                parts[i] = both;
                parts[j] = parts.back();
                parts.pop_back();
                joined = true;
                j = i;
            }
    }
}

// Joins near parts, and then ever farther ones until at most maximumParts are
// left. Changes spread over many more places (a large fill, an undo) are one
// part, their bounds.
void joinParts(std::vector<PixelRegion>& parts, size_t maximumParts)
{
    if (parts.size() > 4 * maximumParts) {
        PixelRegion bounds;
        for (const PixelRegion& part : parts)
            bounds = united(bounds, part);
        parts.assign(1, bounds);
        return;
    }
    int64_t slack = 1024;
    joinNearParts(parts, slack);
    while (parts.size() > maximumParts) {
        slack *= 2;
        joinNearParts(parts, slack);
    }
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
    m_changedParts.clear();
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

void CanvasImage::copyTiles(const DocumentImage& picture, const TileSpan& span)
{
    // A tile is compared in strips this wide, each row of a strip at once, and
    // the changes of each strip are gathered in rectangles of rows at most
    // rowGap apart: a stroke's copies lie apart, the rows of one copy together.
    constexpr int64_t strip = 64;
    constexpr int64_t strips = tileSize / strip;
    constexpr int64_t rowGap = 8;
    const int64_t width = m_image.width(), height = m_image.height();
    uchar* const bits = m_image.bits();
    const int64_t stride = m_image.bytesPerLine();
    struct Band {
        int64_t left, right, top, bottom;
    };
    for (int64_t row = span.firstRow; row <= span.lastRow; ++row)
        for (int64_t column = span.firstColumn; column <= span.lastColumn; ++column) {
            uint8_t& stale = m_stale[size_t(row * m_columns + column)];
            if (!stale)
                continue;
            stale = 0;
            const int64_t x0 = column * tileSize, x1 = std::min(width, x0 + tileSize);
            const int64_t y0 = row * tileSize, y1 = std::min(height, y0 + tileSize);
            std::array<Band, strips> bands;
            bands.fill(Band { 0, 0, 0, 0 });
            const auto close = [&](Band& band) {
                if (band.left < band.right)
                    m_changedParts.push_back(
                        PixelRegion { band.left, band.top, band.right - band.left, band.bottom - band.top });
                band = Band { 0, 0, 0, 0 };
            };
            for (int64_t y = y0; y < y1; ++y) {
                const uint8_t* const fromRow = picture.pixels.data() + y * picture.bytesPerLine;
                uint8_t* const toRow = bits + y * stride;
                if (std::memcmp(fromRow + x0, toRow + x0, size_t(x1 - x0)) == 0)
                    continue;
                // Only a changed row pays for finding where it changed.
                for (int64_t s = 0; s < strips && x0 + s * strip < x1; ++s) {
                    const int64_t a = x0 + s * strip, b = std::min(x1, a + strip);
                    const uint8_t* from = fromRow + a;
                    uint8_t* to = toRow + a;
                    const int64_t length = b - a;
                    if (std::memcmp(from, to, size_t(length)) == 0)
                        continue;
                    const int64_t first = std::mismatch(from, from + length, to).first - from;
                    int64_t last = length - 1;
                    while (from[last] == to[last])
                        --last;
                    std::memcpy(to + first, from + first, size_t(last + 1 - first));
                    Band& band = bands[size_t(s)];
                    if (band.left < band.right && y - band.bottom >= rowGap)
                        close(band);
                    if (band.left < band.right) {
                        band.left = std::min(band.left, a + first);
                        band.right = std::max(band.right, a + last + 1);
                        band.bottom = y + 1;
                    } else {
                        band = Band { a + first, a + last + 1, y, y + 1 };
                    }
                }
            }
            for (Band& band : bands)
                close(band);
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
    m_changedParts.clear();
    copyTiles(picture, tilesOf(region));
    joinParts(m_changedParts, maximumParts);
    if (redrawAll) {
        m_changedParts.assign(1, whole);
        return whole;
    }
    PixelRegion changed;
    for (const PixelRegion& part : m_changedParts)
        changed = united(changed, part);
    return changed;
}

bool CanvasImage::refreshStale(const DocumentImage& picture, const PixelRegion& region)
{
    if (m_image.width() != picture.width || m_image.height() != picture.height || !isStale(region))
        return false;
    m_changedParts.clear();
    copyTiles(picture, tilesOf(region));
    joinParts(m_changedParts, maximumParts);
    return true;
}

} // namespace pixmoor
