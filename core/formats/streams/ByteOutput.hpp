#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pixmoor {

// An output for the streaming writers that appends what it is handed to
// `bytes` and never refuses: how a writer's whole output is had in memory.
inline auto appendingTo(std::vector<uint8_t>& bytes)
{
    return [&bytes](std::span<const uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
    };
}

} // namespace pixmoor
