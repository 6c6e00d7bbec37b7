/*
 * Paints one placement of a custom brush onto the document's frame. stamp() turns away unusable
 * input, hands antialiased perspective and pixel effects to other routines, and otherwise walks
 * the brush row by row, asks the symmetry copier where each pixel lands and gives the landings on
 * the canvas to a StampPainter. The painter writes them at once or, when shading, gathers them
 * until finish(), which has to run after the last pixel. BrushColourMaps is the cache that turns
 * brush values into document colours.
 */
#include "paint/BrushStamp.hpp"

#include "document/PixelDocument.hpp"
#include "paint/Antialiasing.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PerspectiveProjection.hpp"
#include "paint/PixelBrush.hpp"
#include "paint/PixelEffects.hpp"
#include "paint/PixelWriter.hpp"
#include "paint/Symmetry.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace pixmoor {

namespace {

// What one stamp does with each copy of a brush pixel.
class StampPainter {
public:
    StampPainter(PixelDocument& document, const PixelBrush& brush, const PaintSettings* settings, int64_t phase)
        : m_document(document)
        , m_brush(brush)
        , m_settings(settings)
        , m_phase(phase)
        , m_attributes(document.mode().usesAttributes())
        , m_maps(document, brush, !settings || !writesBanks(document, *settings))
    {
        // Each landing is written as a single pixel: stamp() has already worked out the shape and
        // the symmetry copies, so leaving either in these settings would apply it a second time.
        if (settings) {
            m_plain = *settings;
            m_plain.customBrush.reset();
            m_plain.brushSize = 1;
            m_plain.symmetry = SymmetrySettings {};
        }
    }

    // Brush pixel (bx, by) of value v lands on canvas pixel q.
    void paint(PixelPoint q, int64_t bx, int64_t by, uint8_t v)
    {
        if (!m_settings) {
            copyPixel(q, bx, by, v);
            return;
        }
        // Colour and cycle ignore v, as the brush gives only its shape. Shade collects the pixels
        // so that one call in finish() handles them together. The modes that use the brush's own
        // colours go on below.
        switch (m_settings->paintMode) {
        case BrushPaintMode::colour:
        case BrushPaintMode::cycle: pixmoor::paint(m_document, q, m_plain, m_phase); return;
        case BrushPaintMode::shade: m_shaded.push_back(q); return;
        default: break;
        }
        const bool cycles = m_settings->paintMode == BrushPaintMode::multiCycle;
        if (!m_attributes) {
            const uint8_t colour = m_maps.colour(v, q);
            m_plain.index = cycles ? m_plain.cycled(colour, m_phase, m_document.mode().colourCount()) : colour;
        } else {
            if (m_plain.keepsSpectrumPixel(v == 1))
                return;
            // The cell byte holds ink in bits 0 to 2, paper in bits 3 to 5 and bright in bit 6:
            // 0x4A gives ink 2, paper 1, bright on. Bit 7 is not read here, while copyPixel()
            // keeps the whole byte.
            const uint8_t a = m_brush.attribute(bx, by);
            m_plain.ink = a & 7;
            m_plain.paper = (a >> 3) & 7;
            if (cycles) {
                m_plain.ink = m_plain.cycled(m_plain.ink, m_phase, 8);
                m_plain.paper = m_plain.cycled(m_plain.paper, m_phase, 8);
            }
            m_plain.bright = (a & 0x40) != 0;
            m_plain.paperBit = v == 0;
        }
        // The writer reads the settings once, when it is made.
        PixelWriter(m_document, m_plain).writeWithoutCopies(q.x, q.y);
    }

    // Pixels are gathered only in shade mode, which needs settings, so the pointer is not null
    // when it is followed here.
    void finish()
    {
        if (!m_shaded.empty())
            shadePixels(m_document, m_shaded, *m_settings);
    }

private:
    // sprites4 and tiles4 with PAPER written may change a cell's bank, so the
    // whole palette is searched; otherwise each target keeps its bank.
    static bool writesBanks(const PixelDocument& document, const PaintSettings& settings)
    {
        const TargetMode mode = document.mode();
        return (mode == TargetMode::sprites4 || mode == TargetMode::tiles4) && settings.writePaper;
    }

    // Without settings: the pixel as it is, and in the attribute modes the
    // whole brush cell byte.
    void copyPixel(PixelPoint q, int64_t bx, int64_t by, uint8_t v)
    {
        // The index needs q on the canvas, which stamp() tests before each call.
        Frame& frame = m_document.frame();
        const int64_t width = m_document.width();
        if (!m_attributes) {
            frame.pixels.set(size_t(q.y * width + q.x), m_document.storedColourIndex(m_maps.colour(v, q)));
            return;
        }
        frame.pixels.set(size_t(q.y * width + q.x), v);
        // Every copied pixel replaces the byte of its whole canvas cell. Where several brush cells
        // fall on one canvas cell, the last pixel copied decides.
        frame.attributes.set(size_t(m_document.format.cellIndex(q)), m_brush.attribute(bx, by));
    }

