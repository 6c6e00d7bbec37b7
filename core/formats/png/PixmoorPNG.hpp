#pragma once

#include "document/FrameDelay.hpp"
#include "document/LargeBuffer.hpp"
#include "document/LoopMode.hpp"
#include "document/PixelDocument.hpp"
#include "formats/streams/ByteStream.hpp"
#include "paint/BrushModeSettings.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The program's document file: an indexed-colour PNG whose image is a sheet of
// every frame of every asset (one band of frames per asset), with everything
// else the editor needs (asset table, per-mode bitmap and cell data, editable
// palette, painting options) in the private ancillary chunk "pmOR". The image
// and the private data describe the same pixels; the reader checks one against
// the other.
namespace pixmoor::PixmoorPNG {

// ---- Writing ----------------------------------------------------------------

// The most a document may count (documentBytes) where the caller gives no
// limit, and the most the documents of a project may count together
// (ProjectFileLimits::documents): 255 frames of 4096 × 4096.
inline constexpr uint64_t defaultDocumentLimit = uint64_t(4) << 30;

// The most assets, and the most frames of all its assets together, a document
// may hold. Each asset and frame costs the programs some bookkeeping beyond
// its pixels (a name, a list row, a frame's shared buffers), so a file of a
// few KiB that declares millions of 1 × 1 assets or frames would cost
// gigabytes and minutes; within these, the largest such file opens in well
// under a second. Readers refuse a table past them before it is read through,
// and the writer refuses to save what they would refuse.
inline constexpr uint64_t maxAssets = 65536;
inline constexpr uint64_t maxFrames = 65536;

struct EncodingError {
    enum class Kind : uint8_t {
        // The mode has no mode code (the legacy nextLayer2 only).
        unsupportedMode,
        // zlib refused to compress the private payload or the image data.
        compressionFailed,
        // The palette section could not be written because the document's
        // palette is not a valid palette (a valid document never has one).
        invalidPalette,
        // The document passes a limit of the reader (`limit` names it), so
        // it would not open again.
        tooLarge,
        // The system had no memory to give while the file was laid out or
        // compressed.
        outOfMemory,
    };
    // Which limit a tooLarge document passes.
    enum class Limit : uint8_t {
        none,
        // The sheet would be wider or taller than a PNG can say (maxSheetSide
        // pixels: frames × width of an asset, or the sum of asset heights).
        sheetSide,
        // The private data (asset names, palette, options) would pass what
        // the reader inflates (payloadLimit).
        privateData,
        // The document would count more than the reader's document limit
        // (documentBytes).
        documents,
        // More assets than maxAssets, or more frames in all than maxFrames.
        assets,
        frames,
    };

    Kind kind = Kind::compressionFailed;
    // The refused mode (unsupportedMode only).
    TargetMode mode;
    // The limit passed and its value (tooLarge only).
    Limit limit = Limit::none;
    uint64_t amount = 0;

    static EncodingError unsupportedMode(TargetMode mode) { return { Kind::unsupportedMode, mode }; }
    static EncodingError compressionFailed() { return { Kind::compressionFailed, {} }; }
    static EncodingError invalidPalette() { return { Kind::invalidPalette, {} }; }
    static EncodingError tooLarge(Limit limit, uint64_t amount) { return { Kind::tooLarge, {}, limit, amount }; }
    static EncodingError outOfMemory() { return { Kind::outOfMemory, {} }; }

