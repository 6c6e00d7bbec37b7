/*
 * Turns free text into file names that can stand side by side in one export folder. claim() cleans
 * the name with safeBase(), then numbers it until its lower-case form is absent from the set that
 * reserve() and earlier claims have filled. A fixed name therefore has to be reserved before the
 * claims that must avoid it.
 */
#include "exports/ExportNames.hpp"

#include "document/Utf8.hpp"

#include <algorithm>

namespace pixmoor {

namespace {

std::string folded(std::string_view name)
{
    std::string out(name);
    std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return out;
}

} // namespace

std::string ExportNames::safeBase(std::string_view name, std::string_view fallback)
{
    std::string out;
    out.reserve(std::min(name.size(), maxBaseBytes));
    for (size_t at = 0; at < name.size();) {
        const size_t length = utf8::sequenceLength(name, at);
        std::string_view piece = name.substr(at, std::max<size_t>(length, 1));
        const auto c = uint8_t(piece[0]);
        // C1 controls are two-byte sequences C2 80 to C2 9F.
        const bool control = c < 0x20 || c == 0x7F || (length == 2 && c == 0xC2 && uint8_t(piece[1]) < 0xA0);
        const bool refused
            = length == 0 || control || std::string_view("<>:\"/\\|?*").find(char(c)) != std::string_view::npos;
        if (refused)
            piece = "_";
        // Checked before appending, so a sequence is kept whole or left out: at 199 bytes, a
        // two-byte character ends the name.
        if (out.size() + piece.size() > maxBaseBytes)
            break;
        out += piece;
        at += std::max<size_t>(length, 1);
    }
    // Runs after the cut, which may itself have left a space or dot at the end.
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    if (out.empty() || out == "." || out == "..")
        return std::string(fallback);
    return out;
}

std::string ExportNameSet::claim(std::string_view name, std::string_view extension, std::string_view fallback)
{
    const std::string base = ExportNames::safeBase(name, fallback);
    std::string candidate = base + std::string(extension);
    // With "Map.png" taken, the next claim gets "Map 2.png". The number may take the base past
    // maxBaseBytes.
    for (int64_t number = 2; contains(candidate); ++number)
        candidate = base + " " + std::to_string(number) + std::string(extension);
    m_taken.insert(folded(candidate));
    return candidate;
}

void ExportNameSet::reserve(std::string_view fileName)
{
    m_taken.insert(folded(fileName));
}

bool ExportNameSet::contains(std::string_view fileName) const
{
    return m_taken.contains(folded(fileName));
}

} // namespace pixmoor
