#pragma once

#include "document/PixelPoint.hpp"

#include <optional>

namespace pixmoor {

struct PixelDocument;
struct PaintSettings;

// The pixel effects of the smear, blend and smooth painting modes: one stamp at
// `point`, with `from` the previous stamp of the stroke. Smear drags the pixels
// under the previous stamp to the new one, blend mixes the two, smooth softens
// the pixels under the stamp; smear and blend do nothing on a stroke's first
// stamp (no previous point).
//
// Every new value is computed from the document as it was before the call and
// all are written together, once per pixel; only the current frame's pixel
// bytes change (never attribute cells or palette banks). Called by paint() for
// the pixel-effect modes when not erasing.
void applyPixelEffect(
    PixelDocument& document, PixelPoint point, const PaintSettings& settings, std::optional<PixelPoint> from);

} // namespace pixmoor
