#include "pictures/SourceImage.hpp"

#include "document/MemoryRefusal.hpp"
#include "pictures/AnimatedPNG.hpp"
#include "pictures/DirectDecoders.hpp"
#include "pictures/GIFTiming.hpp"
#include "pictures/PictureCapacity.hpp"
#include "pictures/RowMaker.hpp"
#include "pictures/WholeGIF.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QColorTransform>
#include <QImage>
#include <QImageReader>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

namespace pixmoor {

namespace {

using DecodeError = SourceImage::DecodeError;
using DecodeFailure = SourceImage::DecodeFailure;
using Failure = std::unexpected<DecodeFailure>;
using FrameSink = SourceImage::FrameSink;

// Starts the picture's frames: with a sink, tells it the picture's size and
// frame count. False when the sink says stop.
bool started(const SourceImage& image, int64_t frames, const FrameSink* sink)
{
    return !sink || sink->start(image.width, image.height, frames);
}

// Hands a decoded frame on: to the sink where there is one (the image keeps
// none of its frames then), else into the image. False when the sink says stop.
bool handedOn(SourceImage& image, SourceImage::Frame frame, const FrameSink* sink)
{
    if (!sink) {
        image.frames.push_back(std::move(frame));
        return true;
    }
    return sink->frame(std::move(frame));
}

// A picture decoded whole handed on frame by frame.
SourceImage handedOn(SourceImage image, const FrameSink* sink)
{
    if (!sink)
        return image;
    std::vector<SourceImage::Frame> frames = std::move(image.frames);
    image.frames.clear();
    if (started(image, int64_t(frames.size()), sink))
        for (SourceImage::Frame& frame : frames)
            if (!handedOn(image, std::exchange(frame, {}), sink))
                break;
    return image;
}

// The memory decoding one frame of width × height pixels takes, in bytes:
// the frame, and a frame or two more that a decoder holds while it works (Qt's
// image and the one before it).
uint64_t decodingBytes(int64_t width, int64_t height, int64_t frames)
{
    return uint64_t(width) * uint64_t(height) * sizeof(SourceColour) * uint64_t(frames + 2);
}

// Why `frames` frames of width × height pixels cannot be decoded, or none
// when they can; without `memory` the free memory is not asked (a frame of a
// picture whose frames were counted already). The frames are held by what
// differs between them, so the free memory is asked for one frame's decoding.
std::optional<DecodeFailure> limitFailure(int64_t width, int64_t height, int64_t frames, bool memory = true)
{
    if (width < 1 || height < 1 || frames < 1)
        return DecodeFailure(DecodeError::unreadable);
    int64_t pixels = 0;
    if (__builtin_mul_overflow(width, height, &pixels) || pixels > SourceImage::maxFramePixels)
        return DecodeFailure(DecodeError::tooLarge, width, height, frames);
    if (frames > SourceImage::maxFrames)
        return DecodeFailure(DecodeError::tooManyFrames, width, height, frames);
    // The row references alone of so many frames pass what is held.
    if (uint64_t(pixels) * uint64_t(frames) > SourceImage::maxDecodedPixels
        || uint64_t(height) * uint64_t(frames) * sizeof(SourcePixels::Row) > SourceImage::maxHeldBytes)
        return DecodeFailure(DecodeError::tooMuchTogether, width, height, frames);
    if (!memory)
        return std::nullopt;
    if (const auto available = availableMemory(); available && decodingBytes(width, height, 1) > *available) {
        DecodeFailure failure(DecodeError::outOfMemory, width, height, 1);
        failure.freeMemory = *available;
        return failure;
    }
    return std::nullopt;
}

// TIFF and WebP can state a flat picture of any size in a few bytes (a WebP
// whose codes have one symbol spends no bits on a pixel), and nothing in
// their data bounds it. Pictures of up to 8192 × 8192 read from any amount
// of data, as flat honest pictures of that size are made; a larger one must
// take at least a byte for every 4,096 of its pixels, which any picture but
// a flat one does many times over.
bool unboundedDataCanHold(const QByteArray& format, QSize size, size_t bytes)
{
    constexpr int64_t fromAnyData = int64_t(8192) * 8192, pixelsAByte = 4096;
    if (format != "tiff" && format != "webp")
        return true;
    const int64_t pixels = int64_t(size.width()) * size.height();
    return pixels <= fromAnyData || pixels / pixelsAByte <= int64_t(bytes);
}

// Qt's readers refuse to allocate an image past a limit of their own (128
// MiB by default: a GIF, BMP, TIFF or WebP of 5,793 × 5,793 at four bytes a
// pixel). The limit is raised, once and never lowered, to a frame of
// maxFramePixels at sixteen bytes a pixel, the most any of Qt's formats uses
// (a TIFF of 32-bit floating-point samples is read as RGBA32FPx4); the
// program's own limits are checked before Qt allocates. Qt 6.4 has this limit
// only for the whole process.
void allowFramesWithinLimits()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int64_t mebibytes = SourceImage::maxFramePixels * 16 / (int64_t(1) << 20);
        static_assert(mebibytes <= INT32_MAX);
        const int current = QImageReader::allocationLimit();
        if (current != 0 && current < int(mebibytes))
            QImageReader::setAllocationLimit(int(mebibytes));
    });
}

