#pragma once

#include "document/NextColour.hpp"
#include "document/TargetMode.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <vector>

namespace pixmoor {

// The contents of a copied region: the unit of copy and paste and what the
// clipboard carries as JSON. Pixels are row-major: the ink bit in the attribute
// modes, the full colour index (bank × 16 + nibble) in the nibble modes, the
// stored index otherwise. `attributes` holds the covered attribute cells (row by
// row) in the attribute modes and is empty otherwise; `palette` is the source
// document's palette, against which pasting remaps colours.
//
// A selection from the clipboard is outside input: it is used only after
// `isValid()`, which guarantees every index computation of a paste.
struct PixelSelection {
    TargetMode mode = TargetMode::spectrum;
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> attributes;
    std::vector<NextColour> palette;

    static constexpr int64_t maxSide = 4096;

    // Size 1...4096 a side, one pixel byte each, a full valid palette of the
    // mode, and the cells and pixel values the mode allows.
    bool isValid() const;

    friend bool operator==(const PixelSelection&, const PixelSelection&) = default;
};

void to_json(nlohmann::json& json, const PixelSelection& selection);
// All six keys required. Types and byte ranges are checked, and arrays longer
// than any valid selection can hold fail as corrupted data before they are
// copied; everything else is left to `isValid()`.
void from_json(const nlohmann::json& json, PixelSelection& selection);

} // namespace pixmoor
