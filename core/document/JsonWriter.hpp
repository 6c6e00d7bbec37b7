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
#include <cstring>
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
    std::span<const uint8_t> text() const { return { m_out.data(), m_used }; }
    size_t size() const { return m_used; }
    // Forgets the text written so far (its room is kept), once it has been
    // handed on.
    void clearText() { m_used = 0; }
    // The text written so far, moved out.
    std::vector<uint8_t> takeText();
    // Room set aside for about `bytes` of text, once: a text of a large map
    // takes hundreds of megabytes of fresh memory, whose pages cost a fault
    // each, so its whole 2 MiB spans may be huge pages.
    void reserve(size_t bytes);

    // Arrays and objects open.
    size_t depth() const { return m_depth; }

    // The deepest nesting written; deeper is a programming fault.
    static constexpr size_t maxDepth = 128;

private:
    // The room a token and what goes before it may take: the deepest
    // indentation (and sixteen spaces more), and a short string or number.
    static constexpr size_t shortText = 64;
    static constexpr size_t tokenRoom = 2 * maxDepth + 16 + shortText + 8;

    // The room past the text, at least tokenRoom bytes, to write a token
    // into; commit() takes what was written, up to `end`, into the text.
    char* room();
    void commit(const char* end);
    // A new line and the indentation of `depth`, written at `at`.
    static char* indented(char* at, size_t depth);

    void open(char bracket);
    void close(char bracket);
    // What goes before a key, or an element of an array: a comma between
    // them, and in the pretty layout a new line and its indentation, written
    // at `at`; the end of what was written.
    char* separator(char* at);
    // What goes before a value: the separator in an array, nothing after a
    // key.
    char* beforeValue(char* at);
    void append(const char* from, const char* to)
    {
        const auto count = size_t(to - from);
        if (count == 0)
            return;
        if (m_out.size() - m_used < count)
            grow(count);
        std::memcpy(m_out.data() + m_used, from, count);
        m_used += count;
    }
    // Room for `count` more bytes.
    void grow(size_t count);
    void literal(std::string_view word);
    void plainText(std::string_view text) { append(text.data(), text.data() + text.size()); }
    // A string or key, escaped as dump() escapes it.
    void quoted(std::string_view text);
    template <class Json> void dumped(const Json& value);

    // The text is the first m_used bytes; the rest, up to a step past them,
    // is room already made (a token is copied in without a check of its own
    // beyond that room).
    std::vector<uint8_t> m_out;
    size_t m_used = 0;
    Layout m_layout;
    size_t m_depth = 0;
    // For each open array or object, whether nothing is in it yet; and
    // whether it is an object (whose values follow their keys).
    std::array<bool, maxDepth> m_empty {};
    std::array<bool, maxDepth> m_object {};
};

} // namespace pixmoor::json
