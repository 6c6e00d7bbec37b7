#include "pictures/WholeGIF.hpp"

#include "pictures/GIFTiming.hpp"

#include <array>
#include <vector>

namespace pixmoor::WholeGIF {

namespace {

// The LZW codes of an image's data sub-blocks, read from the lowest bit.
class CodeReader {
public:
    CodeReader(std::span<const uint8_t> bytes, size_t start)
        : bytes_(bytes)
        , p_(start)
    {
    }

    // The next code of `width` bits; none past the data's end.
    std::optional<unsigned> next(unsigned width)
    {
        while (count_ < width) {
            if (left_ == 0) {
                if (p_ >= bytes_.size() || bytes_[p_] == 0)
                    return std::nullopt;
                left_ = bytes_[p_++];
                if (left_ > bytes_.size() - p_)
                    return std::nullopt;
            }
            bits_ |= uint32_t(bytes_[p_++]) << count_;
            count_ += 8;
            --left_;
        }
        const unsigned code = bits_ & ((1u << width) - 1);
        bits_ >>= width;
        count_ -= width;
        return code;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t p_;
    size_t left_ = 0; // bytes left in the current sub-block
    uint32_t bits_ = 0;
    unsigned count_ = 0;
};

// The palette indices of `pixels` pixels from an image's LZW data, in the
// order they are stored; none when the data ends before them or holds a code
// that is not yet in its table.
std::optional<std::vector<uint8_t>> indices(
    std::span<const uint8_t> bytes, const GIFTiming::Image& image, size_t pixels)
{
    const unsigned minimum = image.minimumCodeSize;
    if (minimum < 2 || minimum > 8)
        return std::nullopt;
    const unsigned clear = 1u << minimum, end = clear + 1;
    std::array<uint16_t, 4096> prefix {};
    std::array<uint8_t, 4096> suffix {}, first {};
    std::array<uint16_t, 4096> length {};
    for (unsigned c = 0; c < clear; ++c) {
        suffix[c] = first[c] = uint8_t(c);
        length[c] = 1;
    }
    std::vector<uint8_t> out(pixels);
    size_t at = 0;
    CodeReader reader(bytes, image.dataStart);
    unsigned width = minimum + 1, next = clear + 2;
    constexpr unsigned none = 4096; // no code since the last clear code
    unsigned previous = none;
    while (at < pixels) {
        const auto code = reader.next(width);
        if (!code || *code == end)
            return std::nullopt;
        if (*code == clear) {
            width = minimum + 1;
            next = clear + 2;
            previous = none;
            continue;
        }
        unsigned string = *code;
        if (previous != none) {
            if (*code > next || (*code == next && next >= 4096))
                return std::nullopt;
            // A code not yet in the table is the previous string and its own first pixel.
            const uint8_t head = *code == next ? first[previous] : first[*code];
            if (next < 4096) {
                prefix[next] = uint16_t(previous);
                suffix[next] = head;
                first[next] = first[previous];
                length[next] = uint16_t(length[previous] + 1);
                ++next;
                if (next == (1u << width) && width < 12)
                    ++width;
            }
        } else if (*code >= clear) {
            return std::nullopt;
        }
        previous = string;
        // The string's pixels, written from its last one back.
        const size_t count = std::min<size_t>(length[string], pixels - at);
        for (size_t k = length[string]; k > 0; --k) {
            if (k <= count)
                out[at + k - 1] = suffix[string];
            string = prefix[string];
        }
        at += count;
    }
    return out;
}

// The stored row that holds each row of an interlaced image: every eighth
// row from 0, every eighth from 4, every fourth from 2, every second from 1.
std::vector<size_t> interlacedRows(size_t height)
{
    std::vector<size_t> rows(height);
    size_t stored = 0;
    for (const auto& [start, step] : { std::pair<size_t, size_t> { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } })
        for (size_t y = start; y < height; y += step)
            rows[y] = stored++;
    return rows;
}

} // namespace

std::optional<SourceImage> decoded(std::span<const uint8_t> bytes)
{
    const std::vector<GIFTiming::Image> images = GIFTiming::images(bytes);
    if (images.size() != 1 || bytes.size() < 13)
        return std::nullopt;
    const GIFTiming::Image& image = images.front();
    const int64_t width = bytes[6] | bytes[7] << 8, height = bytes[8] | bytes[9] << 8;
    if (image.left != 0 || image.top != 0 || image.width != width || image.height != height || width < 1
        || height < 1 || width * height > SourceImage::maxFramePixels || image.colours.empty())
        return std::nullopt;
    const auto stored = indices(bytes, image, size_t(width * height));
    if (!stored)
        return std::nullopt;
    std::array<SourceColour, 256> table;
    table.fill(SourceColour { 0, 0, 0, false });
    for (size_t i = 0; i < image.colours.size() / 3; ++i)
        table[i] = { image.colours[3 * i], image.colours[3 * i + 1], image.colours[3 * i + 2], false };
    if (image.transparentIndex >= 0)
        table[size_t(image.transparentIndex)] = SourceColour::clear();
    const std::vector<size_t> rows = image.interlaced ? interlacedRows(size_t(height)) : std::vector<size_t> {};
    SourceColours colours(size_t(width * height));
    for (size_t y = 0; y < size_t(height); ++y) {
        const uint8_t* from = stored->data() + (image.interlaced ? rows[y] : y) * size_t(width);
        SourceColour* to = colours.data() + y * size_t(width);
        for (size_t x = 0; x < size_t(width); ++x)
            to[x] = table[from[x]];
    }
    SourceImage result;
    result.width = width;
    result.height = height;
    SourceImage::FrameProperties properties;
    if (image.delay)
        properties.gif = SourceImage::FrameProperties::Delays { image.delay, std::nullopt };
    result.frames.push_back({ std::move(colours), SourceImage::frameDelay(properties) });
    return result;
}

} // namespace pixmoor::WholeGIF
