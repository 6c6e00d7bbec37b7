// The values the builder drops, checked as the parser would check them and
// passed over as they arrive.

#include "formats/project/PassedOverText.hpp"

namespace pixmoor::projectJson::detail {

// Walks over JSON values the project does not keep, checking grammar, nesting and budget without
// storing them. Two ways share m_rawAt and m_skip: passQuickly takes values that have arrived
// whole, and the steps in passValue go on where it stops, so a value may be cut at any byte and
// resumed by the next call. The quick functions work on a local position and cost and return
// `none` when in doubt; only passQuickly commits the two. passValue returns true once the dropped
// value is complete, and false when the input has run out or m_fault is set.
bool Text::passValue()
{
    Skip& k = m_skip;
    while (m_rawAt < m_rawEnd) {
        // Whole values and members that have arrived go in a loop of
        // their own; the steps below take what it leaves. The loop passes
        // dense dropped values two to five times as fast as the steps alone
        // (manifest_json_bench: its passOver rows, quickly beside stepByStep),
        // so both are kept; the fuzz target holds them to the same verdicts.
        if (m_quickly && k.token == Skip::Token::none) {
            // False is no verdict here: m_rawAt stands after the last value the quick loop
            // committed, and the steps below judge what follows.
            if (passQuickly())
                return true;
            if (m_fault != Fault::none || m_rawAt == m_rawEnd)
                return false;
        }
        if (k.token == Skip::Token::string) {
            passDropped();
            if (m_fault != Fault::none || m_rawAt == m_rawEnd)
                return false;
            ++m_rawAt; // the closing quote
            k.token = Skip::Token::none;
            if (k.key)
                k.expect = Skip::Expect::colon;
            else if (valuePassed())
                return true;
            continue;
        }
        const char c = m_raw[m_rawAt];
        if (k.token == Skip::Token::number) {
            if (numeric(c)) {
                // However long: the parser never holds it, and it costs
                // the budget as one value.
                const char* const raw = m_raw.data();
                m_rawAt = digitRun(m_rawAt);
                if (m_rawAt == m_rawEnd || !numeric(raw[m_rawAt]))
                    continue;
                do {
                    if (!numberStep(raw[m_rawAt]))
                        return fail(Fault::notJson);
                } while (++m_rawAt < m_rawEnd && numeric(raw[m_rawAt]));
                continue;
            }
            // The byte that ends a number is left for the next round to read. A number may end in
            // states 1, 2, 4 and 7: "12" stops in 2, while "1." stops in 3 and "-" in 8 and both
            // are refused.
            if ((k.number != 1 && k.number != 2 && k.number != 4 && k.number != 7) || k.magnitude.overflows())
                return fail(Fault::notJson);
            k.token = Skip::Token::none;
            if (valuePassed())
                return true;
            continue;
        }
        if (k.token == Skip::Token::literal) {
            // k.literal points at the rest of the word, so "tr" at the end of one piece goes on
            // with "ue" in the next.
            if (c != *k.literal)
                return fail(Fault::notJson);
            ++m_rawAt;
            if (*++k.literal == '\0') {
                k.token = Skip::Token::none;
                if (valuePassed())
                    return true;
            }
            continue;
        }
        ++m_rawAt;
        if (space(c)) {
            m_rawAt = spaceRun(m_rawAt);
            continue;
        }
        using Expect = Skip::Expect;
        switch (k.expect) {
        case Expect::colon:
            if (c != ':')
                return fail(Fault::notJson);
            k.expect = Expect::value;
            break;
        case Expect::value:
        case Expect::valueOrClose:
            // Only a just opened array may close here. After a comma the state is plain value, so
            // "[1,]" is refused.
            if (c == ']' && k.expect == Expect::valueOrClose) {
                if (closeSkipped(false))
                    return true;
                break;
            }
            // Each value passed over costs what it would held.
            if (!m_builder.passOver(false))
                return fail(Fault::refused);
            if (c == '{' || c == '[') {
                // Skipped containers count on top of those the builder has open: 3 there and 2 in
                // k.objects make 5. Testing before the push refuses the one that would pass the
                // limit.
                if (m_builder.depth() + int64_t(k.objects.size()) >= json::maxNesting)
                    return fail(Fault::tooDeep);
                k.objects.push_back(c == '{');
                k.expect = c == '{' ? Expect::keyOrClose : Expect::valueOrClose;
            } else if (c == '"') {
                startSkippedString(false);
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                k.token = Skip::Token::number;
                k.number = 0;
                k.magnitude = {};
                numberStep(c);
            } else if (c == 't' || c == 'f' || c == 'n') {
                k.token = Skip::Token::literal;
                k.literal = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
            } else {
                return fail(Fault::notJson);
            }
            break;
        case Expect::key:
        case Expect::keyOrClose:
            if (c == '}' && k.expect == Expect::keyOrClose) {
                if (closeSkipped(true))
                    return true;
            } else if (c == '"') {
                if (!m_builder.passOver(true))
                    return fail(Fault::refused);
                startSkippedString(true);
            } else {
                return fail(Fault::notJson);
            }
            break;
        case Expect::commaOrClose:
            if (c == ',')
                k.expect = k.objects.back() ? Expect::key : Expect::value;
            else if (c == '}' || c == ']') {
                if (closeSkipped(c == '}'))
                    return true;
            } else {
                return fail(Fault::notJson);
            }
            break;
        }
        if (m_fault != Fault::none)
            return false;
    }
    return false;
}

// Looks ahead for a comma and a whole key the builder drops, on a local position, and moves
// m_rawAt just past the key only when both are there. Otherwise the member stays unread for the
// caller.
bool Text::nextMemberDropped()
{
    const char* const raw = m_raw.data();
    size_t at = m_rawAt;
    at = spaces(at);
    if (at == m_rawEnd || raw[at] != ',')
        return false;
    at = spaces(at + 1);
    if (at == m_rawEnd || raw[at] != '"')
        return false;
    const size_t from = ++at;
    // Reaching `last` means that no closing quote came in reach, so a key cut by the end of the
    // piece, or one of longestKey bytes or more, is not taken here.
    const size_t last = std::min(m_rawEnd, from + longestKey);
    while (at < last && plain(raw[at]))
        ++at;
    // The raw bytes can stand for the key because the scan let nothing but plain characters
    // through.
    if (at == last || raw[at] != '"' || !m_builder.drops(std::string_view(raw + from, at - from)))
        return false;
    if (!m_builder.passOver(true))
        return fail(Fault::refused);
    m_rawAt = at + 1;
    m_skip = {};
    m_skipping = true;
    return true;
}

// Each round takes one value, with its comma and key where the state calls for them, and commits
// position and cost together. Containers are passed whole inside quickValue, so nothing is pushed
// to k.objects and depth is worked out once. The bracket that closes a container the steps opened
// is left to the steps.
inline bool Text::passQuickly()
{
    using Expect = Skip::Expect;
    Skip& k = m_skip;
    const char* const raw = m_raw.data();
    const int64_t depth = m_builder.depth() + int64_t(k.objects.size());
    for (;;) {
        size_t at = spaces(m_rawAt);
        if (at == m_rawEnd)
            return false;
        uint64_t cost = 0;
        const bool inObject = !k.objects.empty() && k.objects.back();
        switch (k.expect) {
        case Expect::colon:
            if (raw[at] != ':')
                return false;
            at = spaces(at + 1);
            break;
        case Expect::value:
        case Expect::valueOrClose: break;
        case Expect::key:
        case Expect::keyOrClose:
        case Expect::commaOrClose:
            if (k.expect == Expect::commaOrClose) {
                if (raw[at] != ',')
                    return false;
                at = spaces(at + 1);
            }
            if (inObject) {
                at = quickKey(at, cost);
                if (at == none)
                    return false;
            }
            break;
        }
        at = quickValue(at, depth, cost);
        // When the budget does not cover the whole value nothing is charged; the steps then charge
        // it piece by piece and raise the refusal.
        if (at == none || cost > m_builder.budgetLeft())
            return false;
        m_builder.passOver(cost);
        m_rawAt = at;
        if (k.expect != Expect::commaOrClose && valuePassed())
            return true;
    }
}

// Returns where the member's value should start, which may be m_rawEnd; quickValue tests for that.
// On `none` the cost may have grown already, and passQuickly discards it.
inline size_t Text::quickKey(size_t at, uint64_t& cost)
{
    if (at == m_rawEnd || m_raw[at] != '"')
        return none;
    at = quickString(at + 1);
    if (at == none)
        return none;
    cost += Builder::keyCost;
    at = spaces(at + 1);
    if (at == m_rawEnd || m_raw[at] != ':')
        return none;
    return spaces(at + 1);
}

// Returns the position after a whole value, calling itself for what a container holds. {"a":[1,2]}
// adds four value costs and one key cost. A failure deep inside gives up the outermost value too,
// and the steps read that again from its start.
inline size_t Text::quickValue(size_t at, int64_t depth, uint64_t& cost)
{
    const char* const raw = m_raw.data();
    if (at >= m_rawEnd)
        return none;
    cost += Builder::valueCost;
    const char c = raw[at];
    if (c == '"') {
        const size_t close = quickString(at + 1);
        return close == none ? none : close + 1;
    }
    if (c == '-' || (c >= '0' && c <= '9'))
        return quickNumber(at);
    if (c == 't' || c == 'f' || c == 'n') {
        const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
        if (m_rawEnd - at < word.size() || std::memcmp(raw + at, word.data(), word.size()) != 0)
            return none;
        return at + word.size();
    }
    if (c != '[' && c != '{')
        return none;
    // Bounds the recursion as well as the nesting, since each inner value gets depth + 1. At the
    // limit the steps take over and report tooDeep.
    if (depth >= json::maxNesting)
        return none;
    const bool object = c == '{';
    const char closing = object ? '}' : ']';
    at = spaces(at + 1);
    if (at == m_rawEnd)
        return none;
    if (raw[at] == closing)
        return at + 1;
    for (;;) {
        if (object) {
            at = quickKey(at, cost);
            if (at == none)
                return none;
        }
        at = quickValue(at, depth + 1, cost);
        if (at == none)
            return none;
        at = spaces(at);
        if (at == m_rawEnd)
            return none;
        if (raw[at] == closing)
            return at + 1;
        if (raw[at] != ',')
            return none;
        at = spaces(at + 1);
    }
}

inline size_t Text::quickString(size_t at) const
{
    const auto* const raw = reinterpret_cast<const uint8_t*>(m_raw.data());
    const size_t end = m_rawEnd;
    const auto hex = [&](size_t from) -> int32_t {
        if (end - from < 4)
            return -1;
        uint32_t code = 0;
        for (size_t i = from; i < from + 4; ++i) {
            const uint8_t d = raw[i];
            const int digit = d >= '0' && d <= '9' ? d - '0'
                : d >= 'a' && d <= 'f'             ? d - 'a' + 10
                : d >= 'A' && d <= 'F'             ? d - 'A' + 10
                                                   : -1;
            if (digit < 0)
                return -1;
            code = code * 16 + uint32_t(digit);
        }
        return int32_t(code);
    };
    // Short strings byte by byte, long ones eight bytes at a time.
    for (size_t shortEnd = std::min(end, at + 16); at < shortEnd && plain(char(raw[at]));)
        ++at;
    for (;;) {
        if (at < end && plain(char(raw[at])))
            at = plainRun(at);
        if (at >= end)
            return none;
        const uint8_t c = raw[at];
        if (c == '"')
            return at;
        // The quote lies in this range too, so the test for it has to come first.
        if (c >= 0x20 && c < 0x80 && c != '\\') {
            ++at;
            continue;
        }
        if (c == '\\') {
            if (at + 1 >= end)
                return none;
            const uint8_t e = raw[at + 1];
            if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
                at += 2;
                continue;
            }
            if (e != 'u')
                return none;
            const int32_t code = hex(at + 2);
            if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF))
                return none;
            at += 6;
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (end - at < 2 || raw[at] != '\\' || raw[at + 1] != 'u')
                    return none;
                const int32_t low = hex(at + 2);
                if (low < 0xDC00 || low > 0xDFFF)
                    return none;
                at += 6;
            }
            continue;
        }
        // UTF-8 of two to four bytes, as the parser takes it, and no
        // control character.
        if (c < 0x80)
            return none;
        const size_t length = utf8::sequenceLength({ raw, end }, at);
        if (length == 0)
            return none;
        at += length;
    }
}

