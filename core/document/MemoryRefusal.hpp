#pragma once

#include <cstdint>
#include <exception>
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

// What this process can still hold, in bytes: the memory the system has
// available, or less where the process's address-space limit (RLIMIT_AS)
// leaves less room above what it has mapped; none where neither is known.
std::optional<uint64_t> memoryLeft();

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
