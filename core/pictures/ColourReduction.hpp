#pragma once

#include "document/CanvasFormat.hpp"
#include "document/PixelDocument.hpp"
#include "pictures/SourceImage.hpp"

#include <optional>
#include <stop_token>

namespace pixmoor {

// A picture reduced to the colour rules of a screen mode: a new document of the
// format with one asset whose frames are the picture's frames, its delay the
// first delay a frame carries (else 1/10 s). A picture of another size is
// placed at the top-left, cut off or padded with transparency.
//
// - spectrum, timexHiColour: each attribute cell gets the INK and PAPER pair
//   (plain or BRIGHT) that fits it best; with `ulaPlus`, a 64-colour ULA+
//   palette is built from each cell's commonest colours first.
// - timexHiRes: the one ink (and its complementary paper) that fits best.
// - sprites4, tiles4: up to 16 banks of 15 colours shared by cells of similar
//   colours, each bank's colours by median cut.
// - every other mode: a median-cut palette of 16 or 256 colours (one slot kept
//   for transparency where the mode or the picture needs it).
//
// `ulaPlus` counts only in spectrum and timexHiColour. Reduction never fails;
// there is no value only when `stop` was requested (checked between cell rows).
std::optional<PixelDocument> importedDocument(
    const SourceImage& image, const CanvasFormat& format, bool ulaPlus, std::stop_token stop = {});

} // namespace pixmoor