// The transform from the image's colours to sRGB; none where they are sRGB
// already or say nothing.
std::optional<QColorTransform> toSRGB(const QImage& image)
{
    const QColorSpace space = image.colorSpace();
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return std::nullopt;
    return space.transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
}

// Rows [first, first + count) of the image in sRGB as 8-bit RGBA with
// premultiplied alpha. Qt converts an image of more than 65,536 pixels on
// threads of its pool, and waits for ever for a thread it could not start
// (with little memory left): a band of at most that many pixels, or of one
// row, is converted on the calling thread. Memory that runs out is thrown.
QImage premultipliedBand(const QImage& image, int first, int count, const std::optional<QColorTransform>& transform)
{
    QImage band(image.constScanLine(first), image.width(), count, image.bytesPerLine(), image.format());
    if (band.isNull())
        throw std::bad_alloc();
    if (image.colorCount() > 0)
        band.setColorTable(image.colorTable());
    if (transform) {
        band = band.convertToFormat(QImage::Format_RGBA8888);
        if (band.isNull())
            throw std::bad_alloc();
        band.applyColorTransform(*transform);
    }
    QImage converted = band.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (converted.isNull())
        throw std::bad_alloc();
    return converted;
}

// The rows a band converted on the calling thread holds (see premultipliedBand).
int bandRows(int width)
{
    return std::max(1, 65536 / std::max(width, 1));
}

// Un-premultiplies one run of premultiplied RGBA bytes into colours.
void unpremultiplyInto(const uint8_t* rgba, size_t count, SourceColour* colours)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = rgba + i * 4;
        const unsigned alpha = p[3];
        if (alpha == 255) {
            colours[i] = { p[0], p[1], p[2], false };
            continue;
        }
        if (alpha < 128) {
            colours[i] = SourceColour::clear();
            continue;
        }
        auto channel = [&](unsigned c) {
            const unsigned value = (c * 255 + alpha / 2) / alpha;
            return uint8_t(value > 255 ? 255 : value);
        };
        colours[i] = { channel(p[0]), channel(p[1]), channel(p[2]), false };
    }
}

// Whether memory is short for one of Qt's readers, which says no more than
// that it failed: whether a frame of `size` at sixteen bytes a pixel (the
// most any of Qt's formats takes) and 64 MiB for the reader's own buffers
// could not be had now. Of a picture whose size is unknown, the 64 MiB.
bool memoryIsShort(QSize size = {})
{
    constexpr size_t slack = size_t(64) << 20;
    const size_t frame = size.isValid() ? size_t(size.width()) * size_t(size.height()) * 16 : 0;
    void* room = std::malloc(frame + slack);
    std::free(room);
    return room == nullptr;
}

