/*
 * Takes an animated PNG apart into frames and rebuilds a frame as a still PNG. split walks the
 * chunks once, keeping one open frame that collects data until the next frame control or the end
 * of the list closes it. The frames and shared chunks stay views into the input bytes; stillPNG
 * copies them out behind a header patched with the frame's size. Any broken rule makes split give
 * up on the whole animation rather than return part of it.
 */
#include "pictures/AnimatedPNG.hpp"

#include "formats/png/PixmoorPNGChunks.hpp"

#include <string_view>

namespace pixmoor::AnimatedPNG {

namespace {

using PixmoorPNG::readUInt32;

// Chunks that describe the frames rather than the picture, or that no single
// frame needs; every other chunk before the image data goes into each frame.
bool isFrameChunk(std::string_view type)
{
    return type == "IHDR" || type == "acTL" || type == "fcTL" || type == "fdAT" || type == "IDAT" || type == "IEND"
        || type == "tEXt" || type == "zTXt" || type == "iTXt";
}

// The first four bytes are the sequence number, which split checks before calling, so reading
// starts at 4. The last two bytes are checked before the casts, which keeps values outside the
// enums out of Frame.
std::optional<Frame> frameControl(std::span<const uint8_t> body, int64_t canvasWidth, int64_t canvasHeight)
{
    if (body.size() != 26)
        return std::nullopt;
    const uint8_t* p = body.data();
    Frame f;
    f.width = readUInt32(p + 4);
    f.height = readUInt32(p + 8);
    f.x = readUInt32(p + 12);
    f.y = readUInt32(p + 16);
    f.delayNumerator = readUInt16(p + 20);
    f.delayDenominator = readUInt16(p + 22);
    if (p[24] > 2 || p[25] > 1)
        return std::nullopt;
    f.dispose = Dispose(p[24]);
    f.blend = Blend(p[25]);
    // All four are below 2^32, so the sums cannot overflow 64 bits.
    if (f.width < 1 || f.height < 1 || f.x + f.width > canvasWidth || f.y + f.height > canvasHeight)
        return std::nullopt;
    return f;
}

} // namespace

std::optional<Animation> split(std::span<const uint8_t> bytes, int64_t maxFrames)
{
    const auto list = PngPicture::chunks(bytes);
    // The size check covers the fixed offsets read below and the header bytes that stillPNG copies
    // from offset 8.
    if (!list || list->empty() || !list->front().is("IHDR") || list->front().body.size() != 13)
        return std::nullopt;
    const std::span<const uint8_t> header = list->front().body;
    const int64_t width = readUInt32(header.data());
    const int64_t height = readUInt32(header.data() + 4);

    std::vector<PngPicture::Chunk> shared;
    std::optional<int64_t> frameCount;
    std::vector<Frame> frames;
    std::optional<Frame> current;
    // Frame controls and fdAT chunks draw on one count: if the image data is the first frame, its
    // control has 0, the next control 1 and that frame's first fdAT 2.
    int64_t sequence = 0;
    bool seenImageData = false;
    bool imageDataIsFrame = false;

    // Closes the open frame, failing if no data chunk reached it. Having none open is fine, as
    // before the first frame control.
    auto finishCurrent = [&]() -> bool {
        if (!current)
            return true;
        if (current->data.empty())
            return false;
        frames.push_back(std::move(*current));
        current.reset();
        return true;
    };

    for (size_t i = 1; i < list->size(); ++i) {
        const PngPicture::Chunk& chunk = (*list)[i];
        const std::span<const uint8_t> body = chunk.body;
        if (chunk.is("acTL")) {
            if (seenImageData || frameCount || body.size() != 8)
                return std::nullopt;
            frameCount = readUInt32(body.data());
            if (*frameCount < 1 || *frameCount > maxFrames)
                return std::nullopt;
        } else if (chunk.is("fcTL")) {
            if (!frameCount || body.size() != 26 || readUInt32(body.data()) != sequence++)
                return std::nullopt;
            // Closing comes first so that the count includes the previous frame: with 2 declared,
            // a third control finds 2 and fails.
            if (!finishCurrent() || int64_t(frames.size()) >= *frameCount)
                return std::nullopt;
            current = frameControl(body, width, height);
            if (!current)
                return std::nullopt;
            if (!seenImageData
                && (current->x != 0 || current->y != 0 || current->width != width || current->height != height))
                return std::nullopt; // a frame that is the image data covers the whole canvas
            imageDataIsFrame = imageDataIsFrame || !seenImageData;
        } else if (chunk.is("IDAT")) {
            if (!frameCount)
                return std::nullopt; // a still PNG
            if (seenImageData && !(*list)[i - 1].is("IDAT"))
                return std::nullopt; // image data chunks must be consecutive
            seenImageData = true;
            // Without a frame control ahead of it, the image data is only the default picture and
            // its bytes are dropped here.
            if (imageDataIsFrame && current && frames.empty())
                current->data.push_back(body);
        } else if (chunk.is("fdAT")) {
            if (!seenImageData || !current || body.size() < 5 || readUInt32(body.data()) != sequence++)
                return std::nullopt;
            // The four-byte sequence number is cut off, leaving plain image data.
            current->data.push_back(body.subspan(4));
        } else if (!seenImageData && !isFrameChunk(chunk.name())) {
            shared.push_back(chunk);
        }
    }
    // No frame control follows the last frame, so it is closed here, before the counts are
    // compared.
    if (!frameCount || !seenImageData || !finishCurrent() || int64_t(frames.size()) != *frameCount)
        return std::nullopt;

    return Animation { width, height, header, std::move(shared), std::move(frames) };
}

void stillPNG(const Animation& animation, const Frame& frame, std::vector<uint8_t>& out)
{
    // Reserved whole at once: chunk by chunk the buffer would grow by copies.
    size_t size = PixmoorPNG::signature.size() + 12 + animation.header.size() + 12;
    for (const PngPicture::Chunk& chunk : animation.shared)
        size += chunk.whole.size();
    for (std::span<const uint8_t> piece : frame.data)
        size += 12 + piece.size();
    // The animation's views must not point into this buffer, as it is overwritten from here on.
    out.clear();
    out.reserve(size);
    out.insert(out.end(), PixmoorPNG::signature.begin(), PixmoorPNG::signature.end());
    std::vector<uint8_t> header;
    PixmoorPNG::appendUInt32(header, uint32_t(frame.width));
    PixmoorPNG::appendUInt32(header, uint32_t(frame.height));
    // Bit depth, colour type and the other settings after the two sizes carry over from the file.
    header.insert(header.end(), animation.header.begin() + 8, animation.header.end());
    PixmoorPNG::appendChunk("IHDR", header, out);
    for (const PngPicture::Chunk& chunk : animation.shared)
        out.insert(out.end(), chunk.whole.begin(), chunk.whole.end());
    for (std::span<const uint8_t> piece : frame.data)
        PixmoorPNG::appendChunk("IDAT", piece, out);
    PixmoorPNG::appendChunk("IEND", {}, out);
}

} // namespace pixmoor::AnimatedPNG
