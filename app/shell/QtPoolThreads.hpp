#pragma once

#include <cstdint>
#include <optional>

namespace pixmoor {

// Qt draws large areas and converts large images on the threads of its global
// pool, and waits for ever for work given to a thread it could not start (as
// happens once the address space is nearly used up): such a thread stays
// counted as busy, and QCoreApplication's destructor waits for it too. The
// pool's threads are started once, at start-up, and kept for the program's
// life, so that later drawing never needs a new thread. Waits at most a few
// seconds for them. Where the process's address space (RLIMIT_AS) has no room
// left for the threads' stacks, none is started and the pool is left alone.
struct QtPoolStart {
    int asked = 0; // the threads the pool may have
    int started = 0; // those that started within the wait
    // Where there was no room for the threads: the address space they need
    // and what was left of it, in bytes.
    std::optional<uint64_t> needed, left;
};
QtPoolStart keepQtPoolThreads();

// The address space left under the process's limit (RLIMIT_AS), in bytes;
// none where the process has no limit.
std::optional<uint64_t> addressSpaceLeft();

} // namespace pixmoor
