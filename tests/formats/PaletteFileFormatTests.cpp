/*
 * Reads hand-built bytes and text as palettes, compares written palettes byte for byte, and sends
 * palettes through write and read again. Results come back as an expected value, so tests check
 * either the palette or the exact error, which is of one of two sorts: a fault in the file's form
 * or a fault in the palette itself. The helpers at the top build inputs and wrap both sorts into
 * the common error type. Parameterized suites hold the colour table lengths, the text failures and
 * the round trips, while single tests pin each format's layout, scaling and order of checks. The
 * tests share no changing state, so they can run in any order.
 */
#include "formats/palettes/PaletteFileFormat.hpp"

#include "formats/PalettePrinting.hpp"
#include "formats/FormatsTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

using namespace pixmoor;
using FormatError = PaletteFormatError;
using Bits = PixmoorPalette::Bits;
using Colour = PixmoorPalette::Colour;

namespace {

using pixmoor::support::bytesOf;

std::string textOf(const std::vector<uint8_t>& bytes)
{
    return { bytes.begin(), bytes.end() };
}

// Passes "Fallback" as the name for the palette, so a test can tell a name taken from the text
// from one the caller supplied.
std::expected<PixmoorPalette, PaletteFileError> readText(PaletteFileFormat format, std::string_view text)
{
    return format.read(bytesOf(text), "Fallback");
}

// Wraps an error about the file's form in the type that read and write return, so that it can be
// compared directly with their error().
PaletteFileError formatError(FormatError error)
{
    return PaletteFileError(std::move(error));
}

// The same wrapping for the palette's own errors, such as a colour count outside 1 to 256, which
// are kept apart from errors of the file's form.
PaletteFileError readingError(PaletteReadingError error)
{
    return PaletteFileError(std::move(error));
}

// A colour ramp of the given count at the given depth, every channel different.
PixmoorPalette ramp(int64_t count, Bits bits, std::string name = "Ramp")
{
    PixmoorPalette palette { std::move(name), bits, {}, {}, std::nullopt };
    // Each level wraps at two to the power of its channel's bits, so the ramp is valid at any
    // depth given. At 3 bits colour 1 is (1, 3, 0), since 1 * 7 + 1 = 8 wraps to 0.
    for (int64_t i = 0; i < count; ++i)
        palette.colours.push_back({ i % (int64_t(1) << bits.red), (i * 3) % (int64_t(1) << bits.green),
            (i * 7 + 1) % (int64_t(1) << bits.blue) });
    return palette;
}

// Builds a colour table whose byte at offset i is i modulo 256. The length must be at least 768,
// because the fill below writes that many bytes whatever the length is. The count is used only for
// a length of 772.
std::vector<uint8_t> actFile(size_t length, uint16_t count)
{
    std::vector<uint8_t> bytes(length, 0);
    for (size_t i = 0; i < 768; ++i)
        bytes[i] = uint8_t(i);
    if (length == 772) {
        // The count goes in high byte first: 0x0010 is stored as 00 10. The last two bytes stay
        // zero.
        bytes[768] = uint8_t(count >> 8);
        bytes[769] = uint8_t(count);
    }
    return bytes;
}

} // namespace

namespace pixmoor {
// GoogleTest finds PrintTo through the namespace of the argument, so this overload sits in pixmoor
// and not in the unnamed namespace above. A failed comparison then shows the error's text.
void PrintTo(const PaletteFileError& error, std::ostream* os)
{
    *os << description(error);
}
} // namespace pixmoor

TEST(PaletteFileFormat, CasesTitlesAndExtensions)
{
    const std::vector<std::pair<std::string, std::string>> expected {
        { "ppal", "Pixmoor palette (.ppal)" },
        { "nxp", "Next palette (.nxp)" },
        { "act", "Photoshop colour table (.act)" },
        { "gpl", "GIMP palette (.gpl)" },
        { "pal", "JASC palette (.pal)" },
        { "upl", "ULA+ registers (.upl)" },
    };
    std::vector<std::pair<std::string, std::string>> actual;
    // Both lists are vectors, so the comparison after the loop fixes the order of allCases() as
    // well as its contents. A new format has to be added to the expected list at the same
    // position.
    for (PaletteFileFormat format : PaletteFileFormat::allCases()) {
        actual.emplace_back(format.rawValue(), format.title());
        EXPECT_EQ(PaletteFileFormat::fromRawValue(format.rawValue()), format);
    }
    EXPECT_EQ(actual, expected);

    // Extensions match in any letter case but without a leading dot, while raw values must match
    // exactly: "GPL" is accepted as an extension and refused as a raw value.
    EXPECT_EQ(PaletteFileFormat::fromFileExtension("GPL"), PaletteFileFormat::gpl);
    EXPECT_EQ(PaletteFileFormat::fromFileExtension("Nxp"), PaletteFileFormat::nxp);
    EXPECT_FALSE(PaletteFileFormat::fromRawValue("GPL"));
    EXPECT_FALSE(PaletteFileFormat::fromFileExtension(".gpl"));
    EXPECT_FALSE(PaletteFileFormat::fromFileExtension("png"));
    EXPECT_FALSE(PaletteFileFormat::fromFileExtension(""));
    EXPECT_EQ(PaletteFileFormat::nextTarget, "next-rrrgggbb");
    EXPECT_EQ(PaletteFileFormat::ulaPlusTarget, "ulaplus-g3r3b2");
}

