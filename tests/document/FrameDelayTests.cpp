/*
 * Checks how a frame's delay is written, read back and stored as JSON, and how playback steps
 * through frames. A delay is a numerator and denominator in seconds that are kept as given, and
 * fromText() yields such a fraction or nothing. The cursor tests call advance() with the frame
 * count and loop mode, then read frame(); the cursor remembers its place between calls, so the
 * order of steps matters.
 */
#include "document/FrameDelay.hpp"
#include "document/Json.hpp"
#include "document/LoopMode.hpp"
#include "document/PlaybackCursor.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace pixmoor;

TEST(FrameDelay, Text)
{
    EXPECT_EQ(FrameDelay::standard().text(), "1/10 s");
    EXPECT_EQ(FrameDelay::milliseconds(250).text(), "250 ms");
    EXPECT_EQ(FrameDelay::milliseconds(3).text(), "3 ms");
    EXPECT_EQ((FrameDelay {2, 1}).text(), "2/1 s");
    EXPECT_EQ((FrameDelay {-4, 7}).text(), "-4/7 s");
    // Both last a tenth of a second, but equality compares the two fields, and 1/10 is not
    // 100/1000.
    EXPECT_NE(FrameDelay::standard(), FrameDelay::milliseconds(100));
}

struct ParseCase {
    const char* entry;
    std::optional<FrameDelay> result;
};

class FrameDelayParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(FrameDelayParsing, Table)
{
    auto c = GetParam();
    EXPECT_EQ(FrameDelay::fromText(c.entry), c.result) << '"' << c.entry << '"';
}

// A number without a slash counts thousandths, even before a plain "s": "40 s" is 40/1000. Spaces
// are dropped anywhere, also between digits, while tabs and newlines are refused. A fraction may
// end in "s" but not in "ms". Both parts have to lie between 1 and 4294967295, and nothing is
// reduced.
INSTANTIATE_TEST_SUITE_P(Entries, FrameDelayParsing,
    testing::Values(ParseCase {"100 ms", FrameDelay {100, 1000}}, ParseCase {"100MS", FrameDelay {100, 1000}},
        ParseCase {"  100 Ms  ", FrameDelay {100, 1000}}, ParseCase {"1/10 s", FrameDelay {1, 10}},
        ParseCase {"1/10", FrameDelay {1, 10}}, ParseCase {"1 / 10 S", FrameDelay {1, 10}},
        ParseCase {"40", FrameDelay {40, 1000}}, ParseCase {"40 s", FrameDelay {40, 1000}},
        ParseCase {"+40", FrameDelay {40, 1000}}, ParseCase {"2/1 s", FrameDelay {2, 1}},
        ParseCase {"2 s", FrameDelay {2, 1000}}, ParseCase {"010ms", FrameDelay {10, 1000}},
        ParseCase {"1 0 0 m s", FrameDelay {100, 1000}}, ParseCase {"ms", std::nullopt},
        ParseCase {"s", std::nullopt}, ParseCase {"", std::nullopt}, ParseCase {"0 ms", std::nullopt},
        ParseCase {"-5", std::nullopt}, ParseCase {"1/0", std::nullopt},
        ParseCase {"4294967296 ms", std::nullopt}, ParseCase {"4294967295/4294967295", FrameDelay {4294967295, 4294967295}},
        ParseCase {"99999999999999999999", std::nullopt}, ParseCase {"1/ ", std::nullopt},
        ParseCase {"/2", std::nullopt}, ParseCase {"1//2", std::nullopt}, ParseCase {"1/2/3", std::nullopt},
        ParseCase {"5/100 ms", std::nullopt}, ParseCase {"1.5", std::nullopt}, ParseCase {"1/10ss", std::nullopt},
        ParseCase {"1e3", std::nullopt}, ParseCase {"100\tms", std::nullopt}, ParseCase {"100\n", std::nullopt},
        ParseCase {"+", std::nullopt}, ParseCase {"-+3", std::nullopt}));

