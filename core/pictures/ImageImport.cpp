#include "pictures/ImageImport.hpp"

#include "pictures/ColourReduction.hpp"

namespace pixmoor {

std::optional<ImageImport::Result> ImageImport::result(const SourceImage& image, std::stop_token stop) const
{
    if (!format.isValid())
        return std::nullopt;
    if (cut.kind == ImportCut::Kind::tiles && format.mode != TargetMode::tiles4)
        return std::nullopt;
    auto picture = fitted(image, format, placement, scaling, stop);
    if (!picture)
        return std::nullopt;
    const bool attributes = format.mode == TargetMode::spectrum || format.mode == TargetMode::timexHiColour;
    auto document = importedDocument(*picture, format, ulaPlus && attributes, stop);
    if (!document)
        return std::nullopt;

    switch (cut.kind) {
    case ImportCut::Kind::single: return Result { std::move(*document), std::nullopt };
    case ImportCut::Kind::tiles: {
        auto cutPatterns = patterns(*document, cut.width, cut.height);
        if (!cutPatterns)
            return std::nullopt;
        const std::vector<Pattern> distinct = Pattern::unique(*cutPatterns);
        const int64_t count = int64_t(distinct.size()) * (cut.width / 8) * (cut.height / 8);
        // The distinct tiles of every frame are laid out on one canvas as
        // wide as the picture's; taller than a canvas can be, there is no
        // document to make.
        const int64_t columns = format.width / cut.width;
        const int64_t rows = (int64_t(distinct.size()) + columns - 1) / columns;
        if (rows * cut.height > CanvasFormat::maxSize)
            return std::nullopt;
        return Result { documentFromPatterns(distinct, columns, *document), count };
    }
    case ImportCut::Kind::sprites: {
        auto sheet = documentFromSheet(*document, cut.width, cut.height, cut.layout, true);
        if (!sheet)
            return std::nullopt;
        int64_t frames = 0;
        for (const Asset& asset : sheet->assets)
            frames += int64_t(asset.frames.size());
        return Result { std::move(*sheet), frames * (cut.width / 16) * (cut.height / 16) };
    }
    }
    return std::nullopt;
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
