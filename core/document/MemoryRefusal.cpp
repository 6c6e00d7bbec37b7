#include "document/MemoryRefusal.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>

namespace pixmoor {

namespace {

constexpr std::string_view memoryAdvice = " Close other documents or programs, then try again.";

// An amount in the largest binary unit it reaches, in tenths below ten of
// them and whole from ten on; rounded up (what is needed) or down (what is
// free), so that neither is said more favourably than it is.
std::string memoryAmountRounded(uint64_t bytes, bool up)
{
    constexpr std::array<std::pair<uint64_t, const char*>, 4> units { { { uint64_t(1) << 40, " TiB" },
        { uint64_t(1) << 30, " GiB" }, { uint64_t(1) << 20, " MiB" }, { uint64_t(1) << 10, " KiB" } } };
    for (const auto& [unit, name] : units) {
        if (bytes < unit)
            continue;
        const uint64_t whole = bytes / unit, rest = bytes % unit;
        if (whole >= 10)
            return std::to_string(whole + (up && rest != 0 ? 1 : 0)) + name;
        // Exact in 64 bits: the rest is less than a unit of at most 2^40.
        uint64_t tenths = whole * 10 + rest * 10 / unit;
        if (up && rest * 10 % unit != 0)
            ++tenths;
        return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + name;
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace

std::string memoryRanOut(std::string_view doing)
{
    std::string text = "Memory ran out while ";
    text += doing;
    text += '.';
    text += memoryAdvice;
    return text;
}

std::string memoryShort(std::string_view what, uint64_t needed, uint64_t free)
{
    std::string text(what);
    text += " needs " + memoryAmountRounded(needed, true) + " of memory; " + memoryAmountRounded(free, false)
        + " is free.";
    text += memoryAdvice;
    return text;
}

std::optional<uint64_t> availableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line))
        if (line.starts_with("MemAvailable:"))
            return uint64_t(std::strtoull(line.c_str() + 13, nullptr, 10)) * 1024;
    const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return uint64_t(pages) * uint64_t(pageSize);
    return std::nullopt;
}

namespace {

// The first line of a file, empty when it cannot be read.
std::string firstLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The number after `key` in a file of "key value" lines (/proc/meminfo's
// "MemTotal:   123 kB", memory.stat's "inactive_file 123"), scaled.
std::optional<uint64_t> fieldOf(const std::filesystem::path& path, std::string_view key, uint64_t scale)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(key) && line.size() > key.size() && (line[key.size()] == ' ' || line[key.size()] == '\t'))
            return uint64_t(std::strtoull(line.c_str() + key.size(), nullptr, 10)) * scale;
    return std::nullopt;
}

std::optional<uint64_t> numberIn(const std::string& text)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    return uint64_t(std::strtoull(text.c_str(), nullptr, 10));
}

// What is left of `whole` once `used` and a tenth of `whole` are taken.
uint64_t leftOf(uint64_t whole, uint64_t used)
{
    const uint64_t reserved = used + whole / 10;
    return whole > reserved ? whole - reserved : 0;
}

void keepLeast(std::optional<uint64_t>& least, uint64_t left)
{
    least = least ? std::min(*least, left) : left;
}

// What the limits of the process's cgroup v2 leave, its own and each
// enclosing group's.
std::optional<uint64_t> cgroupLeft(const MemorySources& sources)
{
    std::ifstream in(sources.cgroup);
    std::string line, path;
    bool found = false;
    while (std::getline(in, line))
        if (line.starts_with("0::")) {
            path = line.substr(3);
            found = true;
        }
    if (!found)
        return std::nullopt;
    std::optional<uint64_t> least;
    std::filesystem::path relative = std::filesystem::path(path).relative_path();
    while (true) {
        const std::filesystem::path group = sources.cgroupRoot / relative;
        if (const auto max = numberIn(firstLine(group / "memory.max"))) {
            const uint64_t current = numberIn(firstLine(group / "memory.current")).value_or(*max);
            const uint64_t droppable = fieldOf(group / "memory.stat", "inactive_file", 1).value_or(0);
            keepLeast(least, leftOf(*max, current - std::min(current, droppable)));
        }
        if (relative.empty())
            break;
        relative = relative.has_parent_path() ? relative.parent_path() : std::filesystem::path();
    }
    return least;
}

} // namespace

std::optional<uint64_t> memoryLeft(const MemorySources& sources)
{
    std::optional<uint64_t> least;
    const auto total = fieldOf(sources.meminfo, "MemTotal:", 1024);
    const auto available = fieldOf(sources.meminfo, "MemAvailable:", 1024);
    if (total && available)
        keepLeast(least, leftOf(*total, *total - std::min(*total, *available)));
    else if (available)
        keepLeast(least, *available);
    if (const auto group = cgroupLeft(sources))
        keepLeast(least, *group);
    rlimit limit {};
    if (!sources.addressSpace || getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return least;
    // The first field of statm: the pages mapped, reserved address space included.
    uint64_t pages = 0;
    std::ifstream statm("/proc/self/statm");
    if (!(statm >> pages))
        return least;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const uint64_t mapped = pages * uint64_t(pageSize > 0 ? pageSize : 4096);
    keepLeast(least, leftOf(uint64_t(limit.rlim_cur), mapped));
    return least;
}

bool isOutOfMemory(const std::exception_ptr& error) noexcept
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace pixmoor
