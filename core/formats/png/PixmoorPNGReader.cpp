// The document reader's driving code: the file read front to back from a
// stream, its chunks followed with the project's chunk walker (CRCs checked),
// the headers and the private data read before the image data, which is then
// inflated straight into the frames as its chunks arrive. Nothing holds the
// whole file or the whole inflated sheet.
//
// Failures come in the order the file is read: a chunk that is cut short or
// damaged, then the checks of the header, the private data and the sheet
// (see decode()). A check that fails before the end of the file is reported
// once the rest of its chunks are walked (not inflated), so that a damaged
// chunk anywhere is named first, as a reader of the whole file would.
#include "formats/png/PixmoorPNGReading.hpp"

#include "formats/png/PngChunkReader.hpp"
#include "formats/streams/Inflate.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include <sched.h>

namespace pixmoor::PixmoorPNG {

using namespace reading;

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
    case Kind::tooManyAssets:
        return "The document holds more than " + countText(limit) + " assets, more than Pixmoor opens.";
    case Kind::tooManyFrames:
        return "The document holds more than " + countText(limit) + " frames, more than Pixmoor opens.";
    case Kind::tooMuchOtherData:
        return "The file holds more other data than a document may: its " + chunk + " chunk ends past "
            + sizeText(limit) + ", the most a document file of its image size holds.";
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
    constexpr std::pair<uint64_t, const char*> units[]
        = { { 1ull << 30, " GiB" }, { 1ull << 20, " MiB" }, { 1ull << 10, " KiB" } };
    for (const auto& [unit, name] : units)
        if (bytes >= unit && bytes % unit == 0)
            return countText(bytes / unit) + name;
    return countText(bytes) + (bytes == 1 ? " byte" : " bytes");
}

uint64_t frameBytes(TargetMode mode, int64_t width, int64_t height)
{
    // Valid canvas sizes only (at most 4096 × 4096); the product is taken in
    // 64 bits all the same.
    return saturatedSum(saturatedProduct(uint64_t(std::max<int64_t>(width, 0)), uint64_t(std::max<int64_t>(height, 0))),
        uint64_t(CanvasFormat(mode, width, height, false).cellCount()) + frameAllowance);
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

// What pngBound() and fileBound() add up: image rows of `raw` bytes, private
// data that inflates to `payload`, each stored at worst with room for its
// blocks and chunks, and pngSlack.
uint64_t boundOf(uint64_t raw, uint64_t payload)
{
    return saturatedSum(saturatedSum(raw, raw / 64), saturatedSum(saturatedSum(payload, payload / 64), pngSlack));
}

} // namespace

uint64_t pngBound(uint64_t width, uint64_t height, uint64_t depth, uint64_t documentLimit)
{
    const uint64_t rowBytes = depth == 4 ? (width + 1) / 2 : width;
    return boundOf(saturatedProduct(rowBytes + 1, height), payloadLimit(std::nullopt, width, height, documentLimit));
}

uint64_t fileBound(uint64_t documentLimit)
{
    const uint64_t filterBytes = std::min(documentLimit, saturatedProduct(maxAssets, uint64_t(CanvasFormat::maxSize)));
    return boundOf(
        saturatedSum(documentLimit, filterBytes), payloadLimit(std::nullopt, documentLimit, maxAssets, documentLimit));
}

namespace {

// Fuzz builds take chunks whatever their CRCs: a mutated chunk would almost
// never carry a matching one, and the fuzzer would not get past the walker.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool verifyCRCs = false;
#else
constexpr bool verifyCRCs = true;
#endif

// Image and private data are read from the stream in pieces of this size.
constexpr size_t pieceBytes = size_t(256) << 10;

// Images of at least this many bytes of rows, in rows shorter than the second
// figure, may be unfiltered on a worker while the reading thread inflates
// them when the whole document is read (setOverlapped(true)); smaller images,
// and shorter extents, are read on one thread.
constexpr uint64_t overlappedBytes = uint64_t(8) << 20;
constexpr uint64_t overlappedRowBytes = uint64_t(1) << 20;
// Unless told otherwise, only images of at least this many bytes of rows (16
// frames of 4096 x 4096) are, and only where the process may run on two
// processors or more: the overlap gains a share of the work, while starting
// and feeding the worker costs about the same whatever its length. Measured on
// an eight-core machine shared with other work (load average 9 to 21), beside
// the same build on one thread, as the machine was and beside eight busy
// loops: 65 such frames opened in 0.87 and 0.42 of the time; one frame took
// 1.17 and 0.92 times as long in a freshly started process (the whole
// process 1.18 and 1.16), 0.82 and 1.30 cold in a running one, 1.09 and 0.72
// warm: no gain that holds on both.
constexpr uint64_t overlappedByDefaultBytes = uint64_t(256) << 20;

// Whether the process may run on more than one processor (a set too large
// to ask about has more than one).
bool severalProcessorsAllowed()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) >= 2;
}

