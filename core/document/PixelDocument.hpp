#pragma once

#include "document/Asset.hpp"
#include "document/CanvasFormat.hpp"
#include "document/NextColour.hpp"
#include "document/PixelPoint.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace pixmoor {

// The document value: a screen mode and canvas size, one or more animated
// assets, the palette and the mode's extra colour state. Copying it copies no
// pixel bytes (frames share their buffers copy-on-write); every operation
// mutates one copy in place and works on the current frame of the current asset.
//
// The operations are grouped by topic; each group lives in its own source file
// (PixelDocument.cpp holds the colour rules, construction and validity).
struct PixelDocument {
    CanvasFormat format;
    std::vector<Asset> assets;
    int64_t currentAsset = 0;
    std::vector<NextColour> palette;
    std::optional<uint8_t> transparentIndex;
    std::set<uint8_t> priorityEntries;
    std::optional<std::vector<NextColour>> ulaPlus;
    uint8_t hiResInk = 0;
    uint8_t loResOffset = 0;
    std::optional<uint8_t> transparentValue;

    // ---- Construction ----------------------------------------------------
    PixelDocument() : PixelDocument(blank(TargetMode::spectrum, 256, 192, true)) {}
    // The blank document of the format's mode and size. The format must be valid.
    explicit PixelDocument(const CanvasFormat& format);
    // The blank document of the mode at its default size, half-width flag set.
    explicit PixelDocument(TargetMode mode);
    static PixelDocument blank(TargetMode mode, int64_t width, int64_t height, bool halfWidth);
    // [paper, ink] of timexHiRes for an ink 0...7, both at level 5.
    static std::vector<NextColour> hiResColours(uint8_t ink);
    // The 64-entry ULA+ palette used when ULA+ is switched on.
    static const std::vector<NextColour>& ulaPlusDefault();
    // The 16 Spectrum colours (levels 5 and 7) in colour-number order.
    static const std::vector<NextColour>& spectrumColours();

    // ---- The current asset and frame --------------------------------------
    Asset& asset() { return assets[size_t(currentAsset)]; }
    const Asset& asset() const { return assets[size_t(currentAsset)]; }
    Frame& frame() { return asset().frame(); }
    const Frame& frame() const { return asset().frame(); }
    const SharedBytes& pixels() const { return frame().pixels; }
    const SharedBytes& attributes() const { return frame().attributes; }
    const std::vector<Frame>& frames() const { return asset().frames; }
    int64_t currentFrame() const { return asset().currentFrame; }
    const FrameDelay& frameDelay() const { return asset().frameDelay; }
    LoopMode loopMode() const { return asset().loopMode; }
    TargetMode mode() const { return format.mode; }
    int64_t width() const { return format.width; }
    int64_t height() const { return format.height; }

    // ---- Colours ----------------------------------------------------------
    bool contains(PixelPoint point) const
    {
        return point.x >= 0 && point.y >= 0 && point.x < format.width && point.y < format.height;
    }
    // The colour index of one pixel of the current frame; 0 outside the canvas.
    uint8_t colourIndex(PixelPoint point) const;
    // The colour index of every pixel of the current frame, row-major. Where the
    // pixel byte already is the index, this is the frame's own buffer (no copy).
    SharedBytes colourIndices() const;
    SharedBytes colourIndices(const Frame& frame) const;
    // The number of colours the document can show.
    int64_t colourCount() const;
    std::array<uint8_t, 3> rgb(uint8_t index) const;
    std::array<uint8_t, 3> spectrumRGB(uint8_t colour, bool paper, bool bright, bool flash) const;
    static int64_t ulaPlusRegister(uint8_t colour, bool paper, bool bright, bool flash);
    static NextColour ulaPlusColour(const NextColour& colour);
    // The fixed Spectrum colour of a 4-bit colour number (bit 3 BRIGHT) as 8-bit RGB.
    static std::array<uint8_t, 3> spectrumFixedRGB(uint8_t colourNumber);
    // The pixel byte to store for a colour index in this mode.
    uint8_t storedColourIndex(uint8_t index) const;
    // The palette bank of a pixel: its cell byte in sprites4 and tiles4, loResOffset otherwise.
    uint8_t cellPaletteOffset(int64_t x, int64_t y) const;
    // The document index each entry of a foreign palette is painted as; with
    // limitToBank, the choice is limited to the palette bank at `at`.
    std::vector<uint8_t> colourIndexMap(std::span<const NextColour> foreign, PixelPoint at = {},
        bool limitToBank = false) const;

