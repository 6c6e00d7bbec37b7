#pragma once

#include "document/PixelDocument.hpp"
#include "paint/CoverageMask.hpp"

#include <optional>
#include <span>

namespace pixmoor {

struct PaintSettings;
struct FillSettings;
struct PixelBrush;
struct SymmetrySettings;

// Antialiased painting: strokes and filled shapes paint with partial pixel
// coverage in the modes whose pixels hold a free palette index. A fully
// covered pixel takes the paint colour; a partly covered one the candidate
// colour nearest to the blend of the paint colour and the colour already
// there (candidates: the paint colour's ramp, else the palette, within the
// pixel's palette bank in the 4-bit modes).

// Whether an action antialiases at all: a level set, a mode with free palette
// indices (not spectrum, timexHiColour or timexHiRes), not erasing, and for
// strokes and stamps a matte, colour or opaque painting mode.
bool antialiases(const PixelDocument& document, const PaintSettings& settings);
// antialiases(), and no custom brush set.
bool antialiasesStroke(const PixelDocument& document, const PaintSettings& settings);
// A level set, a mode with free palette indices and not erasing: any mode.
bool antialiasesFill(const PixelDocument& document, const PaintSettings& settings);

// The coverage of the path through the points (back to the first when
// `closed` and there are two or more) stroked with the settings' brush size
// and shape, at the settings' level; one point is a dot. With `bounds`, only
// the pixels inside it are recorded.
CoverageMask strokeCoverage(std::span<const PixelPoint> points, bool closed, const PaintSettings& settings,
    std::optional<PixelRegion> bounds = std::nullopt);
// The coverage of a brush dot at each point.
CoverageMask stampCoverage(std::span<const PixelPoint> points, const PaintSettings& settings,
    std::optional<PixelRegion> bounds = std::nullopt);
// The pixels whose coverage can reach the canvas: the canvas itself, and
// under symmetry also every pixel within the canvas's farthest corner of the
// symmetry centre (whose copies may land on it). Masks built for painting are
// clipped to it; what lies outside would paint nothing.
PixelRegion coverageBounds(const PixelDocument& document, const PaintSettings& settings);

// Paints each entry (coverage above 0, held to 1) and its symmetry copies on
// the canvas, in order; writes go straight into the frame, so later entries
// see earlier ones. Over a transparent pixel a partial coverage of at least
// one half paints the full colour and less leaves it. In sprites4 and tiles4
// `writePaper` writes the palette bank into the cell and `writeInk` off leaves
// the pixel.
void paintCovered(PixelDocument& document, std::span<const CoveredPixel> pixels, const PaintSettings& settings);

// Whether paintCovered() gives each pixel a colour that follows from its own
// byte and coverage alone: no symmetry copies (which may land on one pixel
// twice, the second blending over the first) and no palette banks written into
// cells (which every pixel of the cell reads).
bool paintsCoveredPixelsApart(const PixelDocument& document, const PaintSettings& settings);

// For a document that is `baseline` with paintCovered() of some entries and
// the settings done on it, where paintsCoveredPixelsApart() holds: changes the
// coverage of the given pixels. Each goes back to the baseline's byte and is
// painted at its new coverage (none: left so). The result is what
// paintCovered() of the changed entries on the baseline gives. False, and
// nothing painted, when the two documents' frames differ in size.
bool repaintCovered(PixelDocument& document, const PixelDocument& baseline, std::span<const CoveredPixel> pixels,
    const PaintSettings& settings);

// Pixels are repainted tile by tile where a stroke writes palette banks into
// cells: squares of this many pixels a side, tile (i, j) holding the pixels
// 16i ... 16i + 15 across and 16j ... 16j + 15 down.
constexpr int64_t coveredTileSide = 16;

// For a document that is `baseline` with paintCovered() of some mask's
// covered(index) and the settings done on it, where `changed` holds every
// pixel whose entry differs between that mask and `mask` (their coverage
// does not matter): makes the document what paintCovered() of
// `mask.covered(index)` makes of the baseline. Every canvas pixel that a
// changed pixel's symmetry copies (the pixel itself included) land on goes
// back to the baseline and takes again every write that paintCovered() makes
// into it, in the same order, so that copies landing on one pixel blend as
// they do there; where a stroke writes palette banks into cells (sprites4 and
// tiles4), the whole tile of each such pixel with its cells. The work follows
// the changed pixels and their copies, not the mask. False, and nothing
// painted, when the two frames do not match their format.
bool repaintCoveredCopies(PixelDocument& document, const PixelDocument& baseline, const CoverageMask& mask,
    uint8_t index, std::span<const CoveredPixel> changed, const PaintSettings& settings);

// A filled shape with antialiased edges: the inside pixels and the mask's
// pixels are filled with the fill settings, then every pixel (or symmetry
// copy) whose largest coverage is below 1 gets its old byte back and is
// painted with the fill's colour there at that coverage.
void fillCovered(PixelDocument& document, std::span<const PixelPoint> inside, const CoverageMask& mask,
    const PaintSettings& settings, const FillSettings& fill);

// A custom brush laid on the settings' perspective plane at `at`, painted with
// partial coverage: each pixel of the projected box counts the sub-samples
// that show an included brush pixel (in matte mode a non-transparent one).
// A fully covered pixel of one colour takes that colour; any other takes the
// colour of its palette bank nearest to the blend of the hits' mean colour and
// its old colour. Every colour is worked out against the document as it was
// before the stamp, then written, symmetry copies included. A stamp whose
// projection fails paints nothing. For callers where antialiases() holds.
void stampCovered(PixelDocument& document, const PixelBrush& brush, PixelPoint at, const SymmetrySettings& symmetry,
    const PaintSettings& settings);

} // namespace pixmoor
