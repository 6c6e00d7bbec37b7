/*
 * Runs work that throws through both kinds of runner and checks who hears of it. The parameterised
 * test passes run() a receiver, a work function that would return a delivery, and a failure
 * callback, then waits for the callback and inspects the exception it was given. The last test
 * destroys the receiver before the work is finished and expects silence instead.
 */
#include "app/panels/BackgroundRunner.hpp"

#include "EventCeiling.hpp"
#include "document/MemoryRefusal.hpp"

#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

namespace pixmoor {
namespace {

struct ThrowCase {
    const char* name;
    bool threads; // a ThreadRunner, else a ManualRunner the test finishes
    std::function<void()> fault;
    bool outOfMemory;
};

class BackgroundRunnerFailures : public ::testing::TestWithParam<ThrowCase> { };

// Work that throws delivers nothing of its own, but whoever waits for it hears
// what it threw, on the GUI thread: never silence.
TEST_P(BackgroundRunnerFailures, WhatTheWorkThrowsReachesWhoeverWaits)
{
    const ThrowCase& row = GetParam();
    QObject receiver;
    std::shared_ptr<BackgroundRunner> runner;
    // Made for the thread rows too, so that finishAll() below needs no branch; there it has no
    // work queued.
    auto manual = std::make_shared<ManualRunner>();
    if (row.threads)
        runner = std::make_shared<ThreadRunner>();
    else
        runner = manual;
    bool delivered = false;
    std::optional<std::exception_ptr> heard;
    bool heardOnGuiThread = false;
    runner->run(
        &receiver,
        [&](std::stop_token) -> BackgroundRunner::Delivery {
            row.fault();
            // Not reached in any row, since each fault throws first; the flag would expose a
            // delivery made in spite of that.
            return [&] { delivered = true; };
        },
        {},
        [&](std::exception_ptr error) {
            heard = error;
            heardOnGuiThread = QThread::currentThread() == receiver.thread();
        });
    manual->finishAll();
    // A thread's failure comes back through the event loop, so the wait has to keep processing
    // events rather than block.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.has_value(); }, eventCeilingMs));
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(heardOnGuiThread);
    EXPECT_EQ(isOutOfMemory(*heard), row.outOfMemory);
    if (!row.outOfMemory) {
        EXPECT_THROW(std::rethrow_exception(*heard), std::runtime_error);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, BackgroundRunnerFailures,
    ::testing::Values(ThrowCase { "threadOutOfMemory", true, [] { throw std::bad_alloc(); }, true },
        ThrowCase { "threadOtherFailure", true, [] { throw std::runtime_error("disk"); }, false },
        ThrowCase { "manualOutOfMemory", false, [] { throw std::bad_alloc(); }, true },
        ThrowCase { "manualOtherFailure", false, [] { throw std::runtime_error("disk"); }, false }),
    [](const auto& info) { return std::string(info.param.name); });

// The failure, like a delivery, is only for a receiver that still exists.
TEST(BackgroundRunner, AFailureForAReceiverThatWentIsDropped)
{
    ManualRunner runner;
    bool heard = false;
    {
        QObject receiver;
        runner.run(
            &receiver, [](std::stop_token) -> BackgroundRunner::Delivery { throw std::bad_alloc(); }, {},
            [&](std::exception_ptr) { heard = true; });
    }
    // True although nobody is told: the work was there to finish, and only its callback is
    // dropped.
    EXPECT_TRUE(runner.finish());
    EXPECT_FALSE(heard);
}

} // namespace
} // namespace pixmoor
