// JSON text written as it is made: the same bytes dump() and dump(2) write
// for the same value, whichever way the keys are ordered.

#include "document/JsonWriter.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pixmoor;

namespace {

// Writes `value` through the writer, member by member, as a streaming
// writer of that value would.
template <class Json> void replay(json::Writer& out, const Json& value)
{
    if (value.is_object()) {
        out.beginObject();
        // Members come in the order the Json type keeps them: sorted for nlohmann::json, as
        // inserted for ordered_json. The writer does no sorting of its own.
        for (const auto& [key, member] : value.items()) {
            out.key(key);
            replay(out, member);
        }
        out.endObject();
    } else if (value.is_array()) {
        out.beginArray();
        for (const auto& element : value)
            replay(out, element);
        out.endArray();
    } else if (value.is_string()) {
        out.string(value.template get_ref<const std::string&>());
    } else if (value.is_number_unsigned()) {
        // This branch has to come before the signed one, because is_number_integer() is also true
        // for unsigned values. Read as int64_t, 18446744073709551615 would come out as -1.
        out.unsignedInteger(value.template get<uint64_t>());
    } else if (value.is_number_integer()) {
        out.integer(value.template get<int64_t>());
    } else if (value.is_number_float()) {
        out.number(value.template get<double>());
    } else if (value.is_boolean()) {
        out.boolean(value.template get<bool>());
    } else {
        out.null();
    }
}

template <class Json> std::string written(const Json& value, json::Writer::Layout layout)
{
    json::Writer out(layout);
    replay(out, value);
    // Zero means that each begin call has met its end call; the text is complete only then.
    EXPECT_EQ(out.depth(), 0u);
    const std::vector<uint8_t> text = out.takeText();
    return { text.begin(), text.end() };
}

struct WrittenValue {
    const char* name;
    // Kept as ordered JSON so that the rows can hold keys out of order; the test makes the sorted
    // form itself.
    nlohmann::ordered_json value;
};

class JsonWriterText : public ::testing::TestWithParam<WrittenValue> { };

// Each round puts the value so far into an array beside an empty object: depth 1 gives [1,{}] and
// depth 2 gives [[1,{}],{}]. The innermost object adds a level, so a depth of 126 opens 127
// containers at once.
nlohmann::ordered_json nestedArrays(int depth)
{
    nlohmann::ordered_json value = 1;
    for (int i = 0; i < depth; ++i)
        value = nlohmann::ordered_json::array({ value, nlohmann::ordered_json::object() });
    return value;
}

} // namespace

TEST_P(JsonWriterText, IsWhatDumpWrites)
{
    const nlohmann::ordered_json& ordered = GetParam().value;
    // Going through text gives the same value with its keys sorted, so one row tests both key
    // orders.
    const nlohmann::json sorted = nlohmann::json::parse(ordered.dump());
    EXPECT_EQ(written(ordered, json::Writer::Layout::compact), ordered.dump());
    EXPECT_EQ(written(ordered, json::Writer::Layout::pretty), ordered.dump(2));
    EXPECT_EQ(written(sorted, json::Writer::Layout::compact), sorted.dump());
    EXPECT_EQ(written(sorted, json::Writer::Layout::pretty), sorted.dump(2));
}

