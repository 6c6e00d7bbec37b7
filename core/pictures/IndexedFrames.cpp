#include "pictures/IndexedFrames.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace pixmoor {

namespace {

constexpr size_t mostColours = size_t(1) << 16; // ids of two bytes

uint32_t keyOf(const SourceColour& colour)
{
    static_assert(sizeof(SourceColour) == 4, "a colour is its four bytes");
    uint32_t key;
    std::memcpy(&key, &colour, sizeof key);
    return key;
}

} // namespace

// The ids of the current table's colours: open addressing over twice as many
// slotCount as a table holds colours, keyed by a colour's four bytes. No colour
// has the key of an empty slot, as its last byte (transparent) is 0 or 1.
class IndexedFrames::Index {
public:
    static constexpr uint32_t empty = 0xFFFFFFFF;

    Index()
        : m_keys(slotCount, empty)
        , m_ids(slotCount)
    {
    }

    // The id of `colour`, added to `table` where new; none when the table is full.
    std::optional<uint32_t> id(const SourceColour& colour, std::vector<SourceColour>& table)
    {
        const uint32_t key = keyOf(colour);
        size_t slot = (key * 0x9E3779B1u) >> (32 - indexBits);
        while (m_keys[slot] != empty) {
            if (m_keys[slot] == key)
                return m_ids[slot];
            slot = (slot + 1) & (slotCount - 1);
        }
        if (table.size() == mostColours)
            return std::nullopt;
        m_keys[slot] = key;
        m_ids[slot] = uint16_t(table.size());
        table.push_back(colour);
        return uint32_t(table.size() - 1);
    }

private:
    static constexpr int indexBits = 17;
    static constexpr size_t slotCount = size_t(1) << indexBits;
    std::vector<uint32_t> m_keys;
    std::vector<uint16_t> m_ids;
};

IndexedFrames::IndexedFrames(int64_t width, int64_t height)
    : m_width(width)
    , m_height(height)
{
}

IndexedFrames::~IndexedFrames() = default;

void IndexedFrames::add(const SourcePixels& pixels)
{
    Frame frame;
    if (m_wholeFrames) {
        frame.whole = pixels;
        m_frames.push_back(std::move(frame));
        return;
    }
    if (!m_table) {
        m_table = std::make_shared<std::vector<SourceColour>>();
        m_index = std::make_unique<Index>();
    }
    if (!indexed(pixels, frame)) {
        // A table that is full starts again for this frame; a frame that fills
        // one alone is held as it is, and the next frame starts a table.
        m_table = std::make_shared<std::vector<SourceColour>>();
        m_index = std::make_unique<Index>();
        m_before = {};
        m_beforeRows.clear();
        frame = {};
        if (!indexed(pixels, frame)) {
            // Frames of this many colours are photographs: the frames after
            // it are held as they are without a try that would fail again.
            m_table.reset();
            m_index.reset();
            m_wholeFrames = true;
            frame = { {}, {}, pixels };
        }
    }
    m_before = pixels;
    m_beforeRows.resize(size_t(m_height));
    for (int64_t y = 0; y < m_height; ++y)
        m_beforeRows[size_t(y)] = pixels.row(y, m_width);
    if (!frame.table)
        m_beforeRows.clear();
    m_frames.push_back(std::move(frame));
}

bool IndexedFrames::indexed(const SourcePixels& pixels, Frame& frame)
{
    std::vector<SourceColour>& table = *m_table;
    const Frame* before = m_beforeRows.empty() || m_frames.empty() ? nullptr : &m_frames.back();
    if (before && before->table != m_table)
        before = nullptr;
    frame.table = m_table;
    frame.rows.reserve(size_t(m_height));
    // Rows of one buffer within the frame (rows of one colour are one buffer)
    // are one row of ids.
    std::unordered_map<const SourceColour*, Row> made;
    std::vector<uint16_t> ids(static_cast<size_t>(m_width));
    for (int64_t y = 0; y < m_height; ++y) {
        const SourceColour* row = pixels.row(y, m_width);
        if (before && m_beforeRows[size_t(y)] == row) {
            frame.rows.push_back(before->rows[size_t(y)]);
            continue;
        }
        if (y > 0 && pixels.row(y - 1, m_width) == row) {
            frame.rows.push_back(frame.rows.back());
            continue;
        }
        if (auto known = made.find(row); known != made.end()) {
            frame.rows.push_back(known->second);
            continue;
        }
        uint32_t most = 0, lastKey = Index::empty, lastId = 0;
        for (int64_t x = 0; x < m_width; ++x) {
            const uint32_t key = keyOf(row[x]);
            if (key != lastKey) {
                const auto id = m_index->id(row[x], table);
                if (!id)
                    return false;
                lastKey = key;
                lastId = *id;
                most = std::max(most, lastId);
            }
            ids[size_t(x)] = uint16_t(lastId);
        }
        Row indexedRow;
        if (most > 0xFF) {
            std::shared_ptr<uint16_t[]> buffer(new uint16_t[ids.size()]);
            std::ranges::copy(ids, buffer.get());
            indexedRow.wide = std::move(buffer);
        } else {
            std::shared_ptr<uint8_t[]> buffer(new uint8_t[ids.size()]);
            std::ranges::transform(ids, buffer.get(), [](uint16_t id) { return uint8_t(id); });
            indexedRow.narrow = std::move(buffer);
        }
        made.emplace(row, indexedRow);
        frame.rows.push_back(std::move(indexedRow));
    }
    return true;
}

SourcePixels IndexedFrames::pixels(size_t i) const
{
    const Frame& frame = m_frames[i];
    if (!frame.table)
        return frame.whole;
    SourceColours colours(size_t(m_width * m_height));
    const std::vector<SourceColour>& table = *frame.table;
    for (int64_t y = 0; y < m_height; ++y) {
        SourceColour* at = colours.data() + y * m_width;
        const Row& row = frame.rows[size_t(y)];
        for (int64_t x = 0; x < m_width; ++x)
            at[x] = table[idAt(row, x)];
    }
    return SourcePixels(std::move(colours));
}

void IndexedFrames::release(size_t i)
{
    m_frames[i] = {};
}

} // namespace pixmoor
