/*
 * Reads and writes colour palettes in six file formats, with PixmoorPalette as the common form in
 * memory. PaletteFileFormat::read and write choose by format and pass the work to the functions
 * here, to paletteText for .gpl and .pal, or to PixmoorPalette for .ppal. The binary readers check
 * the length before they index a byte, and the binary writers check the number of colours before
 * they pack them. Validation surrounds this: read tests what the readers other than .ppal's
 * return, and write tests the palette before any format sees it. Failures of the format and of the
 * palette itself share the PaletteFileError variant.
 */
#include "formats/palettes/PaletteFileFormat.hpp"

#include "document/RawNames.hpp"
#include "formats/palettes/PaletteTextFormats.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace pixmoor {

namespace {

// These names also serve as file extensions, because fromFileExtension looks its argument up here.
constexpr RawNames<PaletteFileFormat, 6> formatNames {
    { PaletteFileFormat::ppal, PaletteFileFormat::nxp, PaletteFileFormat::act, PaletteFileFormat::gpl,
        PaletteFileFormat::pal, PaletteFileFormat::upl },
    { "ppal", "nxp", "act", "gpl", "pal", "upl" },
};

// title() indexes this array with the format's numeric value, so the order must follow the
// enumerators of PaletteFileFormat.
constexpr std::array<std::string_view, 6> titles {
    "Pixmoor palette (.ppal)",
    "Next palette (.nxp)",
    "Photoshop colour table (.act)",
    "GIMP palette (.gpl)",
    "JASC palette (.pal)",
    "ULA+ registers (.upl)",
};

using Bits = PixmoorPalette::Bits;
using Colour = PixmoorPalette::Colour;

std::unexpected<PaletteFileError> failure(PaletteFormatError error)
{
    return std::unexpected(PaletteFileError(std::move(error)));
}

// ---- .nxp ------------------------------------------------------------------

std::expected<PixmoorPalette, PaletteFormatError> readNxp(std::span<const uint8_t> bytes, std::string_view name)
{
    // Two bytes a colour: 512 bytes hold 256 colours and 32 bytes hold 16.
    if (bytes.size() != 512 && bytes.size() != 32)
        return std::unexpected(PaletteFormatError::length(int64_t(bytes.size())));
    const size_t count = bytes.size() / 2;
    // The mask covers bits 1 to 6. Bit 7 is the priority mark and bit 0 the lowest blue bit, so
    // both may be set. The error carries the colour's index, counted from 0.
    for (size_t j = 0; j < count; ++j)
        if (bytes[2 * j + 1] & 0x7E)
            return std::unexpected(PaletteFormatError::nxpReservedBits(int64_t(j)));

    PixmoorPalette palette { std::string(name), Bits::rgb333(), {}, {}, std::string(PaletteFileFormat::nextTarget) };
    palette.colours.reserve(count);
    std::vector<int64_t> priority;
    for (size_t j = 0; j < count; ++j) {
        const uint8_t first = bytes[2 * j], second = bytes[2 * j + 1];
        // The first byte is RRRGGGBB and the second supplies the last blue bit. For example, 0xE3
        // 0x01 gives red 7, green 0 and blue (3 << 1) | 1 = 7.
        palette.colours.push_back({ first >> 5, (first >> 2) & 7, ((first & 3) << 1) | (second & 1) });
        if (second & 0x80)
            priority.push_back(int64_t(j));
    }
    // The flag is added only when some colour has it, so a palette without priority colours
    // carries no empty list.
    if (!priority.empty())
        palette.flags.emplace(PixmoorPalette::priorityFlag, std::move(priority));
    return palette;
}

// The colours at 3 bits a channel for the 9-bit formats: deeper channels are
// narrowed as fitted() does; shallower ones are widened by bit replication (a
// 1-bit 1 becomes 7), where fitted() would keep them dim. Levels that lie
// outside a channel's depth are held to it, so no channel spills into another.
std::vector<Colour> threeBitColours(const PixmoorPalette& palette)
{
    // The depth test comes first because the shift below relies on it. The clamp then holds a
    // level to its depth: 40 in a 5-bit channel counts as 31.
    const auto level = [](int64_t value, int64_t bits) -> int64_t {
        if (bits < 1 || bits > 8)
            return 0;
        const int64_t held = std::clamp<int64_t>(value, 0, (int64_t(1) << bits) - 1);
        if (bits >= 3)
            return PixmoorPalette::narrow(held, bits, 3);
        // Channels of 1 or 2 bits go up to 8 bits and then down to 3, so that their highest level
        // lands on 7.
        return PixmoorPalette::narrow(PixmoorPalette::widen(held, bits), 8, 3);
    };
    std::vector<Colour> colours;
    colours.reserve(palette.colours.size());
    for (const Colour& c : palette.colours)
        colours.push_back(
            { level(c.red, palette.bits.red), level(c.green, palette.bits.green), level(c.blue, palette.bits.blue) });
    return colours;
}

std::expected<std::vector<uint8_t>, PaletteFormatError> writeNxp(const PixmoorPalette& palette)
{
    const size_t count = palette.colours.size();
    if (count != 16 && count != 256)
        return std::unexpected(PaletteFormatError::colourCount("16 or 256", int64_t(count)));
    // A set makes the order and any repeats in the flag's list irrelevant, and gives a quick
    // lookup for each colour below.
    std::set<int64_t> priority;
    if (const auto flag = palette.flags.find(std::string(PixmoorPalette::priorityFlag)); flag != palette.flags.end())
        priority.insert(flag->second.begin(), flag->second.end());

    std::vector<uint8_t> bytes;
    bytes.reserve(2 * count);
    const std::vector<Colour> colours = threeBitColours(palette);
    for (size_t i = 0; i < count; ++i) {
        const Colour& c = colours[i];
        // The reverse of readNxp: blue 5 is binary 101, so 10 goes into the low bits of the first
        // byte and the final 1 into the second byte.
        bytes.push_back(uint8_t((c.red << 5) | (c.green << 2) | (c.blue >> 1)));
        bytes.push_back(uint8_t((priority.contains(int64_t(i)) ? 0x80 : 0) | (c.blue & 1)));
    }
    return bytes;
}

// ---- .act ------------------------------------------------------------------

constexpr size_t actColourBytes = 768;
// The colour table plus four bytes: a two-byte colour count and a two-byte transparent index.
constexpr size_t actFileBytes = 772;

std::expected<PixmoorPalette, PaletteFormatError> readAct(std::span<const uint8_t> bytes, std::string_view name)
{
    size_t count = 256;
    if (bytes.size() == actFileBytes) {
        // The count is stored high byte first, so 0x00 0x10 means 16 colours. A stored 0, or 256
        // and above, leaves the full 256. The transparent index that follows is not read.
        const size_t stored = size_t(bytes[actColourBytes]) << 8 | bytes[actColourBytes + 1];
        if (stored != 0 && stored < 256)
            count = stored;
    } else if (bytes.size() != actColourBytes) {
        return std::unexpected(PaletteFormatError::length(int64_t(bytes.size())));
    }
    PixmoorPalette palette { std::string(name), Bits::rgb888(), {}, {}, std::nullopt };
    palette.colours.reserve(count);
    for (size_t i = 0; i < count; ++i)
        palette.colours.push_back({ bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2] });
    return palette;
}

