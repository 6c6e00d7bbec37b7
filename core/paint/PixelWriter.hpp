#pragma once

#include "document/PixelPoint.hpp"
#include "paint/Symmetry.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace pixmoor {

struct PixelDocument;
struct PaintSettings;

// Writes pixels into the current frame of a document by the rules of its screen
// mode, as writePixel() does, for the length of one painting
// operation. What a write stores is worked out once from the settings; the
// frame's buffers are detached (copied if shared) at the first write inside the
// canvas and never again, and symmetry copies go through one reused list, so a
// write allocates nothing.
//
// The writer reads the settings once, when it is made, and keeps a reference to
// the document: the document may not go away while the writer is in use, and
// nothing else may resize the frame between its writes.
class PixelWriter {
public:
    PixelWriter(PixelDocument& document, const PaintSettings& settings);

    // The pixel and its symmetry copies (the settings' symmetry). Copies off the
    // canvas are skipped; an off-canvas pixel still paints its copies.
    void write(int64_t x, int64_t y);
    // A brush stamp: the pixels point + offset and all their symmetry copies.
    // Writes are idempotent, so each pixel is written at least once, some twice.
    void writeStamp(PixelPoint point, std::span<const PixelPoint> offsets);
    // The pixel alone, whatever the symmetry.
    void writeWithoutCopies(int64_t x, int64_t y);
    // Pixels x0 ... x1 of row y alone, whatever the symmetry, as
    // writeWithoutCopies() writes each of them.
    void writeRun(int64_t y, int64_t x0, int64_t x1);

private:
    bool acquire();

    PixelDocument& m_document;
    int64_t m_width;
    int64_t m_height;
    int64_t m_cellWidth;
    int64_t m_cellHeight;
    int64_t m_cellColumns;

    bool m_writesPixel = false;
    uint8_t m_pixel = 0;
    // Cell byte = (old & m_cellKeep) | m_cellSet.
    bool m_writesCell = false;
    uint8_t m_cellKeep = 0xFF;
    uint8_t m_cellSet = 0;

    SymmetryCopier m_symmetry;
    std::vector<PixelPoint> m_copies;

    // Set on the first write; null while nothing has been written yet.
    uint8_t* m_pixels = nullptr;
    uint8_t* m_cells = nullptr;
    bool m_unusable = false;
};

} // namespace pixmoor
