/*
 * Checks a palette type that is read from and written to JSON, and the colour arithmetic around
 * it. Small text builders produce file bodies that go through the reader, and the result is
 * compared with a palette or with one exact error. The writer is tested by feeding its bytes back
 * to the reader and by spoiling a valid sample one way at a time. Tables of cases drive the read
 * failures and the conversion of levels between bit depths. The tests share no mutable state, so
 * their order does not matter.
 */
#include "formats/palettes/PixmoorPalette.hpp"
#include "formats/FormatsTestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

using namespace pixmoor;
using Error = PaletteReadingError;
using Bits = PixmoorPalette::Bits;
using Colour = PixmoorPalette::Colour;

namespace {

using pixmoor::support::bytesOf;

std::expected<PixmoorPalette, Error> readText(std::string_view text)
{
    return PixmoorPalette::read(bytesOf(text));
}

// A valid file body around the given "colours" JSON and extra members.
std::string file(const std::string& colours, const std::string& extra = {}, const std::string& bits = "3, 3, 3")
{
    // The depths start at 0, so a bits string that does not parse gives a file with depth 0, which
    // the reader refuses, and not an indeterminate number.
    int r = 0, g = 0, b = 0;
    std::sscanf(bits.c_str(), "%d, %d, %d", &r, &g, &b);
    // Both arguments are pasted in as raw JSON, which lets a case supply a wrong shape or type.
    // Because extra follows the colours value directly, it has to bring its own leading comma, as
    // in `, "target": 5`.
    return R"({"format": "pixmoor-palette", "version": 1, "name": "Test", "bits": {"red": )" + std::to_string(r)
        + R"(, "green": )" + std::to_string(g) + R"(, "blue": )" + std::to_string(b) + R"(}, "colours": )" + colours
        + extra + "}";
}

// Repeats one colour count times: a count of 2 gives "[[1, 2, 3], [1, 2, 3]]", and 0 gives "[]".
// The default colour fits 3 bits per channel, so that only the count or the flags can be at fault.
std::string colourArray(int count, const std::string& colour = "[1, 2, 3]")
{
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? ", " : "") + colour;
    return out + "]";
}

// A valid palette that tests copy and then spoil. Their expected errors depend on its numbers:
// three colours make 2 the highest valid flag index, and 3-bit channels make 7 the highest level.
// The priority indices are deliberately out of numeric order, so a round trip shows whether stored
// order survives.
PixmoorPalette sample()
{
    return { "Sunset", Bits::rgb333(), { { 7, 3, 0 }, { 0, 0, 0 }, { 1, 6, 5 } },
        { { "priority", { 2, 0 } }, { "alpha", { 1 } } }, "next-rrrgggbb" };
}

} // namespace

TEST(PaletteReadingError, Texts)
{
    // The number in a message is the one handed to the factory. For colours it is a zero-based
    // index: in the read cases below, a bad sixth colour is reported as colour 5.
    EXPECT_EQ(Error::newerVersion(2).description(), "The palette was saved by a newer Pixmoor (format 2).");
    EXPECT_EQ(Error::colourCount(257).description(), "The palette has 257 colours; 1 to 256 are allowed.");
    EXPECT_EQ(Error::componentOutOfRange(5).description(), "Colour 5 is outside the palette's bit depth.");
    EXPECT_EQ(Error::flagOutOfRange("alpha", 150).description(),
        "The alpha flag names colour 150, which the palette does not have.");
    // The free function description() has to give the same kind of text as the member function
    // used above.
    EXPECT_EQ(description(Error::notAPalette()), "The file is not a Pixmoor palette.");
    EXPECT_EQ(description(Error::invalidBits()), "The palette's bit depths must be 1 to 8 per channel.");
}

// One file body and the error it must give. The name becomes part of the generated test's name, so
// it must be unique in the table and made of letters, digits or underscores.
struct PaletteReadCase {
    const char* name;
    std::string text;
    Error expected;
};

class PaletteReadFailure : public testing::TestWithParam<PaletteReadCase> { };

