// Selections and paste: regions from drags, copying, erasing and pasting the
// pixels (and attribute cells or palette banks) of the current frame.
#include "paint/Selection.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace pixmoor {

namespace {

// Whether a region lies inside the canvas, is not empty and, in the attribute
// modes, sits on whole cells (what copyRegion and eraseRegion accept).
bool fitsCanvas(const PixelRegion& r, const CanvasFormat& format)
{
    if (r.width < 1 || r.height < 1 || r.x < 0 || r.y < 0)
        return false;
    // x, y >= 0 here, so the subtractions cannot overflow.
    if (r.width > format.width - r.x || r.height > format.height - r.y)
        return false;
    if (format.mode.usesAttributes()) {
        const int64_t cw = format.mode.cellWidth(), ch = format.mode.cellHeight();
        if (r.x % cw != 0 || r.width % cw != 0 || r.y % ch != 0 || r.height % ch != 0)
            return false;
    }
    return true;
}

bool hasBankCells(TargetMode mode)
{
    return mode == TargetMode::sprites4 || mode == TargetMode::tiles4;
}

} // namespace

PixelRegion selectionRegion(const PixelDocument& document, PixelPoint from, PixelPoint to)
{
    auto clampTo = [](int64_t v, int64_t size) { return std::max<int64_t>(0, std::min(v, size - 1)); };
    int64_t left = clampTo(std::min(from.x, to.x), document.format.width);
    int64_t right = clampTo(std::max(from.x, to.x), document.format.width);
    int64_t top = clampTo(std::min(from.y, to.y), document.format.height);
    int64_t bottom = clampTo(std::max(from.y, to.y), document.format.height);
    if (document.format.mode.usesAttributes()) {
        // Attribute canvases are whole cells in size, so the widened box stays inside.
        const int64_t cw = document.format.mode.cellWidth(), ch = document.format.mode.cellHeight();
        left = left / cw * cw;
        right = (right / cw + 1) * cw - 1;
        top = top / ch * ch;
        bottom = (bottom / ch + 1) * ch - 1;
    }
    return { left, top, right - left + 1, bottom - top + 1 };
}

std::optional<PixelSelection> copyRegion(const PixelDocument& document, const PixelRegion& region)
{
    if (!fitsCanvas(region, document.format))
        return std::nullopt;
    const TargetMode m = document.format.mode;
    const int64_t w = document.format.width;
    PixelSelection selection;
    selection.mode = m;
    selection.width = region.width;
    selection.height = region.height;
    selection.palette = document.palette;
    selection.pixels.resize(size_t(region.width * region.height));

    const uint8_t* px = document.pixels().data();
    uint8_t* out = selection.pixels.data();
    for (int64_t j = 0; j < region.height; ++j, out += region.width) {
        const int64_t y = region.y + j;
        if (m.storesNibbles()) {
            // The bank travels inside the pixel: bank × 16 + nibble.
            for (int64_t i = 0; i < region.width; ++i)
                out[i] = document.colourIndex({ region.x + i, y });
        } else {
            std::memcpy(out, px + y * w + region.x, size_t(region.width));
        }
    }

    if (m.usesAttributes()) {
        const int64_t cw = m.cellWidth(), ch = m.cellHeight();
        const int64_t columns = w / cw;
        const uint8_t* cells = document.attributes().data();
        for (int64_t row = region.y / ch; row < (region.y + region.height) / ch; ++row) {
            const uint8_t* cellRow = cells + row * columns;
            selection.attributes.insert(
                selection.attributes.end(), cellRow + region.x / cw, cellRow + (region.x + region.width) / cw);
        }
    }
    return selection;
}

void eraseRegion(PixelDocument& document, const PixelRegion& region)
{
    if (!fitsCanvas(region, document.format))
        return;
    uint8_t* px = document.frame().pixels.mutableData();
    for (int64_t y = region.y; y < region.y + region.height; ++y)
        std::memset(px + y * document.format.width + region.x, 0, size_t(region.width));
}