TEST(PaletteFormatError, Texts)
{
    EXPECT_EQ(
        FormatError::length(511).description(), "The file's length, 511 bytes, is not a length this format allows.");
    EXPECT_EQ(FormatError::line(4).description(), "Line 4 is not a colour.");
    EXPECT_EQ(FormatError::nxpReservedBits(3).description(), "Colour 3 sets reserved bits in its second byte.");
    EXPECT_EQ(FormatError::colourCount("16 or 256", 17).description(),
        "This format holds 16 or 256 colours; the palette has 17.");
    EXPECT_EQ(FormatError::header().description(), "The file does not start with this format's header.");
    EXPECT_EQ(description(formatError(FormatError::line(2))), "Line 2 is not a colour.");
    EXPECT_EQ(description(readingError(PaletteReadingError::colourCount(0))),
        "The palette has 0 colours; 1 to 256 are allowed.");
}

// ---- .nxp ------------------------------------------------------------------

TEST(NxpPalette, ReadsColoursPriorityAndTarget)
{
    // Two bytes a colour, so 32 bytes give 16 colours, and colour n starts at byte 2n.
    std::vector<uint8_t> bytes(32, 0);
    bytes[2] = 0b101'110'01; // colour 1: red 5, green 6, blue high bits 01
    bytes[3] = 0x81; // priority, blue low bit 1
    bytes[30] = 0xFF;
    // Colour 15 has all nine colour bits set and the priority bit clear, so it must read as full
    // white and stay out of the priority list.
    bytes[31] = 0x01;
    const auto palette = PaletteFileFormat(PaletteFileFormat::nxp).read(bytes, "Sprites");
    ASSERT_TRUE(palette) << description(palette.error());
    EXPECT_EQ(palette->name, "Sprites");
    EXPECT_EQ(palette->bits, Bits::rgb333());
    EXPECT_EQ(palette->target, "next-rrrgggbb");
    ASSERT_EQ(palette->colours.size(), 16u);
    EXPECT_EQ(palette->colours[0], (Colour { 0, 0, 0 }));
    // Blue is split over the two bytes: the high bits 01 and the low bit 1 join to 011, which is
    // 3.
    EXPECT_EQ(palette->colours[1], (Colour { 5, 6, 3 }));
    EXPECT_EQ(palette->colours[15], (Colour { 7, 7, 7 }));
    // The flag holds the indices of the colours whose priority bit is set, not one entry for each
    // colour; here that is colour 1 alone.
    EXPECT_EQ(palette->flags, (std::map<std::string, std::vector<int64_t>> { { "priority", { 1 } } }));

    // Without a priority bit the palette has no flags at all.
    std::vector<uint8_t> plainBytes(512, 0);
    // Only the first byte of each pair is filled. The second bytes stay zero, so no colour has
    // priority, and 512 bytes give the larger size of 256 colours.
    for (size_t j = 0; j < 256; ++j)
        plainBytes[2 * j] = uint8_t(j);
    const auto plain = PaletteFileFormat(PaletteFileFormat::nxp).read(plainBytes, "x");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->colours.size(), 256u);
    EXPECT_TRUE(plain->flags.empty());
}

TEST(NxpPalette, RefusesOtherLengthsAndReservedBits)
{
    const PaletteFileFormat nxp = PaletteFileFormat::nxp;
    EXPECT_EQ(nxp.read(std::vector<uint8_t>(511, 0), "x").error(), formatError(FormatError::length(511)));
    EXPECT_EQ(nxp.read(std::vector<uint8_t>(0, 0), "x").error(), formatError(FormatError::length(0)));
    // An even length is not enough: 34 bytes would be 17 whole colours, but only 16 or 256 are
    // allowed.
    EXPECT_EQ(nxp.read(std::vector<uint8_t>(34, 0), "x").error(), formatError(FormatError::length(34)));

    std::vector<uint8_t> bytes(512, 0);
    // Two colours, 3 and 9, each set a different reserved bit. The error must name the first of
    // them, counted from zero.
    bytes[2 * 3 + 1] = 0x02;
    bytes[2 * 9 + 1] = 0x40;
    EXPECT_EQ(nxp.read(bytes, "x").error(), formatError(FormatError::nxpReservedBits(3)));
}

