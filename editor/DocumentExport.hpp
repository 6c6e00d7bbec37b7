#pragma once

#include <cstdint>

namespace pixmoor {

// The exports a part offers in the menu; the editor model holds the chosen one
// until the editing window carries it out.
enum class DocumentExport : uint8_t {
    png,
    screen,
    tiles,
    sprites,
};

} // namespace pixmoor
