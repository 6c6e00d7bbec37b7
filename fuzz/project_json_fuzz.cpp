// The project's JSON entries as they stream: the manifest's and maps' reader
// over any bytes, in small bounds. Whatever it keeps, its verdict is the same;
// a map's values, when they fit, are what nlohmann's own parser makes of the
// same text; and a manifest's gathered tile property values stand for lists
// that exist.
#include "formats/ProjectJson.hpp"

#include "document/Json.hpp"

#include <cstdlib>

namespace {

using namespace pixmoor;

projectJson::Read readAs(std::span<const uint8_t> bytes, projectJson::Shape shape, projectJson::Keep keep)
{
    SpanStream in(bytes);
    return projectJson::read(in, shape, { 1 << 20, 64, 64, 64, 4096 }, keep);
}

void check(const nlohmann::json& value, projectJson::Read& read)
{
    if (value.is_binary() && !projectJson::gatheredValues(value, read))
        std::abort();
    if (value.is_structured())
        for (const auto& element : value)
            check(element, read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    for (const auto shape : { projectJson::Shape::manifest, projectJson::Shape::map }) {
        auto all = readAs(bytes, shape, projectJson::Keep::all);
        const auto some = readAs(bytes, shape, projectJson::Keep::allButPropertyValues);
        const auto none = readAs(bytes, shape, projectJson::Keep::nothing);
        if (all.verdict != some.verdict || all.verdict != none.verdict || all.spent != none.spent)
            std::abort();
        if (all.verdict != projectJson::Verdict::fits)
            continue;
        check(all.value, all);
        if (shape == projectJson::Shape::map) {
            const auto parsed = json::parse(bytes);
            if (!parsed || *parsed != all.value)
                std::abort();
        }
    }
    return 0;
}
