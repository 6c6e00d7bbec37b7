#include "pictures/PictureCapacity.hpp"

#include "formats/streams/ByteOrder.hpp"

#include "pictures/GIFTiming.hpp"
#include "pictures/PngPicture.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pixmoor::PictureCapacity {

namespace {

// Every frame's image data is held to the frame's own filtered rows: the
// image data to the whole canvas (it is a picture of it, also where it is not
// a frame of the animation), each frame of an animation to its rectangle.
// Frames are counted from the frame controls that are there, whatever the
// animation control declares.
bool pngCanHold(std::span<const uint8_t> bytes)
{
    const auto list = PngPicture::chunks(bytes);
    if (!list)
        return false;
    if (list->empty() || !list->front().is("IHDR") || list->front().body.size() != 13)
        return true;
    const auto header = list->front().body;
    const unsigned bits = PngPicture::bitsPerPixel(header[8], header[9]);
    const bool interlaced = header[12] != 0;
    if (bits == 0)
        return true;

    struct Frame {
        uint64_t width = 0, height = 0, data = 0;
    };
    auto holds = [&](const Frame& frame) {
        return PngPicture::deflateCanHold(
            frame.data, PngPicture::filteredBytes(frame.width, frame.height, bits, interlaced));
    };
    Frame image { readUInt32(header.data()), readUInt32(header.data() + 4), 0 };
    Frame frame;
    bool animated = false, imageDataSeen = false, frameIsImageData = false, inFrame = false;
    for (const PngPicture::Chunk& chunk : *list) {
        if (chunk.is("IDAT")) {
            image.data += chunk.body.size();
            imageDataSeen = true;
            if (frameIsImageData)
                frame.data += chunk.body.size();
        } else if (chunk.is("acTL") && !imageDataSeen) {
            animated = true;
        } else if (chunk.is("fcTL") && chunk.body.size() == 26 && animated) {
            if (inFrame && !holds(frame))
                return false;
            frame = { readUInt32(chunk.body.data() + 4), readUInt32(chunk.body.data() + 8), 0 };
            inFrame = true;
            frameIsImageData = !imageDataSeen;
        } else if (chunk.is("fdAT") && chunk.body.size() >= 4 && inFrame) {
            frameIsImageData = false;
            frame.data += chunk.body.size() - 4;
        }
    }
    return (!inFrame || holds(frame)) && holds(image);
}

// A JPEG's frame header gives its size; a Huffman-coded scan spends at least
// a bit on each 8 × 8 block of each component. An arithmetic-coded scan has
// no such bound: its coder spends a small fraction of a bit on a likely
// decision, and drops the zero bytes it would end with, so that a few hundred
// bytes decode to any size. Arithmetic coding is rare outside crafted files
// (few programs write it), and is not imported. Bytes between segments that
// are no marker are skipped to the next 0xFF, as the decoders skip them, so
// that the frame header is found wherever it stands.
bool jpegCanHold(std::span<const uint8_t> bytes)
{
    size_t p = 2;
    while (p + 4 <= bytes.size()) {
        if (bytes[p] != 0xFF) {
            ++p;
            continue;
        }
        const uint8_t marker = bytes[p + 1];
        if (marker == 0xFF) {
            ++p;
            continue;
        }
        // 0xFF 0x00 is no marker either: the decoders skip it with the junk.
        if (marker == 0x00 || marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return true; // a scan or the end before any frame header: the decoders refuse it
        const size_t length = size_t(bytes[p + 2]) << 8 | bytes[p + 3];
        const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (length < 8 || p + 2 + length > bytes.size())
                return true;
            const uint64_t height = uint64_t(bytes[p + 5]) << 8 | bytes[p + 6];
            const uint64_t width = uint64_t(bytes[p + 7]) << 8 | bytes[p + 8];
            if (width == 0 || height == 0)
                return true; // a height given at the end of the scan, which the decoders refuse
            // A component sampled at the full width has at least a quarter of
            // the picture's blocks (it may be sampled at a quarter height).
            const bool arithmetic = marker >= 0xC9;
            const uint64_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
            return !arithmetic && blocks <= (uint64_t(bytes.size()) + 8) * 8 * 4;
        }
        p += 2 + length;
    }
    return true;
}

// Each image's LZW data must hold its own rectangle. (The screen around the
// images is held to them by shortfall.)
bool gifCanHold(std::span<const uint8_t> bytes)
{
    for (const GIFTiming::Image& image : GIFTiming::images(bytes))
        if (uint64_t(image.width) * image.height > GIFTiming::mostPixels(image.dataBytes, image.minimumCodeSize))
            return false;
    return true;
}

// The width and height a BMP's information header gives (a negative height
// is a picture stored from the top down).
std::pair<uint64_t, uint64_t> bmpSize(std::span<const uint8_t> bytes)
{
    return { uint64_t(std::abs(int64_t(int32_t(readUInt32LE(bytes.data() + 18))))),
        uint64_t(std::abs(int64_t(int32_t(readUInt32LE(bytes.data() + 22))))) };
}

// A run-length coded BMP (8 or 4 bits a pixel) draws each pixel with a code:
// a run of up to 255 pixels in two bytes, or a stretch of pixels each given.
// The codes that move on without drawing (the end of a line, a jump, the end
// of the picture) leave pixels blank; each counts here as the most a line can
// hold, and the end of the picture as nothing, so that a few bytes cannot
// declare a large blank picture; a picture of up to 2048 × 2048 may be
// blank. Other BMPs carry every pixel, which their reader finds missing.
bool bmpCanHold(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 34 || readUInt32LE(bytes.data() + 14) < 40)
        return true;
    const uint32_t compression = readUInt32LE(bytes.data() + 30);
    if (compression != 1 && compression != 2)
        return true;
    const bool fourBits = compression == 2;
    const auto [width, height] = bmpSize(bytes);
    const uint64_t pixels = width * height;
    if (pixels <= uint64_t(2048) * 2048)
        return true;
    uint64_t covered = 0;
    for (size_t p = readUInt32LE(bytes.data() + 10); p + 2 <= bytes.size() && covered < pixels;) {
        const uint8_t count = bytes[p], code = bytes[p + 1];
        p += 2;
        if (count > 0) {
            covered += count;
        } else if (code == 0) {
            covered += width;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            if (p + 2 > bytes.size())
                break;
            covered += bytes[p] + (bytes[p + 1] > 0 ? width : 0);
            p += 2;
        } else {
            covered += code;
            const size_t data = fourBits ? (size_t(code) + 1) / 2 : code;
            p += data + (data & 1);
        }
    }
    return covered >= pixels;
}

