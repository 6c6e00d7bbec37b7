/*
 * Turns a picture into a document in three stages: each frame is fitted to the canvas, handed to
 * the colour reduction, and the reduced document is then kept whole or cut into tiles or sprites.
 * Both entry points, one for a picture in memory and one for file bytes, drive the same sequence
 * of start, then add for each frame in order, then result. Limits are tested twice, on a blank
 * document before any fitting and on the cut document at the end. A refusal with an empty limit
 * means bad options, a cut that failed or a stop.
 */
#include "pictures/ImageImport.hpp"

#include "pictures/ColourReduction.hpp"
#include "pictures/ImageFitting.hpp"

#include "formats/png/PixmoorPNG.hpp"

namespace pixmoor {

namespace {

using Refused = std::unexpected<ImageImport::Refusal>;

// The document of `frames` frames of the format, all sharing one blank
// frame's buffers: what the import makes of them costs what it counts, and
// counts here without a pixel of it made.
PixelDocument framesOf(const CanvasFormat& format, size_t frames)
{
    PixelDocument document(format);
    Asset& asset = document.asset();
    const Frame blank = asset.frames.front();
    // A count of zero is treated as one frame, so the counted document is never without a frame.
    asset.frames = FrameList(std::max<size_t>(frames, 1), blank);
    return document;
}

// The limit `document` passes, as a refusal.
std::optional<Refused> refusedAt(const PixelDocument& document)
{
    if (auto limit = documentRefusal(document))
        return Refused(ImageImport::Refusal { limit });
    return std::nullopt;
}

} // namespace

// The import is held by value, so the caller's options may go away between start() and result(),
// which still reads the cut and the format from here.
struct ImageImport::Frames::State {
    ImageImport import;
    FrameFitting fitting;
    FrameReduction reduction;