// Builds a picture's frames row by row. A row equal to the same row of the
// frame before is that row again, and a row of one colour is the one row of
// that colour: what is held is what differs, within maxHeldBytes.
class FrameRows {
public:
    FrameRows(int64_t width, int64_t height)
        : m_width(width)
        , m_height(height)
        , m_made(width)
    {
        m_made.start(size_t(height));
    }

    // Adds `row` (width colours) as the next row of the frame; false past what is held.
    bool add(const SourceColour* row)
    {
        static_assert(sizeof(SourceColour) == 4, "colours compare as bytes");
        const size_t y = m_current.size(), bytes = size_t(m_width) * sizeof(SourceColour);
        if (y < m_previous.size() && std::memcmp(row, m_previous[y].get(), bytes) == 0)
            return keep(m_previous[y]);
        std::copy(row, row + m_width, m_made.next());
        return keep(m_made.keep());
    }
    // Adds the same row as the frame before (known unchanged without comparing).
    bool addUnchanged() { return keep(m_previous[m_current.size()]); }
    // The frame of the rows added.
    SourcePixels frame()
    {
        m_made.finish(m_current);
        m_made.start(size_t(m_height));
        m_previous = m_current;
        m_before = SourcePixels(m_width, std::exchange(m_current, {}), &m_before);
        return m_before;
    }

private:
    bool keep(const SourcePixels::Row& row)
    {
        if (m_current.empty())
            m_current.reserve(size_t(m_height));
        m_current.push_back(row);
        m_references += sizeof(SourcePixels::Row);
        return m_made.bytes() + m_references <= SourceImage::maxHeldBytes;
    }

    int64_t m_width, m_height;
    RowMaker m_made;
    std::vector<SourcePixels::Row> m_previous, m_current;
    SourcePixels m_before; // the frame made last
    uint64_t m_references = 0;
};

// Converts rows [first, first + count) of the image into colours at `out`.
// Pictures of 32-bit pixels in sRGB (what the GIF, BMP and most other readers
// give) are converted here as Qt would premultiply and this un-premultiply
// them; the rest go through Qt's conversions a band at a time.
void convertRows(
    const QImage& image, int first, int count, const std::optional<QColorTransform>& transform, SourceColour* out)
{
    const size_t width = size_t(image.width());
    const QImage::Format format = image.format();
    if (!transform && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)) {
        const bool opaque = format == QImage::Format_RGB32;
        for (int y = 0; y < count; ++y) {
            const auto* pixels = reinterpret_cast<const uint32_t*>(image.constScanLine(first + y));
            SourceColour* row = out + size_t(y) * width;
            for (size_t x = 0; x < width; ++x) {
                const uint32_t p = pixels[x];
                const auto alpha = uint8_t(p >> 24);
                if (opaque || alpha == 255)
                    row[x] = { uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), false };
                else
                    row[x] = DirectDecoders::straightColour(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), alpha);
            }
        }
        return;
    }
    const QImage band = premultipliedBand(image, first, count, transform);
    for (int y = 0; y < count; ++y)
        unpremultiplyInto(band.constScanLine(y), width, out + size_t(y) * width);
}

// Rows [first, end) of a frame: the only ones that can differ from the frame before.
struct ChangedRows {
    int64_t first = 0, end = INT64_MAX;
};

// The bytes of the image decoded last, as its reader gave them, kept to tell
// which rows of the next image are the same. (Holding the image itself would
// make the reader copy it before it draws the next one.) Only images of up to
// mostBytes are kept: a larger frame costs its reader's decoding many times
// over what converting its rows does.
class RawRows {
public:
    static constexpr size_t mostBytes = size_t(16) << 20;

