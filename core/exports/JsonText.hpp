#pragma once

#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The pretty-printed JSON text of the map exports, as nlohmann::json's dump(2)
// writes it (two spaces an indent, one member or element a line, object keys
// sorted), for documents that hold a few lists too long to hold as JSON values
// (a value a cell of a 1024 × 1024 map): each such list stands in the document
// as a placeholder, and its text is written straight into the output at the
// indentation of the line that holds the placeholder.
namespace pixmoor::jsontext {

// The bytes of the text, appended to without a check per character.
class Output {
public:
    std::vector<uint8_t> bytes;

    void text(std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    void character(char c) { bytes.push_back(uint8_t(c)); }
    void spaces(int count) { bytes.insert(bytes.end(), size_t(count), uint8_t(' ')); }
    template <class Number> void number(Number value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        bytes.insert(bytes.end(), digits, end);
    }
    // A new line, indented.
    void line(int indent)
    {
        character('\n');
        spaces(indent);
    }
};

// Writes a list's text at `indent`, the indentation of the line it starts on
// (after its key); false when it was stopped, which stops the whole text.
using ListWriter = std::function<bool(Output& out, int indent)>;

// A document with placeholders for lists written apart.
class SplicedText {
public:
    SplicedText();

    // The value to put where the list goes. `estimate` is about the bytes the
    // list's text takes, to set the output's size aside once.
    nlohmann::json placeholder(ListWriter writer, size_t estimate);

    // The text of the document with each placeholder replaced by its list;
    // none when a writer stopped. Throws what nlohmann::json's dump() throws
    // (a text that is not UTF-8).
    std::optional<std::vector<uint8_t>> dump(const nlohmann::json& document) const;

private:
    std::string m_prefix;
    std::vector<std::pair<ListWriter, size_t>> m_lists;
};

// The elements written of all the lists of a text: tells `report` how far
// the text has come (0 to 1) and hears `stop`, every few thousand elements.
class Pace {
public:
    Pace(size_t total, std::function<void(double)> report, std::stop_token stop)
        : m_total(total)
        , m_report(std::move(report))
        , m_stop(std::move(stop))
    {
    }
    // Counts one element; false once a stop was asked for.
    bool step()
    {
        if (++m_done % batch != 0)
            return true;
        if (m_report && m_total > 0)
            m_report(std::min(1.0, double(m_done) / double(m_total)));
        return !m_stop.stop_requested();
    }
    bool stopped() const { return m_stop.stop_requested(); }

private:
    static constexpr size_t batch = 4096;
    size_t m_total = 0;
    size_t m_done = 0;
    std::function<void(double)> m_report;
    std::stop_token m_stop;
};

// A list of numbers as dump(2) writes it, element by element: start(), then
// next(n) for each, then finish().
class NumberList {
public:
    NumberList(Output& out, int indent)
        : m_out(out)
        , m_indent(indent)
    {
    }
    template <class Number> void next(Number value)
    {
        m_out.character(m_empty ? '[' : ',');
        m_empty = false;
        m_out.line(m_indent + 2);
        m_out.number(value);
    }
    void finish()
    {
        if (m_empty) {
            m_out.text("[]");
            return;
        }
        m_out.line(m_indent);
        m_out.character(']');
    }

private:
    Output& m_out;
    int m_indent;
    bool m_empty = true;
};

} // namespace pixmoor::jsontext