TEST(NxpPalette, PriorityFlagAndTargetRoundTrip)
{
    PixmoorPalette palette = ramp(256, Bits::rgb333(), "Next");
    palette.flags["priority"] = { 0, 255 };
    const PaletteFileFormat nxp = PaletteFileFormat::nxp;
    const auto bytes = nxp.write(palette);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 512u);
    // The mask leaves out the low bit of blue, which shares this byte with the priority bit. Bytes
    // 1 and 511 are the second bytes of colours 0 and 255, the two ends of the list.
    EXPECT_EQ((*bytes)[1] & 0x80, 0x80);
    EXPECT_EQ((*bytes)[511] & 0x80, 0x80);
    const auto back = nxp.read(*bytes, "Next");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->flags.at("priority"), (std::vector<int64_t> { 0, 255 }));
    // The ramp was written without a target, yet the reader sets one. The palettes as a whole
    // would therefore differ, which is why the parts are compared one by one here.
    EXPECT_EQ(back->target, "next-rrrgggbb");
    EXPECT_EQ(back->colours, palette.colours);
}

TEST(NxpPalette, DeepChannelsAreNarrowedAndShallowOnesWidened)
{
    const PixmoorPalette deep { "Deep", Bits::rgb888(), std::vector<Colour>(16, Colour { 255, 128, 36 }), {}, {} };
    const auto deepBytes = PaletteFileFormat(PaletteFileFormat::nxp).write(deep);
    ASSERT_TRUE(deepBytes);
    // 255 → 7, 128 → 4, 36 → 1.
    EXPECT_EQ((*deepBytes)[0], uint8_t((7 << 5) | (4 << 2) | 0));
    // Blue level 1 is 001 in three bits: its two high bits, 00, end the first byte, and its low
    // bit is all that the second byte holds.
    EXPECT_EQ((*deepBytes)[1], 1);

    // One bit a channel: 1 is full brightness, not level 1 of 7.
    const PixmoorPalette shallow { "Shallow", { 1, 2, 1 }, std::vector<Colour>(16, Colour { 1, 2, 1 }), {}, {} };
    const auto back = PaletteFileFormat(PaletteFileFormat::nxp)
                          .read(*PaletteFileFormat(PaletteFileFormat::nxp).write(shallow), "Shallow");
    ASSERT_TRUE(back);
    // The levels are scaled to the new range: red and blue go from 1 of 1 to 7 of 7, and green
    // goes from 2 of 3 to 5 of 7, its bits 10 repeated as 101.
    EXPECT_EQ(back->colours[0], (Colour { 7, 5, 7 }));
}

// ---- .act ------------------------------------------------------------------

struct ActCase {
    size_t length;
    uint16_t count;
    // The number of colours the reader must give, which can differ from the stored count.
    size_t colours;
};

void PrintTo(const ActCase& c, std::ostream* os)
{
    *os << c.length << " bytes, count " << c.count;
}

class ActLength : public testing::TestWithParam<ActCase> { };

TEST_P(ActLength, GivesTheColourCount)
{
    const auto c = GetParam();
    const auto palette = PaletteFileFormat(PaletteFileFormat::act).read(actFile(c.length, c.count), "Table");
    ASSERT_TRUE(palette) << description(palette.error());
    EXPECT_EQ(palette->colours.size(), c.colours);
    EXPECT_EQ(palette->bits, Bits::rgb888());
    EXPECT_EQ(palette->name, "Table");
    EXPECT_FALSE(palette->target);
    EXPECT_EQ(palette->colours[0], (Colour { 0, 1, 2 }));
    // The table's bytes count up from 0, wrapping at 256.
    const auto byte = [](size_t offset) { return int64_t(offset % 256); };
    // Offset of the last colour's red byte. For 16 colours it is 45, giving (45, 46, 47); for 256
    // it is 765, which wraps to (253, 254, 255).
    const size_t last = 3 * (c.colours - 1);
    EXPECT_EQ(palette->colours.back(), (Colour { byte(last), byte(last + 1), byte(last + 2) }));
}

// A table of 768 bytes has no count and gives 256 colours. With a count, 1 to 256 is taken as it
// stands, while 0 and values above 256, such as 0x0101 and 0xFFFF, give the full 256. The case
// 0x0010 also fixes the byte order: read low byte first it would be 4096 and not 16.
INSTANTIATE_TEST_SUITE_P(Table, ActLength,
    testing::Values(ActCase { 768, 0, 256 }, ActCase { 772, 0x0010, 16 }, ActCase { 772, 0x0000, 256 },
        ActCase { 772, 0x0101, 256 }, ActCase { 772, 0x0100, 256 }, ActCase { 772, 0x00FF, 255 }, ActCase { 772, 1, 1 },
        ActCase { 772, 0xFFFF, 256 }));

