#include "document/TextCharacters.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace pixmoor;

TEST(TextCharacters, GraphemeClustersAsByteRanges)
{
    using List = std::vector<std::string_view>;
    EXPECT_EQ(textCharacters(""), List {});
    EXPECT_EQ(textCharacters("a\r\nb"), (List { "a", "\r\n", "b" }));
    // e with a combining acute accent, then a thumb with its skin tone.
    const std::string text = "e\xCC\x81"
                             "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
                             "z";
    EXPECT_EQ(textCharacters(text), (List { "e\xCC\x81", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "z" }));
    EXPECT_EQ(textCharacters(text, 1), List { "e\xCC\x81" });
    // An ill-formed byte is a character of its own.
    EXPECT_EQ(textCharacters("a\xFF"
                             "b")
                  .size(),
        3u);
}
