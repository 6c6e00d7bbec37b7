#pragma once

#include "document/FrameDelay.hpp"
#include "document/LargeBuffer.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QImage;

namespace pixmoor {

// One pixel of a picture: sRGB, not premultiplied, with one-bit transparency.
struct SourceColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool transparent = false;

    // The one value every see-through pixel of a decoded picture has.
    static constexpr SourceColour clear() { return { 0, 0, 0, true }; }

    friend constexpr bool operator==(const SourceColour&, const SourceColour&) = default;
};

// The colours of a picture, row-major from the top-left. Their memory is a
// large buffer: the system can back it with huge pages, and the buffer of a
// picture that is dropped serves the next one.
using SourceColours = std::vector<SourceColour, LargeAllocator<SourceColour>>;

// A decoded picture: frames of width × height colours in file order, each with
// the delay the file gives it. This is all picture import ever sees of a file;
// it is also built by hand (tests, generated pictures).
struct SourceImage {
    struct Frame {
        SourceColours pixels; // row-major from the top-left
        std::optional<FrameDelay> delay;

        friend bool operator==(const Frame&, const Frame&) = default;
    };

    enum class DecodeError : uint8_t {
        unreadable, // not a picture, no image in it, a frame that cannot be decoded, or too big
        frameSize, // a frame whose size differs from the first frame's
        outOfMemory, // the system had no memory to give: nothing is wrong with the file
    };

    // The delays a file gives one frame, in seconds, as the GIF and animated PNG
    // formats store them. "Unclamped" is the value as written; "clamped" is a
    // reader's display value, used only where the unclamped one is absent.
    struct FrameProperties {
        struct Delays {
            std::optional<double> unclamped;
            std::optional<double> clamped;
        };
        std::optional<Delays> gif;
        std::optional<Delays> png;
    };

    int64_t width = 0;
    int64_t height = 0;
    std::vector<Frame> frames;

    // Limits on outside pictures, checked before pixels are allocated: the
    // pixels of one frame (8,192 × 8,192; Qt's readers are allowed what such
    // a frame takes), the pixels of all frames together, and the frame count.
    static constexpr int64_t maxFramePixels = int64_t(1) << 26;
    static constexpr int64_t maxTotalPixels = int64_t(1) << 27;
    static constexpr int64_t maxFrames = int64_t(1) << 16;

    // Decodes the bytes of any picture file Qt's image readers take (PNG and
    // animated PNG, GIF, JPEG, BMP, WebP, TIFF and the rest): every image of
    // the file becomes a frame, converted to sRGB and composited over
    // transparency. Pixels below alpha 128 become SourceColour::clear().
    // Still PNG and JPEG files that faster decoders read exactly as Qt would
    // are decoded by those (see DirectDecoders.hpp). A file whose data cannot
    // hold the picture its header declares (PictureCapacity.hpp), or past the
    // limits above, is unreadable before any decoder reserves the picture.
    static std::expected<SourceImage, DecodeError> fromData(std::span<const uint8_t> bytes);
    // The same through Qt's readers only: what fromData gives for every file.
    static std::expected<SourceImage, DecodeError> fromDataThroughQt(std::span<const uint8_t> bytes);

    // The colours of one decoded image; no value for a null image.
    static std::optional<SourceColours> rgbaPixels(const QImage& image);
    // The same for a buffer of 8-bit RGBA pixels with premultiplied alpha
    // (red, green, blue, alpha a pixel): alpha 128 and up is opaque and each
    // channel is un-premultiplied as (c × 255 + ⌊A / 2⌋) ÷ A, capped at 255.
    static SourceColours unpremultiplied(std::span<const uint8_t> rgba);

    // The delay of one frame: the GIF delays first, then the animated-PNG ones,
    // in whole milliseconds; none when the file gives none or it rounds to 0.
    static std::optional<FrameDelay> frameDelay(const FrameProperties& properties);
    // Seconds as a delay: S × 1000 rounded (halves away from zero) when that is
    // at least 1 ms; none for 0, negative, non-finite or absurdly long delays.
    static std::optional<FrameDelay> frameDelay(double seconds);

    friend bool operator==(const SourceImage&, const SourceImage&) = default;

private:
    static std::expected<SourceImage, DecodeError> decodedFrom(std::span<const uint8_t> bytes, bool direct);
};

// The hash of a colour, for sets and tables keyed by colour.
struct SourceColourHash {
    size_t operator()(const SourceColour& c) const noexcept
    {
        return (size_t(c.red) << 17) | (size_t(c.green) << 9) | (size_t(c.blue) << 1) | (c.transparent ? 1 : 0);
    }
};

} // namespace pixmoor

template <> struct std::hash<pixmoor::SourceColour> : pixmoor::SourceColourHash {
};
