#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pixmoor {

// A position within a pattern or a brush: x runs over the columns, y over the
// rows, both growing rightwards and downwards from the top-left.
struct TilePosition {
    int64_t x = 0;
    int64_t y = 0;

    friend constexpr bool operator==(const TilePosition&, const TilePosition&) = default;
};

// The three orientation bits of a tile cell, as the machine's attribute byte
// holds them. An orientation with these bits is the source turned a quarter
// clockwise if `rotate` is set, then mirrored left to right if `mirrorX` is
// set, then mirrored top to bottom if `mirrorY` is set.
struct OrientationBits {
    bool rotate = false;
    bool mirrorX = false;
    bool mirrorY = false;

    friend constexpr bool operator==(const OrientationBits&, const OrientationBits&) = default;
};

// The eight orientations of a square tile (raw values 0 to 7).
class TileOrientation {
public:
    enum Value : uint8_t {
        normal,
        rotate90,
        rotate180,
        rotate270,
        flipHorizontal,
        flipVertical,
        flipDiagonal,
        flipAntiDiagonal,
    };

    constexpr TileOrientation() = default;
    constexpr TileOrientation(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // The eight in raw-value order.
    static std::span<const TileOrientation> allCases();
    // None outside 0...7.
    static constexpr std::optional<TileOrientation> fromRawValue(int64_t raw)
    {
        if (raw < 0 || raw > 7)
            return std::nullopt;
        return TileOrientation(static_cast<Value>(raw));
    }
    constexpr int64_t rawValue() const { return m_value; }
    // "Normal", "Rotate 90° Clockwise", … "Flip Anti-Diagonally".
    std::string_view title() const;

    constexpr OrientationBits bits() const { return bitTable[m_value]; }
    // The one orientation with these bits (every combination names one).
    static constexpr TileOrientation fromRotate(bool rotate, bool mirrorX, bool mirrorY)
    {
        for (uint8_t raw = 0; raw < 8; ++raw)
            if (bitTable[raw] == OrientationBits { rotate, mirrorX, mirrorY })
                return static_cast<Value>(raw);
        return normal;
    }

    // Whether width and height are exchanged: the four orientations with `rotate`.
    constexpr bool turns() const { return bits().rotate; }

    // The source position of drawn position (x, y); width and height are the
    // source's (the unturned pattern or brush). No range is tested.
    constexpr TilePosition source(int64_t x, int64_t y, int64_t width, int64_t height) const
    {
        // The drawn result is the source turned, then mirrored: undo the mirrors
        // in the drawn size first, then the quarter turn.
        const OrientationBits b = bits();
        const int64_t drawnWidth = b.rotate ? height : width;
        const int64_t drawnHeight = b.rotate ? width : height;
        if (b.mirrorY)
            y = drawnHeight - 1 - y;
        if (b.mirrorX)
            x = drawnWidth - 1 - x;
        if (b.rotate)
            return { y, height - 1 - x };
        return { x, y };
    }

    // The orientation that draws what drawing under this one and then under
    // `next` draws.
    constexpr TileOrientation then(TileOrientation next) const { return compositionTable()[m_value][next.m_value]; }

private:
    static constexpr std::array<OrientationBits, 8> bitTable {
        OrientationBits { false, false, false }, // normal
        OrientationBits { true, false, false }, // rotate90
        OrientationBits { false, true, true }, // rotate180
        OrientationBits { true, true, true }, // rotate270
        OrientationBits { false, true, false }, // flipHorizontal
        OrientationBits { false, false, true }, // flipVertical
        OrientationBits { true, true, false }, // flipDiagonal
        OrientationBits { true, false, true }, // flipAntiDiagonal
    };

    // Found as the orientations are defined: the nine positions of a 3 × 3 grid
    // go through next's source rule and then this one's, and the orientation
    // whose own rule maps the grid the same way is the composition.
    static constexpr std::array<std::array<TileOrientation, 8>, 8> compositionTable()
    {
        std::array<std::array<TileOrientation, 8>, 8> table {};
        for (uint8_t a = 0; a < 8; ++a)
            for (uint8_t b = 0; b < 8; ++b)
                for (uint8_t c = 0; c < 8; ++c) {
                    bool same = true;
                    for (int64_t y = 0; y < 3; ++y)
                        for (int64_t x = 0; x < 3; ++x) {
                            const TilePosition viaNext = TileOrientation(Value(b)).source(x, y, 3, 3);
                            const TilePosition both = TileOrientation(Value(a)).source(viaNext.x, viaNext.y, 3, 3);
                            same = same && both == TileOrientation(Value(c)).source(x, y, 3, 3);
                        }
                    if (same) {
                        table[a][b] = Value(c);
                        break;
                    }
                }
        return table;
    }

    Value m_value = normal;
};

} // namespace pixmoor
