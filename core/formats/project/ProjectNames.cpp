#include "formats/project/ProjectNames.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace pixmoor::projectNames {
namespace {

bool isAscii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

icu::UnicodeString unicode(std::string_view text)
{
    // ICU addresses strings with 32-bit lengths; names never come near that,
    // and the readers cap their input long before.
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max()));
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

const icu::Normalizer2* decomposition()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? nfd : nullptr;
}

icu::UnicodeString decomposed(const icu::UnicodeString& text)
{
    const icu::Normalizer2* nfd = decomposition();
    if (!nfd)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = nfd->normalize(text, status);
    return U_SUCCESS(status) ? result : text;
}

std::string caselessAscii(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

} // namespace

std::string caselessKey(std::string_view name)
{
    // ASCII lowers to ASCII and is already in every normal form.
    if (isAscii(name))
        return caselessAscii(name);
    // NFD(lower(NFD(x))): the full lower-case mapping (not case folding, so
    // "ß" stays apart from "ss" and the ligature "ﬀ" from "ff"), taken between
    // canonical decompositions so that canonically equivalent names meet. The
    // mapping can produce a sequence that needs reordering (İ becomes i and a
    // combining dot), hence the second pass.
    icu::UnicodeString text = decomposed(unicode(name));
    text.toLower(icu::Locale::getRoot());
    return utf8(decomposed(text));
}

bool same(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    return decomposed(unicode(a)) == decomposed(unicode(b));
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return caselessKey(a) == caselessKey(b);
}

std::string trimmed(std::string_view name)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(std::min<size_t>(name.size(), std::numeric_limits<int32_t>::max()));

    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = previous;
    }
    return std::string(name.substr(size_t(start), size_t(end - start)));
}

} // namespace pixmoor::projectNames
