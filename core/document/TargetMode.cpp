/*
 * Supplies the texts of the target modes: the raw names, which also serve as the JSON form, and
 * two sets of display titles. Raw names are looked up in both directions through modeNames, while
 * the titles are picked with the mode's number as index. The tables therefore have to follow the
 * order of the enumerators, and a new mode needs an entry in each.
 */
#include "document/TargetMode.hpp"

#include "document/RawNames.hpp"

namespace pixmoor {

namespace {

// The two lists correspond by position. to_json writes these names, so renaming one changes what
// is stored.
constexpr RawNames<TargetMode, 11> modeNames {
    {TargetMode::spectrum, TargetMode::nextLayer2, TargetMode::next320, TargetMode::next640,
        TargetMode::timexHiColour, TargetMode::timexHiRes, TargetMode::loRes, TargetMode::loRes16,
        TargetMode::sprites4, TargetMode::sprites8, TargetMode::tiles4},
    {"spectrum", "nextLayer2", "next320", "next640", "timexHiColour", "timexHiRes", "loRes", "loRes16",
        "sprites4", "sprites8", "tiles4"},
};

// U+00B7 MIDDLE DOT between parts, U+00D7 MULTIPLICATION SIGN in sizes.
constexpr std::array<std::string_view, 11> titles {
    "ZX Spectrum",
    "Next 256 Colour \u00B7 256\u00D7192 (legacy)",
    "Next 256 Colour \u00B7 320\u00D7256",
    "Next 16 Colour \u00B7 640\u00D7256 (half width)",
    "Timex Hi-Colour \u00B7 8\u00D71 attributes",
    "Timex Hi-Res \u00B7 512\u00D7192 (half width)",
    "LoRes \u00B7 128\u00D796, 256 colours",
    "LoRes \u00B7 128\u00D796, 16 colours",
    "4-bit sprites \u00B7 16\u00D716 patterns",
    "8-bit sprites \u00B7 16\u00D716 patterns",
    "4-bit tiles \u00B7 8\u00D78 tile set",
};

// Same order as the enumerators: loRes16 has the value 7 and so takes the eighth entry.
constexpr std::array<std::string_view, 11> shortTitles {
    "ULA \u00B7 256\u00D7192, 8\u00D78 attributes",
    "Layer 2 \u00B7 256\u00D7192 (legacy)",
    "Layer 2 256 colours \u00B7 320\u00D7256",
    "Layer 2 16 colours \u00B7 640\u00D7256 (half width)",
    "Hi-Colour \u00B7 256\u00D7192, 8\u00D71 attributes",
    "Hi-Res \u00B7 512\u00D7192 (half width)",
    "LoRes 256 colours \u00B7 128\u00D796",
    "LoRes 16 colours \u00B7 128\u00D796",
    "4-bit sprites \u00B7 16\u00D716 patterns",
    "8-bit sprites \u00B7 16\u00D716 patterns",
    "4-bit tiles \u00B7 8\u00D78 tile set",
};

} // namespace

std::span<const TargetMode> TargetMode::allCases()
{
    return modeNames.allCases();
}

std::optional<TargetMode> TargetMode::fromRawValue(std::string_view raw)
{
    return modeNames.find(raw);
}

std::string_view TargetMode::rawValue() const
{
    return modeNames.name(*this);
}

std::string_view TargetMode::title() const
{
    // The index is not checked; it relies on m_value being one of the eleven enumerators.
    return titles[m_value];
}

std::string_view TargetMode::shortTitle() const
{
    return shortTitles[m_value];
}

std::string TargetMode::cellSizeTitle() const
{
    return std::to_string(cellWidth()) + " \u00D7 " + std::to_string(cellHeight());
}

bool TargetMode::sharesCells(TargetMode other) const
{
    if (usesAttributes() != other.usesAttributes())
        return false;
    if (!usesAttributes())
        return true;
    // Both modes use attributes here, and both have cells 8 wide, so the height decides: spectrum
    // with 8 and timexHiColour with 1 do not match. Modes without attributes have already matched,
    // whatever their cell sizes.
    return cellHeight() == other.cellHeight();
}

void to_json(nlohmann::json& json, const TargetMode& mode)
{
    json = std::string(mode.rawValue());
}

void from_json(const nlohmann::json& json, TargetMode& mode)
{
    mode = modeNames.read(json);
}

} // namespace pixmoor
