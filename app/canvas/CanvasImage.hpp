#pragma once

#include "document/PixelRegion.hpp"

#include <QImage>

#include <cstdint>
#include <vector>

namespace pixmoor {

struct DocumentImage;
struct PixelDocument;

// A deep copy of a document picture as an indexed QImage with its colour table.
QImage indexedImage(const DocumentImage& picture);
// The document's current frame so; a null image when the document has no picture.
QImage indexedImage(const PixelDocument& document);

// The canvas's own indexed copy of the displayed frame, kept in step with the
// document picture piece by piece.
//
// The copy is never the document's buffer: holding a reference to the frame's
// copy-on-write pixels between two pointer events would make the model copy
// the whole frame on its next stroke point. So on every new revision the
// canvas compares the new picture with its copy where it is needed now (the
// visible part) and copies only the rows that changed; the rest of the picture
// is marked stale in tiles and brought up to date when it comes into view. A
// palette change swaps the colour table and copies no pixel.
class CanvasImage {
public:
    static constexpr int64_t tileSize = 256;
    // The most rectangles changedParts() holds: more are joined, the nearest first.
    static constexpr size_t maximumParts = 128;

    const QImage& image() const { return m_image; }

    // Takes the picture of a new revision: resizes when its size changed,
    // swaps the colour table when that changed, brings `region` (document
    // pixels) up to date and marks the rest stale. Returns the document pixels
    // that changed within `region` (empty for none; the whole picture after a
    // resize or a table change).
    PixelRegion update(const DocumentImage& picture, const PixelRegion& region);
    // Brings the stale tiles within `region` up to date from the picture of the
    // same revision. Returns whether any were stale.
    bool refreshStale(const DocumentImage& picture, const PixelRegion& region);
    // Whether part of `region` still waits for refreshStale().
    bool isStale(const PixelRegion& region) const;
    // The rectangles that changed in the last update() or refreshStale(),
    // apart (their bounds is what update() returns): a stroke with symmetry
    // copies changes a few small areas far apart, and only those are drawn
    // again. Nearby changes share a rectangle.
    const std::vector<PixelRegion>& changedParts() const { return m_changedParts; }
    // Forgets the picture (no image).
    void clear();

private:
    // The tiles touched by a region, as a tile rectangle.
    struct TileSpan {
        int64_t firstColumn = 0, firstRow = 0, lastColumn = -1, lastRow = -1;
    };
    TileSpan tilesOf(const PixelRegion& region) const;
    // Compares and copies the stale tiles of `span`, adding what differed to m_changedParts.
    void copyTiles(const DocumentImage& picture, const TileSpan& span);

    QImage m_image;
    int64_t m_columns = 0;
    int64_t m_rows = 0;
    // One flag a tile, row-major: 1 while the tile may differ from the current picture.
    std::vector<uint8_t> m_stale;
    std::vector<PixelRegion> m_changedParts;
};

} // namespace pixmoor