// Several bodies break more than one rule, so comparing the whole error, with its numbers, pins
// the order of the checks as well as their outcome.
TEST_P(PaletteReadFailure, ReportsTheFirstFailedCheck)
{
    // The assertion has to stop the test on an unexpected success, since error() may not be called
    // on a std::expected that holds a value.
    const auto result = readText(GetParam().text);
    ASSERT_FALSE(result) << GetParam().name;
    EXPECT_EQ(result.error(), GetParam().expected) << result.error().description();
}

// Where a case breaks several rules, the expected error shows which check comes first.
// "newerVersion" also has a depth of 0 and a two-element colour, yet the version is reported.
// "levelAboveDepth" has bad colours at 5 and 6 and reports 5. "flagNamesSorted" has 100 colours:
// alpha comes before zeta, 5 is valid, and so 150 is the first bad index. A negative integer is a
// range error, while 18446744073709551615, which does not fit int64_t, is a type error.
INSTANTIATE_TEST_SUITE_P(Cases, PaletteReadFailure,
    testing::Values(
        // Shape and type failures are all "not a palette".
        PaletteReadCase { "notJson", "colours: 3", Error::notAPalette() }, PaletteReadCase { "empty", "", Error::notAPalette() },
        PaletteReadCase { "array", "[1, 2, 3]", Error::notAPalette() },
        PaletteReadCase { "otherFormat",
            R"({"format": "gimp", "version": 1, "name": "", "bits": {"red": 3, "green": 3, "blue": 3},
               "colours": [[1, 2, 3]]})",
            Error::notAPalette() },
        PaletteReadCase { "formatMissing",
            R"({"version": 1, "name": "", "bits": {"red": 3, "green": 3, "blue": 3}, "colours": [[1, 2, 3]]})",
            Error::notAPalette() },
        PaletteReadCase { "nameMissing",
            R"({"format": "pixmoor-palette", "version": 1, "bits": {"red": 3, "green": 3, "blue": 3},
               "colours": [[1, 2, 3]]})",
            Error::notAPalette() },
        PaletteReadCase { "bitsKeyMissing",
            R"({"format": "pixmoor-palette", "version": 1, "name": "", "bits": {"red": 3, "green": 3},
               "colours": [[1, 2, 3]]})",
            Error::notAPalette() },
        PaletteReadCase { "twoElementColour", file("[[1, 2, 3], [1, 2]]"), Error::notAPalette() },
        PaletteReadCase { "fractionalLevel", file("[[1.5, 2, 3]]"), Error::notAPalette() },
        PaletteReadCase { "levelAsString", file(R"([["1", 2, 3]])"), Error::notAPalette() },
        PaletteReadCase { "levelBeyondInt64", file("[[18446744073709551615, 2, 3]]"), Error::notAPalette() },
        PaletteReadCase { "flagsNotAnObject", file("[[1, 2, 3]]", R"(, "flags": [0])"), Error::notAPalette() },
        PaletteReadCase {
            "flagIndexNotInteger", file("[[1, 2, 3]]", R"(, "flags": {"priority": [true]})"), Error::notAPalette() },
        PaletteReadCase { "targetNotString", file("[[1, 2, 3]]", R"(, "target": 5)"), Error::notAPalette() },
        // The version is tested before the colour shapes and every validity rule.
        PaletteReadCase { "newerVersion",
            R"({"format": "pixmoor-palette", "version": 2, "name": "", "bits": {"red": 0, "green": 3, "blue": 3},
               "colours": [[1, 2]]})",
            Error::newerVersion(2) },
        // Validity, in rule order: depths before the count, count before components.
        PaletteReadCase { "bitsBeforeCount", file("[]", "", "0, 3, 3"), Error::invalidBits() },
        PaletteReadCase { "nineBits", file("[[1, 2, 3]]", "", "3, 9, 3"), Error::invalidBits() },
        PaletteReadCase { "noColours", file("[]"), Error::colourCount(0) },
        PaletteReadCase { "tooManyColours", file(colourArray(257)), Error::colourCount(257) },
        PaletteReadCase { "countBeforeComponents", file(colourArray(257, "[9, 9, 9]")), Error::colourCount(257) },
        PaletteReadCase { "levelAboveDepth", file("[[0,0,0], [0,0,0], [0,0,0], [0,0,0], [0,0,0], [8, 0, 0], [9, 0, 0]]"),
            Error::componentOutOfRange(5) },
        PaletteReadCase { "negativeLevel", file("[[0,0,0], [0,0,0], [0,0,0], [0,0,0], [0,0,0], [-1, 0, 0]]"),
            Error::componentOutOfRange(5) },
        PaletteReadCase { "blueOfOneBit", file("[[1, 1, 0], [1, 1, 2]]", "", "1, 1, 1"), Error::componentOutOfRange(1) },
        // Flags are examined by ascending name whatever their stored order.
        PaletteReadCase { "flagNamesSorted", file(colourArray(100), R"(, "flags": {"zeta": [300], "alpha": [5, 150, 400]})"),
            Error::flagOutOfRange("alpha", 150) },
        PaletteReadCase { "flagIndexAtCount", file(colourArray(100), R"(, "flags": {"priority": [99, 100]})"),
            Error::flagOutOfRange("priority", 100) },
        PaletteReadCase { "negativeFlagIndex", file(colourArray(4), R"(, "flags": {"priority": [-1]})"),
            Error::flagOutOfRange("priority", -1) }),
    [](const testing::TestParamInfo<PaletteReadCase>& info) { return std::string(info.param.name); });