TEST(ActPalette, RefusesOtherLengths)
{
    // Lengths just beside the two allowed ones, along with an empty file and a longer one. The
    // error carries the actual length.
    for (size_t length : { 0u, 767u, 769u, 771u, 773u, 1024u })
        EXPECT_EQ(PaletteFileFormat(PaletteFileFormat::act).read(std::vector<uint8_t>(length, 0), "x").error(),
            formatError(FormatError::length(int64_t(length))));
}

TEST(ActPalette, WritesPaddedTableWithCountAndNoTransparency)
{
    const auto bytes = PaletteFileFormat(PaletteFileFormat::act).write(ramp(17, Bits::rgb333()));
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 772u);
    // Colour 1 of the ramp is (1, 3, 0) at 3 bits: widened by bit replication.
    EXPECT_EQ((*bytes)[3], 0x24);
    EXPECT_EQ((*bytes)[4], 0x6D);
    EXPECT_EQ((*bytes)[5], 0x00);
    // 17 colours take 51 bytes. The rest of the 768-byte table must be zero, so that the count
    // always lies at the same offset.
    EXPECT_TRUE(std::all_of(bytes->begin() + 17 * 3, bytes->begin() + 768, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ((*bytes)[768], 0x00);
    EXPECT_EQ((*bytes)[769], 0x11);
    // 0xFFFF in the last two bytes stands for no transparent colour.
    EXPECT_EQ((*bytes)[770], 0xFF);
    EXPECT_EQ((*bytes)[771], 0xFF);

    const auto full = PaletteFileFormat(PaletteFileFormat::act).write(ramp(256, Bits::rgb888()));
    ASSERT_TRUE(full);
    // A full table carries its count too: 256 is 0x0100, so the high byte is 1 and the low byte 0.
    EXPECT_EQ((*full)[768], 0x01);
    EXPECT_EQ((*full)[769], 0x00);
}

// ---- .gpl ------------------------------------------------------------------

TEST(GplPalette, ReadsColoursNameCommentsAndColumns)
{
    // The text mixes what the reader must put up with: blank lines, indented comments, repeated
    // Columns lines, signs before numbers, and text or a further number after the third field. Of
    // two Name lines the last one wins, trimmed at both ends. "-0" is accepted as 0.
    const auto palette = readText(PaletteFileFormat::gpl,
        "GIMP Palette\n"
        "Name: First\n"
        "Columns: 4\n"
        "# a comment\n"
        "255   0   0\tRed\n"
        "\n"
        "  # indented comment\n"
        "  0 128 +64\n"
        "Columns: 8\n"
        "Name:   Second name  \n"
        "-0 1 2 3 4\n");
    ASSERT_TRUE(palette) << description(palette.error());
    EXPECT_EQ(palette->name, "Second name");
    EXPECT_EQ(palette->bits, Bits::rgb888());
    EXPECT_EQ(palette->colours, (std::vector<Colour> { { 255, 0, 0 }, { 0, 128, 64 }, { 0, 1, 2 } }));
    EXPECT_TRUE(palette->flags.empty());
    EXPECT_FALSE(palette->target);
}

TEST(GplPalette, EveryKindOfLineEndReadsTheSame)
{
    const std::string lf = "GIMP Palette\nName: Ends\n\n1 2 3\n4 5 6\n";
    const auto expected = readText(PaletteFileFormat::gpl, lf);
    ASSERT_TRUE(expected);
    // Besides the usual line ends these are the Unicode line separator, the next-line character
    // and the form feed. The doubled endings add blank lines, which must change nothing.
    for (std::string ending : { "\r\n", "\r", "\n\n", "\xE2\x80\xA8", "\xC2\x85", "\f", "\r\n\r\n" }) {
        std::string text;
        for (char c : lf)
            text += c == '\n' ? ending : std::string(1, c);
        const auto palette = readText(PaletteFileFormat::gpl, text);
        ASSERT_TRUE(palette) << testing::PrintToString(ending);
        EXPECT_EQ(*palette, *expected) << testing::PrintToString(ending);
    }
}

TEST(GplPalette, WithoutANameLineKeepsTheNamePassedIn)
{
    const auto palette = readText(PaletteFileFormat::gpl, "  GIMP Palette  \n1 2 3\n");
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->name, "Fallback");
}

