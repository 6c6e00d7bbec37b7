/*
 * Writes one fixed colour into the current frame's pixels and attribute cells. The constructor
 * turns the settings into a pixel value and a keep/set mask pair for cells, so later writes make
 * no mode or colour decisions. Single pixels, runs and stamps pass through the symmetry where it
 * is on, then reach writeWithoutCopies or writeRun, which clip to the canvas and call acquire()
 * for the buffer pointers. Those pointers are kept after the first success, so the frame's buffers
 * must not be replaced while a writer is in use.
 */
#include "paint/PixelWriter.hpp"

#include "document/PixelDocument.hpp"
#include "paint/PaintSettings.hpp"

#include <algorithm>
#include <cstring>

namespace pixmoor {

namespace {

// The bitmap bit an attribute-mode write sets: ink (1) when only INK is
// written, paper (0) when only PAPER is, otherwise as `paperBit` says.
uint8_t attributePixelBit(const PaintSettings& s)
{
    // Equal switches, both on or both off, fall through to paperBit.
    if (s.writeInk != s.writePaper)
        return s.writeInk ? 1 : 0;
    return s.paperBit ? 0 : 1;
}

} // namespace

PixelWriter::PixelWriter(PixelDocument& document, const PaintSettings& settings)
    : m_document(document)
    , m_width(document.format.width)
    , m_height(document.format.height)
    , m_cellWidth(document.format.mode.cellWidth())
    , m_cellHeight(document.format.mode.cellHeight())
    , m_cellColumns(document.format.width / document.format.mode.cellWidth())
    , m_symmetry(settings.symmetry, document.format)
{
    const TargetMode mode = document.format.mode;
    const bool paletteOffsetCells = mode.cellData() == TargetMode::CellData::paletteOffset;
    if (settings.erasing) {
        m_writesPixel = true;
        if (mode.usesAttributes())
            m_pixel = 0;
        else if (document.transparentValue)
            m_pixel = *document.transparentValue;
        else
            m_pixel = document.storedColourIndex(uint8_t(settings.eraseIndex % mode.colourCount()));
    } else if (mode.usesAttributes()) {
        m_writesPixel = true;
        m_pixel = attributePixelBit(settings);
        // Every field whose switch is off keeps its old bits.
        m_writesCell = true;
        // A cell becomes (old & keep) | set, each field landing in exactly one of the two masks.
        // With ink 2 and bright on, paper and flash off, set is 0x42 and keep 0xB8, so an old 0xC7
        // becomes 0xC2.
        m_cellKeep = 0;
        if (settings.writeInk)
            m_cellSet |= settings.ink & 7;
        else
            m_cellKeep |= 0x07;
        if (settings.writePaper)
            m_cellSet |= uint8_t((settings.paper & 7) << 3);
        else
            m_cellKeep |= 0x38;
        if (settings.writeBright)
            m_cellSet |= settings.bright ? 0x40 : 0;
        else
            m_cellKeep |= 0x40;
        if (settings.writeFlash)
            m_cellSet |= settings.flash ? 0x80 : 0;
        else
            m_cellKeep |= 0x80;
    } else if (paletteOffsetCells) {
        // sprites4, tiles4: the low nibble is the pixel, the high nibble the
        // cell's palette offset.
        m_writesPixel = settings.writeInk;
        // Index 0x5A gives pixel 0x0A and cell offset 5. Here the ink switch governs the pixel and
        // the paper switch the cell, so either can be written alone.
        m_pixel = settings.index & 0x0F;
        m_writesCell = settings.writePaper;
        m_cellKeep = 0;
        m_cellSet = settings.index >> 4;
    } else {
        m_writesPixel = true;
        m_pixel = document.storedColourIndex(uint8_t(settings.index % mode.colourCount()));
    }
}

bool PixelWriter::acquire()
{
    if (m_pixels || m_cells)
        return true;
    // A failed size check is remembered, so later writes give up at once instead of measuring the
    // buffers again.
    if (m_unusable || (!m_writesPixel && !m_writesCell))
        return false;
    Frame& frame = m_document.frame();
    // A document whose buffers do not fit its format is not painted at all,
    // rather than written out of bounds.
    const size_t pixelCount = size_t(m_width * m_height);
    // The pixel buffer must match exactly, even when only cells are written; the attribute buffer
    // may be longer than needed.
    const size_t cellCount = size_t((m_height / m_cellHeight) * m_cellColumns);
    if (frame.pixels.size() != pixelCount || (m_writesCell && frame.attributes.size() < cellCount)) {
        m_unusable = true;
        return false;
    }
    if (m_writesPixel)
        m_pixels = frame.pixels.mutableData();
    if (m_writesCell)
        m_cells = frame.attributes.mutableData();
    return true;
}

void PixelWriter::writeWithoutCopies(int64_t x, int64_t y)
{
    // acquire() is tested last, so a point off the canvas never requests mutable data.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || !acquire())
        return;
    if (m_pixels)
        m_pixels[y * m_width + x] = m_pixel;
    if (m_cells) {
        // On a canvas 256 wide with 8 by 8 cells, (10, 17) is pixel 4362 and cell 2 × 32 + 1 = 65.
        uint8_t& cell = m_cells[(y / m_cellHeight) * m_cellColumns + x / m_cellWidth];
        cell = uint8_t((cell & m_cellKeep) | m_cellSet);
    }
}

void PixelWriter::writeRun(int64_t y, int64_t x0, int64_t x1)
{
    // Both ends are inclusive. A run from -3 to 9 is clipped to 0 to 9: ten pixels, and with
    // 8-wide cells columns 0 and 1, each updated once.
    x0 = std::max<int64_t>(x0, 0), x1 = std::min<int64_t>(x1, m_width - 1);
    if (y < 0 || y >= m_height || x0 > x1 || !acquire())
        return;
    if (m_pixels)
        std::memset(m_pixels + y * m_width + x0, m_pixel, size_t(x1 - x0 + 1));
    if (m_cells) {
        uint8_t* row = m_cells + (y / m_cellHeight) * m_cellColumns;
        for (int64_t c = x0 / m_cellWidth; c <= x1 / m_cellWidth; ++c)
            row[c] = uint8_t((row[c] & m_cellKeep) | m_cellSet);
    }
}

void PixelWriter::write(int64_t x, int64_t y)
{
    if (m_symmetry.mode() == SymmetryMode::off) {
        writeWithoutCopies(x, y);
        return;
    }
    // The buffer is reused between calls and appendPixels adds to its end, so skipping the clear
    // would repaint earlier points.
    m_copies.clear();
    m_symmetry.appendPixels({ x, y }, m_copies);
    for (const PixelPoint& p : m_copies)
        writeWithoutCopies(p.x, p.y);
}

void PixelWriter::writeStamp(PixelPoint point, std::span<const PixelPoint> offsets)
{
    if (m_symmetry.mode() == SymmetryMode::off) {
        for (const PixelPoint& o : offsets)
            writeWithoutCopies(point.x + o.x, point.y + o.y);
        return;
    }
    // Radial copies arrive as horizontal runs, which lets writeRun fill a row with one memset; the
    // other symmetries are visited pixel by pixel.
    if (m_symmetry.mode() == SymmetryMode::radial) {
        m_symmetry.visitStampRuns(point, offsets, [this](int64_t y, int64_t x0, int64_t x1) { writeRun(y, x0, x1); });
        return;
    }
    m_symmetry.visitStampPixels(point, offsets, [this](PixelPoint p) { writeWithoutCopies(p.x, p.y); });
}

} // namespace pixmoor
