#pragma once

#include "formats/palettes/PixmoorPalette.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pixmoor {

// Why the bytes of a palette interchange file are not a palette of its format,
// or why a palette does not fit a format. The payload that goes with each kind:
// `number` is the file's length in bytes (length), a line number counted from
// 1 (line), a colour index (nxpReservedBits) or the palette's colour count
// (colourCount); `holds` is what the format holds (colourCount). Unused payload
// fields stay 0 / empty, so `==` is exact.
struct PaletteFormatError {
    enum class Kind : uint8_t {
        length,
        line,
        nxpReservedBits,
        colourCount,
        header,
    };

    Kind kind = Kind::header;
    int64_t number = 0;
    std::string holds;

    static PaletteFormatError length(int64_t bytes) { return { Kind::length, bytes, {} }; }
    static PaletteFormatError line(int64_t number) { return { Kind::line, number, {} }; }
    static PaletteFormatError nxpReservedBits(int64_t index) { return { Kind::nxpReservedBits, index, {} }; }
    static PaletteFormatError colourCount(std::string holds, int64_t count)
    {
        return { Kind::colourCount, count, std::move(holds) };
    }
    static PaletteFormatError header() { return { Kind::header, 0, {} }; }

    // The sentence shown to the user.
    std::string description() const;

    friend bool operator==(const PaletteFormatError&, const PaletteFormatError&) = default;
};

std::string description(const PaletteFormatError& error);

// A failed read or write of a palette file: the format's own error, or the
// palette's (a read palette that breaks a validity rule; a .ppal written from
// an invalid palette).
using PaletteFileError = std::variant<PaletteFormatError, PaletteReadingError>;

std::string description(const PaletteFileError& error);

// The six palette file formats the program reads and writes. The raw value is
// the file name extension without the dot.
class PaletteFileFormat {
public:
    enum Value : uint8_t {
        ppal, // the program's own JSON palette
        nxp, // ZX Spectrum Next: two bytes a colour, RRRGGGBB then priority and blue's low bit
        act, // Photoshop colour table: 256 RGB triples and an optional count
        gpl, // GIMP palette, text
        pal, // JASC palette, text
        upl, // ULA+ registers: 64 bytes of G3R3B2
    };

    using FormatError = PaletteFormatError;

    // The target of palettes read from .nxp files.
    static constexpr std::string_view nextTarget = "next-rrrgggbb";
    // The target of palettes read from .upl files and of a document's ULA+ palette.
    static constexpr std::string_view ulaPlusTarget = "ulaplus-g3r3b2";
    // A text palette (.gpl, .pal) longer than this is refused as a length error
    // before it is decoded. 256 colour lines with long comments stay far below.
    static constexpr size_t maxTextFileSize = 1024 * 1024;

    constexpr PaletteFileFormat() = default;
    constexpr PaletteFileFormat(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // In declaration order.
    static std::span<const PaletteFileFormat> allCases();
    // Exactly the raw values, case-sensitive.
    static std::optional<PaletteFileFormat> fromRawValue(std::string_view raw);
    // A file name extension without the dot, in any letter case.
    static std::optional<PaletteFileFormat> fromFileExtension(std::string_view extension);
    std::string_view rawValue() const;
    // The format's name as offered for export, e.g. "GIMP palette (.gpl)".
    std::string_view title() const;

    // Reads a file of this format. `name` is the palette's name where the file
    // carries none (the file's base name); .ppal files always carry their own.
    // The palette that comes back is valid.
    std::expected<PixmoorPalette, PaletteFileError> read(std::span<const uint8_t> bytes, std::string_view name) const;

    // The file of the palette in this format. Fails only where the format cannot
    // hold the palette's colour count (and, for .ppal, on an invalid palette).
    // Palettes with channels of fewer than 3 bits are widened to 3 bits for
    // .nxp and .upl, so that their colours keep their brightness.
    std::expected<std::vector<uint8_t>, PaletteFileError> write(const PixmoorPalette& palette) const;

private:
    Value m_value = ppal;
};

} // namespace pixmoor

template <> struct std::hash<pixmoor::PaletteFileFormat> {
    size_t operator()(const pixmoor::PaletteFileFormat& format) const noexcept
    {
        return std::hash<int>()(format.value());
    }
};
