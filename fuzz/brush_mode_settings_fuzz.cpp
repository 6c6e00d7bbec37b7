// The stored painting options on arbitrary bytes. Whatever decodes must survive
// validity checks for every screen mode, drive the drawing-helper arithmetic
// without faults when valid, paint (valid or not) in a document of every mode,
// and encode to JSON that decodes to the same value.
#include "document/CanvasFormat.hpp"
#include "document/Json.hpp"
#include "document/PixelDocument.hpp"
#include "paint/BrushModeSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PixelBrush.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

using namespace pixmoor;

namespace {

bool allFinite(const PerspectiveSettings& p)
{
    return std::isfinite(p.pitch) && std::isfinite(p.yaw) && std::isfinite(p.roll) && std::isfinite(p.depth)
        && std::isfinite(p.brushScale) && (!p.centreX || std::isfinite(*p.centreX))
        && (!p.centreY || std::isfinite(*p.centreY));
}

// A brush of one cell (8 × 8 in spectrum, 8 × 1 in timexHiColour, 3 × 2
// elsewhere) in the document's mode and palette, with a transparent colour.
PixelBrush smallBrush(const PixelDocument& document)
{
    const TargetMode mode = document.format.mode;
    PixelBrush brush;
    brush.mode = mode;
    brush.width = mode.usesAttributes() ? 8 : 3;
    brush.height = mode == TargetMode::spectrum ? 8 : mode == TargetMode::timexHiColour ? 1 : 2;
    for (int64_t i = 0; i < brush.width * brush.height; ++i)
        brush.pixels.push_back(uint8_t(i % std::min<int64_t>(mode.colourCount(), 2 + i)));
    if (mode.usesAttributes()) {
        for (uint8_t& p : brush.pixels)
            p &= 1;
        brush.attributes.assign(1, 0x57);
    }
    brush.palette = document.palette;
    brush.transparentIndex = 0;
    if (!brush.isValid())
        std::abort();
    return brush;
}

// A short stroke with the decoded options in a document of every mode, under
// each symmetry, with the plain brush and with a custom one. The perspective centre, when there is one, doubles as the
// symmetry centre, and so does its product with the depth, so that stored
// doubles of any size, their infinities and NaN reach the copier.
void paintWith(const BrushModeSettings& options, bool scaledCentre)
{
    PaintSettings settings;
    settings.paintMode = options.mode;
    settings.colourRamps = options.ramps;
    settings.reverseRamp = options.reverse;
    settings.index = 3;
    settings.brushSize = 5;
    settings.roundBrush = true;
    if (options.perspective) {
        settings.perspective = *options.perspective;
        const double scale = scaledCentre ? options.perspective->depth : 1.0;
        if (options.perspective->centreX)
            settings.symmetry.centreX = *options.perspective->centreX * scale;
        if (options.perspective->centreY)
            settings.symmetry.centreY = *options.perspective->centreY * scale;
        settings.symmetry.segments = options.perspective->gridSpacing;
    }
    for (TargetMode mode : TargetMode::allCases()) {
        PixelDocument document(mode);
        // The plain brush, then a custom brush (laid on the plane when the
        // options enable perspective) at each antialiasing level in turn.
        for (bool custom : { false, true }) {
            settings.customBrush.reset();
            if (custom)
                settings.customBrush = smallBrush(document);
            for (SymmetryMode symmetry : symmetry_mode::allCases) {
                settings.symmetry.mode = symmetry;
                const auto levels = AntialiasLevel::allCases();
                settings.antialias
                    = custom ? levels[size_t(symmetry) % levels.size()] : AntialiasLevel(AntialiasLevel::none);
                const PixelPoint points[] = { { 10, 10 }, { 12, 11 }, { -3, 4 } };
                for (int64_t k = 0; k < 3; ++k)
                    paint(document, points[k], settings, k, k ? std::optional(points[k - 1]) : std::nullopt);
            }
        }
        if (!document.isValid())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const auto settings = decodeJson<BrushModeSettings>(std::span<const uint8_t>(data, size));
    if (!settings)
        return 0;
    for (TargetMode mode : TargetMode::allCases()) {
        for (bool halfWidth : { false, true }) {
            CanvasFormat format(mode, mode.width(), mode.height(), halfWidth);
            if (!settings->isValid(format) || !settings->helpers)
                continue;
            const auto& helpers = *settings->helpers;
            for (PixelPoint p : { PixelPoint { -7, 300 }, PixelPoint { 13, 5 }, PixelPoint { 16384, -16384 } }) {
                auto snapped = helpers.grid.snapped(p, false, true, format);
                if (snapped.x < 0 || snapped.x >= format.width || snapped.y < 0 || snapped.y >= format.height)
                    std::abort();
                (void)helpers.grid.snapped(p, true, false, format);
                auto direction = helpers.direction({ 1, 2 }, p, format);
                (void)helpers.constrained(p, { 1, 2 }, direction, format);
                (void)helpers.constrained(p, { 1, 2 }, ConstraintDirection::diagonalUp, format);
                (void)helpers.square(p, { 1, 2 }, format);
            }
        }
    }
    paintWith(*settings, false);
    if (settings->perspective)
        paintWith(*settings, true);
    if (settings->perspective && !allFinite(*settings->perspective))
        return 0;
    const auto back = decodeJson<BrushModeSettings>(std::string_view(encodeCompact(*settings)));
    if (!back || *back != *settings)
        std::abort();
    return 0;
}