inline size_t Text::quickNumber(size_t at) const
{
    const char* const raw = m_raw.data();
    const size_t end = m_rawEnd, begin = at;
    const auto digit = [&](size_t i) { return i < end && raw[i] >= '0' && raw[i] <= '9'; };
    const auto digits = [&](size_t i) {
        while (digit(i))
            ++i;
        return i;
    };
    if (at < end && raw[at] == '-')
        ++at;
    if (!digit(at))
        return none;
    at = raw[at] == '0' ? at + 1 : digits(at);
    if (at < end && raw[at] == '.') {
        const size_t from = at + 1;
        at = digits(from);
        if (at == from)
            return none;
    }
    if (at < end && (raw[at] == 'e' || raw[at] == 'E')) {
        ++at;
        if (at < end && (raw[at] == '+' || raw[at] == '-'))
            ++at;
        const size_t from = at;
        at = digits(from);
        // Only the steps weigh a magnitude, so 1e308 is left to them, and so is 1e005, as the test
        // counts digits and not their value.
        if (at == from || at - from > 2)
            return none;
    }
    // A number cut by the end of what has arrived, or one the grammar
    // refuses ("01", "1.2.3"), or a long one: the steps take it.
    if (at >= end || numeric(raw[at]) || at - begin > quickDigits)
        return none;
    return at;
}