TEST(GplPalette, UnicodeSpacesSeparateAndTrimAndBadBytesBecomeReplacements)
{
    // No-break space and ideographic space separate fields; a bad byte in the name is replaced.
    const auto palette = readText(PaletteFileFormat::gpl,
        "GIMP Palette\nName: A\xFF"
        "B\n\xE3\x80\x80"
        "1\xC2\xA0"
        "2\t3\n");
    ASSERT_TRUE(palette) << description(palette.error());
    EXPECT_EQ(palette->name,
        "A\xEF\xBF\xBD"
        "B");
    EXPECT_EQ(palette->colours, (std::vector<Colour> { { 1, 2, 3 } }));
}

// One text that must be refused, with its exact error. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct TextFailureCase {
    std::string name;
    PaletteFileFormat format;
    std::string text;
    PaletteFileError error;
};

// Prints the name alone, since the text of a case can run to hundreds of lines.
void PrintTo(const TextFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextPaletteFailure : public testing::TestWithParam<TextFailureCase> { };

TEST_P(TextPaletteFailure, ReportsTheFirstFailedCheck)
{
    const auto c = GetParam();
    const auto palette = readText(c.format, c.text);
    ASSERT_FALSE(palette);
    EXPECT_EQ(palette.error(), c.error) << description(palette.error());
}

// A header and the given number of identical colour lines. Repeated colours count separately, so
// 300 lines make 300 colours.
std::string gplLines(int count)
{
    std::string text = "GIMP Palette\n";
    for (int i = 0; i < count; ++i)
        text += "1 2 3\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextPaletteFailure,
    testing::Values(TextFailureCase { "gplEmpty", PaletteFileFormat::gpl, "", formatError(FormatError::header()) },
        TextFailureCase { "gplBlankLinesOnly", PaletteFileFormat::gpl, "\n\r\n\n", formatError(FormatError::header()) },
        TextFailureCase {
            "gplWrongHeader", PaletteFileFormat::gpl, "GIMP palette\n1 2 3\n", formatError(FormatError::header()) },
        TextFailureCase { "gplNumberAbove255", PaletteFileFormat::gpl, "GIMP Palette\n# c\n\n1 2 3\n12 300 4\n",
            formatError(FormatError::line(4)) },
        TextFailureCase { "gplSecondFieldNotANumber", PaletteFileFormat::gpl, "GIMP Palette\n12 x 34 56\n",
            formatError(FormatError::line(2)) },
        TextFailureCase {
            "gplTwoNumbers", PaletteFileFormat::gpl, "GIMP Palette\n12 34\n", formatError(FormatError::line(2)) },
        TextFailureCase {
            "gplNegative", PaletteFileFormat::gpl, "GIMP Palette\n1 -2 3\n", formatError(FormatError::line(2)) },
        TextFailureCase { "gplBeyond64Bits", PaletteFileFormat::gpl, "GIMP Palette\n1 2 99999999999999999999\n",
            formatError(FormatError::line(2)) },
        TextFailureCase {
            "gplLoneSign", PaletteFileFormat::gpl, "GIMP Palette\n1 2 + 3\n", formatError(FormatError::line(2)) },
        TextFailureCase { "gplFullWidthDigits", PaletteFileFormat::gpl, "GIMP Palette\n1 2 \xEF\xBC\x93\n",
            formatError(FormatError::line(2)) },
        TextFailureCase { "gplNoColours", PaletteFileFormat::gpl, "GIMP Palette\nName: Empty\n# none\n",
            readingError(PaletteReadingError::colourCount(0)) },
        TextFailureCase { "gpl300Colours", PaletteFileFormat::gpl, gplLines(300),
            readingError(PaletteReadingError::colourCount(300)) },
        TextFailureCase { "palEmpty", PaletteFileFormat::pal, "", formatError(FormatError::header()) },
        TextFailureCase {
            "palTwoLines", PaletteFileFormat::pal, "JASC-PAL\r\n0100\r\n", formatError(FormatError::header()) },
        TextFailureCase { "palWrongVersion", PaletteFileFormat::pal, "JASC-PAL\r\n0200\r\n1\r\n1 2 3\r\n",
            formatError(FormatError::header()) },
        TextFailureCase { "palCountBeyondLines", PaletteFileFormat::pal, "JASC-PAL\r\n0100\r\n4\r\n1 2 3\r\n4 5 6\r\n",
            formatError(FormatError::line(3)) },
        TextFailureCase { "palNegativeCount", PaletteFileFormat::pal, "JASC-PAL\r\n0100\r\n-1\r\n1 2 3\r\n",
            formatError(FormatError::line(3)) },
        TextFailureCase { "palHugeCount", PaletteFileFormat::pal,
            "JASC-PAL\r\n0100\r\n9223372036854775807\r\n1 2 3\r\n", formatError(FormatError::line(3)) },
        TextFailureCase { "palCountNotANumber", PaletteFileFormat::pal, "JASC-PAL\r\n0100\r\nmany\r\n1 2 3\r\n",
            formatError(FormatError::line(3)) },
        TextFailureCase { "palBadColourLine", PaletteFileFormat::pal, "JASC-PAL\n0100\n2\n1 2 3\n1 2\n",
            formatError(FormatError::line(5)) },
        TextFailureCase { "palCountZero", PaletteFileFormat::pal, "JASC-PAL\n0100\n0\n",
            readingError(PaletteReadingError::colourCount(0)) }),
    [](const auto& info) { return info.param.name; });

TEST(TextPalettes, OversizedFilesAreRefusedByLength)
{
    std::string text = "GIMP Palette\n";
    // One byte over the limit. The length must be checked before the content, since otherwise the
    // .gpl text would be refused for having no colours and the .pal text for its header.
    text.resize(PaletteFileFormat::maxTextFileSize + 1, '#');
    EXPECT_EQ(readText(PaletteFileFormat::gpl, text).error(), formatError(FormatError::length(int64_t(text.size()))));
    EXPECT_EQ(readText(PaletteFileFormat::pal, text).error(), formatError(FormatError::length(int64_t(text.size()))));
}

TEST(GplPalette, WritesTheHeaderAndAlignedColourLines)
{
    const PixmoorPalette palette { "Warm", Bits::rgb888(), { { 255, 0, 7 }, { 12, 34, 56 } }, {}, {} };
    const auto bytes = PaletteFileFormat(PaletteFileFormat::gpl).write(palette);
    ASSERT_TRUE(bytes);
    // Numbers are padded on the left to three characters and followed by a tab and an index from
    // zero. Columns is 16 even for a palette of two colours.
    EXPECT_EQ(textOf(*bytes),
        "GIMP Palette\nName: Warm\nColumns: 16\n#\n"
        "255   0   7\tIndex 0\n"
        " 12  34  56\tIndex 1\n");
}

TEST(GplPalette, LineBreaksInTheNameAreWrittenAsSpaces)
{
    const PixmoorPalette palette { "Two\nlines\r\nname", Bits::rgb333(), { { 7, 0, 0 } }, {}, {} };
    const auto bytes = PaletteFileFormat(PaletteFileFormat::gpl).write(palette);
    ASSERT_TRUE(bytes);
    const auto back = PaletteFileFormat(PaletteFileFormat::gpl).read(*bytes, "x");
    ASSERT_TRUE(back) << description(back.error());
    // Each line break character becomes a space of its own, so "\r\n" leaves two. A break written
    // as it is would put the rest of the name on a line that the reader takes for a colour and
    // refuses.
    EXPECT_EQ(back->name, "Two lines  name");
    EXPECT_EQ(back->colours, (std::vector<Colour> { { 255, 0, 0 } }));
}

// ---- .pal ------------------------------------------------------------------

TEST(PalPalette, ReadsTheCountedLinesOnly)
{
    // The count may have spaces and a plus sign around it, and the blank line after it is skipped.
    // Reading stops after two colours, so the last line is never parsed and causes no error. The
    // format has no name, hence the fallback.
    const auto palette = readText(
        PaletteFileFormat::pal, "  JASC-PAL \r\n0100\r\n +2 \r\n\r\n1 2 3\r\n4\t5 6 extra\r\nnot a colour\r\n");
    ASSERT_TRUE(palette) << description(palette.error());
    EXPECT_EQ(palette->name, "Fallback");
    EXPECT_EQ(palette->bits, Bits::rgb888());
    EXPECT_EQ(palette->colours, (std::vector<Colour> { { 1, 2, 3 }, { 4, 5, 6 } }));
}

TEST(PalPalette, WritesCRLFText)
{
    const PixmoorPalette palette { "Ignored", Bits::rgb333(), { { 7, 0, 5 }, { 0, 1, 0 } }, {}, {} };
    const auto bytes = PaletteFileFormat(PaletteFileFormat::pal).write(palette);
    ASSERT_TRUE(bytes);
    // The name is not written. Levels are widened to eight bits by repeating their bits: 5 is 101,
    // giving 10110110, or 182, and 1 gives 36.
    EXPECT_EQ(textOf(*bytes), "JASC-PAL\r\n0100\r\n2\r\n255 0 182\r\n0 36 0\r\n");
}

// ---- .upl ------------------------------------------------------------------

TEST(UplPalette, ReadsG3R3B2WithBlueWidened)
{
    std::vector<uint8_t> bytes(64, 0);
    bytes[0] = 0xFF;
    bytes[1] = 0x01;
    bytes[2] = 0x02;
    bytes[3] = 0x03;
    // Green comes first in the byte, then red, then two bits of blue: green 2, red 5, blue 0. The
    // expected colour is listed as red, green, blue, so it reads (5, 2, 0).
    bytes[4] = 0b010'101'00;
    const auto palette = PaletteFileFormat(PaletteFileFormat::upl).read(bytes, "ULA+");
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->name, "ULA+");
    EXPECT_EQ(palette->bits, Bits::rgb333());
    EXPECT_EQ(palette->target, "ulaplus-g3r3b2");
    EXPECT_TRUE(palette->flags.empty());
    EXPECT_EQ(palette->colours[0], (Colour { 7, 7, 7 }));
    // The two bits of blue become the high bits of three, and the low bit is set if either of them
    // is: 01 gives 3, 10 gives 5 and 11 gives 7.
    EXPECT_EQ(palette->colours[1], (Colour { 0, 0, 3 }));
    EXPECT_EQ(palette->colours[2], (Colour { 0, 0, 5 }));
    EXPECT_EQ(palette->colours[3], (Colour { 0, 0, 7 }));
    EXPECT_EQ(palette->colours[4], (Colour { 5, 2, 0 }));

    // Written back, every byte comes out as it went in.
    std::vector<uint8_t> all(64);
    // The six high bits run through all 64 pairs of green and red, and k / 16 puts each blue value
    // from 0 to 3 in the low bits for 16 entries. The last byte is 252 + 3 = 255.
    for (size_t k = 0; k < 64; ++k)
        all[k] = uint8_t(k * 4 + k / 16);
    const auto read = PaletteFileFormat(PaletteFileFormat::upl).read(all, "x");
    ASSERT_TRUE(read);
    EXPECT_EQ(PaletteFileFormat(PaletteFileFormat::upl).write(*read), all);

    EXPECT_EQ(PaletteFileFormat(PaletteFileFormat::upl).read(std::vector<uint8_t>(63, 0), "x").error(),
        formatError(FormatError::length(63)));
}

