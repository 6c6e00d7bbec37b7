// Perspective settings as stored with a part's painting options, on arbitrary
// bytes. Whatever decodes drives the plane: projections that exist are finite,
// the grid stays within its line count with finite ends, projected boxes keep
// to 640 pixels a side and their samplers name brush pixels only, projected
// brushes are valid, and perspective stamps (flat and with partial coverage)
// and the perspective fill leave a valid document.
#include "document/CanvasFormat.hpp"
#include "document/Json.hpp"
#include "document/PixelDocument.hpp"
#include "paint/Fill.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PerspectiveProjection.hpp"
#include "paint/PixelBrush.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <span>

using namespace pixmoor;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool finite(PlanePoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

PixelBrush makeBrush(TargetMode mode, int64_t width, int64_t height)
{
    PixelBrush brush;
    brush.mode = mode;
    brush.width = width;
    brush.height = height;
    brush.pixels.assign(size_t(width * height), 1);
    if (mode.usesAttributes())
        brush.attributes.assign(size_t(width / mode.cellWidth() * (height / mode.cellHeight())), 0x47);
    brush.palette.assign(size_t(mode.colourCount()), NextColour {});
    brush.anchor = PixelPoint { 1, 0 };
    return brush;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 12)
        return 0;
    auto settings = decodeJson<PerspectiveSettings>(std::span<const uint8_t>(data, size));
    if (!settings)
        return 0;
    settings->enabled = true;
    for (const CanvasFormat format :
        { CanvasFormat(TargetMode::nextLayer2, 256, 192, false), CanvasFormat(TargetMode::timexHiRes, 512, 192, false),
            CanvasFormat(TargetMode::spectrum, 256, 192, false), CanvasFormat(TargetMode::sprites4, 64, 64, false) }) {
        for (const PlanePoint p : { PlanePoint { 0, 0 }, PlanePoint { 100.5, -30 }, PlanePoint { -1e6, 1e6 } }) {
            if (const auto canvas = project(*settings, p, format))
                check(finite(*canvas));
            if (const auto plane = unproject(*settings, p, format))
                check(finite(*plane));
        }
        const auto lines = gridLines(*settings, format);
        check(lines.size() <= 2 * (2 * 1024 + 1));
        for (const auto& [a, b] : lines)
            check(finite(a) && finite(b));

        const PixelBrush brush = makeBrush(format.mode, 8, 8);
        for (const PixelPoint at : { PixelPoint { 128, 96 }, PixelPoint { -16384, 16384 }, PixelPoint { 3, 190 } }) {
            const auto projected = projectedBrush(brush, at, format, *settings);
            if (!projected)
                continue;
            check(
                projected->width >= 1 && projected->width <= 640 && projected->height >= 1 && projected->height <= 640);
            // A sparse walk over the box: every named pixel lies inside the brush.
            for (int64_t r = 0; r < projected->height; r += 7)
                for (int64_t c = 0; c < projected->width; c += 7)
                    if (const auto p = projected->sampler(
                            double(projected->origin.x + c) + 0.5, double(projected->origin.y + r) + 0.5))
                        check(p->x >= 0 && p->x < brush.width && p->y >= 0 && p->y < brush.height);
        }

        PixelDocument document(format);
        PaintSettings paint;
        paint.customBrush = brush;
        paint.perspective = *settings;

        // Stamps on the plane, flat and (where the mode allows) with partial
        // coverage, with and without symmetry.
        if (const auto flat = projected(brush, { 20, 30 }, format, *settings))
            check(flat->isValid() && flat->isCompatible(format.mode));
        for (const AntialiasLevel level : { AntialiasLevel::none, AntialiasLevel::high }) {
            PaintSettings stamp = paint;
            stamp.antialias = level;
            stamp.symmetry.mode = level == AntialiasLevel::none ? SymmetryMode::off : SymmetryMode::both;
            PixelDocument stamped = document;
            for (const PixelPoint at : { PixelPoint { 20, 30 }, PixelPoint { -3, 200 } })
                pixmoor::paint(stamped, at, stamp);
            check(stamped.isValid());
        }
        FillSettings fill;
        fill.style = FillStyle::brushPerspective;
        pixmoor::fill(document, { 0, 0 }, paint, fill);
        check(document.isValid());
    }
    return 0;
}
