/*
 * Derives the texts and sizes used to present a document without changing it. The one-argument
 * details() builds a row per asset and passes them to the two-argument form, which puts the mode,
 * palette and asset count in front. The other functions work independently on a mode or a const
 * document.
 */
#include "document/DocumentSummary.hpp"

#include "document/PixelDocument.hpp"

#include <algorithm>
#include <cmath>

namespace pixmoor {

// Not a unique key: nextLayer2 and next320 share "L2". A value outside the listed cases gives an
// empty text.
std::string_view badge(TargetMode mode)
{
    switch (mode) {
    case TargetMode::spectrum: return "ZX";
    case TargetMode::nextLayer2: return "L2";
    case TargetMode::next320: return "L2";
    case TargetMode::next640: return "L2 16";
    case TargetMode::timexHiColour: return "HCOL";
    case TargetMode::timexHiRes: return "HRES";
    case TargetMode::loRes: return "LORES";
    case TargetMode::loRes16: return "LO16";
    case TargetMode::sprites4: return "SPR4";
    case TargetMode::sprites8: return "SPR8";
    case TargetMode::tiles4: return "TILE";
    }
    return {};
}

PixelDocument firstFrameOfFirstAsset(const PixelDocument& document)
{
    PixelDocument copy = document;
    // With no assets the copy is returned as it is, its currentAsset untouched; front() below
    // needs at least one.
    if (copy.assets.empty())
        return copy;
    copy.currentAsset = 0;
    // A reference into the copy, so setting currentFrame leaves the caller's document alone.
    Asset& first = copy.assets.front();
    copy.format.width = first.width;
    copy.format.height = first.height;
    if (!first.frames.empty())
        first.currentFrame = 0;
    return copy;
}

std::string paletteDescription(const PixelDocument& document)
{
    const TargetMode mode = document.mode();
    if (!mode.hasEditablePalette())
        return document.ulaPlus ? "ULA+" : "Spectrum colours";
    // The palette of a new document does not depend on its size.
    const bool untouched = document.palette == PixelDocument(mode).palette;
    return untouched ? "Hardware default" : "Custom";
}

std::vector<DetailRow> details(const PixelDocument& document)
{
    std::vector<DetailRow> assetRows;
    for (const Asset& asset : document.assets)
        assetRows.push_back(assetDetail(asset.name, asset.width, asset.height, int64_t(asset.frames.size())));
    return details(document, std::move(assetRows));
}

std::vector<DetailRow> details(const PixelDocument& document, std::vector<DetailRow> assetRows)
{
    // The count comes from the rows given, not from document.assets, so a partly decoded document
    // still reports every asset it was given a row for. It is read here, before the rows are moved
    // from.
    std::vector<DetailRow> rows {
        { "Mode", std::string(document.mode().title()) },
        { "Palette", paletteDescription(document) },
        { "Assets", std::to_string(assetRows.size()) },
    };
    rows.insert(rows.end(), std::make_move_iterator(assetRows.begin()), std::make_move_iterator(assetRows.end()));
    return rows;
}

DetailRow assetDetail(std::string name, int64_t width, int64_t height, int64_t frames)
{
    return { std::move(name),
        std::to_string(width) + " \u00D7 " + std::to_string(height) + ", " + std::to_string(frames)
            + (frames == 1 ? " frame" : " frames") };
}

DisplaySize displaySize(const PixelDocument& document, double width, double height)
{
    const double displayWidth = double(document.format.width) * document.format.pixelAspect();
    const double displayHeight = double(document.format.height);
    // Written so that NaN areas also give 0 × 0.
    if (!(displayWidth > 0) || !(displayHeight > 0) || !(width > 0) || !(height > 0))
        return {};
    // The smaller ratio makes both sides fit, and rounding down keeps that true. With a pixel
    // aspect of 1, 256 × 192 in 600 × 400 gets 2.08, floored to 2, so 512 × 384; in 128 × 128 it
    // gets 0.5, kept as it is, so 128 × 96.
    double scale = std::min(height / displayHeight, width / displayWidth);
    if (scale >= 1)
        scale = std::floor(scale);
    return { displayWidth * scale, displayHeight * scale };
}

} // namespace pixmoor