// An ICNS is a list of icons, each a four-character type and a length that
// counts those eight bytes too; the PNG and JPEG pictures among them are held
// as those files are. The other icons have sizes fixed by their types.
bool icnsCanHold(std::span<const uint8_t> bytes)
{
    for (size_t p = 8; p + 8 <= bytes.size();) {
        const size_t length = readUInt32(bytes.data() + p + 4);
        if (length < 8 || length > bytes.size() - p)
            return true; // Qt's reader refuses the file
        const auto body = bytes.subspan(p + 8, length - 8);
        const bool jpeg = body.size() >= 3 && body[0] == 0xFF && body[1] == 0xD8 && body[2] == 0xFF;
        if ((PngPicture::isPNG(body) || jpeg) && !dataCanHold(body))
            return false;
        p += length;
    }
    return true;
}

// a × b × c, or the largest value where that passes 64 bits (no file is
// that long).
uint64_t product(uint64_t a, uint64_t b, uint64_t c = 1)
{
    uint64_t ab = 0, abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc))
        return UINT64_MAX;
    return abc;
}

std::string pictureSize(int64_t width, int64_t height)
{
    return std::to_string(width) + " × " + std::to_string(height);
}

// The refusal of a picture that takes at least `needed` bytes of a file that
// has `present` for it; none when they are there.
std::optional<Shortfall> shortOf(
    int64_t width, int64_t height, uint64_t needed, uint64_t present, const std::string& limit)
{
    if (present >= needed)
        return std::nullopt;
    return Shortfall { width, height,
        "The file is too short for the picture of " + pictureSize(width, height) + " pixels it declares: " + limit
            + ", " + std::to_string(needed) + " bytes for this one, and the file has " + std::to_string(present)
            + "." };
}

