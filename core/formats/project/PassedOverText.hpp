#pragma once

// The text a project file's JSON parser reads, and what it passes over
// before the parser sees it.

#include "formats/project/ProjectJsonBuilder.hpp"

#include "document/Json.hpp"
#include "document/Utf8.hpp"
#include "formats/project/ProjectJson.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <span>
#include <string>

namespace pixmoor::projectJson::detail {

// What each character is outside strings, as the text follows it: part of a
// number, white space, what opens, closes or separates, or anything else.
inline constexpr uint8_t otherCharacter = 0, numberCharacter = 1, spaceCharacter = 2, structureCharacter = 3,
                         quoteCharacter = 4, nulCharacter = 5;
inline constexpr std::array<uint8_t, 256> jsonCharacterKinds = [] {
    std::array<uint8_t, 256> table {};
    for (const char c : std::string_view("0123456789+-.eE"))
        table[static_cast<uint8_t>(c)] = numberCharacter;
    for (const char c : std::string_view(" \t\n\r"))
        table[static_cast<uint8_t>(c)] = spaceCharacter;
    for (const char c : std::string_view("{}[],:"))
        table[static_cast<uint8_t>(c)] = structureCharacter;
    table['"'] = quoteCharacter;
    table[0] = nulCharacter;
    return table;
}();

// A byte stream as the characters the parser reads, 64 KiB at a time, with
// every run of white space outside strings cut to one space: the parser then
// steps over a run in one character however long it is. A piece handed over ends
// with each string's opening quote, so that when the parser asks for the
// string's characters it has told the builder everything before them: a
// string the builder drops is passed over here (the parser sees it empty), a
// key too long for the builder to read where it reads only the keys it knows
// is cut short at a character's start and the rest passed over, and any
// other string is cut off at the bound, before the parser holds more of it.
// A number is cut off at its bound the same way, wherever it stands.
class Text {
public:
    // `refused`: the builder refused what was passed over (its verdict says
    // why).
    enum class Fault : uint8_t { none, notJson, tooLong, tooLongNumber, tooDeep, refused };

    // `quickly`: dropped values that have arrived whole pass in a loop of
    // their own (passQuickly) before the steps take the rest.
    Text(ByteStream& in, Builder& builder, uint64_t longest, uint64_t longestNumber, bool quickly = true)
        : m_in(in)
        , m_builder(builder)
        , m_text(longest)
        , m_longestNumber(longestNumber)
        , m_quickly(quickly)
    {
    }

    Fault fault() const { return m_fault; }

    // The text as the parser reads it, through the library's input of an
    // iterator pair (begin(), end()): a character at a time from the piece
    // made last, in the parser's own loop, and the next piece made where
    // the last has been read to its end. Only the end is compared with:
    // whether the text has ended, once a piece has been read whole.
    class Characters {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        Characters() = default;
        explicit Characters(Text& text)
            : m_text(&text)
        {
        }
        reference operator*() const { return *m_text->m_next; }
        Characters& operator++()
        {
            ++m_text->m_next;
            return *this;
        }
        Characters operator++(int)
        {
            Characters before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Characters&) const { return m_text->m_next == m_text->m_last && !m_text->nextPiece(); }

    private:
        Text* m_text = nullptr;
    };
    Characters begin() { return Characters(*this); }
    Characters end() { return Characters(*this); }

private:
    // Makes the next piece the parser reads: false at the end of the text
    // or on a fault.
    [[gnu::noinline]] bool nextPiece();

    static bool space(char c) { return jsonCharacterKinds[static_cast<uint8_t>(c)] == spaceCharacter; }
    static bool numeric(char c) { return jsonCharacterKinds[static_cast<uint8_t>(c)] == numberCharacter; }
    static constexpr const auto& kinds = jsonCharacterKinds;

    // Moves raw characters to the piece, up to a string's opening quote;
    // how many the piece holds.
    size_t squeeze();

    // A layer's list being read: what comes next, and the token it is in.
    struct List {
        enum class End : uint8_t { more, ended, notList };
        enum class Expect : uint8_t { colon, open, value, valueOrClose, commaOrClose };
        enum class Token : uint8_t { none, number, literal };
        Expect expect = Expect::colon;
        Token token = Token::none;
        const char* literal = "";
        bool negative = false;
        bool leadingZero = false;
        bool overflow = false;
        uint64_t value = 0;
        uint64_t digits = 0;
        uint64_t length = 0;
    };

