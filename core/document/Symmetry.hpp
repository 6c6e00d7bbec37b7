#pragma once

#include "document/CanvasFormat.hpp"
#include "document/PixelPoint.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pixmoor {

// The kind of copies every painted pixel gets. The raw values are also the texts
// shown for the modes.
enum class SymmetryMode : uint8_t {
    off,
    leftRight,
    topBottom,
    both,
    radial,
};

namespace symmetry_mode {
inline constexpr std::array<SymmetryMode, 5> allCases { SymmetryMode::off, SymmetryMode::leftRight,
    SymmetryMode::topBottom, SymmetryMode::both, SymmetryMode::radial };
std::string_view rawValue(SymmetryMode mode);
// Exactly the five raw values, case-sensitive.
std::optional<SymmetryMode> fromRawValue(std::string_view raw);
} // namespace symmetry_mode

// A painted pixel (target) with the pixel it takes its value from (source): the
// previous stroke point under the same mirror or rotation. Used by the smear and
// blend effects.
struct SymmetryPair {
    PixelPoint target;
    PixelPoint source;

    friend bool operator==(const SymmetryPair&, const SymmetryPair&) = default;
};

// Mirror and rotation copies of painted pixels. Coordinates are in pixel units
// where pixel x covers x ... x + 1, so the axis between pixels 127 and 128 is
// 127.5. Copies are whole pixels and may lie outside the canvas; callers skip those.
struct SymmetrySettings {
    SymmetryMode mode = SymmetryMode::off;
    // x of the vertical axis and of the rotation centre; absent: the canvas centre.
    std::optional<double> centreX;
    // y of the horizontal axis and of the rotation centre; absent: the canvas centre.
    std::optional<double> centreY;
    // Radial segments; used clamped to 2 ... 16.
    int64_t segments = 6;

    static constexpr int64_t minSegments = 2;
    static constexpr int64_t maxSegments = 16;

    int64_t clampedSegments() const;
    // (cx, cy): the set centre, or ((width - 1) / 2, (height - 1) / 2).
    std::pair<double, double> centre(const CanvasFormat& format) const;

    // The exact copies of a point, the point itself first, without repeats.
    std::vector<PixelPoint> points(PixelPoint point, const CanvasFormat& format) const;
    // points(), and in radial mode also the pixels that fill the holes a rotated
    // pixel grid leaves; the point itself first, without repeats.
    std::vector<PixelPoint> pixels(PixelPoint point, const CanvasFormat& format) const;
    // Each copy of `point` (as pixels() gives them) with the matching copy of
    // the previous stroke point `from`; no target twice.
    std::vector<SymmetryPair> pixelPairs(PixelPoint point, PixelPoint from, const CanvasFormat& format) const;

    friend bool operator==(const SymmetrySettings&, const SymmetrySettings&) = default;
};

// The copies of many pixels under one symmetry and canvas: the centre, aspect
// and the sines and cosines of the segments are worked out once, so painting
// pays only for the arithmetic of each copy, and nothing is allocated beyond
// the caller's reusable list.
class SymmetryCopier {
public:
    SymmetryCopier(const SymmetrySettings& settings, const CanvasFormat& format);

    SymmetryMode mode() const { return m_mode; }

    // Appends the copies of `point` in the order pixels() lists them (the point
    // first, then the other exact copies, then the hole fillers of each
    // rotation in turn), but with repeats left in: writing a pixel twice with the same settings changes
    // nothing, and the painters don't pay for removing them.
    void appendPixels(PixelPoint point, std::vector<PixelPoint>& out) const;
    // Appends the exact copies of `point`, repeats left in.
    void appendPoints(PixelPoint point, std::vector<PixelPoint>& out) const;
    // Appends the target pairs of one point for pixelPairs(), repeats left in.
    void appendPairs(PixelPoint point, PixelPoint from, std::vector<SymmetryPair>& out) const;

private:
    struct Rotation {
        double cosine;
        double sine;
    };
    // The exact position of (x, y) rotated by segment k (k >= 1), in pixel units.
    std::pair<double, double> rotated(double x, double y, const Rotation& r) const;
    // Calls visit(PixelPoint) for each hole-filling pixel of one rotation.
    template <typename Visit>
    void visitHoleFillers(PixelPoint point, const Rotation& r, std::pair<double, double> exact, Visit visit) const;

    SymmetryMode m_mode;
    double m_cx;
    double m_cy;
    double m_aspect;
    // Segments 1 ... S - 1 (the identity is left out).
    std::array<Rotation, SymmetrySettings::maxSegments> m_rotations {};
    int64_t m_rotationCount = 0;
};

// Rounds to the nearest pixel, halves away from zero. Values beyond any canvas
// (and NaN) land far outside it instead of overflowing.
int64_t roundToPixel(double value);

} // namespace pixmoor