// Passes digits eight at a time once Magnitude holds as many as it keeps. From then on a digit
// matters only for being other than 0 and, before the point, for its place. A rest of fewer than
// eight bytes, or a group with another byte in it, goes to numberStep.
inline size_t Text::digitRun(size_t at)
{
    Magnitude& m = m_skip.magnitude;
    const int n = m_skip.number;
    if ((n != 2 && n != 4) || m.digits.size() < Magnitude::kept)
        return at;
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t highs = 0x8080808080808080u;
    const size_t from = at;
    uint64_t nonzero = 0;
    while (at + 8 <= m_rawEnd) {
        uint64_t v = 0;
        std::memcpy(&v, m_raw.data() + at, 8);
        // Takes '0' from all eight bytes at once. A '9' becomes 9, and 9 + 0x76 = 0x7F keeps the
        // high bit clear; a ':' becomes 10 and reaches 0x80; a '.' wraps to 0xFE. One set high bit
        // ends the run.
        const uint64_t d = v - ones * '0';
        // Each byte '0' to '9': no borrow out of it, and below 10.
        if (((d | (d + ones * (0x80 - 10))) & highs) != 0 || (v & highs) != 0)
            break;
        nonzero |= d;
        at += 8;
    }
    m.more = m.more || nonzero != 0;
    // Digits before the point move it right, 16 skipped digits by 16, up to the cap; digits after
    // it do not.
    if (n == 2)
        m.point = std::min(m.point + int64_t(at - from), Magnitude::largest);
    return at;
}

