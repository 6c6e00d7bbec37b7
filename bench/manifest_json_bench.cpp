// Reading honest project JSON: a manifest of many parts with tile properties,
// their choices and values, and metatiles, and a map entry of several layers,
// read from memory as the project reader reads them (kept whole), so that
// what the reader's filter and counts cost on every key and value shows
// apart from inflating and decoding.
//
// passOver/: 32 MiB of dense JSON under a key no decoder reads (short keys,
// numbers, empty lists, short strings), passed over as the reader does
// (quickly) beside the same reading step by step only (stepByStep).

#include "formats/project/ProjectJson.hpp"
#include "formats/streams/ByteStream.hpp"
#include "maps/Metatile.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace pixmoor;

// 512 parts, each with 8 tile properties of 2,048 values (one a choice of
// 4), and 32 metatiles of 4 × 4 entries; 64 map entries.
const std::string& manifestText()
{
    static const std::string text = [] {
        nlohmann::json parts = nlohmann::json::array();
        for (int p = 0; p < 512; ++p) {
            nlohmann::json properties = nlohmann::json::array();
            for (int i = 0; i < 8; ++i) {
                TileProperty property("Property " + std::to_string(i),
                    i == 0 ? TileProperty::Kind::choice : TileProperty::Kind::number,
                    { "Ground", "Water", "Ladder", "Spikes" });
                property.values.resize(2048);
                for (size_t v = 0; v < property.values.size(); ++v)
                    property.values[v] = int64_t((v * 7 + size_t(i)) % (i == 0 ? 4 : 1000));
                properties.push_back(property);
            }
            nlohmann::json metatiles = nlohmann::json::array();
            for (int m = 0; m < 32; ++m) {
                std::vector<std::optional<TileEntry>> entries(16);
                for (size_t e = 0; e < entries.size(); ++e)
                    entries[e] = *TileEntry::fromPacked(int64_t(e + size_t(m)));
                metatiles.push_back(Metatile("Metatile " + std::to_string(m), 4, 4, std::move(entries)));
            }
            parts.push_back(
                { { "name", "Tiles " + std::to_string(p) }, { "file", "tiles/Tiles " + std::to_string(p) + ".png" },
                    { "properties", std::move(properties) }, { "metatiles", std::move(metatiles) } });
        }
        nlohmann::json maps = nlohmann::json::array();
        for (int m = 0; m < 64; ++m)
            maps.push_back(
                { { "name", "Level " + std::to_string(m) }, { "file", "maps/Level " + std::to_string(m) + ".json" } });
        return nlohmann::json { { "format", 1 }, { "parts", std::move(parts) }, { "maps", std::move(maps) } }.dump();
    }();
    return text;
}

// A 512 × 512 map of 4 tile layers.
const std::string& mapText()
{
    static const std::string text = [] {
        ProjectMap map("Level", 512, 512, std::string("Tiles"), std::nullopt);
        for (int l = 1; l < 4; ++l)
            map.layers.emplace_back("Layer " + std::to_string(l), MapLayer::Kind::tiles, 512, 512);
        for (size_t l = 0; l < map.layers.size(); ++l)
            for (int64_t row = 0; row < 512; ++row)
                for (int64_t column = 0; column < 512; ++column)
                    map.setEntry(
                        *TileEntry::fromPacked((row * 512 + column + int64_t(l)) % 700), int64_t(l), column, row);
        return nlohmann::json(map).dump();
    }();
    return text;
}

void read(benchmark::State& state, const std::string& text, projectJson::Shape shape)
{
    for (auto _ : state) {
        SpanStream in(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        const projectJson::Read read = projectJson::read(in, shape, {});
        if (read.verdict != projectJson::Verdict::fits)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(read.value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

#ifndef PIXMOOR_PREVIOUS_VERSION
// A manifest whose root holds `element`, repeated to 32 MiB, in the list or
// object under a key no decoder reads.
std::string denseText(std::string_view element, bool object)
{
    std::string text = R"({"format": 1, "parts": [{"name": "Screen", "file": "screens/Screen.png"}], "dropped": )";
    text += object ? '{' : '[';
    while (text.size() < (32u << 20)) {
        text += element;
        text += ',';
    }
    text.back() = object ? '}' : ']';
    text += '}';
    return text;
}

void passOver(benchmark::State& state, std::string_view element, bool object, projectJson::detail::Passing passing)
{
    const std::string text = denseText(element, object);
    for (auto _ : state) {
        SpanStream in(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        const projectJson::Read read
            = projectJson::detail::read(in, projectJson::Shape::manifest, {}, projectJson::Keep::all, passing);
        if (read.verdict != projectJson::Verdict::fits)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(read.value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
#endif

void BM_Manifest(benchmark::State& state)
{
    read(state, manifestText(), projectJson::Shape::manifest);
}
void BM_Map(benchmark::State& state)
{
    read(state, mapText(), projectJson::Shape::map);
}

} // namespace

BENCHMARK(BM_Manifest)->Name("read/manifest_512_parts_8x2048_values")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Map)->Name("read/map_512x512x4_layers")->Unit(benchmark::kMillisecond);

#ifndef PIXMOOR_PREVIOUS_VERSION
using pixmoor::projectJson::detail::Passing;
BENCHMARK_CAPTURE(passOver, quickly_short_keys, R"("k":0)", true, Passing::quickly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(passOver, stepByStep_short_keys, R"("k":0)", true, Passing::stepByStep)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(passOver, quickly_numbers, "1234", false, Passing::quickly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(passOver, stepByStep_numbers, "1234", false, Passing::stepByStep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(passOver, quickly_empty_lists, "[]", false, Passing::quickly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(passOver, stepByStep_empty_lists, "[]", false, Passing::stepByStep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(passOver, quickly_strings, R"("ab")", false, Passing::quickly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(passOver, stepByStep_strings, R"("ab")", false, Passing::stepByStep)->Unit(benchmark::kMillisecond);
#endif
