// Reads the tile properties and metatiles of a part from arbitrary bytes: an
// object is read as a property and as a metatile, an array as a list of each.
// What reads must round-trip, keep its invariants and answer every query.
#include "document/Json.hpp"
#include "maps/Metatile.hpp"
#include "maps/TileProperty.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <span>

using namespace pixmoor;

namespace {

void exercise(TileProperty property)
{
    nlohmann::json stored = property;
    if (decodeJson<TileProperty>(stored) != property)
        std::abort();
    for (int64_t tile : { int64_t(-1), int64_t(0), static_cast<int64_t>(property.values.size()) })
        property.label(property.value(tile));
    const int64_t maximum = property.maximum();
    property.setValue(maximum + 1, { 0, 3, -2 });
    if (property.value(3) != maximum || (!property.values.empty() && property.values.back() == 0))
        std::abort();
    property.setValue(0, { 0, 3 });
}

void exercise(const Metatile& metatile)
{
    if (!metatile.isValid())
        std::abort();
    nlohmann::json stored = metatile;
    if (decodeJson<Metatile>(stored) != metatile)
        std::abort();
}

template <class T> void readAll(const nlohmann::json& value)
{
    if (value.is_array()) {
        for (const auto& element : value)
            if (auto read = decodeJson<T>(element))
                exercise(*read);
    } else if (auto read = decodeJson<T>(value)) {
        exercise(*read);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    auto value = json::parse(std::span<const uint8_t>(data, size));
    if (!value)
        return 0;
    readAll<TileProperty>(*value);
    readAll<Metatile>(*value);
    return 0;
}