    // Whether the image's rows compare with those kept.
    bool matches(const QImage& image) const
    {
        return !m_bytes.empty() && image.size() == m_size && image.format() == m_format && image.colorTable() == m_table
            && image.colorSpace() == m_space;
    }
    bool same(const QImage& image, int y) const
    {
        return std::memcmp(image.constScanLine(y), m_bytes.data() + size_t(y) * m_rowBytes, m_rowBytes) == 0;
    }
    void keep(const QImage& image, int y)
    {
        std::memcpy(m_bytes.data() + size_t(y) * m_rowBytes, image.constScanLine(y), m_rowBytes);
    }
    // Keeps every row of the image.
    void keepAll(const QImage& image)
    {
        m_size = image.size();
        m_format = image.format();
        m_table = image.colorTable();
        m_space = image.colorSpace();
        m_rowBytes = (size_t(image.width()) * size_t(image.depth()) + 7) / 8;
        if (m_rowBytes * size_t(image.height()) > mostBytes) {
            m_bytes = {};
            return;
        }
        m_bytes.resize(m_rowBytes * size_t(image.height()));
        for (int y = 0; y < image.height(); ++y)
            keep(image, y);
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_rowBytes = 0;
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid;
    QList<QRgb> m_table;
    QColorSpace m_space;
};

// Adds a decoded image as the next frame: the rows outside `changed` are the
// frame before's, and so are those inside it that are the same in `raw` (the
// image decoded before); only the others are converted. False past what is
// held.
bool addImage(FrameRows& rows, const QImage& image, ChangedRows changed, RawRows& raw)
{
    const auto transform = toSRGB(image);
    const int width = image.width(), height = image.height(), step = bandRows(width);
    const int top = int(std::clamp<int64_t>(changed.first, 0, height));
    const int bottom = int(std::clamp<int64_t>(changed.end, top, height));
    const bool comparable = raw.matches(image);
    auto unchanged = [&](int y) { return comparable && raw.same(image, y); };
    for (int y = 0; y < top; ++y)
        if (!rows.addUnchanged())
            return false;
    std::vector<SourceColour> band;
    for (int first = top; first < bottom;) {
        if (unchanged(first)) {
            if (!rows.addUnchanged())
                return false;
            ++first;
            continue;
        }
        int end = first + 1;
        while (end < bottom && end - first < step && !unchanged(end))
            ++end;
        const int count = end - first;
        band.resize(size_t(width) * size_t(count));
        convertRows(image, first, count, transform, band.data());
        for (int y = 0; y < count; ++y) {
            if (!rows.add(band.data() + size_t(y) * size_t(width)))
                return false;
            if (comparable)
                raw.keep(image, first + y);
        }
        first = end;
    }
    for (int y = bottom; y < height; ++y)
        if (!rows.addUnchanged())
            return false;
    if (!comparable)
        raw.keepAll(image);
    return true;
}

// Draws rows [first, first + pixels' height) of one frame, premultiplied,
// into the canvas at their place.
void blendRows(std::vector<uint8_t>& canvas, int64_t canvasWidth, const AnimatedPNG::Frame& frame, int64_t first,
    const QImage& pixels)
{
    for (int64_t y = 0; y < pixels.height(); ++y) {
        const uint8_t* src = pixels.constScanLine(int(y));
        uint8_t* dst = canvas.data() + ((frame.y + first + y) * canvasWidth + frame.x) * 4;
        if (frame.blend == AnimatedPNG::Blend::source) {
            std::memcpy(dst, src, size_t(frame.width) * 4);
            continue;
        }
        for (int64_t x = 0; x < frame.width * 4; x += 4) {
            const unsigned keep = 255u - src[x + 3];
            for (int c = 0; c < 4; ++c)
                dst[x + c] = uint8_t(src[x + c] + (dst[x + c] * keep + 127) / 255);
        }
    }
}

void clearRegion(std::vector<uint8_t>& canvas, int64_t canvasWidth, const AnimatedPNG::Frame& frame)
{
    for (int64_t y = 0; y < frame.height; ++y)
        std::memset(canvas.data() + ((frame.y + y) * canvasWidth + frame.x) * 4, 0, size_t(frame.width) * 4);
}

// Decodes every frame's still PNG and composes the frames on the canvas by
// their blend and dispose rules, as a player shows them. Only the rows of the
// frame and of the one before it can have changed.
std::expected<SourceImage, DecodeFailure> composed(const AnimatedPNG::Animation& animation, const FrameSink* sink)
{
    if (auto failure = limitFailure(animation.width, animation.height, int64_t(animation.frames.size())))
        return Failure(*failure);
    SourceImage image;
    image.width = animation.width;
    image.height = animation.height;
    if (!sink)
        image.frames.reserve(animation.frames.size());
    else if (!started(image, int64_t(animation.frames.size()), sink))
        return image;
    std::vector<uint8_t> canvas(size_t(animation.width * animation.height * 4), 0);
    std::vector<uint8_t> saved;
    FrameRows rows(animation.width, animation.height);
    std::vector<SourceColour> row(size_t(animation.width));
    int64_t disposedTop = 0, disposedBottom = animation.height;
    // One still PNG and one decoded image, their memory reused frame after
    // frame (Qt's reader decodes into an image of the same size and format).
    std::vector<uint8_t> png;
    QImage decoded;
    for (size_t i = 0; i < animation.frames.size(); ++i) {
        const AnimatedPNG::Frame& frame = animation.frames[i];
        AnimatedPNG::stillPNG(animation, frame, png);
        QBuffer buffer;
        buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "PNG");
        if (!reader.read(&decoded))
            return Failure(DecodeError::unreadable);
        if (decoded.width() != frame.width || decoded.height() != frame.height)
            return Failure(DecodeError::unreadable);
        const auto transform = toSRGB(decoded);

        // The first frame has nothing to go back to: it is cleared instead.
        auto dispose = frame.dispose;
        if (dispose == AnimatedPNG::Dispose::previous && i == 0)
            dispose = AnimatedPNG::Dispose::background;
        if (dispose == AnimatedPNG::Dispose::previous)
            saved = canvas;
        for (int first = 0, step = bandRows(decoded.width()); first < decoded.height(); first += step)
            blendRows(canvas, animation.width, frame, first,
                premultipliedBand(decoded, first, std::min(step, decoded.height() - first), transform));

        const int64_t top = std::min(disposedTop, frame.y), bottom = std::max(disposedBottom, frame.y + frame.height);
        for (int64_t y = 0; y < animation.height; ++y) {
            if (i > 0 && (y < top || y >= bottom)) {
                if (!rows.addUnchanged())
                    return Failure(DecodeFailure(DecodeError::tooMuchTogether, animation.width, animation.height,
                        int64_t(animation.frames.size())));
                continue;
            }
            unpremultiplyInto(canvas.data() + size_t(y * animation.width) * 4, size_t(animation.width), row.data());
            if (!rows.add(row.data()))
                return Failure(DecodeFailure(
                    DecodeError::tooMuchTogether, animation.width, animation.height, int64_t(animation.frames.size())));
        }
        SourceImage::FrameProperties properties;
        properties.png = SourceImage::FrameProperties::Delays { frame.delaySeconds(), std::nullopt };
        if (!handedOn(image, { rows.frame(), SourceImage::frameDelay(properties) }, sink))
            return image;

        if (dispose == AnimatedPNG::Dispose::background)
            clearRegion(canvas, animation.width, frame);
        else if (dispose == AnimatedPNG::Dispose::previous)
            canvas.swap(saved);
        disposedTop = frame.y;
        disposedBottom = frame.y + frame.height;
    }
    return image;
}

} // namespace

