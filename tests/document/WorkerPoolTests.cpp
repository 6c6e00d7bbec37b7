#include "EventCeiling.hpp"
#include "Sanitizers.hpp"
#include "document/WorkerPool.hpp"
#include "pictures/ChildPeak.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace pixmoor;

namespace {

// Sums 1..count on `pool`, each number a task, and waits for them all.
uint64_t sumOnPool(WorkerPool& pool, unsigned count)
{
    std::atomic<uint64_t> sum { 0 };
    std::vector<WorkerPool::Task> tasks;
    for (unsigned i = 1; i <= count; ++i)
        tasks.push_back(pool.run([&sum, i] { sum.fetch_add(i, std::memory_order_relaxed); }));
    for (auto& task : tasks)
        task.wait();
    return sum.load();
}

// A task that hands `fanOut` tasks of its own to the pool, each of which does
// the same down to `depth` levels, and waits for them: every level waits
// inside a worker while its children are queued behind other waiting tasks.
void nested(WorkerPool& pool, int depth, int fanOut, std::atomic<int>& leaves)
{
    if (depth == 0) {
        leaves.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::vector<WorkerPool::Task> children;
    for (int i = 0; i < fanOut; ++i)
        children.push_back(pool.run([&pool, depth, fanOut, &leaves] { nested(pool, depth - 1, fanOut, leaves); }));
    // Dropping the handles waits, as wait() does.
}

} // namespace

TEST(WorkerPool, RunsEveryTaskOnceOnAtMostItsWorkers)
{
    for (const unsigned workers : { 1u, 2u, 7u }) {
        WorkerPool pool(workers);
        EXPECT_EQ(pool.size(), workers);
        EXPECT_EQ(sumOnPool(pool, 5000), uint64_t(5000) * 5001 / 2) << workers << " workers";

        // Tasks that take a while, so that the workers all get some: the
        // threads seen beside the waiting one are never more than the workers.
        std::mutex mutex;
        std::set<std::thread::id> seen;
        std::vector<WorkerPool::Task> tasks;
        for (int i = 0; i < 64; ++i)
            tasks.push_back(pool.run([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                std::lock_guard lock(mutex);
                seen.insert(std::this_thread::get_id());
            }));
        // A waiting thread runs the tasks no worker has taken: on a loaded
        // machine it may run them all before a worker is scheduled. So the
        // test waits for the event itself, a worker taking one, first.
        const auto deadline = std::chrono::steady_clock::now() + eventCeiling;
        const auto taken = [&] {
            std::lock_guard lock(mutex);
            return !seen.empty();
        };
        while (!taken() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (auto& task : tasks)
            task.wait();
        seen.erase(std::this_thread::get_id());
        EXPECT_LE(seen.size(), workers);
        EXPECT_GE(seen.size(), 1u);
    }
    EXPECT_GE(WorkerPool::shared().size(), 1u);
    EXPECT_EQ(&WorkerPool::shared(), &WorkerPool::shared());
}

TEST(WorkerPool, TasksThatWaitForTheirOwnTasksFinishOnAnyNumberOfWorkers)
{
    // More waiting tasks than workers at every level: a worker that waits
    // runs the children no worker has taken.
    for (const unsigned workers : { 1u, 2u, 4u }) {
        WorkerPool pool(workers);
        std::atomic<int> leaves { 0 };
        nested(pool, 4, 5, leaves);
        EXPECT_EQ(leaves.load(), 5 * 5 * 5 * 5) << workers << " workers";
    }
}

TEST(WorkerPool, TasksFromSeveralThreadsShareThePool)
{
    WorkerPool pool(3);
    std::vector<uint64_t> sums(6);
    {
        std::vector<std::jthread> callers;
        for (size_t t = 0; t < sums.size(); ++t)
            callers.emplace_back([&pool, &sums, t] { sums[t] = sumOnPool(pool, 2000 + unsigned(t)); });
    }
    for (size_t t = 0; t < sums.size(); ++t) {
        const uint64_t n = 2000 + t;
        EXPECT_EQ(sums[t], n * (n + 1) / 2);
    }
}

TEST(WorkerPool, HandlesWaitWhenDroppedOrReplacedAndReportDone)
{
    WorkerPool pool(2);
    std::atomic<int> ran { 0 };
    WorkerPool::Task empty;
    EXPECT_TRUE(empty.done());
    empty.wait();
    {
        WorkerPool::Task task = pool.run([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++ran;
        });
        task = pool.run([&] { ++ran; }); // waits for the first
        EXPECT_GE(ran.load(), 1);
        WorkerPool::Task moved = std::move(task);
        moved.wait();
        EXPECT_TRUE(moved.done());
        EXPECT_EQ(ran.load(), 2);
    }
    {
        WorkerPool::Task dropped = pool.run([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 3);

    // A pool destroyed with tasks queued leaves them to their handles.
    std::vector<WorkerPool::Task> left;
    std::atomic<bool> release { false };
    {
        WorkerPool gone(1);
        left.push_back(gone.run([&] {
            while (!release.load())
                std::this_thread::yield();
            ++ran;
        }));
        for (int i = 0; i < 10; ++i)
            left.push_back(gone.run([&] { ++ran; }));
        release = true;
    }
    left.clear();
    EXPECT_EQ(ran.load(), 14);
}

namespace {

// What a task throws reaches whoever waits for it, whether a worker ran the
// task or the waiting thread did, and leaves the worker ready for the next.
enum class Ran { onWorker, onWaiter };
class WorkerPoolFailure : public ::testing::TestWithParam<Ran> { };

TEST_P(WorkerPoolFailure, AThrowingTaskRethrowsInWaitAndTheWorkerGoesOn)
{
    WorkerPool pool(1);
    const bool onWorker = GetParam() == Ran::onWorker;
    std::atomic<bool> release { false };
    // Holds the one worker while the failing tasks are queued, so that they
    // are still untaken when waited for (onWaiter), or lets it go first.
    WorkerPool::Task holder = pool.run([&] {
        while (!release.load())
            std::this_thread::yield();
    });
    if (onWorker)
        release = true;
    WorkerPool::Task noMemory = pool.run([] { throw std::bad_alloc(); });
    WorkerPool::Task other = pool.run([] { throw std::runtime_error("refused"); });
    if (onWorker) {
        // Ran by the worker: wait until it has, without taking them here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(noMemory.done() && other.done()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(noMemory.done() && other.done());
    }
    EXPECT_THROW(noMemory.wait(), std::bad_alloc);
    EXPECT_THROW(noMemory.wait(), std::bad_alloc); // as often as waited for
    try {
        other.wait();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "refused");
    }
    release = true;
    holder.wait();

    // The worker is alive, and a handle dropped or replaced unwaited drops
    // what its task threw.
    std::atomic<int> ran { 0 };
    {
        WorkerPool::Task dropped = pool.run([] { throw std::bad_alloc(); });
        WorkerPool::Task replaced = pool.run([] { throw std::bad_alloc(); });
        replaced = pool.run([&] { ++ran; });
        replaced.wait();
    }
    WorkerPool::Task last = pool.run([&] { ++ran; });
    last.wait();
    EXPECT_EQ(ran.load(), 2);
}

INSTANTIATE_TEST_SUITE_P(WorkerPool, WorkerPoolFailure, ::testing::Values(Ran::onWorker, Ran::onWaiter),
    [](const auto& info) { return info.param == Ran::onWorker ? "OnWorker" : "OnWaiter"; });

// A child made by fork() works on a pool of its own: the parent's, copied
// without its workers, would hold the child's first task for good.
TEST(WorkerPool, AForkedChildWorksOnAPoolOfItsOwn)
{
    if (PIXMOOR_THREAD_SANITIZER)
        GTEST_SKIP() << "the thread sanitizer's runtime does not follow a fork of a process with threads";
    WorkerPool& parents = WorkerPool::shared();
    ASSERT_EQ(sumOnPool(parents, 64), 64u * 65 / 2);
    const auto outcome = child::run([&parents] {
        WorkerPool& own = WorkerPool::shared();
        if (&own == &parents)
            return 1;
        return sumOnPool(own, 64) == 64u * 65 / 2 && &WorkerPool::shared() == &own ? 0 : 2;
    });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitCode, 0) << outcome->ended;
    EXPECT_EQ(&WorkerPool::shared(), &parents);
}

} // namespace
