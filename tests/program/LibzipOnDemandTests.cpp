// The editor's libzip, opened on demand (app/LibzipOnDemand.cpp): this program
// links it as the editor does, so libzip is not among the libraries loaded at
// start, and a project archive written and read through it comes back whole.

#include "formats/ZipArchive.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace pixmoor {
namespace {

bool libraryLoaded(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/" + name) != std::string::npos)
            return true;
    return false;
}

TEST(LibzipOnDemand, LoadsLibzipOnFirstUseAndReadsBackWhatItWrote)
{
    // Nothing of libzip, nor the libcrypto it needs, before the first archive.
    EXPECT_FALSE(libraryLoaded("libzip.so"));
    EXPECT_FALSE(libraryLoaded("libcrypto.so"));

    std::vector<uint8_t> manifest(5000);
    for (size_t index = 0; index < manifest.size(); ++index)
        manifest[index] = uint8_t(index * 7 % 251);
    const std::vector<uint8_t> picture { 0x89, 'P', 'N', 'G' };
    std::optional<std::vector<uint8_t>> bytes;
    {
        ZipWriter writer;
        ASSERT_TRUE(writer.add("manifest.json", manifest));
        ASSERT_TRUE(writer.add("parts/1.png", picture));
        EXPECT_FALSE(writer.add("parts/1.png", picture)); // a path already present
        bytes = writer.finish();
    }
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(libraryLoaded("libzip.so"));

    auto reader = ZipReader::open(*bytes, 1 << 20);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->read("manifest.json", 1 << 20), manifest);
    EXPECT_EQ(reader->read("parts/1.png", 1 << 20), picture);
    const auto missing = reader->read("parts/2.png", 1 << 20);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ZipReader::Failure::missing);
    const auto tooLarge = reader->read("manifest.json", 100);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error(), ZipReader::Failure::tooLarge);

    const std::vector<uint8_t> notAnArchive(64, 0x42);
    EXPECT_FALSE(ZipReader::open(notAnArchive, 1 << 20));
}

} // namespace
} // namespace pixmoor
