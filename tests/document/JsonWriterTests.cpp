// JSON text written as it is made: the same bytes dump() and dump(2) write
// for the same value, whichever way the keys are ordered.

#include "document/JsonWriter.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace pixmoor;

namespace {

// Writes `value` through the writer, member by member, as a streaming
// writer of that value would.
template <class Json> void replay(json::Writer& out, const Json& value)
{
    if (value.is_object()) {
        out.beginObject();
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
    EXPECT_EQ(out.depth(), 0u);
    const std::vector<uint8_t> text = out.takeText();
    return { text.begin(), text.end() };
}

struct WrittenValue {
    const char* name;
    nlohmann::ordered_json value;
};

class JsonWriterText : public ::testing::TestWithParam<WrittenValue> { };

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
    const nlohmann::json sorted = nlohmann::json::parse(ordered.dump());
    EXPECT_EQ(written(ordered, json::Writer::Layout::compact), ordered.dump());
    EXPECT_EQ(written(ordered, json::Writer::Layout::pretty), ordered.dump(2));
    EXPECT_EQ(written(sorted, json::Writer::Layout::compact), sorted.dump());
    EXPECT_EQ(written(sorted, json::Writer::Layout::pretty), sorted.dump(2));
}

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
    const nlohmann::json inner = { { "b", { 1, 2 } }, { "a", "x\ny" } };
    const nlohmann::json outer = { { "list", { 1, inner, nlohmann::json::object() } } };
    for (const auto layout : { json::Writer::Layout::compact, json::Writer::Layout::pretty }) {
        json::Writer out(layout);
        out.beginObject();
        out.key("list");
        out.beginArray();
        out.integer(1);
        out.value(inner);
        out.value(nlohmann::json::object());
        out.endArray();
        out.endObject();
        const std::vector<uint8_t> text = out.takeText();
        EXPECT_EQ(std::string(text.begin(), text.end()),
            layout == json::Writer::Layout::pretty ? outer.dump(2) : outer.dump());
    }
}

TEST(JsonWriter, RefusesAStringThatIsNotUtf8AsDumpDoes)
{
    const std::string broken = "name \xC3";
    EXPECT_THROW(nlohmann::json(broken).dump(), nlohmann::json::type_error);
    json::Writer out;
    out.beginArray();
    EXPECT_THROW(out.string(broken), nlohmann::json::type_error);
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
        if (out.size() > 100) {
            whole.append(reinterpret_cast<const char*>(out.text().data()), out.size());
            out.clearText();
        }
    }
    out.endArray();
    const std::vector<uint8_t> rest = out.takeText();
    whole.append(rest.begin(), rest.end());
    nlohmann::json expected = nlohmann::json::array();
    for (int i = 0; i < 1000; ++i)
        expected.push_back("item " + std::to_string(i));
    EXPECT_EQ(whole, expected.dump(2));
}
