#pragma once

#include "document/PixelPoint.hpp"
#include "paint/AntialiasLevel.hpp"
#include "paint/BrushPaintMode.hpp"
#include "paint/ColourRamp.hpp"
#include "paint/PerspectiveSettings.hpp"
#include "paint/PixelBrush.hpp"
#include "paint/Symmetry.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixmoor {

// Everything one painting action needs: the colour, the brush, the eraser,
// spacing, symmetry, painting mode, perspective and antialiasing. Built by the
// caller for every action; never stored (the stored painting options are
// BrushModeSettings).
//
// Colour: `index` is painted in the modes without attribute cells (in sprites4
// and tiles4 its high nibble is the cell's palette offset and its low nibble the
// pixel); the attribute modes write `ink`, `paper`, `bright` and `flash` into
// the pixel's cell, each under its own write switch.
struct PaintSettings {
    uint8_t index = 7;
    uint8_t ink = 7; // INK 0...7
    uint8_t paper = 0; // PAPER 0...7
    bool bright = false;
    // The bitmap bit a stroke sets when it writes both INK and PAPER, or
    // neither: false sets ink bits (1), true paper bits (0).
    bool paperBit = false;
    bool writeInk = true; // in sprites4/tiles4: the pixel nibble
    bool writePaper = true; // in sprites4/tiles4: the cell's palette offset
    bool writeBright = true;
    bool writeFlash = false;
    bool flash = false;
    // Side of the plain brush in pixels; painted clamped to 1...32.
    int64_t brushSize = 1;
    bool roundBrush = false;
    // The eraser: strokes write the erase value instead of a colour.
    bool erasing = false;
    // What the eraser writes in documents without a transparentValue.
    uint8_t eraseIndex = 0;
    // Painted instead of the plain brush (the eraser always uses the plain one).
    std::optional<PixelBrush> customBrush;
    // A line paints every stampSpacing-th point; below 2 means every point.
    int64_t stampSpacing = 1;
    SymmetrySettings symmetry;
    BrushPaintMode paintMode = BrushPaintMode::matte;
    std::vector<ColourRamp> colourRamps = ColourRamp::defaultRamps();
    bool reverseRamp = false;
    PerspectiveSettings perspective;
    AntialiasLevel antialias = AntialiasLevel::none;

    // Whether a cycling or shading stroke works on PAPER (true) or INK (false).
    bool drawsPaper() const { return writePaper && (!writeInk || paperBit); }
    bool writesInkAndPaper() const { return writeInk && writePaper; }
    bool writesBitmapOnly() const { return !writeInk && !writePaper; }
    // Whether a brush or effect pixel of this kind (ink or paper) leaves the
    // document's pixel as it is in an attribute mode: ink pixels when only PAPER
    // is written, paper pixels when only INK is written.
    bool keepsSpectrumPixel(bool ink) const { return ink ? (writePaper && !writeInk) : (writeInk && !writePaper); }
    // The brush size under an optional pen pressure: round(pressure × size),
    // never above the size and at least 1.
    int64_t brushSizeAtPressure(std::optional<double> pressure) const;
    // The plain brush's offsets for this size and shape.
    std::span<const PixelPoint> footprint() const;
    // These settings with a one-pixel plain brush in the "colour" mode, every
    // stamp point once: what fills and text paint each of their pixels with.
    PaintSettings onePixelColour() const;

    // Colour ramps, with `limit` the number of colours a ramp may address
    // (rampLimit of the document's mode).
    std::vector<uint8_t> ramp(uint8_t containing, int64_t limit) const
    {
        return rampContaining(colourRamps, containing, limit);
    }
    uint8_t cycled(uint8_t colour, int64_t phase, int64_t limit) const
    {
        return cycledColour(colourRamps, reverseRamp, colour, phase, limit);
    }
    uint8_t shaded(uint8_t colour, uint8_t foreground, int64_t limit) const
    {
        return shadedColour(colourRamps, reverseRamp, colour, foreground, limit);
    }
    // shaded() of every colour 0...255, looked up once.
    std::array<uint8_t, 256> shadedColours(uint8_t foreground, int64_t limit) const
    {
        return pixmoor::shadedColours(colourRamps, reverseRamp, foreground, limit);
    }

    friend bool operator==(const PaintSettings&, const PaintSettings&) = default;
};

} // namespace pixmoor
