// What the manifest's reader passes over (values and members under keys no
// decoder reads) is checked as the JSON parser checks it: the text is refused
// exactly when the parser refuses it, whatever the value, wherever it stands
// and however the text arrives in pieces; and it costs the budget what it
// would cost held.
#include "formats/project/ProjectJson.hpp"
#include "formats/streams/ByteStream.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

// Bytes handed out at most `piece` at a time, as an entry inflating may.
class PieceStream final : public ByteStream {
public:
    PieceStream(std::string_view text, size_t piece)
        : m_text(text)
        , m_piece(piece)
    {
    }

    size_t read(std::span<uint8_t> out) override
    {
        const size_t count = std::min({ out.size(), m_piece, m_text.size() - m_at });
        std::memcpy(out.data(), m_text.data() + m_at, count);
        m_at += count;
        return count;
    }

private:
    std::string_view m_text;
    size_t m_piece;
    size_t m_at = 0;
};

projectJson::Read readManifest(std::string_view text, size_t piece, const projectJson::Bounds& bounds = {})
{
    PieceStream in(text, piece);
    return projectJson::read(in, projectJson::Shape::manifest, bounds, projectJson::Keep::nothing);
}

const std::string parts = R"("parts": [{"file": "p", "name": "P"}])";

// Where a value `V` stands passed over: under an unknown key, in a list and
// in an object under one, under unknown keys one after another in the root,
// and under an unknown key of a part.
std::vector<std::string> placesOf(const std::string& value)
{
    const std::string& v = value;
    return {
        R"({"format": 1, "later": )" + v + ", " + parts + "}",
        R"({"format": 1, "later": [0, )" + v + ", " + v + "], " + parts + "}",
        R"({"format": 1, "later": {"a": )" + v + R"(, "b": )" + v + "}, " + parts + "}",
        R"({"x": )" + v + R"(, "y" : )" + v + R"(,"z":)" + v + R"(, "format": 1, )" + parts + "}",
        R"({"format": 1, "parts": [{"file": "p", "later": )" + v + R"(, "name": "P", "more": [)" + v + "]}]}",
    };
}

// Halfway between the largest double and the next power of two: what rounds
// to infinity from there up (ties go to the even power of two).
const std::string halfway = "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017"
                            "977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273"
                            "854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704"
                            "342711559699508093042880177904174497792";

std::string repeated(size_t count, char c)
{
    return std::string(count, c);
}

// Numbers longer than any the parser is let to hold, which it never holds
// here: passed over however long, and refused where the parser refuses them
// (past the largest double, or off the grammar).
const std::vector<std::string> longNumbers = {
    "1" + repeated(64, '0'),
    "-1" + repeated(64, '0') + ".5e-3",
    "1" + repeated(308, '0'),
    "1" + repeated(309, '0'),
    "-1" + repeated(309, '0'),
    halfway,
    halfway.substr(0, halfway.size() - 1) + "1",
    halfway.substr(0, halfway.size() - 1) + "1." + repeated(500, '9'),
    halfway + "." + repeated(500, '0') + "1",
    halfway + ".0",
    "0." + halfway + "e309",
    "-0." + halfway + "E+309",
    "17976931348623158079e288",
    "17976931348623158080e288",
    "0." + repeated(1000, '0') + "1",
    "0." + repeated(300, '0') + "1e610",
    "0." + repeated(300, '0') + "1e609",
    "1" + repeated(400, '0') + "e-100",
    "1e" + repeated(70, '0') + "5",
    "1e" + repeated(100, '9'),
    "1e-" + repeated(100, '9'),
    "-0e" + repeated(100, '9'),
    "0.0e" + repeated(100, '9'),
    repeated(400, '1'),
    "-" + repeated(400, '1') + "e-91",
    "1" + repeated(64, '0') + ".",
    "0" + repeated(64, '0'),
    "1" + repeated(100, '0') + "e",
    "1" + repeated(100, '0') + "e+",
    "1" + repeated(100, '0') + "-",
    "-" + repeated(100, '0'),
    "1." + repeated(100, '0') + ".1",
    "[" + repeated(100, '1') + ", 2" + repeated(200, '0') + "]",
    R"({"a": )" + repeated(80, '7') + "}",
    // Past the significant digits kept, where runs go eight at a time.
    "1" + repeated(2000, '0') + "e-1800",
    "1" + repeated(2000, '0') + "e-1690",
    "-1" + repeated(2000, '0') + "e-1692",
    "0.1" + repeated(2000, '0') + "9e309",
    "1" + repeated(1000, '0') + "7" + repeated(1000, '0') + "e-1699",
    "1" + repeated(2000, '0') + "/",
    "1" + repeated(2000, '0') + ".",
    "1." + repeated(2000, '3') + "e",
    "0." + repeated(2000, '0') + "1e2309",
};

