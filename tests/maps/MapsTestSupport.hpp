#pragma once

#include "formats/project/Project.hpp"
#include "formats/zip/ZipReader.hpp"
#include "maps/TileEntry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pixmoor::support {

// A cell of the given pattern number and palette offset, unturned.
inline TileEntry tile(int64_t number, int64_t offset = 0)
{
    return TileEntry::make(number, offset).value();
}

// A project file of one tile part "Tiles" and the map, as the program saves it.
inline std::expected<std::vector<uint8_t>, ProjectWriteError> encodedWith(ProjectMap map)
{
    ProjectPart part;
    part.name = "Tiles";
    part.document = PixelDocument(TargetMode::tiles4);
    auto project = Project::fromParts({ std::move(part) }, { std::move(map) });
    if (!project)
        return std::unexpected(ProjectWriteError { project.error() });
    return project->encoded();
}

// The text of an entry of a project file.
inline std::string entryText(const std::vector<uint8_t>& archive, std::string_view path)
{
    MemorySource source(archive);
    auto reader = ZipReader::open(source);
    EXPECT_TRUE(reader);
    if (!reader)
        return {};
    auto bytes = reader->read(path, 1 << 30);
    EXPECT_TRUE(bytes);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

} // namespace pixmoor::support
