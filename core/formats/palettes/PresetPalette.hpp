#pragma once

#include "formats/palettes/PixmoorPalette.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pixmoor {

// The built-in palettes of other machines and tools, each kept at the depth its
// hardware had, and turned into document palettes of 3 bits a channel padded
// with black to a mode's colour count. The raw value is the case name.
class PresetPalette {
public:
    enum Value : uint8_t {
        zxSpectrum,
        workbench13,
        workbench20,
        atariST,
        commodore64,
        cga,
        msx,
        amstradCPC,
        gameBoy,
        pico8,
    };

    constexpr PresetPalette() = default;
    constexpr PresetPalette(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // In declaration order.
    static std::span<const PresetPalette> allCases();
    // Exactly the case names, case-sensitive.
    static std::optional<PresetPalette> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    // The display name, e.g. "Amiga Workbench 1.3".
    std::string_view name() const;

    // The preset at its own depth (the same in all three channels), named after
    // it, without flags or target. Built anew on each call.
    PixmoorPalette source() const;

    // The preset fitted to 3 bits a channel, followed by black up to exactly
    // `colourCount` colours (a mode's colour count); none when the preset has
    // more colours than that.
    std::optional<PixmoorPalette> palette(int64_t colourCount) const;

    // The presets, in declaration order, that have at most `colourCount` colours.
    static std::vector<PresetPalette> fitting(int64_t colourCount);

private:
    Value m_value = zxSpectrum;
};

} // namespace pixmoor

template <> struct std::hash<pixmoor::PresetPalette> {
    size_t operator()(const pixmoor::PresetPalette& preset) const noexcept { return std::hash<int>()(preset.value()); }
};