// The numbers of a PBM, PGM or PPM header after its two-character magic: the
// width, the height and (but for a PBM) the largest sample, separated by
// white space and comments from '#' to the end of the line. `end` is where
// the pixels start: after the one white-space character that follows the
// last number.
struct PortableHeader {
    uint64_t width = 0, height = 0, largest = 1;
    size_t end = 0;
};

std::optional<PortableHeader> portableHeader(std::span<const uint8_t> bytes, bool bitmap)
{
    PortableHeader header;
    size_t p = 2;
    uint64_t* const fields[] = { &header.width, &header.height, &header.largest };
    for (int i = 0; i < (bitmap ? 2 : 3); ++i) {
        while (p < bytes.size() && (std::isspace(bytes[p]) || bytes[p] == '#')) {
            if (bytes[p] == '#')
                while (p < bytes.size() && bytes[p] != '\n' && bytes[p] != '\r')
                    ++p;
            else
                ++p;
        }
        if (p >= bytes.size() || !std::isdigit(bytes[p]))
            return std::nullopt;
        uint64_t value = 0;
        for (; p < bytes.size() && std::isdigit(bytes[p]); ++p) {
            value = value * 10 + uint64_t(bytes[p] - '0');
            if (value > UINT32_MAX)
                return std::nullopt;
        }
        *fields[i] = value;
    }
    header.end = std::min(p + 1, bytes.size());
    return header;
}

// PBM (P1, P4), PGM (P2, P5) and PPM (P3, P6). A raw sample is a byte, or two
// where the largest sample passes 255; a raw PBM packs each row in bytes. A
// plain sample is at least a digit and the white space after it (none after
// the last). With the size the reader found, a header this one cannot read
// counts as its magic alone, its samples a byte each.
std::optional<Shortfall> portableShortfall(std::span<const uint8_t> bytes, std::optional<Size> announced)
{
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
        return std::nullopt;
    const int kind = bytes[1] - '0';
    const bool raw = kind >= 4, bitmap = kind == 1 || kind == 4, colour = kind == 3 || kind == 6;
    auto header = portableHeader(bytes, bitmap);
    if (announced)
        header = PortableHeader { uint64_t(announced->width), uint64_t(announced->height),
            header ? header->largest : 1, header ? header->end : 2 };
    if (!header || header->width == 0 || header->height == 0)
        return std::nullopt;
    const char* name = bitmap ? "PBM" : colour ? "PPM" : "PGM";
    const int64_t width = int64_t(header->width), height = int64_t(header->height);
    const uint64_t present = bytes.size() - header->end;
    const uint64_t samples = product(header->width, header->height, colour ? 3 : 1);
    if (!raw)
        return shortOf(width, height, product(samples, 2) - 1, present,
            std::string("a plain ") + name + " takes at least two characters a sample");
    const uint64_t needed = bitmap ? (header->width + 7) / 8 * header->height
                                   : product(samples, header->largest > 255 ? 2 : 1);
    return shortOf(width, height, needed, present, std::string("a raw ") + name + " holds exactly its pixels");
}

// A WBMP: its type (0) and a byte of flags, then the width and the height as
// integers of seven bits a byte, high bits first, then rows of a bit a pixel.
std::optional<Shortfall> wbmpShortfall(std::span<const uint8_t> bytes, std::optional<Size> announced)
{
    size_t p = 2;
    uint64_t sides[2] = {};
    bool read = true;
    for (uint64_t& side : sides) {
        for (int k = 0; read; ++k) {
            if (p >= bytes.size() || k == 5) {
                read = false;
                break;
            }
            side = side << 7 | (bytes[p] & 0x7F);
            if ((bytes[p++] & 0x80) == 0)
                break;
        }
    }
    if (announced) {
        sides[0] = uint64_t(announced->width);
        sides[1] = uint64_t(announced->height);
        p = read ? p : std::min<size_t>(2, bytes.size());
    } else if (!read) {
        return std::nullopt;
    }
    if (sides[0] == 0 || sides[1] == 0)
        return std::nullopt;
    return shortOf(int64_t(sides[0]), int64_t(sides[1]), product((sides[0] + 7) / 8, sides[1]), bytes.size() - p,
        "a WBMP holds exactly its pixels");
}

