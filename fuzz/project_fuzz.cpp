// Project files (ZIP archives with a manifest, document PNGs and map JSON) and
// bare document PNGs, read through Project::decoded with the default limits.
// A project that reads must write again and read back.
#include "formats/Project.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto project = pixmoor::Project::decoded(std::span<const uint8_t>(data, size), "Fuzz");
    if (!project)
        return 0;
    auto bytes = project->encoded();
    if (!bytes)
        std::abort();
    if (!pixmoor::Project::decoded(*bytes, ""))
        std::abort();
    return 0;
}
