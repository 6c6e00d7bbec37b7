#pragma once

#include "document/SharedBytes.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace pixmoor {

struct PixelDocument;

// A frame as an 8-bit indexed picture with its colour table: the form every view
// draws a document in. A plain value laid out so that the toolkit can wrap it
// without a copy:
//
//   QImage image(picture.pixels.data(), int(picture.width), int(picture.height),
//       qsizetype(picture.bytesPerLine), QImage::Format_Indexed8);
//   image.setColorTable(QList<QRgb>(picture.colourTable.begin(), picture.colourTable.end()));
//
// (the QImage only borrows `pixels`: keep the DocumentImage alive, or copy()).
//
// Rows run top to bottom, one byte a pixel holding the colour index, each row
// starting bytesPerLine bytes after the previous one. bytesPerLine is the width
// rounded up to a multiple of 4, the 32-bit scan-line alignment QImage uses for
// its own indexed images; the padding bytes are 0. When the width is already a
// multiple of 4 and the frame stores colour indices (every mode but the attribute
// and nibble modes), `pixels` is the frame's own buffer, shared, not copied.
//
// The table holds one opaque 0xFFRRGGBB entry (QRgb) per colour the document can
// show; there is no alpha: transparent pixels show their palette colour.
struct DocumentImage {
    int64_t width = 0;
    int64_t height = 0;
    int64_t bytesPerLine = 0;
    SharedBytes pixels;
    std::vector<uint32_t> colourTable;

    // The colour index at (x, y), which must lie inside the picture.
    uint8_t pixelIndex(int64_t x, int64_t y) const { return pixels[size_t(y * bytesPerLine + x)]; }

    friend bool operator==(const DocumentImage&, const DocumentImage&) = default;
};

// The current frame of the current asset as an indexed picture. The table has
// 16 entries in spectrum and timexHiColour (64 with ULA+) and as many as the
// palette otherwise, entry i being the document's rgb(i). No picture when the
// table would be empty or the frame does not match the format (an invalid
// document).
std::optional<DocumentImage> image(const PixelDocument& document);

} // namespace pixmoor