TEST(PixmoorPalette, ReadAcceptsOldVersionsUnknownKeysAndNulls)
{
    // Versions at or below 1, even a negative one, are read by the same rules; a higher one is
    // refused, as the "newerVersion" case shows.
    for (const char* version : { "0", "-3", "1" }) {
        const std::string text = R"({"format": "pixmoor-palette", "version": )" + std::string(version)
            + R"(, "name": "Old", "bits": {"red": 8, "green": 8, "blue": 8}, "colours": [[255, 128, 0]],
                "flags": null, "target": null, "comment": "ignored"})";
        // A null for flags or target reads the same as a missing key, and the unknown "comment"
        // key is passed over.
        const auto palette = readText(text);
        ASSERT_TRUE(palette) << version;
        EXPECT_EQ(palette->name, "Old");
        EXPECT_EQ(palette->bits, Bits::rgb888());
        EXPECT_EQ(palette->colours, (std::vector<Colour> { { 255, 128, 0 } }));
        EXPECT_TRUE(palette->flags.empty());
        EXPECT_FALSE(palette->target);
    }
    // With 100 colours, 99 is the last valid index. The repeated 99 must survive too: the reader
    // neither sorts nor removes duplicates.
    const auto withFlag = readText(file(colourArray(100), R"(, "flags": {"priority": [99, 3, 99]})"));
    ASSERT_TRUE(withFlag);
    EXPECT_EQ(withFlag->flags.at("priority"), (std::vector<int64_t> { 99, 3, 99 })); // stored order kept
}

TEST(PixmoorPalette, WrittenFileHasSortedKeysAndReadsBackEqual)
{
    const PixmoorPalette palette = sample();
    const auto bytes = palette.written();
    ASSERT_TRUE(bytes);
    const std::string text(bytes->begin(), bytes->end());

    // Pretty-printed, keys in sorted order at both levels.
    EXPECT_NE(text.find('\n'), std::string::npos);
    // Holds the offset of the first occurrence of each quoted key. The list below runs in file
    // order, with nested keys straight after their parent, so ascending offsets mean sorted keys
    // at both levels. A key that is not found gives npos, the largest offset, and so breaks the
    // order unless it stands last; the version is therefore parsed separately below.
    std::vector<size_t> positions;
    for (const char* key : { "\"bits\"", "\"blue\"", "\"green\"", "\"red\"", "\"colours\"", "\"flags\"", "\"alpha\"",
             "\"priority\"", "\"format\"", "\"name\"", "\"target\"", "\"version\"" })
        positions.push_back(text.find(key));
    EXPECT_TRUE(std::ranges::is_sorted(positions)) << text;
    // The first quote in the text must open "bits", so no other key can come before it.
    EXPECT_EQ(positions.front(), text.find('"'));
    EXPECT_NE(text.find("\"pixmoor-palette\""), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(text)["version"], 1);
    EXPECT_EQ(nlohmann::json::parse(text)["colours"][0], nlohmann::json({ 7, 3, 0 }));

    const auto back = PixmoorPalette::read(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, palette);
}