    friend bool operator==(const EncodingError& a, const EncodingError& b)
    {
        return a.kind == b.kind && (a.kind != Kind::unsupportedMode || a.mode == b.mode) && a.limit == b.limit
            && a.amount == b.amount;
    }
};

// The first limit of the reader the document passes, as the writer refuses it
// (tooLarge naming the limit): its sheet's sides (maxSheetSide), then
// maxAssets, maxFrames in all, and `documentLimit` as documentBytes() counts
// it. None when the file would open again. The commands that make assets and
// frames ask it of the document they would make, before they change anything.
std::optional<EncodingError> passedLimit(const PixelDocument& document, uint64_t documentLimit = defaultDocumentLimit);

// The bytes of the document file. Reads the document (which must be valid) and
// does not change it.
// A document that counts more than `documentLimit` (documentBytes), and so
// would not open under that limit, fails with tooLarge before anything is
// encoded.
std::expected<std::vector<uint8_t>, EncodingError> encode(
    const PixelDocument& document, const BrushModeSettings& options, uint64_t documentLimit = defaultDocumentLimit);
// The memory a save may hold its compressed image data in: the image data goes
// out as one IDAT chunk whenever its compressed stream fits this (and PNG's
// chunk length limit), else split into chunks as large as both allow.
inline constexpr uint64_t defaultImageAllowance = uint64_t(512) << 20;
// The allowance that holds a whole save within defaultImageAllowance beyond
// the document: what is left of it once the image deflater's pieces in flight,
// `alsoInFlight` bytes of the caller's own (an archive entry's deflater) and a
// few MiB of small buffers are taken; at least 16 MiB, on a machine of so many
// cores that their pieces alone would take it all.
uint64_t saveImageAllowance(uint64_t alsoInFlight = 0);
// The same bytes handed to `output` in order, a piece at a time (the image data
// compressed on every core as it is laid out, and held compressed up to
// `imageAllowance` bytes until its length is known), so that the file is never
// held whole. compressionFailed when `output` refuses; tooLarge, before
// anything is handed out, as above; outOfMemory when the system had no memory
// to give (here, on a worker, or in `output`).
std::expected<void, EncodingError> encode(const PixelDocument& document, const BrushModeSettings& options,
    const std::function<bool(std::span<const uint8_t>)>& output, uint64_t documentLimit = defaultDocumentLimit,
    uint64_t imageAllowance = saveImageAllowance());

// ---- Reading ----------------------------------------------------------------

struct DecodingError {
    enum class Kind : uint8_t {
        damagedChunk,
        missingChunk,
        newerVersion,
        notPNG,
        unsupportedFormat,
        interlaced,
        noPixmoorData,
        modeMismatch,
        pixelMismatch,
        // The document the headers declare holds more bytes than the caller
        // allowed (`limit`).
        tooLarge,
        // The asset table declares more assets than maxAssets, or more
        // frames in all than maxFrames (`limit` is the one passed).
        tooManyAssets,
        tooManyFrames,
        // A chunk would end past what the header lets the file hold
        // (pngBound(), `limit`): more data besides the document's than a
        // document may carry.
        tooMuchOtherData,
    };

    Kind kind = Kind::notPNG;
    // The chunk named (damagedChunk, missingChunk, tooMuchOtherData): its
    // type, or "final" for a header that cannot be a chunk's.
    std::string chunk;
    // The file's format number (newerVersion).
    uint8_t format = 0;
    // The limit passed: in bytes as documentBytes() counts them (tooLarge), as
    // a count (tooManyAssets, tooManyFrames), or the file's bound in bytes
    // (tooMuchOtherData).
    uint64_t limit = 0;

    static DecodingError damagedChunk(std::string_view chunk) { return { Kind::damagedChunk, std::string(chunk), 0 }; }
    static DecodingError missingChunk(std::string_view chunk) { return { Kind::missingChunk, std::string(chunk), 0 }; }
    static DecodingError newerVersion(uint8_t format) { return { Kind::newerVersion, {}, format }; }
    static DecodingError notPNG() { return { Kind::notPNG, {}, 0 }; }
    static DecodingError unsupportedFormat() { return { Kind::unsupportedFormat, {}, 0 }; }
    static DecodingError interlaced() { return { Kind::interlaced, {}, 0 }; }
    static DecodingError noPixmoorData() { return { Kind::noPixmoorData, {}, 0 }; }
    static DecodingError modeMismatch() { return { Kind::modeMismatch, {}, 0 }; }
    static DecodingError pixelMismatch() { return { Kind::pixelMismatch, {}, 0 }; }
    static DecodingError tooLarge(uint64_t limit) { return { Kind::tooLarge, {}, 0, limit }; }
    static DecodingError tooManyAssets() { return { Kind::tooManyAssets, {}, 0, maxAssets }; }
    static DecodingError tooManyFrames() { return { Kind::tooManyFrames, {}, 0, maxFrames }; }
    static DecodingError tooMuchOtherData(std::string_view chunk, uint64_t limit)
    {
        return { Kind::tooMuchOtherData, std::string(chunk), 0, limit };
    }

