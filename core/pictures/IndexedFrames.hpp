#pragma once

#include "pictures/SourceImage.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pixmoor {

// The frames of a canvas held until the colours they reduce to are known, at
// a byte or two a pixel rather than four: each row is the ids of its colours
// in a table the frames share (one byte an id while every id of the row is
// below 256, else two). A frame whose colours do not fit a table (more than
// 65,536 of them) is held as it is, and so is every frame after it. Rows that
// the frames share (the same row buffer the frame before had at that row, or
// anywhere in the same frame) stay shared, so frames that change a few rows
// cost those rows.
class IndexedFrames {
public:
    IndexedFrames(int64_t width, int64_t height);
    ~IndexedFrames();

    // Adds the next frame, of width × height colours. Throws std::bad_alloc
    // when memory runs out.
    void add(const SourcePixels& pixels);
    size_t size() const { return m_frames.size(); }

    // Frame `i` as one byte a pixel, each colour's byte `byColour(colour)`
    // (called once a colour of a table, whatever the frame: every call
    // passes the same mapping). With `before`,
    // the bytes of frame i - 1 made by the same `byColour`, whose rows the
    // frame shares are copied from it.
    template <class ByColour>
    std::vector<uint8_t> mapped(size_t i, ByColour&& byColour, const std::vector<uint8_t>* before = nullptr);
    // Frame `i`'s colours.
    SourcePixels pixels(size_t i) const;
    // Lets frame `i` go: its rows that no other frame holds are freed.
    void release(size_t i);

private:
    struct Row {
        std::shared_ptr<const uint8_t[]> narrow; // an id a byte, or
        std::shared_ptr<const uint16_t[]> wide; // two bytes an id
        const void* address() const { return wide ? static_cast<const void*>(wide.get()) : narrow.get(); }
        friend bool operator==(const Row&, const Row&) = default;
    };
    using Table = std::shared_ptr<const std::vector<SourceColour>>;
    struct Frame {
        Table table; // none for a frame held as it is
        std::vector<Row> rows;
        SourcePixels whole;
    };
    class Index;

    // The frame's rows as ids of the current table; false where its colours
    // pass what the table holds.
    bool indexed(const SourcePixels& pixels, Frame& frame);
    uint32_t idAt(const Row& row, int64_t x) const { return row.wide ? row.wide[size_t(x)] : row.narrow[size_t(x)]; }

    int64_t m_width, m_height;
    std::vector<Frame> m_frames;
    std::unique_ptr<Index> m_index; // the colours of the current table, for adding frames
    std::shared_ptr<std::vector<SourceColour>> m_table; // the current table; ids are never changed once given
    // The frame added last as it came, and its rows' buffers: a row of the
    // next frame in the same buffer is that frame's row again.
    SourcePixels m_before;
    bool m_wholeFrames = false; // a frame filled a table alone: every frame from it on is held as it is
    std::vector<const SourceColour*> m_beforeRows;
    // The mapping of the table mapped last, by id (-1: not yet mapped).
    Table m_mappedTable;
    // The frame mapped last: its number, table and rows by address.
    size_t m_lastMapped = SIZE_MAX;
    const void* m_lastTable = nullptr;
    std::vector<const void*> m_lastRows;
    std::vector<int16_t> m_mapping;
};

template <class ByColour>
std::vector<uint8_t> IndexedFrames::mapped(size_t i, ByColour&& byColour, const std::vector<uint8_t>* before)
{
    const Frame& frame = m_frames[i];
    const size_t width = size_t(m_width), height = size_t(m_height);
    std::vector<uint8_t> out(width * height);
    // A row of the same buffer (and the same table) as the frame mapped
    // before had at that row, or as the row above, gives the same bytes. The
    // frame before may be let go already: its rows are known by address,
    // and a row of this frame, made before that one was let go, at the same
    // address is the same row.
    const bool follows = before && i > 0 && m_lastMapped == i - 1 && m_lastRows.size() == height;
    const void* table = frame.table.get();
    std::vector<const void*> rows(height);
    auto shared = [&](size_t y, const void* row) {
        rows[y] = row;
        if (follows && m_lastTable == table && m_lastRows[y] == row) {
            std::copy_n(before->data() + y * width, width, out.data() + y * width);
            return true;
        }
        if (y > 0 && rows[y - 1] == row) {
            std::copy_n(out.data() + (y - 1) * width, width, out.data() + y * width);
            return true;
        }
        return false;
    };
    if (!frame.table) {
        for (size_t y = 0; y < height; ++y) {
            const SourceColour* row = frame.whole.row(int64_t(y), m_width);
            if (shared(y, row))
                continue;
            uint8_t* at = out.data() + y * width;
            for (size_t x = 0; x < width; ++x)
                at[x] = byColour(row[x]);
        }
    } else {
        const std::vector<SourceColour>& colours = *frame.table;
        if (m_mappedTable != frame.table) {
            m_mappedTable = frame.table;
            m_mapping.assign(colours.size(), -1);
        } else if (m_mapping.size() < colours.size()) {
            m_mapping.resize(colours.size(), -1);
        }
        for (size_t y = 0; y < height; ++y) {
            const Row& row = frame.rows[y];
            if (shared(y, row.address()))
                continue;
            uint8_t* at = out.data() + y * width;
            for (size_t x = 0; x < width; ++x) {
                const uint32_t id = idAt(row, int64_t(x));
                int16_t& known = m_mapping[id];
                if (known < 0)
                    known = int16_t(uint8_t(byColour(colours[id])));
                at[x] = uint8_t(known);
            }
        }
    }
    m_lastMapped = i;
    m_lastTable = table;
    m_lastRows = std::move(rows);
    return out;
}

} // namespace pixmoor