std::expected<std::vector<uint8_t>, PaletteFormatError> writeAct(const PixmoorPalette& palette)
{
    const size_t count = palette.colours.size();
    if (count > 256)
        return std::unexpected(PaletteFormatError::colourCount("up to 256", int64_t(count)));
    std::vector<uint8_t> bytes;
    bytes.reserve(actFileBytes);
    for (const auto& rgb : palette.rgbBytes())
        bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    // Unused entries are padded with black so that the count sits at offset 768, where readAct
    // looks for it.
    bytes.resize(actColourBytes, 0);
    // A full palette writes 0x01 0x00, which readAct takes as 256; 16 colours write 0x00 0x10, and
    // the padding is left out again on reading.
    bytes.push_back(uint8_t(count >> 8));
    bytes.push_back(uint8_t(count & 0xFF));
    // No transparent colour.
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
    return bytes;
}

// ---- .upl ------------------------------------------------------------------

constexpr size_t uplBytes = 64;

std::expected<PixmoorPalette, PaletteFormatError> readUpl(std::span<const uint8_t> bytes, std::string_view name)
{
    if (bytes.size() != uplBytes)
        return std::unexpected(PaletteFormatError::length(int64_t(bytes.size())));
    PixmoorPalette palette { std::string(name), Bits::rgb333(), {}, {}, std::string(PaletteFileFormat::ulaPlusTarget) };
    palette.colours.reserve(uplBytes);
    for (uint8_t byte : bytes) {
        // The 2-bit blue 0, 1, 2, 3 becomes 0, 3, 5, 7.
        const int64_t blue = (byte & 3) ? (((byte & 3) << 1) | 1) : 0;
        // Green has the top three bits and red the middle three, unlike .nxp: 0x1C gives red 7,
        // green 0 and blue 0.
        palette.colours.push_back({ (byte >> 2) & 7, byte >> 5, blue });
    }
    return palette;
}

std::expected<std::vector<uint8_t>, PaletteFormatError> writeUpl(const PixmoorPalette& palette)
{
    if (palette.colours.size() != uplBytes)
        return std::unexpected(PaletteFormatError::colourCount("64", int64_t(palette.colours.size())));
    std::vector<uint8_t> bytes;
    bytes.reserve(uplBytes);
    // The lowest blue bit is dropped. The levels 0, 3, 5 and 7 that readUpl produces survive a
    // round trip, while a blue of 4 is stored as 2 and comes back as 5.
    for (const Colour& c : threeBitColours(palette))
        bytes.push_back(uint8_t((c.green << 5) | (c.red << 2) | (c.blue >> 1)));
    return bytes;
}

} // namespace