bool paste(PixelDocument& document, const PixelSelection& selection, PixelPoint at)
{
    // A clipboard selection is outside input: after this check every index
    // below stays inside the selection's arrays and the document's buffers.
    if (!selection.isValid())
        return false;
    const TargetMode m = document.format.mode;
    if (!selection.mode.sharesCells(m))
        return false;
    const int64_t W = document.format.width, H = document.format.height;
    const int64_t x = at.x, y = at.y;
    if (x < 0 || y < 0 || x >= W || y >= H)
        return false;
    const int64_t cw = m.cellWidth(), ch = m.cellHeight();
    if (m.usesAttributes() && (x % cw != 0 || y % ch != 0))
        return false;

    const int64_t sw = selection.width;
    const int64_t w = std::min(W - x, sw);
    const int64_t h = std::min(H - y, selection.height);
    const uint8_t* source = selection.pixels.data();
    Frame& target = document.frame();

    if (m.usesAttributes()) {
        // Pixel bits copy as they are; the cells carry the colours.
        uint8_t* px = target.pixels.mutableData();
        for (int64_t j = 0; j < h; ++j)
            std::memcpy(px + (y + j) * W + x, source + j * sw, size_t(w));
        uint8_t* cells = target.attributes.mutableData();
        const int64_t columns = W / cw;
        for (int64_t r = 0; r < h / ch; ++r)
            for (int64_t k = 0; k < w / cw; ++k)
                cells[(y / ch + r) * columns + x / cw + k] = selection.attributes[size_t(r * (sw / cw) + k)];
        return true;
    }

    if (hasBankCells(m)) {
        // Each touched cell takes the document.palette bank most of its new pixels need
        // (the smaller bank on equal counts), before any pixel is written.
        const auto wholeMap = document.colourIndexMap(selection.palette);
        const int64_t firstColumn = x / cw, firstRow = y / ch;
        const int64_t touchedColumns = (x + w - 1) / cw - firstColumn + 1;
        const int64_t touchedRows = (y + h - 1) / ch - firstRow + 1;
        std::vector<std::array<int64_t, 16>> counts(size_t(touchedColumns * touchedRows), std::array<int64_t, 16> {});
        for (int64_t j = 0; j < h; ++j)
            for (int64_t i = 0; i < w; ++i) {
                const uint8_t mapped = wholeMap[source[j * sw + i]];
                const int64_t cell = ((y + j) / ch - firstRow) * touchedColumns + (x + i) / cw - firstColumn;
                ++counts[size_t(cell)][mapped >> 4];
            }
        uint8_t* cells = target.attributes.mutableData();
        const int64_t columns = W / cw;
        for (int64_t r = 0; r < touchedRows; ++r)
            for (int64_t c = 0; c < touchedColumns; ++c) {
                const auto& tally = counts[size_t(r * touchedColumns + c)];
                // max_element keeps the first of equal maxima: the smaller bank.
                const auto bank = std::ranges::max_element(tally) - tally.begin();
                cells[(firstRow + r) * columns + firstColumn + c] = uint8_t(bank);
            }
    }

    uint8_t* px = target.pixels.mutableData();
    if (m.storesNibbles()) {
        // One colour map per bank value, each limited to the bank's 16 entries.
        std::array<std::vector<uint8_t>, 256> maps;
        for (int64_t j = 0; j < h; ++j)
            for (int64_t i = 0; i < w; ++i) {
                const PixelPoint p { x + i, y + j };
                auto& map = maps[document.cellPaletteOffset(p.x, p.y)];
                if (map.empty())
                    map = document.colourIndexMap(selection.palette, p, true);
                px[p.y * W + p.x] = map[source[j * sw + i]] & 15;
            }
    } else {
        const auto map = document.colourIndexMap(selection.palette);
        for (int64_t j = 0; j < h; ++j) {
            uint8_t* row = px + (y + j) * W + x;
            const uint8_t* from = source + j * sw;
            for (int64_t i = 0; i < w; ++i)
                row[i] = map[from[i]];
        }
    }
    return true;
}

} // namespace pixmoor
