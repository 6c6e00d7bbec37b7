#pragma once

#include "document/CanvasViewport.hpp"
#include "document/PixelRegion.hpp"
#include "paint/ViewGeometry.hpp"

#include <cstdint>
#include <vector>

namespace pixmoor {

// Where the canvas grids' lines lie on the screen and how strongly they show.
//
// How close, in view points, grid lines are drawn. The pixel grid is left
// out below pixelGridScale points a pixel. The attribute and custom drawing
// grids draw every line while their lines are at least minimumGridGap points
// apart; closer than that they would form a mesh that greys the picture, and
// only every Nth line is drawn, so that the drawn lines are again at least
// minimumGridGap apart.
constexpr double pixelGridScale = 4;
constexpr double minimumGridGap = 4;
// Every how many lines of a grid `spacing` document pixels apart are drawn at
// `scale` points a pixel: 1 while its lines are at least minimumGridGap
// points apart, else the smallest power of two that puts the drawn lines at
// least minimumGridGap apart (so the drawn lines still fall on the grid's own,
// counted from its first line).
int64_t gridThinning(int64_t spacing, double scale);
// The document columns and rows at which a grid's lines are drawn within the
// visible region: from (firstX, firstY) every (stepX, stepY) pixels up to and
// including the canvas's width and height, thinned as gridThinning() says at
// the viewport's scale.
struct GridLinePlaces {
    std::vector<int64_t> columns;
    std::vector<int64_t> rows;
};
GridLinePlaces gridLinePlaces(const CanvasViewport& viewport, const PixelRegion& visible, int64_t firstX, int64_t stepX,
    int64_t firstY, int64_t stepY);

// How strongly a grid's lines are drawn, as a share of their full alpha, when
// the drawn lines stand `pitch` device pixels apart: full from gridFullPitch
// on, fainter the closer they stand, and nothing at gridVanishingPitch, where
// lines a device pixel wide would leave only one pixel between them. So a
// zoomed-out grid is a light guide over the picture rather than a mesh.
constexpr double gridFullPitch = 8;
constexpr double gridVanishingPitch = 2;
double gridLineFade(double pitch);

// The first device pixel whose centre lies at or after `edge` (device
// pixels): the picture is drawn without smoothing, so a device pixel shows the
// document pixel under its centre, and this is where a document pixel's edge
// shows on the screen.
double firstPixelAfter(double edge);
// The rectangle of whole device pixels that show a picture drawn over `rect`
// (view points), in view points; `ratio` is device pixels a view point.
ViewRect pictureOnDevice(const ViewRect& rect, double ratio);

// One grid as it is drawn: each line a rectangle of whole device pixels (in
// view points), `thickness` of them wide, in the device pixels where its
// document pixel edge shows, so that vertical and horizontal lines look alike
// at any scale, pixel aspect and fractional origin. Lines lie within the
// visible region only and inside the picture's device pixels (those at its
// right and bottom edges just inside).
struct GridLineBoxes {
    std::vector<ViewRect> columns;
    std::vector<ViewRect> rows;
    // The share of the line colour's alpha that carries the ink of a line
    // `width` points wide where whole device pixels are wider than that.
    double coverage = 1;
    // How strongly each axis's lines show (gridLineFade() of the device
    // pixels between its drawn lines).
    double columnFade = 0;
    double rowFade = 0;
};
// The lines of a grid from (firstX, firstY) every (stepX, stepY) document
// pixels (gridLinePlaces()) over a canvas drawn in `rect` (view points),
// `width` points wide at `ratio` device pixels a point. No boxes where the
// picture is narrower than one line.
GridLineBoxes gridLineBoxes(const ViewRect& rect, const CanvasViewport& viewport, const PixelRegion& visible,
    int64_t firstX, int64_t stepX, int64_t firstY, int64_t stepY, double width, double ratio);

} // namespace pixmoor