// The width and height a text picture's header gives: XPM writes each pixel
// as one to a few characters (its header's fourth number), XBM each byte of a
// row as "0x" and two digits. With the size the reader found, a header this
// one cannot read counts as a character a pixel from its first quote.
std::optional<Shortfall> xpmShortfall(std::span<const uint8_t> bytes, std::optional<Size> announced)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t quote = text.find('"', text.find("XPM"));
    if (quote == std::string_view::npos && !announced)
        return std::nullopt;
    uint64_t values[4] = {};
    size_t p = quote == std::string_view::npos ? 0 : quote + 1;
    bool read = quote != std::string_view::npos;
    for (uint64_t& value : values) {
        while (read && p < text.size() && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        if (!read || p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) {
            read = false;
            break;
        }
        for (; p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])); ++p) {
            value = value * 10 + uint64_t(text[p] - '0');
            if (value > UINT32_MAX) {
                read = false;
                break;
            }
        }
    }
    if (announced) {
        values[0] = uint64_t(announced->width);
        values[1] = uint64_t(announced->height);
        if (!read) {
            values[3] = 1;
            p = quote == std::string_view::npos ? 0 : quote + 1;
        }
    } else if (!read) {
        return std::nullopt;
    }
    if (values[0] == 0 || values[1] == 0 || values[3] == 0)
        return std::nullopt;
    return shortOf(int64_t(values[0]), int64_t(values[1]), product(values[0], values[1], values[3]), bytes.size() - p,
        "an XPM takes at least a character a pixel");
}

// Qt's XBM reader takes the first line that starts with "#define" and the
// line after it, which must be one too, as the width and the height, whatever
// they name and whatever lines (comments or not) stand before them. Its own
// reading of the header is asked, not imitated, so that no spelling of a
// header reads as one size here and as another there; it reads no pixels.
// The end is where the header's second line ends.
struct XBMHeader {
    int64_t width = 0, height = 0;
    size_t end = 0;
};

std::optional<XBMHeader> xbmHeader(std::span<const uint8_t> bytes)
{
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer, "xbm");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return XBMHeader { size.width(), size.height(), size_t(std::clamp<qint64>(buffer.pos(), 0, qint64(bytes.size()))) };
}

// The data is counted from the first "0x" after the header.
std::optional<Shortfall> xbmShortfall(std::span<const uint8_t> bytes, std::optional<Size> announced)
{
    auto header = xbmHeader(bytes);
    if (announced)
        header = XBMHeader { announced->width, announced->height, header ? header->end : 0 };
    if (!header || header->width < 1 || header->height < 1)
        return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t data = text.find("0x", header->end);
    const uint64_t width = uint64_t(header->width), height = uint64_t(header->height);
    return shortOf(header->width, header->height, product((width + 7) / 8, height, 4),
        data == std::string_view::npos ? 0 : bytes.size() - data,
        "an XBM takes at least four characters for every eight pixels of a row");
}

// An uncompressed TGA: its 18-byte header, an identifier of the length its
// first byte gives, a palette, then every pixel; the footer of 26 bytes
// after them.
std::optional<Shortfall> tgaShortfall(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 18 || bytes[2] != 2)
        return std::nullopt;
    const uint64_t width = readUInt16LE(bytes.data() + 12), height = readUInt16LE(bytes.data() + 14);
    const uint64_t pixelBytes = (uint64_t(bytes[16]) + 7) / 8;
    const uint64_t palette = bytes[1] != 0 ? uint64_t(readUInt16LE(bytes.data() + 5)) * ((bytes[7] + 7u) / 8) : 0;
    const uint64_t before = 18 + uint64_t(bytes[0]) + palette + (isTGA(bytes) ? 26 : 0);
    if (width == 0 || height == 0 || pixelBytes == 0)
        return std::nullopt;
    return shortOf(int64_t(width), int64_t(height), width * height * pixelBytes,
        bytes.size() > before ? bytes.size() - before : 0, "an uncompressed TGA holds exactly its pixels");
}

