/*
 * Ties each machine family to its stored name, its title and the screen modes it offers, all held
 * in constant tables. Text and JSON conversions share machineNames, so both use the same
 * spellings, while titles and mode lists are chosen by the enum value.
 */
#include "document/Machine.hpp"

#include "document/RawNames.hpp"

#include <algorithm>
#include <array>

namespace pixmoor {

namespace {
constexpr RawNames<Machine, 3> machineNames {
    {Machine::spectrum, Machine::timex, Machine::next},
    {"spectrum", "timex", "next"},
};
// Indexed by Machine::Value, so the order must follow the enum: next is 2 and gets the third
// title.
constexpr std::array<std::string_view, 3> titles {"ZX Spectrum", "Timex", "ZX Spectrum Next"};

constexpr std::array<TargetMode, 1> spectrumModes {TargetMode::spectrum};
constexpr std::array<TargetMode, 3> timexModes {TargetMode::spectrum, TargetMode::timexHiColour,
    TargetMode::timexHiRes};
constexpr std::array<TargetMode, 10> nextModes {TargetMode::spectrum, TargetMode::timexHiColour,
    TargetMode::timexHiRes, TargetMode::next320, TargetMode::next640, TargetMode::loRes, TargetMode::loRes16,
    TargetMode::sprites4, TargetMode::sprites8, TargetMode::tiles4};
} // namespace

std::span<const Machine> Machine::allCases()
{
    return machineNames.allCases();
}

std::optional<Machine> Machine::fromRawValue(std::string_view raw)
{
    return machineNames.find(raw);
}

std::string_view Machine::rawValue() const
{
    return machineNames.name(*this);
}

std::string_view Machine::title() const
{
    return titles[m_value];
}

// The span views a constant table, so it stays valid after the Machine is gone.
std::span<const TargetMode> Machine::modes() const
{
    switch (m_value) {
    case spectrum: return spectrumModes;
    case timex: return timexModes;
    case next: return nextModes;
    }
    return {};
}

std::optional<Machine> Machine::firstDisplaying(TargetMode mode)
{
    // Order decides where lists overlap: timexHiRes is in both timexModes and nextModes, and
    // timex, tried earlier, is returned.
    for (Machine machine : machineNames.cases) {
        auto modes = machine.modes();
        if (std::ranges::find(modes, mode) != modes.end())
            return machine;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, const Machine& machine)
{
    json = std::string(machine.rawValue());
}

void from_json(const nlohmann::json& json, Machine& machine)
{
    machine = machineNames.read(json);
}

} // namespace pixmoor
