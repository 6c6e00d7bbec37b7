#pragma once

// A function that one thread hands to another through a queue whose own lock
// a race detector cannot see: Qt's queued calls, whose event queue and its
// lock live in the Qt library, built without the detector's instrumentation.
// The function, and everything it holds (a copied document, what a worker
// threw, another function), is published with a release as each copy of it is
// made, and acquired before it is called or destroyed, so that the hand-over
// the queue makes is one the detector sees too. The order is the queue's: this
// adds no waiting.
//
//     QMetaObject::invokeMethod(receiver, handedOver([result] { ... }), Qt::QueuedConnection);

#include <atomic>
#include <type_traits>
#include <utility>

namespace pixmoor {

template <class Function> class HandedOver {
public:
    explicit HandedOver(Function function)
        : m_function(std::move(function))
    {
        publish();
    }
    HandedOver(HandedOver&& other)
        : m_function((other.acquire(), std::move(other.m_function)))
    {
        publish();
    }
    HandedOver(const HandedOver& other)
        : m_function((other.acquire(), other.m_function))
    {
        publish();
    }
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    // The function's captures are destroyed after this, on the thread that
    // received it.
    ~HandedOver() { acquire(); }

    decltype(auto) operator()()
    {
        acquire();
        return m_function();
    }

private:
    void publish() { m_published.store(true, std::memory_order_release); }
    void acquire() const { (void)m_published.load(std::memory_order_acquire); }

    Function m_function;
    std::atomic<bool> m_published { false };
};

template <class Function> HandedOver<std::decay_t<Function>> handedOver(Function&& function)
{
    return HandedOver<std::decay_t<Function>>(std::forward<Function>(function));
}

} // namespace pixmoor
