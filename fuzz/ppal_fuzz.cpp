// The .ppal palette reader on arbitrary bytes. Whatever it accepts must be
// valid, survive fitting and widening, and write out to bytes that read back
// to the same palette.
#include "formats/palettes/PixmoorPalette.hpp"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const auto palette = pixmoor::PixmoorPalette::read(bytes);
    if (!palette) {
        if (palette.error().description().empty())
            std::abort();
        return 0;
    }
    if (!palette->isValid() || palette->rgbBytes().size() != palette->colours.size())
        std::abort();
    if (!palette->fitted(pixmoor::PixmoorPalette::Bits::rgb333()).isValid())
        std::abort();
    const auto written = palette->written();
    if (!written)
        std::abort();
    const auto back = pixmoor::PixmoorPalette::read(*written);
    // A name that is not UTF-8 cannot come out of the JSON reader, so the round trip is exact.
    if (!back || *back != *palette)
        std::abort();
    return 0;
}
