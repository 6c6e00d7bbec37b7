// A custom brush from the brush list's JSON on arbitrary bytes. Whatever
// decodes must round-trip through JSON; a valid brush must stay valid when
// flipped and rotated, and stamp and fill without faults in a document of
// every mode (those it cannot paint must stay unchanged); an invalid brush must
// paint nothing.
#include "document/Json.hpp"
#include "document/PixelDocument.hpp"
#include "paint/BrushStamp.hpp"
#include "paint/Fill.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PixelBrush.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <span>

using namespace pixmoor;

namespace {

void paintEverywhere(const PixelBrush& brush, uint8_t variant)
{
    PaintSettings settings;
    settings.customBrush = brush;
    const auto modes = BrushPaintMode::allCases();
    settings.paintMode = modes[variant % modes.size()];
    settings.symmetry.mode = (variant & 0x10) ? SymmetryMode::radial : SymmetryMode::leftRight;
    settings.symmetry.segments = 3 + (variant >> 5);
    settings.writePaper = (variant & 0x20) != 0;
    settings.colourRamps[0] = ColourRamp(0, 15, true);
    FillSettings fill;
    fill.style = FillStyle::allCases()[3 + variant % 4];
    fill.brushOpaque = (variant & 0x40) != 0;
    for (TargetMode mode : TargetMode::allCases()) {
        PixelDocument document(mode);
        const PixelDocument before = document;
        paint(document, { 5, 7 }, settings, 1, PixelPoint { 3, 3 });
        stamp(document, brush, { -2, 40 }, settings.symmetry, nullptr);
        fillPixels(document, std::vector<PixelPoint> { { 0, 0 }, { 1, 0 }, { 9, 4 }, { 2, 2 } }, settings, fill);
        if ((!brush.isValid() || !brush.isCompatible(mode)) && document != before)
            std::abort();
        if (!document.isValid())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const uint8_t variant = data[0];
    auto brush = decodeJson<PixelBrush>(std::span<const uint8_t>(data + 1, size - 1));
    if (!brush)
        return 0;
    const auto back = decodeJson<PixelBrush>(nlohmann::json(*brush));
    if (!back || *back != *brush)
        std::abort();
    paintEverywhere(*brush, variant);
    if (!brush->isValid())
        return 0;
    brush->flip(true);
    brush->rotateClockwise();
    brush->flip(false);
    if (!brush->isValid())
        std::abort();
    paintEverywhere(*brush, uint8_t(variant + 1));
    return 0;
}
