#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace pixmoor {

// The first `limit` user-perceived characters (grapheme clusters) of UTF-8
// text, as byte ranges of it: "é" written as e and a combining accent is one,
// and so is a carriage return with its line feed. Ill-formed bytes count as
// replacement characters; the text past the last cluster taken is never looked
// at. Without ICU's data every byte counts as a character.
std::vector<std::string_view> textCharacters(
    std::string_view text, int64_t limit = std::numeric_limits<int64_t>::max());

} // namespace pixmoor
