// The document PNG reader: chunk list, header checks, the private payload and
// the sheet, checked against each other in a fixed order; the first failed
// check names the error.
//
// Every size read from the file is outside input. Sums and products are done
// in 64 bits with overflow checks, and nothing is allocated for a size the file
// merely announces: both zlib streams are inflated with a hard output cap into
// buffers that grow with the bytes actually produced, and frames are only built
// once the image data has been inflated to exactly the size the header implies
// (every frame is at least one pixel of that data).
#include "formats/PixmoorPNG.hpp"

#include "document/Json.hpp"
#include "document/Prefaulter.hpp"
#include "formats/Inflate.hpp"
#include "formats/PixmoorPNGChunks.hpp"
#include "formats/PixmoorPalette.hpp"
#include "formats/ScreenFile.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace pixmoor::PixmoorPNG {

namespace {

using Failure = std::unexpected<DecodingError>;

Failure damagedPrivateChunk()
{
    return Failure(DecodingError::damagedChunk(privateChunkType));
}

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

// The length of the well-formed UTF-8 sequence at `at` (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
size_t utf8SequenceLength(std::span<const uint8_t> bytes, size_t at)
{
    const uint8_t lead = bytes[at];
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() - at < length)
        return 0;
    if (bytes[at + 1] < low || bytes[at + 1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (bytes[at + i] < 0x80 || bytes[at + i] > 0xBF)
            return 0;
    return length;
}

bool isValidUTF8(std::span<const uint8_t> bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = utf8SequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// The bytes as text, each ill-formed byte replaced by U+FFFD.
std::string lossyUTF8(std::span<const uint8_t> bytes)
{
    std::string text;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = utf8SequenceLength(bytes, at);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            ++at;
        } else {
            text.append(reinterpret_cast<const char*>(bytes.data() + at), length);
            at += length;
        }
    }
    return text;
}

const Chunk* firstChunk(const std::vector<Chunk>& list, std::string_view type)
{
    for (const Chunk& chunk : list)
        if (chunk.type == type)
            return &chunk;
    return nullptr;
}

// One entry of a format 4 asset table.
std::expected<AssetLayout, DecodingError> assetLayout(Cursor& cursor)
{
    if (!cursor.has(4))
        return damagedPrivateChunk();
    const uint64_t nameLength = readUInt32(cursor.rest().data());
    if (!cursor.has(nameLength + 25)) // cannot overflow: nameLength < 2^32
        return damagedPrivateChunk();
    cursor.take(4);
    const auto name = cursor.take(nameLength);
    if (name.empty() || !isValidUTF8(name))
        return damagedPrivateChunk();
    AssetLayout layout;
    layout.name = std::string(reinterpret_cast<const char*>(name.data()), name.size());
    layout.width = cursor.uint32();
    layout.height = cursor.uint32();
    layout.frames = cursor.uint32();
    layout.delay.numerator = cursor.uint32();
    layout.delay.denominator = cursor.uint32();
    const auto loop = loop_mode::fromRawValue(cursor.byte());
    if (layout.frames == 0 || layout.delay.numerator == 0 || layout.delay.denominator == 0 || !loop)
        return damagedPrivateChunk();
    layout.loop = *loop;
    return layout;
}

std::expected<std::vector<AssetLayout>, DecodingError> assetLayouts(
    Cursor& cursor, uint8_t format, int64_t width, int64_t height)
{
    if (format <= 2)
        return std::vector<AssetLayout> { AssetLayout {
            std::nullopt, width, height, 1, FrameDelay::standard(), LoopMode::loop } };
    if (format == 3) {
        if (!cursor.has(13))
            return damagedPrivateChunk();
        const auto table = cursor.rest();
        const int64_t frames = readUInt32(table.data());
        const FrameDelay delay { readUInt32(table.data() + 4), readUInt32(table.data() + 8) };
        const auto loop = loop_mode::fromRawValue(table[12]);
        if (!loop || frames < 2 || delay.numerator == 0 || delay.denominator == 0)
            return damagedPrivateChunk();
        if (width % frames != 0)
            return Failure(DecodingError::modeMismatch());
        cursor.take(13);
        return std::vector<AssetLayout> { AssetLayout { std::nullopt, width / frames, height, frames, delay, *loop } };
    }
    if (!cursor.has(4))
        return damagedPrivateChunk();
    const uint32_t count = cursor.uint32();
    if (count == 0)
        return damagedPrivateChunk();
    // No reserve for the announced count: every entry has to be present in the
    // payload (26 bytes at least), so the list grows with the data.
    std::vector<AssetLayout> layouts;
    for (uint32_t i = 0; i < count; ++i) {
        auto layout = assetLayout(cursor);
        if (!layout)
            return Failure(layout.error());
        layouts.push_back(std::move(*layout));
    }
    return layouts;
}

// "Asset N" for the smallest unused N, as PixelDocument::unusedAssetName()
// gives it, kept incrementally: a file may hold many assets, and asking the
// document each time would cost quadratic time in their number. While a
// document is being read, names are only ever added, so the answer never
// decreases.
class AssetNames {
public:
    void take(const std::string& name)
    {
        constexpr std::string_view prefix = "Asset ";
        if (!name.starts_with(prefix) || name.size() > prefix.size() + 18)
            return;
        const std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits[0] == '0'
            || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
            return;
        m_taken.insert(std::stoll(digits));
    }
    std::string unused()
    {
        while (m_taken.contains(m_next))
            ++m_next;
        return "Asset " + std::to_string(m_next);
    }

private:
    std::set<int64_t> m_taken;
    int64_t m_next = 1;
};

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
// own (starting with the rows they had in common) only at the first row where
// it differs; so an animation of blank or repeated frames costs one frame of
// memory, and its repeats cost a comparison instead of a copy. A band's frames
// are recorded when its first row arrives, so their number follows the data.
class SheetFrames {
public:
    // `reserveBudget`: how many bytes the frame buffers may reserve ahead of
    // the data that fills them (address space, not memory, until written).
    // `extent`: which frames are kept (every frame, the first band's, or the
    // first band's first frame).
    SheetFrames(const std::vector<AssetLayout>& layouts, int64_t sheetWidth, uint64_t reserveBudget, Extent extent)
        : m_layouts(layouts)
        , m_width(sheetWidth)
        , m_reserveBudget(reserveBudget)
        , m_bands(extent == Extent::document ? layouts.size() : 1)
        , m_firstFrameOnly(extent == Extent::firstFrame)
    {
    }

    // One sheet row, one index per pixel. False past the last band kept.
    bool addRow(std::span<const uint8_t> row)
    {
        if (m_band == m_bands || int64_t(row.size()) != m_width)
            return false;
        if (m_row == 0)
            startBand();
        const AssetLayout& layout = m_layouts[m_band];
        const size_t w = size_t(layout.width);
        const size_t done = size_t(m_row) * w; // bytes of each frame before this row
        for (size_t f = 0; f < m_root.size(); ++f) {
            const uint8_t* segment = row.data() + f * w;
            size_t& root = m_root[f];
            if (root == f) {
                m_buffers[f].insert(m_buffers[f].end(), segment, segment + w);
                continue;
            }
            const uint8_t* common = m_buffers[root].data();
            if (std::memcmp(segment, common + done, w) == 0)
                continue;
            // Frame 0 is always its own root, so f > 0 here. The frame before
            // may have left the same root earlier in the same way.
            const size_t before = m_root[f - 1];
            if (before != root) {
                const uint8_t* other = m_buffers[before].data();
                if ((done == 0 || std::memcmp(other, common, done) == 0)
                    && std::memcmp(other + done, segment, w) == 0) {
                    root = before;
                    continue;
                }
            }
            LargeBytes& own = m_buffers[f];
            reserveFrame(own, layout);
            own.insert(own.end(), common, common + done);
            own.insert(own.end(), segment, segment + w);
            root = f;
        }
        // Right of the band's frames (when all of them are kept).
        const auto padding = row.subspan(m_root.size() * w);
        if (m_root.size() == size_t(layout.frames) && m_paddingBlank
            && std::ranges::any_of(padding, [](uint8_t index) { return index != 0; }))
            m_paddingBlank = false;
        if (++m_row == layout.height)
            finishBand();
        else
            m_prefaulter.reach(uint64_t(m_row) * w);
        return true;
    }