// A file is written only where it reads again: a name that takes the file
// just past the reader's size is refused when written, one byte less is not.
TEST(PixmoorPalette, WritesNoFileLongerThanItsReaderTakes)
{
    PixmoorPalette palette = sample();
    // The size of everything but the name. The letter n needs no JSON escape and takes one byte,
    // so a name of maxFileSize - around letters makes the file exactly maxFileSize bytes, and one
    // more letter makes it one byte too long.
    const size_t around = palette.written()->size() - palette.name.size();
    for (const size_t over : { size_t(0), size_t(1) }) {
        palette.name = std::string(PixmoorPalette::maxFileSize - around + over, 'n');
        const auto bytes = palette.written();
        if (over) {
            ASSERT_FALSE(bytes);
            // The writer has its own error for excess length; the reader reports an oversized file
            // as not a palette.
            EXPECT_EQ(bytes.error(), PaletteReadingError::tooLong());
            continue;
        }
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), PixmoorPalette::maxFileSize);
        EXPECT_EQ(PixmoorPalette::read(*bytes), palette);
    }
}

TEST(PixmoorPalette, RoundTripKeepsLevelsInTheirOwnDepth)
{
    // Covers the smallest and largest depths and a mixed one, where mixing up two channels would
    // show as a difference or as an out-of-range level.
    for (Bits bits : { Bits { 1, 1, 1 }, Bits { 8, 4, 2 }, Bits::rgb888() }) {
        PixmoorPalette palette { "", bits, {}, {}, std::nullopt };
        // Fills the palette to the 256-colour maximum. The modulo keeps each level below 2^depth:
        // with depths 8, 4 and 2, i = 200 gives 200, 66 % 16 = 2 and 28 % 4 = 0.
        for (int64_t i = 0; i < 256; ++i)
            palette.colours.push_back({ i % (1 << bits.red), (i / 3) % (1 << bits.green), (i / 7) % (1 << bits.blue) });
        const auto bytes = palette.written();
        ASSERT_TRUE(bytes);
        const auto back = PixmoorPalette::read(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, palette);
    }
}

TEST(PixmoorPalette, EmptyFlagsAndNoTargetLeaveTheirKeysOut)
{
    PixmoorPalette palette = sample();
    palette.flags.clear();
    palette.target.reset();
    const auto bytes = palette.written();
    ASSERT_TRUE(bytes);
    const auto json = nlohmann::json::parse(*bytes);
    EXPECT_FALSE(json.contains("flags"));
    EXPECT_FALSE(json.contains("target"));
    // The five keys left are format, version, name, bits and colours.
    EXPECT_EQ(json.size(), 5u);
    EXPECT_EQ(*PixmoorPalette::read(*bytes), palette);
}

TEST(PixmoorPalette, WriterRefusesInvalidPalettes)
{
    // The writer applies the same validity rules as the reader. The sample is restored before each
    // change, so an earlier fault cannot hide a later one.
    PixmoorPalette palette = sample();
    palette.colours[1].blue = 8;
    EXPECT_EQ(palette.written().error(), Error::componentOutOfRange(1));
    palette = sample();
    // The sample has three colours, so index 3 is the first one past the end.
    palette.flags["priority"].push_back(3);
    EXPECT_EQ(palette.written().error(), Error::flagOutOfRange("priority", 3));
    palette = sample();
    palette.bits.green = 0;
    EXPECT_EQ(palette.written().error(), Error::invalidBits());
    palette = sample();
    // Without colours the sample's flag indices are out of range as well, so the expected error
    // also shows that the count is checked before the flags.
    palette.colours.clear();
    EXPECT_EQ(palette.written().error(), Error::colourCount(0));
}

TEST(PixmoorPalette, OversizedFileIsRefusedBeforeParsing)
{
    std::string text = file("[[1, 2, 3]]");
    // Padding with spaces changes the size and not the JSON value, so the size alone explains why
    // one more byte is refused.
    text.resize(PixmoorPalette::maxFileSize, ' '); // trailing white space is still valid JSON
    EXPECT_TRUE(readText(text));
    text.push_back(' ');
    EXPECT_EQ(readText(text).error(), Error::notAPalette());
}

