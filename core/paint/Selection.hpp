#pragma once

#include "document/PixelDocument.hpp"
#include "document/PixelRegion.hpp"
#include "paint/PixelSelection.hpp"

#include <optional>

namespace pixmoor {

// Selections and paste on the current frame. Attribute-mode regions are whole
// cells wide (and, in spectrum, whole cells high).

// The box spanned by a drag, clamped into the canvas and, in the attribute
// modes, widened to whole cells; never empty.
PixelRegion selectionRegion(const PixelDocument& document, PixelPoint from, PixelPoint to);
// The region's pixels, cells and the palette; none when the region leaves the
// canvas, is empty, or does not sit on the attribute cells.
std::optional<PixelSelection> copyRegion(const PixelDocument& document, const PixelRegion& region);
// Sets the region's pixels to 0 (paper, index 0 or nibble 0); cells stay.
// Ignored for a region copyRegion would refuse.
void eraseRegion(PixelDocument& document, const PixelRegion& region);
// Pastes with the top-left at `at`, clipped at the right and bottom edges,
// remapping colours to the document palette (and, in sprites4 and tiles4,
// choosing each touched cell's bank by majority). False, with nothing changed,
// for an invalid selection, modes that do not share cells, or a corner off the
// canvas or off the cell grid.
bool paste(PixelDocument& document, const PixelSelection& selection, PixelPoint at);

} // namespace pixmoor
