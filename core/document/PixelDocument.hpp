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
// This type holds the document's fields and rules: construction, colours,
// validity (PixelDocument.cpp) and the asset, frame and palette operations
// (PixelDocumentAssets.cpp). Operations that paint on a document are free
// functions in paint/, one header per topic.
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
    PixelDocument()
        : PixelDocument(blank(TargetMode::spectrum, 256, 192, true))
    {
    }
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
    const FrameList& frames() const { return asset().frames; }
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
    std::vector<uint8_t> colourIndexMap(
        std::span<const NextColour> foreign, PixelPoint at = {}, bool limitToBank = false) const;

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
    // In modes with an editable palette, for an index in range. Not in the
    // pattern modes (sprites4, sprites8, tiles4): their transparency is the
    // hardware's transparent value, which the document file keeps in place of
    // an index, so an index there would be lost on saving.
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

    friend bool operator==(const PixelDocument&, const PixelDocument&) = default;

private:
    struct Unfilled { };
    explicit PixelDocument(Unfilled) { }
};

} // namespace pixmoor
