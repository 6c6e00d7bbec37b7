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

std::optional<uint64_t> memoryLeft()
{
    std::optional<uint64_t> left = availableMemory();
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return left;
    // The first field of statm: the pages mapped, reserved address space included.
    uint64_t pages = 0;
    std::ifstream statm("/proc/self/statm");
    if (!(statm >> pages))
        return left;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const uint64_t mapped = pages * uint64_t(pageSize > 0 ? pageSize : 4096);
    const uint64_t room = uint64_t(limit.rlim_cur) > mapped ? uint64_t(limit.rlim_cur) - mapped : 0;
    return left ? std::min(*left, room) : room;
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
