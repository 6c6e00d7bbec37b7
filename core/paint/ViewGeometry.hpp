#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace pixmoor {

// Positions and rectangles on the screen, in view points (origin top left, y
// downwards): what the canvas overlays are laid out in before they are drawn.

struct ViewPoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

// A rectangle by its top-left corner and size; right() and bottom() are the
// corner plus the size, so a rectangle given by corner and size keeps both.
struct ViewRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }

    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

struct ViewSegment {
    ViewPoint from;
    ViewPoint to;

    friend bool operator==(const ViewSegment&, const ViewSegment&) = default;
};

// The part of the line from `from` to `to` inside `clip` (edges included), as
// the parameters where it enters and leaves it (0 at `from`, 1 at `to`); none
// when the line misses the rectangle.
std::optional<std::pair<double, double>> spanWithin(ViewPoint from, ViewPoint to, const ViewRect& clip);

// The dashes of a dashed line from `from` to `to` (dashes `dash` long, `gap`
// apart, the first starting at `from`) that reach into `clip`, each whole.
// Every dash lies where it lies on the whole line, whatever the clip: a
// repaint of a small area draws the few dashes in it exactly as a repaint of
// the whole view draws them.
std::vector<ViewSegment> dashesWithin(ViewPoint from, ViewPoint to, const ViewRect& clip, double dash, double gap);

} // namespace pixmoor
