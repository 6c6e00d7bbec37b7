#include "document/JsonWriter.hpp"

#include "document/Utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include <sys/mman.h>

namespace pixmoor::json {

namespace {

// Whether dump() copies the byte as it stands, alone: printable ASCII (and
// DEL) but '"' and '\\'. It escapes those and control characters, and
// checks that everything else is UTF-8.
constexpr std::array<bool, 256> standingAlone = [] {
    std::array<bool, 256> table {};
    for (size_t byte = 0x20; byte < 0x80; ++byte)
        table[byte] = byte != '"' && byte != '\\';
    return table;
}();

bool standsAlone(uint8_t byte)
{
    return standingAlone[byte];
}

// Whether dump() writes the string as it stands between quotes.
bool plain(std::string_view text)
{
    for (const char c : text)
        if (!standsAlone(uint8_t(c)))
            return false;
    return true;
}

// Whether any of the eight bytes of `word` is one dump() does not copy as
// it stands alone: a control character, '"', '\\', or a byte of a UTF-8
// sequence.
bool anyToEscape(uint64_t word)
{
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t highs = 0x8080808080808080u;
    const auto hasZero = [](uint64_t v) { return (v - ones) & ~v & highs; };
    const uint64_t below = (word - ones * 0x20) & ~word & highs;
    return ((word & highs) | below | hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\'))) != 0;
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
    // As dump() escapes it: '"', '\\' and control characters escaped (the
    // usual short escapes, else \u00XX in lower-case hex), everything else,
    // DEL and UTF-8 included, as it stands. In blocks, each written into
    // room for six times its bytes (what \u00XX takes); a sequence that
    // starts in a block may end three bytes past it.
    constexpr size_t block = 4096;
    const size_t start = m_used;
    plainText("\"");
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const auto* const end = in + text.size();
    while (in < end) {
        const uint8_t* const blockEnd = in + std::min(size_t(end - in), block);
        if (m_out.size() - m_used < 6 * block + 8)
            grow(6 * block + 8);
        char* out = reinterpret_cast<char*>(m_out.data()) + m_used;
        while (in < blockEnd) {
            // Eight bytes to copy at a time where they are.
            while (in + 8 <= blockEnd) {
                uint64_t word = 0;
                std::memcpy(&word, in, 8);
                if (anyToEscape(word))
                    break;
                std::memcpy(out, in, 8);
                in += 8;
                out += 8;
            }
            // Then the rest of the run, a byte at a time.
            while (in < blockEnd && standsAlone(*in))
                *out++ = char(*in++);
            if (in == blockEnd)
                break;
            const uint8_t c = *in;
            if (c >= 0x80) {
                const size_t length = utf8::sequenceLength({ in, end }, 0);
                if (length == 0) {
                    // Not UTF-8: the library's dump() of it throws its
                    // type_error, in its words, and the text holds nothing
                    // of the string.
                    m_used = start;
                    plainText(nlohmann::json(std::string(text)).dump());
                    return;
                }
                for (size_t i = 0; i < length; ++i)
                    out[i] = char(in[i]);
                in += length;
                out += length;
                continue;
            }
            ++in;
            *out++ = '\\';
            switch (c) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case '\b': *out++ = 'b'; break;
            case '\f': *out++ = 'f'; break;
            case '\n': *out++ = 'n'; break;
            case '\r': *out++ = 'r'; break;
            case '\t': *out++ = 't'; break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                const char escape[5] = { 'u', '0', '0', hex[c >> 4], hex[c & 15] };
                std::memcpy(out, escape, 5);
                out += 5;
            }
            }
        }
        commit(out);
    }
    plainText("\"");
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
    // As Json::dump() writes it, from the indentation of this place: each
    // new line of the pretty layout indented as deep as this place besides
    // (a string holds none of its own: dump() escapes them).
    const bool pretty = m_layout == Layout::pretty;
    const std::string text = value.dump(pretty ? 2 : -1);
    std::string_view rest(text);
    if (pretty && m_depth > 0) {
        for (size_t line = rest.find('\n'); line != std::string_view::npos; line = rest.find('\n')) {
            plainText(rest.substr(0, line));
            commit(indented(room(), m_depth));
            rest.remove_prefix(line + 1);
        }
    }
    plainText(rest);
}

} // namespace pixmoor::json
