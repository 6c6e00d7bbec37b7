#pragma once

#include <QImage>

#include <cstdint>
#include <expected>
#include <string_view>

namespace pixmoor {

struct PixelDocument;
class Project;

enum class ThumbnailError : uint8_t {
    // The requested size is not a positive number of pixels.
    invalidSize,
    // The first frame cannot be drawn (an empty palette, a frame that does not match its format).
    noImage,
    // The system had no memory to give for the picture.
    outOfMemory,
};

// The picture a file browser shows for a project: frame 0 of the first asset of
// the first part, fitted into size × size pixels at the document's display
// proportions (pixel aspect applied, enlarged by whole factors only), every
// document pixel a hard-edged block, with the screen mode's badge at the bottom.
std::expected<QImage, ThumbnailError> thumbnail(const Project& project, int64_t size);
// The same from the first part's document alone (which may hold no more than
// that frame).
std::expected<QImage, ThumbnailError> thumbnail(const PixelDocument& firstPart, int64_t size);

// The same for one document's current frame, without the badge.
std::expected<QImage, ThumbnailError> scaledFrame(const PixelDocument& document, int64_t size);

// Draws the label in the pixel font, white on a dark box at the bottom right
// corner of an RGB32 picture; nothing when the picture is too small to hold it.
void drawBadge(QImage& picture, std::string_view text);

} // namespace pixmoor
