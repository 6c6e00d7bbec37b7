// The text the parser reads: white space squeezed, strings and numbers
// bounded, and a layer's list read as it arrives.

#include "formats/project/PassedOverText.hpp"

namespace pixmoor::projectJson::detail {

auto Text::underflow() -> Text::int_type
{
    for (;;) {
        if (m_fault != Fault::none)
            return traits_type::eof();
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
                return traits_type::eof();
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
            setg(m_piece.data(), m_piece.data(), m_piece.data() + kept);
            return traits_type::to_int_type(m_piece[0]);
        }
    }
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

auto Text::elementRun(size_t at) const -> Run
{
    // The element and its comma: null, or an integer of no more than 18
    // digits written as JSON writes it, all arrived.
    const char* const raw = m_raw.data();
    const size_t end = m_rawEnd;
    Run run;
    if (raw[at] == 'n') {
        if (end - at < 5 || std::memcmp(raw + at, "null,", 5) != 0)
            return run;
        run.unit = 5;
    } else {
        size_t digits = 0;
        uint64_t value = 0;
        while (at + digits < end && digits < 18 && raw[at + digits] >= '0' && raw[at + digits] <= '9')
            value = value * 10 + uint64_t(raw[at + digits++] - '0');
        if (digits == 0 || digits > m_longestNumber || (digits > 1 && raw[at] == '0') || at + digits >= end
            || raw[at + digits] != ',')
            return run;
        run.unit = digits + 1;
        run.value = int64_t(value);
    }
    // How far the bytes repeat those a unit before them: whole units of it.
    size_t same = run.unit;
    while (at + same + 8 <= end) {
        uint64_t here = 0, before = 0;
        std::memcpy(&here, raw + at + same, 8);
        std::memcpy(&before, raw + at + same - run.unit, 8);
        if (here != before)
            break;
        same += 8;
    }
    while (at + same < end && raw[at + same] == raw[at + same - run.unit])
        ++same;
    run.count = same / run.unit;
    return run;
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
            l.skipRuns = 0;
            break;
        case List::Expect::value:
        case List::Expect::valueOrClose:
            if (c == ']' && l.expect == List::Expect::valueOrClose)
                return listEnds(at + 1);
            // A list of varied elements (a painted layer) is looked at for
            // runs only now and then.
            if (l.skipRuns > 0) {
                --l.skipRuns;
            } else if (const auto run = elementRun(at); run.count > 1) {
                if (!m_builder.listRun(run.value, run.count))
                    return failed(Fault::refused);
                at += run.count * run.unit;
                l.expect = List::Expect::value;
                break;
            } else {
                l.skipRuns = 15;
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
