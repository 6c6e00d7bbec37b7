// JSON read into values the program frees itself: what json::parse makes is
// what the library's own parser makes, and what json::release frees leaves
// nothing behind.

#include "document/Json.hpp"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace pixmoor;

namespace {

struct ParsedText {
    const char* name;
    std::string text;
    bool valid;
};

// Depth 3 gives "[[[]]]", so the depth is exactly the number of arrays open at once.
std::string nested(int depth)
{
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

class JsonParse : public ::testing::TestWithParam<ParsedText> { };

} // namespace

TEST_P(JsonParse, MakesWhatTheLibrarysParserMakesOrNothing)
{
    const ParsedText& c = GetParam();
    const auto parsed = json::parse(std::string_view(c.text));
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (!c.valid)
        return;
    // Reached for valid text only, because the library's parser throws on bad text where
    // json::parse returns nothing. "TooDeep" is well-formed JSON, refused solely for passing
    // maxNesting.
    const nlohmann::json expected = nlohmann::json::parse(c.text);
    EXPECT_EQ(static_cast<const nlohmann::json&>(*parsed), expected);
    // Equality alone would let 1 and 1.0 pass as the same number; the dumped text tells them
    // apart.
    EXPECT_EQ(parsed->dump(), expected.dump());
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonParse,
    ::testing::Values(ParsedText { "Scalar", "42", true }, ParsedText { "String", "\"caf\\u00e9 \\\"x\\\"\"", true },
        ParsedText { "Numbers", "[-1, 18446744073709551615, 1.5e3, 0, true, false, null]", true },
        ParsedText { "Nested",
            R"({"b": {"list": [[1, 2], [], {}, {"x": [3]}]}, "a": "z", "empty": {}, "dup": 1, "dup": 2})", true },
        ParsedText { "ObjectsInArrays", R"([{"a": 1}, {"b": [{"c": null}]}, []])", true },
        ParsedText { "DeepestAllowed", nested(int(json::maxNesting)), true },
        ParsedText { "TooDeep", nested(int(json::maxNesting) + 1), false },
        ParsedText { "TrailingText", R"({"a": 1} x)", false }, ParsedText { "CutShort", R"({"a": [1, 2)", false },
        ParsedText { "MissingValue", R"({"a": })", false }, ParsedText { "Empty", "", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonValue, ReleaseFreesEveryKindOfValueAndLeavesNull)
{
    // The texts cover mixed, purely nested and scalar values. Each is released as sorted and as
    // ordered JSON, since those are two different types.
    for (const char* text : { R"({"a": [1, {"b": [2, [3, {}]]}], "c": {"d": "e"}})", R"([[[[]]], {"x": [1]}])", "7" }) {
        auto value = nlohmann::json::parse(text);
        json::release(value);
        EXPECT_TRUE(value.is_null()) << text;
        auto ordered = nlohmann::ordered_json::parse(text);
        json::release(ordered);
        EXPECT_TRUE(ordered.is_null()) << text;
    }
}

TEST(JsonValue, AnOwnedValueKeepsWhatWasBuiltUntilItGoesAndMovesWhole)
{
    // A value that fails half-built (running out of memory, here thrown by
    // hand) is freed by its owner on the way out.
    try {
        // The reference below points into this value. The throw leaves the scope with the list
        // filled, so the owner's destructor frees it during unwinding. No assertion follows; only
        // a leak checker would notice memory left behind.
        json::Owned value(nlohmann::json::object());
        nlohmann::json& list = value["list"];
        list = nlohmann::json::array();
        for (int i = 0; i < 100; ++i)
            list.push_back({ { "i", i } });
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }

    json::Owned first(nlohmann::json::parse(R"({"a": [1, 2, 3]})"));
    json::Owned second(std::move(first));
    // Reading the moved-from value is intended: it has to be null, so that its destructor has
    // nothing left to free.
    EXPECT_TRUE(first.is_null());
    EXPECT_EQ(second["a"].size(), 3u);
    json::Owned third;
    third = std::move(second);
    EXPECT_TRUE(second.is_null());
    EXPECT_EQ(third.dump(), R"({"a":[1,2,3]})");
}
