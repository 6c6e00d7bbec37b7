/*
 * Builds archive paths for named entries by joining a folder and a cleaned name, then numbering
 * the result until its caseless key is new to the table.
 */
#include "formats/ProjectEntryNames.hpp"

#include "formats/ProjectNames.hpp"

namespace pixmoor::projectEntries {

std::string_view folder(PartKind kind)
{
    switch (kind) {
    case PartKind::screen: return "screens";
    case PartKind::sprite: return "sprites";
    case PartKind::tile: return "tiles";
    }
    return "screens";
}

std::string fileName(std::string_view name)
{
    std::string result(name);
    for (char& c : result) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative, pass the test below
        // 0x20 and be replaced.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == ':' || c == '\\' || byte < 0x20 || byte == 0x7F)
            c = '-';
    }
    return result;
}

std::string PathTable::path(std::string_view folder, std::string_view name, std::string_view extension)
{
    const std::string stem = std::string(folder) + "/" + fileName(name);
    std::string candidate = stem + "." + std::string(extension);
    // After "maps/Cave.json", the name "cave" gives "maps/cave 2.json", and a further "cave" gives
    // "maps/cave 3.json".
    for (uint64_t number = 2; m_taken.contains(projectNames::caselessKey(candidate)); ++number)
        candidate = stem + " " + std::to_string(number) + "." + std::string(extension);
    m_taken.insert(projectNames::caselessKey(candidate));
    return candidate;
}

} // namespace pixmoor::projectEntries
