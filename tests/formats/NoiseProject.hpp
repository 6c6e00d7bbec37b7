#pragma once

// A project that is large for its kind and costly to open: the file of a
// sweep of memory limits (pictures/LimitedChild.hpp).

#include "RunFile.hpp"
#include "document/PixelDocument.hpp"
#include "formats/project/Project.hpp"

#include <QImage>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace pixmoor::sweep {

// Four frames of 2048 × 2048 noise in one part: 16 MiB of pixels that do not
// compress, whose sheet is large enough that its rows are unfiltered on a
// worker beside the inflating.
inline PixelDocument noise()
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 2048, 2048, true);
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int f = 0; f < 4; ++f) {
        if (f > 0)
            document.addFrame(true);
        uint8_t* pixels = document.frame().pixels.mutableData();
        for (size_t i = 0; i < size_t(2048 * 2048); i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(pixels + i, &state, 8);
        }
    }
    return document;
}

// Opaque colour noise of width × height: pixels that do not compress.
inline QImage noiseImage(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    uint64_t state = 0x2545F4914F6CDD1Du;
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            row[x] = uint32_t(state) | 0xFF000000u;
        }
    }
    return picture;
}

// The project file, written once for the test program's run and removed
// when it ends.
inline const std::filesystem::path& noiseProjectFile()
{
    static const scratch::RunFile file("memory.pixmoor", [](const std::filesystem::path& path) {
        const auto bytes = Project(ProjectPart { "Noise", noise(), {}, {}, {} }).encoded();
        if (bytes)
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    });
    return file.path();
}

} // namespace pixmoor::sweep