    // A layer's cells or values, with the colon before them: null or
    // integers, checked as the parser would check them (anything else is
    // not what a layer holds), each handed to the builder as it ends.
    // `more` when more must arrive first or on a fault; `notList` when the
    // value after the colon is not a list, which the parser then reads.
    [[gnu::noinline]] List::End passList();

    // The element at `at` where it has arrived whole with the comma or
    // bracket after it, written as JSON writes it: null, or an integer of
    // at most 18 digits and its sign, no longer than a number may be. Its
    // length is 0 where it is anything else (passList's steps then read it
    // and say what is wrong), so that the loop over a painted layer's
    // elements holds its state in registers, and each element costs a pass
    // over its digits.
    struct Element {
        std::optional<int64_t> value;
        size_t length = 0;
    };
    Element wholeElement(size_t at) const;

    // How many times the `unit` bytes at `at` (an element and its comma)
    // stand there in a row, all arrived: a run of one element, as a layer of
    // one tile, or of empty cells, is written, which the builder takes at
    // once.
    uint64_t repeats(size_t at, size_t unit) const;

    List::End listEnds(size_t at)
    {
        m_rawAt = at;
        m_listing = false;
        if (!m_builder.listEnds()) {
            m_fault = Fault::refused;
            return List::End::more;
        }
        return List::End::ended;
    }

    // A value the builder drops, with the colon before it, checked as the
    // parser would check it and passed over (its strings eight bytes at a
    // time where they are plain): true once it has ended, false when more
    // must arrive first or on a fault.
    [[gnu::noinline, gnu::cold]] bool passValue();

    // After a dropped member, whether the next (all in what has arrived) is
    // another whose key the builder drops, with a key of plain ASCII: if so,
    // its key is passed, costing what it would held, and its value is next.
    [[gnu::noinline, gnu::cold]] bool nextMemberDropped();

