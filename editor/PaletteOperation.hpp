#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pixmoor {

// An operation on two palette entries armed in the palette bar, waiting for its
// target entry: the current colour index is its source. EditorModel::PaletteOperation.
class PaletteOperation {
public:
    enum Value : uint8_t {
        copy,
        exchange,
        spread,
    };

    constexpr PaletteOperation() = default;
    constexpr PaletteOperation(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // In declaration order.
    static constexpr std::array<PaletteOperation, 3> allCases() { return { copy, exchange, spread }; }
    // The texts shown for the operations: "Copy", "Exchange", "Spread".
    constexpr std::string_view rawValue() const { return names()[m_value]; }
    // Exactly the raw values, case-sensitive.
    static constexpr std::optional<PaletteOperation> fromRawValue(std::string_view raw)
    {
        for (PaletteOperation operation : allCases())
            if (operation.rawValue() == raw)
                return operation;
        return std::nullopt;
    }

private:
    static constexpr std::array<std::string_view, 3> names() { return { "Copy", "Exchange", "Spread" }; }

    Value m_value = copy;
};

} // namespace pixmoor
