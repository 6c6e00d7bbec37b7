#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the bytes of a picture file can possibly hold, checked before any
// decoder allocates the picture its header declares. A header costs nothing
// to write; the pixels it promises must arrive in the data, and each format's
// compression can only hold so much: a PNG frame's zlib stream at most 1032
// bytes of filtered rows a byte, a GIF image's LZW codes at most k + 1 pixels
// for the k-th code after a clear code and never more than 4096, a
// Huffman-coded JPEG at least one bit for every 8 × 8 block, a run-length
// coded BMP at most 255 pixels for each two bytes. Each frame is
// held to its own rectangle at its own bit depth, so that flat pictures and
// animations that change a little each frame, which compress extremely
// well, still read. A file whose data provably cannot hold its picture is
// damaged or crafted, and is refused before any decoder reserves the picture.
// An arithmetic-coded JPEG has no such bound, and is refused. The formats
// that store their pixels plainly are held to what that takes: a raw
// PBM, PGM or PPM, a WBMP, an uncompressed TGA or BMP hold exactly their
// pixels; the plain (text) PBM, PGM and PPM take at least two characters a
// sample (a digit and the space after it), an XPM at least a character a
// pixel, an XBM four characters ("0x" and two digits) for every eight pixels
// of a row; a file shorter than that is refused naming the limit. An icon
// file (ICNS) holds PNG and JPEG pictures, held as those files are. A GIF's
// logical screen, which costs no data, is held to its images: one larger
// than they need is narrowed to them, as Qt's reader narrows absurd ones.
// Formats without such a bound (TIFF, WebP, whose flat pictures take next
// to nothing) are held to the program's limits on pictures only
// (SourceImage::maxFramePixels and the rest).
namespace pixmoor::PictureCapacity {

// Whether the data of a PNG (every frame of an animated PNG, and its image
// data), a GIF (every image), a Huffman-coded JPEG, a run-length coded BMP
// or the PNG and JPEG pictures of an ICNS can hold the picture its header
// declares. False for a PNG whose chunks do not hold together (a chunk that
// runs past the end of the file or is damaged), which no decoder reads. True
// for other files and for files whose header cannot be read (the decoders
// refuse those).
bool dataCanHold(std::span<const uint8_t> bytes);

// A picture its file is too short for, said as the limit it passes.
struct Shortfall {
    int64_t width = 0;
    int64_t height = 0;
    std::string message; // the sentence the user reads, naming the limit
};

// A picture's size as its format's reader found it in the header.
struct Size {
    int64_t width = 0;
    int64_t height = 0;
};

// Whether a file that Qt reads as `format` (Qt's name: "ppm", "xbm", "tga",
// "bmp", "gif", ...) is too short for the picture its header declares, or
// (a GIF) declares a screen larger than its images without data to show
// for it. No value where the data can hold it, for the other formats, and
// for headers that cannot be read (Qt's reader refuses those). With
// `announced`, the size Qt's reader found in the header, the text formats
// (PBM, PGM, PPM, XPM, XBM) and WBMP are held to that size, however their
// headers spell it (signs, leading zeros, numbers that wrap). An XBM's
// header is read as Qt's reader reads it in any case.
std::optional<Shortfall> shortfall(
    std::string_view format, std::span<const uint8_t> bytes, std::optional<Size> announced = std::nullopt);

// The format of a file that shortfall bounds, as Qt names it, told from the
// file's own first bytes (or a TGA's last ones), or for an XBM from a header
// that Qt's XBM reader reads; empty for other files. The bounds are checked
// before Qt's readers see the file: Qt's XBM reader decodes the whole
// picture to tell whether it is one.
std::string_view formatOf(std::span<const uint8_t> bytes);

// A GIF whose logical screen is larger than 2048 × 2048 and than its images
// together, with its screen narrowed to what the images cover from its
// top-left corner (the rest is never drawn); no value for other files, for
// screens that need no narrowing, and for those whose images are scattered
// over more than that bound allows (shortfall refuses those).
std::optional<std::vector<uint8_t>> narrowedGIFScreen(std::span<const uint8_t> bytes);

// Whether the bytes are a TGA of the kind Qt's reader takes (TrueVision 2.0,
// ended by its signature). Qt's guess from the contents takes such a file
// for a cursor, so its format is named to the reader.
bool isTGA(std::span<const uint8_t> bytes);

} // namespace pixmoor::PictureCapacity
