#pragma once

#include "document/PixelPoint.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pixmoor {

struct PixelDocument;
struct PixelBrush;
struct PaintSettings;
struct SymmetrySettings;

// The brush palette mapped into the document's, one map per palette bank, each
// worked out on first use (the nearest-colour search runs once per bank, not
// per pixel). With `limitToBank`, the nibble modes map into the palette bank
// of each target pixel (its cell's in sprites4 and tiles4, the document's in
// loRes16); otherwise into the whole palette. The document and brush must
// outlive the maps.
class BrushColourMaps {
public:
    BrushColourMaps(const PixelDocument& document, const PixelBrush& brush, bool limitToBank);

    // The document colour index for brush value v painted at q (a canvas pixel).
    uint8_t colour(uint8_t v, PixelPoint q);

private:
    const PixelDocument& m_document;
    const PixelBrush& m_brush;
    bool m_limitToBank;
    std::array<std::vector<uint8_t>, 16> m_maps;
};

// Paints a custom brush once, its handle at `centre`, with every symmetry copy
// of its pixels. With settings, under their painting mode: the brush's shape in
// the current (or cycled) colour, the brush's own colours (matte leaves its
// transparent pixels out, opaque paints them), shading over its shape, or a
// pixel effect over its shape with `from` as the previous stamp. Without
// settings (committing a floating stamp as it is) each pixel and its whole
// attribute cell are copied. The brush's colours are mapped into the document's
// palette (within the palette bank of each target where the mode has banks),
// once per bank per call.
//
// With settings whose perspective is enabled the brush is first laid on the
// plane: with partial coverage when the settings antialias (stampCovered()),
// else projected, resampled and stamped as that brush with perspective off. A
// stamp the plane cannot show paints nothing.
//
// An invalid brush, or one whose mode does not share cells with the document's,
// paints nothing.
void stamp(PixelDocument& document, const PixelBrush& brush, PixelPoint centre, const SymmetrySettings& symmetry,
    const PaintSettings* settings, int64_t phase = 0, std::optional<PixelPoint> from = std::nullopt);

} // namespace pixmoor
