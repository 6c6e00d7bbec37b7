/*
 * Splits UTF-8 text into grapheme clusters with ICU's root-locale break iterator, returning views
 * into the caller's text, which must outlive them.
 */
#include "document/TextCharacters.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace pixmoor {

std::vector<std::string_view> textCharacters(std::string_view text, int64_t limit)
{
    std::vector<std::string_view> characters;
    if (text.empty())
        return characters;
    UErrorCode status = U_ZERO_ERROR;
    // Break positions are 32-bit: a longer text is cut.
    const auto length = int64_t(std::min<size_t>(text.size(), INT32_MAX));
    UText* utext = utext_openUTF8(nullptr, text.data(), length, &status);
    // Declared before the iterator, so it is destroyed after it and the text stays open as long as
    // the iterator exists.
    std::unique_ptr<UText, decltype(&utext_close)> closer(utext, &utext_close);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The iterator may be null after a failure, so it is touched only on success.
    if (U_SUCCESS(status))
        breaks->setText(utext, status);
    if (U_FAILURE(status)) {
        for (size_t i = 0; i < size_t(length) && int64_t(characters.size()) < limit; ++i)
            characters.push_back(text.substr(i, 1));
        return characters;
    }
    // UTF-8 UText indices are byte offsets into the text.
    int32_t start = breaks->first();
    // The limit is tested before each cluster is added, so a limit of 0 gives an empty list.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE && int64_t(characters.size()) < limit;
         start = end, end = breaks->next())
        characters.push_back(text.substr(size_t(start), size_t(end - start)));
    return characters;
}

} // namespace pixmoor
