// Importing a large picture with too little memory, in every format the
// import reads: every limit ends with the picture converted or with the named
// refusal, never with a crash, a hang or the picture called unreadable.

#include "document/WorkerPool.hpp"
#include "formats/NoiseProject.hpp"
#include "pictures/ImageImport.hpp"
#include "OutOfMemorySweep.hpp"
#include "RunFile.hpp"
#include "pictures/LimitedChild.hpp"
#include "pictures/PictureSamples.hpp"
#include "pictures/SourceImage.hpp"

#include <QColor>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

using namespace pixmoor;

namespace {

// 4096 × 2048 pixels of colour noise (32 MiB once decoded).
QImage noisePicture()
{
    return sweep::noiseImage(4096, 2048);
}

// Makes a file at the path it is given.
using PictureWrite = std::function<void(const std::filesystem::path&)>;

PictureWrite savedAs(std::function<QImage()> picture, const char* format, int quality = -1)
{
    return [=](const std::filesystem::path& path) {
        picture().save(QString::fromStdString(path.string()), format, quality);
    };
}

PictureWrite writtenFrom(std::function<std::vector<uint8_t>()> content)
{
    return [=](const std::filesystem::path& path) {
        const std::vector<uint8_t> bytes = content();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
}

// Four frames of 2048 × 1024 noise over four colours, as an animated GIF.
std::vector<uint8_t> noiseGIF()
{
    const std::vector<std::array<uint8_t, 3>> palette { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    std::vector<samples::GIFFrame> frames(4);
    uint32_t state = 2463534242u;
    for (samples::GIFFrame& frame : frames) {
        frame.delayHundredths = 10;
        frame.indices.resize(2048 * 1024);
        for (uint8_t& index : frame.indices) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            index = uint8_t(state & 3);
        }
    }
    return samples::gif(2048, 1024, palette, frames);
}

struct SweptPicture {
    const char* name;
    const char* fileName;
    PictureWrite write;
    std::vector<uint64_t> budgetsMiB; // from too little to enough
};

// A picture of every format Qt's readers decode for the import, and the
// direct decoders' PNG and JPEG; each made once for the test program's run.
const std::vector<SweptPicture>& sweptPictures()
{
    static const std::vector<uint64_t> noiseBudgets { 0, 4, 8, 16, 32, 48, 64, 96, 128, 4096 };
    static const std::vector<SweptPicture> pictures {
        { "PNG", "noise.png", savedAs(noisePicture, "PNG", 100), noiseBudgets },
        { "JPEG", "noise.jpg", savedAs(noisePicture, "JPEG", 90), noiseBudgets },
        { "BMP", "noise.bmp", savedAs(noisePicture, "BMP"), noiseBudgets },
        { "TIFF", "noise.tif", savedAs(noisePicture, "TIFF"), noiseBudgets },
        { "WebP", "noise.webp", savedAs(noisePicture, "WEBP", 80), noiseBudgets },
        { "GIF", "noise.gif", writtenFrom(noiseGIF), noiseBudgets },
        { "Icon", "noise.ico", savedAs([] { return noisePicture().copy(0, 0, 256, 256); }, "ICO"), { 0, 1, 2, 4, 4096 } },
        // Qt's XBM reader decodes the whole picture to tell that it is one.
        { "XBM", "noise.xbm",
            savedAs([] { return noisePicture().convertToFormat(QImage::Format_Mono); }, "XBM"), noiseBudgets },
        // One PNG of 1024 × 1024 in an icon file of a few KiB.
        { "ICNS", "flat.icns",
            savedAs(
                [] {
                    QImage flat(1024, 1024, QImage::Format_ARGB32);
                    flat.fill(QColor(30, 140, 90));
                    return flat;
                },
                "ICNS"),
            { 0, 4, 8, 16, 32, 64, 128, 4096 } },
        // 8192 × 8192 of one colour in 2,630 bytes: libwebp decodes it whole.
        { "FlatWebP8192", "flat-8192.webp",
            writtenFrom([] {
                std::ifstream in(PIXMOOR_FIXTURES "/honest/solid-8192.webp", std::ios::binary);
                return std::vector<uint8_t> { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
            }),
            { 0, 64, 128, 256, 384, 512, 800, 4096 } },
        { "FlatTIFF8192", "flat-8192.tif",
            [](const std::filesystem::path& path) {
                QImage flat(8192, 8192, QImage::Format_RGB32);
                flat.fill(QColor(200, 40, 90));
                QImageWriter writer(QString::fromStdString(path.string()), "TIFF");
                writer.setCompression(1); // LZW: a few MiB
                writer.write(flat);
            },
            { 0, 64, 128, 256, 384, 500, 800, 4096 } },
    };
    return pictures;
}

const std::filesystem::path& pictureFile(size_t index)
{
    static std::vector<std::optional<scratch::RunFile>> files(sweptPictures().size());
    if (!files[index])
        files[index].emplace(sweptPictures()[index].fileName, sweptPictures()[index].write);
    return files[index]->path();
}

} // namespace

// The child's side: decodes the picture and converts it, as the import sheet
// does (which hears no memory for the conversion as std::bad_alloc).
TEST(ImportOutOfMemoryChild, DISABLED_Step)
{
    using namespace child;
    WorkerPool::shared().run([] {}).wait();
    std::ifstream in(stepArgument(fileVariable), std::ios::binary);
    const std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (bytes.empty())
        leave(notStarted, "no picture");
    if (!limitAddressSpace())
        leave(notStarted, "no limit");
    const auto picture = SourceImage::fromData(bytes);
    if (!picture)
        leave(picture.error() == SourceImage::DecodeError::outOfMemory ? refusedForMemory : failedOtherwise,
            "not decoded");
    try {
        const auto converted = ImageImport(CanvasFormat(TargetMode::next320, 2048, 1024, true)).result(*picture);
        leave(converted ? succeeded : failedOtherwise);
    } catch (const std::bad_alloc&) {
        leave(refusedForMemory);
    }
}

class ImportOutOfMemory : public testing::TestWithParam<size_t> { };

TEST_P(ImportOutOfMemory, EveryLimitConvertsThePictureOrRefuses)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    const SweptPicture& picture = sweptPictures()[GetParam()];
    child::expectEveryLimitSucceedsOrRefuses("ImportOutOfMemoryChild.DISABLED_Step", "import",
        pictureFile(GetParam()), picture.budgetsMiB, std::string("the ") + picture.name + " import");
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportOutOfMemory, testing::Range<size_t>(0, sweptPictures().size()),
    [](const testing::TestParamInfo<size_t>& info) { return std::string(sweptPictures()[info.param].name); });
