#include "Thumbnail.hpp"

#include "document/DocumentImage.hpp"
#include "document/DocumentSummary.hpp"
#include "document/PixelDocument.hpp"
#include "formats/project/Project.hpp"
#include "paint/BitmapText.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace pixmoor {

namespace {

// Far beyond any size a file browser asks for (freedesktop's largest is 1024),
// small enough that the picture stays well under QImage's limits.
constexpr int64_t maximumSize = 8192;

} // namespace

std::expected<QImage, ThumbnailError> scaledFrame(const PixelDocument& document, int64_t size)
{
    if (size < 1 || size > maximumSize)
        return std::unexpected(ThumbnailError::invalidSize);
    const auto picture = image(document);
    if (!picture)
        return std::unexpected(ThumbnailError::noImage);
    const DisplaySize fitted = displaySize(document, double(size), double(size));
    const int64_t width = std::clamp<int64_t>(std::llround(fitted.width), 1, size);
    const int64_t height = std::clamp<int64_t>(std::llround(fitted.height), 1, size);

    // Nearest neighbour, sampling each target pixel's centre: a document pixel
    // becomes a block of whole target pixels, never a blend of two colours.
    std::vector<int64_t> columns(static_cast<size_t>(width));
    for (int64_t x = 0; x < width; ++x)
        columns[size_t(x)] = (2 * x + 1) * picture->width / (2 * width);
    QImage result(int(width), int(height), QImage::Format_RGB32);
    if (result.isNull())
        return std::unexpected(ThumbnailError::outOfMemory); // Qt's way of saying so: no pixels to write
    for (int64_t y = 0; y < height; ++y) {
        const int64_t row = (2 * y + 1) * picture->height / (2 * height);
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(int(y)));
        for (int64_t x = 0; x < width; ++x)
            out[x] = picture->colourTable[picture->pixelIndex(columns[size_t(x)], row)];
    }
    return result;
}

void drawBadge(QImage& picture, std::string_view text)
{
    // The label grows with the thumbnail: 7 pixels high up to 191 pixels, then
    // one more font pixel size for every 96.
    const int64_t scale = std::clamp<int64_t>(std::min(picture.width(), picture.height()) / 96, 1, 8);
    const BitmapText label(TextSettings { .text = std::string(text), .scale = scale });
    const int64_t padding = scale, margin = scale;
    const int64_t boxWidth = label.width + 2 * padding, boxHeight = label.height + 2 * padding;
    // The badge may cover at most the bottom half of the picture.
    if (label.width == 0 || boxWidth + 2 * margin > picture.width() || 2 * (boxHeight + margin) > picture.height())
        return;
    const int64_t left = picture.width() - margin - boxWidth, top = picture.height() - margin - boxHeight;

    // Three quarters black over the picture, so the label reads on any colours.
    for (int64_t y = top; y < top + boxHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(int(y)));
        for (int64_t x = left; x < left + boxWidth; ++x) {
            const QRgb c = row[x];
            row[x] = qRgb(qRed(c) / 4, qGreen(c) / 4, qBlue(c) / 4);
        }
    }
    for (const PixelPoint point : label.foregroundPixels({ left + padding, top + padding }))
        picture.setPixel(int(point.x), int(point.y), qRgb(255, 255, 255));
}

std::expected<QImage, ThumbnailError> thumbnail(const Project& project, int64_t size)
{
    // A project always has a part.
    return thumbnail(project.parts().front().document, size);
}

std::expected<QImage, ThumbnailError> thumbnail(const PixelDocument& firstPart, int64_t size)
{
    // Only the first asset's frame 0 is drawn.
    try {
        const PixelDocument first = firstFrameOfFirstAsset(firstPart);
        auto picture = scaledFrame(first, size);
        if (picture)
            drawBadge(*picture, badge(first.mode()));
        return picture;
    } catch (const std::bad_alloc&) {
        return std::unexpected(ThumbnailError::outOfMemory);
    }
}

} // namespace pixmoor