    // Whether every row of the frames kept has arrived.
    bool complete() const { return m_band == m_bands; }
    // False when an index right of a band's last frame is not 0.
    bool paddingIsBlank() const { return m_paddingBlank; }
    const std::vector<FrameRecord>& records() const { return m_records; }
    // A record's indices, row-major; equal frames of a band share one buffer.
    const SharedBytes& indices(size_t record) const { return m_indices[record]; }

private:
    void startBand()
    {
        const AssetLayout& layout = m_layouts[m_band];
        const size_t frames = m_firstFrameOnly ? 1 : size_t(layout.frames);
        for (size_t f = 0; f < frames; ++f)
            m_records.push_back({ m_band, f, int64_t(f) * layout.width, m_top, layout.width, layout.height });
        m_root.assign(frames, 0);
        m_buffers.clear();
        m_buffers.resize(frames);
        reserveFrame(m_buffers[0], layout);
    }

    void finishBand()
    {
        m_prefaulter.stop();
        const size_t first = m_indices.size();
        for (size_t f = 0; f < m_root.size(); ++f)
            m_indices.push_back(m_root[f] == f ? SharedBytes(std::move(m_buffers[f])) : m_indices[first + m_root[f]]);
        m_buffers.clear();
        m_root.clear();
        m_top += m_layouts[m_band].height;
        ++m_band;
        m_row = 0;
    }

    // Frame buffers are large-buffer memory (huge pages for big frames), handed
    // to the frames without a copy.
    void reserveFrame(LargeBytes& buffer, const AssetLayout& layout)
    {
        const uint64_t frame = uint64_t(layout.width * layout.height);
        const uint64_t ahead = std::min(frame, m_reserveBudget);
        buffer.reserve(size_t(ahead));
        m_reserveBudget -= ahead;
        // A buffer that holds the whole frame is never moved while it fills.
        if (ahead == frame)
            m_prefaulter.add(buffer.data(), buffer.capacity());
    }

    const std::vector<AssetLayout>& m_layouts;
    int64_t m_width;
    uint64_t m_reserveBudget;
    size_t m_bands; // bands kept, from the top
    bool m_firstFrameOnly;
    size_t m_band = 0;
    int64_t m_top = 0; // first sheet row of the band
    int64_t m_row = 0; // rows of the band seen so far
    std::vector<size_t> m_root; // per frame of the band: the frame whose buffer holds its indices
    std::vector<LargeBytes> m_buffers; // per frame of the band; filled for roots only
    std::vector<FrameRecord> m_records;
    std::vector<SharedBytes> m_indices;
    bool m_paddingBlank = true;
    // Faults in the band's frame buffers ahead of the rows; last, so that it
    // stops before any buffer is freed.
    Prefaulter m_prefaulter;
};

// The largest byte, read without an early exit so that the loop vectorises
// (a frame's indices are checked in full on every read).
uint8_t highestIndex(std::span<const uint8_t> indices)
{
    uint8_t highest = 0;
    for (const uint8_t index : indices)
        highest = std::max(highest, index);
    return highest;
}

// highestIndex() of every record's indices (of each buffer once, however many
// records share it), a large sheet's on a few threads: every index of every
// frame is read once.
std::vector<uint8_t> highestIndices(const SheetFrames& sheet)
{
    const size_t count = sheet.records().size();
    std::vector<uint8_t> highest(count, 0);
    std::vector<size_t> owners; // the first record of each buffer
    uint64_t total = 0;
    for (size_t r = 0; r < count; ++r)
        if (r == 0 || !sheet.indices(r).sharesStorageWith(sheet.indices(r - 1))) {
            owners.push_back(r);
            total += sheet.indices(r).size();
        }
    constexpr uint64_t threadedBytes = uint64_t(64) << 20;
    const unsigned threads = total < threadedBytes ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::atomic<size_t> next = 0;
    auto work = [&] {
        for (size_t o; (o = next.fetch_add(1)) < owners.size();)
            highest[owners[o]] = highestIndex(sheet.indices(owners[o]));
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (unsigned t = 1; t < threads; ++t)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer helpers: this thread does the rest.
        }
        work();
    }
    // Records that share the buffer before them share its answer.
    for (size_t r = 1; r < count; ++r)
        if (sheet.indices(r).sharesStorageWith(sheet.indices(r - 1)))
            highest[r] = highest[r - 1];
    return highest;
}

void showFrame(PixelDocument& document, const FrameRecord& record)
{
    document.selectAsset(int64_t(record.asset));
    document.selectFrame(int64_t(record.frame));
}

// Calls `frame` for every frame of every asset in file order, with the
// frame's record where the frame is kept (records are the first frames in
// that order) and null where it is not; stops at the first failure.
template <class Visit>
std::expected<void, DecodingError> forEachFrame(
    const std::vector<AssetLayout>& layouts, const std::vector<FrameRecord>& records, Visit&& frame)
{
    size_t index = 0;
    for (const AssetLayout& layout : layouts)
        for (int64_t f = 0; f < layout.frames; ++f, ++index)
            if (auto done = frame(layout, index < records.size() ? &records[index] : nullptr); !done)
                return done;
    return {};
}

