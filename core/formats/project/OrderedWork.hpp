#pragma once

// Work on a project's parts spread over the worker pool and taken back in
// the parts' order: what reading and writing a project of many parts does.

#include "document/WorkerPool.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace pixmoor {

// Items of work, each handed to the pool (add) or done on the calling thread
// (addHere), whose results `take` receives on the calling thread one at a
// time, in the order the items were added, whichever finished first; `take`
// returns false to stop (the items after it are then skipped, or finish
// unseen). At most `tasks` items, holding at most `bytes` between them (as
// add() says), are in flight: adding more takes the results in front first.
// Without a pool every item is done and taken as it is added.
//
// What an item throws (running out of memory) is thrown again by the call
// that takes its result. The work of an item must not refer to anything that
// is destroyed before the OrderedWork, which waits for every item in flight
// when it goes.
template <class Result> class OrderedWork {
public:
    using Take = std::function<bool(Result&)>;

    OrderedWork(WorkerPool* pool, size_t tasks, uint64_t bytes, Take take)
        : m_pool(pool)
        , m_tasks(tasks < 1 ? 1 : tasks)
        , m_bytes(bytes)
        , m_take(std::move(take))
    {
    }
    ~OrderedWork()
    {
        m_skip->store(true);
        while (!m_flight.empty())
            m_flight.pop_back(); // each waits for its work, or runs it here, skipped
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // False once `take` has said stop.
    bool add(std::function<Result()> work, uint64_t held)
    {
        if (m_stopped)
            return false;
        if (!m_pool)
            return addHere(std::move(work));
        while (!m_flight.empty() && (m_flight.size() >= m_tasks || m_held + held > m_bytes))
            if (!takeFront())
                return false;
        auto item = std::make_unique<Item>();
        item->held = held;
        Item* const target = item.get();
        item->task = m_pool->run([target, skip = m_skip, work = std::move(work)] {
            if (!skip->load())
                target->result.emplace(work());
        });
        m_held += held;
        m_flight.push_back(std::move(item));
        return takeDone();
    }

    bool addHere(const std::function<Result()>& work)
    {
        if (m_stopped)
            return false;
        auto item = std::make_unique<Item>();
        item->result.emplace(work());
        m_flight.push_back(std::move(item));
        return takeDone();
    }

    // Whether `take` has said stop: nothing more is added.
    bool stopped() const { return m_stopped; }

    // Takes every result left; false when `take` said stop, now or before.
    // Once it has, nothing more is taken: the items after the one it stopped
    // at were skipped or finished unseen, and a later item's result (its
    // error, most often) must not replace the one `take` stopped at.
    bool finish()
    {
        while (!m_stopped && !m_flight.empty())
            if (!takeFront())
                return false;
        return !m_stopped;
    }

private:
    struct Item {
        uint64_t held = 0;
        std::optional<Result> result;
        // Last, so that it goes first: it waits for the work that writes `result`.
        WorkerPool::Task task;
    };

    bool takeFront()
    {
        Item& front = *m_flight.front();
        front.task.wait();
        const bool go = m_take(*front.result);
        m_held -= front.held;
        m_flight.pop_front();
        if (!go) {
            m_stopped = true;
            m_skip->store(true);
        }
        return go;
    }

    // The results in front that are ready, taken now: what they hold goes as
    // soon as it can.
    bool takeDone()
    {
        while (!m_flight.empty() && m_flight.front()->task.done())
            if (!takeFront())
                return false;
        return true;
    }

    WorkerPool* m_pool;
    size_t m_tasks;
    uint64_t m_bytes;
    Take m_take;
    uint64_t m_held = 0;
    bool m_stopped = false;
    std::shared_ptr<std::atomic<bool>> m_skip = std::make_shared<std::atomic<bool>>(false);
    std::deque<std::unique_ptr<Item>> m_flight;
};

} // namespace pixmoor