// The levels list needs exactly 2^bits entries, because the test widens every level of that depth
// and compares the whole list.
struct WidenCase {
    int64_t bits;
    std::vector<int> levels; // widen(0), widen(1), ... widen(2^bits - 1)
};

class PaletteWiden : public testing::TestWithParam<WidenCase> { };

// Widening repeats the level's bits from the top until eight are filled. At 3 bits, level 3 is
// 011, which gives 01101101 = 109. The lowest level therefore maps to 0 and the highest to 255 at
// these depths.
TEST_P(PaletteWiden, ReplicatesBits)
{
    const auto& [bits, expected] = GetParam();
    std::vector<int> widened;
    for (int64_t v = 0; v < (int64_t(1) << bits); ++v)
        widened.push_back(PixmoorPalette::widen(v, bits));
    EXPECT_EQ(widened, expected);
}

INSTANTIATE_TEST_SUITE_P(Depths, PaletteWiden,
    testing::Values(WidenCase { 1, { 0, 255 } }, WidenCase { 2, { 0, 85, 170, 255 } },
        WidenCase { 3, { 0, 36, 73, 109, 146, 182, 219, 255 } },
        WidenCase { 4, { 0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255 } }));

TEST(PixmoorPalette, WidenOfFiveToEightBits)
{
    for (int64_t v = 0; v < 256; ++v)
        ASSERT_EQ(PixmoorPalette::widen(v, 8), v);
    EXPECT_EQ(PixmoorPalette::widen(31, 5), 255);
    EXPECT_EQ(PixmoorPalette::widen(16, 5), 132); // 10000 100|00
    // Seven bits leave room for one repeated bit, the top one: 0000001 followed by 0 is 2.
    EXPECT_EQ(PixmoorPalette::widen(1, 7), 2);
}

TEST(PixmoorPalette, WidenRefusesBadBitCountsAndHoldsLevels)
{
    // Bit counts of 0 or below used to spin for ever; now they give 0 at once.
    for (int64_t bits : std::initializer_list<int64_t> { 0, -1, -64, 9, 64, std::numeric_limits<int64_t>::max() })
        EXPECT_EQ(PixmoorPalette::widen(1, bits), 0) << bits;
    // With a valid depth, a level outside the range is first held to it: 9 at 3 bits becomes 7 and
    // widens to 255, and -5 becomes 0.
    EXPECT_EQ(PixmoorPalette::widen(9, 3), 255);
    EXPECT_EQ(PixmoorPalette::widen(std::numeric_limits<int64_t>::max(), 3), 255);
    EXPECT_EQ(PixmoorPalette::widen(-5, 3), 0);
}

struct NarrowCase {
    int64_t level, from, to, expected;
};

class PaletteNarrow : public testing::TestWithParam<NarrowCase> { };

// The expected level is level × (2^to - 1) / (2^from - 1), rounded to nearest. From 8 to 3 bits,
// 128 × 7 / 255 is about 3.51 and gives 4, while 127 gives about 3.49 and so 3.
TEST_P(PaletteNarrow, RoundsToNearest)
{
    const auto& c = GetParam();
    EXPECT_EQ(PixmoorPalette::narrow(c.level, c.from, c.to), c.expected)
        << c.level << " from " << c.from << " to " << c.to;
}

INSTANTIATE_TEST_SUITE_P(Levels, PaletteNarrow,
    testing::Values(NarrowCase { 128, 8, 3, 4 }, NarrowCase { 127, 8, 3, 3 }, NarrowCase { 255, 8, 3, 7 },
        NarrowCase { 0, 8, 3, 0 }, NarrowCase { 15, 4, 3, 7 }, NarrowCase { 8, 4, 3, 4 }, NarrowCase { 200, 8, 1, 1 },
        NarrowCase { 127, 8, 1, 0 }, NarrowCase { 128, 8, 1, 1 }, NarrowCase { 5, 3, 2, 2 },
        // Never widens: the same or a larger target keeps the level.
        NarrowCase { 5, 3, 8, 5 }, NarrowCase { 5, 3, 3, 5 },
        // Bit counts outside 1...8 convert nothing.
        NarrowCase { 200, 0, 3, 200 }, NarrowCase { 200, 8, 0, 200 }, NarrowCase { 200, 9, 3, 200 },
        NarrowCase { 200, 8, -1, 200 }));

