#pragma once

#include "document/DocumentSummary.hpp"
#include "document/PixelDocument.hpp"
#include "formats/png/PixmoorPNG.hpp"

#include <QImage>

#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace pixmoor {

// Everything the preview shows of a file, made once, off the main thread,
// before anything is shown: playback only switches between the images.
struct PreviewContent {
    // The first part's document, as decoded: its first asset at least.
    PixelDocument document;
    // The same showing frame 0 of its first asset: the picture's size, frame
    // delay and loop mode.
    PixelDocument first;
    // One per frame of the first asset, in frame order, leaving out frames
    // that cannot be drawn. Indexed 8-bit images with the document's colours.
    std::vector<QImage> images;
    // The details grid: the document's mode and palette, and every asset of
    // the file's first part (also those that were not decoded).
    std::vector<DetailRow> details;
};

// The content for a document. A stop request ends the drawing early (what is
// returned then is incomplete and meant to be dropped).
PreviewContent previewContent(const PixelDocument& document, std::stop_token stop = {});
// The same for a document decoded only to its first asset: the details list
// every asset the file holds.
PreviewContent previewContent(const PixmoorPNG::Decoded& decoded, std::stop_token stop = {});

// The file's first part read, its first asset decoded and drawn (under the
// limits of the programs that only show a file); the sentence to show instead when it cannot
// be read or is neither a document nor a project. Throws std::bad_alloc when
// memory runs out drawing the frames.
std::expected<PreviewContent, std::string> loadPreview(const std::filesystem::path& path, std::stop_token stop = {});

} // namespace pixmoor
