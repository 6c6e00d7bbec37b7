#pragma once

#include "document/CanvasFormat.hpp"
#include "document/PixelDocument.hpp"
#include "pictures/SourceImage.hpp"

#include <memory>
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

// The same reduction fed a frame at a time, as the frames of a picture arrive
// (each of the format's size already): the document is the one
// importedDocument makes of the same frames, index for index. What the
// reduction needs of every frame before it can make the first (the colours
// and how many pixels have each, the ULA+ cells' commonest colours, the
// hi-res inks' costs) is gathered as frames arrive, and meanwhile a frame is
// held at a byte or two a pixel where its colours allow (IndexedFrames).
// Cells without ULA+ need nothing of other frames: each frame is reduced as
// it arrives and only its bytes are kept. Frames of sprites4 and tiles4 are
// held as they come, their banks being shared by cells of every frame.
class FrameReduction {
public:
    FrameReduction(const CanvasFormat& format, bool ulaPlus);
    ~FrameReduction();
    FrameReduction(FrameReduction&&) noexcept;
    FrameReduction& operator=(FrameReduction&&) noexcept;

    // Adds the next frame; false when `stop` was requested. The frame need
    // not be kept by the caller.
    bool add(const SourceImage::Frame& frame, std::stop_token stop = {});
    // The document of the frames added (a blank one for none); no value when
    // `stop` was requested. Each frame held is let go once it is made.
    std::optional<PixelDocument> document(std::stop_token stop = {}) &&;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pixmoor