// Step: the mode data that follows the asset table. Frames that are not kept
// have their bytes skipped.
std::expected<void, DecodingError> readModeData(Cursor& cursor, PixelDocument& document,
    const std::vector<AssetLayout>& layouts, const std::vector<FrameRecord>& records)
{
    const TargetMode mode = document.mode();
    switch (mode) {
    case TargetMode::timexHiRes: {
        if (!cursor.has(1) || cursor.peek() > 7)
            return damagedPrivateChunk();
        document.setHiResInk(cursor.byte());
        return {};
    }
    case TargetMode::sprites8:
        if (!cursor.has(1))
            return damagedPrivateChunk();
        document.setTransparentValue(cursor.byte());
        return {};
    case TargetMode::loRes16:
        if (!cursor.has(1) || cursor.peek() > 15)
            return damagedPrivateChunk();
        document.setLoResOffset(cursor.byte());
        return {};
    case TargetMode::sprites4:
    case TargetMode::tiles4: {
        if (!cursor.has(1))
            return damagedPrivateChunk();
        const uint8_t value = cursor.byte();
        document.setTransparentValue(value);
        if (document.transparentValue != value)
            return damagedPrivateChunk();
        // Cells that repeat the previous frame's share its buffer.
        std::span<const uint8_t> lastBytes;
        SharedBytes lastCells;
        auto frameCells
            = [&](const AssetLayout& layout, const FrameRecord* record) -> std::expected<void, DecodingError> {
            const uint64_t cells = uint64_t(CanvasFormat(mode, layout.width, layout.height, true).cellCount());
            if (!cursor.has(cells))
                return damagedPrivateChunk();
            const auto bytes = cursor.take(cells);
            if (!record)
                return {};
            showFrame(document, *record);
            if (!std::ranges::equal(bytes, lastBytes)) {
                if (std::ranges::any_of(bytes, [](uint8_t b) { return b > 15; }))
                    return damagedPrivateChunk();
                lastBytes = bytes;
                lastCells = SharedBytes(bytes);
            }
            document.setAttributes(lastCells);
            return {};
        };
        if (auto read = forEachFrame(layouts, records, frameCells); !read)
            return read;
        if (mode == TargetMode::tiles4 && cursor.has(1)
            && std::ranges::find(legacyTileMarkers, cursor.peek()) != std::end(legacyTileMarkers)) {
            // An older tile section: the marker, then marker × 64 bytes.
            const uint64_t length = 1 + uint64_t(cursor.peek()) * 64;
            if (!cursor.has(length))
                return damagedPrivateChunk();
            cursor.take(length);
        }
        return {};
    }
    case TargetMode::spectrum:
    case TargetMode::timexHiColour: {
        // A frame whose bytes repeat the previous frame of its asset shares
        // that frame's buffers.
        std::span<const uint8_t> lastBytes;
        const FrameRecord* last = nullptr;
        Frame lastFrame;
        auto frameData
            = [&](const AssetLayout& layout, const FrameRecord* record) -> std::expected<void, DecodingError> {
            const bool screen = mode == TargetMode::spectrum && layout.width == 256 && layout.height == 192;
            const uint64_t bitmap
                = screen ? uint64_t(ScreenFile::bitmapSize) : uint64_t(layout.height * (layout.width / 8));
            const uint64_t cells = uint64_t(CanvasFormat(mode, layout.width, layout.height, true).cellCount());
            if (!cursor.has(bitmap + cells))
                return damagedPrivateChunk();
            const auto bytes = cursor.take(bitmap + cells);
            if (!record)
                return {};
            showFrame(document, *record);
            if (!last || last->asset != record->asset || !std::ranges::equal(bytes, lastBytes)) {
                const auto bits = bytes.first(size_t(bitmap));
                lastFrame.pixels = screen ? screenBitmapPixels(bits) : linearBitmapPixels(bits);
                lastFrame.attributes = SharedBytes(bytes.subspan(size_t(bitmap)));
                lastBytes = bytes;
                last = record;
            }
            document.frame() = lastFrame;
            return {};
        };
        return forEachFrame(layouts, records, frameData);
    }
    default: return {};
    }
}

// Steps for the attribute modes: the ULA+ palette, the bit depth, and the
// sheet compared with the colours the bitmap and attributes give.
std::expected<void, DecodingError> checkAttributeFrames(
    PixelDocument& document, const std::optional<PixmoorPalette>& palette, int depth, const SheetFrames& sheet)
{
    if (palette) {
        if (palette->colours.size() != 64)
            return damagedPrivateChunk();
        document.setULAPlus(PixmoorPalette::nextColours(palette->fitted(PixmoorPalette::Bits::rgb333())));
    }
    if (depth != (document.ulaPlus ? 8 : 4))
        return Failure(DecodingError::modeMismatch());
    // A frame that shares its buffers, and its sheet indices, with the frame
    // checked before it needs no check of its own.
    Frame checked;
    SharedBytes checkedIndices;
    const auto& records = sheet.records();
    for (size_t r = 0; r < records.size(); ++r) {
        showFrame(document, records[r]);
        const Frame& frame = document.frame();
        const SharedBytes& indices = sheet.indices(r);
        if (r > 0 && records[r].asset == records[r - 1].asset && frame.pixels.sharesStorageWith(checked.pixels)
            && frame.attributes.sharesStorageWith(checked.attributes) && indices.sharesStorageWith(checkedIndices))
            continue;
        if (document.colourIndices() != indices)
            return Failure(DecodingError::pixelMismatch());
        checked = frame;
        checkedIndices = indices;
    }
    return {};
}

std::expected<void, DecodingError> readHiResFrames(PixelDocument& document, const SheetFrames& sheet)
{
    SharedBytes checked;
    for (size_t r = 0; r < sheet.records().size(); ++r) {
        const SharedBytes& pixels = sheet.indices(r);
        if (!pixels.sharesStorageWith(checked)) {
            if (std::ranges::any_of(pixels, [](uint8_t index) { return index > 1; }))
                return Failure(DecodingError::pixelMismatch());
            checked = pixels;
        }
        showFrame(document, sheet.records()[r]);
        document.setPixels(pixels);
    }
    return {};
}

// Steps for the modes with an editable palette: the palette (from the payload,
// or from PLTE in the oldest formats), the indices taken as pixels, tRNS.
std::expected<void, DecodingError> readIndexedFrames(PixelDocument& document,
    const std::optional<PixmoorPalette>& palette, const std::vector<Chunk>& list, const SheetFrames& sheet)
{
    const TargetMode mode = document.mode();
    const size_t count = document.palette.size();
    if (palette) {
        if (!document.setPalette(*palette))
            return damagedPrivateChunk();
    } else {
        const Chunk* plte = firstChunk(list, "PLTE");
        if (!plte || plte->body.size() < 3 * count)
            return Failure(DecodingError::missingChunk("PLTE"));
        for (size_t l = 0; l < count; ++l) {
            const uint8_t* rgb = plte->body.data() + 3 * l;
            document.setPaletteColour(NextColour(rgb[0] >> 5, rgb[1] >> 5, rgb[2] >> 5), uint8_t(l));
        }
    }

    // Frames that share their indices (and, where the bank comes from the
    // cells, their cells) with the frame before take its pixels unchecked.
    const bool banksFromCells = mode == TargetMode::sprites4 || mode == TargetMode::tiles4;
    SharedBytes lastIndices, lastCells, lastPixels;
    const auto& records = sheet.records();
    const std::vector<uint8_t> highest = highestIndices(sheet);
    for (size_t r = 0; r < records.size(); ++r) {
        const FrameRecord& record = records[r];
        showFrame(document, record);
        const SharedBytes& indices = sheet.indices(r);
        if (r > 0 && record.asset == records[r - 1].asset && indices.sharesStorageWith(lastIndices)
            && (!banksFromCells || document.attributes().sharesStorageWith(lastCells))) {
            document.setPixels(lastPixels);
            continue;
        }
        if (highest[r] >= count)
            return Failure(DecodingError::pixelMismatch());
        SharedBytes pixels = indices;
        if (mode.storesNibbles()) {
            LargeBytes low(indices.begin(), indices.end());
            for (int64_t y = 0; y < record.height; ++y)
                for (int64_t x = 0; x < record.width; ++x) {
                    uint8_t& index = low[size_t(y * record.width + x)];
                    if ((index >> 4) != document.cellPaletteOffset(x, y))
                        return Failure(DecodingError::pixelMismatch());
                    index &= 15;
                }
            pixels = SharedBytes(std::move(low));
        }
        document.setPixels(pixels);
        lastIndices = indices;
        lastCells = document.attributes();
        lastPixels = std::move(pixels);
    }

    if (mode != TargetMode::sprites4 && mode != TargetMode::sprites8 && mode != TargetMode::tiles4) {
        if (const Chunk* trns = firstChunk(list, "tRNS")) {
            // Only the first 256 entries can name a palette index.
            const auto entries = trns->body.first(std::min<size_t>(trns->body.size(), 256));
            if (auto zero = std::ranges::find(entries, uint8_t(0)); zero != entries.end())
                document.setTransparentIndex(uint8_t(zero - entries.begin()));
        }
    }
    return {};
}

} // namespace

