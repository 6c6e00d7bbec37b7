/*
 * Sprays random points over a disc, drawing two mixed outputs of the running state per point, one
 * for distance and one for angle.
 */
#include "paint/Airbrush.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pixmoor {

namespace {

constexpr uint64_t golden = 0x9E3779B97F4A7C15ull;

// The SplitMix64 finaliser.
uint64_t mix(uint64_t z)
{
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z;
}

// A 64-bit output as a fraction of 2^64, in [0, 1].
double unit(uint64_t z)
{
    return double(z) / 18446744073709551616.0;
}

} // namespace

std::vector<PixelPoint> AirbrushStroke::points(PixelPoint centre, int64_t radius, int64_t density, double aspect)
{
    const int64_t count = std::clamp<int64_t>(density, 1, 64);
    const double r = double(std::clamp<int64_t>(radius, 1, 64));
    // std::max would let a NaN through, as comparisons with it are false.
    const double a = std::isnan(aspect) ? 0.5 : std::max(aspect, 0.5);
    std::vector<PixelPoint> result;
    result.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t z1 = mix(state + golden);
        const uint64_t z2 = mix(state + 2 * golden);
        state += 2 * golden;
        // The square root keeps the spray even by area: a fraction of 0.25 gives half the radius,
        // which encloses a quarter of the disc.
        const double distance = r * std::sqrt(unit(z1));
        const double angle = unit(z2) * 2 * std::numbers::pi;
        // At aspect 0.5, a horizontal distance of 10 becomes 20 pixels.
        result.push_back({ centre.x + int64_t(std::round(distance * std::cos(angle) / a)),
            centre.y + int64_t(std::round(distance * std::sin(angle))) });
    }
    return result;
}

} // namespace pixmoor
