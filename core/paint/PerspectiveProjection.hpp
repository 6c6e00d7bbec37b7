#pragma once

#include "document/CanvasFormat.hpp"
#include "document/PixelPoint.hpp"
#include "paint/AntialiasLevel.hpp"
#include "paint/PerspectiveSettings.hpp"

#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace pixmoor {

struct PixelBrush;

// The plane of valid settings placed in front of one canvas: its two axes in
// viewer space, its distance and its centre. A plane point (x, y) lies at
// x·u + y·v + (0, 0, distance); a pinhole with a focal length of 512 canvas
// pixels maps it onto the canvas, with x divided by the pixel aspect.
struct PerspectiveFrame {
    double ux = 1, uy = 0, uz = 0;
    double vx = 0, vy = 1, vz = 0;
    double distance = 512;
    PlanePoint centre;
    double aspect = 1;

    // None for invalid settings.
    static std::optional<PerspectiveFrame> make(const PerspectiveSettings& settings, const CanvasFormat& format);

    // Distance of a plane point from the viewer along the viewing axis.
    double depthAt(PlanePoint point) const { return distance + point.x * uz + point.y * vz; }
    // Plane point to canvas position: none behind the near plane or not finite.
    std::optional<PlanePoint> project(PlanePoint point) const;
    // Canvas position to plane point: none for an edge-on plane, behind the
    // near plane or not finite.
    std::optional<PlanePoint> unproject(PlanePoint canvas) const;
};

// Points closer to the viewer than this are behind the near plane.
inline constexpr double perspectiveNearDepth = 16;

// Plane point to canvas position; none for invalid settings.
std::optional<PlanePoint> project(const PerspectiveSettings& settings, PlanePoint point, const CanvasFormat& format);
// Canvas position to plane point; none for invalid settings.
std::optional<PlanePoint> unproject(const PerspectiveSettings& settings, PlanePoint canvas, const CanvasFormat& format);
// The guide grid as segments between canvas positions, clipped at the near
// plane; empty when perspective or its grid is off, or the settings are invalid.
std::vector<std::pair<PlanePoint, PlanePoint>> gridLines(
    const PerspectiveSettings& settings, const CanvasFormat& format);

// A brush laid on the plane under one stamp: the box of canvas pixels it
// covers (cell-aligned in the attribute modes, at most 640 a side) and the
// brush pixel each canvas position shows.
struct ProjectedBrush {
    PixelPoint origin;
    int64_t width = 0;
    int64_t height = 0;
    // Canvas position (pixel centres are at + 0.5) to the brush pixel it shows, if any.
    std::function<std::optional<PixelPoint>(double, double)> sampler;
};

// The brush with its handle pixel centred on the plane point under the centre
// of canvas pixel `at`. None for an invalid or incompatible brush, invalid
// settings, a stamp point beyond ±16384, a point off the plane, or a box that
// is empty, beyond ±32768 or larger than 640 pixels on a side.
std::optional<ProjectedBrush> projectedBrush(
    const PixelBrush& brush, PixelPoint at, const CanvasFormat& format, const PerspectiveSettings& settings);

// The projected brush as a brush of its own: the box's size, its pixels looked
// up through the sampler (nearest neighbour, cells voted in the attribute
// modes), with the anchor placed so that stamping it at `at` covers the box.
// None where projectedBrush() gives none, when resampling fails, or when `stop`
// is requested (tested before every row and cell).
std::optional<PixelBrush> projected(const PixelBrush& brush, PixelPoint at, const CanvasFormat& format,
    const PerspectiveSettings& settings, std::stop_token stop = {});

// The brush pixels under the sub-samples of every pixel of the projected box,
// for painting with partial coverage.
struct ProjectedSamples {
    PixelPoint origin;
    int64_t width = 0;
    int64_t height = 0;
    // Sub-samples per pixel: the level's sampleCount().
    int64_t perPixel = 1;
    // width × height × perPixel entries: box pixels in row order, each pixel's
    // samples in the order of the level's sampleOffsets(). Brushes are at most
    // 640 a side, so each sample is a packed brush pixel (see at()).
    std::vector<uint32_t> samples;

    // Sample k of box pixel (column, row): the brush pixel it shows, if any.
    std::optional<PixelPoint> at(int64_t column, int64_t row, int64_t k) const
    {
        const uint32_t packed = samples[size_t((row * width + column) * perPixel + k)];
        if (packed == none)
            return std::nullopt;
        return PixelPoint { int64_t(packed & 0xFFFF), int64_t(packed >> 16) };
    }

    // A sample that shows no brush pixel.
    static constexpr uint32_t none = 0xFFFFFFFF;
    static constexpr uint32_t pack(PixelPoint p) { return uint32_t(p.x) | (uint32_t(p.y) << 16); }
};

// For each pixel of the projected box (rows, then columns) the brush pixels
// found at the level's sub-sample positions. None where projectedBrush() gives
// none, or when `stop` is requested (tested before every row).
std::optional<ProjectedSamples> projectedSamples(const PixelBrush& brush, PixelPoint at, const CanvasFormat& format,
    const PerspectiveSettings& settings, AntialiasLevel level, std::stop_token stop = {});

} // namespace pixmoor