// Where the walker stopped on a fault, named as the file's chunks name it: a
// damaged CRC names its chunk; bytes that end before IEND with fewer than a
// chunk's 12 bytes left (between chunks, or inside a chunk's header or a
// body too short to be one) mean there is no IEND; a chunk longer than what
// is left, a header that cannot be a chunk's, or a stream that failed, is the
// "final" chunk damaged. A chunk that would end past what the header lets
// the file hold (pngBound()) is refused as more other data than a document
// may carry, naming it and the bound.
DecodingError chunkFault(
    const PngChunkReader& walker, const std::optional<PngChunkReader::Header>& current, uint64_t currentEnd)
{
    const uint64_t at = walker.consumed();
    const bool inCurrent = current && at <= currentEnd;
    switch (walker.fault()) {
    case PngChunkReader::Fault::none: return DecodingError::missingChunk("IEND"); // the bytes end between chunks
    case PngChunkReader::Fault::notPNG: return DecodingError::notPNG();
    case PngChunkReader::Fault::streamFailed: return DecodingError::damagedChunk("final");
    case PngChunkReader::Fault::pastLimit:
        return DecodingError::tooMuchOtherData(walker.refused().name(), walker.limit());
    case PngChunkReader::Fault::damaged:
        if (inCurrent)
            return DecodingError::damagedChunk(current->name());
        return DecodingError::damagedChunk("final");
    case PngChunkReader::Fault::truncated:
        // Whether the stream's size is known (a chunk refused at its header)
        // or not (a chunk found cut short as it is read), the reason is the same.
        return walker.leftAtLastChunk() < 12 ? DecodingError::missingChunk("IEND")
                                             : DecodingError::damagedChunk("final");
    }
    return DecodingError::damagedChunk("final");
}

} // namespace

std::expected<std::vector<Chunk>, DecodingError> chunks(std::span<const uint8_t> bytes)
{
    SpanStream in(bytes);
    PngChunkReader walker(in, verifyCRCs, bytes.size());
    if (!walker.start())
        return Failure(DecodingError::notPNG());
    std::vector<Chunk> list;
    std::optional<PngChunkReader::Header> current;
    uint64_t currentEnd = signature.size();
    while (true) {
        const auto header = walker.next();
        if (!header)
            return Failure(chunkFault(walker, current, currentEnd));
        current = header;
        currentEnd = walker.consumed() + header->length + 4;
        if (header->is("IEND")) {
            if (!walker.finishChunk())
                return Failure(chunkFault(walker, current, currentEnd));
            return list;
        }
        list.push_back({ std::string(header->name()), bytes.subspan(size_t(walker.consumed()), header->length) });
    }
}

struct DocumentReader::State {
    State(ByteStream& stream, uint64_t documentLimit, uint64_t bytes, uint64_t storedBytes)
        : in(stream)
        , walker(stream, verifyCRCs, bytes)
        , limit(documentLimit)
        , stored(std::min(bytes, storedBytes))
    {
        // Until the header says more: room for the chunks before it.
        walker.setLimit(pngSlack);
    }

    ByteStream& in;
    PngChunkReader walker;
    uint64_t limit;
    uint64_t stored; // at most the bytes the stream holds
    // Rows of large images are unfiltered on a worker beside the inflating
    // thread where overlappedByDefaultBytes says so, unless told otherwise.
    // On a loaded machine each thread gets its share of the processors, and
    // the reading thread never waits for a worker that is late (it takes the
    // batch itself). Only whole documents are read so: the first asset or
    // frame that the preview and the thumbnailer show is read on one thread,
    // whose memory (no ring of batches, no second thread's heap) is what
    // bounds them.
    std::optional<bool> overlapped;
    bool started = false;
    bool ended = false; // IEND read and its CRC checked
    std::optional<DecodingError> failure;
    std::optional<PngChunkReader::Header> current;
    uint64_t currentEnd = signature.size(); // where the current chunk ends, its CRC included