TEST(PixmoorPalette, RgbBytesWidenEachChannelFromItsDepth)
{
    const PixmoorPalette threeBit { "", Bits::rgb333(), { { 7, 3, 0 } }, {}, std::nullopt };
    EXPECT_EQ(threeBit.rgbBytes(), (std::vector<std::array<uint8_t, 3>> { { 255, 109, 0 } }));
    const PixmoorPalette oneBit { "", { 1, 1, 1 }, { { 1, 0, 1 } }, {}, std::nullopt };
    EXPECT_EQ(oneBit.rgbBytes(), (std::vector<std::array<uint8_t, 3>> { { 255, 0, 255 } }));
    // Each channel uses its own depth: 18 at 8 bits stays 18, 15 at 4 bits is the maximum and
    // gives 255, and 2 at 2 bits is 10, repeated to 10101010 = 170.
    const PixmoorPalette mixed { "", { 8, 4, 2 }, { { 18, 15, 2 } }, {}, std::nullopt };
    EXPECT_EQ(mixed.rgbBytes(), (std::vector<std::array<uint8_t, 3>> { { 18, 255, 170 } }));
}

TEST(PixmoorPalette, FittingNarrowsButNeverWidens)
{
    const PixmoorPalette eight { "Eight", Bits::rgb888(), { { 255, 128, 127 }, { 0, 36, 37 } },
        { { "priority", { 1 } } }, "x" };
    const PixmoorPalette fitted = eight.fitted(Bits::rgb333());
    EXPECT_EQ(fitted.name, "Eight");
    EXPECT_EQ(fitted.bits, Bits::rgb333());
    // 36 and 37 lie on either side of 255 / 7, about 36.43, and both round to 1.
    EXPECT_EQ(fitted.colours, (std::vector<Colour> { { 7, 4, 3 }, { 0, 1, 1 } }));
    EXPECT_EQ(fitted.flags, eight.flags);
    EXPECT_EQ(fitted.target, eight.target);

    const PixmoorPalette three = sample();
    // Fitting to a greater depth leaves the palette unchanged, including its bits, which stay at 3
    // per channel.
    EXPECT_EQ(three.fitted(Bits::rgb888()), three);

    const PixmoorPalette mixed { "", { 8, 2, 1 }, { { 255, 3, 1 } }, {}, std::nullopt };
    const PixmoorPalette mixedFitted = mixed.fitted(Bits::rgb333());
    // The smaller of the two depths is taken channel by channel. Red drops from 8 to 3 bits, so
    // 255 becomes 7; green and blue keep their depths and levels.
    EXPECT_EQ(mixedFitted.bits, (Bits { 3, 2, 1 }));
    EXPECT_EQ(mixedFitted.colours, (std::vector<Colour> { { 7, 3, 1 } }));
}

TEST(PixmoorPalette, NextColoursHoldLevelsToThreeBits)
{
    // A palette built directly can hold levels its depth does not allow, since the checks happen
    // on reading and writing. Here 9 is held to 7 and -1 to 0.
    const PixmoorPalette palette { "", Bits::rgb333(), { { 7, 3, 0 }, { 9, -1, 5 } }, {}, std::nullopt };
    EXPECT_EQ(PixmoorPalette::nextColours(palette), (std::vector<NextColour> { { 7, 3, 0 }, { 7, 0, 5 } }));
}

TEST(PixmoorPalette, EqualityComparesEveryField)
{
    const PixmoorPalette a = sample();
    PixmoorPalette b = a;
    EXPECT_EQ(a, b);
    b.target.reset();
    EXPECT_NE(a, b);
    b = a;
    b.flags["priority"] = { 0, 2 }; // stored order counts
    EXPECT_NE(a, b);
    b = a;
    b.bits.blue = 4;
    EXPECT_NE(a, b);
    EXPECT_EQ(std::hash<Colour>()({ 1, 2, 3 }), std::hash<Colour>()({ 1, 2, 3 }));
    // The same three levels in another order must hash differently here, so a hash that merely
    // adds the channels would fail.
    EXPECT_NE(std::hash<Colour>()({ 1, 2, 3 }), std::hash<Colour>()({ 3, 2, 1 }));
}
