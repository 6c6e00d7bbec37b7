#pragma once

// Picture files written by Qt's image writers, for the decoding tests.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pixmoor::samples {

// The image written in `format` ("PNG", "JPEG", ...) at `quality` (-1: the
// writer's default).
inline std::vector<uint8_t> encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return { bytes.begin(), bytes.end() };
}

} // namespace pixmoor::samples
