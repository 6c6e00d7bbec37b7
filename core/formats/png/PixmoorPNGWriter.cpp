// The document PNG writer: chunk by chunk, the sheet of frames and the private
// payload (asset table, mode data, palette section, painting options).
#include "formats/png/PixmoorPNG.hpp"
#include "formats/streams/ByteOutput.hpp"

#include "document/ThreadKept.hpp"
#include "formats/palettes/PixmoorPalette.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"
#include "formats/png/PngChunkReader.hpp"
#include "formats/screens/ScreenFile.hpp"
#include "formats/streams/ParallelDeflate.hpp"

#include <algorithm>
#include <memory>
#include <new>

namespace pixmoor::PixmoorPNG {

namespace {

constexpr std::string_view defaultAssetName = "Asset 1";

// A copy of the document in which asset `index` is current at its own size, so
// that per-frame colour rules (cell sizes, ULA+, banks) read that asset.
// Copies share every pixel buffer.
void showAsset(PixelDocument& view, size_t index)
{
    view.currentAsset = int64_t(index);
    view.format.width = view.assets[index].width;
    view.format.height = view.assets[index].height;
}

// Bitmap and cell bytes of one attribute-mode frame: the Spectrum screen layout
// for a full 256 × 192 spectrum asset, else row-major bitmap then cells.
void appendAttributeFrame(const PixelDocument& view, const Frame& frame, std::vector<uint8_t>& out)
{
    const int64_t w = view.width(), h = view.height();
    if (view.mode() == TargetMode::spectrum && w == 256 && h == 192) {
        const size_t at = out.size();
        out.resize(at + size_t(ScreenFile::bitmapSize), 0);
        ScreenFile::writeBitmap(frame.pixels.span(), std::span(out).subspan(at));
    } else {
        const uint8_t* px = frame.pixels.data();
        for (int64_t i = 0; i < w * h; i += 8) {
            uint8_t byte = 0;
            for (int k = 0; k < 8; ++k)
                if (px[i + k] != 0)
                    byte |= uint8_t(0x80 >> k);
            out.push_back(byte);
        }
    }
    out.insert(out.end(), frame.attributes.begin(), frame.attributes.end());
}

void appendAssetTable(const PixelDocument& document, uint8_t format, std::vector<uint8_t>& out)
{
    auto appendTiming = [&](const Asset& asset) {
        appendUInt32(out, uint32_t(asset.frames.size()));
        appendUInt32(out, uint32_t(asset.frameDelay.numerator));
        appendUInt32(out, uint32_t(asset.frameDelay.denominator));
        out.push_back(loop_mode::rawValue(asset.loopMode));
    };
    if (format == 3) {
        appendTiming(document.asset());
    } else if (format == 4) {
        appendUInt32(out, uint32_t(document.assets.size()));
        for (const Asset& asset : document.assets) {
            appendUInt32(out, uint32_t(asset.name.size()));
            out.insert(out.end(), asset.name.begin(), asset.name.end());
            appendUInt32(out, uint32_t(asset.width));
            appendUInt32(out, uint32_t(asset.height));
            appendTiming(asset);
        }
    }
}

void appendModeData(const PixelDocument& document, std::vector<uint8_t>& out)
{
    const TargetMode mode = document.mode();
    switch (mode) {
    case TargetMode::timexHiRes: out.push_back(document.hiResInk); return;
    case TargetMode::loRes16: out.push_back(document.loResOffset); return;
    case TargetMode::sprites8: out.push_back(document.transparentValue.value_or(0)); return;
    case TargetMode::sprites4:
    case TargetMode::tiles4:
        out.push_back(document.transparentValue.value_or(0));
        for (const Asset& asset : document.assets) {
            out.reserve(out.size() + asset.frames.size() * asset.frames.front().attributes.size());
            for (const Frame& frame : asset.frames)
                out.insert(out.end(), frame.attributes.begin(), frame.attributes.end());
        }
        return;
    case TargetMode::spectrum:
    case TargetMode::timexHiColour: {
        PixelDocument view = document;
        for (size_t i = 0; i < document.assets.size(); ++i) {
            showAsset(view, i);
            const Asset& asset = document.assets[i];
            const size_t bitmap = size_t(asset.width * asset.height / 8);
            out.reserve(out.size() + asset.frames.size() * (bitmap + asset.frames.front().attributes.size()));
            for (const Frame& frame : asset.frames)
                appendAttributeFrame(view, frame, out);
        }
        return;
    }
    default: return;
    }
}

// A palette and its text, as the palette section holds it.
struct PaletteText {
    PixmoorPalette palette;
    std::vector<uint8_t> text;
};

std::expected<void, EncodingError> appendPaletteSection(const PixelDocument& document, std::vector<uint8_t>& out)
{
    const TargetMode mode = document.mode();
    const bool stored = mode.hasEditablePalette() || (mode.usesAttributes() && document.ulaPlus);
    if (!stored) {
        appendUInt32(out, 0);
        return {};
    }
    // The ULA+ palette comes out with the "ulaplus-g3r3b2" target, the
    // document palette with its "priority" flag.
    // The last palette this thread wrote and its text, kept for the next:
    // the parts of a project mostly share a palette (the starter palette),
    // and laying out its JSON was a tenth of what saving a small part cost.
    const PaletteText* last = ThreadKept<PaletteText>::get();
    const PixmoorPalette palette = document.pixmoorPalette();
    const auto same = [&](const PixmoorPalette& kept) {
        return kept.name == palette.name && kept.bits == palette.bits && kept.colours == palette.colours
            && kept.flags == palette.flags && kept.target == palette.target;
    };
    std::unique_ptr<PaletteText> made;
    if (!last || !same(last->palette)) {
        auto written = palette.written();
        if (!written)
            return std::unexpected(EncodingError::invalidPalette());
        made = std::make_unique<PaletteText>(PaletteText { palette, std::move(*written) });
        last = made.get();
    }
    appendUInt32(out, uint32_t(last->text.size()));
    out.insert(out.end(), last->text.begin(), last->text.end());
    if (made)
        ThreadKept<PaletteText>::keep(std::move(made));
    return {};
}

// The raw image data, handed to `write` row by row: per sheet row a filter
// byte 0, then the row's indices (packed two a byte, left one high, at depth
// 4); right of a band's frames 0. Only one row is ever held.
bool writeImageRows(
    const PixelDocument& document, int depth, const std::function<bool(std::span<const uint8_t>)>& write)
{
    const int64_t width = sheetWidth(document);
    const size_t rowBytes = size_t(depth == 8 ? width : (width + 1) / 2);
    // The filter byte, then the packed row (depth 4) or the padding (depth 8).
    std::vector<uint8_t> row(1 + rowBytes, 0);
    std::vector<SharedBytes> indices;
    PixelDocument view = document;
    for (size_t a = 0; a < document.assets.size(); ++a) {
        showAsset(view, a);
        const Asset& asset = document.assets[a];
        const size_t w = size_t(asset.width);
        indices.clear();
        for (const Frame& frame : asset.frames)
            indices.push_back(view.colourIndices(frame));
        for (int64_t y = 0; y < asset.height; ++y) {
            const size_t at = size_t(y) * w;
            if (depth == 8) {
                // The frames' rows go out as they are, without a copy here.
                if (!write(std::span(row).first(1)))
                    return false;
                for (const SharedBytes& frame : indices)
                    if (!write(frame.span().subspan(at, w)))
                        return false;
                const size_t used = indices.size() * w;
                if (used < rowBytes && !write(std::span(row).subspan(1 + used, rowBytes - used)))
                    return false;
                continue;
            }
            uint8_t* packed = row.data() + 1;
            std::fill(packed, packed + rowBytes, uint8_t(0));
            for (size_t f = 0; f < indices.size(); ++f) {
                const uint8_t* px = indices[f].data() + at;
                for (size_t x = 0, column = f * w; x < w; ++x, ++column)
                    packed[column / 2] |= uint8_t(column % 2 == 0 ? px[x] << 4 : px[x] & 15);
            }
            if (!write(row))
                return false;
        }
    }
    return true;
}

} // namespace

std::optional<uint8_t> modeCode(TargetMode mode)
{
    switch (mode) {
    case TargetMode::spectrum: return 0;
    case TargetMode::nextLayer2: return std::nullopt;
    case TargetMode::next320: return 1;
    case TargetMode::next640: return 2;
    case TargetMode::timexHiColour: return 3;
    case TargetMode::timexHiRes: return 4;
    case TargetMode::loRes: return 5;
    case TargetMode::loRes16: return 6;
    case TargetMode::sprites4: return 7;
    case TargetMode::sprites8: return 8;
    case TargetMode::tiles4: return 9;
    }
    return std::nullopt;
}

std::optional<TargetMode> modeFromCode(uint8_t code)
{
    for (TargetMode mode : TargetMode::allCases())
        if (modeCode(mode) == code)
            return mode;
    return std::nullopt;
}

uint8_t formatNumber(const PixelDocument& document)
{
    if (document.assets.size() != 1 || document.assets.front().name != defaultAssetName)
        return 4;
    return document.assets.front().frames.size() > 1 ? 3 : 2;
}

int64_t sheetWidth(const PixelDocument& document)
{
    int64_t width = 0;
    for (const Asset& asset : document.assets)
        width = std::max(width, int64_t(asset.frames.size()) * asset.width);
    return width;
}

int64_t sheetHeight(const PixelDocument& document)
{
    int64_t height = 0;
    for (const Asset& asset : document.assets)
        height += asset.height;
    return height;
}

int64_t paletteEntryCount(const PixelDocument& document)
{
    if (document.mode().usesAttributes())
        return document.ulaPlus ? 64 : 16;
    return document.mode().colourCount();
}

int bitDepth(const PixelDocument& document)
{
    return paletteEntryCount(document) <= 16 ? 4 : 8;
}

std::optional<EncodingError> passedLimit(const PixelDocument& document, uint64_t documentLimit)
{
    using Limit = EncodingError::Limit;
    if (sheetWidth(document) > maxSheetSide || sheetHeight(document) > maxSheetSide)
        return EncodingError::tooLarge(Limit::sheetSide, uint64_t(maxSheetSide));
    if (uint64_t(document.assets.size()) > maxAssets)
        return EncodingError::tooLarge(Limit::assets, maxAssets);
    uint64_t frames = 0;
    for (const Asset& asset : document.assets)
        frames += uint64_t(asset.frames.size());
    if (frames > maxFrames)
        return EncodingError::tooLarge(Limit::frames, maxFrames);
    if (documentBytes(document) > documentLimit)
        return EncodingError::tooLarge(Limit::documents, documentLimit);
    return std::nullopt;
}

namespace {

std::expected<void, EncodingError> encodeTo(const PixelDocument& document, const BrushModeSettings& options,
    const std::function<bool(std::span<const uint8_t>)>& output, uint64_t documentLimit, uint64_t imageAllowance)
{
    const TargetMode mode = document.mode();
    const auto code = modeCode(mode);
    if (!code)
        return std::unexpected(EncodingError::unsupportedMode(mode));
    const uint8_t format = formatNumber(document);
    const int64_t colours = paletteEntryCount(document);
    const int depth = bitDepth(document);
    const int64_t width = sheetWidth(document), height = sheetHeight(document);
    // What the reader under the same limit would refuse is not encoded.
    if (auto passed = passedLimit(document, documentLimit))
        return std::unexpected(*passed);

    std::vector<uint8_t> out(signature.begin(), signature.end());
    std::vector<uint8_t> body;

    appendUInt32(body, uint32_t(width));
    appendUInt32(body, uint32_t(height));
    body.insert(body.end(), { uint8_t(depth), 3, 0, 0, 0 });
    appendChunk("IHDR", body, out);

    if (!mode.usesAttributes() && mode != TargetMode::timexHiRes) {
        const uint8_t significantBits[] = { 3, 3, 3 };
        appendChunk("sBIT", significantBits, out);
    }

    body.clear();
    for (int64_t k = 0; k < colours; ++k) {
        const auto rgb = document.rgb(uint8_t(k));
        body.insert(body.end(), rgb.begin(), rgb.end());
    }
    appendChunk("PLTE", body, out);

    if (mode == TargetMode::timexHiRes || mode == TargetMode::next640) {
        body.clear();
        // Pixels are half as wide as tall: X = 2 per Y = 1 (aspect only, unit 0).
        const bool halfWidth = mode == TargetMode::timexHiRes || document.format.halfWidth;
        appendUInt32(body, halfWidth ? 2 : 1);
        appendUInt32(body, 1);
        body.push_back(0);
        appendChunk("pHYs", body, out);
    }

    if (document.transparentValue) {
        body.assign(size_t(colours), 255);
        for (int64_t k = 0; k < colours; ++k) {
            const uint8_t compared = mode.storesNibbles() ? uint8_t(k & 15) : uint8_t(k);
            if (compared == *document.transparentValue)
                body[size_t(k)] = 0;
        }
        appendChunk("tRNS", body, out);
    } else if (document.transparentIndex) {
        body.assign(size_t(*document.transparentIndex) + 1, 255);
        body.back() = 0;
        appendChunk("tRNS", body, out);
    }

    std::vector<uint8_t> payload;
    appendAssetTable(document, format, payload);
    appendModeData(document, payload);
    const size_t framesEnd = payload.size();
    if (auto section = appendPaletteSection(document, payload); !section)
        return std::unexpected(section.error());
    const std::string optionsText = encodeCompact(options);
    payload.insert(payload.end(), optionsText.begin(), optionsText.end());
    // The reader allows the palette section and the options the base limit
    // past what the asset table's frames carry.
    if (payload.size() - framesEnd > basePayloadLimit)
        return std::unexpected(EncodingError::tooLarge(EncodingError::Limit::privateData, basePayloadLimit));
    // What the reader would refuse to inflate is not written.
    const uint64_t payloadBound = payloadLimit(mode, uint64_t(width), uint64_t(height), documentLimit);
    if (payload.size() > payloadBound)
        return std::unexpected(EncodingError::tooLarge(EncodingError::Limit::privateData, payloadBound));

    auto packedPayload = ParallelDeflate::zlibStream(payload);
    if (!packedPayload)
        return std::unexpected(EncodingError::compressionFailed());
    payload = {};
    body.assign({ format, *code });
    body.insert(body.end(), packedPayload->begin(), packedPayload->end());
    packedPayload = std::nullopt;
    appendChunk(privateChunkType, body, out);

    if (!output(out))
        return std::unexpected(EncodingError::compressionFailed());
    out = {};

    // The image data, compressed on every core as it is laid out, goes out in
    // one IDAT chunk holding the whole stream, as PNG asks: the compressed
    // stream is held (in blocks, never copied into one) until its length is
    // known. Only a stream larger than the save's memory allowance or than a
    // chunk can hold is split, into chunks as large as both allow; readers
    // take any split.
    const uint64_t chunkLimit = std::clamp<uint64_t>(imageAllowance, 1, uint64_t(PngChunkReader::longestChunk));
    constexpr size_t blockSize = size_t(4) << 20;
    std::vector<std::vector<uint8_t>> held;
    uint64_t heldBytes = 0;
    auto emitChunk = [&] {
        static constexpr uint8_t type[4] = { 'I', 'D', 'A', 'T' };
        std::vector<uint8_t> framed;
        appendUInt32(framed, uint32_t(heldBytes));
        framed.insert(framed.end(), std::begin(type), std::end(type));
        bool written = output(framed);
        uint32_t check = chunkCRC(type, {});
        for (const auto& block : held) {
            check = continuedCRC(check, block);
            written = written && output(block);
        }
        uint8_t crc[4];
        for (int i = 0; i < 4; ++i)
            crc[i] = uint8_t(check >> (24 - 8 * i));
        held.clear();
        heldBytes = 0;
        return written && output(crc);
    };
    ParallelDeflate deflater([&](std::span<const uint8_t> bytes) {
        while (!bytes.empty()) {
            if (held.empty() || held.back().size() == blockSize) {
                held.emplace_back();
                held.back().reserve(size_t(std::min<uint64_t>(blockSize, chunkLimit - heldBytes)));
            }
            std::vector<uint8_t>& block = held.back();
            const size_t taken
                = size_t(std::min<uint64_t>({ bytes.size(), blockSize - block.size(), chunkLimit - heldBytes }));
            block.insert(block.end(), bytes.begin(), bytes.begin() + ptrdiff_t(taken));
            bytes = bytes.subspan(taken);
            heldBytes += taken;
            if (heldBytes == chunkLimit && !emitChunk())
                return false;
        }
        return true;
    });
    if (!writeImageRows(document, depth, [&](std::span<const uint8_t> bytes) { return deflater.write(bytes); })
        || !deflater.finish() || (heldBytes > 0 && !emitChunk()))
        return std::unexpected(EncodingError::compressionFailed());
    std::vector<uint8_t> framed;
    appendChunk("IEND", {}, framed);
    if (!output(framed))
        return std::unexpected(EncodingError::compressionFailed());
    return {};
}

} // namespace

uint64_t saveImageAllowance(uint64_t alsoInFlight)
{
    constexpr uint64_t smallBuffers = uint64_t(16) << 20;
    const uint64_t taken = smallBuffers + ParallelDeflate::memoryBound({}) + alsoInFlight;
    return std::max(defaultImageAllowance - std::min(defaultImageAllowance, taken), uint64_t(16) << 20);
}

std::expected<void, EncodingError> encode(const PixelDocument& document, const BrushModeSettings& options,
    const std::function<bool(std::span<const uint8_t>)>& output, uint64_t documentLimit, uint64_t imageAllowance)
{
    try {
        return encodeTo(document, options, output, documentLimit, imageAllowance);
    } catch (const std::bad_alloc&) {
        return std::unexpected(EncodingError::outOfMemory());
    }
}

std::expected<std::vector<uint8_t>, EncodingError> encode(
    const PixelDocument& document, const BrushModeSettings& options, uint64_t documentLimit)
{
    // The bytes themselves are appended inside the encoder, whose entry
    // above says when they did not fit.
    std::vector<uint8_t> out;
    auto written = encode(document, options, appendingTo(out), documentLimit);
    if (!written)
        return std::unexpected(written.error());
    return out;
}

} // namespace pixmoor::PixmoorPNG
