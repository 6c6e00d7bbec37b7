#pragma once

#include "document/FrameDelay.hpp"
#include "document/LargeBuffer.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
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

// The colours of one frame, row-major from the top-left, as a value that is
// cheap to copy. Built from one buffer, or row by row: the frames of a decoded
// animation share the rows they have in common with the frame before, and the
// rows of one colour share one buffer, so that a file whose frames change a
// few pixels, or a flat picture, costs what it holds rather than four bytes a
// pixel for every frame. The rows are held in blocks of rowsABlock, and a
// frame built beside the frame before shares that frame's blocks whose rows
// are all the same: a frame that changes one row holds one block of its own,
// not a reference to every row.
class SourcePixels {
public:
    using Row = std::shared_ptr<const SourceColour[]>;

    SourcePixels() = default;
    SourcePixels(SourceColours colours);
    SourcePixels(std::initializer_list<SourceColour> colours)
        : SourcePixels(SourceColours(colours))
    {
    }
    // `rows` rows of `width` colours each; with `before` (a frame of the
    // same width), sharing its blocks of the same rows.
    SourcePixels(int64_t width, std::vector<Row> rows, const SourcePixels* before = nullptr);

    static constexpr size_t rowsABlock = 16;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const SourceColour& operator[](size_t i) const { return m_flat ? m_flat[i] : rowAt(i / m_width)[i % m_width]; }
    const SourceColour& front() const { return (*this)[0]; }
    const SourceColour& back() const { return (*this)[m_size - 1]; }
    // The colours of row y of a frame `width` colours wide.
    const SourceColour* row(int64_t y, int64_t width) const { return m_flat ? m_flat + y * width : rowAt(size_t(y)); }
    // Calls `run` with each stretch of colours that stand together in memory,
    // in order: the whole frame, or each row.
    template <class Run> void forEachRun(Run&& run) const
    {
        if (m_flat)
            run(std::span<const SourceColour>(m_flat, m_size));
        else
            for (const Block& block : m_blocks)
                for (const Row& row : *block)
                    run(std::span<const SourceColour>(row.get(), m_width));
    }
    // The colours in one buffer; taken from this value where it holds the only reference.
    SourceColours colours() const&;
    SourceColours colours() &&;

    class const_iterator {
    public:
        using value_type = SourceColour;
        using difference_type = std::ptrdiff_t;
        using reference = const SourceColour&;
        using pointer = const SourceColour*;
        using iterator_category = std::forward_iterator_tag;
        const_iterator() = default;
        const_iterator(const SourcePixels* pixels, size_t at)
            : m_pixels(pixels)
            , m_at(at)
        {
        }
        reference operator*() const { return (*m_pixels)[m_at]; }
        pointer operator->() const { return &(*m_pixels)[m_at]; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }

    private:
        const SourcePixels* m_pixels = nullptr;
        size_t m_at = 0;
    };
    using iterator = const_iterator;
    using value_type = SourceColour;
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, m_size }; }

    friend bool operator==(const SourcePixels& a, const SourcePixels& b);

private:
    using Block = std::shared_ptr<const std::vector<Row>>; // rowsABlock rows, the last block fewer

    const SourceColour* rowAt(size_t y) const { return (*m_blocks[y / rowsABlock])[y % rowsABlock].get(); }

    std::shared_ptr<SourceColours> m_buffer; // one buffer, or none when held by rows
    const SourceColour* m_flat = nullptr;
    std::vector<Block> m_blocks;
    size_t m_width = 0;
    size_t m_size = 0;
};

// A decoded picture: frames of width × height colours in file order, each with
// the delay the file gives it. This is all picture import ever sees of a file;
// it is also built by hand (tests, generated pictures).
struct SourceImage {
    struct Frame {
        SourcePixels pixels;
        std::optional<FrameDelay> delay;

        friend bool operator==(const Frame&, const Frame&) = default;
    };

    enum class DecodeError : uint8_t {
        unreadable, // not a picture, no image in it, a frame that cannot be decoded, or a format not imported
        frameSize, // a frame whose size differs from the first frame's
        tooLarge, // a frame of more than maxFramePixels
        tooManyFrames, // more than maxFrames frames
        tooMuchTogether, // frames of more than maxDecodedPixels together, or holding more than maxHeldBytes
        outOfMemory, // the frames need more memory than the machine has free, or it ran out while decoding:
                     // nothing is wrong with the file
        shortData, // a file too short for the picture its header declares (PictureCapacity::shortfall)
    };

