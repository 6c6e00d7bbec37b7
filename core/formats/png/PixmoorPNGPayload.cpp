// The document reader's private data: the image header's checks, the asset
// table, the payload inflated no further than the table lets it reach, and
// the mode data that follows the table.
//
// Every size read from the file is outside input: sums and products are done
// in 64 bits with overflow checks, and the payload's buffer grows with the
// bytes actually inflated, never with a size the file merely announces.
#include "formats/png/PixmoorPNGReading.hpp"

#include "document/Utf8.hpp"
#include "formats/streams/Inflate.hpp"
#include "formats/screens/ScreenFile.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pixmoor::PixmoorPNG {

namespace reading {

namespace {

bool isValidUTF8(std::span<const uint8_t> bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = utf8::sequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}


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
        if (uint64_t(frames) > maxFrames)
            return Failure(DecodingError::tooManyFrames());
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
    if (count > maxAssets)
        return Failure(DecodingError::tooManyAssets());
    // No reserve for the announced count: every entry has to be present in the
    // payload (26 bytes at least), so the list grows with the data.
    std::vector<AssetLayout> layouts;
    uint64_t frames = 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto layout = assetLayout(cursor);
        if (!layout)
            return Failure(layout.error());
        frames += uint64_t(layout->frames); // below 2^32 each, at most maxAssets of them
        if (frames > maxFrames)
            return Failure(DecodingError::tooManyFrames());
        layouts.push_back(std::move(*layout));
    }
    return layouts;
}

// "Asset N" for the smallest unused N, as PixelDocument::unusedAssetName()

} // namespace

std::string lossyUTF8(std::span<const uint8_t> bytes)
{
    std::string text;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = utf8::sequenceLength(bytes, at);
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

// Follows the asset table at the front of the private payload while it
// inflates, with the checks the reader makes of it, so that inflating stops
// as soon as the table is refused or declares more than the limit, and once
// the table is whole, at what its frames can carry: a stream that inflates
// to a gigabyte of zeros is refused after a few bytes of them.
class TableScan {
public:
    // overLimit: more bytes than the limit; tooManyAssets, tooManyFrames: past
    // maxAssets or maxFrames.
    enum class State : uint8_t { table, body, refused, overLimit, tooManyAssets, tooManyFrames };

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
            if (frames > maxFrames) {
                m_state = State::tooManyFrames;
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
            if (m_left > maxAssets) {
                m_state = State::tooManyAssets;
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
            m_frames += frames;
            if (m_frames > maxFrames) {
                m_state = State::tooManyFrames;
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
            m_declared = saturatedSum(m_declared, saturatedProduct(frames, saturatedProduct(uint64_t(width), uint64_t(height))));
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
    uint64_t m_frames = 0;
    uint64_t m_declared = documentAllowance;
    uint64_t m_modeData = 0;
};

struct PayloadRead {
    // None when the stream is damaged or holds more than the table allows.
    std::optional<InflatedBytes> bytes;
    // The table declares a document past the limit, or more assets or
    // frames than a document may hold.
    std::optional<DecodingError> refusal;
};

// The private payload, inflated no further than its asset table lets it
// reach (see TableScan). A table refused part way is handed back as far as it
// arrived, for the reader to refuse it where it fails.
PayloadRead inflatedPayload(const Pieces& stream, uint64_t compressedSize, uint8_t format,
    std::optional<TargetMode> mode, int64_t width, int64_t height, uint64_t documentLimit)
{
    TableScan table(format, mode, width, height, documentLimit,
        payloadLimit(mode, uint64_t(width), uint64_t(height), documentLimit));
    // The buffer grows with what really arrives (doubling, which a large block
    // does by remapping rather than copying), from 64 times the compressed
    // size the chunk declares but no more than a few MiB: the declared size
    // is not yet known to arrive.
    constexpr uint64_t largestStart = uint64_t(4) << 20;
    InflatedBytes buffer(size_t(std::min<uint64_t>(table.cap(),
        std::clamp<uint64_t>(saturatedProduct(compressedSize, 64), 1024, largestStart))));
    const InflateSink sink {
        [&]() -> std::span<uint8_t> {
            if (table.state() != TableScan::State::table && table.state() != TableScan::State::body)
                return {};
            // Small pieces while the table is being read, so that it is
            // checked before much more arrives.
            const auto spare = buffer.room(table.cap());
            return table.state() == TableScan::State::table ? spare.first(std::min<size_t>(spare.size(), 1 << 16))
                                                            : spare;
        },
        [&](size_t count) {
            buffer.added(count);
            table.scan(buffer.span());
            return buffer.size() <= table.cap();
        },
    };
    const bool whole = Inflate::zlibStream(stream, sink.space, sink.filled);
    PayloadRead read;
    const TableScan::State state = table.state();
    if (state == TableScan::State::overLimit || state == TableScan::State::tooManyAssets
        || state == TableScan::State::tooManyFrames) {
        read.refusal = state == TableScan::State::overLimit ? DecodingError::tooLarge(documentLimit)
            : state == TableScan::State::tooManyAssets      ? DecodingError::tooManyAssets()
                                                            : DecodingError::tooManyFrames();
        return read;
    }
    if (!whole && table.state() != TableScan::State::refused)
        return read;
    read.bytes = std::move(buffer);
    return read;
}


} // namespace

std::expected<ImageHeader, DecodingError> imageHeader(uint32_t length, std::span<const uint8_t> body)
{
    if (length != 13 || body.size() != 13)
        return Failure(DecodingError::missingChunk("IHDR"));
    const int64_t width = readUInt32(body.data());
    const int64_t height = readUInt32(body.data() + 4);
    const int depth = body[8];
    if (body[9] != 3 || (depth != 4 && depth != 8) || body[10] != 0 || body[11] != 0)
        return Failure(DecodingError::unsupportedFormat());
    if (body[12] != 0)
        return Failure(DecodingError::interlaced());
    return ImageHeader { width, height, depth };
}

std::expected<Prepared, DecodingError> preparePrivate(
    const ImageHeader& header, uint8_t format, uint8_t code, const Pieces& stream, uint64_t compressedSize,
    uint64_t documentLimit)
{
    const int64_t width = header.width, height = header.height;
    const int depth = header.depth;
    Prepared prepared;
    if (format > newestFormat)
        return Failure(DecodingError::newerVersion(format));
    // An unknown mode code is refused after the asset table, as always; until
    // then it bounds the payload as the mode with the most data would.
    const auto mode = modeFromCode(code);
    if (auto refused = refusedSheet(mode, format, width, height, documentLimit))
        return Failure(*refused);
    auto payload = inflatedPayload(stream, compressedSize, format, mode, width, height, documentLimit);
    if (payload.refusal)
        return Failure(*payload.refusal);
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

    prepared.header = header;
    prepared.format = format;
    prepared.mode = *mode;
    prepared.layouts = std::move(*layouts);
    prepared.declared = declared;
    return prepared;
}

namespace {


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

} // namespace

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


} // namespace reading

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

} // namespace pixmoor::PixmoorPNG
