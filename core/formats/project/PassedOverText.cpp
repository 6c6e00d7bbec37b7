// The text the parser reads: white space squeezed, strings and numbers
// bounded, and a layer's list read as it arrives.

#include "formats/project/PassedOverText.hpp"

#include <bit>

namespace pixmoor::projectJson::detail {

bool Text::nextPiece()
{
    for (;;) {
        if (m_fault != Fault::none)
            return false;
        if (m_afterKey) {
            // The builder has the key: a value it drops is passed over
            // here, and the parser sees a 0 in its place.
            m_afterKey = false;
            if (m_builder.skipping()) {
                m_skip = {};
                m_skipping = true;
            } else if (m_builder.listsNext()) {
                m_list = {};
                m_listing = true;
            }
        }
        if (m_rawAt == m_rawEnd) {
            m_rawEnd = m_in.read(std::span(reinterpret_cast<uint8_t*>(m_raw.data()), m_raw.size()));
            m_rawAt = 0;
            if (m_rawEnd == 0)
                return false;
        }
        if (m_stringStarts) {
            m_stringStarts = false;
            m_dropString = m_builder.skipping();
            m_cutKey = !m_dropString && m_stringIsKey && m_builder.filtersKeys();
            m_longest = m_stringIsKey ? m_text : m_builder.longestValue(m_text);
            m_dropped = {};
            m_stringLength = 0;
        }
        const size_t kept = squeeze();
        if (kept > 0) {
            m_next = m_piece.data();
            m_last = m_piece.data() + kept;
            return true;
        }
    }
}

[[gnu::always_inline]] inline size_t Text::plainCharacters(size_t kept)
{
    // Each is a character of its own, as the steps would take it (the checks
    // of a key to be cut let it stand as it is), where no escape or UTF-8
    // sequence is under way; the run stops where the string would pass its
    // bound or a key to be cut its first bytes, which the steps then take.
    if (m_escaped || m_stringLength >= m_longest || (m_cutKey && !m_dropped.between()))
        return 0;
    uint64_t most = std::min<uint64_t>({ m_piece.size() - kept, m_longest - m_stringLength, m_rawEnd - m_rawAt });
    if (m_cutKey)
        most = m_stringLength < longestKey ? std::min(most, longestKey - m_stringLength) : 0;
    const char* const from = m_raw.data() + m_rawAt;
    char* const to = m_piece.data() + kept;
    // Short runs (most keys and names) byte by byte, long ones eight bytes
    // at a time.
    constexpr size_t shortRun = 16;
    const size_t shortEnd = size_t(std::min<uint64_t>(most, shortRun));
    size_t count = 0;
    while (count < shortEnd && plain(from[count])) {
        to[count] = from[count];
        ++count;
    }
    if (count == shortRun) {
        const size_t end = m_rawAt + size_t(most);
        size_t at = plainRun(m_rawAt + count, end);
        while (at < end && plain(m_raw[at]))
            ++at;
        std::memcpy(to + count, from + count, at - m_rawAt - count);
        count = at - m_rawAt;
    }
    m_rawAt += count;
    m_stringLength += count;
    return count;
}

size_t Text::squeeze()
{
    char* const piece = m_piece.data();
    size_t kept = 0;
    // A dropped value starts a piece (the one before ended with its key),
    // and the members after it that the builder drops too go with it:
    // the parser sees one key and a 0.
    if (m_skipping) {
        do {
            if (!passValue())
                return 0;
        } while (nextMemberDropped());
        if (m_fault != Fault::none)
            return 0;
        piece[kept++] = ':';
        piece[kept++] = '0';
    }
    // A layer's list of cells or values is read here, each element
    // handed to the builder as it comes: the parser sees a 0 in its
    // place (or the value itself, with its colon, where it is no list).
    if (m_listing) {
        const List::End end = passList();
        if (end == List::End::more || m_fault != Fault::none)
            return 0;
        piece[kept++] = ':';
        if (end == List::End::ended)
            piece[kept++] = '0';
    }
    while (m_rawAt < m_rawEnd && kept < m_piece.size()) {
        if (!m_inString) {
            // Numbers, literals and the commas between them, the bulk
            // of a long list, go straight over (in locals: the piece's
            // characters may alias any member).
            const char* const raw = m_raw.data();
            size_t at = m_rawAt;
            const size_t end = std::min(m_rawEnd, at + (m_piece.size() - kept));
            uint64_t number = m_numberLength;
            const uint64_t longest = m_longestNumber;
            const bool inObject = m_inObject;
            bool keyNext = m_keyNext;
            const size_t from = at;
            for (; at < end; ++at) {
                const char c = raw[at];
                const uint8_t kind = jsonCharacterKinds[static_cast<uint8_t>(c)];
                if (kind == numberCharacter) {
                    if (++number > longest)
                        break;
                } else if (kind == otherCharacter) {
                    number = 0;
                } else if (c == ',') {
                    number = 0;
                    keyNext = inObject;
                } else {
                    break;
                }
            }
            if (at > from) {
                std::memcpy(piece + kept, raw + from, at - from);
                kept += at - from;
                m_rawAt = at;
                m_numberLength = number;
                m_keyNext = keyNext;
                m_afterSpace = false;
                if (number > longest) {
                    m_fault = Fault::tooLongNumber;
                    break;
                }
                continue;
            }
        }
        if (m_inString) {
            if (m_cutKey && m_stringLength >= longestKey && m_dropped.between()) {
                // The parser has a key no decoder reads: the rest of it
                // is passed over.
                m_cutKey = false;
                m_dropString = true;
            }
            if (m_dropString) {
                passDropped();
                if (m_rawAt == m_rawEnd || m_fault != Fault::none)
                    break;
            } else if (const size_t moved = plainCharacters(kept); moved > 0) {
                kept += moved;
                m_afterSpace = false;
                continue;
            }
        }
        const char c = m_raw[m_rawAt++];
        if (c == '\0') {
            m_fault = Fault::notJson;
            break;
        }
        if (m_inString) {
            const bool closes = !m_escaped && c == '"';
            if (m_cutKey && !closes && step(static_cast<uint8_t>(c)) != Step::on) {
                m_fault = Fault::notJson;
                break;
            }
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (closes) {
                m_inString = false;
                piece[kept++] = c;
                // The piece ends with a key, so that the builder has it
                // before its value is read.
                if (m_stringIsKey) {
                    m_afterKey = true;
                    break;
                }
                continue;
            }
            if (m_dropString)
                continue;
            if (++m_stringLength > m_longest) {
                // Past a bound below the one of every string: an entry's
                // path that no entry can have.
                m_fault = m_longest < m_text ? Fault::notJson : Fault::tooLong;
                break;
            }
        } else {
            const uint8_t kind = kinds[static_cast<uint8_t>(c)];
            if (kind == numberCharacter) {
                if (++m_numberLength > m_longestNumber) {
                    m_fault = Fault::tooLongNumber;
                    break;
                }
                m_afterSpace = false;
                piece[kept++] = c;
                continue;
            }
            m_numberLength = 0;
            if (kind == spaceCharacter) {
                m_rawAt = spaceRun(m_rawAt);
                if (m_afterSpace)
                    continue;
                m_afterSpace = true;
                piece[kept++] = ' ';
                continue;
            }
            if (kind == structureCharacter)
                follow(c);
            else if (c == '"') {
                m_inString = true;
                m_stringStarts = true;
                m_stringIsKey = m_keyNext;
                m_keyNext = false;
                m_afterSpace = false;
                piece[kept++] = c;
                break;
            }
        }
        m_afterSpace = false;
        piece[kept++] = c;
    }
    return kept;
}

namespace {

// Whether the `unit` bytes after those at `at` repeat them, all arrived.
[[gnu::always_inline]] inline bool sameNext(const char* raw, size_t at, size_t unit, size_t end)
{
    if (end - at < 2 * unit)
        return false;
    if (unit <= 8 && end - at >= unit + 8) {
        uint64_t here = 0, next = 0;
        std::memcpy(&here, raw + at, 8);
        std::memcpy(&next, raw + at + unit, 8);
        // The unit's bytes: the low ones of a little-endian load.
        uint64_t mask = ~uint64_t(0);
        if (unit < 8)
            mask = std::endian::native == std::endian::little ? (uint64_t(1) << (8 * unit)) - 1
                                                              : ~uint64_t(0) << (8 * (8 - unit));
        return ((here ^ next) & mask) == 0;
    }
    return std::memcmp(raw + at, raw + at + unit, unit) == 0;
}

} // namespace

[[gnu::always_inline]] inline auto Text::wholeElement(size_t at) const -> Element
{
    const char* const raw = m_raw.data();
    const size_t end = m_rawEnd;
    Element element;
    size_t length = 0;
    if (raw[at] == 'n') {
        if (end - at < 5 || std::memcmp(raw + at, "null", 4) != 0)
            return element;
        length = 4;
    } else {
        const bool negative = raw[at] == '-';
        const size_t first = at + (negative ? 1 : 0);
        size_t i = first;
        uint64_t value = 0;
        while (i < end && i - first < 19 && raw[i] >= '0' && raw[i] <= '9')
            value = value * 10 + uint64_t(raw[i++] - '0');
        const size_t digits = i - first;
        if (i >= end || digits == 0 || digits > 18 || (digits > 1 && raw[first] == '0') || i - at > m_longestNumber)
            return element;
        element.value = negative ? -int64_t(value) : int64_t(value);
        length = i - at;
    }
    if (raw[at + length] != ',' && raw[at + length] != ']')
        return element;
    element.length = length;
    return element;
}

uint64_t Text::repeats(size_t at, size_t unit) const
{
    // How far the bytes repeat those a unit before them: whole units of it.
    const char* const raw = m_raw.data();
    const size_t end = m_rawEnd;
    size_t same = unit;
    while (at + same + 8 <= end) {
        uint64_t here = 0, before = 0;
        std::memcpy(&here, raw + at + same, 8);
        std::memcpy(&before, raw + at + same - unit, 8);
        if (here != before)
            break;
        same += 8;
    }
    while (at + same < end && raw[at + same] == raw[at + same - unit])
        ++same;
    return same / unit;
}

auto Text::passList() -> Text::List::End
{
    List& l = m_list;
    const char* const raw = m_raw.data();
    size_t at = m_rawAt;
    const size_t end = m_rawEnd;
    const auto failed = [&](Fault fault) {
        m_rawAt = at;
        m_fault = fault;
        return List::End::more;
    };
    while (at < end) {
        const char c = raw[at];
        if (l.token == List::Token::number) {
            if (c >= '0' && c <= '9') {
                if (l.leadingZero)
                    return failed(Fault::notJson);
                if (++l.length > m_longestNumber)
                    return failed(Fault::tooLongNumber);
                l.leadingZero = l.digits == 0 && c == '0';
                if (++l.digits > 19)
                    l.overflow = true;
                else
                    l.value = l.value * 10 + uint64_t(c - '0');
                ++at;
                continue;
            }
            // What ends an integer: anything else of a number makes one
            // that no layer holds.
            if (l.digits == 0 || numeric(c) || l.overflow
                || l.value > (l.negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX)))
                return failed(Fault::notJson);
            const int64_t value = l.negative ? int64_t(0 - l.value) : int64_t(l.value);
            l.token = List::Token::none;
            l.expect = List::Expect::commaOrClose;
            if (!m_builder.listElement(value))
                return failed(Fault::refused);
            continue;
        }
        if (l.token == List::Token::literal) {
            if (c != *l.literal)
                return failed(Fault::notJson);
            ++at;
            if (*++l.literal == '\0') {
                l.token = List::Token::none;
                l.expect = List::Expect::commaOrClose;
                if (!m_builder.listElement(std::nullopt))
                    return failed(Fault::refused);
            }
            continue;
        }
        if (space(c)) {
            at = spaceRun(at);
            continue;
        }
        switch (l.expect) {
        case List::Expect::colon:
            if (c != ':')
                return failed(Fault::notJson);
            ++at;
            l.expect = List::Expect::open;
            break;
        case List::Expect::open:
            if (c != '[') {
                m_rawAt = at;
                m_listing = false;
                m_builder.listNotThere();
                return List::End::notList;
            }
            ++at;
            if (!m_builder.listStarts())
                return failed(Fault::refused);
            l.expect = List::Expect::valueOrClose;
            break;
        case List::Expect::value:
        case List::Expect::valueOrClose:
            if (c == ']' && l.expect == List::Expect::valueOrClose)
                return listEnds(at + 1);
            {
                // Elements that have arrived whole, one after another.
                const size_t from = at;
                for (Element element = wholeElement(at); element.length > 0; element = wholeElement(at)) {
                    const size_t unit = element.length + 1;
                    if (raw[at + element.length] == ']') {
                        if (!m_builder.listElement(element.value))
                            return failed(Fault::refused);
                        return listEnds(at + unit);
                    }
                    // The same element and comma right after it: a run.
                    const uint64_t count = sameNext(raw, at, unit, end) ? repeats(at, unit) : 1;
                    if (count > 1 ? !m_builder.listRun(element.value, count) : !m_builder.listElement(element.value))
                        return failed(Fault::refused);
                    at += count * unit;
                    if (at >= end)
                        break;
                }
                if (at != from) {
                    l.expect = List::Expect::value;
                    break;
                }
            }
            if (c == 'n') {
                l.token = List::Token::literal;
                l.literal = "ull";
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                l.token = List::Token::number;
                l.negative = c == '-';
                l.value = l.negative ? 0 : uint64_t(c - '0');
                l.digits = l.negative ? 0 : 1;
                l.leadingZero = c == '0';
                l.overflow = false;
                l.length = 1;
            } else {
                return failed(Fault::notJson);
            }
            ++at;
            break;
        case List::Expect::commaOrClose:
            if (c == ']')
                return listEnds(at + 1);
            if (c != ',')
                return failed(Fault::notJson);
            ++at;
            l.expect = List::Expect::value;
            break;
        }
    }
    m_rawAt = at;
    return List::End::more;
}

void Text::follow(char c)
{
    switch (c) {
    case '{':
        m_objects.push_back(true);
        m_keyNext = true;
        break;
    case '[':
        m_objects.push_back(false);
        m_keyNext = false;
        break;
    case '}':
    case ']':
        if (!m_objects.empty())
            m_objects.pop_back();
        m_keyNext = false;
        break;
    case ',': m_keyNext = m_inObject; break;
    case ':': m_keyNext = false; break;
    default: break;
    }
    m_inObject = !m_objects.empty() && m_objects.back();
}

} // namespace pixmoor::projectJson::detail
