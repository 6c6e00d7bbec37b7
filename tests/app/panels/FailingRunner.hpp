#pragma once

#include "app/panels/BackgroundRunner.hpp"

#include <memory>
#include <new>
#include <utility>

namespace pixmoor {

// A runner whose jobs do their work and then run out of memory making its
// outcome, as work does when the closure that delivers it finds none: the
// work's result never arrives, only what it threw. The jobs run on `inner`.
class FailingRunner final : public BackgroundRunner {
public:
    explicit FailingRunner(std::shared_ptr<BackgroundRunner> inner)
        : m_inner(std::move(inner))
    {
    }

    void run(QObject* receiver, Work work, std::stop_token stop, Failure failed) override
    {
        m_inner->run(
            receiver,
            [work = std::move(work)](std::stop_token token) -> Delivery {
                (void)work(std::move(token));
                throw std::bad_alloc();
            },
            std::move(stop), std::move(failed));
    }

private:
    std::shared_ptr<BackgroundRunner> m_inner;
};

} // namespace pixmoor