    // What the current chunk holds for later, taken once its CRC is checked.
    enum class Unsettled : uint8_t { none, header, privateData };
    Unsettled unsettled = Unsettled::none;
    std::optional<SmallChunk> ihdr;
    std::optional<ImageHeader> header;
    bool privateSeen = false;
    // The private chunk's body, kept when it comes before the header.
    std::optional<std::vector<uint8_t>> privateBody;
    std::optional<std::expected<Prepared, DecodingError>> privateRead;
    std::optional<Prepared> prepared;
    SmallChunks small;

    // Image data that came before the private data, kept compressed until
    // the private data is read.
    std::vector<uint8_t> early;
    bool earlyTaken = false;
    uint64_t imageBytes = 0;
    bool inImage = false; // the current chunk is image data being inflated
    std::vector<uint8_t> pieces[2]; // read pieces, alternately (the inflater may hold one while it asks for the next)
    size_t nextPiece = 0;

    bool fail(DecodingError error)
    {
        if (!failure)
            failure = std::move(error);
        return false;
    }

    DecodingError fault() const { return chunkFault(walker, current, currentEnd); }

    bool start()
    {
        if (!started) {
            started = true;
            if (!walker.start())
                return fail(DecodingError::notPNG());
        }
        return !failure;
    }

    // The next chunk's header, once what the current one left is taken (its
    // CRC checked). None at the end of the file or on a failure.
    std::optional<PngChunkReader::Header> advance()
    {
        if (failure || ended)
            return std::nullopt;
        const auto next = walker.next();
        if (!next) {
            fail(fault());
            return std::nullopt;
        }
        current = next;
        currentEnd = walker.consumed() + next->length + 4;
        if (!settle())
            return std::nullopt;
        return next;
    }

    bool settle()
    {
        const Unsettled what = std::exchange(unsettled, Unsettled::none);
        if (what == Unsettled::header) {
            auto checked = imageHeader(ihdr->length, ihdr->head);
            if (!checked)
                return fail(checked.error());
            header = *checked;
            if (privateBody)
                privateRead = preparedFromBody();
        }
        if (what != Unsettled::none && privateRead) {
            auto read = std::move(*privateRead);
            privateRead.reset();
            if (!read)
                return fail(read.error());
            prepared = std::move(*read);
        }
        return true;
    }

    // The rest of the current chunk's body, piece by piece.
    std::span<const uint8_t> bodyPiece()
    {
        const size_t count = size_t(std::min<uint64_t>(walker.remaining(), pieceBytes));
        if (count == 0)
            return {};
        std::vector<uint8_t>& piece = pieces[nextPiece++ % 2];
        // Grown to what is asked, never zeroed again: a small part's image
        // data costs its own bytes, not a whole piece.
        if (piece.size() < count)
            piece.resize(count);
        const size_t got = walker.body({ piece.data(), count });
        if (got < count)
            fail(fault()); // the chunk is cut short, or the stream failed
        return { piece.data(), got };
    }

    // The rest of the current chunk's body appended to `out`, as it arrives.
    void appendBody(std::vector<uint8_t>& out)
    {
        for (auto piece = bodyPiece(); !piece.empty(); piece = bodyPiece())
            out.insert(out.end(), piece.begin(), piece.end());
    }

    std::expected<Prepared, DecodingError> preparedFromBody()
    {
        const std::vector<uint8_t>& body = *privateBody;
        if (body.size() < 2)
            return damagedPrivateChunk();
        const auto stream = std::span(body).subspan(2);
        bool given = false;
        const Pieces whole = [&] { return std::exchange(given, true) ? std::span<const uint8_t>() : stream; };
        return preparePrivate(*header, body[0], body[1], whole, stream.size(), limit);
    }

