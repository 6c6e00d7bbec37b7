#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pixmoor {

// A sub-sample position inside the unit pixel.
struct SampleOffset {
    double x = 0;
    double y = 0;

    friend bool operator==(const SampleOffset&, const SampleOffset&) = default;
};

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
    // The sub-sample positions in row order: sample i × n + k (bit i × n + k of a
    // pixel's sample mask) sits at ((k + 0.5) / n, (i + 0.5) / n).
    std::vector<SampleOffset> sampleOffsets() const
    {
        const int64_t n = samplesPerSide();
        std::vector<SampleOffset> offsets;
        offsets.reserve(size_t(n * n));
        for (int64_t i = 0; i < n; ++i)
            for (int64_t k = 0; k < n; ++k)
                offsets.push_back({ (double(k) + 0.5) / double(n), (double(i) + 0.5) / double(n) });
        return offsets;
    }

private:
    Value m_value = none;
};

} // namespace pixmoor

template <> struct std::hash<pixmoor::AntialiasLevel> {
    size_t operator()(const pixmoor::AntialiasLevel& level) const noexcept { return std::hash<int>()(level.value()); }
};