    // Why a picture was not decoded, with the size its file declares where
    // that is why (tooLarge, tooManyFrames, memory).
    struct DecodeFailure {
        DecodeError kind = DecodeError::unreadable;
        int64_t width = 0;
        int64_t height = 0;
        int64_t frames = 0;
        std::string limit; // shortData: the sentence naming the limit
        // outOfMemory refused before decoding: the memory the system had
        // free, in bytes, less than decoding one frame needs; none where
        // memory ran out while decoding.
        std::optional<uint64_t> freeMemory;

        DecodeFailure(
            DecodeError kind, int64_t width = 0, int64_t height = 0, int64_t frames = 0, std::string limit = {})
            : kind(kind)
            , width(width)
            , height(height)
            , frames(frames)
            , limit(std::move(limit))
        {
        }

        // The sentence the user reads, naming the limit that was passed.
        std::string message() const;

        friend bool operator==(const DecodeFailure& failure, DecodeError kind) { return failure.kind == kind; }
        friend bool operator==(const DecodeFailure&, const DecodeFailure&) = default;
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
    // pixels of one frame (16,384 × 16,384, as large as a camera's picture
    // gets; Qt's readers are allowed what such a frame takes) and the frame
    // count. Decoding one frame is held to the memory the machine has free.
    // The frames together hold what differs between them, at most
    // maxHeldBytes (4 GiB, as the documents: 255 distinct frames of 4096 ×
    // 4096), counting a row reference for every row of every frame.
    static constexpr int64_t maxFrameSide = 16384;
    static constexpr int64_t maxFramePixels = maxFrameSide * maxFrameSide;
    static constexpr int64_t maxFrames = int64_t(1) << 16;
    // Every frame is decoded whole whatever it changes, so a small file of
    // many large frames is refused before decoding past maxDecodedPixels
    // (4,294,967,296: a thousand frames of 1920 × 1080 are a quarter of it).
    static constexpr uint64_t maxHeldBytes = uint64_t(4) << 30;
    static constexpr uint64_t maxDecodedPixels = uint64_t(1) << 32;

    // Decodes the bytes of a picture file in one of the imported formats (PNG
    // and animated PNG, GIF, JPEG, BMP, WebP, TIFF, icons, TGA, PBM, PGM, PPM,
    // XPM, XBM, WBMP): every image of
    // the file becomes a frame, converted to sRGB and composited over
    // transparency. Pixels below alpha 128 become SourceColour::clear().
    // Still PNG and JPEG files that faster decoders read exactly as Qt would
    // are decoded by those (see DirectDecoders.hpp). A file whose data cannot
    // hold the picture its compressed data declares (PictureCapacity.hpp), or
    // in a format the import leaves out (importedFormats), is unreadable; one
    // too short for the pixels it stores plainly is refused naming that limit
    // (shortData), and one past the limits above saying which, before any
    // decoder reserves the picture. Memory that runs out while decoding is a refusal.
    static std::expected<SourceImage, DecodeFailure> fromData(std::span<const uint8_t> bytes);
    // What takes the frames of a picture as they are decoded: `start` with
    // the picture's size and frame count before its first frame, then
    // `frame` with each frame in file order (sharing rows with the frame
    // before, as fromData's frames do). Either returns false to stop the
    // decoding there.
    struct FrameSink {
        std::function<bool(int64_t width, int64_t height, int64_t frames)> start;
        std::function<bool(Frame frame)> frame;
    };
    // Decodes as fromData does, the same frames and the same failures, but
    // hands each frame to `sink` as it is decoded rather than holding them
    // together: a sink that lets each frame go once it has used it holds one
    // frame at a time. A sink's stop is no failure.
    static std::expected<void, DecodeFailure> fromData(std::span<const uint8_t> bytes, const FrameSink& sink);
    // The same through Qt's readers only: what fromData gives for every file.
    static std::expected<SourceImage, DecodeFailure> fromDataThroughQt(std::span<const uint8_t> bytes);

    // The formats the import reads, as Qt names them (also the file name
    // extensions the file dialog offers): every raster format Qt reads here.
    // Formats whose data can state a picture of any size in a few bytes, and
    // which no bound on what the data holds can stop, are left out: SVG (the
    // size is the drawing's own choice) and MNG (its reader states no size
    // ahead).
    static const std::vector<std::string>& importedFormats();

    // The colours of one decoded image; no value for a null image. Converted
    // a few rows at a time on the calling thread, so that no conversion waits
    // for a thread that could not be started.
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
    static std::expected<SourceImage, DecodeFailure> decodedFrom(
        std::span<const uint8_t> bytes, bool direct, const FrameSink* sink);
    static std::expected<SourceImage, DecodeFailure> decodedWithin(
        std::span<const uint8_t> bytes, bool direct, const FrameSink* sink);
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
