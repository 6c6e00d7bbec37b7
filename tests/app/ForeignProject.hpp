#pragma once

#include "document/PixelDocument.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/zip/ZipStreamWriter.hpp"
#include "maps/ProjectMap.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pixmoor::support {

// A project file as another program may write it: one screen part and one
// map, their files at short paths of its own choosing ("p.png", "m.json");
// `name` is the map's where `mapNamed`, else the part's. Empty where it
// could not be made.
inline std::vector<uint8_t> foreignProject(const std::string& name, bool mapNamed)
{
    nlohmann::json manifest { { "format", 1 } };
    manifest["parts"]
        = nlohmann::json::array({ { { "name", mapNamed ? std::string("Screen") : name }, { "file", "p.png" } } });
    const ProjectMap map(mapNamed ? name : "Level", 4, 3, std::nullopt, std::nullopt);
    manifest["maps"] = nlohmann::json::array({ { { "name", map.name }, { "file", "m.json" } } });
    std::vector<uint8_t> bytes;
    ZipStreamWriter zip([&](std::span<const uint8_t> out) {
        bytes.insert(bytes.end(), out.begin(), out.end());
        return true;
    });
    const auto add = [&](const char* entry, const std::string& text) {
        return zip.add(entry, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    const auto png = PixmoorPNG::encode(PixelDocument(TargetMode::spectrum), {});
    if (!png || !zip.add("p.png", *png) || !add("m.json", nlohmann::json(map).dump())
        || !add("project.json", manifest.dump()) || !zip.finish())
        return {};
    return bytes;
}

} // namespace pixmoor::support
