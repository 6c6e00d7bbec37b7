#pragma once

#include "formats/palettes/PixmoorPalette.hpp"

#include <ostream>

namespace pixmoor {

// Test failures show a palette colour as its three levels.
inline void PrintTo(const PixmoorPalette::Colour& colour, std::ostream* os)
{
    *os << '(' << colour.red << ", " << colour.green << ", " << colour.blue << ')';
}

} // namespace pixmoor
