// The direct decoders' common last steps: colours of straight RGBA bytes as
// fromData gives them, Qt's own 16-to-8-bit and colour-space conversions, and
// the helper threads that finish bands of rows while the decoder reads on.
#include "pictures/DirectColours.hpp"

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace pixmoor::DirectDecoders {

namespace {

// Pixels are decoded straight into the frame's colours: a SourceColour is laid
// out as the four bytes of an RGBA pixel, the last of which is then turned into
// the transparency flag.
static_assert(sizeof(SourceColour) == 4 && offsetof(SourceColour, red) == 0 && offsetof(SourceColour, green) == 1
    && offsetof(SourceColour, blue) == 2 && offsetof(SourceColour, transparent) == 3);

// Swaps the first and third byte of each four: RGBA bytes to the bytes of
// Qt's ARGB32 pixels on a little-endian machine, and back.
void swapRedAndBlue(uchar* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        std::swap(pixels[4 * i], pixels[4 * i + 2]);
}

// Converts `count` rows of straight RGBA colours from `space` to sRGB in
// place, with Qt's own colour transform, row by row as Qt converts a whole
// picture. Qt transforms 8-bit pictures with alpha as ARGB32 (converting
// other formats to it and back, which only moves bytes): the rows are given
// to it in that form, and it converts them where they are.
void convertToSRGB(uchar* rows, int64_t width, int64_t count, const QColorSpace& space)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const qsizetype stride = qsizetype(width) * 4;
    const size_t pixels = size_t(width * count);
    swapRedAndBlue(rows, pixels);
    QImage band(rows, int(width), int(count), stride, QImage::Format_ARGB32);
    band.setColorSpace(space);
    band.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    if (band.constBits() != rows) // converted into a copy
        for (int y = 0; y < int(count); ++y)
            std::memcpy(rows + y * stride, band.constScanLine(y), size_t(stride));
    swapRedAndBlue(rows, pixels);
}

} // namespace

bool withinLimits(uint64_t width, uint64_t height)
{
    return width >= 1 && height >= 1 && width <= uint64_t(SourceImage::maxFramePixels)
        && height <= uint64_t(SourceImage::maxFramePixels)
        && width * height <= uint64_t(SourceImage::maxFramePixels);
}

void finishColours(std::span<SourceColour> colours)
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

SourceImage oneFrame(int64_t width, int64_t height, SourceColours colours)
{
    SourceImage image;
    image.width = width;
    image.height = height;
    image.frames.push_back({ std::move(colours), std::nullopt });
    return image;
}

const std::array<uint8_t, 65536>& opaqueDepthTable(bool premultiplied)
{
    auto table = [](QImage::Format target) {
        QImage probe(256, 256, QImage::Format_RGBX64);
        for (int y = 0; y < 256; ++y) {
            auto* row = reinterpret_cast<quint16*>(probe.scanLine(y));
            for (int x = 0; x < 256; ++x) {
                const quint16 value = quint16(y * 256 + x);
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = value;
                row[4 * x + 3] = 65535;
            }
        }
        const QImage converted = probe.convertToFormat(target);
        std::array<uint8_t, 65536> out {};
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                out[size_t(y * 256 + x)] = converted.constScanLine(y)[4 * x];
        return out;
    };
    static const std::array<uint8_t, 65536> straight = table(QImage::Format_RGBA8888);
    static const std::array<uint8_t, 65536> premultipliedTable = table(QImage::Format_RGBA8888_Premultiplied);
    return premultiplied ? premultipliedTable : straight;
}

int64_t bandRows(int64_t width)
{
    return std::max<int64_t>(1, (int64_t(1) << 16) / std::max<int64_t>(1, width));
}

bool convertsColours(const QColorSpace& space)
{
    return space.isValid() && space != QColorSpace(QColorSpace::SRgb);
}

RowsHook finishing(int64_t width, const QColorSpace& space)
{
    const bool convert = convertsColours(space);
    return [width, convert, space](SourceColour* picture, int64_t first, int64_t count) {
        SourceColour* start = picture + first * width;
        if (convert)
            convertToSRGB(reinterpret_cast<uchar*>(start), width, count, space);
        finishColours({ start, size_t(count * width) });
    };
}

void finishInBands(SourceColours& colours, int64_t width, int64_t height, const RowsHook& finishRows)
{
    BandPipeline pipeline(colours.data(), width, height, finishRows);
    const int64_t rows = bandRows(width);
    for (int64_t first = 0; first < height; first += rows)
        pipeline.add(first, std::min(rows, height - first));
    pipeline.finish();
}

BandPipeline::BandPipeline(SourceColour* picture, int64_t width, int64_t height, RowsHook work)
    : picture_(picture)
    , work_(std::move(work))
{
    const int64_t bands = (height + bandRows(width) - 1) / bandRows(width);
    WorkerPool& pool = WorkerPool::shared();
    const int64_t helpers = std::max<int64_t>(0, std::min<int64_t>({ bands / 4, 3, int64_t(pool.size()) - 1 }));
    // A helper handed to the pool and then dropped would wait here for the
    // bands to close, which only finish() does: each is kept as it is made,
    // and with no memory to make one there are fewer (none: every band is
    // done on the calling thread).
    try {
        helpers_.reserve(size_t(helpers));
        for (int64_t i = 0; i < helpers; ++i)
            helpers_.push_back(pool.run([this] { run(); }));
    } catch (const std::bad_alloc&) {
    }
}

BandPipeline::~BandPipeline()
{
    try {
        finish();
    } catch (...) {
    }
}

void BandPipeline::add(int64_t first, int64_t count)
{
    if (helpers_.empty()) {
        work_(picture_, first, count);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        queue_.emplace_back(first, count);
    }
    ready_.notify_one();
}

void BandPipeline::finish()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
    run();
    std::vector<WorkerPool::Task> helpers = std::move(helpers_);
    for (WorkerPool::Task& helper : helpers)
        helper.wait();
}

void BandPipeline::run()
{
    for (;;) {
        std::pair<int64_t, int64_t> band;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            band = queue_.front();
            queue_.pop_front();
        }
        work_(picture_, band.first, band.second);
    }
}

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

} // namespace pixmoor::DirectDecoders
