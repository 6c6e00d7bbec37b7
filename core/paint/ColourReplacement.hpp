#pragma once

#include "document/PixelRegion.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>

namespace pixmoor {

struct PixelDocument;

// Where a colour replacement applies. The raw values are the texts shown.
class ReplacementScope {
public:
    enum Value : uint8_t {
        canvas, // the whole frame
        selection, // a region, further limited by a mask when one is given
    };

    constexpr ReplacementScope() = default;
    constexpr ReplacementScope(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // In declaration order.
    static std::span<const ReplacementScope> allCases();
    static std::optional<ReplacementScope> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = canvas;
};

// Which fields of an attribute cell a replacement may change (attribute modes only).
class ReplacementFields {
public:
    enum Value : uint8_t { both, ink, paper };

    constexpr ReplacementFields() = default;
    constexpr ReplacementFields(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static std::span<const ReplacementFields> allCases();
    static std::optional<ReplacementFields> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = both;
};

// A request to turn every occurrence of one colour into another. Colours are
// palette indices, or colour numbers 0...7 in the attribute modes.
struct ColourReplacement {
    uint8_t source = 7;
    uint8_t target = 0;
    ReplacementScope scope = ReplacementScope::canvas;
    ReplacementFields fields = ReplacementFields::both;

    friend bool operator==(const ColourReplacement&, const ColourReplacement&) = default;
};

// The largest side, and the farthest a region may start outside the frame, of a
// selection scope.
inline constexpr int64_t maxReplacementRegionSide = 640;

// Replaces the request's colour in the current frame of the current asset and
// returns the number of changes: pixels whose stored byte changed in the
// palette-indexed modes, INK and PAPER fields changed in the attribute modes
// (where whole cells change, whatever their pixels show). In the nibble modes
// a colour is the stored nibble plus 16 × its bank, and only the nibble is
// written, so pixels whose nibble already is the target's do not count.
//
// With the selection scope, `region` is required and `mask` (one byte a region
// pixel, row-major, non-zero = inside) optional. An unusable request (colours
// out of the mode's range, equal colours, a missing, too large or too distant
// region, a mask of the wrong length) changes nothing and returns 0.
//
// Meant for a private copy in a background task: `stop` is looked at before
// each row; a stop keeps the rows done so far and returns their count, and the
// caller drops that result. The frame is detached only when something changes.
int64_t replaceColours(PixelDocument& document, const ColourReplacement& request,
    std::optional<PixelRegion> region = std::nullopt, std::optional<std::span<const uint8_t>> mask = std::nullopt,
    std::stop_token stop = {});

} // namespace pixmoor

template <> struct std::hash<pixmoor::ReplacementScope> {
    size_t operator()(const pixmoor::ReplacementScope& scope) const noexcept { return std::hash<int>()(scope.value()); }
};
template <> struct std::hash<pixmoor::ReplacementFields> {
    size_t operator()(const pixmoor::ReplacementFields& fields) const noexcept
    {
        return std::hash<int>()(fields.value());
    }
};