// ---- writing limits and round trips ----------------------------------------

TEST(PaletteFileFormat, WritingChecksOnlyTheCountsAFormatHolds)
{
    // 17 colours make a valid palette, so the refusal comes from the format's own sizes and names
    // the counts it can hold.
    const PixmoorPalette seventeen = ramp(17, Bits::rgb333());
    EXPECT_EQ(PaletteFileFormat(PaletteFileFormat::nxp).write(seventeen).error(),
        formatError(FormatError::colourCount("16 or 256", 17)));
    EXPECT_EQ(PaletteFileFormat(PaletteFileFormat::upl).write(seventeen).error(),
        formatError(FormatError::colourCount("64", 17)));
    // More than 256 colours is no valid palette: the palette's own error comes first.
    EXPECT_EQ(PaletteFileFormat(PaletteFileFormat::act).write(ramp(257, Bits::rgb888())).error(),
        readingError(PaletteReadingError::colourCount(257)));

    const PixmoorPalette full = ramp(256, Bits::rgb888());
    const auto gpl = PaletteFileFormat(PaletteFileFormat::gpl).write(full);
    ASSERT_TRUE(gpl);
    // Four lines come before the colours: the header, the name, the columns and a lone "#".
    EXPECT_EQ(std::count(gpl->begin(), gpl->end(), '\n'), 4 + 256);
    const auto pal = PaletteFileFormat(PaletteFileFormat::pal).write(full);
    ASSERT_TRUE(pal);
    EXPECT_TRUE(textOf(*pal).starts_with("JASC-PAL\r\n0100\r\n256\r\n"));
}

