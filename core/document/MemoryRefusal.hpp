#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pixmoor {

// Running out of memory says nothing about the file or the work: the same
// work succeeds once memory is free. The program says so in one of two
// shapes, with the same advice, wherever the work ran (editor, preview,
// thumbnailer):
//
//   memory ran out while the work was under way:
//     "Memory ran out while opening the document. Close other documents or programs, then try again."
//   the work was refused before it began, from the memory the system has free
//   (nothing ran out):
//     "The picture needs 3.2 GiB of memory; 1.1 GiB is free. Close other documents or programs, then try again."
//
// `std::bad_alloc` is caught once where work is handed off (a background
// task, a command, a reader's or writer's public entry) and said with these.

// "Memory ran out while " + doing + "." and the advice; `doing` is a phrase
// such as "opening the document".
std::string memoryRanOut(std::string_view doing);

// what + " needs " + needed + " of memory; " + free + " is free." and the
// advice; `what` starts the sentence ("The picture"). The amounts are in the
// largest binary unit they reach ("3.2 GiB", "640 MiB"), with a tenth below
// ten of it; what is needed is rounded up and what is free down.
std::string memoryShort(std::string_view what, uint64_t needed, uint64_t free);

// The memory the system could give this process now without swapping, in
// bytes; none where the system does not say.
std::optional<uint64_t> availableMemory();

// Where the system says how much memory there is: the files of the kernel's
// own interfaces, which tests point at files of their own.
struct MemorySources {
    // MemTotal and MemAvailable.
    std::filesystem::path meminfo = "/proc/meminfo";
    // The process's control group ("0::/path" for cgroup v2) ...
    std::filesystem::path cgroup = "/proc/self/cgroup";
    // ... under this root, each level of it with its memory.max,
    // memory.current and memory.stat.
    std::filesystem::path cgroupRoot = "/sys/fs/cgroup";
    // Whether the process's own address-space limit (RLIMIT_AS) counts.
    bool addressSpace = true;
};

// What this process may still take, in bytes: the least that any of these
// leaves, each less a reserve of a tenth of its whole, so that several
// programs taking memory at once leave the system that tenth:
//   the memory the system has available (MemAvailable; a tenth of MemTotal
//   kept back);
//   at each level of the process's cgroup v2 that has a memory.max, that
//   limit less what the group holds (memory.current, less the file cache it
//   can drop at once, memory.stat's inactive_file; a tenth of memory.max kept
//   back);
//   the room the address-space limit leaves above what the process has
//   mapped (a tenth of the limit kept back).
// None where none of them is known. What it says changes as this and other
// programs take and free memory: work that grows asks again.
std::optional<uint64_t> memoryLeft(const MemorySources& sources = {});

// What work that grows asks, again and again, to learn what it may still
// take (memoryLeft, or a figure of a test's own).
class MemoryGauge {
public:
    virtual ~MemoryGauge() = default;
    virtual std::optional<uint64_t> left() const = 0;
};

// The gauge of memoryLeft(sources).
class SystemMemory final : public MemoryGauge {
public:
    explicit SystemMemory(MemorySources sources = {})
        : m_sources(std::move(sources))
    {
    }
    std::optional<uint64_t> left() const override { return memoryLeft(m_sources); }

private:
    MemorySources m_sources;
};

// Whether `error` holds std::bad_alloc (or a type derived from it).
bool isOutOfMemory(const std::exception_ptr& error) noexcept;

// Runs `work` and returns what it returns; when memory runs out, returns
// what `refusal` makes instead.
template <class Work, class Refusal>
auto refusingWhenMemoryRunsOut(Work&& work, Refusal&& refusal) -> decltype(std::forward<Work>(work)())
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        return std::forward<Refusal>(refusal)();
    }
}

} // namespace pixmoor
