#pragma once

#include "maps/TileOrientation.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor {

// A packed cell integer outside 0...0xFFFFFF. `value` is the integer read.
struct TileEntryOutOfRange {
    int64_t value = 0;

    friend bool operator==(const TileEntryOutOfRange&, const TileEntryOutOfRange&) = default;
};

// "tile entry " + value in decimal + " out of range".
std::string description(const TileEntryOutOfRange& error);

// One filled cell of a tiles layer or a metatile (an empty cell is the absence
// of an entry: `std::optional<TileEntry>`).
//
// The entry is held in its packed 24-bit machine form:
//   bits 0-15 tile, 16-19 palette offset, 20 mirrorX, 21 mirrorY, 22 rotate, 23 belowULA.
// A tile number or palette offset that does not fit its bits is refused when the
// entry is made (`make`, `withTile`, `withPaletteOffset` give none), so an entry
// can never carry a field that would spill into its neighbours when packed.
class TileEntry {
public:
    static constexpr int64_t maxTile = 0xFFFF;
    static constexpr int64_t maxPaletteOffset = 0xF;
    static constexpr int64_t maxPacked = 0xFFFFFF;

    // Tile 0, palette offset 0, no flags.
    constexpr TileEntry() = default;

    // None when tile lies outside 0...65535 or paletteOffset outside 0...15.
    static constexpr std::optional<TileEntry> make(int64_t tile, int64_t paletteOffset = 0, bool mirrorX = false,
        bool mirrorY = false, bool rotate = false, bool belowULA = false)
    {
        if (tile < 0 || tile > maxTile || paletteOffset < 0 || paletteOffset > maxPaletteOffset)
            return std::nullopt;
        return TileEntry(static_cast<uint32_t>(tile) | static_cast<uint32_t>(paletteOffset) << 16
            | (mirrorX ? mirrorXBit : 0u) | (mirrorY ? mirrorYBit : 0u) | (rotate ? rotateBit : 0u)
            | (belowULA ? belowULABit : 0u));
    }

    // The entry of a packed cell; refused outside 0...0xFFFFFF (negative integers included).
    static constexpr std::expected<TileEntry, TileEntryOutOfRange> fromPacked(int64_t packed)
    {
        if (packed < 0 || packed > maxPacked)
            return std::unexpected(TileEntryOutOfRange { packed });
        return TileEntry(static_cast<uint32_t>(packed));
    }

    constexpr int64_t packed() const { return m_packed; }

    constexpr int64_t tile() const { return m_packed & 0xFFFF; }
    constexpr int64_t paletteOffset() const { return (m_packed >> 16) & 0xF; }
    constexpr bool mirrorX() const { return (m_packed & mirrorXBit) != 0; }
    constexpr bool mirrorY() const { return (m_packed & mirrorYBit) != 0; }
    constexpr bool rotate() const { return (m_packed & rotateBit) != 0; }
    constexpr bool belowULA() const { return (m_packed & belowULABit) != 0; }

    // The flags always fit their bits, so they can be set in place.
    constexpr void setMirrorX(bool on) { setBit(mirrorXBit, on); }
    constexpr void setMirrorY(bool on) { setBit(mirrorYBit, on); }
    constexpr void setRotate(bool on) { setBit(rotateBit, on); }
    constexpr void setBelowULA(bool on) { setBit(belowULABit, on); }

    // The orientation named by the three orientation bits; setting it rewrites
    // only those bits (tile, palette offset and belowULA stay).
    constexpr TileOrientation orientation() const
    {
        return TileOrientation::fromRotate(rotate(), mirrorX(), mirrorY());
    }
    constexpr void setOrientation(TileOrientation orientation)
    {
        const OrientationBits bits = orientation.bits();
        setRotate(bits.rotate);
        setMirrorX(bits.mirrorX);
        setMirrorY(bits.mirrorY);
    }

    // This entry with another tile number or palette offset; none when it does not fit.
    constexpr std::optional<TileEntry> withTile(int64_t tile) const
    {
        return make(tile, paletteOffset(), mirrorX(), mirrorY(), rotate(), belowULA());
    }
    constexpr std::optional<TileEntry> withPaletteOffset(int64_t offset) const
    {
        return make(tile(), offset, mirrorX(), mirrorY(), rotate(), belowULA());
    }

    friend constexpr bool operator==(const TileEntry&, const TileEntry&) = default;

private:
    static constexpr uint32_t mirrorXBit = 1u << 20;
    static constexpr uint32_t mirrorYBit = 1u << 21;
    static constexpr uint32_t rotateBit = 1u << 22;
    static constexpr uint32_t belowULABit = 1u << 23;

    explicit constexpr TileEntry(uint32_t packed)
        : m_packed(packed)
    {
    }
    constexpr void setBit(uint32_t bit, bool on) { m_packed = on ? (m_packed | bit) : (m_packed & ~bit); }

    uint32_t m_packed = 0;
};

// A tile cell is stored as its packed integer. Reading refuses an integer outside
// 0...0xFFFFFF with JsonError::dataCorrupted, the failure's context being the
// entry's description ("tile entry 16777216 out of range").
void to_json(nlohmann::json& json, const TileEntry& entry);
void from_json(const nlohmann::json& json, TileEntry& entry);

// A list of optional cells (tiles layer cells, metatile entries): packed integers,
// null for an empty cell.
// Json is nlohmann::json or nlohmann::ordered_json.
template <class Json, class Cells> Json tileCellsJson(const Cells& cells);
std::vector<std::optional<TileEntry>> tileCellsFromJson(const nlohmann::json& json);

} // namespace pixmoor

template <> struct std::hash<pixmoor::TileEntry> {
    size_t operator()(const pixmoor::TileEntry& entry) const noexcept { return std::hash<int64_t>()(entry.packed()); }
};
