#pragma once

// How a project compares the names of its parts and maps.
//
// Two comparisons are used. "Exactly the name" is string equality under
// Unicode canonical equivalence (a precomposed É equals E followed by the
// combining acute accent); maps refer to their parts this way. "The same name
// ignoring case" compares both names after the full Unicode lower-case
// mapping (so "HERO" equals "Hero" and "ẞ" equals "ß", while "STRASSE" and
// "Straße" stay different names); no two parts, and no two maps, of a project
// may have the same name in this sense. Names are UTF-8; ill-formed sequences
// compare as U+FFFD.

#include <string>
#include <string_view>

namespace pixmoor::projectNames {

// The form under which names that are the same ignoring case are byte-equal:
// canonically decomposed, lower-cased and decomposed again.
std::string caselessKey(std::string_view name);

// Exactly the name: canonically equivalent strings.
bool same(std::string_view a, std::string_view b);

// The same name ignoring case.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// The name without white space and line breaks (Unicode White_Space) at either end.
std::string trimmed(std::string_view name);

} // namespace pixmoor::projectNames
