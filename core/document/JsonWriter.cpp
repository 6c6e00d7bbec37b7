#include "document/JsonWriter.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include <sys/mman.h>

namespace pixmoor::json {

namespace {

// Whether dump() writes the string as it stands between quotes: printable
// ASCII with no quote nor backslash (it escapes those and control
// characters, and checks everything else is UTF-8).
bool plain(std::string_view text)
{
    for (const char c : text) {
        const auto byte = uint8_t(c);
        if (byte < 0x20 || byte > 0x7F || c == '"' || c == '\\')
            return false;
    }
    return true;
}

} // namespace

void Writer::reserve(size_t bytes)
{
    m_out.reserve(bytes);
    constexpr uintptr_t hugePage = uintptr_t(1) << 21;
    const auto memory = reinterpret_cast<uintptr_t>(m_out.data());
    const uintptr_t start = (memory + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = (memory + m_out.capacity()) & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Each token is written straight into the room past the text, with what
// goes before it (a comma, a new line and its indentation), and then taken
// into the text: the lists of a large map are millions of tokens.
char* Writer::room()
{
    if (m_out.size() - m_used < tokenRoom)
        grow(tokenRoom);
    return reinterpret_cast<char*>(m_out.data()) + m_used;
}

void Writer::commit(const char* end)
{
    m_used = size_t(end - reinterpret_cast<const char*>(m_out.data()));
}

char* Writer::indented(char* at, size_t depth)
{
    // Sixteen spaces at a time: the room holds the deepest indentation and
    // more, and what is written past it is overwritten or left out.
    *at++ = '\n';
    static constexpr char spaces[16]
        = { ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' };
    for (size_t written = 0; written < 2 * depth; written += sizeof spaces)
        std::memcpy(at + written, spaces, sizeof spaces);
    return at + 2 * depth;
}

char* Writer::separator(char* at)
{
    if (m_depth == 0)
        return at;
    bool& empty = m_empty[m_depth - 1];
    if (!empty)
        *at++ = ',';
    empty = false;
    return m_layout == Layout::pretty ? indented(at, m_depth) : at;
}

char* Writer::beforeValue(char* at)
{
    if (m_depth == 0 || m_object[m_depth - 1])
        return at;
    return separator(at);
}

void Writer::grow(size_t count)
{
    // The room is made a MiB at a time within what is set aside: what is
    // made is touched (zeroed) once, and never far past the text.
    constexpr size_t step = size_t(1) << 20;
    const size_t needed = m_used + count;
    if (needed > m_out.capacity())
        m_out.reserve(std::max(needed, 2 * m_out.capacity()));
    m_out.resize(std::min(m_out.capacity(), needed + step));
}

std::vector<uint8_t> Writer::takeText()
{
    m_out.resize(m_used);
    m_used = 0;
    return std::move(m_out);
}

void Writer::open(char bracket)
{
    if (m_depth == maxDepth)
        throw std::logic_error("JSON nested deeper than the writer holds");
    char* at = beforeValue(room());
    *at++ = bracket;
    commit(at);
    m_empty[m_depth] = true;
    m_object[m_depth] = bracket == '{';
    ++m_depth;
}

void Writer::close(char bracket)
{
    --m_depth;
    char* at = room();
    if (!m_empty[m_depth] && m_layout == Layout::pretty)
        at = indented(at, m_depth);
    *at++ = bracket;
    commit(at);
}

void Writer::key(std::string_view name)
{
    char* at = separator(room());
    if (name.size() <= shortText && plain(name)) {
        *at++ = '"';
        std::memcpy(at, name.data(), name.size());
        at += name.size();
        *at++ = '"';
    } else {
        commit(at);
        quoted(name);
        at = room();
    }
    *at++ = ':';
    if (m_layout == Layout::pretty)
        *at++ = ' ';
    commit(at);
}

void Writer::string(std::string_view text)
{
    char* at = beforeValue(room());
    if (text.size() <= shortText && plain(text)) {
        *at++ = '"';
        std::memcpy(at, text.data(), text.size());
        at += text.size();
        *at++ = '"';
        commit(at);
        return;
    }
    commit(at);
    quoted(text);
}

void Writer::quoted(std::string_view text)
{
    if (plain(text)) {
        plainText("\"");
        plainText(text);
        plainText("\"");
        return;
    }
    dumped(nlohmann::json(std::string(text)));
}

void Writer::integer(int64_t value)
{
    char* at = beforeValue(room());
    commit(std::to_chars(at, at + 24, value).ptr);
}

void Writer::unsignedInteger(uint64_t value)
{
    char* at = beforeValue(room());
    commit(std::to_chars(at, at + 24, value).ptr);
}

void Writer::boolean(bool value)
{
    literal(value ? "true" : "false");
}

void Writer::null()
{
    literal("null");
}

void Writer::literal(std::string_view word)
{
    char* at = beforeValue(room());
    std::memcpy(at, word.data(), word.size());
    commit(at + word.size());
}

void Writer::number(double value)
{
    commit(beforeValue(room()));
    dumped(nlohmann::json(value));
}

void Writer::value(const nlohmann::json& value)
{
    commit(beforeValue(room()));
    dumped(value);
}

void Writer::value(const nlohmann::ordered_json& value)
{
    commit(beforeValue(room()));
    dumped(value);
}

template <class Json> void Writer::dumped(const Json& value)
{
    // As Json::dump() serialises, from the indentation of this place.
    std::string text;
    nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(text), ' ');
    const bool pretty = m_layout == Layout::pretty;
    serializer.dump(value, pretty, false, pretty ? 2 : 0, pretty ? unsigned(2 * m_depth) : 0);
    plainText(text);
}

} // namespace pixmoor::json
