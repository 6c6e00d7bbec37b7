#pragma once

#include "document/CanvasFormat.hpp"
#include "paint/PerspectiveSettings.hpp"
#include "paint/ViewGeometry.hpp"

#include <vector>

namespace pixmoor {

// Lines of the perspective grid end where the next line of the same family
// comes closer than this many device pixels: towards the horizon they would
// merge into one band that hides the picture.
constexpr double perspectiveMergeGap = 4;

// Where the perspective guide grid is drawn over a canvas shown in `canvas`
// (view points) at `horizontalScale` × `verticalScale` points a pixel and
// `ratio` device pixels a point: the segments of gridLines(), each kept only
// where the next line of its own family stands at least perspectiveMergeGap
// device pixels away across it. Only the part of each segment inside `near`
// (view points) is looked at and given: the segments reach far beyond the
// canvas. Empty where gridLines() is.
std::vector<ViewSegment> perspectiveGuideSegments(const PerspectiveSettings& perspective, const CanvasFormat& format,
    const ViewRect& canvas, double horizontalScale, double verticalScale, double ratio, const ViewRect& near);

} // namespace pixmoor