    // A chunk other than the image data: what the document takes from it.
    void take(const PngChunkReader::Header& chunk)
    {
        if (chunk.is("IHDR")) {
            if (ihdr)
                return;
            std::vector<uint8_t> head(std::min<size_t>(chunk.length, 13));
            head.resize(walker.body(head));
            // What the rest of the file may hold, from here on (a header
            // that cannot be a document's fails once its CRC is checked).
            if (head.size() == 13)
                walker.setLimit(pngBound(readUInt32(head.data()), readUInt32(head.data() + 4), head[8], limit));
            ihdr = SmallChunk { chunk.length, std::move(head) };
            unsettled = Unsettled::header;
        } else if (chunk.is(privateChunkType)) {
            if (std::exchange(privateSeen, true))
                return;
            if (!header) {
                // Before the header: kept until the header is read.
                privateBody.emplace();
                appendBody(*privateBody);
                return;
            }
            uint8_t start[2] = {};
            if (chunk.length < 2 || walker.body(start) < 2)
                privateRead = damagedPrivateChunk();
            else
                privateRead = preparePrivate(
                    *header, start[0], start[1], [&] { return bodyPiece(); }, chunk.length - 2, limit);
            unsettled = Unsettled::privateData;
        } else if (chunk.is("IEND")) {
            // Its CRC checked, and nothing after it read: a stream that holds
            // more (an archive entry) is left right after the PNG.
            if (!walker.finishChunk())
                fail(fault());
            ended = true;
        } else if (const size_t used = usedBytes(chunk.name())) {
            std::optional<SmallChunk>& slot = chunk.is("PLTE") ? small.plte
                : chunk.is("tRNS")                             ? small.trns
                                                               : small.phys;
            if (slot)
                return;
            std::vector<uint8_t> head(std::min<size_t>(chunk.length, used));
            head.resize(walker.body(head));
            slot = SmallChunk { chunk.length, std::move(head) };
        }
    }

    // Reads up to the image data, and on until the private data when the
    // image data comes first.
    std::expected<uint64_t, DecodingError> declared()
    {
        if (prepared)
            return prepared->declared;
        if (!start())
            return Failure(*failure);
        while (!prepared && !failure) {
            if (ended) {
                // The whole file read without the private data's checks.
                if (!ihdr)
                    fail(DecodingError::missingChunk("IHDR"));
                else
                    fail(DecodingError::noPixmoorData());
                break;
            }
            const auto chunk = advance();
            if (!chunk)
                break;
            if (!chunk->is("IDAT")) {
                take(*chunk);
                continue;
            }
            imageBytes += chunk->length;
            if (prepared) {
                inImage = true;
                break;
            }
            appendBody(early);
        }
        if (failure)
            return Failure(*failure);
        return prepared->declared;
    }

    // The next piece of the image data: what was kept, then the image data
    // chunks as they come, the chunks between them taken as they pass.
    std::span<const uint8_t> imagePiece()
    {
        if (!std::exchange(earlyTaken, true) && !early.empty())
            return early;
        while (true) {
            if (inImage) {
                if (const auto piece = bodyPiece(); !piece.empty())
                    return piece;
                if (failure)
                    return {};
                inImage = false;
            }
            const auto chunk = advance();
            if (!chunk)
                return {};
            if (chunk->is("IDAT")) {
                imageBytes += chunk->length;
                inImage = true;
            } else {
                take(*chunk);
                if (ended)
                    return {};
            }
        }
    }

    // The chunks after the image data, up to IEND.
    bool walkToEnd()
    {
        inImage = false;
        while (!ended && !failure)
            if (const auto chunk = advance(); chunk && !chunk->is("IDAT"))
                take(*chunk);
        return !failure;
    }

    // The failure as a reader of the whole file names it: the rest of the
    // chunks are walked (not read) first, and a damaged or missing one wins.
    // So does a chunk the walker has stopped on already: one taken after the
    // image data that came first, found cut short as its start was read
    // from a stream of unknown size, where a stream of known size refuses
    // the chunk at its header.
    Failure failedWhole()
    {
        if (!ended && current && walker.fault() != PngChunkReader::Fault::none)
            failure = fault();
        if (!ended && walker.fault() == PngChunkReader::Fault::none) {
            while (true) {
                const auto next = walker.next();
                if (!next) {
                    failure = fault();
                    break;
                }
                current = next;
                currentEnd = walker.consumed() + next->length + 4;
                if (next->is("IEND")) {
                    if (!walker.finishChunk())
                        failure = fault();
                    break;
                }
            }
            ended = true;
        }
        // A chunk cut short or no chunk's at all may be where the stream
        // itself broke (an archive entry damaged past there): the rest is
        // passed over, up to what the header lets the file hold, so that the
        // stream says so (failed()) to the caller. Nothing after IEND is.
        const bool beforeEnd = !(current && current->is("IEND"));
        if (beforeEnd
            && (walker.fault() == PngChunkReader::Fault::truncated || walker.fault() == PngChunkReader::Fault::damaged))
            in.skip(walker.limit() - std::min(walker.limit(), walker.consumed()));
        return Failure(*failure);
    }

