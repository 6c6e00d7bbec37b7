// ZIP archives as the project reader opens them: the directory, then every
// entry streamed to its end (at most a few MiB each, in pieces of varying
// size). An entry that reads to its end whole must have given exactly what
// its record declares, and reading it whole must give the same answer.
#include "formats/zip/ZipReader.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pixmoor::MemorySource source({ data, size });
    auto reader = pixmoor::ZipReader::open(source);
    if (!reader)
        return 0;
    constexpr uint64_t limit = 4 << 20;
    std::vector<uint8_t> piece(size % 7 == 0 ? 1 : 4096);
    size_t tried = 0;
    for (const auto& entry : reader->entries()) {
        if (++tried > 64)
            break;
        auto stream = reader->stream(entry.name, limit);
        if (!stream)
            continue;
        uint64_t produced = 0;
        while (const size_t got = (*stream)->read(piece))
            produced += got;
        if ((*stream)->verified() && produced != entry.size)
            std::abort();
        if ((*stream)->verified() != !(*stream)->failed())
            std::abort();
        auto whole = reader->read(entry.name, limit);
        if (whole.has_value() != (*stream)->verified() || (whole && whole->size() != produced))
            std::abort();
    }
    return 0;
}
