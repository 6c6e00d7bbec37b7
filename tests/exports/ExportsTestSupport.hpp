#pragma once

#include "formats/Project.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace pixmoor::support {

// A blank part of the given mode and size, in pixels.
inline ProjectPart part(std::string name, TargetMode mode, int64_t width, int64_t height)
{
    ProjectPart result;
    result.name = std::move(name);
    result.document = PixelDocument::blank(mode, width, height, true);
    return result;
}

} // namespace pixmoor::support