// An uncompressed BMP (plain or with colour masks) stores every row, each
// padded to four bytes (the last one's padding may be left out), from where
// its file header says the pixels start.
std::optional<Shortfall> bmpShortfall(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 34 || readUInt32LE(bytes.data() + 14) < 40)
        return std::nullopt;
    const uint32_t compression = readUInt32LE(bytes.data() + 30);
    const uint64_t bits = readUInt16LE(bytes.data() + 28);
    if ((compression != 0 && compression != 3 && compression != 6) || bits == 0 || bits > 64)
        return std::nullopt;
    const auto [width, height] = bmpSize(bytes);
    if (width == 0 || height == 0)
        return std::nullopt;
    const uint64_t row = (width * bits + 31) / 32 * 4;
    const uint64_t last = (width * bits + 7) / 8, rows = product(row, height - 1);
    const uint64_t needed = rows > UINT64_MAX - last ? UINT64_MAX : rows + last;
    const uint64_t start = std::min<uint64_t>(readUInt32LE(bytes.data() + 10), bytes.size());
    return shortOf(int64_t(width), int64_t(height), needed, bytes.size() - start,
        "an uncompressed BMP holds exactly its rows");
}

// The logical screen around a GIF's images costs no data, yet every frame is
// decoded at its size: it may be no larger than the images together, or
// than a screen of 2048 × 2048 (a small picture on a larger screen, as some
// programs write it). A larger one is narrowed to what its images cover
// (narrowedGIFScreen); what is still larger is refused.
constexpr int64_t gifScreenSide = 2048;

struct GIFScreen {
    int64_t width = 0, height = 0; // as declared
    int64_t coveredWidth = 0, coveredHeight = 0; // from the top-left corner to the images' far edges
    uint64_t images = 0; // pixels of all images together

    bool holds(int64_t w, int64_t h) const
    {
        const uint64_t screen = uint64_t(w) * uint64_t(h);
        return screen <= uint64_t(gifScreenSide * gifScreenSide) || screen <= images;
    }
};

std::optional<GIFScreen> gifScreen(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 13 || std::memcmp(bytes.data(), "GIF", 3) != 0)
        return std::nullopt;
    GIFScreen screen { readUInt16LE(bytes.data() + 6), readUInt16LE(bytes.data() + 8) };
    // The images whose data is all there count. So does a last one whose
    // data the file cuts short, which a reader still draws as far as its
    // data goes, where the data there could hold all its pixels (the bound
    // a whole image's data is held to); cut shorter, it does not, so that a
    // few bytes of it stand for no large screen.
    const std::vector<GIFTiming::Image> images = GIFTiming::images(bytes, GIFTiming::Damaged::kept);
    for (const GIFTiming::Image& image : images) {
        const uint64_t area = uint64_t(image.width) * image.height;
        if (!image.whole && area > GIFTiming::mostPixels(image.dataBytes, image.minimumCodeSize))
            continue;
        screen.images += area;
        screen.coveredWidth = std::max<int64_t>(screen.coveredWidth, int64_t(image.left) + image.width);
        screen.coveredHeight = std::max<int64_t>(screen.coveredHeight, int64_t(image.top) + image.height);
    }
    // A side declared 0 is taken, as Qt's reader takes it, to the far edge of
    // the first image, wherever that image stands and whether or not its
    // data is all there: the screen it decodes.
    if (!images.empty()) {
        if (screen.width == 0)
            screen.width = int64_t(images.front().left) + images.front().width;
        if (screen.height == 0)
            screen.height = int64_t(images.front().top) + images.front().height;
    }
    return screen;
}

