#pragma once

// The document PNG reader's parts, shared by its source files:
//   PixmoorPNGPayload.cpp  the private data: asset table, its bounded inflate, mode data
//   PixmoorPNGRows.cpp     the image data: rows unfiltered and laid into frames
//   PixmoorPNGFrames.cpp   the document built from both, with the checks of one against the other
//   PixmoorPNGReader.cpp   the reader's driving code: the chunks read front to back from a stream
#include "formats/png/PixmoorPNG.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pixmoor::PixmoorPNG::reading {

using Failure = std::unexpected<DecodingError>;

inline Failure damagedPrivateChunk()
{
    return Failure(DecodingError::damagedChunk(privateChunkType));
}

inline uint64_t saturatedSum(uint64_t a, uint64_t b)
{
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

inline uint64_t saturatedProduct(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// The bytes as text, each ill-formed UTF-8 byte replaced by U+FFFD.
std::string lossyUTF8(std::span<const uint8_t> bytes);

// Reads the private payload front to back; each take consumes.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes)
        : m_rest(bytes)
    {
    }
    uint64_t left() const { return m_rest.size(); }
    bool has(uint64_t count) const { return count <= m_rest.size(); }
    uint8_t peek() const { return m_rest.front(); }
    // The caller has checked has(count).
    std::span<const uint8_t> take(uint64_t count)
    {
        auto taken = m_rest.first(size_t(count));
        m_rest = m_rest.subspan(size_t(count));
        return taken;
    }
    uint8_t byte() { return take(1)[0]; }
    uint32_t uint32() { return readUInt32(take(4).data()); }
    std::span<const uint8_t> rest() const { return m_rest; }

private:
    std::span<const uint8_t> m_rest;
};

// The image header's fields, checked (IHDR).
struct ImageHeader {
    int64_t width = 0;
    int64_t height = 0;
    int depth = 0;
};

// IHDR's body (`length` its real length, `body` at most its first 13 bytes):
// missingChunk, unsupportedFormat or interlaced where it is not one of ours.
std::expected<ImageHeader, DecodingError> imageHeader(uint32_t length, std::span<const uint8_t> body);

// Gives the next piece of a zlib stream, or an empty span once there is no more.
using Pieces = std::function<std::span<const uint8_t>()>;

// What the reader knows once the headers and the private data are read: the
// layouts checked against the header and the limit, the payload inflated (the
// cursor stands after the asset table).
struct Prepared {
    ImageHeader header;
    uint8_t format = 0;
    TargetMode mode;
    InflatedBytes payload;
    Cursor cursor { {} };
    std::vector<AssetLayout> layouts;
    uint64_t declared = 0;
};

// The private data's checks, in their order, given the checked header, the
// private chunk's format number and mode code, and its zlib stream.
// `compressedSize`: the stream's length, for the payload buffer's first size.
std::expected<Prepared, DecodingError> preparePrivate(const ImageHeader& header, uint8_t format, uint8_t code,
    const Pieces& payload, uint64_t compressedSize, uint64_t documentLimit);

// Where a frame's pixels sit in the sheet.
struct FrameRecord {
    size_t asset;
    size_t frame;
    int64_t left;
    int64_t top;
    int64_t width;
    int64_t height;
};

// The sheet's frames, filled row by row as the image data inflates, without
// the whole sheet ever being held. Within a band, a frame whose indices so far
// equal an earlier frame's shares that frame's buffer, and gets a buffer of its
// own only at the first row where it differs; so an animation of blank or
// repeated frames costs one frame of memory, and its repeats cost a comparison
// instead of a copy. That buffer takes the rows they had in common as the
// reserve budget allows; past it, it holds the frame's rows from there on and
// the rows in common stay the earlier frame's until settle(), once every row
// has arrived, so that image data of a small file damaged after a few
// differing rows costs those rows, never copies of what the frames share. A
// band's frames are recorded when its first row arrives, so their number
// follows the data.
class SheetFrames {
public:
    // `reserveBudget`: how many bytes the frame buffers may reserve ahead of
    // the data that fills them (address space, not memory, until written),
    // and take of the rows that a frame had in common with another before it
    // left it.
    // `extent`: which frames are kept (every frame, the first band's, or the
    // first band's first frame).
    SheetFrames(const std::vector<AssetLayout>& layouts, int64_t sheetWidth, uint64_t reserveBudget, Extent extent);

    // One sheet row, one index per pixel. False past the last band kept.
    bool addRow(std::span<const uint8_t> row);

    // Whether every row of the frames kept has arrived.
    bool complete() const { return m_band == m_bands; }
    // False when an index right of a band's last frame is not 0.
    bool paddingIsBlank() const { return m_paddingBlank; }
    const std::vector<FrameRecord>& records() const { return m_records; }
    // Gives each frame that left an earlier one the rows they had in common,
    // once the rows kept have all arrived.
    void settle();
    // A record's indices, row-major, once settled; equal frames of a band
    // share one buffer.
    const SharedBytes& indices(size_t record) const { return m_indices[record]; }
    // The largest index of a record's frame.
    uint8_t highest(size_t record) const { return m_highest[record]; }

private:
    void startBand();
    void finishBand();
    void reserveFrame(LargeBytes& buffer, const AssetLayout& layout, int64_t fromRow);
    // Where row `row` of the band's root frame `root` is held, and the row
    // before which that buffer goes on holding the same frame's rows (at
    // most `limit`).
    std::pair<const uint8_t*, int64_t> heldRows(size_t root, int64_t row, int64_t limit) const;
    // Whether two root frames of the band have the same first `rows` rows.
    bool sameRows(size_t a, size_t b, int64_t rows) const;

    // A frame that left an earlier one: the rows above `from` are that
    // frame's, the rest are in `own`.
    struct Unsettled {
        size_t record;
        size_t above; // the record whose rows it had in common
        size_t commonBytes;
        LargeBytes own;
    };

    const std::vector<AssetLayout>& m_layouts;
    int64_t m_width;
    uint64_t m_reserveBudget;
    size_t m_bands; // bands kept, from the top
    bool m_firstFrameOnly;
    size_t m_band = 0;
    int64_t m_top = 0; // first sheet row of the band
    int64_t m_row = 0; // rows of the band seen so far
    std::vector<size_t> m_root; // per frame of the band: the frame whose buffer holds its indices
    std::vector<LargeBytes> m_buffers; // per frame of the band; filled for roots only, from m_from on
    std::vector<int64_t> m_from; // per root of the band: the first row its own buffer holds
    std::vector<size_t> m_parent; // per root of the band that left another: that root
    std::vector<uint8_t> m_bandHighest; // per frame of the band
    std::vector<uint8_t> m_rowHighest; // per frame of the band, in the current row
    std::vector<FrameRecord> m_records;
    std::vector<SharedBytes> m_indices;
    std::vector<size_t> m_sharedWith; // per record: the record whose buffer it shares (itself for its own)
    std::vector<Unsettled> m_unsettled;
    std::vector<uint8_t> m_highest;
    bool m_paddingBlank = true;
};

// Takes the inflated image data a piece at a time (space() and filled() as an
// InflateSink wants them), unfilters it row by row and hands each row to `row`
// as one index per pixel. Holds a bounded batch of rows and the row above, and
// grows its batch with the bytes that arrive, so that a header claiming
// enormous rows costs nothing until data fills them.
class RowReader {
public:
    RowReader(int64_t width, int64_t height, int bitDepth, std::function<bool(std::span<const uint8_t>)> row);

    // False for a size or depth no rows can have.
    bool valid() const { return m_valid; }
    std::span<uint8_t> space();
    bool filled(size_t count);
    // Every row arrived and was taken, and no byte past them.
    bool complete() const { return m_rows == m_height && m_filled == 0; }

private:
    bool m_valid = false;
    int64_t m_width;
    int64_t m_height;
    int m_depth;
    size_t m_rowBytes = 0;
    size_t m_stride = 0;
    size_t m_batchBytes = 0;
    std::function<bool(std::span<const uint8_t>)> m_row;
    std::vector<uint8_t> m_batch;
    size_t m_filled = 0;
    std::vector<uint8_t> m_above;
    std::vector<uint8_t> m_unpacked;
    int64_t m_rows = 0;
};

inline void showFrame(PixelDocument& document, const FrameRecord& record)
{
    document.selectAsset(int64_t(record.asset));
    document.selectFrame(int64_t(record.frame));
}

// The rows of an image stream as RowReader gives them, the stream inflated on
// the calling thread (by `inflate`, into the sink it is given) while a worker
// unfilters the rows and hands them to `row`, a bounded ring of batches between
// them. Each batch is unfiltered by whichever thread comes for it first: the
// calling thread, rather than wait for a worker that is late, busy or
// descheduled, takes the next batch itself. True when the stream ended with
// every row taken and no byte past them; what `row` or `inflate` throws is
// thrown here, on the calling thread. Rows of 2 MiB or more, and a ring for
// which no memory is left, are refused here (false) before `inflate` is
// called: such rows are read on one thread.
bool overlappedRows(const std::function<bool(const InflateSink&)>& inflate, int64_t width, int64_t height,
    int bitDepth, const std::function<bool(std::span<const uint8_t>)>& row);

// The small chunks the document takes something from: the first of each type,
// their real length and at most their first bytes that matter.
struct SmallChunk {
    uint32_t length = 0;
    std::vector<uint8_t> head;
};
struct SmallChunks {
    std::optional<SmallChunk> plte, trns, phys;
};
// How many leading bytes of a chunk of `type` the document uses (0: none).
size_t usedBytes(std::string_view type);

// The document from what was read: the sheet's frames, the rest of the
// private data after the asset table, and the small chunks; every check of
// one against the other, in order.
std::expected<Decoded, DecodingError> buildDocument(
    Prepared& prepared, const SheetFrames& sheet, const SmallChunks& chunks, Extent extent);

// The mode data after the asset table, read into the document's kept frames.
std::expected<void, DecodingError> readModeData(Cursor& cursor, PixelDocument& document,
    const std::vector<AssetLayout>& layouts, const std::vector<FrameRecord>& records);

} // namespace pixmoor::PixmoorPNG::reading
