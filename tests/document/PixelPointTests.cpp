/*
 * Pins the JSON form of a PixelPoint and the error that decoding reports for each kind of bad
 * input. The failures form a table of named rows run through one parameterised test, so a new case
 * needs just a new row.
 */
#include "document/Json.hpp"
#include "document/PixelPoint.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace pixmoor;

TEST(PixelPoint, JsonIsKeyedWithBothCoordinates)
{
    EXPECT_EQ(nlohmann::json(PixelPoint { 3, -4 }).dump(), R"({"x":3,"y":-4})");
    // The largest int64_t has no exact double, so a detour through floating point would show up
    // here.
    const PixelPoint extreme { std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max() };
    EXPECT_EQ(decodeJson<PixelPoint>(nlohmann::json(extreme)), extreme);
    // Unknown keys are ignored.
    EXPECT_EQ(decodeJson<PixelPoint>(std::string_view(R"({"y":2,"x":1,"z":"?"})")), (PixelPoint { 1, 2 }));
}

struct PointJsonFailure {
    const char* name;
    const char* json;
    JsonError error;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const PointJsonFailure& row, std::ostream* out)
{
    *out << row.name;
}

class PixelPointJsonFailures : public testing::TestWithParam<PointJsonFailure> { };

TEST_P(PixelPointJsonFailures, AreNamed)
{
    EXPECT_EQ(decodeJson<PixelPoint>(std::string_view(GetParam().json)).error(), GetParam().error);
}

// 18446744073709551615 is 2^64 - 1, an integer but beyond int64_t, hence dataCorrupted and not
// typeMismatch. The syntax row lacks its closing brace.
INSTANTIATE_TEST_SUITE_P(Table, PixelPointJsonFailures,
    testing::Values(PointJsonFailure { "xOnly", R"({"x":1})", JsonError::keyNotFound },
        PointJsonFailure { "yOnly", R"({"y":1})", JsonError::keyNotFound },
        PointJsonFailure { "fraction", R"({"x":1.5,"y":1})", JsonError::typeMismatch },
        PointJsonFailure { "string", R"({"x":"1","y":1})", JsonError::typeMismatch },
        PointJsonFailure { "null", R"({"x":1,"y":null})", JsonError::typeMismatch },
        PointJsonFailure { "tooLarge", R"({"x":1,"y":18446744073709551615})", JsonError::dataCorrupted },
        PointJsonFailure { "array", R"([1,2])", JsonError::typeMismatch },
        PointJsonFailure { "syntax", R"({"x":1,"y":2)", JsonError::syntax }),
    [](const testing::TestParamInfo<PointJsonFailure>& info) { return std::string(info.param.name); });
