#pragma once

// Projects of one small tile part and maps of crafted JSON: a few MB of
// archive that inflate to layers of tens of millions of cells, millions of
// layers or items. The map texts are made of runs repeated in the archive
// (HostileFiles.hpp), never held whole here.

#include "document/PixelDocument.hpp"
#include "formats/HostileFiles.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace pixmoor::craftedMaps {

using hostile::asBytes;
using hostile::Run;

// `count` elements `element`, separated by commas (count a multiple of 4,096).
inline std::vector<Run> listOf(const std::string& element, uint64_t count)
{
    std::string unit;
    for (int i = 0; i < 4096; ++i)
        unit += element + ",";
    std::string last = unit.substr(0, unit.size() - 1);
    return { { asBytes(unit), count / 4096 - 1 }, { asBytes(last), 1 } };
}

// A layer object of `kind` whose list under `key` is `count` elements `element`.
inline std::vector<Run> layerOf(
    const std::string& kind, const std::string& key, const std::string& element, uint64_t count)
{
    std::vector<Run> runs { { asBytes(
        R"({"name": "L", "kind": ")" + kind + R"(", "visible": true, "locked": false, ")" + key + R"(": [)") } };
    for (Run& run : listOf(element, count))
        runs.push_back(std::move(run));
    runs.push_back({ asBytes("]}") });
    return runs;
}

// A map of width × height cells whose layers are `layers` (each its runs).
inline std::vector<Run> mapOf(int64_t width, int64_t height, const std::vector<std::vector<Run>>& layers)
{
    std::vector<Run> runs { { asBytes(R"({"name": "M", "width": )" + std::to_string(width) + R"(, "height": )"
        + std::to_string(height) + R"(, "tilePart": "T", "layers": [)") } };
    for (size_t i = 0; i < layers.size(); ++i) {
        if (i > 0)
            runs.push_back({ asBytes(",") });
        runs.insert(runs.end(), layers[i].begin(), layers[i].end());
    }
    runs.push_back({ asBytes("]}") });
    return runs;
}

// A map of width × height cells with `count` layers of `layer` (runs repeated).
inline std::vector<Run> mapOfRepeatedLayer(int64_t width, int64_t height, const std::string& layer, uint64_t count)
{
    return { { asBytes(R"({"name": "M", "width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height)
                 + R"(, "tilePart": "T", "layers": [)") },
        { asBytes(layer + ","), count - 1 }, { asBytes(layer + "]}") } };
}

// A project of the tile part "T" and `maps` maps "M1", "M2", … each of the text `map`.
inline hostile::Bytes projectOfMaps(const std::vector<Run>& map, int maps = 1)
{
    const auto tiles = PixmoorPNG::encode(PixelDocument(TargetMode::tiles4), {}).value();
    std::string manifest = R"({"format": 1, "parts": [{"file": "t", "name": "T"}], "maps": [)";
    std::vector<hostile::RunEntry> entries { { "t", { { tiles } } } };
    for (int m = 1; m <= maps; ++m) {
        const std::string name = "M" + std::to_string(m);
        manifest
            += std::string(m > 1 ? ", " : "") + R"({"file": "maps/)" + name + R"(.json", "name": ")" + name + R"("})";
        entries.push_back({ "maps/" + name + ".json", map });
    }
    manifest += "]}";
    entries.push_back({ "project.json", { { asBytes(manifest) } } });
    return hostile::archiveWithRuns(entries);
}

} // namespace pixmoor::craftedMaps
