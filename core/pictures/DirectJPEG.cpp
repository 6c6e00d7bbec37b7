// JPEG read with libjpeg-turbo: baseline and progressive files in RGB,
// YCbCr or grey, with an ICC profile read as Qt's reader reads it.
#include "pictures/DirectJPEG.hpp"

#include "pictures/DirectColours.hpp"

#include <turbojpeg.h>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>

#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace pixmoor::DirectDecoders {

namespace {

// The segments before the first frame header that carry an ICC profile
// (APP2 segments named "ICC_PROFILE"), whole, markers included.
std::vector<std::span<const uint8_t>> profileSegments(std::span<const uint8_t> bytes)
{
    static constexpr std::string_view name { "ICC_PROFILE\0", 12 };
    std::vector<std::span<const uint8_t>> segments;
    size_t p = 2;
    while (p + 4 <= bytes.size()) {
        if (bytes[p] != 0xFF)
            break; // not a marker where one belongs: the decoder will judge
        const uint8_t marker = bytes[p + 1];
        if (marker == 0xFF) {
            ++p; // fill byte
            continue;
        }
        if (marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC))
            break; // scan or frame header: the profile comes before these
        const size_t length = size_t(bytes[p + 2]) << 8 | bytes[p + 3];
        if (length < 2 || p + 2 + length > bytes.size())
            break;
        if (marker == 0xE2 && length - 2 >= name.size()
            && std::memcmp(bytes.data() + p + 4, name.data(), name.size()) == 0)
            segments.push_back(bytes.subspan(p, 2 + length));
        p += 2 + length;
    }
    return segments;
}

// The colour space Qt's JPEG reader gives a picture with these profile
// segments, asked of Qt itself: a small JPEG of the same kind (grey or
// colour) written by Qt, with the segments put after its start. No value when
// Qt does not read that.
std::optional<QColorSpace> qtJPEGColourSpace(std::span<const std::span<const uint8_t>> segments, bool grey)
{
    auto sample = [](QImage::Format format) {
        QImage image(8, 8, format);
        image.fill(Qt::gray);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    };
    static const QByteArray colourSample = sample(QImage::Format_RGB32);
    static const QByteArray greySample = sample(QImage::Format_Grayscale8);
    const QByteArray& base = grey ? greySample : colourSample;
    if (base.size() < 2)
        return std::nullopt;
    QByteArray mini = base.left(2);
    for (const auto& segment : segments)
        mini.append(reinterpret_cast<const char*>(segment.data()), qsizetype(segment.size()));
    mini.append(base.mid(2));
    QImage image;
    if (!image.loadFromData(mini, "JPEG"))
        return std::nullopt;
    return image.colorSpace();
}

struct TurboFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

} // namespace

bool isJPEG(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<SourceImage> decodedJPEG(std::span<const uint8_t> bytes)
{
    if (bytes.size() > ULONG_MAX)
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
    // An embedded profile is read as Qt reads it, and the colours converted
    // from it with Qt's own transform.
    QColorSpace space;
    if (const auto segments = profileSegments(bytes); !segments.empty()) {
        const auto qt = qtJPEGColourSpace(segments, colourSpace == TJCS_GRAY);
        if (!qt)
            return std::nullopt;
        space = *qt;
    }
    SourceColours colours(size_t(width) * size_t(height));
    // Accurate DCT and smooth upsampling, as Qt reads at its default quality;
    // a warning (damaged or truncated data) hands the file to Qt, which
    // decides what it shows of it. Progressive files with absurdly many scans
    // are refused rather than decoded for minutes.
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
            reinterpret_cast<unsigned char*>(colours.data()), width, width * 4, height, TJPF_RGBX,
            TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS)
        != 0)
        return std::nullopt;
    if (convertsColours(space)) {
        // Straight colours for the conversion: opaque at alpha 255.
        auto* alpha = reinterpret_cast<uint8_t*>(colours.data()) + 3;
        for (size_t i = 0; i < colours.size(); ++i)
            alpha[4 * i] = 255;
        finishInBands(colours, width, height, finishing(width, space));
    } else {
        for (SourceColour& colour : colours)
            colour.transparent = false;
    }
    return oneFrame(width, height, std::move(colours));
}

} // namespace pixmoor::DirectDecoders
