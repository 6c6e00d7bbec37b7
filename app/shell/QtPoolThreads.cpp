#include "app/shell/QtPoolThreads.hpp"

#include <QSemaphore>
#include <QThreadPool>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <memory>

namespace pixmoor {

std::optional<uint64_t> addressSpaceLeft()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    // The pages mapped now: the first field of /proc/self/statm.
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    if (!(statm >> pages))
        return std::nullopt;
    const uint64_t mapped = pages * uint64_t(sysconf(_SC_PAGESIZE));
    return mapped < limit.rlim_cur ? uint64_t(limit.rlim_cur) - mapped : 0;
}

QtPoolStart keepQtPoolThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    QtPoolStart outcome;
    outcome.asked = pool->maxThreadCount();
    // Each thread maps its stack (8 MiB unless the pool says otherwise), and
    // a thread's first allocations may take an arena of malloc's (64 MiB of
    // address space) and glib's per-thread caches: a pool that cannot have
    // them all is not started, rather than started in part.
    constexpr uint64_t MiB = uint64_t(1) << 20;
    const uint64_t stack = pool->stackSize() > 0 ? uint64_t(pool->stackSize()) : 8 * MiB;
    const uint64_t needed = uint64_t(outcome.asked) * stack + 64 * MiB;
    if (const auto left = addressSpaceLeft(); left && *left < needed) {
        outcome.needed = needed;
        outcome.left = *left;
        return outcome;
    }
    pool->setExpiryTimeout(-1);
    const int count = outcome.asked;
    // Every task holds its thread until all have started, so that each
    // starts a thread of its own. The semaphores outlive this call.
    const auto started = std::make_shared<QSemaphore>(), release = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i)
        pool->start([started, release] {
            started->release();
            release->acquire();
        });
    // A thread that could not start leaves its task waiting: the others are
    // let go after a few seconds all the same.
    outcome.started = started->tryAcquire(count, 5000) ? count : started->available();
    release->release(count);
    return outcome;
}

} // namespace pixmoor
