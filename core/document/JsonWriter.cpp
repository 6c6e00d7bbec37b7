#include "document/JsonWriter.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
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

void Writer::newLine(size_t depth)
{
    m_out.push_back('\n');
    m_out.insert(m_out.end(), 2 * depth, ' ');
}

void Writer::beforeValue()
{
    if (m_depth == 0 || m_object[m_depth - 1])
        return;
    if (!m_empty[m_depth - 1])
        m_out.push_back(',');
    m_empty[m_depth - 1] = false;
    if (m_layout == Layout::pretty)
        newLine(m_depth);
}

void Writer::open(char bracket)
{
    if (m_depth == maxDepth)
        throw std::logic_error("JSON nested deeper than the writer holds");
    beforeValue();
    m_out.push_back(bracket);
    m_empty[m_depth] = true;
    m_object[m_depth] = bracket == '{';
    ++m_depth;
}

void Writer::close(char bracket)
{
    --m_depth;
    if (!m_empty[m_depth] && m_layout == Layout::pretty)
        newLine(m_depth);
    m_out.push_back(bracket);
}

void Writer::key(std::string_view name)
{
    if (!m_empty[m_depth - 1])
        m_out.push_back(',');
    m_empty[m_depth - 1] = false;
    if (m_layout == Layout::pretty)
        newLine(m_depth);
    quoted(name);
    plainText(m_layout == Layout::pretty ? ": " : ":");
}

void Writer::string(std::string_view text)
{
    beforeValue();
    quoted(text);
}

void Writer::quoted(std::string_view text)
{
    if (plain(text)) {
        m_out.push_back('"');
        plainText(text);
        m_out.push_back('"');
        return;
    }
    dumped(nlohmann::json(std::string(text)));
}

void Writer::integer(int64_t value)
{
    beforeValue();
    char digits[24];
    plainText({ digits, std::to_chars(digits, digits + sizeof digits, value).ptr });
}

void Writer::unsignedInteger(uint64_t value)
{
    beforeValue();
    char digits[24];
    plainText({ digits, std::to_chars(digits, digits + sizeof digits, value).ptr });
}

void Writer::boolean(bool value)
{
    beforeValue();
    plainText(value ? "true" : "false");
}

void Writer::null()
{
    beforeValue();
    plainText("null");
}

void Writer::number(double value)
{
    beforeValue();
    dumped(nlohmann::json(value));
}

void Writer::value(const nlohmann::json& value)
{
    beforeValue();
    dumped(value);
}

void Writer::value(const nlohmann::ordered_json& value)
{
    beforeValue();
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