std::string DecodingError::description() const
{
    switch (kind) {
    case Kind::damagedChunk: return "The file's " + chunk + " chunk is damaged.";
    case Kind::missingChunk: return "The file has no " + chunk + " chunk.";
    case Kind::newerVersion: return "The file was saved by a newer Pixmoor (format " + std::to_string(format) + ").";
    case Kind::notPNG: return "The file is not a PNG.";
    case Kind::unsupportedFormat: return "The image is not a Pixmoor indexed-colour image.";
    case Kind::interlaced: return "Interlaced PNG files are not supported.";
    case Kind::noPixmoorData: return "The file was not saved by Pixmoor.";
    case Kind::modeMismatch: return "The file's Pixmoor data does not match its image size.";
    case Kind::pixelMismatch: return "The file's image was changed outside Pixmoor.";
    case Kind::tooLarge:
        return "The document holds more than " + sizeText(limit) + " of frames, more than Pixmoor opens.";
    }
    return {};
}

std::string description(const DecodingError& error)
{
    return error.description();
}

std::string countText(uint64_t count)
{
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[at]);
    }
    return grouped;
}

std::string sizeText(uint64_t bytes)
{
    constexpr std::pair<uint64_t, const char*> units[] = { { 1ull << 30, " GiB" }, { 1ull << 20, " MiB" },
        { 1ull << 10, " KiB" } };
    for (const auto& [unit, name] : units)
        if (bytes >= unit && bytes % unit == 0)
            return countText(bytes / unit) + name;
    return countText(bytes) + (bytes == 1 ? " byte" : " bytes");
}

uint64_t payloadLimit(std::optional<TargetMode> mode, uint64_t width, uint64_t height, uint64_t documentLimit)
{
    // The frames' pixels, and so their number and the assets' (each at least
    // one pixel), are at most the sheet's and at most what the limit counts.
    uint64_t pixels = 0;
    if (__builtin_mul_overflow(width, height, &pixels))
        pixels = UINT64_MAX;
    pixels = std::min(pixels, documentLimit);
    const uint64_t assets = std::min(height, pixels);
    uint64_t modeData = 0;
    if (!mode || mode->usesAttributes())
        modeData = pixels / 4; // spectrum: 9/64 a pixel; timexHiColour: 1/4
    else if (*mode == TargetMode::sprites4 || *mode == TargetMode::tiles4)
        modeData = 1 + pixels / 64 + 1 + uint64_t(legacyTileMarkers[1]) * 64;
    else
        modeData = 1;
    // A format 4 table: the count, then 25 bytes and the name for each asset.
    const uint64_t table = 4 + (assets > UINT64_MAX / 25 ? UINT64_MAX : assets * 25);
    uint64_t limit = basePayloadLimit;
    if (__builtin_add_overflow(limit, table, &limit) || __builtin_add_overflow(limit, modeData, &limit))
        return UINT64_MAX;
    return limit;
}

std::expected<std::vector<Chunk>, DecodingError> chunks(std::span<const uint8_t> bytes)
{
    if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin()))
        return Failure(DecodingError::notPNG());
    std::vector<Chunk> list;
    size_t p = signature.size();
    while (true) {
        if (bytes.size() - p < 12)
            return Failure(DecodingError::missingChunk("IEND"));
        const uint64_t length = readUInt32(bytes.data() + p);
        if (bytes.size() - p - 12 < length)
            return Failure(DecodingError::damagedChunk("final"));
        const auto typeBytes = bytes.subspan(p + 4, 4);
        const auto body = bytes.subspan(p + 8, size_t(length));
        std::string type = lossyUTF8(typeBytes);
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // Fuzz builds skip the comparison: a mutated chunk would almost never
        // carry a matching checksum, and the fuzzer would not get past here.
        if (chunkCRC(typeBytes, body) != readUInt32(bytes.data() + p + 8 + length))
            return Failure(DecodingError::damagedChunk(type));
#endif
        if (type == "IEND")
            return list;
        list.push_back({ std::move(type), body });
        p += 12 + size_t(length);
    }
}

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

} // namespace

namespace {

// Sheets whose raw rows come to at least this many bytes are inflated on a
// thread of their own while the caller's thread unfilters and takes the rows.
constexpr uint64_t pipelinedRowBytes = uint64_t(4) << 20;
// Rows travel between the two threads in batches of about this many bytes
// (whole rows, at least one), a few batches in flight.
constexpr uint64_t batchBytes = uint64_t(4) << 20;
constexpr size_t batchesInFlight = 4;
// Longer rows are left to the single-threaded reader, whose row buffer grows
// with the bytes that arrive.
constexpr uint64_t longestPipelinedRow = uint64_t(16) << 20;

// sheetRows with the inflating on a helper thread: the same rows handed to
// `row` in the same order, and the same answer. Batches hold whole raw rows
// as inflated (filter byte first); the caller's thread unfilters them in
// place, so the row above is the one before in the batch or the last of the
// batch before, which stays in the ring until the next batch's first row is
// done.
// Runs the image stream into a sink (from pieces in memory, or as they arrive).
using StreamInflater = std::function<bool(const PixmoorPNG::InflateSink&)>;

// None when no thread could be started (nothing was read then).
std::optional<bool> pipelinedSheetRows(const StreamInflater& inflate, int64_t width, uint64_t height, int bitDepth,
    uint64_t rowBytes, const std::function<bool(std::span<const uint8_t>)>& row)
{
    const uint64_t stride = rowBytes + 1;
    const uint64_t total = stride * height;
    const uint64_t rowsPerBatch = std::max<uint64_t>(1, batchBytes / stride);
    const uint64_t batchSize = rowsPerBatch * stride;

    struct Batch {
        std::unique_ptr<uint8_t[]> bytes;
        uint64_t filled = 0;
    };
    std::array<Batch, batchesInFlight> ring;
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t published = 0; // batches handed to the caller's thread
    uint64_t released = 0; // batches it is done with
    bool finished = false; // the inflating thread is done
    bool inflatedWhole = false;
    bool abandoned = false; // the caller's thread stopped early

    auto inflateAll = [&] {
        uint64_t emitted = 0;
        Batch* current = nullptr;
        auto publish = [&] {
            std::lock_guard lock(mutex);
            ++published;
            current = nullptr;
            changed.notify_all();
        };
        const PixmoorPNG::InflateSink sink {
            [&]() -> std::span<uint8_t> {
                if (emitted == total)
                    return {}; // every row is here: a further byte fails the stream
                if (!current) {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return abandoned || published - released < batchesInFlight; });
                    if (abandoned)
                        return {};
                    current = &ring[published % batchesInFlight];
                    current->filled = 0;
                    if (!current->bytes) {
                        // Not zeroed: written before it is read.
                        current->bytes.reset(new (std::nothrow) uint8_t[batchSize]);
                        if (!current->bytes)
                            return {};
                    }
                }
                const uint64_t room = std::min(batchSize, total - (emitted - current->filled)) - current->filled;
                return { current->bytes.get() + current->filled, size_t(room) };
            },
            [&](size_t count) {
                current->filled += count;
                emitted += count;
                if (current->filled == batchSize || emitted == total)
                    publish();
                std::lock_guard lock(mutex);
                return !abandoned;
            },
        };
        const bool whole = inflate(sink);
        if (current)
            publish(); // a last batch cut short: its partial row fails the sheet
        std::lock_guard lock(mutex);
        inflatedWhole = whole;
        finished = true;
        changed.notify_all();
    };
    std::jthread inflating;
    try {
        inflating = std::jthread(inflateAll);
    } catch (const std::system_error&) {
        return std::nullopt;
    }

    auto abandon = [&] {
        std::lock_guard lock(mutex);
        abandoned = true;
        changed.notify_all();
        return false;
    };
    // However this thread leaves (a refused row, an exception from `row`),
    // the inflating thread is let go before it is joined.
    struct Release {
        decltype(abandon)& release;
        ~Release() { release(); }
    } release { abandon };

    std::vector<uint8_t> unpacked(bitDepth == 4 ? size_t(width) : 0);
    const uint8_t* above = nullptr;
    uint64_t rows = 0;
    bool partialRow = false;
    for (uint64_t taken = 0;; ++taken) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return published > taken || finished; });
            if (published == taken)
                break;
        }
        Batch& batch = ring[taken % batchesInFlight];
        const uint64_t complete = batch.filled / stride;
        partialRow = batch.filled % stride != 0;
        for (uint64_t r = 0; r < complete; ++r) {
            uint8_t* raw = batch.bytes.get() + r * stride;
            if (!unfilterRow(raw[0], raw + 1, above, size_t(rowBytes)))
                return abandon();
            std::span<const uint8_t> indices(raw + 1, size_t(width));
            if (bitDepth == 4) {
                unpackNibbles(raw + 1, unpacked);
                indices = unpacked;
            }
            if (!row(indices))
                return abandon();
            above = raw + 1;
            ++rows;
            if (r == 0 && taken > 0) {
                // The batch before is no longer needed as the row above.
                std::lock_guard lock(mutex);
                ++released;
                changed.notify_all();
            }
        }
        if (complete == 0 && taken > 0) {
            std::lock_guard lock(mutex);
            ++released;
            changed.notify_all();
        }
    }
    inflating.join();
    return inflatedWhole && rows == height && !partialRow;
}

} // namespace

