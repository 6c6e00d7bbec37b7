// Project files (ZIP archives with a manifest, document PNGs and map JSON) and
// bare document PNGs, read through Project::decoded under limits that suit the
// fuzzer's memory. A project that reads must either be refused by the writer
// as too large under the same limits (a mutated file can be packed tighter
// than the writer packs it) or write again and read back under them.
#include "formats/Project.hpp"

#include <cstdlib>

namespace {

pixmoor::ProjectFileLimits fuzzLimits()
{
    using Limits = pixmoor::ProjectFileLimits;
    Limits limits;
    limits.manifest = 4 * Limits::MiB;
    limits.part = 64 * Limits::MiB;
    limits.map = 16 * Limits::MiB;
    limits.archive = 256 * Limits::MiB;
    limits.documents = 128 * Limits::MiB;
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const pixmoor::ProjectFileLimits limits = fuzzLimits();
    auto project = pixmoor::Project::decoded(std::span<const uint8_t>(data, size), "Fuzz", limits);
    if (!project)
        return 0;
    auto bytes = project->encoded(limits);
    if (!bytes) {
        const auto* error = std::get_if<pixmoor::ProjectError>(&bytes.error());
        if (error && error->kind == pixmoor::ProjectError::Kind::tooLarge)
            return 0;
        std::abort();
    }
    if (!pixmoor::Project::decoded(*bytes, "", limits))
        std::abort();
    return 0;
}
