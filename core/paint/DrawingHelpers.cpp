/*
 * Turns raw drag positions into straight, square or grid-aligned ones, and converts the settings
 * behind this to and from JSON. A drag passes through direction(), which picks a heading in
 * display units, and constrained(), which projects the point onto that heading; square() and
 * snapped() work on their own. DrawingGrid::isValid() is the gate for the arithmetic: snapped(),
 * constrained() and square() return the point unchanged when it fails, so the helpers below can
 * divide by the spacing and clamp to the canvas size unchecked. Diagonals and squares share
 * diagonalStep(), so their corners advance by whole snap steps on both axes.
 */
#include "paint/DrawingHelpers.hpp"

#include "document/CanvasFormat.hpp"
#include "document/Json.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace pixmoor {

namespace {

// Kept in the order of the enum and of constraintNames: fromRawValue() pairs the two arrays by
// position.
constexpr std::array<DrawingConstraint, 5> allConstraints {
    DrawingConstraint::free,
    DrawingConstraint::horizontal,
    DrawingConstraint::vertical,
    DrawingConstraint::axes,
    DrawingConstraint::octants,
};

// Indexed by the enum value in rawValue(). These strings are what gets stored, so rewording one
// makes from_json() reject settings saved with the old wording.
constexpr std::array<std::string_view, 5> constraintNames {
    "Free",
    "Horizontal",
    "Vertical",
    "Horizontal / vertical",
    "45\u00B0 directions",
};

// Coordinates beyond this are left alone by the constraint arithmetic.
constexpr int64_t coordinateLimit = 16384;

// Tested before any integer subtraction in constrained() and square(), so the differences cannot
// overflow.
bool withinLimit(PixelPoint p)
{
    return p.x >= -coordinateLimit && p.x <= coordinateLimit && p.y >= -coordinateLimit && p.y <= coordinateLimit;
}

// The value of start, start + step, ... (below size) nearest to x; of two equally
// near, the smaller. Requires 0 <= start < size and step >= 1.
int64_t nearestLine(int64_t x, int64_t start, int64_t step, int64_t size)
{
    // Index of the last line still below size, so the result stays on the canvas. With start 3,
    // step 8 and size 20 the lines are 3, 11 and 19, and lastIndex is 2.
    int64_t lastIndex = (size - 1 - start) / step;
    int64_t k = x <= start ? 0 : std::min((x - start) / step, lastIndex);
    int64_t below = start + k * step;
    // The strict comparison sends ties down: for those lines, x = 15 is 4 from both 11 and 19 and
    // gives 11.
    if (k < lastIndex && below + step - x < x - below)
        return below + step;
    return below;
}

// One axis of `DrawingGrid::snapped`: x clamped into 0...size-1, then moved to the
// nearest grid line (optionally only those on cell edges) or cell edge.
int64_t snapAxis(int64_t x, int64_t size, bool gridSnap, int64_t origin, int64_t spacing, bool cellSnap, int64_t cell)
{
    x = std::clamp<int64_t>(x, 0, size - 1);
    // The origin may be any line of the grid; the remainder is the first one on the canvas. Origin
    // 20 with spacing 8 gives 4.
    int64_t firstLine = origin % spacing;
    if (gridSnap && cellSnap) {
        // Grid lines repeat their position within a cell every `cell` lines, so the
        // first line on a cell edge, if any, is among the first `cell` lines.
        for (int64_t k = 0, line = firstLine; k < cell && line < size; ++k, line += spacing)
            if (line % cell == 0)
                return nearestLine(x, line, std::lcm(spacing, cell), size);
        return nearestLine(x, 0, cell, size);
    }
    if (gridSnap)
        return nearestLine(x, firstLine, spacing, size);
    if (cellSnap)
        return nearestLine(x, 0, cell, size);
    return x;
}

// The shortest display distance that is a whole number of snap steps both across
// and down (see `constrained` and `square`).
double diagonalStep(const DrawingGrid& grid, const CanvasFormat& format)
{
    int64_t across = grid.snapDrawing ? grid.spacingX : 1;
    int64_t down = grid.snapDrawing ? grid.spacingY : 1;
    // A step must then be a multiple of both the spacing and the cell: spacing 6 with cells of 8
    // gives 24.
    if (grid.snapAttributes) {
        across = std::lcm(across, format.mode.cellWidth());
        down = std::lcm(down, format.mode.cellHeight());
    }
    // Half-width pixels: one display unit across is two pixels, so work in half units.
    int64_t e = format.pixelAspect() == 0.5 ? 1 : 2;
    // The lcm is even because down is doubled, so halving it is exact. Half-width pixels with 8
    // across and 8 down give lcm(8, 16) / 2 = 8 display units, which is 16 pixels across and 8
    // down.
    return static_cast<double>(std::lcm(across * e, down * 2) / 2);
}

} // namespace