SourcePixels::SourcePixels(SourceColours colours)
    : m_buffer(std::make_shared<SourceColours>(std::move(colours)))
    , m_flat(m_buffer->data())
    , m_size(m_buffer->size())
{
}

SourcePixels::SourcePixels(int64_t width, std::vector<Row> rows, const SourcePixels* before)
    : m_width(size_t(width))
    , m_size(size_t(width) * rows.size())
{
    if (m_size == 0)
        return;
    const bool sharing = before && !before->m_flat && before->m_width == m_width && before->m_size == m_size;
    m_blocks.reserve((rows.size() + rowsABlock - 1) / rowsABlock);
    for (size_t first = 0; first < rows.size(); first += rowsABlock) {
        const size_t end = std::min(first + rowsABlock, rows.size());
        if (sharing) {
            const Block& theirs = before->m_blocks[first / rowsABlock];
            if (std::equal(rows.begin() + long(first), rows.begin() + long(end), theirs->begin(), theirs->end())) {
                m_blocks.push_back(theirs);
                continue;
            }
        }
        m_blocks.push_back(std::make_shared<const std::vector<Row>>(
            std::make_move_iterator(rows.begin() + long(first)), std::make_move_iterator(rows.begin() + long(end))));
    }
}

SourceColours SourcePixels::colours() const&
{
    SourceColours colours;
    colours.reserve(m_size);
    forEachRun([&](std::span<const SourceColour> run) { colours.insert(colours.end(), run.begin(), run.end()); });
    return colours;
}

