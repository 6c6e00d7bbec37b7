#pragma once

#include "pictures/SourceImage.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pixmoor {

// Makes the rows of a picture's frames, `width` colours each, a frame at a
// time. The rows one frame makes share one large buffer with room for the rows
// it may make, so that a frame of new rows costs one allocation, as a whole
// picture does, and a row costs no allocation of its own; a row of one colour
// is the one row of that colour, and leaves its room to the next row. Rows are
// never changed once made, so the same address is the same colours.
//
// Use: start(most), then for each new row write the colours at next() and
// take keep(); finish(rows) with the frame's rows once they are all taken.
class RowMaker {
public:
    explicit RowMaker(int64_t width);

    // Begins a frame that makes at most `count` rows.
    void start(size_t count);
    // Where the colours of the next row are written: room for `width`
    // colours. The frame's buffer is allocated at its first row: throws
    // std::bad_alloc, and std::length_error past the frame's `count` rows.
    SourceColour* next();
    // The row of the colours written at next().
    SourcePixels::Row keep();
    // The one row of `colour`.
    SourcePixels::Row flat(SourceColour colour);
    // Ends the frame whose rows are `rows`: a buffer whose room went mostly
    // unused (rows of one colour) is given up for one that holds just the rows
    // made, and `rows` point into it.
    void finish(std::vector<SourcePixels::Row>& rows);
    // The bytes of every row made so far, with the room left unused in the
    // buffers kept.
    uint64_t bytes() const { return m_bytes; }

private:
    using Block = std::shared_ptr<SourceColour[]>;
    Block block(size_t rows) const;

    size_t m_width;
    Block m_block;
    size_t m_rows = 0; // the room in m_block, in rows
    size_t m_used = 0;
    uint64_t m_bytes = 0;
    std::unordered_map<SourceColour, SourcePixels::Row> m_flat;
};

// Whether the `width` colours at `row` (width ≥ 1) are all one colour.
bool isFlatRow(const SourceColour* row, size_t width);

} // namespace pixmoor