std::span<const DrawingConstraint> DrawingConstraint::allCases()
{
    return allConstraints;
}

std::optional<DrawingConstraint> DrawingConstraint::fromRawValue(std::string_view raw)
{
    for (size_t i = 0; i < constraintNames.size(); ++i)
        if (constraintNames[i] == raw)
            return allConstraints[i];
    return std::nullopt;
}

std::string_view DrawingConstraint::rawValue() const
{
    return constraintNames[m_value];
}

bool DrawingGrid::isValid(const CanvasFormat& format) const
{
    if (spacingX < 1 || spacingX > 256 || spacingY < 1 || spacingY > 256)
        return false;
    if (originX < 0 || originX >= format.width || originY < 0 || originY >= format.height)
        return false;
    if (snapAttributes && !format.mode.usesAttributes())
        return false;
    if (!(snapDrawing && snapAttributes))
        return true;
    // Some grid lines must fall on cell edges on both axes.
    int64_t g = std::gcd(spacingX, format.mode.cellWidth());
    int64_t h = std::gcd(spacingY, format.mode.cellHeight());
    return originX % g == 0 && originY % h == 0;
}

PixelPoint DrawingGrid::snapped(PixelPoint point, bool placement, bool cellAligned, const CanvasFormat& format) const
{
    if (!isValid(format))
        return point;
    bool attributeMode = format.mode.usesAttributes();
    bool gridSnap = placement ? snapPlacement : snapDrawing;
    // Placement ignores snapAttributes; there only the caller's cellAligned asks for cell edges,
    // and only in an attribute mode.
    bool cellSnap = placement ? (cellAligned && attributeMode) : (snapAttributes || (cellAligned && attributeMode));
    return {
        snapAxis(point.x, format.width, gridSnap, originX, spacingX, cellSnap, format.mode.cellWidth()),
        snapAxis(point.y, format.height, gridSnap, originY, spacingY, cellSnap, format.mode.cellHeight()),
    };
}

DrawingHelpers DrawingHelpers::forMode(TargetMode mode)
{
    DrawingHelpers helpers;
    bool sprites = mode == TargetMode::sprites4 || mode == TargetMode::sprites8;
    helpers.grid.spacingX = sprites ? 16 : 8;
    helpers.grid.spacingY = sprites ? 16 : 8;
    helpers.grid.showCustom = !mode.usesAttributes();
    helpers.grid.showPixels = false;
    helpers.grid.showAttributes = true;
    return helpers;
}

std::optional<ConstraintDirection> DrawingHelpers::direction(
    PixelPoint from, PixelPoint to, const CanvasFormat& format, std::optional<DrawingConstraint> override) const
{
    // Converted to double before subtracting, because this method does not limit its coordinates.
    double dx = (static_cast<double>(to.x) - static_cast<double>(from.x)) * format.pixelAspect();
    double dy = static_cast<double>(to.y) - static_cast<double>(from.y);
    if (dx == 0 && dy == 0)
        return std::nullopt;
    // An override of free also wins over the stored constraint and yields no direction.
    switch (override.value_or(constraint)) {
    case DrawingConstraint::free: return std::nullopt;
    case DrawingConstraint::horizontal: return ConstraintDirection::horizontal;
    case DrawingConstraint::vertical: return ConstraintDirection::vertical;
    case DrawingConstraint::axes:
        return std::abs(dy) <= std::abs(dx) ? ConstraintDirection::horizontal : ConstraintDirection::vertical;
    case DrawingConstraint::octants: {
        constexpr double tan22_5 = 0.4142135623730951;
        // Each direction owns the 22.5° on either side of it. With dx = 10, dy = 4 is horizontal
        // (limit 4.14) and dy = 5 is diagonal; dx = 4 with dy = 10 is vertical.
        if (std::abs(dy) <= std::abs(dx) * tan22_5)
            return ConstraintDirection::horizontal;
        if (std::abs(dx) > std::abs(dy) * tan22_5)
            return dx * dy >= 0 ? ConstraintDirection::diagonalDown : ConstraintDirection::diagonalUp;
        return ConstraintDirection::vertical;
    }
    }
    return std::nullopt;
}

