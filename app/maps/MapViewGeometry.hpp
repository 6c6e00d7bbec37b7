#pragma once

#include "editor/MapEditorModel.hpp"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace pixmoor {

struct PixelDocument;
struct ProjectMap;

// The sizes and positions of the map editor's views, as plain functions of
// the model's values so that they are tested without a window. Points are
// the views' own coordinates; the map's origin is its top-left corner.
namespace mapview {

// What a pointer location on the canvas stands for: the map cell under it
// (not clamped: negative or past the map outside it) and the map pixel.
struct CanvasHit {
    int64_t column = 0;
    int64_t row = 0;
    MapEditorModel::Point pointer;
    friend bool operator==(const CanvasHit&, const CanvasHit&) = default;
};
CanvasHit canvasHit(QPointF location, int64_t cell, double scale);

// The columns and rows (in cells) at which the screen frame draws its lines:
// every `columns` (40 when absent, and when below 1: a hand-edited file may
// hold that) up to the width, every 32 up to the height, both from 0.
struct FrameLines {
    std::vector<int64_t> columns;
    std::vector<int64_t> rows;
    friend bool operator==(const FrameLines&, const FrameLines&) = default;
};
FrameLines screenFrameLines(int64_t width, int64_t height, std::optional<int64_t> columns);

// The filled cells of the map's first tiles layer, visible or not; 0 without one.
int64_t placedTiles(const ProjectMap& map);

// The first and one-past-last cells of a span of `points` starting at
// `from` in a row of `count` cells of `step` points, clipped to the row.
std::pair<int64_t, int64_t> visibleCells(double from, double points, double step, int64_t count);

// ---- Tile palette ---------------------------------------------------------------

struct PaletteGeometry {
    // Pattern side in document pixels.
    int64_t pattern = 8;
    int64_t columns = 0;
    int64_t rows = 0;
    // Side of one pattern cell on screen: the largest whole magnification
    // keeping the picture within 216 points, at least 1, times the pattern.
    int64_t cellPoints = 8;
    friend bool operator==(const PaletteGeometry&, const PaletteGeometry&) = default;
};
PaletteGeometry paletteGeometry(const PixelDocument& document);

// A rectangle of pattern cells.
struct PaletteRect {
    int64_t column = 0;
    int64_t row = 0;
    int64_t width = 1;
    int64_t height = 1;
    friend bool operator==(const PaletteRect&, const PaletteRect&) = default;
};
// The cell under a location, clamped to the palette.
std::pair<int64_t, int64_t> paletteCell(const PaletteGeometry& geometry, QPointF location);
// The rectangle spanning the cells under two locations, both included.
PaletteRect paletteRect(const PaletteGeometry& geometry, QPointF from, QPointF to);
// The pattern numbers of a rectangle, row by row from the top.
std::vector<int64_t> patternNumbers(const PaletteRect& rect, int64_t columns);

// ---- Layers panel ---------------------------------------------------------------

// The layer indices in the order the panel lists them: the last layer first.
std::vector<int64_t> displayedLayers(int64_t count);

// A move of listed rows (source offsets, and a destination offset between
// rows: 0 above the first, `count` below the last) as the model's move of
// layer indices and destination.
struct LayerMove {
    std::set<int64_t> fromOffsets;
    int64_t toOffset = 0;
    friend bool operator==(const LayerMove&, const LayerMove&) = default;
};
LayerMove layerMove(const std::set<int64_t>& rowOffsets, int64_t destination, int64_t count);

// ---- Toolstrip ------------------------------------------------------------------

// The first zoom step (1, 2, 3, 4, 6, 8, 12) above (below) the scale, or the
// scale itself past the last.
double zoomedIn(double scale);
double zoomedOut(double scale);

} // namespace mapview

} // namespace pixmoor
