#include "paint/ViewGeometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace pixmoor;

namespace {

// The part of a line inside a rectangle, as the parameters where it enters
// and leaves: lines inside, across, along an edge, and beside it.
struct SpanCase {
    const char* name;
    ViewPoint from;
    ViewPoint to;
    std::optional<std::pair<double, double>> span;
};

const ViewRect clipBox { 10, 20, 100, 50 }; // x 10 … 110, y 20 … 70

class ViewSpanWithin : public ::testing::TestWithParam<SpanCase> { };

TEST_P(ViewSpanWithin, EntersAndLeavesAtTheEdges)
{
    const SpanCase& row = GetParam();
    const auto span = spanWithin(row.from, row.to, clipBox);
    ASSERT_EQ(span.has_value(), row.span.has_value()) << row.name;
    if (!span)
        return;
    EXPECT_NEAR(span->first, row.span->first, 1e-12) << row.name;
    EXPECT_NEAR(span->second, row.span->second, 1e-12) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Lines, ViewSpanWithin,
    ::testing::Values(SpanCase { "inside", { 20, 30 }, { 100, 60 }, std::pair { 0.0, 1.0 } },
        SpanCase { "acrossLeftToRight", { 0, 40 }, { 120, 40 }, std::pair { 10.0 / 120, 110.0 / 120 } },
        SpanCase { "acrossRightToLeft", { 120, 40 }, { 0, 40 }, std::pair { 10.0 / 120, 110.0 / 120 } },
        SpanCase { "downwardsFromAbove", { 60, 0 }, { 60, 100 }, std::pair { 0.2, 0.7 } },
        SpanCase { "diagonalAcrossACorner", { 0, 10 }, { 120, 130 }, std::pair { 10.0 / 120, 0.5 } },
        SpanCase { "alongTheTopEdge", { 0, 20 }, { 50, 20 }, std::pair { 0.2, 1.0 } },
        SpanCase { "endingOnTheLeftEdge", { 0, 40 }, { 10, 40 }, std::pair { 1.0, 1.0 } },
        SpanCase { "aPointInside", { 50, 50 }, { 50, 50 }, std::pair { 0.0, 1.0 } },
        SpanCase { "aPointOutside", { 5, 50 }, { 5, 50 }, std::nullopt },
        SpanCase { "besideOnTheLeft", { 5, 0 }, { 5, 100 }, std::nullopt },
        SpanCase { "stoppingShort", { 0, 40 }, { 9, 40 }, std::nullopt },
        SpanCase { "passingTheCorner", { 100, 0 }, { 130, 30 }, std::nullopt }),
    [](const ::testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

// The dashes a clip gives are the whole line's dashes that reach into it, at
// the same places: a repaint of part of the view draws the dashes the whole
// view has there, never dashes shifted to start at the clip's edge.
struct DashCase {
    const char* name;
    ViewPoint from;
    ViewPoint to;
    ViewRect clip;
};

class ViewDashesWithin : public ::testing::TestWithParam<DashCase> { };

bool meets(const ViewSegment& dash, const ViewRect& clip)
{
    return spanWithin(dash.from, dash.to, clip).has_value();
}

TEST_P(ViewDashesWithin, AreTheWholeLinesDashesThatMeetTheClip)
{
    const DashCase& row = GetParam();
    constexpr double dash = 6, gap = 4;
    const ViewRect everything { -1000, -1000, 3000, 3000 };
    const std::vector<ViewSegment> whole = dashesWithin(row.from, row.to, everything, dash, gap);
    const double length = std::hypot(row.to.x - row.from.x, row.to.y - row.from.y);
    ASSERT_EQ(whole.size(), size_t(std::ceil(length / (dash + gap)))) << row.name;
    for (size_t k = 0; k < whole.size(); ++k) {
        const ViewSegment& d = whole[k];
        const double start = std::hypot(d.from.x - row.from.x, d.from.y - row.from.y);
        const double end = std::hypot(d.to.x - row.from.x, d.to.y - row.from.y);
        EXPECT_NEAR(start, double(k) * (dash + gap), 1e-9) << row.name << " dash " << k;
        EXPECT_NEAR(end, std::min(start + dash, length), 1e-9) << row.name << " dash " << k;
    }
    std::vector<ViewSegment> meeting;
    for (const ViewSegment& d : whole)
        if (meets(d, row.clip))
            meeting.push_back(d);
    const std::vector<ViewSegment> clipped = dashesWithin(row.from, row.to, row.clip, dash, gap);
    // Every dash that meets the clip is given, exactly where the whole line
    // has it; besides them at most the one whose gap the clip begins in.
    for (const ViewSegment& d : meeting)
        EXPECT_NE(std::find(clipped.begin(), clipped.end(), d), clipped.end()) << row.name;
    for (const ViewSegment& d : clipped)
        EXPECT_NE(std::find(whole.begin(), whole.end(), d), whole.end()) << row.name;
    EXPECT_LE(clipped.size(), meeting.size() + 1) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Lines, ViewDashesWithin,
    ::testing::Values(DashCase { "horizontalSmallRepaint", { 0, 50 }, { 400, 50 }, { 123, 40, 17, 20 } },
        DashCase { "verticalFromTheBottom", { 50, 400 }, { 50, 0 }, { 30, 200, 40, 31 } },
        DashCase { "diagonal", { 10, 10 }, { 310, 210 }, { 100, 50, 60, 60 } },
        DashCase { "lastDashCutAtTheEnd", { 0, 0 }, { 103, 0 }, { 95, -5, 20, 10 } },
        DashCase { "clipBeyondTheLine", { 0, 0 }, { 100, 0 }, { 200, -5, 20, 10 } },
        DashCase { "clipInAGap", { 0, 0 }, { 100, 0 }, { 7, -5, 2, 10 } }),
    [](const ::testing::TestParamInfo<DashCase>& info) { return std::string(info.param.name); });

} // namespace
