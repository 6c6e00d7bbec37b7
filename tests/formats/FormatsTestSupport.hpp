#pragma once

#include "BlankParts.hpp"
#include "formats/project/Project.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pixmoor::support {

// The bytes of a text, as a file holds them.
inline std::vector<uint8_t> bytesOf(std::string_view text)
{
    return { text.begin(), text.end() };
}

// A 32-bit value big-endian, as PNG stores it.
inline std::vector<uint8_t> be32(uint32_t v)
{
    return { uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) };
}

// A project of the parts and maps, which must make a valid one.
inline Project project(std::vector<ProjectPart> parts, std::vector<ProjectMap> maps = {})
{
    auto result = Project::fromParts(std::move(parts), std::move(maps));
    EXPECT_TRUE(result.has_value());
    return *result;
}

} // namespace pixmoor::support