namespace {

bool rowsOf(const StreamInflater& inflate, int64_t width, int64_t height, int bitDepth,
    const std::function<bool(std::span<const uint8_t>)>& row)
{
    if (width < 1 || height < 1 || (bitDepth != 4 && bitDepth != 8))
        return false;
    const uint64_t rowBytes = bitDepth == 8 ? uint64_t(width) : (uint64_t(width) + 1) / 2;
    if (rowBytes >= SIZE_MAX || uint64_t(width) >= SIZE_MAX)
        return false;
    const size_t stride = size_t(rowBytes) + 1;
    uint64_t rawBytes = 0;
    if (!__builtin_mul_overflow(uint64_t(stride), uint64_t(height), &rawBytes) && rawBytes >= pipelinedRowBytes
        && stride <= longestPipelinedRow && std::thread::hardware_concurrency() > 1)
        if (const auto whole = pipelinedSheetRows(inflate, width, uint64_t(height), bitDepth, rowBytes, row))
            return *whole;

    // Only two filtered rows are ever held: the one being inflated and the one
    // above it. The row being inflated grows with the bytes that arrive, so a
    // header that claims enormous rows costs nothing until data fills them.
    // Depth-4 rows are unpacked into one more buffer, made when a first row is
    // complete.
    std::vector<uint8_t> current, above, unpacked;
    size_t filled = 0;
    int64_t rows = 0;

    const PixmoorPNG::InflateSink sink {
        [&]() -> std::span<uint8_t> {
            if (rows == height)
                return {};
            if (filled == current.size())
                current.resize(std::min(stride, std::max<size_t>(4096, current.size() * 2)));
            return { current.data() + filled, current.size() - filled };
        },
        [&](size_t count) {
            filled += count;
            if (filled < stride)
                return true;
            uint8_t* reconstructed = current.data() + 1;
            if (!unfilterRow(current[0], reconstructed, rows > 0 ? above.data() + 1 : nullptr, size_t(rowBytes)))
                return false;
            std::span<const uint8_t> indices(reconstructed, size_t(width));
            if (bitDepth == 4) {
                unpacked.resize(size_t(width));
                unpackNibbles(reconstructed, unpacked);
                indices = unpacked;
            }
            if (!row(indices))
                return false;
            std::swap(current, above);
            filled = 0;
            ++rows;
            return true;
        },
    };
    return inflate(sink) && rows == height && filled == 0;
}

} // namespace

