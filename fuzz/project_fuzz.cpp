// Project files (ZIP archives with a manifest, document PNGs and map JSON) and
// bare document PNGs, read through Project::decoded with the limits the editor
// uses and through Project::decodedFirstPart with those of the preview and the
// thumbnailer, so that an input which makes a program use too much memory or
// time makes the fuzzer report it too. A project that reads must either be
// refused by the writer as too large under the same limits (a mutated file can
// be packed tighter than the writer packs it, or name its entries by shorter
// paths than the writer gives them) or write again and read back
// under them; that round trip (level 9 compression of every document) runs
// only on projects of small documents, so that the fuzzer keeps its pace.
#include "formats/project/Project.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    for (const auto extent : { pixmoor::PixmoorPNG::Extent::firstFrame, pixmoor::PixmoorPNG::Extent::firstAsset }) {
        auto first = pixmoor::Project::decodedFirstPart(bytes, extent);
        if (first && !first->document.isValid())
            std::abort();
    }

    static const pixmoor::ProjectFileLimits limits;
    auto project = pixmoor::Project::decoded(bytes, "Fuzz", limits);
    if (!project)
        return 0;
    constexpr uint64_t roundTripLimit = 256 * 1024;
    uint64_t documents = 0;
    for (const auto& part : project->parts())
        documents += pixmoor::PixmoorPNG::documentBytes(part.document);
    if (documents > roundTripLimit)
        return 0;
    auto written = project->encoded(limits);
    if (!written) {
        const auto* error = std::get_if<pixmoor::ProjectError>(&written.error());
        using Limit = pixmoor::ProjectError::Limit;
        if (error && error->kind == pixmoor::ProjectError::Kind::tooLarge
            && (error->limit == Limit::manifest || error->limit == Limit::maps || error->limit == Limit::textTotal))
            return 0;
        std::abort();
    }
    if (!pixmoor::Project::decoded(*written, "", limits))
        std::abort();
    return 0;
}
