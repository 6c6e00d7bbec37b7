/*
 * Holds the colour tables of the built-in palettes and turns them into document palettes. The
 * tables keep each colour packed in one number at the preset's own depth; source() splits those
 * numbers into channels, and palette() narrows the result to 3 bits and pads it with black.
 * fitting() compares the table sizes directly, so it builds no document palette. Nothing is
 * cached: each request builds its table again.
 */
#include "formats/palettes/PresetPalette.hpp"

#include "document/RawNames.hpp"

#include <algorithm>
#include <array>

namespace pixmoor {

namespace {

// The two lists run in parallel: a name belongs to the case at the same position, so a new preset
// has to go into both at the same place.
constexpr RawNames<PresetPalette, 10> presetNames {
    { PresetPalette::zxSpectrum, PresetPalette::workbench13, PresetPalette::workbench20, PresetPalette::atariST,
        PresetPalette::commodore64, PresetPalette::cga, PresetPalette::msx, PresetPalette::amstradCPC,
        PresetPalette::gameBoy, PresetPalette::pico8 },
    { "zxSpectrum", "workbench13", "workbench20", "atariST", "commodore64", "cga", "msx", "amstradCPC", "gameBoy",
        "pico8" },
};

// name() indexes this list with the enum's numeric value, so the order has to follow the
// declaration: workbench13 is 1 and gets "Amiga Workbench 1.3".
constexpr std::array<std::string_view, 10> displayNames {
    "ZX Spectrum",
    "Amiga Workbench 1.3",
    "Amiga Workbench 2.0",
    "Atari ST desktop",
    "Commodore 64 (Velmor)",
    "CGA",
    "MSX",
    "Amstrad CPC",
    "Game Boy",
    "PICO-8",
};

// A preset's colours as written down: 0xRRGGBB at 8 bits a channel, 0xRGB (one
// hexadecimal digit a channel) at 3 or 4 bits.
struct Table {
    // 8 selects two hexadecimal digits a channel when source() unpacks the colours; any other
    // depth selects one digit.
    int64_t depth;
    std::vector<uint32_t> colours;
};

std::vector<uint32_t> zxSpectrumColours()
{
    // Bit 1 is red, bit 2 green, bit 0 blue; the second eight are BRIGHT.
    std::vector<uint32_t> colours;
    // The colour at i = 6 has bits 2 and 1 set, which gives 0xD8D800 at level 216 and 0xFFFF00 at
    // 255. Since i = 0 is black at both levels, black appears twice and the table still counts 16
    // entries.
    for (uint32_t level : { 216u, 255u })
        for (uint32_t i = 0; i < 8; ++i)
            colours.push_back((i & 2 ? level << 16 : 0) | (i & 4 ? level << 8 : 0) | (i & 1 ? level : 0));
    return colours;
}

std::vector<uint32_t> amstradCPCColours()
{
    // Three levels a channel; green changes slowest, blue fastest.
    constexpr std::array<uint32_t, 3> levels { 0, 128, 255 };
    std::vector<uint32_t> colours;
    // The index is read as three base-3 digits: 14 has i / 9 = 1, (14 / 3) % 3 = 1 and 14 % 3 = 2,
    // so green and red are 128, blue is 255 and the colour is 0x8080FF.
    for (uint32_t i = 0; i < 27; ++i)
        colours.push_back(levels[(i / 3) % 3] << 16 | levels[i / 9] << 8 | levels[i % 3]);
    return colours;
}

Table table(PresetPalette preset)
{
    switch (preset) {
    case PresetPalette::zxSpectrum: return { 8, zxSpectrumColours() };
    case PresetPalette::workbench13: return { 4, { 0x05A, 0xFFF, 0x002, 0xF80 } };
    case PresetPalette::workbench20: return { 4, { 0xAAA, 0x000, 0xFFF, 0x68B } };
    case PresetPalette::atariST:
        return { 3,
            { 0x777, 0x700, 0x070, 0x770, 0x007, 0x707, 0x077, 0x555, 0x333, 0x733, 0x373, 0x773, 0x337, 0x737, 0x377,
                0x000 } };
    case PresetPalette::commodore64:
        return { 8,
            { 0x000000, 0xFFFFFF, 0x68372B, 0x70A4B2, 0x6F3D86, 0x588D43, 0x352879, 0xB8C76F, 0x6F4F25, 0x433900,
                0x9A6759, 0x444444, 0x6C6C6C, 0x9AD284, 0x6C5EB5, 0x959595 } };
    case PresetPalette::cga:
        return { 8,
            { 0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF,
                0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF } };
    case PresetPalette::msx:
        return { 8,
            { 0x000000, 0x000000, 0x40B64A, 0x73CE7C, 0x5955DF, 0x7E75F0, 0xB75E51, 0x64DAEE, 0xD96459, 0xFE877C,
                0xCAC15E, 0xDDCE85, 0x3CA042, 0xB565B3, 0xCACACA, 0xFFFFFF } };
    case PresetPalette::amstradCPC: return { 8, amstradCPCColours() };
    case PresetPalette::gameBoy: return { 8, { 0xE0F8D0, 0x88C070, 0x346856, 0x081820 } };
    case PresetPalette::pico8:
        return { 8,
            { 0x000000, 0x1D2B53, 0x7E2553, 0x008751, 0xAB5236, 0x5F574F, 0xC2C3C7, 0xFFF1E8, 0xFF004D, 0xFFA300,
                0xFFEC27, 0x00E436, 0x29ADFF, 0x83769C, 0xFF77A8, 0xFFCCAA } };
    }
    return {};
}

} // namespace

std::span<const PresetPalette> PresetPalette::allCases()
{
    return presetNames.allCases();
}

std::optional<PresetPalette> PresetPalette::fromRawValue(std::string_view raw)
{
    return presetNames.find(raw);
}

std::string_view PresetPalette::rawValue() const
{
    return presetNames.name(*this);
}

std::string_view PresetPalette::name() const
{
    return displayNames[size_t(m_value)];
}

PixmoorPalette PresetPalette::source() const
{
    const Table t = table(*this);
    // A 3-bit colour takes up a 4-bit digit just as a 4-bit one does, so both share the shift of
    // 4: 0xF80 becomes 15, 8, 0. At depth 8, 0x68372B becomes 0x68, 0x37, 0x2B.
    const int shift = t.depth == 8 ? 8 : 4;
    const uint32_t mask = t.depth == 8 ? 0xFF : 0xF;
    PixmoorPalette palette { std::string(name()), { t.depth, t.depth, t.depth }, {}, {}, std::nullopt };
    palette.colours.reserve(t.colours.size());
    for (uint32_t c : t.colours)
        palette.colours.push_back({ (c >> (2 * shift)) & mask, (c >> shift) & mask, c & mask });
    return palette;
}

std::optional<PixmoorPalette> PresetPalette::palette(int64_t colourCount) const
{
    PixmoorPalette result = source().fitted(PixmoorPalette::Bits::rgb333());
    // This has to come before the resize, which would otherwise cut off surplus colours. It also
    // turns away negative counts before they are converted to size_t.
    if (int64_t(result.colours.size()) > colourCount)
        return std::nullopt;
    result.colours.resize(size_t(colourCount), PixmoorPalette::Colour { 0, 0, 0 });
    return result;
}

std::vector<PresetPalette> PresetPalette::fitting(int64_t colourCount)
{
    std::vector<PresetPalette> result;
    // The count is raised to at least 0 before the unsigned comparison; without that, -1 would
    // become a huge number and let every preset through.
    for (PresetPalette preset : allCases())
        if (table(preset).colours.size() <= uint64_t(std::max<int64_t>(colourCount, 0)))
            result.push_back(preset);
    return result;
}

} // namespace pixmoor
