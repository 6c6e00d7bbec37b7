#pragma once

// Parts of blank documents, the building blocks of the tests' projects.

#include "document/PixelDocument.hpp"
#include "formats/project/ProjectPart.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace pixmoor::support {

// A part of a blank document of `mode`, of the mode's own size.
inline ProjectPart part(std::string name, TargetMode mode = TargetMode::spectrum)
{
    ProjectPart result;
    result.name = std::move(name);
    result.document = PixelDocument(mode);
    return result;
}

// A part of a blank document of `mode`, width × height pixels (`halfWidth` as
// PixelDocument::blank takes it).
inline ProjectPart part(std::string name, TargetMode mode, int64_t width, int64_t height, bool halfWidth = true)
{
    ProjectPart result;
    result.name = std::move(name);
    result.document = PixelDocument::blank(mode, width, height, halfWidth);
    return result;
}

} // namespace pixmoor::support
