#pragma once

// JSON text written as it is made, key by key and value by value, into a
// buffer the caller empties as it goes: the same bytes nlohmann::json's dump()
// (compact) or dump(2) (pretty) writes for the same value, without building
// the value. What it holds is a buffer of text and a fixed stack of open
// arrays and objects, so freeing it never needs memory, and a long list (a
// map's items) costs what one element's text does once each element is
// handed on.
//
// The caller writes an object's keys in the order the value would hold them:
// sorted, as nlohmann::json keeps them, or in the order they were set, as
// nlohmann::ordered_json does. A string that is not UTF-8 throws
// nlohmann::json::type_error, as dump() does.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixmoor::json {

class Writer {
public:
    enum class Layout : uint8_t { compact, pretty };

    explicit Writer(Layout layout = Layout::compact)
        : m_layout(layout)
    {
    }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // The next member's key, in an open object.
    void key(std::string_view name);

    void string(std::string_view text);
    void integer(int64_t value);
    void unsignedInteger(uint64_t value);
    void boolean(bool value);
    void null();
    void number(double value);
    // A value held as nlohmann::json, written as dump() would write it at
    // this place: for small parts of a text (one element's properties).
    void value(const nlohmann::json& value);
    void value(const nlohmann::ordered_json& value);

    // Shorthands: a key and its value.
    void member(std::string_view name, std::string_view text)
    {
        key(name);
        string(text);
    }
    void member(std::string_view name, const char* text) { member(name, std::string_view(text)); }
    void member(std::string_view name, const std::string& text) { member(name, std::string_view(text)); }
    void member(std::string_view name, int64_t value)
    {
        key(name);
        integer(value);
    }
    void member(std::string_view name, bool value)
    {
        key(name);
        boolean(value);
    }

    // The text written since it was last taken.
    std::span<const uint8_t> text() const { return m_out; }
    size_t size() const { return m_out.size(); }
    // Forgets the text written so far (its room is kept), once it has been
    // handed on.
    void clearText() { m_out.clear(); }
    // The text written so far, moved out.
    std::vector<uint8_t> takeText() { return std::move(m_out); }
    // Room set aside for about `bytes` of text, once: a text of a large map
    // takes hundreds of megabytes of fresh memory, whose pages cost a fault
    // each, so its whole 2 MiB spans may be huge pages.
    void reserve(size_t bytes);

    // Arrays and objects open.
    size_t depth() const { return m_depth; }

    // The deepest nesting written; deeper is a programming fault.
    static constexpr size_t maxDepth = 128;

private:
    void open(char bracket);
    void close(char bracket);
    // What goes before a value: a comma and new line between elements of an
    // array (a key has written them in an object).
    void beforeValue();
    void newLine(size_t depth);
    void plainText(std::string_view text) { m_out.insert(m_out.end(), text.begin(), text.end()); }
    // A string or key, escaped as dump() escapes it.
    void quoted(std::string_view text);
    template <class Json> void dumped(const Json& value);

    std::vector<uint8_t> m_out;
    Layout m_layout;
    size_t m_depth = 0;
    // For each open array or object, whether nothing is in it yet; and
    // whether it is an object (whose values follow their keys).
    std::array<bool, maxDepth> m_empty {};
    std::array<bool, maxDepth> m_object {};
};

} // namespace pixmoor::json
