#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pixmoor {

// How finely antialiased painting samples each pixel: a grid of
// samplesPerSide() × samplesPerSide() sub-samples. The user's choice is kept
// as the raw value ("None", "Low", "High").
class AntialiasLevel {
public:
    enum Value : uint8_t {
        none,
        low,
        high,
    };

    constexpr AntialiasLevel() = default;
    constexpr AntialiasLevel(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // In declaration order.
    static constexpr std::array<AntialiasLevel, 3> allCases() { return { none, low, high }; }
    // Exactly the raw values, case-sensitive.
    static constexpr std::optional<AntialiasLevel> fromRawValue(std::string_view raw)
    {
        for (AntialiasLevel level : allCases())
            if (level.rawValue() == raw)
                return level;
        return std::nullopt;
    }
    constexpr std::string_view rawValue() const
    {
        switch (m_value) {
        case none: return "None";
        case low: return "Low";
        case high: return "High";
        }
        return "None";
    }

    // Sub-samples along one side of a pixel: 1, 2 or 4.
    constexpr int64_t samplesPerSide() const
    {
        switch (m_value) {
        case none: return 1;
        case low: return 2;
        case high: return 4;
        }
        return 1;
    }
    // Sub-samples in one pixel: 1, 4 or 16.
    constexpr int64_t sampleCount() const { return samplesPerSide() * samplesPerSide(); }

private:
    Value m_value = none;
};

} // namespace pixmoor

template <> struct std::hash<pixmoor::AntialiasLevel> {
    size_t operator()(const pixmoor::AntialiasLevel& level) const noexcept { return std::hash<int>()(level.value()); }
};