// Moves the number grammar on by one character, or returns false where it cannot go on. "-0.5e+3"
// runs through states 8, 1, 3, 4, 5, 6 and 7. State 2 is an integer part that does not begin with
// 0 and so may take more digits.
inline bool Text::numberStep(char c)
{
    int& n = m_skip.number;
    Magnitude& m = m_skip.magnitude;
    const bool digit = c >= '0' && c <= '9';
    switch (n) {
    case 0:
        if (c == '-')
            return (n = 8), true;
        [[fallthrough]];
    case 8:
        if (!digit)
            return false;
        n = c == '0' ? 1 : 2;
        m.integerDigit(c);
        return true;
    case 1:
    case 2:
        if (digit && n == 2)
            return m.integerDigit(c), true;
        if (c == '.')
            return (n = 3), true;
        if (c == 'e' || c == 'E')
            return (n = 5), true;
        return false;
    case 3:
    case 4:
        if (digit)
            return (n = 4), m.fractionDigit(c), true;
        // The exponent needs a digit after the point first, so "1.e5" is refused in state 3.
        if ((c == 'e' || c == 'E') && n == 4)
            return (n = 5), true;
        return false;
    case 5:
        if (c == '+' || c == '-')
            return (n = 6), m.negativeExponent = c == '-', true;
        [[fallthrough]];
    case 6:
    case 7:
        if (!digit)
            return false;
        n = 7;
        m.exponent = std::min(m.exponent * 10 + (c - '0'), Magnitude::largest);
        return true;
    default: return false;
    }
}

// Stops at the closing quote, at a fault or at the end of the input. passValue tells these apart
// by m_fault and m_rawAt, so the position has to stay on the quote.
void Text::passDropped()
{
    while (m_rawAt < m_rawEnd) {
        if (m_dropped.between())
            m_rawAt = plainRun(m_rawAt);
        if (m_rawAt == m_rawEnd)
            return;
        switch (step(static_cast<uint8_t>(m_raw[m_rawAt]))) {
        case Step::on: ++m_rawAt; break;
        case Step::closes: return; // the main loop closes the string
        case Step::fault: return notJson();
        }
    }
}

} // namespace pixmoor::projectJson::detail
