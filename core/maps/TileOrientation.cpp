/*
 * Holds the run-time tables behind TileOrientation's case list and titles.
 */
#include "maps/TileOrientation.hpp"

namespace pixmoor {

namespace {

constexpr std::array<TileOrientation, 8> cases { TileOrientation::normal, TileOrientation::rotate90,
    TileOrientation::rotate180, TileOrientation::rotate270, TileOrientation::flipHorizontal,
    TileOrientation::flipVertical, TileOrientation::flipDiagonal, TileOrientation::flipAntiDiagonal };

// Indexed by raw value, so the order must follow the Value enum: rotate270 is 3 and finds "Rotate
// 90° Anticlockwise". Reordering one without the other mislabels orientations.
constexpr std::array<std::string_view, 8> titles { "Normal", "Rotate 90° Clockwise", "Rotate 180°",
    "Rotate 90° Anticlockwise", "Flip Horizontal", "Flip Vertical", "Flip Diagonally", "Flip Anti-Diagonally" };

} // namespace

std::span<const TileOrientation> TileOrientation::allCases()
{
    return cases;
}

std::string_view TileOrientation::title() const
{
    return titles[m_value];
}

} // namespace pixmoor