SourceColours SourcePixels::colours() &&
{
    if (m_buffer && m_buffer.use_count() == 1) {
        SourceColours colours = std::move(*m_buffer);
        *this = {};
        return colours;
    }
    return colours();
}

bool operator==(const SourcePixels& a, const SourcePixels& b)
{
    if (a.m_size != b.m_size)
        return false;
    if (a.m_flat && a.m_flat == b.m_flat)
        return true;
    return std::ranges::equal(a, b);
}

std::expected<SourceImage, DecodeFailure> SourceImage::fromData(std::span<const uint8_t> bytes)
{
    return decodedFrom(bytes, true, nullptr);
}

std::expected<void, DecodeFailure> SourceImage::fromData(std::span<const uint8_t> bytes, const FrameSink& sink)
{
    auto decoded = decodedFrom(bytes, true, &sink);
    if (!decoded)
        return std::unexpected(std::move(decoded.error()));
    return {};
}

std::expected<SourceImage, DecodeFailure> SourceImage::fromDataThroughQt(std::span<const uint8_t> bytes)
{
    return decodedFrom(bytes, false, nullptr);
}

std::expected<SourceImage, DecodeFailure> SourceImage::decodedFrom(
    std::span<const uint8_t> bytes, bool direct, const FrameSink* sink)
{
    // The limits are checked before anything is reserved; memory that runs
    // out all the same (other programs took it meanwhile) is a refusal.
    return refusingWhenMemoryRunsOut(
        [&] { return decodedWithin(bytes, direct, sink); }, [] { return Failure(DecodeError::outOfMemory); });
}