// Every format writes only what its reader takes back: an invalid palette is
// refused with the palette's own error before any level is widened.
TEST(PaletteFileFormat, WritersRefuseInvalidPalettesWithThePalettesOwnError)
{
    PixmoorPalette zeroBits = ramp(16, Bits::rgb333());
    // The fault is put in after the ramp is built, because ramp() needs usable depths. The colours
    // keep levels that no longer fit, yet the error must be about the bits and not about a level.
    zeroBits.bits.red = 0;
    PixmoorPalette levelTooHigh = ramp(16, Bits::rgb333());
    // Three bits hold levels 0 to 7, so 9 is out of range. The error names the colour's index, 3.
    levelTooHigh.colours[3].green = 9;
    PixmoorPalette empty = ramp(16, Bits::rgb333());
    empty.colours.clear();
    const PixmoorPalette many = ramp(300, Bits::rgb888());

    // The 16-colour palettes also have the wrong size for .upl, which holds 64. Expecting the
    // palette's own error from every format shows that the palette is checked before the format's
    // count.
    for (const auto format : PaletteFileFormat::allCases()) {
        SCOPED_TRACE(std::string(format.rawValue()));
        EXPECT_EQ(format.write(zeroBits).error(), readingError(PaletteReadingError::invalidBits()));
        EXPECT_EQ(format.write(levelTooHigh).error(), readingError(PaletteReadingError::componentOutOfRange(3)));
        EXPECT_EQ(format.write(empty).error(), readingError(PaletteReadingError::colourCount(0)));
        EXPECT_EQ(format.write(many).error(), readingError(PaletteReadingError::colourCount(300)));
    }
}