std::optional<Shortfall> gifShortfall(std::span<const uint8_t> bytes)
{
    const auto screen = gifScreen(bytes);
    if (!screen || screen->holds(screen->width, screen->height))
        return std::nullopt;
    return Shortfall { screen->width, screen->height,
        "The picture's screen of " + pictureSize(screen->width, screen->height)
            + " pixels is larger than its images, " + std::to_string(screen->images)
            + (screen->images == 1 ? " pixel" : " pixels")
            + " in all: Pixmoor imports a screen larger than its images of up to "
            + pictureSize(gifScreenSide, gifScreenSide) + " pixels." };
}

} // namespace

std::optional<Shortfall> shortfall(std::string_view format, std::span<const uint8_t> bytes, std::optional<Size> announced)
{
    if (format == "pbm" || format == "pgm" || format == "ppm")
        return portableShortfall(bytes, announced);
    if (format == "wbmp")
        return wbmpShortfall(bytes, announced);
    if (format == "xpm")
        return xpmShortfall(bytes, announced);
    if (format == "xbm")
        return xbmShortfall(bytes, announced);
    if (format == "tga")
        return tgaShortfall(bytes);
    if (format == "bmp")
        return bmpShortfall(bytes);
    if (format == "gif")
        return gifShortfall(bytes);
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> narrowedGIFScreen(std::span<const uint8_t> bytes)
{
    const auto screen = gifScreen(bytes);
    if (!screen || screen->holds(screen->width, screen->height) || screen->coveredWidth < 1
        || screen->coveredHeight < 1 || screen->coveredWidth > screen->width || screen->coveredHeight > screen->height
        || !screen->holds(screen->coveredWidth, screen->coveredHeight))
        return std::nullopt;
    std::vector<uint8_t> narrowed(bytes.begin(), bytes.end());
    narrowed[6] = uint8_t(screen->coveredWidth);
    narrowed[7] = uint8_t(screen->coveredWidth >> 8);
    narrowed[8] = uint8_t(screen->coveredHeight);
    narrowed[9] = uint8_t(screen->coveredHeight >> 8);
    return narrowed;
}

std::string_view formatOf(std::span<const uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 4096));
    if (text.starts_with("GIF"))
        return "gif";
    if (text.starts_with("BM"))
        return "bmp";
    if (text.size() >= 2 && text[0] == 'P' && text[1] >= '1' && text[1] <= '6')
        return std::array<std::string_view, 3> { "pbm", "pgm", "ppm" }[size_t(text[1] - '1') % 3];
    if (isTGA(bytes))
        return "tga";
    // The formats Qt's readers know by their signatures are theirs; Qt tries
    // the XBM reader, which decodes the whole picture to tell whether it is
    // one, before the XPM reader.
    if (text.starts_with("\x89PNG") || text.starts_with("\xFF\xD8\xFF") || text.starts_with("icns")
        || text.starts_with("RIFF") || text.starts_with("II*") || text.starts_with("MM\0*")
        || text.starts_with(std::string_view("\0\0\1\0", 4)) || text.starts_with(std::string_view("\0\0\2\0", 4)))
        return {};
    if (xbmHeader(bytes))
        return "xbm";
    if (text.find("XPM") != std::string_view::npos && text.find("/*") != std::string_view::npos)
        return "xpm";
    return {};
}

bool isTGA(std::span<const uint8_t> bytes)
{
    static constexpr std::string_view signature { "TRUEVISION-XFILE.\0", 18 };
    return bytes.size() >= 18 + 26
        && std::memcmp(bytes.data() + bytes.size() - signature.size(), signature.data(), signature.size()) == 0;
}

bool dataCanHold(std::span<const uint8_t> bytes)
{
    if (PngPicture::isPNG(bytes))
        return pngCanHold(bytes);
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return jpegCanHold(bytes);
    if (bytes.size() >= 13 && std::memcmp(bytes.data(), "GIF", 3) == 0)
        return gifCanHold(bytes);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return bmpCanHold(bytes);
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "icns", 4) == 0)
        return icnsCanHold(bytes);
    return true;
}

} // namespace pixmoor::PictureCapacity
