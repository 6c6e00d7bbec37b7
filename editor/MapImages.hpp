#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace pixmoor {

struct PixelDocument;

// Pictures for the map views, made without copying pixel bytes.

// Premultiplied RGBA bytes (4 a pixel, rows from the top, exactly width × 4 a
// row) as an image that owns them. Null for a size below 1, one past the
// toolkit's limits, or bytes of another length.
QImage imageFromRGBA(std::vector<uint8_t> bytes, int64_t width, int64_t height);

// The document's current frame as an indexed image over its colour table,
// sharing the frame's bytes where it can. Null when the document gives no
// picture.
QImage documentImage(const PixelDocument& document);

} // namespace pixmoor