std::expected<SourceImage, DecodeFailure> SourceImage::decodedWithin(
    std::span<const uint8_t> bytes, bool direct, const FrameSink* sink)
{
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX))
        return Failure(DecodeError::unreadable);
    // A GIF's screen larger than its images need is narrowed to them.
    std::vector<uint8_t> narrowed;
    if (auto screen = PictureCapacity::narrowedGIFScreen(bytes)) {
        narrowed = std::move(*screen);
        bytes = narrowed;
    }
    // A header over data that cannot hold its picture, or a PNG whose chunks
    // run past its end, is refused before any decoder reserves the picture.
    if (!PictureCapacity::dataCanHold(bytes))
        return Failure(DecodeError::unreadable);
    auto shortOf = [](PictureCapacity::Shortfall shortfall) {
        return Failure(
            DecodeFailure(DecodeError::shortData, shortfall.width, shortfall.height, 1, std::move(shortfall.message)));
    };
    if (auto shortfall = PictureCapacity::shortfall(PictureCapacity::formatOf(bytes), bytes))
        return shortOf(std::move(*shortfall));
    // Qt's readers are allowed a frame at the limits (the animated PNG's
    // frames are read by Qt too).
    allowFramesWithinLimits();
    if (auto animation = AnimatedPNG::split(bytes, maxFrames))
        return composed(*animation, sink);

    // Qt reads from the caller's bytes without copying them.
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return Failure(DecodeError::unreadable);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (PictureCapacity::isTGA(bytes))
        reader.setFormat("tga");
    const auto& formats = importedFormats();
    const std::string format = reader.format().toStdString();
    // Qt's readers tell a format by reading (the XBM reader decodes the
    // whole picture): one that fails while memory is short may have failed
    // for the memory.
    if (format.empty() && memoryIsShort())
        return Failure(DecodeError::outOfMemory);
    if (std::ranges::find(formats, format) == formats.end())
        return Failure(DecodeError::unreadable);
    // Sizes announced by the header are checked before Qt allocates anything.
    const int count = reader.imageCount();
    const QSize announced = reader.size();
    if (announced.isValid()) {
        if (auto failure = limitFailure(announced.width(), announced.height(), count > 1 ? count : 1))
            return Failure(*failure);
        if (!unboundedDataCanHold(reader.format(), announced, bytes.size()))
            return Failure(DecodeError::unreadable);
    }
    // Again as Qt's reader names the format (a WBMP has no signature of its
    // own) and at the size it found, however the header spells it.
    std::optional<PictureCapacity::Size> found;
    if (announced.isValid())
        found = PictureCapacity::Size { announced.width(), announced.height() };
    if (auto shortfall = PictureCapacity::shortfall(format, bytes, found))
        return shortOf(std::move(*shortfall));
    // Qt's GIF reader refuses a frame of exactly the limit, which is read here.
    if (format == "gif" && int64_t(announced.width()) * announced.height() == maxFramePixels)
        if (auto image = WholeGIF::decoded(bytes))
            return handedOn(std::move(*image), sink);
    // The faster decoders take the still pictures whose size is checked above.
    if (direct)
        if (auto image = DirectDecoders::decoded(bytes))
            return handedOn(std::move(*image), sink);

    // Qt's GIF reader carries one frame's timing over to the next; the delays
    // are read from the file's own blocks instead. A GIF frame differs from
    // the one before only in the rows of its own image and of the image
    // before (which that image's disposal may clear or restore).
    const std::vector<GIFTiming::Image> gifImages
        = reader.format() == "gif" ? GIFTiming::images(bytes) : std::vector<GIFTiming::Image> {};
    const bool gifRows = gifImages.size() == size_t(count > 1 ? count : 1);
    auto changedRows = [&](int i) -> ChangedRows {
        if (i == 0 || !gifRows)
            return {};
        const GIFTiming::Image &image = gifImages[size_t(i)], &before = gifImages[size_t(i) - 1];
        return { std::min(image.top, before.top), std::max(image.top + image.height, before.top + before.height) };
    };

    SourceImage image;
    const int frames = count > 1 ? count : 1;
    std::optional<FrameRows> rows;
    RawRows raw;
    for (int i = 0; i < frames; ++i) {
        // Readers that keep their place until told to move (icons, multi-page
        // files) are moved; readers that only go forward (GIF) move on reading.
        if (i > 0)
            reader.jumpToImage(i);
        const QSize size = reader.size();
        if (size.isValid())
            if (auto failure = limitFailure(size.width(), size.height(), 1, false))
                return Failure(*failure);
        QImage frame;
        if (!reader.read(&frame) || frame.isNull()) {
            // A reader says no more than that it failed: where memory is
            // short, it ran out.
            if (memoryIsShort(size))
                return Failure(DecodeError::outOfMemory);
            return Failure(DecodeError::unreadable);
        }
        if (i == 0) {
            image.width = frame.width();
            image.height = frame.height();
            if (auto failure = limitFailure(image.width, image.height, frames))
                return Failure(*failure);
            if (!sink)
                image.frames.reserve(size_t(frames));
            else if (!started(image, frames, sink))
                return image;
            rows.emplace(image.width, image.height);
        } else if (frame.width() != image.width || frame.height() != image.height) {
            return Failure(DecodeError::frameSize);
        }
        if (!addImage(*rows, frame, changedRows(i), raw))
            return Failure(DecodeFailure(DecodeError::tooMuchTogether, image.width, image.height, frames));
        FrameProperties properties;
        if (size_t(i) < gifImages.size() && gifImages[size_t(i)].delay)
            properties.gif = FrameProperties::Delays { gifImages[size_t(i)].delay, std::nullopt };
        if (!handedOn(image, { rows->frame(), frameDelay(properties) }, sink))
            return image;
    }
    return image;
}