    bool isValid() const;

    // ---- Assets, frames and palette operations (PixelDocumentAssets.cpp) ----
    // A request the mode does not allow or with an argument out of range leaves
    // the document unchanged; only setPalette reports it. Whenever the current
    // asset changes or is resized, format.width/height follow its size.
    // Operations that copy frames share their pixel buffers (copy-on-write).
    void selectAsset(int64_t index);
    // A blank asset of the canvas size named unusedAssetName(), after the current one.
    void addAsset();
    // A copy named "<name> copy", after the current one.
    void duplicateAsset();
    void deleteAsset();
    // Only the offset's sign counts: one place up or down; 0 or past an end is ignored.
    void moveAsset(int64_t offset);
    // Trims white space and line breaks; an empty result is ignored.
    void renameAsset(std::string_view name);
    // Every frame of the current asset, anchored top-left; ignored unless the
    // size is a valid canvas of the document's mode.
    void resizeAsset(int64_t width, int64_t height);
    // "Asset N" for the smallest N from 1 that no asset is named.
    std::string unusedAssetName() const;

    void selectFrame(int64_t index);
    // After the current frame: blank, or a copy of the current frame.
    void addFrame(bool blank);
    void deleteFrame();
    void moveFrame(int64_t offset);
    // Stored as given, without validation.
    void setFrameDelay(FrameDelay delay) { asset().frameDelay = delay; }
    void setLoopMode(LoopMode mode) { asset().loopMode = mode; }
    struct NeighbouringFrames {
        std::optional<int64_t> previous;
        std::optional<int64_t> next;
        friend bool operator==(const NeighbouringFrames&, const NeighbouringFrames&) = default;
    };
    // The onion-skin neighbours of the current frame.
    NeighbouringFrames neighbouringFrames() const;
    // Wholesale replacement of the current frame's buffers; the caller supplies
    // the right lengths and ranges (nothing is checked).
    void setPixels(SharedBytes pixels) { frame().pixels = std::move(pixels); }
    void setAttributes(SharedBytes attributes) { frame().attributes = std::move(attributes); }

    // Stored unclamped, in modes with an editable palette and for an index in range.
    void setPaletteColour(NextColour colour, uint8_t index);
    void setTransparentIndex(std::optional<uint8_t> index);
    void setPriority(bool priority, uint8_t index);
    void setTransparentValue(uint8_t value);
    void setHiResInk(uint8_t ink);
    void setLoResOffset(uint8_t offset);
    void setHalfWidth(bool halfWidth);
    // Attribute modes only: no value switches ULA+ off, exactly 64 colours switch it on.
    void setULAPlus(const std::optional<std::vector<NextColour>>& colours);
    void setULAPlusRegister(NextColour colour, int64_t index);
    // Whether a whole palette can be applied, and how many colours it must have.
    bool hasReplaceablePalette() const;
    int64_t replaceablePaletteCount() const;
    // Applies a valid palette of replaceablePaletteCount() colours (ULA+ or the
    // document palette with its priority flag); false when nothing changed.
    // (PixmoorPalette is declared in formats/PixmoorPalette.hpp.)
    bool setPalette(const struct PixmoorPalette& palette);
    // The replaceable palette as a 3-bit palette value.
    struct PixmoorPalette pixmoorPalette() const;