bool sheetRows(std::span<const std::span<const uint8_t>> pieces, int64_t width, int64_t height, int bitDepth,
    const std::function<bool(std::span<const uint8_t>)>& row)
{
    return rowsOf([&](const InflateSink& sink) { return inflateStream(pieces, sink); }, width, height, bitDepth, row);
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

uint64_t frameBytes(TargetMode mode, int64_t width, int64_t height)
{
    return uint64_t(width * height) + uint64_t(CanvasFormat(mode, width, height, false).cellCount()) + frameAllowance;
}

uint64_t documentBytes(const PixelDocument& document)
{
    uint64_t total = documentAllowance;
    for (const Asset& asset : document.assets)
        for (const Frame& frame : asset.frames)
            if (__builtin_add_overflow(total, frame.pixels.size() + frame.attributes.size() + frameAllowance, &total))
                return UINT64_MAX;
    return total;
}

namespace {

// Checks of the sheet the header declares, before the private data is
// inflated: its size must be one the writer can state, one a document of the
// mode can have (for the formats whose asset table cannot change it) and one a
// document within the limit can have (every band holds at least one pixel a row, and the widest
// band at least one row, so the document counts more than either side).
std::optional<DecodingError> refusedSheet(
    std::optional<TargetMode> mode, uint8_t format, int64_t width, int64_t height, uint64_t documentLimit)
{
    if (width < 1 || height < 1 || width > maxSheetSide || height > maxSheetSide)
        return DecodingError::modeMismatch();
    if (mode && format <= 2 && !CanvasFormat(*mode, width, height, true).isValid())
        return DecodingError::modeMismatch();
    if (mode && format == 3 && height > CanvasFormat::maxSize)
        return DecodingError::modeMismatch();
    if (uint64_t(std::max(width, height)) > documentLimit - std::min(documentLimit, documentAllowance))
        return DecodingError::tooLarge(documentLimit);
    return std::nullopt;
}

// What decode() reads before the image data: the chunks, the header, the
// private payload (the cursor stands after the asset table) and the layouts,
// all checked against each other and the limit.
struct Prepared {
    std::vector<Chunk> list;
    int64_t width = 0;
    int64_t height = 0;
    int depth = 0;
    uint8_t format = 0;
    TargetMode mode;
    InflatedBytes payload;
    Cursor cursor { {} };
    std::vector<AssetLayout> layouts;
    uint64_t declared = 0;
};

uint64_t saturatedSum(uint64_t a, uint64_t b)
{
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

uint64_t saturatedProduct(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// Follows the asset table at the front of the private payload while it
// inflates, with the checks the reader makes of it, so that inflating stops
// as soon as the table is refused or declares more than the limit, and once
// the table is whole, at what its frames can carry: a stream that inflates
// to a gigabyte of zeros is refused after a few bytes of them.
class TableScan {
public:
    enum class State : uint8_t { table, body, refused, overLimit };

    TableScan(uint8_t format, std::optional<TargetMode> mode, int64_t width, int64_t height, uint64_t limit,
        uint64_t cap)
        : m_format(format)
        , m_mode(mode)
        , m_width(width)
        , m_height(height)
        , m_limit(limit)
        , m_cap(cap)
    {
        if (!mode) {
            m_state = State::body; // refused after the table, whatever it holds
        } else if (format <= 2) {
            asset(width, height, 1);
            finish(0);
        }
    }

    State state() const { return m_state; }
    // The most bytes the payload may hold.
    uint64_t cap() const { return m_cap; }

    void scan(std::span<const uint8_t> bytes)
    {
        if (m_state != State::table)
            return;
        if (m_format == 3) {
            if (bytes.size() < 13)
                return;
            const uint64_t frames = readUInt32(bytes.data());
            if (frames < 2 || readUInt32(bytes.data() + 4) == 0 || readUInt32(bytes.data() + 8) == 0
                || !loop_mode::fromRawValue(bytes[12])) {
                m_state = State::refused;
                return;
            }
            if (uint64_t(m_width) % frames == 0)
                asset(int64_t(uint64_t(m_width) / frames), m_height, frames);
            else
                m_exact = false;
            finish(13);
            return;
        }
        if (m_at == 0) {
            if (bytes.size() < 4)
                return;
            m_left = readUInt32(bytes.data());
            if (m_left == 0) {
                m_state = State::refused;
                return;
            }
            m_at = 4;
        }
        while (m_left > 0) {
            if (bytes.size() - m_at < 4)
                return;
            const uint64_t nameLength = readUInt32(bytes.data() + m_at);
            if (bytes.size() - m_at < nameLength + 25)
                return;
            const uint8_t* entry = bytes.data() + m_at + 4;
            const uint8_t* fields = entry + nameLength;
            const uint64_t frames = readUInt32(fields + 8);
            if (nameLength == 0 || !isValidUTF8({ entry, size_t(nameLength) }) || frames == 0
                || readUInt32(fields + 12) == 0 || readUInt32(fields + 16) == 0
                || !loop_mode::fromRawValue(fields[20])) {
                m_state = State::refused;
                return;
            }
            asset(readUInt32(fields), readUInt32(fields + 4), frames);
            if (m_declared > m_limit) {
                m_state = State::overLimit;
                return;
            }
            m_at += nameLength + 25;
            --m_left;
        }
        finish(m_at);
    }

private:
    // One asset of the table: its frames counted as the document will count
    // them, and the mode data they carry.
    void asset(int64_t width, int64_t height, uint64_t frames)
    {
        const TargetMode mode = *m_mode;
        if (!CanvasFormat(mode, width, height, true).isValid()) {
            // Refused once the table is read; until then it counts at least its pixels.
            m_exact = false;
            m_declared = saturatedSum(m_declared, saturatedProduct(frames, uint64_t(width * height)));
            return;
        }
        m_declared = saturatedSum(m_declared, saturatedProduct(frames, frameBytes(mode, width, height)));
        const uint64_t cells = uint64_t(CanvasFormat(mode, width, height, true).cellCount());
        uint64_t perFrame = 0;
        if (mode == TargetMode::sprites4 || mode == TargetMode::tiles4) {
            perFrame = cells;
        } else if (mode == TargetMode::spectrum || mode == TargetMode::timexHiColour) {
            const bool screen = mode == TargetMode::spectrum && width == 256 && height == 192;
            perFrame = (screen ? uint64_t(ScreenFile::bitmapSize) : uint64_t(height * (width / 8))) + cells;
        }
        m_modeData = saturatedSum(m_modeData, saturatedProduct(frames, perFrame));
    }

    void finish(uint64_t tableEnd)
    {
        m_state = State::body;
        if (!m_exact)
            return;
        // The mode's fixed bytes (a setting, or the tiles' legacy section), then
        // the palette section and the options, which the base limit covers.
        const uint64_t fixed = 2 + uint64_t(legacyTileMarkers[1]) * 64;
        const uint64_t exact = saturatedSum(saturatedSum(tableEnd, m_modeData), fixed + basePayloadLimit);
        m_cap = std::min(m_cap, exact);
    }

    uint8_t m_format;
    std::optional<TargetMode> m_mode;
    int64_t m_width;
    int64_t m_height;
    uint64_t m_limit;
    uint64_t m_cap;
    State m_state = State::table;
    bool m_exact = true;
    uint64_t m_at = 0;
    uint64_t m_left = 0;
    uint64_t m_declared = documentAllowance;
    uint64_t m_modeData = 0;
};

struct PayloadRead {
    // None when the stream is damaged or holds more than the table allows.
    std::optional<InflatedBytes> bytes;
    // The table declares a document past the limit.
    bool overLimit = false;
};

// The private payload, inflated no further than its asset table lets it
// reach (see TableScan). A table refused part way is handed back as far as it
// arrived, for the reader to refuse it where it fails.
PayloadRead inflatedPayload(std::span<const uint8_t> stream, uint8_t format, std::optional<TargetMode> mode,
    int64_t width, int64_t height, uint64_t documentLimit)
{
    TableScan table(format, mode, width, height, documentLimit,
        payloadLimit(mode, uint64_t(width), uint64_t(height), documentLimit));
    // The buffer grows with what really arrives, from 64 times the compressed
    // size (address space, not memory, until inflate writes it).
    uint64_t capacity = std::min<uint64_t>(table.cap(),
        std::max<uint64_t>(1024, stream.size() > UINT64_MAX / 64 ? UINT64_MAX : uint64_t(stream.size()) * 64));
    auto* buffer = static_cast<uint8_t*>(std::malloc(size_t(std::max<uint64_t>(capacity, 1))));
    if (!buffer)
        return {};
    uint64_t produced = 0;
    const InflateSink sink {
        [&]() -> std::span<uint8_t> {
            if (table.state() == TableScan::State::refused || table.state() == TableScan::State::overLimit)
                return {};
            if (produced == capacity) {
                if (capacity >= table.cap())
                    return {};
                const uint64_t grown = std::min<uint64_t>(table.cap(), capacity * 2);
                auto* moved = static_cast<uint8_t*>(std::realloc(buffer, size_t(grown)));
                if (!moved)
                    return {};
                buffer = moved;
                capacity = grown;
            }
            // Small pieces while the table is being read, so that it is
            // checked before much more arrives.
            const uint64_t piece = table.state() == TableScan::State::table ? std::min<uint64_t>(capacity - produced, 1 << 16)
                                                                            : capacity - produced;
            return { buffer + produced, size_t(piece) };
        },
        [&](size_t count) {
            produced += count;
            table.scan({ buffer, size_t(produced) });
            return produced <= table.cap();
        },
    };
    const std::span<const uint8_t> pieces[] = { stream };
    const bool whole = inflateStream(pieces, sink);
    PayloadRead read;
    if (table.state() == TableScan::State::overLimit) {
        std::free(buffer);
        read.overLimit = true;
        return read;
    }
    if (!whole && table.state() != TableScan::State::refused) {
        std::free(buffer);
        return read;
    }
    read.bytes = InflatedBytes(buffer, size_t(produced));
    return read;
}

// The steps of prepare() after the chunk list.
std::expected<Prepared, DecodingError> prepareChunks(std::vector<Chunk> list, uint64_t documentLimit)
{
    Prepared prepared;
    prepared.list = std::move(list);

    const Chunk* ihdr = firstChunk(prepared.list, "IHDR");
    if (!ihdr || ihdr->body.size() != 13)
        return Failure(DecodingError::missingChunk("IHDR"));
    const int64_t width = readUInt32(ihdr->body.data());
    const int64_t height = readUInt32(ihdr->body.data() + 4);
    const int depth = ihdr->body[8];
    if (ihdr->body[9] != 3 || (depth != 4 && depth != 8) || ihdr->body[10] != 0 || ihdr->body[11] != 0)
        return Failure(DecodingError::unsupportedFormat());
    if (ihdr->body[12] != 0)
        return Failure(DecodingError::interlaced());

    const Chunk* privateChunk = firstChunk(prepared.list, privateChunkType);
    if (!privateChunk)
        return Failure(DecodingError::noPixmoorData());
    if (privateChunk->body.size() < 2)
        return damagedPrivateChunk();
    const uint8_t format = privateChunk->body[0];
    const uint8_t code = privateChunk->body[1];
    if (format > newestFormat)
        return Failure(DecodingError::newerVersion(format));

    // An unknown mode code is refused after the asset table, as always; until
    // then it bounds the payload as the mode with the most data would.
    const auto mode = modeFromCode(code);
    if (auto refused = refusedSheet(mode, format, width, height, documentLimit))
        return Failure(*refused);
    auto payload = inflatedPayload(privateChunk->body.subspan(2), format, mode, width, height, documentLimit);
    if (payload.overLimit)
        return Failure(DecodingError::tooLarge(documentLimit));
    if (!payload.bytes)
        return damagedPrivateChunk();
    prepared.payload = std::move(*payload.bytes);
    prepared.cursor = Cursor(prepared.payload.span());

    auto layouts = assetLayouts(prepared.cursor, format, width, height);
    if (!layouts)
        return Failure(layouts.error());
    if (!mode)
        return Failure(DecodingError::modeMismatch());
    for (const AssetLayout& layout : *layouts)
        if (!CanvasFormat(*mode, layout.width, layout.height, true).isValid())
            return Failure(DecodingError::modeMismatch());
    // Widths are at most 4096 and frame counts below 2^32, heights at most 4096
    // and the layouts fewer than the payload's bytes: no overflow below.
    int64_t widest = 0, totalHeight = 0;
    for (const AssetLayout& layout : *layouts) {
        widest = std::max(widest, layout.width * layout.frames);
        totalHeight += layout.height;
    }
    if (widest != width || totalHeight != height)
        return Failure(DecodingError::modeMismatch());
    if (!mode->usesAttributes() && depth != (mode->colourCount() <= 16 ? 4 : 8))
        return Failure(DecodingError::modeMismatch());

    // The document the headers declare, counted as documentBytes() will count
    // it once built, against the caller's limit: before any image data is
    // inflated or any frame made.
    uint64_t declared = documentAllowance;
    for (const AssetLayout& layout : *layouts) {
        uint64_t frames = 0;
        if (__builtin_mul_overflow(uint64_t(layout.frames), frameBytes(*mode, layout.width, layout.height), &frames)
            || __builtin_add_overflow(declared, frames, &declared))
            declared = UINT64_MAX;
    }
    if (declared > documentLimit)
        return Failure(DecodingError::tooLarge(documentLimit));

    prepared.width = width;
    prepared.height = height;
    prepared.depth = depth;
    prepared.format = format;
    prepared.mode = *mode;
    prepared.layouts = std::move(*layouts);
    prepared.declared = declared;
    return prepared;
}

std::expected<Prepared, DecodingError> prepare(std::span<const uint8_t> bytes, uint64_t documentLimit)
{
    auto list = chunks(bytes);
    if (!list)
        return Failure(list.error());
    return prepareChunks(std::move(*list), documentLimit);
}

} // namespace

std::expected<uint64_t, DecodingError> declaredBytes(std::span<const uint8_t> bytes, uint64_t documentLimit)
{
    auto prepared = prepare(bytes, documentLimit);
    if (!prepared)
        return Failure(prepared.error());
    return prepared->declared;
}

namespace {

// What a SheetAhead made, where it can stand for inflating the image data of
// `prepared` now: made from exactly these chunks' image data, to the same
// layout. Null otherwise.
SheetFrames* sheetAhead(SheetAhead::State* ahead, const Prepared& prepared,
    const std::vector<std::span<const uint8_t>>& imageData, bool& rowsWhole);

std::expected<Decoded, DecodingError> decodePrepared(
    std::expected<Prepared, DecodingError>& prepared, Extent extent, SheetAhead::State* ahead)
{
    const std::vector<Chunk>& list = prepared->list;
    const std::vector<AssetLayout>& layouts = prepared->layouts;
    const int64_t width = prepared->width, height = prepared->height;
    const int depth = prepared->depth;
    const TargetMode mode = prepared->mode;
    Cursor& cursor = prepared->cursor;

    std::vector<std::span<const uint8_t>> imageData;
    uint64_t imageBytes = 0;
    for (const Chunk& chunk : list)
        if (chunk.type == "IDAT") {
            imageData.push_back(chunk.body);
            imageBytes += chunk.body.size();
        }
    if (imageBytes == 0)
        return Failure(DecodingError::missingChunk("IDAT"));
    bool rowsWhole = false;
    SheetFrames* taken = sheetAhead(ahead, *prepared, imageData, rowsWhole);
    std::optional<SheetFrames> own;
    if (!taken) {
        // Frame buffers may reserve up to 64 times the compressed size ahead of
        // their data (more than indexed pictures usually inflate to).
        own.emplace(layouts, width,
            std::max<uint64_t>(1 << 16, imageBytes > UINT64_MAX / 64 ? UINT64_MAX : imageBytes * 64), extent);
        rowsWhole = sheetRows(
            imageData, width, height, depth, [&](std::span<const uint8_t> row) { return own->addRow(row); });
    }
    SheetFrames& sheet = taken ? *taken : *own;
    // Short of the whole document, inflating stops at the first row past the
    // frames wanted.
    if (!rowsWhole && !(extent != Extent::document && sheet.complete()))
        return Failure(DecodingError::damagedChunk("IDAT"));

    const AssetLayout& first = layouts.front();
    // Start from the mode's default canvas and give the first asset its real
    // size here: its frames are filled from the sheet below, so a blank frame of
    // the full size would only be allocated, zeroed and thrown away.
    PixelDocument document = PixelDocument::blank(mode, mode.width(), mode.height(), true);
    document.format.width = first.width;
    document.format.height = first.height;
    document.asset().width = first.width;
    document.asset().height = first.height;
    document.asset().frames.clear();
    if (mode == TargetMode::next640) {
        const Chunk* phys = firstChunk(list, "pHYs");
        if (phys && phys->body.size() == 9)
            document.setHalfWidth(readUInt32(phys->body.data()) != readUInt32(phys->body.data() + 4));
    }

    // Assets and their frames; pixels and cells are filled in by the steps
    // below, from the sheet or the payload. Assets past the extent are named
    // as they would be, then left out.
    Frame placeholder;
    if (mode.cellData() == TargetMode::CellData::none)
        placeholder.attributes = Frame::fillerCells();
    const size_t keptAssets = extent == Extent::document ? layouts.size() : 1;
    AssetNames names;
    std::vector<AssetLayout> assets;
    assets.reserve(layouts.size());
    for (size_t k = 0; k < layouts.size(); ++k) {
        const AssetLayout& layout = layouts[k];
        if (k > 0) {
            Asset asset;
            asset.name = names.unused();
            asset.width = layout.width;
            asset.height = layout.height;
            document.assets.push_back(std::move(asset));
            document.selectAsset(int64_t(document.assets.size()) - 1);
        }
        if (layout.name)
            document.renameAsset(*layout.name);
        names.take(document.asset().name);
        if (k < keptAssets) {
            document.asset().frames.resize(extent == Extent::firstFrame ? 1 : size_t(layout.frames), placeholder);
            document.setFrameDelay(layout.delay);
            document.setLoopMode(layout.loop);
            assets.push_back({ document.asset().name, layout.width, layout.height, layout.frames,
                document.asset().frameDelay, document.asset().loopMode });
        } else {
            assets.push_back(
                { document.asset().name, layout.width, layout.height, layout.frames, layout.delay, layout.loop });
            document.assets.pop_back();
        }
    }
    // Right of each band's last frame the sheet holds index 0.
    if (!sheet.paddingIsBlank())
        return Failure(DecodingError::pixelMismatch());

    if (auto modeData = readModeData(cursor, document, layouts, sheet.records()); !modeData)
        return Failure(modeData.error());

    std::optional<PixmoorPalette> palette;
    if (prepared->format >= 2) {
        if (!cursor.has(4))
            return damagedPrivateChunk();
        const uint32_t length = cursor.uint32();
        if (!cursor.has(length))
            return damagedPrivateChunk();
        const auto section = cursor.take(length);
        if (mode.hasEditablePalette() || length > 0) {
            auto read = PixmoorPalette::read(section);
            if (!read)
                return damagedPrivateChunk();
            palette = std::move(*read);
        }
    }

    std::expected<void, DecodingError> frames;
    if (mode.usesAttributes())
        frames = checkAttributeFrames(document, palette, depth, sheet);
    else if (mode == TargetMode::timexHiRes)
        frames = readHiResFrames(document, sheet);
    else
        frames = readIndexedFrames(document, palette, list, sheet);
    if (!frames)
        return Failure(frames.error());

    for (int64_t a = int64_t(document.assets.size()) - 1; a >= 0; --a) {
        document.selectAsset(a);
        document.selectFrame(0);
    }
    std::optional<BrushModeSettings> options;
    if (auto parsed = decodeJson<BrushModeSettings>(cursor.rest()))
        options = std::move(*parsed);
    return Decoded { std::move(document), std::move(options), std::move(assets) };
}

} // namespace

// ---- Taking the image data in ahead ------------------------------------------------

namespace {

// A file's image data is taken in ahead once this much of it has arrived.
constexpr uint64_t startingBytes = uint64_t(4) << 20;

} // namespace

struct SheetAhead::State {
    State(uint64_t limit, uint64_t budget)
        : documentLimit(limit)
        , reserveBudget(budget)
    {
    }

    uint64_t documentLimit;
    uint64_t reserveBudget;
    std::mutex mutex;
    std::condition_variable changed;
    std::span<const uint8_t> bytes; // the file so far
    bool ended = false;
    bool abandoned = false;

    // What the worker made, read once it has been joined. `complete` once
    // every chunk up to IEND was seen and the frames were filled from them.
    bool complete = false;
    int64_t width = 0;
    int64_t height = 0;
    int depth = 0;
    std::vector<AssetLayout> layouts;
    std::vector<std::span<const uint8_t>> imageData; // every IDAT body, in order
    std::optional<SheetFrames> sheet;
    bool rowsWhole = false;

    std::jthread worker; // last: joined before the rest goes

    // The file once its first `end` bytes have arrived; none when they never
    // will, or the work is abandoned.
    std::optional<std::span<const uint8_t>> upTo(uint64_t end)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return abandoned || ended || bytes.size() >= end; });
        if (abandoned || bytes.size() < end)
            return std::nullopt;
        return bytes;
    }

    struct Found {
        std::string type;
        std::span<const uint8_t> body;
    };

    // The chunk at `at`, once all of it has arrived (CRCs are left to the
    // reader: a file whose chunks fail them never gets this far there).
    std::optional<Found> chunkAt(uint64_t& at)
    {
        const auto head = upTo(at + 8);
        if (!head)
            return std::nullopt;
        const uint64_t length = readUInt32(head->data() + at);
        const auto whole = upTo(at + 12 + length);
        if (!whole)
            return std::nullopt;
        Found found { lossyUTF8(whole->subspan(size_t(at) + 4, 4)), whole->subspan(size_t(at) + 8, size_t(length)) };
        at += 12 + length;
        return found;
    }

    void run()
    {
        const auto start = upTo(signature.size());
        if (!start || !std::equal(signature.begin(), signature.end(), start->begin()))
            return;
        // The chunks before the image data give the layout, as the reader finds it.
        uint64_t at = signature.size();
        std::vector<Chunk> list;
        std::optional<Found> chunk;
        while ((chunk = chunkAt(at)) && chunk->type != "IDAT") {
            if (chunk->type == "IEND")
                return;
            list.push_back({ chunk->type, chunk->body });
        }
        if (!chunk)
            return;
        auto prepared = prepareChunks(std::move(list), documentLimit);
        if (!prepared)
            return;
        width = prepared->width;
        height = prepared->height;
        depth = prepared->depth;
        layouts = prepared->layouts;
        sheet.emplace(
            layouts, width, std::max<uint64_t>(1 << 16, std::min(prepared->declared, reserveBudget)), Extent::document);

        // The image data, each IDAT chunk as it arrives.
        imageData.push_back(chunk->body);
        bool noMore = false;
        std::span<const uint8_t> first = chunk->body;
        auto next = [&]() -> std::span<const uint8_t> {
            if (!first.empty())
                return std::exchange(first, {});
            while (!noMore) {
                chunk = chunkAt(at);
                if (!chunk || chunk->type == "IEND") {
                    noMore = true;
                    break;
                }
                if (chunk->type == "IDAT") {
                    imageData.push_back(chunk->body);
                    if (!chunk->body.empty())
                        return chunk->body;
                }
            }
            return {};
        };
        rowsWhole = rowsOf([&](const InflateSink& sink) { return Inflate::zlibStream(next, sink.space, sink.filled); },
            width, height, depth, [&](std::span<const uint8_t> row) { return sheet->addRow(row); });
        // The image data past where inflating stopped is noted too, up to IEND.
        first = {};
        while (!next().empty()) { }
        complete = chunk && chunk->type == "IEND";
    }
};

