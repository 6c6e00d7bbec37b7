// Every palette file reader on the same arbitrary bytes. Whatever a reader
// accepts must be valid, write out in the same format, read back to the same
// palette, and write out again to the same bytes. Refusals must carry a text.
#include "formats/palettes/PaletteFileFormat.hpp"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using pixmoor::PaletteFileFormat;
    const std::span<const uint8_t> bytes(data, size);
    for (PaletteFileFormat format : PaletteFileFormat::allCases()) {
        const auto palette = format.read(bytes, "Fuzz");
        if (!palette) {
            if (description(palette.error()).empty())
                std::abort();
            continue;
        }
        if (!palette->isValid())
            std::abort();
        // A palette read from a format always fits that format.
        const auto written = format.write(*palette);
        if (!written)
            std::abort();
        const auto back = format.read(*written, "Fuzz");
        if (!back || *back != *palette)
            std::abort();
        const auto again = format.write(*back);
        if (!again || *again != *written)
            std::abort();
    }
    return 0;
}
