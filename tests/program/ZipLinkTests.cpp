// The project's ZIP archives are read and written by the program's own code:
// no ZIP library, nor the libcrypto one brings, is loaded, before or after an
// archive is written and read back.

#include "formats/streams/ByteOutput.hpp"
#include "formats/zip/ZipReader.hpp"
#include "formats/zip/ZipStreamWriter.hpp"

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

TEST(ZipLink, ArchivesNeedNoZipLibrary)
{
    std::vector<uint8_t> bytes;
    {
        ZipStreamWriter writer(appendingTo(bytes));
        const std::string text = "{\"format\":1}";
        ASSERT_TRUE(writer.add("project.json", std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
        ASSERT_TRUE(writer.finish());
    }
    MemorySource source(bytes);
    auto reader = ZipReader::open(source);
    ASSERT_TRUE(reader);
    const auto read = reader->read("project.json", 1 << 20);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->begin(), read->end()), "{\"format\":1}");
    EXPECT_EQ(reader->read("missing", 1 << 20).error(), ZipReader::Failure::missing);
    EXPECT_EQ(reader->read("project.json", 4).error(), ZipReader::Failure::tooLarge);

    EXPECT_FALSE(libraryLoaded("libzip.so"));
    EXPECT_FALSE(libraryLoaded("libcrypto.so"));
}

} // namespace
} // namespace pixmoor
