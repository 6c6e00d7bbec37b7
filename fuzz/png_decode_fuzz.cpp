// The document PNG reader on arbitrary bytes. It must fail only with a named
// error; whatever it accepts must be a valid document that the writer turns
// into a file which reads back to the same document.
#include "formats/PixmoorPNG.hpp"

#include <cstdlib>
#include <span>

using namespace pixmoor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto decoded = PixmoorPNG::decode(std::span<const uint8_t>(data, size));
    if (!decoded) {
        if (decoded.error().description().empty())
            std::abort();
        return 0;
    }
    const PixelDocument& document = decoded->document;
    if (!document.isValid())
        std::abort();
    auto written = PixmoorPNG::encode(document, decoded->options.value_or(BrushModeSettings {}));
    if (!written)
        std::abort();
    auto again = PixmoorPNG::decode(*written);
    if (!again || again->document != document)
        std::abort();
    return 0;
}