    // The sentence shown to the user.
    std::string description() const;

    friend bool operator==(const DecodingError&, const DecodingError&) = default;
};

std::string description(const DecodingError& error);

// A size as the program's messages say it: "4 GiB", "320 MiB", "12 KiB" when
// it is a whole number of those, else "1,234,567 bytes".
std::string sizeText(uint64_t bytes);
// A count with its thousands grouped: "65,536".
std::string countText(uint64_t count);

// One asset entry of the private chunk's asset table.
struct AssetLayout {
    std::optional<std::string> name;
    int64_t width = 0;
    int64_t height = 0;
    int64_t frames = 1;
    FrameDelay delay = FrameDelay::standard();
    LoopMode loop = LoopMode::loop;

    friend bool operator==(const AssetLayout&, const AssetLayout&) = default;
};

struct Decoded {
    PixelDocument document;
    // Absent when the file has none or they do not parse.
    std::optional<BrushModeSettings> options;
    // Every asset of the file as the whole document holds it (its name after
    // renaming, size, frame count, delay and loop mode): what a decode of less
    // than the whole document still knows about the assets it leaves out.
    std::vector<AssetLayout> assets;
};

// How much of the document to build. The programs that only show a file need
// the first asset (the preview) or its first frame (the thumbnailer): the rest
// of the image data is then never inflated, and only the asset table and the
// private data are read for the other assets.
enum class Extent : uint8_t {
    document,
    firstAsset,
    firstFrame,
};

// Decodes a document file (a DocumentReader over the bytes). Never fails with
// anything but a DecodingError.
// A file whose headers (the image size and the asset table) declare a document
// of more than `documentLimit` bytes, as documentBytes() counts them, fails
// with tooLarge before its image data is inflated, and one whose asset table
// declares more than maxAssets assets or maxFrames frames with tooManyAssets
// or tooManyFrames as the table inflates; a sheet that no document within the
// limit can have fails before the private data is inflated. A file that ends
// before IEND fails with missingChunk("IEND") where fewer than a chunk's 12
// bytes are left, damagedChunk("final") where a chunk is longer than what is
// left, and a chunk that would end past pngBound() with tooMuchOtherData.
// With an extent short of the whole document, the document holds only the
// first asset, or only its first frame, and the image data past them is not
// inflated (so damage there goes unnoticed); the limit still applies to the
// whole document, since the private data of every frame is read; and the
// file is read no further than those frames need (damaged chunks past them
// go unnoticed too).
// Failures come in the order a reader of the whole file finds them: a chunk
// cut short or damaged anywhere first, then the checks of the header, the
// private data and the sheet, in that order. The image data may come before
// the private data (a tool that reordered the chunks): it is then kept,
// compressed, until the private data is read.
std::expected<Decoded, DecodingError> decode(
    std::span<const uint8_t> bytes, uint64_t documentLimit = defaultDocumentLimit, Extent extent = Extent::document);

// A document file read front to back from a stream, in two steps, so that a
// project can add up what its parts declare before any part's image data is
// inflated. Nothing holds the whole file: the chunks are followed as they
// arrive and the image data is inflated into the frames as it arrives, with
// buffers of a few MiB besides the document (and the image data that comes
// before the private data, where a tool reordered the chunks).
// Where the stream itself fails (a damaged archive entry, an I/O error), the
// reader fails too, with some DecodingError; the caller asks the stream
// (ByteStream::failed()) which failure it was. Nothing after IEND's CRC is
// read, nor the body of a chunk that would end past what the header lets the
// file hold (pngBound()): a stream that holds more (an archive entry) is left
// there.
class DocumentReader {
public:
    // `available`: the bytes the stream holds, where known. `stored`: the
    // bytes they take where they are kept, when fewer (an archive entry's
    // compressed size; an entry of zeros declares a thousand times its
    // size). Frame buffers reserve ahead of their rows in proportion to the
    // smaller of the two, so that what a small file costs follows the rows
    // it really fills.
    DocumentReader(ByteStream& in, uint64_t documentLimit = defaultDocumentLimit, uint64_t available = UINT64_MAX,
        uint64_t stored = UINT64_MAX);
    ~DocumentReader();
    DocumentReader(const DocumentReader&) = delete;
    DocumentReader& operator=(const DocumentReader&) = delete;