    PixelDocument& m_document;
    const PixelBrush& m_brush;
    // Null means copying pixels as they are. Otherwise the caller's settings must outlive the
    // painter.
    const PaintSettings* m_settings;
    int64_t m_phase;
    bool m_attributes;
    BrushColourMaps m_maps;
    // Working settings whose colour fields are overwritten for each brush pixel before a writer is
    // made from them.
    PaintSettings m_plain;
    std::vector<PixelPoint> m_shaded;
};

} // namespace

BrushColourMaps::BrushColourMaps(const PixelDocument& document, const PixelBrush& brush, bool limitToBank)
    : m_document(document)
    , m_brush(brush)
    , m_limitToBank(limitToBank && document.mode().storesNibbles())
{
}

uint8_t BrushColourMaps::colour(uint8_t v, PixelPoint q)
{
    // Without the limit one map in slot 0 serves every target. The mask keeps a bank number within
    // the 16 slots.
    const size_t bank = m_limitToBank ? size_t(m_document.cellPaletteOffset(q.x, q.y) & 15) : 0;
    // An empty slot has not been worked out yet, so the first pixel that lands in a bank fills its
    // map.
    std::vector<uint8_t>& map = m_maps[bank];
    if (map.empty())
        map = m_document.colourIndexMap(m_brush.palette, q, m_limitToBank);
    // A brush value beyond the end of the map falls back to colour 0 instead of reading past it.
    return v < map.size() ? map[v] : 0;
}

void stamp(PixelDocument& document, const PixelBrush& brush, PixelPoint centre, const SymmetrySettings& symmetry,
    const PaintSettings* settings, int64_t phase, std::optional<PixelPoint> from)
{
    if (!brush.isValid() || !brush.isCompatible(document.mode()))
        return;
    if (isFarFromCanvas(centre))
        return;
    const int64_t width = document.width(), height = document.height();
    const Frame& frame = document.frame();
    // Later writes index these buffers by pixel and by cell without further checks, so a frame
    // whose buffers do not fit the format is refused here.
    if (frame.pixels.size() != size_t(width * height)
        || (document.mode().cellData() != TargetMode::CellData::none
            && frame.attributes.size() < size_t(document.format.cellCount())))
        return;
    if (settings && settings->perspective.enabled) {
        if (antialiases(document, *settings)) {
            stampCovered(document, brush, centre, symmetry, *settings);
            return;
        }
        const auto flat = projected(brush, centre, document.format, settings->perspective);
        if (!flat)
            return;
        // The flattened brush takes the same path again. Perspective must be off in the copy, or
        // the call would project the brush again without end.
        PaintSettings plain = *settings;
        plain.perspective.enabled = false;
        stamp(document, *flat, centre, symmetry, &plain, phase, from);
        return;
    }
    if (settings && settings->paintMode.isPixelEffect()) {
        // The effect receives its shape through the settings, so the brush being stamped replaces
        // the one stored there.
        PaintSettings effect = *settings;
        effect.customBrush = brush;
        applyPixelEffect(document, centre, effect, from);
        return;
    }

    const PixelPoint o = brush.origin(centre);
    const SymmetryCopier copier(symmetry, document.format);
    // Without symmetry only the brush rows and columns over the canvas count.
    int64_t firstX = 0, lastX = brush.width - 1, firstY = 0, lastY = brush.height - 1;
    // An 8 pixel wide brush with its origin at x = -3 starts at column 3. A brush wholly outside
    // gives first > last and no pixels. With symmetry on, a pixel off the canvas can still have a
    // copy on it, so nothing is cut.
    if (copier.mode() == SymmetryMode::off) {
        firstX = std::max<int64_t>(firstX, -o.x), lastX = std::min<int64_t>(lastX, width - 1 - o.x);
        firstY = std::max<int64_t>(firstY, -o.y), lastY = std::min<int64_t>(lastY, height - 1 - o.y);
    }
    // Only opaque paints transparent pixels, so a copy without settings leaves them out too.
    // Pixels that includesPixel() refuses are skipped in every mode.
    const bool opaque = settings && settings->paintMode == BrushPaintMode::opaque;
    StampPainter painter(document, brush, settings, phase);
    std::vector<PixelPoint> copies;
    for (int64_t by = firstY; by <= lastY; ++by)
        for (int64_t bx = firstX; bx <= lastX; ++bx) {
            if (!brush.includesPixel(bx, by) || (!opaque && brush.isTransparent(bx, by)))
                continue;
            const uint8_t v = brush.pixels[size_t(by * brush.width + bx)];
            // One list is reused for all pixels. It must be emptied first because the copier
            // appends.
            copies.clear();
            copier.appendPixels({ o.x + bx, o.y + by }, copies);
            for (const PixelPoint& q : copies)
                if (document.contains(q))
                    painter.paint(q, bx, by, v);
        }
    painter.finish();
}

} // namespace pixmoor