    std::expected<Decoded, DecodingError> document(Extent extent)
    {
        const bool whole = extent == Extent::document;
        if (auto read = declared(); !read)
            return whole ? failedWhole() : Failure(read.error());
        Prepared& ready = *prepared;
        const ImageHeader& size = ready.header;
        // Frame buffers may reserve up to 64 times the file's stored size
        // ahead of their data (more than indexed pictures usually inflate
        // to). A reserved frame costs address space until its rows arrive,
        // but its first rows touch a whole huge page: frames that each get a
        // few rows cost 2 MiB apiece, and the budget is what bounds them.
        const uint64_t budget = std::max<uint64_t>(
            1 << 16, std::min(ready.declared, stored == UINT64_MAX ? UINT64_MAX : saturatedProduct(stored, 64)));
        SheetFrames sheet(ready.layouts, size.width, budget, extent);
        // Short of the whole document, inflating stops once the frames wanted are whole.
        const auto takeRow
            = [&](std::span<const uint8_t> row) { return sheet.addRow(row) && (whole || !sheet.complete()); };
        const uint64_t rowBytes = size.depth == 8 ? uint64_t(size.width) : (uint64_t(size.width) + 1) / 2;
        bool rowsWhole = false;
        // Whether the stream was handed to the overlapped rows: where their
        // ring of batches finds no memory they refuse before inflating, and
        // the rows are read on one thread instead, which needs less and
        // names running out as such rather than as damaged image data.
        bool inflating = false;
        const uint64_t rowsBytes = saturatedProduct(rowBytes + 1, uint64_t(size.height));
        if (whole && rowsBytes >= overlappedBytes && rowBytes < overlappedRowBytes
            && (overlapped ? *overlapped : rowsBytes >= overlappedByDefaultBytes && severalProcessorsAllowed())) {
            rowsWhole = overlappedRows(
                [&](const InflateSink& sink) {
                    inflating = true;
                    return Inflate::zlibStream([&] { return imagePiece(); }, sink.space, sink.filled);
                },
                size.width, size.height, size.depth, takeRow);
        }
        if (!inflating) {
            RowReader rows(size.width, size.height, size.depth, takeRow);
            rowsWhole = rows.valid()
                && Inflate::zlibStream([&] { return imagePiece(); }, [&] { return rows.space(); },
                    [&](size_t count) { return rows.filled(count); })
                && rows.complete();
        }
        if (failure)
            return whole ? failedWhole() : Failure(*failure);
        if (imageBytes == 0)
            return (fail(DecodingError::missingChunk("IDAT")), failedWhole());
        if (!rowsWhole && !(!whole && sheet.complete()))
            return whole ? (fail(DecodingError::damagedChunk("IDAT")), failedWhole())
                         : Failure(DecodingError::damagedChunk("IDAT"));
        if (whole && !walkToEnd())
            return failedWhole();
        // Only now, with every row of the frames kept here, do frames that
        // left others get the rows they had in common.
        sheet.settle();
        return buildDocument(ready, sheet, small, extent);
    }
};

DocumentReader::DocumentReader(ByteStream& in, uint64_t documentLimit, uint64_t available, uint64_t stored)
    : m_state(std::make_unique<State>(in, documentLimit, available, stored))
{
}

DocumentReader::~DocumentReader() = default;

void DocumentReader::setOverlapped(bool overlapped)
{
    m_state->overlapped = overlapped;
}

std::expected<uint64_t, DecodingError> DocumentReader::declared()
{
    return m_state->declared();
}

std::expected<Decoded, DecodingError> DocumentReader::document(Extent extent)
{
    return m_state->document(extent);
}

std::expected<Decoded, DecodingError> decode(std::span<const uint8_t> bytes, uint64_t documentLimit, Extent extent)
{
    SpanStream in(bytes);
    return DocumentReader(in, documentLimit, bytes.size()).document(extent);
}

std::expected<uint64_t, DecodingError> declaredBytes(std::span<const uint8_t> bytes, uint64_t documentLimit)
{
    SpanStream in(bytes);
    return DocumentReader(in, documentLimit, bytes.size()).declared();
}

} // namespace pixmoor::PixmoorPNG