SheetAhead::SheetAhead(uint64_t documentLimit, uint64_t reserveBudget)
    : m_state(std::make_unique<State>(documentLimit, reserveBudget))
{
}

SheetAhead::~SheetAhead()
{
    abandon();
}

void SheetAhead::arrived(std::span<const uint8_t> bytes)
{
    State& state = *m_state;
    {
        std::lock_guard lock(state.mutex);
        if (state.ended || state.abandoned)
            return;
        state.bytes = bytes;
        // Small files are read whole before their image data is inflated:
        // a thread would cost more than it saves.
        if (!state.worker.joinable() && bytes.size() >= startingBytes) {
            try {
                state.worker = std::jthread([&state] {
                    try {
                        state.run();
                    } catch (...) {
                        // Out of memory or threads: the reader does the work itself.
                        state.complete = false;
                    }
                });
            } catch (const std::system_error&) {
                state.abandoned = true;
            }
        }
    }
    state.changed.notify_all();
}

void SheetAhead::finish()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->ended = true;
    }
    m_state->changed.notify_all();
}

void SheetAhead::wait()
{
    if (m_state->worker.joinable())
        m_state->worker.join();
}

void SheetAhead::abandon()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->abandoned = true;
        m_state->ended = true;
    }
    m_state->changed.notify_all();
    if (m_state->worker.joinable())
        m_state->worker.join();
    m_state->complete = false;
}