    // The ulaPlus flag reaches the reduction only in the two modes that honour it; in other modes
    // a set flag is dropped here and doesn't refuse the import.
    State(const ImageImport& import, int64_t width, int64_t height)
        : import(import)
        , fitting(width, height, import.format, import.placement, import.scaling)
        , reduction(import.format,
              import.ulaPlus
                  && (import.format.mode == TargetMode::spectrum || import.format.mode == TargetMode::timexHiColour))
    {
    }
};

std::expected<ImageImport::Frames, ImageImport::Refusal> ImageImport::Frames::start(
    const ImageImport& import, int64_t width, int64_t height, size_t frames)
{
    const Refused none(Refusal {});
    const CanvasFormat& format = import.format;
    // The format is tested before framesOf() builds a document from it.
    if (!format.isValid())
        return none;
    if (import.cut.kind == ImportCut::Kind::tiles && format.mode != TargetMode::tiles4)
        return none;
    // Every frame is fitted to the whole canvas before it is cut: frames that
    // together pass what a document holds are refused before any is fitted,
    // and so, as one image, are too many frames or too wide a sheet of them.
    const PixelDocument counted = framesOf(format, frames);
    // Only a single image is held to every document limit here. With a cut, the frame count and
    // size of the uncut canvas aren't those of the final document, so just its bytes are tested
    // now and result() tests the rest on what the cut makes.
    if (import.cut.kind == ImportCut::Kind::single) {
        if (auto refused = refusedAt(counted))
            return *refused;
    } else if (const uint64_t bytes = PixmoorPNG::documentBytes(counted); bytes > PixmoorPNG::defaultDocumentLimit) {
        return Refused(Refusal {
            CommandRefusal { CommandRefusal::Amount::documentBytes, bytes, PixmoorPNG::defaultDocumentLimit } });
    }
    Frames made;
    made.m_state = std::make_unique<State>(import, width, height);
    return made;
}

ImageImport::Frames::Frames() = default;
ImageImport::Frames::~Frames() = default;
ImageImport::Frames::Frames(Frames&&) noexcept = default;
ImageImport::Frames& ImageImport::Frames::operator=(Frames&&) noexcept = default;

bool ImageImport::Frames::add(const SourceImage::Frame& frame, std::stop_token stop)
{
    // A frame whose fitting was stopped never reaches the reduction. After false the sequence
    // lacks a frame, so both callers below give up at once.
    auto fitted = m_state->fitting.next(frame, stop);
    return fitted && m_state->reduction.add(*fitted, stop);
}

// Consumes the object: the state is gone afterwards, so neither add() nor result() may be called
// on it again.
std::expected<ImageImport::Result, ImageImport::Refusal> ImageImport::Frames::result(std::stop_token stop) &&
{
    const Refused none(Refusal {});
    // A copy, because cut and format refer into it and are used after the state is reset.
    const ImageImport import = m_state->import;
    const ImportCut& cut = import.cut;
    const CanvasFormat& format = import.format;
    auto document = std::move(m_state->reduction).document(stop);
    // Frees what fitting and reduction still hold before the cut builds a second document.
    m_state.reset();
    if (!document)
        return none;

    switch (cut.kind) {
    case ImportCut::Kind::single: return Result { std::move(*document), std::nullopt };
    case ImportCut::Kind::tiles: {
        auto cutPatterns = patterns(*document, cut.width, cut.height);
        if (!cutPatterns)
            return none;
        const std::vector<Pattern> distinct = Pattern::unique(*cutPatterns);
        // Counted in 8 × 8 units: 10 distinct tiles of 16 × 16 need 10 × 2 × 2 = 40.
        const int64_t count = int64_t(distinct.size()) * (cut.width / 8) * (cut.height / 8);
        // The distinct tiles of every frame are laid out on one canvas as
        // wide as the picture's; taller than a canvas can be, the refusal
        // names that height.
        const int64_t columns = format.width / cut.width;
        // Rounded up so that a part-filled last row counts: 45 tiles of 16 × 16 on a canvas 320
        // wide give 20 columns and (45 + 19) / 20 = 3 rows, 48 pixels high.
        const int64_t rows = (int64_t(distinct.size()) + columns - 1) / columns;
        if (rows * cut.height > CanvasFormat::maxSize)
            return Refused(Refusal { CommandRefusal {
                CommandRefusal::Amount::canvasHeight, uint64_t(rows * cut.height), uint64_t(CanvasFormat::maxSize) } });
        PixelDocument laidOut = documentFromPatterns(distinct, columns, *document);
        if (auto refused = refusedAt(laidOut))
            return *refused;
        return Result { std::move(laidOut), count };
    }
    case ImportCut::Kind::sprites: {
        auto sheet = documentFromSheet(*document, cut.width, cut.height, cut.layout, true);
        if (!sheet)
            return none;
        // The sheet replaces the uncut document, which is let go before the sheet is tested.
        document.reset();
        if (auto refused = refusedAt(*sheet))
            return *refused;
        // Sums the frames of every asset on the sheet, then counts each in 16 × 16 units: 5 frames
        // of 32 × 16 need 10 patterns.
        int64_t frames = 0;
        for (const Asset& asset : sheet->assets)
            frames += int64_t(asset.frames.size());
        return Result { std::move(*sheet), frames * (cut.width / 16) * (cut.height / 16) };
    }
    }
    return none;
}

std::expected<ImageImport::Result, ImageImport::Refusal> ImageImport::result(
    const SourceImage& image, std::stop_token stop) const
{
    auto frames = Frames::start(*this, image.width, image.height, image.frames.size());
    if (!frames)
        return std::unexpected(frames.error());
    for (const SourceImage::Frame& frame : image.frames)
        if (!frames->add(frame, stop))
            return Refused(Refusal {});
    return std::move(*frames).result(stop);
}

std::expected<ImageImport::Result, FileImportFailure> importedFromData(std::span<const uint8_t> bytes,
    const std::function<ImageImport(int64_t width, int64_t height)>& options, std::stop_token stop)
{
    // Empty until the decoder reports the picture's size, since the options, and so the import,
    // depend on it.
    std::optional<ImageImport::Frames> frames;
    // Carries the reason out of the callbacks, which can only answer true or false.
    std::optional<ImageImport::Refusal> refused;
    SourceImage::FrameSink sink;
    sink.start = [&](int64_t width, int64_t height, int64_t count) {
        auto started = ImageImport::Frames::start(options(width, height), width, height, size_t(count));
        if (!started) {
            refused = started.error();
            return false;
        }
        frames.emplace(std::move(*started));
        return true;
    };
    sink.frame = [&](SourceImage::Frame frame) {
        if (frames->add(frame, stop))
            return true;
        refused = ImageImport::Refusal {};
        return false;
    };
    // The decode error is looked at first, so a refusal noted by a callback is reported only when
    // fromData itself returns a value after that callback gave false.
    auto decoded = SourceImage::fromData(bytes, sink);
    if (!decoded)
        return std::unexpected(FileImportFailure(decoded.error()));
    if (refused)
        return std::unexpected(FileImportFailure(*refused));
    // Decoding ended without an error but start was never called, so there is no import to finish;
    // this also guards the dereference below.
    if (!frames)
        return std::unexpected(FileImportFailure(SourceImage::DecodeFailure(SourceImage::DecodeError::unreadable)));
    auto result = std::move(*frames).result(stop);
    if (!result)
        return std::unexpected(FileImportFailure(result.error()));
    return std::move(*result);
}

std::string ImageImport::Refusal::message(const ImportCut& cut) const
{
    if (!limit)
        return {};
    // Only the opening of the sentence is made here, such as "Cutting into 8 × 8 tiles";
    // refusalText completes it from the limit.
    std::string doing = "Importing the picture";
    if (cut.kind != ImportCut::Kind::single)
        doing = "Cutting into " + std::to_string(cut.width) + " × " + std::to_string(cut.height)
            + (cut.kind == ImportCut::Kind::tiles ? " tiles" : " sprites");
    return refusalText(doing, *limit);
}

// Text and not a number, because the answer for tiles4 carries a condition.
std::optional<std::string_view> patternCapacity(TargetMode mode)
{
    switch (mode) {
    case TargetMode::sprites4: return "128";
    case TargetMode::sprites8: return "64";
    case TargetMode::tiles4: return "256, or 512 with NextReg $6B bit 1";
    default: return std::nullopt;
    }
}

} // namespace pixmoor