// The smallest integer is written as a subtraction because 9223372036854775808 does not fit a long
// long literal. "wholeFloat" has to keep its ".0", or it would read back as an integer. Empty
// containers have their own rows since pretty layout writes them without a line break inside.
INSTANTIATE_TEST_SUITE_P(Values, JsonWriterText,
    ::testing::Values(WrittenValue { "null", nullptr }, WrittenValue { "integer", -9223372036854775807LL - 1 },
        WrittenValue { "unsigned", uint64_t(18446744073709551615ULL) }, WrittenValue { "float", 0.1 },
        WrittenValue { "wholeFloat", 3.0 }, WrittenValue { "booleans", { true, false } },
        WrittenValue { "emptyArray", nlohmann::ordered_json::array() },
        WrittenValue { "emptyObject", nlohmann::ordered_json::object() },
        WrittenValue { "plainString", "Tile map 1 ~ !#$%&'()*+,-./:;<=>?@[]^_`{|}\x7f" },
        WrittenValue { "escapes", "quote \" backslash \\ tab \t nl \n cr \r bs \b ff \f nul \x01\x1f" },
        WrittenValue { "utf8", "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9F\x98\x80" },
        WrittenValue { "keysUnsorted",
            nlohmann::ordered_json { { "zeta", 1 }, { "alpha", { { "b", nullptr }, { "a", "\"" } } },
                { "caf\xC3\xA9", nlohmann::ordered_json::array() }, { "", nlohmann::ordered_json::object() } } },
        WrittenValue { "nested", nestedArrays(12) }, WrittenValue { "nearlyAsDeepAsItGoes", nestedArrays(126) },
        WrittenValue { "objectsInArrays",
            nlohmann::ordered_json::array(
                { nlohmann::ordered_json { { "x", 1 }, { "y", { 1, 2, 3 } } }, nlohmann::ordered_json::object(),
                    nlohmann::ordered_json::array({ nlohmann::ordered_json::array() }) }) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonWriter, WritesHeldValuesInPlaceAsDumpWould)
{
    // Holds what replay() never passes on: a binary value with a subtype, which has no call of its
    // own there.
    const nlohmann::json inner = { { "b", { 1, 2.5, nlohmann::json::array() } }, { "a", "x\ny" },
        { "c", nlohmann::json::binary({ 1, 2 }, 7) }, { "d", { { "e", nlohmann::json::object() } } } };
    const nlohmann::json outer = { { "list", { 1, inner, nlohmann::json::object() } } };
    for (const auto layout : { json::Writer::Layout::compact, json::Writer::Layout::pretty }) {
        json::Writer out(layout);
        out.beginObject();
        out.key("list");
        out.beginArray();
        out.integer(1);
        // A held value has to continue at the writer's present depth. In pretty layout this object
        // opens inside an object and an array, so its members are indented by six spaces; starting
        // again from zero would differ from outer.dump(2).
        out.value(inner);
        out.value(nlohmann::json::object());
        out.endArray();
        out.endObject();
        const std::vector<uint8_t> text = out.takeText();
        EXPECT_EQ(std::string(text.begin(), text.end()),
            layout == json::Writer::Layout::pretty ? outer.dump(2) : outer.dump());
    }
}

namespace {

// What dump() makes of `text` as a string, or "refused: " and the words of
// the type_error it throws.
std::string dumpedString(const std::string& text)
{
    // Turning the exception into text lets callers compare results and refusals with one equality.
    // The two cannot be confused, because a dumped string starts with a quote.
    try {
        return nlohmann::json(text).dump();
    } catch (const nlohmann::json::type_error& error) {
        return std::string("refused: ") + error.what();
    }
}

// What the writer makes of `text` as a string and as a key, each in the
// words of dumpedString; a refusal leaves the text as it was before the
// string.
std::string writtenString(const std::string& text, bool asKey)
{
    json::Writer out;
    out.beginArray();
    // An element goes first so that the tested string needs a comma before it, which shows what a
    // refusal leaves behind.
    out.integer(1);
    const size_t before = out.size();
    try {
        if (asKey) {
            out.beginObject();
            out.key(text);
            out.null();
            out.endObject();
        } else {
            out.string(text);
        }
    } catch (const nlohmann::json::type_error& error) {
        // A refused string may leave one byte, the comma, and a refused key two, ",{". More than
        // that means part of the bad string was written before the fault was found.
        const size_t kept = out.size() - before;
        // The comma, and an object's brace, stay: nothing of the string.
        if (kept != (asKey ? 2u : 1u))
            return "refused after writing " + std::to_string(kept) + " bytes";
        return std::string("refused: ") + error.what();
    }
    // The array is left open, as only the bytes after "[1" matter. For the key abc they are
    // ,{"abc":null} with 13 bytes: two go from the front and six from the back, leaving the five
    // of "abc" with its quotes.
    const auto written = out.text().subspan(before);
    std::string string(written.begin(), written.end());
    // Without the comma (and the object around a key).
    return asKey ? string.substr(2, string.size() - 2 - std::string(":null}").size()) : string.substr(1);
}

struct TrickyString {
    const char* name;
    std::string text;
};

std::string repeated(std::string_view piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string everyControlCharacter()
{
    std::string text;
    // Starts at zero, so the text contains a NUL byte and its length has to travel with it.
    for (int c = 0; c < 0x20; ++c)
        text += char(c);
    return text;
}

class JsonWriterString : public ::testing::TestWithParam<TrickyString> { };

} // namespace

TEST_P(JsonWriterString, IsWhatDumpWritesOrRefusedAsDumpRefusesIt)
{
    const std::string& text = GetParam().text;
    // One expected text serves both calls, because a key has to be escaped and refused exactly
    // like a string. In the "sequenceAcrossABlock" row the four-byte character follows 4,094
    // letters, so it starts before byte 4,096 and ends after it, whether or not the opening quote
    // is counted.
    const std::string expected = dumpedString(text);
    EXPECT_EQ(writtenString(text, false), expected);
    EXPECT_EQ(writtenString(text, true), expected);
}

// Long strings are written apart from short plain ones, in blocks of 4,096
// bytes: a sequence or an escape across a block's end, and a fault after
// many good blocks.
INSTANTIATE_TEST_SUITE_P(Strings, JsonWriterString,
    ::testing::Values(TrickyString { "empty", "" }, TrickyString { "everyControlCharacter", everyControlCharacter() },
        TrickyString { "nul", std::string("a\0b", 3) }, TrickyString { "del", "a\x7F" },
        TrickyString { "slashStandsAsItIs", "a/b</script>" }, TrickyString { "quotesAndBackslashes", "\"\\\"\\" },
        TrickyString { "twoBytes", "\xC2\x80 \xC3\xA9 \xDF\xBF" },
        TrickyString { "threeBytes", "\xE0\xA0\x80 \xE2\x82\xAC \xEF\xBF\xBF" },
        TrickyString { "fourBytes", "\xF0\x90\x80\x80 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF" },
        TrickyString { "aroundTheSurrogates", "\xED\x9F\xBF \xEE\x80\x80" },
        TrickyString { "highSurrogate", "\xED\xA0\x80" }, TrickyString { "lowSurrogate", "\xED\xBF\xBF" },
        TrickyString { "surrogatePair", "\xED\xA0\xBD\xED\xB8\x80" }, TrickyString { "overlongTwoBytes", "\xC0\xAF" },
        TrickyString { "overlongNul", "\xC0\x80" }, TrickyString { "overlongC1", "\xC1\xBF" },
        TrickyString { "overlongThreeBytes", "\xE0\x9F\xBF" }, TrickyString { "overlongFourBytes", "\xF0\x8F\xBF\xBF" },
        TrickyString { "pastTheLargestCodePoint", "\xF4\x90\x80\x80" }, TrickyString { "leadF5", "\xF5\x80\x80\x80" },
        TrickyString { "leadFF", "ab\xFF" }, TrickyString { "loneContinuation", "\x80" },
        TrickyString { "continuationAfterASequence", "\xC3\xA9\xA9" }, TrickyString { "cutAtTheEnd", "name \xE2\x82" },
        TrickyString { "cutByASpace", "\xF0\x9F\x98 " }, TrickyString { "cutByAQuote", "\xC3\"" },
        TrickyString { "cutByAnotherLead", "\xE2\xC3\xA9" }, TrickyString { "longPlain", repeated("Tile map ", 1000) },
        TrickyString { "longEscapes", repeated("\x01\"\\\n", 3000) },
        TrickyString { "longUtf8", repeated("\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9", 1000) },
        TrickyString { "sequenceAcrossABlock", repeated("a", 4094) + "\xF0\x9F\x98\x80" + repeated("b", 100) },
        TrickyString { "escapesAcrossABlock", repeated("a", 4090) + repeated("\x1F", 20) },
        TrickyString { "faultAfterManyBlocks", repeated("\xC3\xA9", 10000) + "\xC3" },
        TrickyString { "surrogateAfterManyBlocks", repeated("x", 9000) + "\xED\xA0\x80" + repeated("x", 9000) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonWriter, WritesEveryShortStringOfAwkwardBytesAsDumpDoes)
{
    // Every byte alone and beside another, every three of the bytes where
    // UTF-8's rules change, and every four of them that start with a lead
    // byte, before a letter: written as dump() writes it, or refused in
    // dump()'s words.
    const std::string awkward("\x00\x1F\x20\x22\x5C\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xED"
                              "\xEF\xF0\xF4\xF5\xFF",
        23);
    // The length 23 given above is needed because the bytes start with NUL, where a plain C string
    // would end. The loops collect 211,796 texts: 65,792 of one or two bytes, 12,167 of three, and
    // 133,837 that start with one of the eleven lead bytes.
    std::vector<std::string> texts;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second)
            texts.push_back({ char(first), char(second) });
        // Braces around chars choose the string's initializer_list constructor, so zero bytes are
        // kept and a pair is not taken for a count and a character.
        texts.push_back({ char(first) });
    }
    for (const char a : awkward)
        for (const char b : awkward)
            for (const char c : awkward) {
                texts.push_back({ a, b, c });
                // The cast below matters where char is signed: 0xC0 would be negative there and
                // never pass the comparison. The closing letter means a sequence cut short is
                // followed by a plain byte instead of the end of the text.
                for (const char d : awkward)
                    if (uint8_t(a) >= 0xC0)
                        texts.push_back({ a, b, c, d, 'z' });
            }
    size_t differing = 0;
    for (const std::string& text : texts) {
        if (writtenString(text, false) == dumpedString(text))
            continue;
        // All differences are counted but only the first ten are printed, so one broken rule does
        // not bury the log under thousands of messages.
        if (++differing <= 10)
            ADD_FAILURE() << "bytes " << ::testing::PrintToString(text) << ": written " << writtenString(text, false)
                          << ", dumped " << dumpedString(text);
    }
    EXPECT_EQ(differing, 0u);
}

TEST(JsonWriter, RefusesAStringThatIsNotUtf8AsDumpDoes)
{
    const std::string broken = "name \xC3";
    // Confirms the premise first: dump() in its default strict mode throws on a lead byte that has
    // no continuation.
    EXPECT_THROW(nlohmann::json(broken).dump(), nlohmann::json::type_error);
    json::Writer out;
    out.beginArray();
    EXPECT_THROW(out.string(broken), nlohmann::json::type_error);
    // A fresh writer, so that the key's refusal does not depend on the state the failed string
    // left behind.
    json::Writer keys;
    keys.beginObject();
    EXPECT_THROW(keys.key("\xFF"), nlohmann::json::type_error);
}

TEST(JsonWriter, HandsOnItsTextAPieceAtATime)
{
    json::Writer out(json::Writer::Layout::pretty);
    std::string whole;
    out.beginArray();
    for (int i = 0; i < 1000; ++i) {
        out.string("item " + std::to_string(i));
        // Draining past 100 bytes empties the buffer many times in the middle of the array. The
        // bytes are copied before clearText(), which may drop only the text: the writer has to
        // remember that the array is open and has elements, or the next item would lose its comma
        // and indentation.
        if (out.size() > 100) {
            whole.append(reinterpret_cast<const char*>(out.text().data()), out.size());
            out.clearText();
        }
    }
    out.endArray();
    // Holds what came after the last draining, at least the line break and closing bracket that
    // endArray() writes.
    const std::vector<uint8_t> rest = out.takeText();
    whole.append(rest.begin(), rest.end());
    nlohmann::json expected = nlohmann::json::array();
    for (int i = 0; i < 1000; ++i)
        expected.push_back("item " + std::to_string(i));
    // The joined pieces have to match a single dump, so no byte may be lost or repeated where the
    // buffer was emptied.
    EXPECT_EQ(whole, expected.dump(2));
}