const char* const shortValues[] = {
    // Numbers, as the grammar has them and not.
    "0",
    "-0",
    "7",
    "-12",
    "1.5",
    "-1.5e3",
    "1E+2",
    "1e-2",
    "0.0",
    "1e99",
    "1e100",
    "1e308",
    "1e400",
    "-1e400",
    "123456789012345678901234567890",
    "01",
    "-",
    "-01",
    "1.",
    ".5",
    "1e",
    "1e+",
    "+1",
    "1.2.3",
    "0x1",
    "1-",
    "2e3e4",
    "1ee5",
    "00",
    // Strings: escapes, surrogates, UTF-8 at its bounds, control characters.
    R"("")",
    R"("a")",
    R"("\n")",
    R"("\"")",
    R"("\\")",
    R"("\/")",
    R"("\b\f\n\r\t")",
    R"("\u0041")",
    R"("\uD83D\uDE00")",
    "\"\xC3\xA9\"",
    "\"\xE2\x82\xAC\"",
    "\"\xF0\x9F\x98\x80\"",
    "\"\x7F\"",
    R"("\x")",
    R"("\u12")",
    R"("\u12G4")",
    R"("\uD83D")",
    R"("\uDE00")",
    R"("\uD83Dx")",
    R"("\uD83D\u0041")",
    "\"\t\"",
    "\"\xC0\x80\"",
    "\"\xC2\x80\"",
    "\"\xED\xA0\x80\"",
    "\"\xED\x9F\xBF\"",
    "\"\xF5\x80\x80\x80\"",
    "\"\xE0\x80\x80\"",
    "\"\xE0\xA0\x80\"",
    "\"\xF0\x80\x80\x80\"",
    "\"\xF0\x90\x80\x80\"",
    "\"\xF4\x90\x80\x80\"",
    "\"\xC3\"",
    "\"\xC3\x28\"",
    "\"a",
    "\"\x80\"",
    // Literals.
    "true",
    "false",
    "null",
    "tru",
    "nul",
    "falsey",
    "nulll",
    // Lists and records, empty, nested, spaced, and broken.
    "[]",
    "{}",
    "[ ]",
    "{ }",
    "[1,2]",
    "[[],[[]]]",
    R"({"a":1})",
    R"({"a":{"b":[1,"x",null,-2.5e-3]}})",
    "[ 1 , 2 ]",
    R"({ "a" : [ ] , "b" : { } })",
    "[1,]",
    "[,1]",
    R"({"a"})",
    R"({"a":})",
    R"({"a" 1})",
    "{1:2}",
    "[1 2]",
    R"({"a":1,})",
    R"([{"a":[{"b":{}}]}])",
    R"({"":""})",
    "[[[[[[[[[[0]]]]]]]]]]",
    "[[[[[[[[[[0]]]]]]]]]",
    R"(["\uD83D\uDE00", "\u00e9", 1e5, true])",
    "[01]",
    "[1.]",
    R"({"a":tru})",
};

} // namespace

TEST(PassedOverJson, IsRefusedExactlyWhereTheParserRefusesIt)
{
    std::vector<std::string> values(std::begin(shortValues), std::end(shortValues));
    values.insert(values.end(), longNumbers.begin(), longNumbers.end());
    for (const std::string& value : values)
        for (const std::string& text : placesOf(value)) {
            const bool parses = nlohmann::json::accept(text);
            for (const size_t piece : { size_t(1), size_t(2), size_t(3), size_t(7), size_t(64 * 1024) }) {
                const auto read = readManifest(text, piece);
                EXPECT_EQ(read.verdict == projectJson::Verdict::fits, parses)
                    << "value " << value << " in " << text << ", " << piece << " bytes at a time";
            }
        }
}

