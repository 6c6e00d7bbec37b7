// Picture decoding on arbitrary bytes: still and animated PNG, GIF and every
// other format the import reads. Whatever decodes must be a whole picture within the
// limits, with the one clear colour for see-through pixels and valid delays,
// from a file whose data can hold its picture. The seeds cover each
// decoder: the direct PNG path (with and without sRGB), libspng (palettes,
// transparency, low bit depths, grey with alpha), Qt (gamma and chromaticities
// without sRGB, 16 bits, interlacing), animated PNG, libjpeg-turbo (baseline,
// progressive, grey), GIF, BMP and icons, TGA, PBM/PGM/PPM, XPM, XBM, WBMP,
// ICNS, and headers that promise pictures of millions of pixels over a few
// bytes of data. A GIF is also given to the import's own decoder of a GIF at
// the frame limit, which otherwise reads only pictures of that size.
#include "pictures/PictureCapacity.hpp"
#include "pictures/SourceImage.hpp"
#include "pictures/WholeGIF.hpp"

#include <cstdlib>
#include <span>
#include <unordered_set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using pixmoor::SourceImage;
    const std::span<const uint8_t> bytes(data, size);
    // Its data must hold its pixels, as the import checks before it.
    if (pixmoor::PictureCapacity::dataCanHold(bytes))
        if (const auto whole = pixmoor::WholeGIF::decoded(bytes))
            if (whole->frames.size() != 1
                || int64_t(whole->frames[0].pixels.size()) != whole->width * whole->height)
                std::abort();
    const auto image = SourceImage::fromData(bytes);
    if (!image)
        return 0;
    if (image->width < 1 || image->height < 1 || image->frames.empty()
        || int64_t(image->frames.size()) > SourceImage::maxFrames
        || image->width * image->height > SourceImage::maxFramePixels
        || !pixmoor::PictureCapacity::dataCanHold(std::span<const uint8_t>(data, size)))
        std::abort();
    // Colours are checked once wherever they are held: frames share the rows
    // they have in common and a flat picture holds one row, so the check
    // costs what the picture holds, not its pixels over again.
    std::unordered_set<const pixmoor::SourceColour*> seen;
    for (const SourceImage::Frame& frame : image->frames) {
        if (int64_t(frame.pixels.size()) != image->width * image->height)
            std::abort();
        if (frame.delay && (!frame.delay->isValid() || frame.delay->denominator != 1000))
            std::abort();
        frame.pixels.forEachRun([&](std::span<const pixmoor::SourceColour> run) {
            if (!seen.insert(run.data()).second)
                return;
            for (const pixmoor::SourceColour& c : run)
                if (c.transparent && c != pixmoor::SourceColour::clear())
                    std::abort();
        });
    }
    return 0;
}