    // ---- Point painting (Painting.cpp) --------------------------------------
    // Every tool ends in paint() and every pixel write in writePixel(); the
    // settings are declared in document/PaintSettings.hpp. Points off the canvas
    // are skipped and painting never fails. Each call is one operation: it
    // detaches the current frame's buffers at most once.
    //
    // Paints the brush once at `point`: a perspective stamp, a pixel effect, a
    // custom brush or the plain brush, the first that applies. `phase` numbers
    // the stamps of a stroke from 0; `from` is the previous stamp point.
    void paint(PixelPoint point, const struct PaintSettings& settings, int64_t phase = 0,
        std::optional<PixelPoint> from = std::nullopt);
    // One pixel, and its attribute or palette-offset cell, by the rules of the
    // mode, followed by its symmetry copies.
    void writePixel(int64_t x, int64_t y, const struct PaintSettings& settings);
    // Steps colours one place along their ramps: each listed pixel (attribute
    // modes: each cell's INK or PAPER) at most once per call.
    void shadePixels(std::span<const PixelPoint> points, const struct PaintSettings& settings);
    // A stamp at every stampSpacing-th point of the line.
    void line(PixelPoint from, PixelPoint to, const struct PaintSettings& settings);
    // The integer line walk from `from` to `to`, keeping the start and every
    // spacing-th point after it. Ends more than 2^20 pixels out give the start
    // alone (and lines and outlines through them paint nothing).
    static std::vector<PixelPoint> linePoints(PixelPoint from, PixelPoint to, int64_t spacing);
    // The outline through (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    void rectangle(PixelPoint from, PixelPoint to, const struct PaintSettings& settings);
    // Stamps along the line walks between the points; the spacing counter runs
    // on across corners.
    void polyline(std::span<const PixelPoint> points, bool closed, const struct PaintSettings& settings);
    // Flood fill: the 4-connected region of equal stored pixel bytes around `at`,
    // painted by fillPixels.
    void fill(PixelPoint at, const struct PaintSettings& settings, const struct FillSettings& fill);
    // That region in breadth-first order (left, right, up, down); empty off the canvas.
    std::vector<PixelPoint> floodRegion(PixelPoint at) const;
    // Paints a set of pixels (any order, repeats and off-canvas points allowed)
    // row by row with a one-pixel brush (Fill.cpp).
    void fillPixels(std::span<const PixelPoint> points, const struct PaintSettings& settings,
        const struct FillSettings& fill);
    // Zero pixels; cells of INK 7 on PAPER 0 (palette offset 0 in sprites4 and tiles4).
    void clear();
    // The eyedropper: the settings with the colour under `at`; none off the canvas.
    std::optional<struct PaintSettings> sampledSettings(PixelPoint at, const struct PaintSettings& preserving) const;

    // ---- Selections and paste (Selection.cpp) -------------------------------
    // Regions and selections are declared in document/PixelRegion.hpp and
    // document/PixelSelection.hpp. Attribute-mode regions are whole cells wide
    // (and, in spectrum, whole cells high).
    //
    // The box spanned by a drag, clamped into the canvas and, in the attribute
    // modes, widened to whole cells; never empty.
    struct PixelRegion selectionRegion(PixelPoint from, PixelPoint to) const;
    // The region's pixels, cells and the palette; none when the region leaves
    // the canvas, is empty, or does not sit on the attribute cells.
    std::optional<struct PixelSelection> copyRegion(const struct PixelRegion& region) const;
    // Sets the region's pixels to 0 (paper, index 0 or nibble 0); cells stay.
    // Ignored for a region copyRegion would refuse.
    void eraseRegion(const struct PixelRegion& region);
    // Pastes with the top-left at `at`, clipped at the right and bottom edges,
    // remapping colours to the document palette (and, in sprites4 and tiles4,
    // choosing each touched cell's bank by majority). False, with nothing
    // changed, for an invalid selection, modes that do not share cells, or a
    // corner off the canvas or off the cell grid.
    bool paste(const struct PixelSelection& selection, PixelPoint at);

    friend bool operator==(const PixelDocument&, const PixelDocument&) = default;

private:
    struct Unfilled {};
    explicit PixelDocument(Unfilled) {}
};

} // namespace pixmoor
