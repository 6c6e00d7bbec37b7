#pragma once

#include "document/NextColour.hpp"

#include <ostream>

namespace pixmoor {

// Test failures show a colour as its three levels.
inline void PrintTo(const NextColour& colour, std::ostream* os)
{
    *os << '(' << int(colour.red()) << ", " << int(colour.green()) << ", " << int(colour.blue()) << ')';
}

} // namespace pixmoor