// The palette must be one the format can hold without loss, because what is read back is compared
// as a whole: name, depth, colours, flags and target.
struct RoundTripCase {
    PaletteFileFormat format;
    PixmoorPalette palette;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.format.rawValue();
}

class PaletteRoundTrip : public testing::TestWithParam<RoundTripCase> { };

TEST_P(PaletteRoundTrip, ReadsBackWhatItWrites)
{
    const auto c = GetParam();
    const auto bytes = c.format.write(c.palette);
    ASSERT_TRUE(bytes) << description(bytes.error());
    // The palette's own name is passed in, so formats that store no name still give back an equal
    // palette.
    const auto back = c.format.read(*bytes, c.palette.name);
    ASSERT_TRUE(back) << description(back.error());
    EXPECT_EQ(*back, c.palette);
    // And the file written from what was read is the same file.
    EXPECT_EQ(c.format.write(*back), *bytes);
}

// Works on its own copy. The .nxp and .upl readers set a target, so a palette meant to come back
// equal from them must carry the same one.
PixmoorPalette withTarget(PixmoorPalette palette, std::string_view target)
{
    palette.target = std::string(target);
    return palette;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, PaletteRoundTrip,
    testing::Values(
        RoundTripCase { PaletteFileFormat::ppal,
            { "Mixed", { 2, 5, 8 }, { { 3, 31, 255 }, { 0, 0, 0 } }, { { "priority", { 1 } } }, "anything" } },
        RoundTripCase { PaletteFileFormat::nxp,
            [] {
                auto p = withTarget(ramp(16, Bits::rgb333(), "Sixteen"), PaletteFileFormat::nextTarget);
                // The file keeps priority as one bit a colour and so loses the order of this list.
                // The indices must be in rising order to compare equal after reading.
                p.flags["priority"] = { 2, 3, 15 };
                return p;
            }() },
        RoundTripCase { PaletteFileFormat::nxp, withTarget(ramp(256, Bits::rgb333()), PaletteFileFormat::nextTarget) },
        RoundTripCase { PaletteFileFormat::act, ramp(256, Bits::rgb888()) },
        RoundTripCase { PaletteFileFormat::act, ramp(1, Bits::rgb888()) },
        RoundTripCase { PaletteFileFormat::act, ramp(200, Bits::rgb888()) },
        RoundTripCase { PaletteFileFormat::gpl, ramp(256, Bits::rgb888(), "Named \xC3\xA9t\xC3\xA9") },
        RoundTripCase { PaletteFileFormat::gpl, ramp(3, Bits::rgb888(), "") },
        RoundTripCase { PaletteFileFormat::pal, ramp(256, Bits::rgb888()) },
        RoundTripCase { PaletteFileFormat::pal, ramp(1, Bits::rgb888()) },
        RoundTripCase { PaletteFileFormat::upl, [] {
                           // Blue has four levels in G3R3B2.
                           auto p = withTarget(ramp(64, Bits::rgb333()), PaletteFileFormat::ulaPlusTarget);
                           // Replaces the ramp's blue with the four levels the reader can give.
                           // Levels 1, 2, 4 and 6 would come back changed.
                           for (size_t k = 0; k < 64; ++k)
                               p.colours[k].blue = std::array<int64_t, 4> { 0, 3, 5, 7 }[k % 4];
                           return p;
                       }() }));

TEST(PaletteFileFormat, PpalReadsItsOwnNameAndReportsItsOwnErrors)
{
    const PixmoorPalette palette { "Own", Bits::rgb333(), { { 1, 2, 3 } }, {}, {} };
    const auto bytes = palette.written();
    ASSERT_TRUE(bytes);
    const auto back = PaletteFileFormat(PaletteFileFormat::ppal).read(*bytes, "Other");
    ASSERT_TRUE(back);
    // The name stored in the file wins over the one passed in, unlike in the formats that have no
    // name of their own.
    EXPECT_EQ(back->name, "Own");
    // "{}" is refused with a palette reading error, not with an error of the file's form.
    EXPECT_EQ(PaletteFileFormat(PaletteFileFormat::ppal).read(bytesOf("{}"), "x").error(),
        readingError(PaletteReadingError::notAPalette()));
}
