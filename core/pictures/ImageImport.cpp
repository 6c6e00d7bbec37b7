#include "pictures/ImageImport.hpp"

#include "pictures/ColourReduction.hpp"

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

std::expected<ImageImport::Result, ImageImport::Refusal> ImageImport::result(
    const SourceImage& image, std::stop_token stop) const
{
    const Refused none(Refusal {});
    if (!format.isValid())
        return none;
    if (cut.kind == ImportCut::Kind::tiles && format.mode != TargetMode::tiles4)
        return none;
    // Every frame is fitted to the whole canvas before it is cut: frames that
    // together pass what a document holds are refused before any is fitted,
    // and so, as one image, are too many frames or too wide a sheet of them.
    {
        const PixelDocument counted = framesOf(format, image.frames.size());
        if (cut.kind == ImportCut::Kind::single) {
            if (auto refused = refusedAt(counted))
                return *refused;
        } else if (const uint64_t bytes = PixmoorPNG::documentBytes(counted);
                   bytes > PixmoorPNG::defaultDocumentLimit) {
            return Refused(Refusal {
                CommandRefusal { CommandRefusal::Amount::documentBytes, bytes, PixmoorPNG::defaultDocumentLimit } });
        }
    }
    auto picture = fitted(image, format, placement, scaling, stop);
    if (!picture)
        return none;
    const bool attributes = format.mode == TargetMode::spectrum || format.mode == TargetMode::timexHiColour;
    auto document = importedDocument(*picture, format, ulaPlus && attributes, stop);
    if (!document)
        return none;

    switch (cut.kind) {
    case ImportCut::Kind::single: return Result { std::move(*document), std::nullopt };
    case ImportCut::Kind::tiles: {
        auto cutPatterns = patterns(*document, cut.width, cut.height);
        if (!cutPatterns)
            return none;
        const std::vector<Pattern> distinct = Pattern::unique(*cutPatterns);
        const int64_t count = int64_t(distinct.size()) * (cut.width / 8) * (cut.height / 8);
        // The distinct tiles of every frame are laid out on one canvas as
        // wide as the picture's; taller than a canvas can be, the refusal
        // names that height.
        const int64_t columns = format.width / cut.width;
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
        document.reset();
        if (auto refused = refusedAt(*sheet))
            return *refused;
        int64_t frames = 0;
        for (const Asset& asset : sheet->assets)
            frames += int64_t(asset.frames.size());
        return Result { std::move(*sheet), frames * (cut.width / 16) * (cut.height / 16) };
    }
    }
    return none;
}

std::string ImageImport::Refusal::message(const ImportCut& cut) const
{
    if (!limit)
        return {};
    std::string doing = "Importing the picture";
    if (cut.kind != ImportCut::Kind::single)
        doing = "Cutting into " + std::to_string(cut.width) + " × " + std::to_string(cut.height)
            + (cut.kind == ImportCut::Kind::tiles ? " tiles" : " sprites");
    return refusalText(doing, *limit);
}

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
