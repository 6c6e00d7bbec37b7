#pragma once

#include "maps/TileEntry.hpp"

#include <cstdint>

namespace pixmoor::support {

// A cell of the given pattern number and palette offset, unturned.
inline TileEntry tile(int64_t number, int64_t offset = 0)
{
    return TileEntry::make(number, offset).value();
}

} // namespace pixmoor::support
