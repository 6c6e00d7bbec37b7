/*
 * Hands out a frame's rows from one shared buffer, and stores single-colour rows once per colour
 * for the maker's lifetime. next() gives the first unused slot; keep() either claims that slot or,
 * for a flat row, leaves it to be overwritten by the next row. Rows own a reference to their
 * buffer, so they outlive finish(), which only drops the maker's own.
 */
#include "pictures/RowMaker.hpp"

#include "document/LargeBuffer.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

namespace pixmoor {

// Compares the row with itself shifted by one colour: A A B tests A A against A B and fails. Width
// 1 compares nothing and is flat; width 0 would wrap, so keep() tests it first.
bool isFlatRow(const SourceColour* row, size_t width)
{
    static_assert(sizeof(SourceColour) == 4, "colours compare as bytes");
    return std::memcmp(row, row + 1, (width - 1) * sizeof(SourceColour)) == 0;
}

RowMaker::RowMaker(int64_t width)
    : m_width(size_t(std::max<int64_t>(width, 0)))
{
}

RowMaker::Block RowMaker::block(size_t rows) const
{
    if (rows == 0 || m_width == 0)
        return {};
    if (rows > size_t(-1) / sizeof(SourceColour) / m_width)
        throw std::bad_array_new_length();
    const size_t bytes = rows * m_width * sizeof(SourceColour);
    // The colours are written before they are read: the memory is left as it comes.
    auto free = [bytes](SourceColour* colours) { freeLargeBuffer(colours, bytes); };
    // Owns the memory until the shared pointer has its control block, so a throw there still frees
    // it.
    std::unique_ptr<SourceColour[], decltype(free)> owned(static_cast<SourceColour*>(allocateLargeBuffer(bytes)), free);
    return Block(std::move(owned));
}

void RowMaker::start(size_t count)
{
    m_block = {};
    m_rows = count;
    m_used = 0;
}

SourceColour* RowMaker::next()
{
    if (m_used >= m_rows)
        throw std::length_error("RowMaker: more rows than the frame was started with");
    if (!m_block)
        m_block = block(m_rows);
    return m_block.get() + m_used * m_width;
}

SourcePixels::Row RowMaker::keep()
{
    const SourceColour* colours = m_block.get() + m_used * m_width;
    if (m_width > 0 && isFlatRow(colours, m_width))
        return flat(colours[0]);
    ++m_used;
    m_bytes += m_width * sizeof(SourceColour);
    return SourcePixels::Row(m_block, colours);
}

SourcePixels::Row RowMaker::flat(SourceColour colour)
{
    auto [at, added] = m_flat.try_emplace(colour);
    if (added) {
        auto row = std::make_shared_for_overwrite<SourceColour[]>(m_width);
        std::fill(row.get(), row.get() + m_width, colour);
        at->second = std::move(row);
        m_bytes += m_width * sizeof(SourceColour);
    }
    return at->second;
}

void RowMaker::finish(std::vector<SourcePixels::Row>& rows)
{
    // Up to an eighth of the room may stay unused, held with the rows; past
    // that the rows made are moved into a buffer of their own size.
    if (m_block && (m_rows - m_used) * 8 <= m_rows) {
        // With room for 80 rows, 70 used stays here (10 × 8 ≤ 80); 69 used is copied.
        m_bytes += uint64_t(m_rows - m_used) * m_width * sizeof(SourceColour);
    } else if (m_block) {
        const SourceColour* from = m_block.get();
        const SourceColour* end = from + m_rows * m_width;
        const Block kept = block(m_used);
        if (kept)
            std::copy(from, from + m_used * m_width, kept.get());
        // Rows may point into other buffers, and only std::less orders unrelated pointers
        // reliably.
        const std::less<const SourceColour*> before;
        for (SourcePixels::Row& row : rows)
            if (!before(row.get(), from) && before(row.get(), end))
                row = SourcePixels::Row(kept, kept.get() + (row.get() - from));
    }
    m_block = {};
    m_rows = m_used = 0;
}

} // namespace pixmoor
