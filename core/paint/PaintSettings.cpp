#include "paint/PaintSettings.hpp"

#include "paint/BrushFootprint.hpp"

#include <algorithm>
#include <cmath>

namespace pixmoor {

int64_t PaintSettings::brushSizeAtPressure(std::optional<double> pressure) const
{
    if (!pressure)
        return brushSize;
    // Compared in doubles, so that no pressure (huge, negative or NaN) can
    // overflow the conversion back to an integer.
    const double scaled = std::round(*pressure * double(brushSize));
    if (!(scaled < double(brushSize)))
        return std::max<int64_t>(brushSize, 1);
    return scaled < 1 ? 1 : int64_t(scaled);
}

std::span<const PixelPoint> PaintSettings::footprint() const
{
    return BrushFootprint::offsets(brushSize, roundBrush);
}

PaintSettings PaintSettings::onePixelColour() const
{
    PaintSettings pixel = *this;
    pixel.brushSize = 1;
    pixel.customBrush.reset();
    pixel.stampSpacing = 1;
    pixel.paintMode = BrushPaintMode::colour;
    return pixel;
}

} // namespace pixmoor
