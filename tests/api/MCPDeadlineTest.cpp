/*
 * Checks MCPDeadline::run, which races an operation against a timer and calls a hook when the
 * timer wins. The helpers append to a shared Log, so a test can compare the exact order of hook
 * and operation events. Work may go on after run has thrown, so tests keep the event loop turning
 * before they read the log.
 */
#include "api/MCPDeadline.h"

#include "support/SyncFixtures.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace wendril {
namespace {

// Held by shared_ptr because a coroutine may still write to it after run has returned or thrown.
struct Log {
    QStringList events;
};

// An operation that waits `seconds` (noticing cancellation) and returns 7.
std::function<QCoro::Task<int>(Cancellation)> sleeping(double seconds, std::shared_ptr<Log> log)
{
    return [seconds, log](Cancellation cancellation) -> QCoro::Task<int> {
        CancellableSleep sleep(seconds, cancellation);
        co_await sleep;
        // Tells whether the sleep ended by itself or was cut short, as cancellation wakes it
        // without an exception.
        log->events << (cancellation.isCancelled() ? QStringLiteral("operation cancelled") : QStringLiteral("operation done"));
        co_return 7;
    };
}

std::function<QCoro::Task<>()> hook(std::shared_ptr<Log> log)
{
    return [log]() -> QCoro::Task<> {
        log->events << QStringLiteral("hook started");
        // The pause makes the hook span several turns of the event loop, so a cancellation that
        // did not wait for its end would be logged before "hook ended".
        CancellableSleep pause(0.05, Cancellation());
        co_await pause;
        log->events << QStringLiteral("hook ended");
    };
}

TEST(MCPDeadline, AnOperationThatFinishesFirstGivesItsValueAndTheHookNeverRuns)
{
    auto log = std::make_shared<Log>();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(test::runTask(MCPDeadline::run<int>(5, hook(log), sleeping(0.1, log))), 7);
    EXPECT_LT(clock.elapsed(), 2000);
    // The predicate never holds, so this just runs the loop for 100 ms and gives a wrongly started
    // hook time to appear in the log.
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(log->events, QStringList{QStringLiteral("operation done")});
}

TEST(MCPDeadline, TheOperationsOwnErrorPassesUnchanged)
{
    auto log = std::make_shared<Log>();
    std::function<QCoro::Task<int>(Cancellation)> failing = [](Cancellation) -> QCoro::Task<int> {
        CancellableSleep pause(0.02, Cancellation());
        co_await pause;
        throw std::invalid_argument("bad input");
    };
    try {
        test::runTask(MCPDeadline::run<int>(5, hook(log), failing));
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "bad input");
    }
    EXPECT_TRUE(log->events.isEmpty());
}

TEST(MCPDeadline, TheTimerWinsThenTheHookRunsOnceThenTheOperationIsCancelled)
{
    auto log = std::make_shared<Log>();
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(test::runTask(MCPDeadline::run<int>(0.2, hook(log), sleeping(30, log))), MCPDeadline::Exceeded);
    // The deadline is 200 ms; 10 ms of slack allows for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_LT(clock.elapsed(), 5000);
    // The exception can arrive before the hook and the cancelled operation are done, so wait for
    // the three events.
    test::processEventsUntil([&] { return log->events.size() == 3; }, 10000);
    EXPECT_EQ(log->events, QStringList({QStringLiteral("hook started"), QStringLiteral("hook ended"),
                               QStringLiteral("operation cancelled")}));
}

TEST(MCPDeadline, AZeroOrNegativeDeadlineLetsOnlyAFinishedOperationWin)
{
    std::function<QCoro::Task<int>(Cancellation)> immediate = [](Cancellation) -> QCoro::Task<int> { co_return 3; };
    // NaN is in the list because its comparisons are false, so a plain "seconds <= 0" test would
    // not catch it.
    for (double seconds : {0.0, -1.0, std::nan("")}) {
        EXPECT_EQ(test::runTask(MCPDeadline::run<int>(seconds, MCPDeadline::noHook(), immediate)), 3);
        auto log = std::make_shared<Log>();
        EXPECT_THROW(test::runTask(MCPDeadline::run<int>(seconds, MCPDeadline::noHook(), sleeping(1, log))),
            MCPDeadline::Exceeded);
    }
}

}  // namespace
}  // namespace wendril
