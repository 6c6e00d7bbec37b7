/*
 * Wraps an enumerator in a small value class that answers questions about a screen mode. Sizes,
 * cells, colour counts and steps are read from one row of a constexpr table, picked by the
 * enumerator's number; the remaining traits compare or switch on the value itself. Adding a mode
 * therefore means extending the table and checking each of those comparisons. The JSON functions
 * and the hash let a mode be stored and used as a key in unordered containers.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pixmoor {

// One of the eleven screen modes a document targets, with every per-mode constant.
class TargetMode {
public:
    // The numbers run from 0 without gaps because they index rows and the title tables. Inserting
    // or moving an enumerator means moving the entries there too.
    enum Value : uint8_t {
        spectrum,
        nextLayer2,
        next320,
        next640,
        timexHiColour,
        timexHiRes,
        loRes,
        loRes16,
        sprites4,
        sprites8,
        tiles4,
    };

    // What one cell byte of a frame holds.
    enum class CellData : uint8_t { none, attribute, paletteOffset };

    constexpr TargetMode() = default;
    // Deliberately implicit, like the conversion back, so a mode can be assigned from, compared
    // with and switched on plain enumerators.
    constexpr TargetMode(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static std::span<const TargetMode> allCases();
    // Exactly the case names, case-sensitive.
    static std::optional<TargetMode> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

    constexpr int64_t width() const { return table().width; }
    constexpr int64_t height() const { return table().height; }
    constexpr int64_t cellWidth() const { return table().cellWidth; }
    constexpr int64_t cellHeight() const { return table().cellHeight; }
    constexpr CellData cellData() const { return table().cellData; }
    constexpr int64_t colourCount() const { return table().colourCount; }
    // Width of a pixel relative to its height. The 640 columns of next640 thus span 320 units, and
    // the 512 of timexHiRes span 256.
    constexpr double pixelAspect() const { return table().halfWidth ? 0.5 : 1.0; }
    // Cannot be derived from colourCount(): these three modes have 256 there, while next640 has 16
    // and is not among them.
    constexpr bool storesNibbles() const { return m_value == loRes16 || m_value == sprites4 || m_value == tiles4; }
    constexpr bool usesAttributes() const { return m_value == spectrum || m_value == timexHiColour; }
    constexpr bool hasEditablePalette() const
    {
        // Works by exclusion, so a newly added mode counts as editable unless it is named here.
        return m_value != spectrum && m_value != timexHiColour && m_value != timexHiRes;
    }
    constexpr std::optional<uint8_t> defaultTransparentValue() const
    {
        // The values for sprites4 and tiles4 fit in a nibble, matching storesNibbles(); the one
        // for sprites8 needs the whole byte.
        switch (m_value) {
        case sprites4: return 0x03;
        case sprites8: return 0xE3;
        case tiles4: return 0x0F;
        default: return std::nullopt;
        }
    }
    // Side of the square pattern, equal to the width and height in the mode's row; empty for modes
    // without patterns.
    constexpr std::optional<int64_t> patternSize() const
    {
        switch (m_value) {
        case sprites4:
        case sprites8: return 16;
        case tiles4: return 8;
        default: return std::nullopt;
        }
    }
    // Step and alignment are separate values: sprites4 steps by 16 but aligns to 1, while spectrum
    // has 8 for both.
    constexpr int64_t sizeStepWidth() const { return table().sizeStepWidth; }
    constexpr int64_t sizeStepHeight() const { return table().sizeStepHeight; }
    constexpr int64_t alignWidth() const { return table().alignWidth; }
    constexpr int64_t alignHeight() const { return table().alignHeight; }

    std::string_view title() const;
    std::string_view shortTitle() const;
    std::string cellSizeTitle() const;

    // Whether pixel and cell data cut in one mode can be painted into the other.
    bool sharesCells(TargetMode other) const;

private:
    // The rows are filled by position, so reordering these fields would silently change the
    // meaning of the numbers.
    struct Row {
        int64_t width, height, cellWidth, cellHeight;
        CellData cellData;
        int64_t colourCount;
        bool halfWidth;
        int64_t sizeStepWidth, sizeStepHeight, alignWidth, alignHeight;
    };
    static constexpr std::array<Row, 11> rows {{
        {256, 192, 8, 8, CellData::attribute, 256, false, 8, 8, 8, 8},     // spectrum
        {256, 192, 1, 1, CellData::none, 256, false, 1, 1, 1, 1},          // nextLayer2
        {320, 256, 1, 1, CellData::none, 256, false, 1, 1, 1, 1},          // next320
        {640, 256, 1, 1, CellData::none, 16, true, 1, 1, 1, 1},            // next640
        {256, 192, 8, 1, CellData::attribute, 256, false, 8, 1, 8, 1},     // timexHiColour
        {512, 192, 1, 1, CellData::none, 2, true, 1, 1, 1, 1},             // timexHiRes
        {128, 96, 1, 1, CellData::none, 256, false, 1, 1, 1, 1},           // loRes
        {128, 96, 1, 1, CellData::none, 256, false, 1, 1, 1, 1},           // loRes16
        {16, 16, 16, 16, CellData::paletteOffset, 256, false, 16, 16, 1, 1}, // sprites4
        {16, 16, 1, 1, CellData::none, 256, false, 16, 16, 1, 1},          // sprites8
        {8, 8, 8, 8, CellData::paletteOffset, 256, false, 8, 8, 1, 1},     // tiles4
    }};
    // Unchecked at run time, so the value must be a real enumerator.
    constexpr const Row& table() const { return rows[m_value]; }

    // The only state; a default-made mode is spectrum.
    Value m_value = spectrum;
};

void to_json(nlohmann::json& json, const TargetMode& mode);
void from_json(const nlohmann::json& json, TargetMode& mode);

} // namespace pixmoor

template <>
struct std::hash<pixmoor::TargetMode> {
    size_t operator()(const pixmoor::TargetMode& mode) const noexcept { return std::hash<int>()(mode.value()); }
};