// The meaning of number depends on the kind: a length in bytes, a line, a colour's index or a
// count of colours. The text in holds is used for colourCount alone.
std::string PaletteFormatError::description() const
{
    const std::string n = std::to_string(number);
    switch (kind) {
    case Kind::length: return "The file's length, " + n + " bytes, is not a length this format allows.";
    case Kind::line: return "Line " + n + " is not a colour.";
    case Kind::nxpReservedBits: return "Colour " + n + " sets reserved bits in its second byte.";
    case Kind::colourCount: return "This format holds " + holds + " colours; the palette has " + n + ".";
    case Kind::header: return "The file does not start with this format's header.";
    }
    return {};
}

std::string description(const PaletteFormatError& error)
{
    return error.description();
}

// The visitor needs a description() member on each alternative of the variant, so a new error type
// must bring one.
std::string description(const PaletteFileError& error)
{
    return std::visit([](const auto& e) { return e.description(); }, error);
}

std::span<const PaletteFileFormat> PaletteFileFormat::allCases()
{
    return formatNames.allCases();
}

std::optional<PaletteFileFormat> PaletteFileFormat::fromRawValue(std::string_view raw)
{
    return formatNames.find(raw);
}

// The extension is expected without its dot: "ACT" finds act, but ".act" finds nothing.
std::optional<PaletteFileFormat> PaletteFileFormat::fromFileExtension(std::string_view extension)
{
    // The raw values are ASCII, so only ASCII letters need folding.
    std::string lower(extension);
    std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return fromRawValue(lower);
}

std::string_view PaletteFileFormat::rawValue() const
{
    return formatNames.name(*this);
}

std::string_view PaletteFileFormat::title() const
{
    return titles[size_t(m_value)];
}

std::expected<PixmoorPalette, PaletteFileError> PaletteFileFormat::read(
    std::span<const uint8_t> bytes, std::string_view name) const
{
    // This format reports its own error type and does not use the name argument, so it returns
    // before the shared path below.
    if (m_value == ppal) {
        auto palette = PixmoorPalette::read(bytes);
        if (!palette)
            return std::unexpected(PaletteFileError(std::move(palette.error())));
        return std::move(*palette);
    }
    // The text formats have no fixed length, so their size is capped before any parsing starts.
    // The binary readers test for exact lengths themselves.
    if ((m_value == gpl || m_value == pal) && bytes.size() > maxTextFileSize)
        return failure(PaletteFormatError::length(int64_t(bytes.size())));

    std::expected<PixmoorPalette, PaletteFormatError> palette;
    // With .ppal already handled, the default case stands for .upl. A new format needs its own
    // case here, or its bytes would go to readUpl.
    switch (m_value) {
    case nxp: palette = readNxp(bytes, name); break;
    case act: palette = readAct(bytes, name); break;
    case gpl: palette = paletteText::readGpl(bytes, name); break;
    case pal: palette = paletteText::readPal(bytes, name); break;
    default: palette = readUpl(bytes, name); break;
    }
    if (!palette)
        return failure(std::move(palette.error()));
    // The same test that write applies first, so a palette that parses but breaks the palette's
    // rules is refused here and not at a later save.
    if (auto error = palette->validationError())
        return std::unexpected(PaletteFileError(std::move(*error)));
    return std::move(*palette);
}

std::expected<std::vector<uint8_t>, PaletteFileError> PaletteFileFormat::write(const PixmoorPalette& palette) const
{
    // Only a valid palette is written, in every format: the level widening
    // below assumes depths of 1 to 8 bits and levels within them, and an empty
    // palette would come back from .act as 256 black colours. What is written
    // must read back, and the readers refuse what this refuses.
    if (auto error = palette.validationError())
        return std::unexpected(PaletteFileError(std::move(*error)));
    std::expected<std::vector<uint8_t>, PaletteFormatError> bytes;
    switch (m_value) {
    // written() has a different error type from the other writers, so its result is returned
    // directly instead of going through bytes.
    case ppal: {
        auto written = palette.written();
        if (!written)
            return std::unexpected(PaletteFileError(std::move(written.error())));
        return std::move(*written);
    }
    case nxp: bytes = writeNxp(palette); break;
    case act: bytes = writeAct(palette); break;
    case gpl: bytes = paletteText::writeGpl(palette); break;
    case pal: bytes = paletteText::writePal(palette); break;
    case upl: bytes = writeUpl(palette); break;
    }
    if (!bytes)
        return failure(std::move(bytes.error()));
    return std::move(*bytes);
}

} // namespace pixmoor