TEST(PassedOverJson, CostsWhatItWouldCostHeld)
{
    // What is passed over costs the same whether it arrives in one go or a
    // byte at a time: each value and key what it would cost held.
    const std::string list = R"(["a", "b", "c", "d"])";
    const std::string dropped = R"({"format": 1, "later": )" + list + ", " + parts + "}";
    const std::string plain = R"({"format": 1, )" + parts + "}";
    const uint64_t base = readManifest(plain, 1 << 16).spent;
    const uint64_t whole = readManifest(dropped, 1 << 16).spent;
    EXPECT_EQ(readManifest(dropped, 1).spent, whole);
    // A key and a list of four strings.
    EXPECT_GT(whole, base + 5 * 16);

    // Past the budget, the text is refused for it.
    projectJson::Bounds bounds;
    bounds.budget = whole - 1;
    for (const size_t piece : { size_t(1), size_t(1 << 16) })
        EXPECT_EQ(readManifest(dropped, piece, bounds).verdict, projectJson::Verdict::overBudget) << piece;
    bounds.budget = whole;
    EXPECT_EQ(readManifest(dropped, 1, bounds).verdict, projectJson::Verdict::fits);
}

TEST(PassedOverJson, KeysAreCutAndCheckedWhereverTheyArrive)
{
    // A key no decoder reads, in the root and in a part, is read up to its
    // first 128 bytes and the rest checked and passed over, never held: plain,
    // with a character, an escape or a fault on either side of that cut,
    // however the text arrives, and however much longer than a string may be.
    projectJson::Bounds bounds;
    bounds.text = 256;
    std::vector<std::string> keys;
    for (const size_t length : { 1, 15, 16, 17, 24, 127, 128, 129, 136, 5000 })
        for (const std::string_view tail : { "", "\xC3\xA9", "\\n", "\\u00e9", "\\uD83D\\uDE00", "\xE2\x82", "\x01",
                 "\xED\xA0\x80", "\\x", "\xF0\x9F\x98\x80" })
            keys.push_back(std::string(length, 'k') + std::string(tail) + "k");
    for (const std::string& key : keys) {
        const std::string member = "\"" + key + "\": 1";
        for (const std::string& text : { R"({"format": 1, )" + member + ", " + parts + "}",
                 R"({"format": 1, "parts": [{"file": "p", )" + member + R"(, "name": "P"}]})" }) {
            const bool parses = nlohmann::json::accept(text);
            const uint64_t spent = readManifest(text, 1, bounds).spent;
            for (const size_t piece : { size_t(1), size_t(7), size_t(64 * 1024) }) {
                const auto read = readManifest(text, piece, bounds);
                EXPECT_EQ(read.verdict == projectJson::Verdict::fits, parses)
                    << text << ", " << piece << " bytes at a time";
                EXPECT_EQ(read.spent, spent) << text << ", " << piece << " bytes at a time";
            }
        }
    }
}

TEST(PassedOverJson, AStringIsBoundedToTheByteWhereverItArrives)
{
    // A part's name of the longest text the bounds let a string have opens,
    // one byte more is refused for its length: plain, or with an escape or
    // UTF-8 last (each counted in bytes as the text spells it).
    projectJson::Bounds bounds;
    bounds.text = 40;
    for (const std::string_view last : { "n", "\\n", "\xC3\xA9", "\\u00e9" })
        for (const size_t extra : { 0, 1 }) {
            const std::string name = std::string(bounds.text - last.size() + extra, 'n') + std::string(last);
            const std::string text = R"({"format": 1, "parts": [{"file": "p", "name": ")" + name + R"("}]})";
            for (const size_t piece : { size_t(1), size_t(7), size_t(64 * 1024) })
                EXPECT_EQ(readManifest(text, piece, bounds).verdict,
                    extra == 0 ? projectJson::Verdict::fits : projectJson::Verdict::tooLongText)
                    << name << ", " << piece << " bytes at a time";
        }
}
