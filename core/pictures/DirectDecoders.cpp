#include "pictures/DirectDecoders.hpp"

#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace pixmoor::DirectDecoders {

namespace {

// Pixels are decoded straight into the frame's colours: a SourceColour is laid
// out as the four bytes of an RGBA pixel, the last of which is then turned into
// the transparency flag.
static_assert(sizeof(SourceColour) == 4 && offsetof(SourceColour, red) == 0 && offsetof(SourceColour, green) == 1
    && offsetof(SourceColour, blue) == 2 && offsetof(SourceColour, transparent) == 3);

// Whether a picture of width × height fits the limits on one frame.
bool withinLimits(uint64_t width, uint64_t height)
{
    return width >= 1 && height >= 1 && width <= uint64_t(SourceImage::maxFramePixels)
        && height <= uint64_t(SourceImage::maxFramePixels)
        && width * height <= uint64_t(SourceImage::maxFramePixels);
}

// Turns the alpha byte of each decoded RGBA pixel into the colour fromData
// gives it.
void finishColours(std::vector<SourceColour>& colours)
{
    auto* bytes = reinterpret_cast<uint8_t*>(colours.data());
    for (size_t i = 0; i < colours.size(); ++i) {
        uint8_t* p = bytes + 4 * i;
        const uint8_t alpha = p[3];
        if (alpha == 255) {
            p[3] = 0;
            continue;
        }
        const SourceColour colour = straightColour(p[0], p[1], p[2], alpha);
        p[0] = colour.red;
        p[1] = colour.green;
        p[2] = colour.blue;
        p[3] = colour.transparent ? 1 : 0;
    }
}

SourceImage oneFrame(int64_t width, int64_t height, std::vector<SourceColour> colours)
{
    SourceImage image;
    image.width = width;
    image.height = height;
    image.frames.push_back({ std::move(colours), std::nullopt });
    return image;
}

bool isPNG(std::span<const uint8_t> bytes)
{
    static constexpr uint8_t signature[8] = { 137, 80, 78, 71, 13, 10, 26, 10 };
    return bytes.size() >= 8 && std::equal(signature, signature + 8, bytes.begin());
}

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

std::optional<SourceImage> decodedPNG(std::span<const uint8_t> bytes)
{
    const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
    if (!ctx)
        return std::nullopt;
    spng_ctx* c = ctx.get();
    // As Qt's reader does: a bad checksum on a critical chunk fails the file,
    // one on an ancillary chunk drops that chunk. Chunks other than the image
    // data are held in memory, so their size is bounded.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzz builds take any checksum, so that mutated files reach the decoder.
    spng_set_crc_action(c, SPNG_CRC_USE, SPNG_CRC_USE);
#else
    spng_set_crc_action(c, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
#endif
    spng_set_chunk_limits(c, size_t(1) << 26, size_t(1) << 26);
    if (spng_set_png_buffer(c, bytes.data(), bytes.size()) != 0)
        return std::nullopt;
    spng_ihdr header {};
    if (spng_get_ihdr(c, &header) != 0 || header.bit_depth > 8 || !withinLimits(header.width, header.height))
        return std::nullopt;
    // Colour-space data that Qt converts from is left to Qt: an ICC profile,
    // and a gamma or chromaticities unless an sRGB chunk says the picture is sRGB.
    spng_iccp iccp {};
    spng_chrm chromaticities {};
    double gamma = 0;
    uint8_t intent = 0;
    if (spng_get_iccp(c, &iccp) == 0)
        return std::nullopt;
    const bool sRGB = spng_get_srgb(c, &intent) == 0;
    if (!sRGB && (spng_get_gama(c, &gamma) == 0 || spng_get_chrm(c, &chromaticities) == 0))
        return std::nullopt;

    size_t size = 0;
    if (spng_decoded_image_size(c, SPNG_FMT_RGBA8, &size) != 0 || size != uint64_t(header.width) * header.height * 4)
        return std::nullopt;
    std::vector<SourceColour> colours(size / 4);
    // The chunks after the image data are read too: the decoder stops where
    // the image data ends, before the last checksum that Qt checks.
    if (spng_decode_image(c, colours.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0
        || spng_decode_chunks(c) != 0)
        return std::nullopt;
    finishColours(colours);
    return oneFrame(header.width, header.height, std::move(colours));
}

bool isJPEG(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Whether the markers before the first frame header carry an ICC profile
// (APP2 segments named "ICC_PROFILE"), which Qt converts from.
bool hasColourProfile(std::span<const uint8_t> bytes)
{
    static constexpr std::string_view name { "ICC_PROFILE\0", 12 };
    size_t p = 2;
    while (p + 4 <= bytes.size()) {
        if (bytes[p] != 0xFF)
            return false; // not a marker where one belongs: the decoder will judge
        const uint8_t marker = bytes[p + 1];
        if (marker == 0xFF) {
            ++p; // fill byte
            continue;
        }
        if (marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC))
            return false; // scan or frame header: the profile comes before these
        const size_t length = size_t(bytes[p + 2]) << 8 | bytes[p + 3];
        if (length < 2 || p + 2 + length > bytes.size())
            return false;
        if (marker == 0xE2 && length - 2 >= name.size()
            && std::memcmp(bytes.data() + p + 4, name.data(), name.size()) == 0)
            return true;
        p += 2 + length;
    }
    return false;
}

struct TurboFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

std::optional<SourceImage> decodedJPEG(std::span<const uint8_t> bytes)
{
    if (bytes.size() > ULONG_MAX || hasColourProfile(bytes))
        return std::nullopt;
    const std::unique_ptr<void, TurboFree> handle(tjInitDecompress());
    if (!handle)
        return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
            &subsampling, &colourSpace)
        != 0)
        return std::nullopt;
    if ((colourSpace != TJCS_RGB && colourSpace != TJCS_YCbCr && colourSpace != TJCS_GRAY)
        || !withinLimits(uint64_t(width), uint64_t(height)))
        return std::nullopt;
    std::vector<SourceColour> colours(size_t(width) * size_t(height));
    // Accurate DCT and smooth upsampling, as Qt reads at its default quality;
    // a warning (damaged or truncated data) hands the file to Qt, which
    // decides what it shows of it. Progressive files with absurdly many scans
    // are refused rather than decoded for minutes.
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
            reinterpret_cast<unsigned char*>(colours.data()), width, width * 4, height, TJPF_RGBX,
            TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS)
        != 0)
        return std::nullopt;
    for (SourceColour& colour : colours)
        colour.transparent = false;
    return oneFrame(width, height, std::move(colours));
}

} // namespace

SourceColour straightColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    if (alpha < 128)
        return SourceColour::clear();
    if (alpha == 255)
        return { red, green, blue, false };
    // c × a / 255 rounded, as Qt premultiplies, then back as unpremultiplied() does.
    auto channel = [alpha](unsigned c) {
        const unsigned t = c * alpha;
        const unsigned premultiplied = (t + (t >> 8) + 0x80) >> 8;
        const unsigned value = (premultiplied * 255 + alpha / 2) / alpha;
        return uint8_t(value > 255 ? 255 : value);
    };
    return { channel(red), channel(green), channel(blue), false };
}

std::optional<SourceImage> decoded(std::span<const uint8_t> bytes)
{
    if (isPNG(bytes))
        return decodedPNG(bytes);
    if (isJPEG(bytes))
        return decodedJPEG(bytes);
    return std::nullopt;
}

} // namespace pixmoor::DirectDecoders
