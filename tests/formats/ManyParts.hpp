#pragma once

// A project of many parts, most of them small: written and read on every core
// (the small parts on the workers, the large ones on the calling thread).

#include "BlankParts.hpp"
#include "RunFile.hpp"
#include "formats/project/Project.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pixmoor::manyParts {

inline constexpr int64_t partCount = 700;
// Parts at these places are too large to be encoded on a worker (more than
// 4 MiB as documentBytes counts them): they are written and read on the
// calling thread, in their turn among the others.
inline constexpr int64_t largeEvery = 250;

// Part `index`: a small sprite, tile sheet or picture of its own pixels, or
// (one in `every`, none where it is 0) a large picture `largeSide` square;
// every tenth with a tile property.
inline ProjectPart sample(int64_t index, int64_t every = largeEvery, int64_t largeSide = 2304)
{
    static constexpr TargetMode kinds[]
        = { TargetMode::sprites4, TargetMode::sprites8, TargetMode::tiles4, TargetMode::next320, TargetMode::spectrum };
    const bool large = every > 0 && index % every == every - 1;
    const TargetMode mode = large ? TargetMode(TargetMode::next320) : kinds[index % 5];
    const int64_t side = large ? largeSide : mode == TargetMode::spectrum ? 0 : mode == TargetMode::tiles4 ? 32 : 16;
    ProjectPart part = side == 0 ? support::part("Part " + std::to_string(index), mode)
                                 : support::part("Part " + std::to_string(index), mode, side, side);
    uint8_t* pixels = part.document.frame().pixels.mutableData();
    const size_t count = part.document.frame().pixels.size();
    const uint8_t mask = mode == TargetMode::spectrum ? 1 : mode.storesNibbles() ? 15 : 255;
    uint32_t state = uint32_t(index) * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixels[i] = uint8_t((i % 7 == 0 ? state >> 24 : i / 5 + uint64_t(index)) & mask);
    }
    if (index % 10 == 0 && mode == TargetMode::tiles4) {
        TileProperty property("Solid " + std::to_string(index), TileProperty::Kind::number);
        property.values
            = std::vector<int64_t>(size_t(part.document.format.width / 8 * part.document.format.height / 8), index);
        part.properties = { property };
    }
    return part;
}

// The project of partCount parts, made once: with its large parts, or
// (`small`) with none, every part then encoded and decoded on the workers.
inline const Project& project(bool small = false)
{
    static const auto made = [](bool withLarge) {
        std::vector<ProjectPart> parts;
        for (int64_t i = 0; i < partCount; ++i)
            parts.push_back(sample(i, withLarge ? largeEvery : 0));
        return Project::fromParts(std::move(parts)).value();
    };
    if (small) {
        static const Project smallParts = made(false);
        return smallParts;
    }
    static const Project withLarge = made(true);
    return withLarge;
}

// The project's file (see project()), written once for the test program's
// run and removed when it ends.
inline const std::filesystem::path& file(bool small = false)
{
    static const auto write = [](bool small) {
        return [small](const std::filesystem::path& path) {
            const auto bytes = project(small).encoded();
            if (bytes)
                std::ofstream(path, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
        };
    };
    if (small) {
        static const scratch::RunFile smallParts("small-parts.pixmoor", write(true));
        return smallParts.path();
    }
    static const scratch::RunFile withLarge("many-parts.pixmoor", write(false));
    return withLarge.path();
}

} // namespace pixmoor::manyParts
