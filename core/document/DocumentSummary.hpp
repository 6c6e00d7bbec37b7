#pragma once

#include "document/TargetMode.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pixmoor {

struct PixelDocument;

// What the views that show a document without editing it share: the thumbnail's
// mode badge, the preview's details rows, the fitted on-screen size.

// A short upper-case text naming the screen mode ("ZX", "L2", "SPR4", ...).
std::string_view badge(TargetMode mode);

// A copy showing frame 0 of asset 0, the format resized to that asset (mode and
// half-width flag kept). Nothing else changes.
PixelDocument firstFrameOfFirstAsset(const PixelDocument& document);

// One line about the palette: "ULA+" or "Spectrum colours" in the modes with
// fixed colours, otherwise "Hardware default" while the palette equals a new
// document's, else "Custom".
std::string paletteDescription(const PixelDocument& document);

struct DetailRow {
    std::string label;
    std::string value;
    friend bool operator==(const DetailRow&, const DetailRow&) = default;
};

// "Mode", "Palette", "Assets", then one row per asset (assetDetail).
std::vector<DetailRow> details(const PixelDocument& document);
// The same with the asset rows given (for a document decoded only in part,
// from what its file says of every asset).
std::vector<DetailRow> details(const PixelDocument& document, std::vector<DetailRow> assetRows);
// One asset's row: its name, and "16 × 16, 3 frames" (U+00D7, "frame" for
// exactly one).
DetailRow assetDetail(std::string name, int64_t width, int64_t height, int64_t frames);

// A size in display units (points): what the toolkit's size type holds.
struct DisplaySize {
    double width = 0;
    double height = 0;
    friend bool operator==(const DisplaySize&, const DisplaySize&) = default;
};

// The document's display size (width × pixel aspect, height) scaled to fit a
// width × height area: enlarged only by whole factors, shrunk by any factor.
// 0 × 0 for an empty area or document.
DisplaySize displaySize(const PixelDocument& document, double width, double height);

} // namespace pixmoor