PixelPoint DrawingHelpers::constrained(
    PixelPoint point, PixelPoint from, std::optional<ConstraintDirection> direction, const CanvasFormat& format) const
{
    if (!grid.isValid(format) || !direction || !withinLimit(point) || !withinLimit(from))
        return point;
    switch (*direction) {
    case ConstraintDirection::horizontal: return { point.x, from.y };
    case ConstraintDirection::vertical: return { from.x, point.y };
    case ConstraintDirection::diagonalDown:
    case ConstraintDirection::diagonalUp: {
        double t = *direction == ConstraintDirection::diagonalDown ? 1.0 : -1.0;
        double a = format.pixelAspect();
        double r = diagonalStep(grid, format);
        // The drag projected on the diagonal, in whole steps.
        double along = static_cast<double>(point.y - from.y) * t + static_cast<double>(point.x - from.x) * a;
        // The diagonal point nearest the drag lies at half the summed extents, hence the division
        // by 2. With square pixels and step 1, a drag of (10, 6) sums to 16 and ends at (8, 8). A
        // drag back past `from` gives a negative s and continues on the other side.
        double s = r * std::round(along / 2 / r);
        return { from.x + static_cast<int64_t>(std::round(s / a)), from.y + static_cast<int64_t>(std::round(t * s)) };
    }
    }
    return point;
}

PixelPoint DrawingHelpers::square(PixelPoint point, PixelPoint from, const CanvasFormat& format) const
{
    if (!grid.isValid(format) || !withinLimit(point) || !withinLimit(from))
        return point;
    double a = format.pixelAspect();
    double dx = static_cast<double>(point.x - from.x) * a;
    double dy = static_cast<double>(point.y - from.y);
    if (dx == 0 && dy == 0)
        return point;
    double r = diagonalStep(grid, format);
    // The longer side decides. With a step of 8, a drag of (21, -5) rounds 2.625 to 3 steps and
    // gives (24, -24); a drag whose longer side is under half a step collapses onto `from`.
    double s = r * std::round(std::max(std::abs(dx), std::abs(dy)) / r);
    // Rounding to a large step can overshoot the drag: spacings 255 and 256 make a step of 65280.
    if (s > coordinateLimit)
        return point;
    // A zero extent counts as positive: the square grows right or down on that axis.
    double sx = dx < 0 ? -s : s;
    double sy = dy < 0 ? -s : s;
    return { from.x + static_cast<int64_t>(std::round(sx / a)), from.y + static_cast<int64_t>(std::round(sy)) };
}

void to_json(nlohmann::json& json, const DrawingConstraint& constraint)
{
    json = std::string(constraint.rawValue());
}

void from_json(const nlohmann::json& json, DrawingConstraint& constraint)
{
    auto parsed = DrawingConstraint::fromRawValue(json::string(json));
    // json::fail must not return, since the value is dereferenced next.
    if (!parsed)
        json::fail(JsonError::dataCorrupted, "unknown drawing constraint");
    constraint = *parsed;
}

void to_json(nlohmann::json& json, const DrawingGrid& grid)
{
    // Key by key, in place: no temporary the library's destructor would free.
    json = nlohmann::json::object();
    json["spacingX"] = grid.spacingX;
    json["spacingY"] = grid.spacingY;
    json["originX"] = grid.originX;
    json["originY"] = grid.originY;
    json["snapDrawing"] = grid.snapDrawing;
    json["snapPlacement"] = grid.snapPlacement;
    json["snapAttributes"] = grid.snapAttributes;
    json["showCustom"] = grid.showCustom;
    json["showPixels"] = grid.showPixels;
    json["showAttributes"] = grid.showAttributes;
}

void from_json(const nlohmann::json& json, DrawingGrid& grid)
{
    // Filled separately and assigned last, so a read that throws leaves the caller's grid as it
    // was. The values may still fail isValid(), which needs a canvas format this function does not
    // have.
    DrawingGrid result;
    result.spacingX = json::integerAt(json, "spacingX");
    result.spacingY = json::integerAt(json, "spacingY");
    result.originX = json::integerAt(json, "originX");
    result.originY = json::integerAt(json, "originY");
    result.snapDrawing = json::booleanAt(json, "snapDrawing");
    result.snapPlacement = json::booleanAt(json, "snapPlacement");
    result.snapAttributes = json::booleanAt(json, "snapAttributes");
    result.showCustom = json::booleanAt(json, "showCustom");
    result.showPixels = json::booleanAt(json, "showPixels");
    result.showAttributes = json::booleanAt(json, "showAttributes");
    grid = result;
}

void to_json(nlohmann::json& json, const DrawingHelpers& helpers)
{
    // Key by key, in place: no temporary the library's destructor would free.
    json = nlohmann::json::object();
    json["constraint"] = helpers.constraint;
    json["squareShapes"] = helpers.squareShapes;
    to_json(json["grid"], helpers.grid);
}

void from_json(const nlohmann::json& json, DrawingHelpers& helpers)
{
    // As for the grid, the target changes only after every key has been read.
    DrawingHelpers result;
    result.constraint = json::decodeValue<DrawingConstraint>(json::required(json, "constraint"));
    result.squareShapes = json::booleanAt(json, "squareShapes");
    result.grid = json::decodeValue<DrawingGrid>(json::required(json, "grid"));
    helpers = result;
}

} // namespace pixmoor
