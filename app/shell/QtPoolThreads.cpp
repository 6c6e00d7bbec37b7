#include "app/shell/QtPoolThreads.hpp"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace pixmoor {

void keepQtPoolThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int count = pool->maxThreadCount();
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
    started->tryAcquire(count, 5000);
    release->release(count);
}

} // namespace pixmoor
