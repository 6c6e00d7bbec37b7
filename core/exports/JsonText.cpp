#include "exports/JsonText.hpp"

#include <nlohmann/json.hpp>

#include <random>

#include <sys/mman.h>

namespace pixmoor::jsontext {

namespace {

// A text of a large map takes hundreds of megabytes of fresh memory, whose
// pages cost a fault each: the whole 2 MiB spans of it may be huge pages.
void adviseHugePages(void* memory, size_t bytes)
{
    constexpr uintptr_t hugePage = uintptr_t(1) << 21;
    const auto start = (reinterpret_cast<uintptr_t>(memory) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

} // namespace

SplicedText::SplicedText()
{
    // A placeholder is a string no name in the document holds: a random
    // number in it makes a name that looks alike as good as impossible.
    std::random_device device;
    const uint64_t nonce = (uint64_t(device()) << 32) ^ device();
    char digits[17] {};
    std::to_chars(digits, digits + 16, nonce, 16);
    m_prefix = "@pixmoor-list-" + std::string(digits) + "-";
}

nlohmann::json SplicedText::placeholder(ListWriter writer, size_t estimate)
{
    m_lists.emplace_back(std::move(writer), estimate);
    return m_prefix + std::to_string(m_lists.size() - 1) + "@";
}

std::optional<std::vector<uint8_t>> SplicedText::dump(const nlohmann::json& document) const
{
    const std::string skeleton = document.dump(2);
    size_t total = skeleton.size();
    for (const auto& list : m_lists)
        total += list.second;
    Output out;
    out.bytes.reserve(total);
    adviseHugePages(out.bytes.data(), out.bytes.capacity());
    const std::string opening = "\"" + m_prefix;
    size_t from = 0;
    for (size_t found = skeleton.find(opening); found != std::string::npos; found = skeleton.find(opening, from)) {
        const size_t numberStart = found + opening.size();
        const size_t closing = skeleton.find("@\"", numberStart);
        size_t index = 0;
        const auto parsed = std::from_chars(skeleton.data() + numberStart, skeleton.data() + closing, index);
        if (closing == std::string::npos || parsed.ptr != skeleton.data() + closing || index >= m_lists.size()) {
            // Not one of ours after all: copied as it stands.
            out.text(std::string_view(skeleton).substr(from, numberStart - from));
            from = numberStart;
            continue;
        }
        out.text(std::string_view(skeleton).substr(from, found - from));
        const size_t lineStart = skeleton.rfind('\n', found);
        const size_t first = lineStart == std::string::npos ? 0 : lineStart + 1;
        const size_t indent = skeleton.find_first_not_of(' ', first) - first;
        if (!m_lists[index].first(out, int(indent)))
            return std::nullopt;
        from = closing + 2;
    }
    out.text(std::string_view(skeleton).substr(from));
    return std::move(out.bytes);
}

} // namespace pixmoor::jsontext
