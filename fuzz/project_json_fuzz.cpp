// The project's JSON entries as they stream: the manifest's and maps' reader
// over any bytes, in small bounds. Whatever it keeps, its verdict is the same;
// a map read is the map nlohmann's own parser makes of the same text (what
// the stream drops is what no decoder reads; its layers and items decoded as
// they end), and every value it keeps is one the parser has there too; and a manifest's gathered tile property
// values stand for lists that exist. Passed over step by step only, the
// dropped values cost and refuse the same.
#include "formats/project/ProjectJson.hpp"
#include "formats/project/ProjectManifest.hpp"

#include "document/Json.hpp"
#include "maps/ProjectMap.hpp"

#include <cstdlib>

namespace {

using namespace pixmoor;

projectJson::Read readAs(std::span<const uint8_t> bytes, projectJson::Shape shape, projectJson::Keep keep,
    projectJson::detail::Passing passing = projectJson::detail::Passing::quickly)
{
    SpanStream in(bytes);
    return projectJson::detail::read(in, shape,
        { .budget = 1 << 20,
            .parts = 64,
            .maps = 64,
            .properties = 64,
            .values = 4096,
            .metatiles = 64,
            .entries = 4096,
            .choices = 256,
            .text = 4096,
            .number = 24,
            .textTotal = 1 << 16 },
        keep, passing);
}

void check(const nlohmann::json& value, projectJson::Read& read, projectJson::Shape shape)
{
    if (value.is_binary()
        && !(shape == projectJson::Shape::manifest
                ? projectJson::gatheredValues(value, read) != nullptr
                : projectJson::gatheredCells(value, read) || projectJson::gatheredLayerValues(value, read)))
        std::abort();
    if (value.is_structured())
        for (const auto& element : value)
            check(element, read, shape);
}

// Whether `kept` is `whole` with some of its objects' members left out.
bool within(const nlohmann::json& kept, const nlohmann::json& whole)
{
    // A list gathered apart stands for the list the text holds there.
    if (kept.is_binary())
        return whole.is_array();
    if (kept.is_object() && whole.is_object()) {
        for (const auto& [key, value] : kept.items()) {
            const auto found = whole.find(key);
            if (found == whole.end() || !within(value, *found))
                return false;
        }
        return true;
    }
    if (kept.is_array() && whole.is_array()) {
        if (kept.size() != whole.size())
            return false;
        for (size_t i = 0; i < kept.size(); ++i)
            if (!within(kept[i], whole[i]))
                return false;
        return true;
    }
    return kept == whole;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    for (const auto shape : { projectJson::Shape::manifest, projectJson::Shape::map }) {
        auto all = readAs(bytes, shape, projectJson::Keep::all);
        const auto some = readAs(bytes, shape, projectJson::Keep::allButPropertyValues);
        const auto first = readAs(bytes, shape, projectJson::Keep::firstPart);
        const auto none = readAs(bytes, shape, projectJson::Keep::nothing);
        const auto steps = readAs(bytes, shape, projectJson::Keep::nothing, projectJson::detail::Passing::stepByStep);
        if (all.verdict != some.verdict || all.verdict != none.verdict || all.verdict != first.verdict
            || all.spent != none.spent || all.spent != first.spent || all.text != none.text
            || none.verdict != steps.verdict || none.spent != steps.spent)
            std::abort();
        if (all.verdict == projectJson::Verdict::fits && shape == projectJson::Shape::manifest) {
            // What the first part keeps is what the whole keeps of it.
            const auto parts = first.value.is_object() ? first.value.find("parts") : first.value.end();
            if (parts != first.value.end() && parts->is_array()) {
                if (parts->size() > 1 || (parts->size() == 1 && !within(parts->front(), all.value["parts"][0])))
                    std::abort();
            }
        }
        if (all.verdict != projectJson::Verdict::fits)
            continue;
        check(all.value, all, shape);
        if (shape == projectJson::Shape::map) {
            // The layers were decoded as they were read: what the root keeps
            // of them is only what is not a layer object.
            auto parsed = json::parse(bytes);
            if (!parsed)
                std::abort();
            const auto whole = decodeJson<ProjectMap>(*parsed);
            // A copy of the value itself: nlohmann's converting constructor
            // would take the owning wrapper for a value of its own to convert.
            nlohmann::json rest = static_cast<const nlohmann::json&>(*parsed);
            if (rest.is_object() && all.value.is_object() && rest.contains("layers") && all.value.contains("layers"))
                rest["layers"] = all.value["layers"];
            if (!within(all.value, rest))
                std::abort();
            const auto kept = projectManifest::decodedMap(all);
            if (kept.has_value() != whole.has_value() || (kept && *kept != *whole))
                std::abort();
        }
    }
    return 0;
}