    // Reads up to the image data: the document the headers and the private
    // data declare, as documentBytes() counts it, or the failure decode()
    // gives before any image data (tooLarge past the limit).
    std::expected<uint64_t, DecodingError> declared();
    // Then the document itself, to `extent` (reading the headers first if
    // declared() was not called): decode()'s result for the same bytes.
    std::expected<Decoded, DecodingError> document(Extent extent = Extent::document);

    // Whether the rows of a large image (8 MiB of rows or more), read to its
    // whole document, are unfiltered on a worker while this thread inflates
    // them, or all on this thread. Unless told, the worker takes the rows of
    // images of 256 MiB of rows or more where the process may run on several
    // processors. Either way the result is the same; tests and benchmarks
    // compare the two. Shorter extents are always read on one thread.
    void setOverlapped(bool overlapped);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// What the document of a file declares it holds, as documentBytes() counts
// it, read from its headers and the private data alone (the image data is not
// inflated). Fails as decode() would fail before the image data, with
// tooLarge past the limit.
std::expected<uint64_t, DecodingError> declaredBytes(
    std::span<const uint8_t> bytes, uint64_t documentLimit = defaultDocumentLimit);

// The memory a document is counted as holding where reading is bounded: its
// pixel and cell bytes (a mode without cells counts its 768 filler bytes a
// frame), plus frameAllowance a frame and documentAllowance a document for
// the bookkeeping around them, so that many tiny frames or documents are
// bounded too. Saturates instead of overflowing.
inline constexpr uint64_t frameAllowance = 256;
inline constexpr uint64_t documentAllowance = 4096;
uint64_t documentBytes(const PixelDocument& document);
// The same count for one frame of `mode` at the given size.
uint64_t frameBytes(TargetMode mode, int64_t width, int64_t height);
// The longest sheet side a PNG header can hold.
inline constexpr int64_t maxSheetSide = 0x7FFFFFFF;

// ---- The container ------------------------------------------------------------

inline constexpr std::string_view privateChunkType = "pmOR";
// The newest private-chunk format this program reads; the writer writes 2, 3 or 4.
inline constexpr uint8_t newestFormat = 4;
// Inflated private payload limit, before the allowance for the asset table and
// the mode data of the sheet's frames (see payloadLimit()): room for asset
// names, the palette section and the options.
inline constexpr uint64_t basePayloadLimit = 16 * 1024 * 1024;
// Legacy tile sections of tiles4 documents start with one of these bytes and
// hold that many 64-byte tiles.
inline constexpr uint8_t legacyTileMarkers[] = { 40, 80 };

// One chunk of a parsed file. `body` views the bytes handed to chunks(in:).
struct Chunk {
    std::string type;
    std::span<const uint8_t> body;
};

// The mode's position in the list of modes without nextLayer2; none for nextLayer2.
std::optional<uint8_t> modeCode(TargetMode mode);
std::optional<TargetMode> modeFromCode(uint8_t code);
// The private chunk's format number for a document: 4 with several assets or a
// single asset not named "Asset 1", 3 for one "Asset 1" of several frames, else 2.
uint8_t formatNumber(const PixelDocument& document);
// Widest band: the largest frame count × width over the assets.
int64_t sheetWidth(const PixelDocument& document);
int64_t sheetHeight(const PixelDocument& document);
// Colours in PLTE: 16 or 64 (ULA+) in the attribute modes, else the mode's colour count.
int64_t paletteEntryCount(const PixelDocument& document);
// 4 when paletteEntryCount() is at most 16, else 8.
int bitDepth(const PixelDocument& document);

// The inflated private payload may hold this many bytes for a sheet of that
// size in `mode` (none: a mode code the reader does not know) whose document
// counts at most `documentLimit` bytes: the base limit, plus the asset table's
// fixed fields for as many assets as such a sheet can have, plus the most mode
// data its frames can carry (a quarter byte a pixel in the attribute modes, a
// cell byte per 8 × 8 pixels and the legacy tile section in tiles4 and
// sprites4, a byte in the modes with one setting, nothing elsewhere). Every
// document the writer produces within the limit reopens.
uint64_t payloadLimit(
    std::optional<TargetMode> mode, uint64_t sheetWidth, uint64_t sheetHeight, uint64_t documentLimit = UINT64_MAX);
// The most bytes a document PNG whose header says `width` × `height` at
// `depth` can hold as the writer makes it, whose document counts at most
// `documentLimit` bytes: the image data at most as large as the rows it
// deflates (with room for any split into chunks), the private data at most
// what the reader inflates (payloadLimit()), and pngSlack for the small chunks
// and anything another program added. The reader refuses a chunk that would
// end past it (tooMuchOtherData, naming that chunk and the bound), so that a crafted file of
// gigabytes of chunks is not read through. Saturates instead of overflowing.
inline constexpr uint64_t pngSlack = uint64_t(16) << 20;
uint64_t pngBound(uint64_t width, uint64_t height, uint64_t depth, uint64_t documentLimit);
// The most bytes a document PNG holds, as the writer makes it, whose document
// counts at most `documentLimit` bytes, whatever its header says: pngBound()'s
// sum for image rows of a byte a pixel, as many pixels as the limit counts,
// with a filter byte for each row of as many assets as a document may have at
// their tallest (no more rows than pixels), and the private data of those
// pixels and assets (payloadLimit()). The blank pixels that pad a band
// narrower than the sheet are not counted: the writer deflates them at some
// thousand to one, so that they pass the rows' margin (a 64th of them) only
// where they are some fifteen times the bytes the limit counts (64 GiB of
// them under the editor's 4 GiB). Saturates instead of overflowing.
uint64_t fileBound(uint64_t documentLimit);

// Every chunk up to IEND (not included), CRCs verified.
std::expected<std::vector<Chunk>, DecodingError> chunks(std::span<const uint8_t> bytes);

// The image stream inflated and unfiltered row by row, each row handed to
// `row` as one index per pixel (`width` of them; the span is valid during the
// call only). Memory follows the rows that really arrive. False when the stream
// is damaged, holds more or fewer rows than the header says, a row has an
// unknown filter type, or `row` returns false.
bool sheetRows(std::span<const std::span<const uint8_t>> pieces, int64_t width, int64_t height, int bitDepth,
    const std::function<bool(std::span<const uint8_t>)>& row);
// The same rows gathered into one index per pixel, row-major.
std::optional<std::vector<uint8_t>> inflatedSheet(
    std::span<const std::span<const uint8_t>> pieces, int64_t width, int64_t height, int bitDepth);

// 6144 display-file bytes to 256 × 192 pixel bytes (1 ink, 0 paper).
LargeBytes screenBitmapPixels(std::span<const uint8_t> bitmap);
// Row-major bitmap bytes (leftmost pixel in bit 7) to pixel bytes.
LargeBytes linearBitmapPixels(std::span<const uint8_t> bitmap);

} // namespace pixmoor::PixmoorPNG
