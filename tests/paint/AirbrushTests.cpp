/*
 * Checks that an airbrush stroke draws its points from a seeded random sequence kept in its state,
 * so equal seeds repeat and later calls move on, and that count, radius and aspect stay in range.
 */
#include "paint/Airbrush.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace pixmoor;
using Points = std::vector<PixelPoint>;

TEST(Airbrush, PointsForAFixedSeed)
{
    // The first two SplitMix64 outputs from state 0.
    constexpr uint64_t z1 = 0xE220A8397B1DCDAFull, z2 = 0x6E789E6AA1B965F4ull;
    AirbrushStroke stroke;
    const Points points = stroke.points({ 100, 50 }, 10, 1, 1.0);
    ASSERT_EQ(points.size(), 1u);
    // The root spreads points evenly over the disc's area; without it they would crowd the centre.
    const double d = 10 * std::sqrt(double(z1) / 18446744073709551616.0);
    const double theta = double(z2) / 18446744073709551616.0 * 2 * std::numbers::pi;
    EXPECT_EQ(points[0],
        (PixelPoint { 100 + int64_t(std::round(d * std::cos(theta))), 50 + int64_t(std::round(d * std::sin(theta))) }));
    // Each point takes two outputs, and the state moves on by the constant once for each.
    EXPECT_EQ(stroke.state, 2 * 0x9E3779B97F4A7C15ull);
    // The same seed gives the same points; the next call continues the sequence.
    AirbrushStroke again;
    EXPECT_EQ(again.points({ 100, 50 }, 10, 1, 1.0), points);
    EXPECT_NE(again.points({ 100, 50 }, 10, 1, 1.0), points);
}

TEST(Airbrush, CountRadiusAndAspect)
{
    AirbrushStroke stroke { 12345 };
    EXPECT_EQ(stroke.points({ 0, 0 }, 5, 0, 1.0).size(), 1u);
    EXPECT_EQ(stroke.points({ 0, 0 }, 5, 100, 1.0).size(), 64u);
    for (PixelPoint p : stroke.points({ 7, 7 }, 0, 64, 1.0))
        EXPECT_TRUE(std::abs(p.x - 7) <= 1 && std::abs(p.y - 7) <= 1);
    int64_t spreadX = 0, spreadY = 0;
    for (int i = 0; i < 50; ++i)
        for (PixelPoint p : stroke.points({ 0, 0 }, 64, 64, std::nan(""))) { // NaN counts as 0.5
            spreadX = std::max(spreadX, std::abs(p.x));
            spreadY = std::max(spreadY, std::abs(p.y));
            // At aspect 0.5 the reach across is 64 / 0.5 = 128, while up and down it stays 64.
            EXPECT_LE(std::abs(p.x), 128);
            EXPECT_LE(std::abs(p.y), 64);
        }
    EXPECT_GT(spreadX, 100);
    EXPECT_LE(spreadY, 64);
}
