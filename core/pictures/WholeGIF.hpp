#pragma once

#include "pictures/SourceImage.hpp"

#include <cstdint>
#include <optional>
#include <span>

// A GIF of one image that covers its logical screen, decoded here rather than
// by Qt: Qt's GIF reader refuses a picture of 16384 × 16384 pixels (the frame
// limit of the import), though it reads one of a pixel fewer. The pixels are
// those Qt's reader gives such a picture at any size: the colour table's
// colours, opaque; the transparent index clear; an index past the table
// white, or clear in an image with a transparent index; the pixels that data
// ending early or damaged does not reach black, or clear likewise; the rows
// of an interlaced image that its data does not reach drawn as Qt draws them.
// The frame is held as its rows come, a row of one colour shared, so a
// damaged or short file costs what its data stores.
namespace pixmoor::WholeGIF {

// The one frame, or no value for any other GIF (several images, an image that
// leaves part of its screen, pictures past the frame limit,
// SourceImage::maxFramePixels) and for those Qt's reader gives no picture
// (a minimum code size past 12, a file that ends before the image's data,
// data damaged in its first byte or before the last 4,096 bytes Qt's reader
// takes of the file at a time).
std::optional<SourceImage> decoded(std::span<const uint8_t> bytes);

} // namespace pixmoor::WholeGIF
