#include "formats/palettes/PaletteTextFormats.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace pixmoor::paletteText {

namespace {

using Bits = PixmoorPalette::Bits;
using Colour = PixmoorPalette::Colour;

constexpr bool isNewline(char32_t c)
{
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Tab and the Unicode space separators. Lines hold no newline characters, so
// White_Space is exactly that set within a line.
bool isSpace(char32_t c)
{
    return u_isUWhiteSpace(UChar32(c));
}

// The bytes as code points, each ill-formed sequence replaced by U+FFFD.
std::u32string decoded(std::span<const uint8_t> bytes)
{
    // The caller caps the size far below 2^31.
    const auto length = int32_t(bytes.size());
    std::u32string text;
    text.reserve(bytes.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes.data(), at, length, c);
        text.push_back(char32_t(c));
    }
    return text;
}

std::string encoded(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        uint8_t buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        UBool failed = false;
        U8_APPEND(buffer, length, U8_MAX_LENGTH, UChar32(c), failed);
        if (failed)
            out += "\xEF\xBF\xBD";
        else
            out.append(reinterpret_cast<const char*>(buffer), size_t(length));
    }
    return out;
}

// The text's lines: split at every newline character, empty pieces dropped.
std::vector<std::u32string_view> lines(std::u32string_view text)
{
    std::vector<std::u32string_view> result;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isNewline(text[i]))
            continue;
        if (i > start)
            result.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return result;
}

std::u32string_view trimmed(std::u32string_view line)
{
    while (!line.empty() && isSpace(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isSpace(line.back()))
        line.remove_suffix(1);
    return line;
}

// An optional "+" or "-" and one or more ASCII digits, within 64 bits.
std::optional<int64_t> decimal(std::u32string_view field)
{
    bool negative = false;
    if (!field.empty() && (field.front() == U'+' || field.front() == U'-')) {
        negative = field.front() == U'-';
        field.remove_prefix(1);
    }
    if (field.empty())
        return std::nullopt;
    // Accumulated as a negative number, whose range reaches one further.
    int64_t value = 0;
    for (char32_t c : field) {
        if (c < U'0' || c > U'9')
            return std::nullopt;
        const int64_t digit = int64_t(c - U'0');
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<int64_t>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

// A colour line: its first three whitespace-separated fields, of which exactly
// three must be decimal integers in 0...255.
std::optional<Colour> colourLine(std::u32string_view line)
{
    line = trimmed(line);
    std::vector<int64_t> values;
    int fields = 0;
    size_t at = 0;
    while (fields < 3 && at < line.size()) {
        size_t end = at;
        while (end < line.size() && !isSpace(line[end]))
            ++end;
        if (const auto value = decimal(line.substr(at, end - at)))
            values.push_back(*value);
        ++fields;
        at = end;
        while (at < line.size() && isSpace(line[at]))
            ++at;
    }
    if (values.size() != 3 || std::ranges::any_of(values, [](int64_t v) { return v < 0 || v > 255; }))
        return std::nullopt;
    return Colour { values[0], values[1], values[2] };
}

std::u32string_view after(std::u32string_view line, std::u32string_view prefix)
{
    return line.substr(prefix.size());
}

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return { text.begin(), text.end() };
}

} // namespace

std::expected<PixmoorPalette, PaletteFormatError> readGpl(std::span<const uint8_t> bytes, std::string_view name)
{
    const std::u32string text = decoded(bytes);
    const auto all = lines(text);
    if (all.empty() || trimmed(all[0]) != U"GIMP Palette")
        return std::unexpected(PaletteFormatError::header());

    PixmoorPalette palette { std::string(name), Bits::rgb888(), {}, {}, std::nullopt };
    for (size_t i = 1; i < all.size(); ++i) {
        const auto line = trimmed(all[i]);
        if (line.empty() || line.starts_with(U"#") || line.starts_with(U"Columns:"))
            continue;
        if (line.starts_with(U"Name:")) {
            palette.name = encoded(trimmed(after(line, U"Name:")));
            continue;
        }
        const auto colour = colourLine(line);
        if (!colour)
            return std::unexpected(PaletteFormatError::line(int64_t(i) + 1));
        palette.colours.push_back(*colour);
    }
    return palette;
}

std::expected<PixmoorPalette, PaletteFormatError> readPal(std::span<const uint8_t> bytes, std::string_view name)
{
    const std::u32string text = decoded(bytes);
    const auto all = lines(text);
    if (all.size() < 3 || trimmed(all[0]) != U"JASC-PAL" || trimmed(all[1]) != U"0100")
        return std::unexpected(PaletteFormatError::header());
    // The count must be there in full: it is never trusted beyond the lines present.
    const auto count = decimal(trimmed(all[2]));
    if (!count || *count < 0 || uint64_t(*count) > all.size() - 3)
        return std::unexpected(PaletteFormatError::line(3));

    PixmoorPalette palette { std::string(name), Bits::rgb888(), {}, {}, std::nullopt };
    palette.colours.reserve(size_t(*count));
    for (size_t i = 3; i < 3 + size_t(*count); ++i) {
        const auto colour = colourLine(all[i]);
        if (!colour)
            return std::unexpected(PaletteFormatError::line(int64_t(i) + 1));
        palette.colours.push_back(*colour);
    }
    return palette;
}

std::vector<uint8_t> writeGpl(const PixmoorPalette& palette)
{
    // A line break inside the name would end the "Name:" line and leave the
    // rest of the name to be read as a colour line; it is written as a space.
    std::u32string name = decoded(std::span(reinterpret_cast<const uint8_t*>(palette.name.data()),
        std::min(palette.name.size(), PaletteFileFormat::maxTextFileSize)));
    std::ranges::replace_if(name, isNewline, U' ');

    std::string text = "GIMP Palette\nName: " + encoded(name) + "\nColumns: 16\n#\n";
    const auto rgb = palette.rgbBytes();
    for (size_t i = 0; i < rgb.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu\n", rgb[i][0], rgb[i][1], rgb[i][2], i);
        text += line;
    }
    return bytesOf(text);
}

std::vector<uint8_t> writePal(const PixmoorPalette& palette)
{
    const auto rgb = palette.rgbBytes();
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(rgb.size()) + "\r\n";
    for (const auto& [red, green, blue] : rgb)
        text += std::to_string(red) + ' ' + std::to_string(green) + ' ' + std::to_string(blue) + "\r\n";
    return bytesOf(text);
}

} // namespace pixmoor::paletteText
