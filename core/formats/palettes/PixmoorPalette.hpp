#pragma once

#include "document/NextColour.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixmoor {

// Why a palette file could not be read, or which validity rule a palette
// breaks. The payload that goes with each kind: `number` is the file's version
// (newerVersion), the colour count (colourCount) or the colour index
// (componentOutOfRange, flagOutOfRange); `flag` is the flag's name
// (flagOutOfRange). Unused payload fields stay 0 / empty, so `==` is exact.
struct PaletteReadingError {
    enum class Kind : uint8_t {
        newerVersion,
        colourCount,
        componentOutOfRange,
        flagOutOfRange,
        notAPalette,
        invalidBits,
        // Written only: the file would pass maxFileSize, which its reader
        // refuses (a name of near a MiB).
        tooLong,
    };

    Kind kind = Kind::notAPalette;
    int64_t number = 0;
    std::string flag;

    static PaletteReadingError newerVersion(int64_t version) { return { Kind::newerVersion, version, {} }; }
    static PaletteReadingError colourCount(int64_t count) { return { Kind::colourCount, count, {} }; }
    static PaletteReadingError componentOutOfRange(int64_t index) { return { Kind::componentOutOfRange, index, {} }; }
    static PaletteReadingError flagOutOfRange(std::string name, int64_t index)
    {
        return { Kind::flagOutOfRange, index, std::move(name) };
    }
    static PaletteReadingError notAPalette() { return { Kind::notAPalette, 0, {} }; }
    static PaletteReadingError invalidBits() { return { Kind::invalidBits, 0, {} }; }
    static PaletteReadingError tooLong() { return { Kind::tooLong, 0, {} }; }

    // The sentence shown to the user.
    std::string description() const;

    friend bool operator==(const PaletteReadingError&, const PaletteReadingError&) = default;
};

std::string description(const PaletteReadingError& error);

// The program's palette value: colours whose channels have their own bit depth
// (1 to 8 bits), named lists of colour indices and an optional free-text
// hardware target. Levels are kept in the palette's own depth, never scaled.
// Plain value; the memberwise form checks nothing (see validationError()).
struct PixmoorPalette {
    struct Bits {
        int64_t red = 8;
        int64_t green = 8;
        int64_t blue = 8;

        static constexpr Bits rgb333() { return { 3, 3, 3 }; }
        static constexpr Bits rgb888() { return { 8, 8, 8 }; }

        friend constexpr bool operator==(const Bits&, const Bits&) = default;
    };

    struct Colour {
        int64_t red = 0;
        int64_t green = 0;
        int64_t blue = 0;

        friend constexpr bool operator==(const Colour&, const Colour&) = default;
    };

    using ReadingError = PaletteReadingError;

    // The flag marking ZX Spectrum Next priority colours.
    static constexpr std::string_view priorityFlag = "priority";
    static constexpr int64_t maxColourCount = 256;
    // A .ppal file larger than this is refused before it is parsed. A 256-colour
    // palette with every index flagged and a long name is under 32 KiB.
    static constexpr size_t maxFileSize = 1024 * 1024;
    static constexpr std::string_view formatName = "pixmoor-palette";
    static constexpr int64_t formatVersion = 1;

    std::string name;
    Bits bits;
    std::vector<Colour> colours;
    std::map<std::string, std::vector<int64_t>> flags;
    std::optional<std::string> target;

    // The first validity rule the palette breaks, in this order: bit depths,
    // colour count, components (first colour by index), flag indices (flags by
    // ascending name, indices in stored order). No value when valid.
    std::optional<ReadingError> validationError() const;
    bool isValid() const { return !validationError(); }

    // The .ppal file of the palette: pretty-printed JSON with sorted keys.
    // Only valid palettes are written; an invalid one gives its validity error,
    // so nothing is ever written that read() would refuse.
    std::expected<std::vector<uint8_t>, ReadingError> written() const;

    // Parses and validates a .ppal file. The result is always valid.
    static std::expected<PixmoorPalette, ReadingError> read(std::span<const uint8_t> bytes);

    // A level of `from` bits expressed in `to` bits, rounded to nearest. Never
    // widens: when `to` >= `from` the level comes back unchanged; so does it when
    // either bit count lies outside 1...8.
    static int64_t narrow(int64_t level, int64_t from, int64_t to);
    // A level of `bits` bits as an 8-bit level by bit replication (3-bit 5 gives
    // 182, 1-bit 1 gives 255). A level outside the depth is first held to
    // 0...2^bits − 1; a bit count outside 1...8 gives 0.
    static uint8_t widen(int64_t level, int64_t bits);

    // Each colour widened to 8 bits a channel, in index order.
    std::vector<std::array<uint8_t, 3>> rgbBytes() const;

    // The palette with each channel reduced to at most the given depth (never
    // widened); name, flags and target kept. Meant for valid palettes.
    PixmoorPalette fitted(Bits to) const;

    // The colours as document colours, each level held to 0...7. Meant for a
    // palette already fitted to Bits::rgb333().
    static std::vector<NextColour> nextColours(const PixmoorPalette& palette);

    friend bool operator==(const PixmoorPalette&, const PixmoorPalette&) = default;
};

} // namespace pixmoor

template <> struct std::hash<pixmoor::PixmoorPalette::Colour> {
    size_t operator()(const pixmoor::PixmoorPalette::Colour& c) const noexcept
    {
        size_t h = std::hash<int64_t>()(c.red);
        h = h * 1000003u ^ std::hash<int64_t>()(c.green);
        return h * 1000003u ^ std::hash<int64_t>()(c.blue);
    }
};