namespace {

SheetFrames* sheetAhead(SheetAhead::State* ahead, const Prepared& prepared,
    const std::vector<std::span<const uint8_t>>& imageData, bool& rowsWhole)
{
    if (!ahead)
        return nullptr;
    const auto same = [](std::span<const uint8_t> a, std::span<const uint8_t> b) {
        return a.data() == b.data() && a.size() == b.size();
    };
    if (!ahead->complete || !ahead->sheet || ahead->width != prepared.width || ahead->height != prepared.height
        || ahead->depth != prepared.depth || ahead->layouts != prepared.layouts
        || !std::ranges::equal(ahead->imageData, imageData, same))
        return nullptr;
    rowsWhole = ahead->rowsWhole;
    return &*ahead->sheet;
}

} // namespace

std::expected<Decoded, DecodingError> decode(std::span<const uint8_t> bytes, uint64_t documentLimit, Extent extent)
{
    auto prepared = prepare(bytes, documentLimit);
    if (!prepared)
        return Failure(prepared.error());
    return decodePrepared(prepared, extent, nullptr);
}

std::expected<Decoded, DecodingError> decodeAhead(
    std::span<const uint8_t> bytes, uint64_t documentLimit, SheetAhead& ahead)
{
    // Whatever has not arrived will not: the worker ends, and is waited for.
    ahead.finish();
    ahead.wait();
    auto prepared = prepare(bytes, documentLimit);
    if (!prepared)
        return Failure(prepared.error());
    return decodePrepared(prepared, Extent::document, ahead.m_state.get());
}

} // namespace pixmoor::PixmoorPNG