    // Printable ASCII other than '"' and '\\': a string's character as it
    // stands.
    static bool plain(char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

    static constexpr size_t none = SIZE_MAX;

    // Passes the values and members of the dropped value that have arrived
    // whole, each checked as the parser would check it and costing what it
    // would held, in a loop of its own; stops before anything it does not
    // take at once (a value cut by the end of what has arrived, a long
    // number, an escape the steps below check, a fault), which the steps of
    // passValue then take. True when the dropped value itself has ended.
    bool passQuickly();

    // A member's key, its colon and what follows it, from `at`: where its
    // value starts, or none.
    size_t quickKey(size_t at, uint64_t& cost);

    // A whole value from `at`, within `depth` containers: where it ends, or
    // none. Its cost and its keys' are added to `cost`.
    size_t quickValue(size_t at, int64_t depth, uint64_t& cost);

    // A string's characters from `at`, checked as the parser would check
    // them: where its closing quote stands, or none.
    size_t quickString(size_t at) const;

    // A number from `at`, by its grammar, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?,
    // of `quickDigits` characters at most and with an exponent of two digits
    // at most (so that it cannot pass the largest number, 1.8 × 10^308):
    // where it ends, or none.
    static constexpr size_t quickDigits = 200;
    size_t quickNumber(size_t at) const;

    bool fail(Fault fault)
    {
        m_fault = fault;
        return false;
    }

    void startSkippedString(bool key)
    {
        m_skip.token = Skip::Token::string;
        m_skip.key = key;
        m_dropped = {};
    }

    // A value inside the dropped one has ended: true when that was the
    // dropped value itself.
    bool valuePassed()
    {
        if (m_skip.objects.empty()) {
            m_skipping = false;
            return true;
        }
        m_skip.expect = Skip::Expect::commaOrClose;
        return false;
    }

    bool closeSkipped(bool object)
    {
        if (m_skip.objects.empty() || m_skip.objects.back() != object) {
            fail(Fault::notJson);
            return false;
        }
        m_skip.objects.pop_back();
        return valuePassed();
    }

    // Where a run of digits of a long number that starts at `at` ends, eight
    // at a time, past the significant digits its magnitude keeps (the rest
    // only count, or say whether one is not zero).
    size_t digitRun(size_t at);

    // A number's grammar, one character on, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?,
    // with its magnitude.
    bool numberStep(char c);

    // Whether the next string is a key: the containers open, and the
    // separators between their members.
    void follow(char c);

    // Steps over a dropped string's characters up to its closing quote (or
    // the end of what has arrived), checking them as the parser would. Runs
    // of plain ASCII go eight bytes at a time. A fault is not JSON.
    void passDropped();

    // Where the run of printable ASCII other than '"' and '\\' that starts
    // at `at` ends, whole words of eight bytes at a time (before `end`).
    size_t plainRun(size_t at) const { return plainRun(at, m_rawEnd); }
    size_t plainRun(size_t at, size_t end) const;

    // Moves the plain characters of the string being read that follow, as
    // many as the piece takes from `kept` on and the string's bounds allow,
    // into the piece at once: how many. None where the next character needs
    // the steps of squeeze (an escape, UTF-8, the quote that closes it).
    size_t plainCharacters(size_t kept);

    // Where the white space from `at` ends (none there, most often, is seen
    // at once).
    size_t spaces(size_t at) const { return at < m_rawEnd && space(m_raw[at]) ? spaceRun(at) : at; }

    // Where the run of white space that starts at `at` ends, whole words of
    // eight bytes at a time.
    size_t spaceRun(size_t at) const;

    enum class Step : uint8_t { on, closes, fault };

    // One character of a string checked as the parser would check it: no
    // control character, escapes that are escapes (a high surrogate followed
    // by a low one), UTF-8 that is UTF-8.
    Step step(uint8_t c);

    // The byte that starts a multi-byte UTF-8 sequence, and what the next one
    // may be (no overlong forms, no surrogates, nothing past U+10FFFF).
    bool startSequence(uint8_t c);

    void notJson() { m_fault = Fault::notJson; }

    struct Dropped {
        bool escaped = false;
        int hex = 0;
        uint32_t code = 0;
        bool needLow = false;
        int continuations = 0;
        uint8_t low = 0x80;
        uint8_t high = 0xBF;

        // Between two characters, where a string may be cut.
        bool between() const { return !escaped && hex == 0 && !needLow && continuations == 0; }
    };

    // What says whether a number passed over, however long, passes the
    // largest double, which the parser (reading as a double any number that
    // is no 64-bit integer) refuses: its first significant digits, whether a
    // nonzero one follows them, and the power of ten just above the first
    // (0.d1d2… × 10^power, sums held far from overflow).
    struct Magnitude {
        // Rounding to the largest double is decided within its 309 digits.
        static constexpr size_t kept = 800;
        static constexpr int64_t largest = int64_t(1) << 50;
        std::string digits;
        bool more = false;
        int64_t point = 0;
        int64_t exponent = 0;
        bool negativeExponent = false;

        void significant(char c)
        {
            if (digits.size() < kept)
                digits.push_back(c);
            else if (c != '0')
                more = true;
        }
        void integerDigit(char c)
        {
            if (c == '0' && digits.empty())
                return;
            significant(c);
            point = std::min(point + 1, largest);
        }
        void fractionDigit(char c)
        {
            if (c == '0' && digits.empty())
                point = std::max(point - 1, -largest);
            else
                significant(c);
        }
        bool overflows() const
        {
            if (digits.empty())
                return false;
            const int64_t power = point + (negativeExponent ? -exponent : exponent);
            // Below 10^308 or at least 10^309, beside 1.797… × 10^308.
            if (power != 309)
                return power > 309;
            std::string spelled = "0." + digits + (more ? "1" : "") + "e309";
            double value = 0;
            const auto [end, failure] = std::from_chars(spelled.data(), spelled.data() + spelled.size(), value);
            return failure == std::errc::result_out_of_range;
        }
    };

    // A dropped value being passed over: its containers open (whether each is
    // an object), what comes next, and the token it is in.
    struct Skip {
        enum class Expect : uint8_t { colon, value, valueOrClose, key, keyOrClose, commaOrClose };
        enum class Token : uint8_t { none, string, number, literal };
        std::vector<bool> objects;
        Magnitude magnitude;
        Expect expect = Expect::colon;
        Token token = Token::none;
        bool key = false;
        int number = 0;
        const char* literal = "";
    };

    ByteStream& m_in;
    Builder& m_builder;
    bool m_listing = false;
    List m_list;
    uint64_t m_text;
    bool m_afterKey = false;
    bool m_skipping = false;
    Skip m_skip;
    uint64_t m_longestNumber;
    bool m_quickly;
    // The bound of the string being read.
    uint64_t m_longest = 0;
    uint64_t m_numberLength = 0;
    // Each open container, whether an object; whether the next string is a
    // key, and the one being read; whether it is checked for a cut.
    std::vector<bool> m_objects;
    bool m_inObject = false;
    bool m_keyNext = false;
    bool m_stringIsKey = false;
    bool m_cutKey = false;
    Fault m_fault = Fault::none;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_afterSpace = false;
    bool m_stringStarts = false;
    bool m_dropString = false;
    uint64_t m_stringLength = 0;
    Dropped m_dropped;
    // On the heap: a stack grown past what is mapped has no way to say
    // there is no memory.
    std::vector<char> m_raw = std::vector<char>(64 * 1024);
    size_t m_rawAt = 0;
    size_t m_rawEnd = 0;
    std::vector<char> m_piece = std::vector<char>(64 * 1024);
    // What the parser has still to read of the piece.
    const char* m_next = nullptr;
    const char* m_last = nullptr;
};

// Used where the text is squeezed and where values are passed over alike.

inline size_t Text::plainRun(size_t at, size_t end) const
{
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t highs = 0x8080808080808080u;
    const auto hasZero = [](uint64_t v) { return (v - ones) & ~v & highs; };
    while (at + 8 <= end) {
        uint64_t v = 0;
        std::memcpy(&v, m_raw.data() + at, 8);
        const uint64_t below = (v - ones * 0x20) & ~v & highs; // a byte under 0x20
        if ((v & highs) | below | hasZero(v ^ (ones * '"')) | hasZero(v ^ (ones * '\\')))
            break;
        at += 8;
    }
    return at;
}

inline size_t Text::spaceRun(size_t at) const
{
    constexpr uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
    constexpr uint64_t ones = 0x0101010101010101u;
    // 0x80 in each byte that is zero.
    const auto zeros = [](uint64_t v) { return ~(((v & lows) + lows) | v | lows); };
    while (at + 8 <= m_rawEnd) {
        uint64_t v = 0;
        std::memcpy(&v, m_raw.data() + at, 8);
        const uint64_t blank
            = zeros(v ^ (ones * ' ')) | zeros(v ^ (ones * '\n')) | zeros(v ^ (ones * '\t')) | zeros(v ^ (ones * '\r'));
        if (blank != ~lows)
            break;
        at += 8;
    }
    while (at < m_rawEnd && space(m_raw[at]))
        ++at;
    return at;
}

inline auto Text::step(uint8_t c) -> Text::Step
{
    Dropped& d = m_dropped;
    if (d.hex > 0) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'             ? c - 'a' + 10
            : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                               : -1;
        if (digit < 0)
            return Step::fault;
        d.code = d.code * 16 + uint32_t(digit);
        if (--d.hex == 0) {
            const bool high = d.code >= 0xD800 && d.code <= 0xDBFF;
            const bool low = d.code >= 0xDC00 && d.code <= 0xDFFF;
            if (low != d.needLow)
                return Step::fault;
            d.needLow = high;
        }
    } else if (d.escaped) {
        d.escaped = false;
        if (c == 'u') {
            d.hex = 4;
            d.code = 0;
        } else if (d.needLow || !std::strchr("\"\\/bfnrt", c) || c == 0) {
            return Step::fault;
        }
    } else if (d.needLow) {
        if (c != '\\')
            return Step::fault;
        d.escaped = true;
    } else if (d.continuations > 0) {
        if (c < d.low || c > d.high)
            return Step::fault;
        d.low = 0x80;
        d.high = 0xBF;
        --d.continuations;
    } else if (c >= 0x20 && c < 0x80) {
        if (c == '"')
            return Step::closes;
        if (c == '\\')
            d.escaped = true;
    } else if (!startSequence(c)) {
        return Step::fault;
    }
    return Step::on;
}

inline bool Text::startSequence(uint8_t c)
{
    Dropped& d = m_dropped;
    const utf8::Lead& lead = utf8::leads[c];
    d.continuations = lead.length - 1;
    d.low = lead.low;
    d.high = lead.high;
    return lead.length >= 2;
}

} // namespace pixmoor::projectJson::detail
