/*
 * Builds QImages over bytes held in a heap object. The image gets that object with a cleanup
 * callback, which deletes it once the last image using the bytes is gone.
 */
#include "editor/MapImages.hpp"

#include "document/DocumentImage.hpp"
#include "document/PixelDocument.hpp"

#include <QList>

#include <limits>

namespace pixmoor {

QImage imageFromRGBA(std::vector<uint8_t> bytes, int64_t width, int64_t height)
{
    // Keeps a row's width × 4 bytes within int, and the 64-bit size product below from
    // overflowing. A 3 × 2 picture must bring exactly 24 bytes.
    constexpr int64_t largest = std::numeric_limits<int>::max() / 4;
    if (width < 1 || height < 1 || width > largest || height > largest
        || uint64_t(width) * uint64_t(height) * 4 != bytes.size())
        return {};
    auto* owned = new std::vector<uint8_t>(std::move(bytes));
    QImage image(
        owned->data(), int(width), int(height), qsizetype(width) * 4, QImage::Format_RGBA8888_Premultiplied,
        [](void* info) { delete static_cast<std::vector<uint8_t>*>(info); }, owned);
    return image;
}

QImage documentImage(const PixelDocument& document)
{
    auto picture = image(document);
    // Checked before the int casts below, which would cut off larger sizes.
    if (!picture || picture->width > std::numeric_limits<int>::max()
        || picture->height > std::numeric_limits<int>::max())
        return {};
    // The image reads the frame's bytes through a shared copy it owns.
    auto* owned = new SharedBytes(picture->pixels);
    QImage result(
        owned->data(), int(picture->width), int(picture->height), qsizetype(picture->bytesPerLine),
        QImage::Format_Indexed8, [](void* info) { delete static_cast<SharedBytes*>(info); }, owned);
    // Indexed8 pixels are positions in this table, not colours.
    result.setColorTable(QList<QRgb>(picture->colourTable.begin(), picture->colourTable.end()));
    return result;
}

} // namespace pixmoor