const std::vector<std::string>& SourceImage::importedFormats()
{
    static const std::vector<std::string> formats { "png", "apng", "jpeg", "jpg", "gif", "bmp", "webp", "tiff", "tif",
        "ico", "cur", "icns", "tga", "pbm", "pgm", "ppm", "pnm", "xpm", "xbm", "wbmp" };
    return formats;
}

std::string SourceImage::DecodeFailure::message() const
{
    using std::to_string;
    const std::string size = to_string(width) + " × " + to_string(height);
    const std::string most = to_string(maxFrameSide) + " × " + to_string(maxFrameSide);
    switch (kind) {
    case DecodeError::unreadable: break;
    case DecodeError::frameSize: return "The picture's frames are different sizes.";
    case DecodeError::shortData: return limit;
    case DecodeError::tooLarge:
        return "The picture is " + size + " pixels; Pixmoor imports pictures of up to " + most + " pixels.";
    case DecodeError::tooManyFrames:
        return "The picture has " + to_string(frames) + " frames; Pixmoor imports pictures of up to "
            + to_string(maxFrames) + " frames.";
    case DecodeError::tooMuchTogether:
        return "The picture has " + to_string(frames) + (frames == 1 ? " frame of " : " frames of ") + size
            + " pixels; Pixmoor imports pictures whose frames together have up to " + to_string(maxDecodedPixels)
            + " pixels and hold up to " + to_string(maxHeldBytes >> 30) + " GiB.";
    case DecodeError::outOfMemory:
        // Refused ahead, from the memory that was free: nothing ran out.
        if (freeMemory)
            return memoryShort(
                "Decoding the picture of " + size + " pixels", decodingBytes(width, height, frames), *freeMemory);
        return memoryRanOut("decoding the picture");
    }
    return "The file is not a picture Pixmoor can read.";
}

std::optional<SourceColours> SourceImage::rgbaPixels(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const auto transform = toSRGB(image);
    const size_t width = size_t(image.width());
    SourceColours colours(width * size_t(image.height()));
    const int step = bandRows(image.width());
    for (int first = 0; first < image.height(); first += step)
        convertRows(
            image, first, std::min(step, image.height() - first), transform, colours.data() + size_t(first) * width);
    return colours;
}

SourceColours SourceImage::unpremultiplied(std::span<const uint8_t> rgba)
{
    SourceColours colours(rgba.size() / 4);
    unpremultiplyInto(rgba.data(), colours.size(), colours.data());
    return colours;
}

std::optional<FrameDelay> SourceImage::frameDelay(const FrameProperties& properties)
{
    // Within one format the written value wins over the display value, even at 0.
    auto seconds = [](const std::optional<FrameProperties::Delays>& delays) -> std::optional<double> {
        if (!delays)
            return std::nullopt;
        return delays->unclamped ? delays->unclamped : delays->clamped;
    };
    if (auto s = seconds(properties.gif))
        return frameDelay(*s);
    if (auto s = seconds(properties.png))
        return frameDelay(*s);
    return std::nullopt;
}

std::optional<FrameDelay> SourceImage::frameDelay(double seconds)
{
    // Beyond a field of the document file no delay can be stored.
    if (!std::isfinite(seconds) || seconds * 1000 > double(FrameDelay::maxField))
        return std::nullopt;
    const double milliseconds = std::round(seconds * 1000);
    if (milliseconds < 1)
        return std::nullopt;
    return FrameDelay::milliseconds(int64_t(milliseconds));
}

} // namespace pixmoor
