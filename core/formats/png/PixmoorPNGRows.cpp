// The document reader's image data: the inflated rows unfiltered one batch at
// a time and laid into the frames of the sheet, nothing larger than a batch of
// rows held besides the frames themselves.
#include "formats/png/PixmoorPNGReading.hpp"

#include "document/WorkerPool.hpp"
#include "formats/screens/ScreenFile.hpp"
#include "formats/streams/Inflate.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

namespace pixmoor::PixmoorPNG {

namespace reading {

namespace {

// Undoes one row's PNG filter in place. `row` holds the row's bytes after the
// filter-type byte; `above` is the previous reconstructed row (null for the
// first). False for a filter type above 4.
bool unfilterRow(uint8_t type, uint8_t* row, const uint8_t* above, size_t length)
{
    switch (type) {
    case 0: return true;
    case 1:
        for (size_t i = 1; i < length; ++i)
            row[i] = uint8_t(row[i] + row[i - 1]);
        return true;
    case 2:
        if (above)
            for (size_t i = 0; i < length; ++i)
                row[i] = uint8_t(row[i] + above[i]);
        return true;
    case 3:
        for (size_t i = 0; i < length; ++i) {
            const int a = i > 0 ? row[i - 1] : 0;
            const int b = above ? above[i] : 0;
            row[i] = uint8_t(row[i] + (a + b) / 2);
        }
        return true;
    case 4:
        for (size_t i = 0; i < length; ++i) {
            const int a = i > 0 ? row[i - 1] : 0;
            const int b = above ? above[i] : 0;
            const int c = (i > 0 && above) ? above[i - 1] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            row[i] = uint8_t(row[i] + predictor);
        }
        return true;
    default: return false;
    }
}

// One reconstructed depth-4 row as one index per pixel.
void unpackNibbles(const uint8_t* row, std::span<uint8_t> indices)
{
    for (size_t x = 0; x < indices.size(); ++x)
        indices[x] = (x % 2 == 0) ? uint8_t(row[x / 2] >> 4) : uint8_t(row[x / 2] & 15);
}

// The largest byte, read without an early exit so that the loop vectorises.
uint8_t highestIndex(const uint8_t* bytes, size_t count)
{
    uint8_t highest = 0;
    for (size_t i = 0; i < count; ++i)
        highest = std::max(highest, bytes[i]);
    return highest;
}

// Rows are inflated into a batch of about this many bytes (whole rows, at
// least one), so that the decoder writes to areas large enough for its full
// speed while the batch stays in the caches.
constexpr size_t batchTarget = size_t(256) << 10;

} // namespace

SheetFrames::SheetFrames(
    const std::vector<AssetLayout>& layouts, int64_t sheetWidth, uint64_t reserveBudget, Extent extent)
    : m_layouts(layouts)
    , m_width(sheetWidth)
    , m_reserveBudget(reserveBudget)
    , m_bands(extent == Extent::document ? layouts.size() : 1)
    , m_firstFrameOnly(extent == Extent::firstFrame)
{
}
bool SheetFrames::addRow(std::span<const uint8_t> row)
{
    if (m_band == m_bands || int64_t(row.size()) != m_width)
        return false;
    if (m_row == 0)
        startBand();
    const AssetLayout& layout = m_layouts[m_band];
    const size_t w = size_t(layout.width);
    for (size_t f = 0; f < m_root.size(); ++f) {
        const uint8_t* segment = row.data() + f * w;
        size_t& root = m_root[f];
        // Roots before f hold this row already.
        if (root == f) {
            m_buffers[f].insert(m_buffers[f].end(), segment, segment + w);
            m_rowHighest[f] = highestIndex(segment, w);
        } else if (std::memcmp(segment, heldRows(root, m_row, m_row + 1).first, w) == 0) {
            m_rowHighest[f] = m_rowHighest[root];
        } else {
            m_rowHighest[f] = highestIndex(segment, w);
            // Frame 0 is always its own root, so f > 0 here. The frame before
            // may have left the same root earlier in the same way.
            const size_t before = m_root[f - 1];
            if (before != root && sameRows(before, root, m_row)
                && std::memcmp(heldRows(before, m_row, m_row + 1).first, segment, w) == 0) {
                root = before;
                m_bandHighest[f] = std::max(m_bandHighest[f], m_rowHighest[f]);
                continue;
            }
            // Its own buffer takes the rows they had in common now where the
            // budget covers them; past it, they stay the root's until the
            // sheet is settled, so that they cost memory only once every row
            // has arrived.
            LargeBytes& own = m_buffers[f];
            const size_t done = size_t(m_row) * w;
            if (done <= m_reserveBudget) {
                reserveFrame(own, layout, 0);
                for (int64_t r = 0; r < m_row;) {
                    const auto [common, end] = heldRows(root, r, m_row);
                    own.insert(own.end(), common, common + size_t(end - r) * w);
                    r = end;
                }
            } else {
                reserveFrame(own, layout, m_row);
                m_from[f] = m_row;
                m_parent[f] = root;
            }
            own.insert(own.end(), segment, segment + w);
            root = f;
        }
        m_bandHighest[f] = std::max(m_bandHighest[f], m_rowHighest[f]);
    }
    // Right of the band's frames (when all of them are kept).
    const auto padding = row.subspan(m_root.size() * w);
    if (m_root.size() == size_t(layout.frames) && m_paddingBlank
        && std::ranges::any_of(padding, [](uint8_t index) { return index != 0; }))
        m_paddingBlank = false;
    if (++m_row == layout.height)
        finishBand();
    return true;
}

std::pair<const uint8_t*, int64_t> SheetFrames::heldRows(size_t root, int64_t row, int64_t limit) const
{
    // A root's own rows start no earlier than those of the root it left.
    while (row < m_from[root]) {
        limit = m_from[root];
        root = m_parent[root];
    }
    const size_t w = size_t(m_layouts[m_band].width);
    return { m_buffers[root].data() + size_t(row - m_from[root]) * w, limit };
}

bool SheetFrames::sameRows(size_t a, size_t b, int64_t rows) const
{
    const size_t w = size_t(m_layouts[m_band].width);
    for (int64_t row = 0; row < rows;) {
        const auto [inA, endA] = heldRows(a, row, rows);
        const auto [inB, endB] = heldRows(b, row, rows);
        const int64_t end = std::min(endA, endB);
        if (inA != inB && std::memcmp(inA, inB, size_t(end - row) * w) != 0)
            return false;
        row = end;
    }
    return true;
}

void SheetFrames::startBand()
{
    const AssetLayout& layout = m_layouts[m_band];
    const size_t frames = m_firstFrameOnly ? 1 : size_t(layout.frames);
    for (size_t f = 0; f < frames; ++f)
        m_records.push_back({ m_band, f, int64_t(f) * layout.width, m_top, layout.width, layout.height });
    m_root.assign(frames, 0);
    m_from.assign(frames, 0);
    m_parent.assign(frames, 0);
    m_bandHighest.assign(frames, 0);
    m_rowHighest.assign(frames, 0);
    m_buffers.clear();
    m_buffers.resize(frames);
    reserveFrame(m_buffers[0], layout, 0);
}

void SheetFrames::finishBand()
{
    const size_t first = m_indices.size();
    const size_t w = size_t(m_layouts[m_band].width);
    for (size_t f = 0; f < m_root.size(); ++f) {
        const size_t root = m_root[f];
        if (root != f) {
            m_indices.push_back(m_indices[first + root]);
            m_sharedWith.push_back(first + root);
        } else if (m_from[f] == 0) {
            m_indices.push_back(SharedBytes(std::move(m_buffers[f])));
            m_sharedWith.push_back(first + f);
        } else {
            m_indices.emplace_back();
            m_sharedWith.push_back(first + f);
            m_unsettled.push_back({ first + f, first + m_parent[f], size_t(m_from[f]) * w, std::move(m_buffers[f]) });
        }
        m_highest.push_back(m_bandHighest[f]);
    }
    m_buffers.clear();
    m_root.clear();
    m_top += m_layouts[m_band].height;
    ++m_band;
    m_row = 0;
}

void SheetFrames::settle()
{
    if (m_unsettled.empty())
        return;
    // Records only ever share with, or start from, records before them.
    size_t next = 0;
    for (size_t r = 0; r < m_indices.size(); ++r) {
        if (next < m_unsettled.size() && m_unsettled[next].record == r) {
            Unsettled& frame = m_unsettled[next++];
            const SharedBytes& above = m_indices[frame.above];
            LargeBytes whole;
            whole.reserve(frame.commonBytes + frame.own.size());
            whole.insert(whole.end(), above.begin(), above.begin() + ptrdiff_t(frame.commonBytes));
            whole.insert(whole.end(), frame.own.begin(), frame.own.end());
            frame.own = LargeBytes();
            m_indices[r] = SharedBytes(std::move(whole));
        } else if (m_sharedWith[r] != r) {
            m_indices[r] = m_indices[m_sharedWith[r]];
        }
    }
    m_unsettled.clear();
}

// Frame buffers are large-buffer memory (huge pages where the kernel gives
// them), handed to the frames without a copy. Filling fresh memory is the
// larger part of opening a big document, and its cost is the faults: on
// virtual machines of the kind the editor is measured on, a 4 KiB fault costs
// tens of microseconds (png_bench on a busy machine: 65 frames of 4096 x 4096
// opened in 2.4 s in huge pages, 9.4-12.2 s in 4 KiB pages). A huge page is
// zeroed whole when first touched; where the kernel hands out 2 MiB blocks
// that the host has not backed yet (the first use of that memory since the
// machine started) that zeroing is itself slow, which is what once made
// huge-page frames look slower in a single run. A buffer reserves the rows it
// will hold, from `fromRow` on, where the budget allows (address space, not
// memory, until its rows are written), so that it is never moved while it
// fills.
void SheetFrames::reserveFrame(LargeBytes& buffer, const AssetLayout& layout, int64_t fromRow)
{
    // Valid canvas sizes: at most 4096 × 4096.
    const uint64_t rows = uint64_t(layout.width) * uint64_t(layout.height - fromRow);
    const uint64_t ahead = std::min(rows, m_reserveBudget);
    buffer.reserve(size_t(ahead));
    m_reserveBudget -= ahead;
}

RowReader::RowReader(int64_t width, int64_t height, int bitDepth, std::function<bool(std::span<const uint8_t>)> row)
    : m_width(width)
    , m_height(height)
    , m_depth(bitDepth)
    , m_row(std::move(row))
{
    if (width < 1 || height < 1 || (bitDepth != 4 && bitDepth != 8))
        return;
    const uint64_t rowBytes = bitDepth == 8 ? uint64_t(width) : (uint64_t(width) + 1) / 2;
    if (rowBytes >= SIZE_MAX / 2 || uint64_t(width) >= SIZE_MAX / 2)
        return;
    m_rowBytes = size_t(rowBytes);
    m_stride = m_rowBytes + 1;
    m_batchBytes = std::max<size_t>(1, batchTarget / m_stride) * m_stride;
    m_valid = true;
}

std::span<uint8_t> RowReader::space()
{
    if (!m_valid || m_rows == m_height)
        return {}; // every row is here: a further byte fails the stream
    if (m_filled == m_batch.size()) {
        // The batch grows with the bytes that arrive, up to its size, and
        // never past the image's rows: a small sprite's rows cost their bytes.
        const uint64_t rows = uint64_t(m_height) * m_stride;
        const size_t first = size_t(std::min<uint64_t>(rows, size_t(64) << 10));
        const size_t grown = std::min(m_batchBytes, std::max(first, m_batch.size() * 2));
        m_batch.resize(grown);
    }
    // Never past the last row.
    const uint64_t wanted = uint64_t(m_height - m_rows) * m_stride;
    const size_t room
        = size_t(std::min<uint64_t>(m_batch.size() - m_filled, wanted - std::min<uint64_t>(wanted, m_filled)));
    return { m_batch.data() + m_filled, room };
}

bool RowReader::filled(size_t count)
{
    m_filled += count;
    size_t at = 0;
    const uint8_t* above = m_rows > 0 ? m_above.data() + 1 : nullptr;
    while (m_filled - at >= m_stride) {
        uint8_t* raw = m_batch.data() + at;
        if (!unfilterRow(raw[0], raw + 1, above, m_rowBytes))
            return false;
        std::span<const uint8_t> indices(raw + 1, size_t(m_width));
        if (m_depth == 4) {
            m_unpacked.resize(size_t(m_width));
            unpackNibbles(raw + 1, m_unpacked);
            indices = m_unpacked;
        }
        if (!m_row(indices))
            return false;
        above = raw + 1;
        at += m_stride;
        ++m_rows;
    }
    if (at > 0) {
        // The last row stays as the row above the next; a partial row moves
        // to the front of the batch.
        m_above.assign(above - 1, above - 1 + m_stride);
        std::memmove(m_batch.data(), m_batch.data() + at, m_filled - at);
        m_filled -= at;
    }
    return true;
}

namespace {

// Overlapped rows travel in a ring of this many batches of about this many
// bytes each (whole rows, at least one), cut from one block that the buffer
// cache hands out again to the next read: a reader opened again and again
// does not fault in fresh batches each time. Small batches keep the ring in
// the caches and bound how long a thread waits for a batch in other hands.
constexpr size_t ringBatches = 4;
constexpr size_t ringBatchTarget = size_t(512) << 10;
constexpr size_t longestRingRow = size_t(2) << 20;

} // namespace

bool overlappedRows(const std::function<bool(const InflateSink&)>& inflate, int64_t width, int64_t height, int bitDepth,
    const std::function<bool(std::span<const uint8_t>)>& row)
{
    if (width < 1 || height < 1 || (bitDepth != 4 && bitDepth != 8))
        return false;
    const uint64_t rowBytes = bitDepth == 8 ? uint64_t(width) : (uint64_t(width) + 1) / 2;
    if (rowBytes >= longestRingRow)
        return false; // the caller reads such rows on one thread
    const size_t stride = size_t(rowBytes) + 1;
    const size_t batchSize = std::max<size_t>(1, ringBatchTarget / stride) * stride;
    const uint64_t total = uint64_t(stride) * uint64_t(height);

    // Not zeroed: every batch is written before it is read.
    const size_t blockBytes = std::max(largeBufferThreshold, ringBatches * batchSize);
    struct Free {
        size_t bytes;
        void operator()(uint8_t* block) const { freeLargeBuffer(block, bytes); }
    };
    std::unique_ptr<uint8_t, Free> block(nullptr, Free { blockBytes });
    try {
        block.reset(static_cast<uint8_t*>(allocateLargeBuffer(blockBytes)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    struct Batch {
        uint8_t* bytes = nullptr;
        size_t filled = 0;
    };
    std::array<Batch, ringBatches> ring;
    for (size_t b = 0; b < ringBatches; ++b)
        ring[b].bytes = block.get() + b * batchSize;

    // The batches are unfiltered in order, each by whichever thread comes
    // for it first: the worker, or the inflating thread when the ring is
    // full (it never sleeps while a batch waits that it could take itself).
    // So a worker that comes late, or not at all, or is descheduled on a
    // busy machine, costs at most the batch it holds.
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t published = 0; // batches handed over
    uint64_t released = 0; // batches unfiltered and taken
    bool finished = false; // inflating is over
    bool stopped = false; // a row was refused: inflating stops
    bool consuming = false; // a thread is unfiltering batch `released`
    std::exception_ptr thrown; // what a row (out of memory) or the inflater threw, for the caller

    // Unfiltering: batch after batch, the last row of each kept as the row
    // above the next. Only the thread holding `consuming` touches these.
    std::vector<uint8_t> above(stride), unpacked(bitDepth == 4 ? size_t(width) : 0);
    uint64_t rows = 0;
    bool partialRow = false;
    auto consume = [&](Batch& batch) {
        const size_t complete = batch.filled / stride;
        partialRow = partialRow || batch.filled % stride != 0;
        for (size_t r = 0; r < complete; ++r) {
            uint8_t* raw = batch.bytes + r * stride;
            if (!unfilterRow(raw[0], raw + 1, rows > 0 ? above.data() + 1 : nullptr, size_t(rowBytes)))
                return false;
            std::span<const uint8_t> indices(raw + 1, size_t(width));
            if (bitDepth == 4) {
                unpackNibbles(raw + 1, unpacked);
                indices = unpacked;
            }
            if (!row(indices))
                return false;
            std::memcpy(above.data(), raw, stride);
            ++rows;
        }
        return true;
    };
    // Unfilters the next published batch. Called with `lock` held, a batch
    // published and no other thread consuming; returns with it held.
    auto consumeNext = [&](std::unique_lock<std::mutex>& lock) {
        consuming = true;
        Batch& batch = ring[released % ringBatches];
        lock.unlock();
        bool taken = false;
        std::exception_ptr failure;
        try {
            taken = consume(batch);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !thrown)
            thrown = failure;
        consuming = false;
        ++released;
        if (!taken)
            stopped = true;
        changed.notify_all();
    };
    // Takes batches on this thread while `more` holds, waiting only while
    // another thread holds one.
    auto helpWhile = [&](std::unique_lock<std::mutex>& lock, auto more) {
        while (!stopped && more()) {
            if (consuming)
                changed.wait(lock);
            else if (published > released)
                consumeNext(lock);
            else
                return;
        }
    };

    WorkerPool::Task worker;
    try {
        worker = WorkerPool::shared().run([&] {
            std::unique_lock lock(mutex);
            while (true) {
                changed.wait(lock, [&] {
                    return stopped || (published > released && !consuming) || (finished && published == released);
                });
                if (stopped || published == released)
                    return;
                consumeNext(lock);
            }
        });
    } catch (const std::exception&) {
        // No worker: this thread unfilters everything, as the ring fills.
    }

    uint64_t emitted = 0;
    Batch* current = nullptr;
    auto publish = [&] {
        std::lock_guard lock(mutex);
        ++published;
        current = nullptr;
        changed.notify_all();
    };
    const InflateSink sink {
        [&]() -> std::span<uint8_t> {
            if (emitted == total)
                return {}; // every row is here: a further byte fails the stream
            if (!current) {
                std::unique_lock lock(mutex);
                helpWhile(lock, [&] { return published - released == ringBatches; });
                if (stopped)
                    return {};
                current = &ring[published % ringBatches];
                current->filled = 0;
            }
            const uint64_t room = std::min<uint64_t>(batchSize - current->filled, total - emitted);
            return { current->bytes + current->filled, size_t(room) };
        },
        [&](size_t count) {
            current->filled += count;
            emitted += count;
            if (current->filled == batchSize || emitted == total)
                publish();
            std::lock_guard lock(mutex);
            return !stopped;
        },
    };
    bool whole = false;
    try {
        whole = inflate(sink);
    } catch (...) {
        std::lock_guard lock(mutex);
        if (!thrown)
            thrown = std::current_exception();
        stopped = true;
        current = nullptr;
    }
    if (current)
        publish(); // a last batch cut short: its partial row fails the sheet
    {
        std::unique_lock lock(mutex);
        finished = true;
        changed.notify_all();
        helpWhile(lock, [&] { return published > released; });
        changed.wait(lock, [&] { return !consuming; });
    }
    // Returns at once: the worker ends (or, not started yet, runs here and
    // finds nothing left).
    worker.wait();
    if (thrown)
        std::rethrow_exception(thrown);
    return whole && !stopped && rows == uint64_t(height) && !partialRow;
}

} // namespace reading

bool sheetRows(std::span<const std::span<const uint8_t>> pieces, int64_t width, int64_t height, int bitDepth,
    const std::function<bool(std::span<const uint8_t>)>& row)
{
    reading::RowReader rows(width, height, bitDepth, row);
    if (!rows.valid())
        return false;
    const bool whole = Inflate::zlibStream(
        pieces, [&] { return rows.space(); }, [&](size_t count) { return rows.filled(count); });
    return whole && rows.complete();
}

std::optional<std::vector<uint8_t>> inflatedSheet(
    std::span<const std::span<const uint8_t>> pieces, int64_t width, int64_t height, int bitDepth)
{
    std::vector<uint8_t> indices;
    const bool complete = sheetRows(pieces, width, height, bitDepth, [&](std::span<const uint8_t> row) {
        indices.insert(indices.end(), row.begin(), row.end());
        return true;
    });
    if (!complete)
        return std::nullopt;
    return indices;
}

LargeBytes screenBitmapPixels(std::span<const uint8_t> bitmap)
{
    LargeBytes pixels(256 * 192);
    for (int64_t y = 0; y < 192; ++y)
        for (int64_t c = 0; c < 32; ++c) {
            const uint8_t byte = bitmap[size_t(ScreenFile::offset(y, c))];
            for (int k = 0; k < 8; ++k)
                pixels[size_t(y * 256 + c * 8 + k)] = (byte >> (7 - k)) & 1;
        }
    return pixels;
}

LargeBytes linearBitmapPixels(std::span<const uint8_t> bitmap)
{
    LargeBytes pixels(bitmap.size() * 8);
    for (size_t i = 0; i < bitmap.size(); ++i)
        for (int k = 0; k < 8; ++k)
            pixels[i * 8 + size_t(k)] = (bitmap[i] >> (7 - k)) & 1;
    return pixels;
}

} // namespace pixmoor::PixmoorPNG