TEST(FrameDelay, TextParsesBack)
{
    for (FrameDelay d : {FrameDelay::standard(), FrameDelay::milliseconds(100), FrameDelay {2, 1},
             FrameDelay {4294967295, 4294967295}, FrameDelay {7, 3}})
        EXPECT_EQ(FrameDelay::fromText(d.text()), d) << d.text();
}

TEST(FrameDelay, Validity)
{
    EXPECT_FALSE((FrameDelay {0, 10}).isValid());
    EXPECT_FALSE((FrameDelay {1, 0}).isValid());
    EXPECT_FALSE((FrameDelay {-1, 10}).isValid());
    EXPECT_FALSE((FrameDelay {4294967296, 1}).isValid());
    EXPECT_TRUE((FrameDelay {4294967295, 4294967295}).isValid());
    EXPECT_DOUBLE_EQ(FrameDelay::standard().seconds(), 0.1);
}

TEST(FrameDelay, Json)
{
    nlohmann::json j = FrameDelay::standard();
    // nlohmann::json sorts its keys, so the denominator comes first.
    EXPECT_EQ(j.dump(), R"({"denominator":10,"numerator":1})");
    EXPECT_EQ(nlohmann::json(LoopMode::pingPong).dump(), "2");
    EXPECT_EQ(decodeJson<LoopMode>(std::string_view("1")), LoopMode::loop);
    EXPECT_EQ(decodeJson<LoopMode>(std::string_view("3")).error(), JsonError::dataCorrupted);
    EXPECT_EQ(decodeJson<FrameDelay>(std::string_view(R"({"numerator":1})")).error(), JsonError::keyNotFound);
    // Decoding checks the shape and not the range: 0/0 is accepted although isValid() would refuse
    // it, so callers have to ask for themselves.
    EXPECT_EQ(decodeJson<FrameDelay>(std::string_view(R"({"numerator":0,"denominator":0})")), (FrameDelay {0, 0}));
    EXPECT_EQ(loop_mode::fromRawValue(3), std::nullopt);
}

struct CursorCase {
    LoopMode mode;
    int64_t count;
    // The frame after each step; the starting frame 0 is not listed.
    std::vector<int64_t> frames;
    std::vector<bool> results;
};

TEST(PlaybackCursor, Sequences)
{
    // Ping-pong over three frames turns at the ends without repeating them: 0, 1, 2, 1, 0. In once
    // mode the step that reaches the last frame still returns true, and false comes with the next
    // one, which cannot move. With one frame or none the cursor stays at 0, and the repeating
    // modes go on returning true.
    const std::vector<CursorCase> cases {
        {LoopMode::once, 3, {1, 2, 2, 2}, {true, true, false, false}},
        {LoopMode::loop, 3, {1, 2, 0, 1, 2, 0}, {true, true, true, true, true, true}},
        {LoopMode::pingPong, 3, {1, 2, 1, 0, 1, 2, 1, 0}, std::vector<bool>(8, true)},
        {LoopMode::pingPong, 2, {1, 0, 1, 0}, std::vector<bool>(4, true)},
        {LoopMode::loop, 2, {1, 0, 1, 0}, std::vector<bool>(4, true)},
        {LoopMode::once, 1, {0, 0}, {false, false}},
        {LoopMode::loop, 1, {0, 0}, {true, true}},
        {LoopMode::pingPong, 0, {0, 0}, {true, true}},
    };
    for (const auto& c : cases) {
        PlaybackCursor cursor;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(cursor.advance(c.count, c.mode), c.results[i]) << "step " << i;
            EXPECT_EQ(cursor.frame(), c.frames[i]) << "step " << i;
        }
    }
}

TEST(PlaybackCursor, FrameOutsideTheAssetComesBackIntoRange)
{
    PlaybackCursor cursor;
    // Four steps from 0 reach frame 4, the last of five. The next call passes a count of 2, as if
    // frames had been removed meanwhile; the test asks only that the cursor lands in range.
    for (int i = 0; i < 4; ++i)
        cursor.advance(5, LoopMode::loop);
    ASSERT_EQ(cursor.frame(), 4);
    EXPECT_TRUE(cursor.advance(2, LoopMode::loop));
    EXPECT_GE(cursor.frame(), 0);
    EXPECT_LT(cursor.frame(), 2);
}
