#include "api/AwaitCall.h"
#include "database/DatabaseManager.h"
#include "sql/DatabaseError.h"
#include "sync/SyncEngine.h"
#include "support/FakeBackend.h"
#include "support/MomentClock.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using namespace wendril;
using test::FakeBackend;
using test::FakeFault;
using test::ManualPollScheduler;
using test::RecordingErrorTracker;

namespace {

const QByteArray tasksPath = "/api/v1/tasks";
const QByteArray foldersPath = "/api/v1/folders";
const QByteArray goalsPath = "/api/v1/goals";
const QByteArray toolsPath = "/api/v1/mcp";


// The real engine with its cycle's steps watched: the sweep and the pull
// are the engine's own; the push sends one real task-tool call (so the
// backend's log shows whether it ran) and then does what the test scripted.
class WatchedEngine : public SyncEngine {
public:
    using SyncEngine::SyncEngine;

    QStringList steps;
    bool pullChangesRows = false;
    std::exception_ptr pullThrows;
    std::exception_ptr pushThrows;
    std::optional<QString> pushWarning;


protected:
    QCoro::Task<> discardAbandonedDrafts() override
    {
        steps.append(QStringLiteral("sweep"));
        co_await SyncEngine::discardAbandonedDrafts();
    }

    QCoro::Task<> pullAll() override
    {
        steps.append(QStringLiteral("pull"));
        if (pullChangesRows)
            notePulledChanges();
        if (pullThrows)
            std::rethrow_exception(pullThrows);
        co_await SyncEngine::pullAll();
    }

    QCoro::Task<> pushDirty() override
    {
        steps.append(QStringLiteral("push"));
        TaskRemoteWriting& writer = mcp();
        const std::function<APICall(MCPCompletion)> call = [&writer](MCPCompletion done) {
            return writer.updateTask(QJsonObject{{QStringLiteral("id"), QStringLiteral("t1")}}, std::move(done));
        };
        co_await awaitTool(call, this);
        stuckList().accounting().setPushFailureWarning(pushWarning);
        if (pushThrows)
            std::rethrow_exception(pushThrows);
    }
};

struct EngineFixture {
    FakeBackend backend;
    std::unique_ptr<DatabaseManager> db = std::make_unique<DatabaseManager>(std::nullopt, std::nullopt);
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); }};
    MCPClient mcp{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); }};
    RecordingErrorTracker tracker;
    ManualPollScheduler scheduler;
    QDateTime now = test::utc(2025, 3, 1, 9, 0, 0);
    test::MomentClock clock{now};
    bool frontmost = true;
    ActivityMonitor monitor{clock, [this] { return frontmost; }};
    std::unique_ptr<WatchedEngine> engine;

    explicit EngineFixture(bool withMonitor = true)
    {
        backend.serveEveryPullList();
        backend.serveTaskTools();
        engine = std::make_unique<WatchedEngine>(api, *db, mcp, 10, 60, withMonitor ? &monitor : nullptr, tracker,
            clock, [] { return Calendar(QTimeZone::utc()); }, scheduler);
    }

    template <class T>
    T run(QCoro::Task<T> task)
    {
        return test::runTask(std::move(task));
    }
    void run(QCoro::Task<> task) { test::runTask(std::move(task)); }

    int coreGets() const
    {
        return backend.count("GET", tasksPath) + backend.count("GET", foldersPath) + backend.count("GET", goalsPath);
    }
    int pushes() const { return backend.count("POST", toolsPath); }
    std::vector<std::shared_ptr<ManualPollScheduler::Timer>> armed() const { return scheduler.valid(); }
    void slowTasksPage(int milliseconds = 300) { backend.fault("GET", tasksPath, FakeFault::delayed(milliseconds)); }
};

// --- Scheduling ---------------------------------------------------------------

struct IdleCase {
    std::string name;
    bool monitor;
    bool frontmost;
    qint64 secondsSinceInput;
    double interval;
};

class SyncEngineIdleTest : public testing::TestWithParam<IdleCase> {};

// The next poll's interval, and the idle header of the pull that ran.
TEST_P(SyncEngineIdleTest, ArmsThePollForTheUsersActivity)
{
    const IdleCase& c = GetParam();
    EngineFixture f(c.monitor);
    f.frontmost = c.frontmost;
    f.now = f.now.addSecs(c.secondsSinceInput);
    f.run(f.engine->startSync());

    ASSERT_EQ(f.armed().size(), 1u);
    EXPECT_EQ(f.armed().front()->interval(), c.interval);
    const auto pages = f.backend.requests("GET", tasksPath);
    ASSERT_EQ(pages.size(), 1);
    const bool idle = c.interval == 60;
    EXPECT_EQ(pages.front().header("X-Client-Idle"), idle ? std::optional<QByteArray>("1") : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Activity, SyncEngineIdleTest,
    testing::Values(IdleCase{"frontmost_long_after_input", true, true, 5000, 10},
        IdleCase{"background_exactly_600_seconds", true, false, 600, 10},
        IdleCase{"background_601_seconds", true, false, 601, 60},
        IdleCase{"background_just_after_input", true, false, 0, 10},
        IdleCase{"no_monitor", false, false, 5000, 10}),
    test::RowName());

TEST(ActivityMonitorTest, RecordedInputEndsTheIdleTime)
{
    QDateTime now = test::utc(2025, 3, 1, 9, 0, 0);
    const test::MomentClock clock(now);
    ActivityMonitor monitor(clock, [] { return false; });
    EXPECT_EQ(monitor.lastActivity(), now);
    now = now.addSecs(601);
    EXPECT_TRUE(monitor.isIdle());
    monitor.recordActivity();
    EXPECT_FALSE(monitor.isIdle());
    EXPECT_EQ(monitor.lastActivity(), now);
}

TEST(SyncEngineTest, CreatedEngineStartsNothing)
{
    EngineFixture f;
    f.backend.clearRequests();
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_FALSE(f.engine->isRunning());
    EXPECT_TRUE(f.scheduler.armed.empty());
    EXPECT_TRUE(f.backend.requests().isEmpty());
    EXPECT_FALSE(f.engine->isSyncing());
}

TEST(SyncEngineTest, StartSyncSweepsOnceThenPollsAndArms)
{
    EngineFixture f;
    f.run(f.engine->startSync());
    EXPECT_EQ(f.engine->steps, (QStringList{"sweep", "pull", "push"}));
    EXPECT_TRUE(f.engine->isRunning());
    ASSERT_EQ(f.armed().size(), 1u);

    // The fired timer runs a cycle (without a sweep) and arms the next one.
    ManualPollScheduler::fire(f.armed().front());
    test::processEventsUntil([&] { return f.engine->steps.size() == 5 && !f.engine->isSyncing(); });
    test::processEventsUntil([&] { return f.scheduler.armed.size() == 2; });
    EXPECT_EQ(f.engine->steps, (QStringList{"sweep", "pull", "push", "pull", "push"}));
    EXPECT_EQ(f.armed().size(), 1u);
    EXPECT_EQ(f.scheduler.armed.size(), 2u);
}

TEST(SyncEngineTest, TwoStartsLeaveOneArmedTimer)
{
    EngineFixture f;
    f.run(f.engine->startSync());
    f.run(f.engine->startSync());
    EXPECT_EQ(f.scheduler.armed.size(), 2u);
    EXPECT_EQ(f.armed().size(), 1u);
}

TEST(SyncEngineTest, SyncNowAfterStopRunsNothing)
{
    EngineFixture f;
    f.run(f.engine->startSync());
    f.engine->stopSync();
    EXPECT_FALSE(f.engine->isRunning());
    EXPECT_TRUE(f.armed().empty());
    f.backend.clearRequests();

    EXPECT_FALSE(f.run(f.engine->syncNow()));
    EXPECT_TRUE(f.backend.requests().isEmpty());
    EXPECT_TRUE(f.armed().empty());
    EXPECT_FALSE(f.engine->isRunning());
}

TEST(SyncEngineTest, RetryNowAfterStopRunsACycleAndPollsAgain)
{
    EngineFixture f;
    f.run(f.engine->startSync());
    f.engine->stopSync();
    f.backend.clearRequests();

    f.run(f.engine->retryNow());
    EXPECT_EQ(f.coreGets(), 3);
    EXPECT_TRUE(f.engine->isRunning());
    EXPECT_EQ(f.armed().size(), 1u);
}

TEST(SyncEngineTest, OnForegroundRunsACycleAndLeavesTheTimer)
{
    EngineFixture f;
    f.run(f.engine->onForeground());
    EXPECT_EQ(f.coreGets(), 3);
    EXPECT_FALSE(f.engine->isRunning());
    EXPECT_TRUE(f.scheduler.armed.empty());
}

TEST(SyncEngineTest, SyncNowDuringACycleReturnsTrueWithoutASecondRun)
{
    EngineFixture f;
    f.run(f.engine->startSync());
    f.backend.clearRequests();
    f.slowTasksPage();
    QCoro::Task<> running = f.engine->syncCycle();
    ASSERT_TRUE(f.engine->isSyncing());

    EXPECT_TRUE(f.run(f.engine->syncNow()));
    EXPECT_TRUE(f.engine->isSyncing()) << "the first cycle still runs";
    EXPECT_EQ(f.armed().size(), 1u) << "re-armed";
    f.run(std::move(running));
    EXPECT_EQ(f.engine->steps.count(QStringLiteral("pull")), 2) << "start and the running cycle, nothing more";
    EXPECT_EQ(f.backend.count("GET", tasksPath), 1);
}

TEST(SyncEngineTest, StartSyncDuringACycleKeepsTheSweepForTheNextCycle)
{
    EngineFixture f;
    f.slowTasksPage();
    QCoro::Task<> running = f.engine->syncCycle();
    f.run(f.engine->startSync());
    EXPECT_EQ(f.armed().size(), 1u);
    f.run(std::move(running));
    EXPECT_EQ(f.engine->steps, (QStringList{"pull", "push"}));

    f.backend.clearFaults();
    f.run(f.engine->syncCycle());
    EXPECT_EQ(f.engine->steps, (QStringList{"pull", "push", "sweep", "pull", "push"}));
    f.run(f.engine->syncCycle());
    EXPECT_EQ(f.engine->steps.count(QStringLiteral("sweep")), 1);
}

TEST(SyncEngineTest, TimerFiringDuringACycleStillArmsTheNext)
{
    EngineFixture f;
    f.run(f.engine->startSync());
    f.slowTasksPage(400);
    f.backend.clearRequests();
    QCoro::Task<> running = f.engine->syncCycle();

    ManualPollScheduler::fire(f.armed().front());
    ASSERT_TRUE(test::processEventsUntil([&] { return f.scheduler.armed.size() == 2; }, 10000));
    EXPECT_TRUE(f.engine->isSyncing()) << "the timer's cycle returned at once";
    EXPECT_EQ(f.armed().size(), 1u);
    f.run(std::move(running));
    EXPECT_EQ(f.backend.count("GET", tasksPath), 1) << "the timer ran no second pull";
}

TEST(SyncEngineTest, TimerOfAReleasedEngineRunsNoCycle)
{
    EngineFixture f;
    f.run(f.engine->startSync());
    const auto timer = f.armed().front();
    f.engine.reset();
    f.backend.clearRequests();

    ManualPollScheduler::fire(timer);
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(f.backend.requests().isEmpty());
}

TEST(SyncEngineTest, WaitUntilIdleWithoutACycleAnswersAtOnce)
{
    EngineFixture f;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(f.run(f.engine->waitUntilIdle(3)));
    EXPECT_LT(elapsed.elapsed(), 40) << "no sleep without a running cycle";
}

TEST(SyncEngineTest, WaitUntilIdleTimesOutOrSeesTheCycleEnd)
{
    EngineFixture f;
    f.slowTasksPage(300);
    QCoro::Task<> running = f.engine->syncCycle();
    EXPECT_FALSE(f.run(f.engine->waitUntilIdle(0)));
    EXPECT_TRUE(f.engine->isSyncing());

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(f.run(f.engine->waitUntilIdle(3)));
    EXPECT_FALSE(f.engine->isSyncing());
    EXPECT_LT(elapsed.elapsed(), 2000);
    f.run(std::move(running));
}

TEST(SyncEngineTest, FirstSuccessHandlersRunOnceInOrderOnTheFirstSuccess)
{
    EngineFixture f;
    QStringList calls;
    f.engine->onInitialSyncSuccess([&] { calls.append(QStringLiteral("a")); });
    f.engine->onInitialSyncSuccess([&] { calls.append(QStringLiteral("b")); });

    // A failed first cycle runs none.
    f.backend.fault("GET", goalsPath, FakeFault::serverError(503).times(1));
    f.run(f.engine->syncCycle());
    EXPECT_TRUE(calls.isEmpty());

    f.run(f.engine->syncCycle());
    EXPECT_EQ(calls, (QStringList{"a", "b"}));
    f.run(f.engine->syncCycle());
    EXPECT_EQ(calls, (QStringList{"a", "b"})) << "a second success runs none again";

    bool ranAtOnce = false;
    f.engine->onInitialSyncSuccess([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce) << "registered after the first success: runs before returning";
}

// --- One cycle's outcome --------------------------------------------------------

TEST(SyncCycleTest, SuccessRecordsTheTimeAndClearsTheFailure)
{
    EngineFixture f;
    f.backend.fault("GET", goalsPath, FakeFault::serverError(503).times(1));
    f.run(f.engine->syncCycle());
    ASSERT_TRUE(f.engine->failure());
    EXPECT_FALSE(f.engine->lastSyncDate());

    f.engine->pushWarning = QStringLiteral("Some changes aren't syncing. Retrying…");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    f.run(f.engine->syncCycle());
    EXPECT_FALSE(f.engine->failure());
    ASSERT_TRUE(f.engine->lastSyncDate());
    EXPECT_GE(*f.engine->lastSyncDate(), before) << "the system time, not the injected clock";
    EXPECT_EQ(f.engine->syncError(), f.engine->pushWarning) << "a success shows the push warning";
    EXPECT_FALSE(f.engine->isSyncing());
    EXPECT_EQ(f.tracker.reports.size(), 1u) << "only the failed cycle reported";
}

TEST(SyncCycleTest, OfflinePullSkipsThePushAndReportsNothing)
{
    EngineFixture f;
    test::LogCapture log("wendril.core.sync");
    for (const QByteArray& path : {tasksPath, foldersPath, goalsPath})
        f.backend.fault("GET", path, FakeFault::droppedConnection());
    f.run(f.engine->syncCycle());

    ASSERT_TRUE(f.engine->failure());
    EXPECT_EQ(f.engine->failure()->kind, SyncFailure::Kind::Offline);
    EXPECT_TRUE(f.engine->isServerUnreachable());
    EXPECT_FALSE(f.engine->syncError());
    EXPECT_TRUE(f.backend.writes().isEmpty()) << "no push";
    EXPECT_EQ(f.engine->steps, (QStringList{"pull"}));
    EXPECT_TRUE(f.tracker.reports.empty());
    EXPECT_EQ(log.matching(QStringLiteral("Sync cycle: pull failure: Couldn't sync tasks, folders, goals from the server.")).size(), 1);
    EXPECT_FALSE(f.engine->lastSyncDate());
}

TEST(SyncCycleTest, ServerPullFailureStillPushesAndReportsTheEntities)
{
    EngineFixture f;
    test::LogCapture log("wendril.core.sync");
    f.backend.fault("GET", goalsPath, FakeFault::serverError(503));
    f.engine->pushWarning = QStringLiteral("Some changes aren't syncing. Retrying…");
    f.run(f.engine->syncCycle());

    EXPECT_EQ(f.pushes(), 1) << "the push ran";
    ASSERT_TRUE(f.engine->failure());
    EXPECT_EQ(f.engine->failure()->kind, SyncFailure::Kind::Server);
    EXPECT_EQ(f.engine->failure()->message, QStringLiteral("Couldn't sync goals from the server."));
    EXPECT_EQ(f.engine->syncError(), f.engine->pushWarning) << "a young server failure stays hidden";
    ASSERT_EQ(f.tracker.reports.size(), 1u);
    EXPECT_EQ(f.tracker.reports.front().domain, QStringLiteral("sync_pull"));
    EXPECT_EQ(f.tracker.reports.front().context, (ErrorTracker::Context{{"entities", "goals"}}));
    EXPECT_EQ(f.tracker.reports.front().error.code, 503) << "the first failed pull's own error";
    EXPECT_EQ(log.matching(QStringLiteral("Sync cycle: pull failure: Couldn't sync goals from the server.")).size(), 1);
    EXPECT_FALSE(f.engine->lastSyncDate());
}

TEST(SyncCycleTest, ServerFailureShowsItsMessageFromTwoMinutesOn)
{
    EngineFixture f;
    f.backend.fault("GET", goalsPath, FakeFault::serverError(503));
    f.engine->pushWarning = QStringLiteral("warning");
    const QDateTime start = f.now;
    f.run(f.engine->syncCycle());
    f.now = start.addSecs(119);
    f.run(f.engine->syncCycle());
    EXPECT_EQ(f.engine->failure()->since, start);
    EXPECT_EQ(f.engine->syncError(), std::optional<QString>("warning"));

    f.now = start.addSecs(120);
    f.run(f.engine->syncCycle());
    EXPECT_EQ(f.engine->failure()->since, start);
    EXPECT_EQ(f.engine->syncError(), std::optional<QString>("Couldn't sync goals from the server."));

    // Offline starts a new run and hides the message.
    f.backend.clearFaults();
    for (const QByteArray& path : {tasksPath, foldersPath, goalsPath})
        f.backend.fault("GET", path, FakeFault::droppedConnection());
    f.now = start.addSecs(200);
    f.run(f.engine->syncCycle());
    EXPECT_EQ(f.engine->failure()->since, f.now);
    EXPECT_FALSE(f.engine->syncError());
}

TEST(SyncCycleTest, PushThatThrowsAfterAPullFailureIsWhatGetsRecorded)
{
    EngineFixture f;
    test::LogCapture log("wendril.core.sync");
    f.backend.fault("GET", tasksPath, FakeFault::serverError(500));
    f.engine->pushThrows = std::make_exception_ptr(DatabaseError(11, QStringLiteral("database disk image is malformed")));
    f.run(f.engine->syncCycle());

    EXPECT_EQ(f.pushes(), 1);
    ASSERT_TRUE(f.engine->failure());
    EXPECT_EQ(f.engine->failure()->kind, SyncFailure::Kind::Error);
    EXPECT_TRUE(f.engine->failure()->message.contains(QStringLiteral("malformed")));
    EXPECT_EQ(f.engine->syncError(), f.engine->failure()->message);
    ASSERT_EQ(f.tracker.reports.size(), 1u);
    EXPECT_EQ(f.tracker.reports.front().domain, QStringLiteral("sync_cycle"));
    EXPECT_TRUE(f.tracker.reports.front().context.isEmpty());
    EXPECT_TRUE(log.matching(QStringLiteral("pull failure")).isEmpty()) << "the pull failure is neither logged nor reported";
    EXPECT_EQ(log.matching(QStringLiteral("Sync cycle failed: ")).size(), 1);
}

struct CancelCase {
    std::string name;
    bool inPull;
};

class SyncCycleCancelTest : public testing::TestWithParam<CancelCase> {};

TEST_P(SyncCycleCancelTest, CancelledCycleLeavesNoTrace)
{
    EngineFixture f;
    test::LogCapture log("wendril.core.sync");
    f.backend.fault("GET", goalsPath, FakeFault::serverError(503).times(1));
    f.run(f.engine->syncCycle());
    const auto failure = f.engine->failure();
    const auto syncError = f.engine->syncError();
    const size_t reports = f.tracker.reports.size();
    const qsizetype lines = log.lines().size();

    const auto cancelled = std::make_exception_ptr(APIError::networkError({TransportError::Kind::Cancelled, {}}));
    (GetParam().inPull ? f.engine->pullThrows : f.engine->pushThrows) = cancelled;
    f.run(f.engine->syncCycle());
    EXPECT_EQ(f.engine->failure(), failure);
    EXPECT_EQ(f.engine->syncError(), syncError);
    EXPECT_FALSE(f.engine->lastSyncDate());
    EXPECT_FALSE(f.engine->isSyncing());
    EXPECT_EQ(f.tracker.reports.size(), reports);
    EXPECT_EQ(log.lines().size(), lines);
    EXPECT_EQ(f.pushes(), GetParam().inPull ? 1 : 2) << "the push runs only when reached";
}

INSTANTIATE_TEST_SUITE_P(Where, SyncCycleCancelTest,
    testing::Values(CancelCase{"in_the_pull", true}, CancelCase{"in_the_push", false}), test::RowName());

TEST(SyncCycleTest, OtherErrorIsRecordedLoggedAndReported)
{
    EngineFixture f;
    test::LogCapture log("wendril.core.sync");
    f.engine->pullThrows = std::make_exception_ptr(DatabaseError(5, QStringLiteral("database is locked")));
    f.run(f.engine->syncCycle());

    EXPECT_EQ(f.pushes(), 0);
    ASSERT_TRUE(f.engine->failure());
    EXPECT_EQ(f.engine->failure()->kind, SyncFailure::Kind::Error);
    EXPECT_EQ(f.engine->syncError(), f.engine->failure()->message);
    ASSERT_EQ(f.tracker.reports.size(), 1u);
    EXPECT_EQ(f.tracker.reports.front().domain, QStringLiteral("sync_cycle"));
    EXPECT_EQ(f.tracker.reports.front().error.type, QStringLiteral("DatabaseError"));
    EXPECT_EQ(log.matching(QStringLiteral("Sync cycle failed: ")).size(), 1);
}

TEST(SyncCycleTest, PulledChangesAreAnnouncedAfterEveryOutcomeButNotByADroppedRequest)
{
    EngineFixture f;
    int announced = 0;
    bool syncingWhenAnnounced = true;
    f.engine->onPulledChanges = [&] {
        ++announced;
        syncingWhenAnnounced = f.engine->isSyncing();
    };
    f.engine->pullChangesRows = true;
    f.slowTasksPage(200);
    QCoro::Task<> running = f.engine->syncCycle();
    f.run(f.engine->syncCycle());
    EXPECT_EQ(announced, 0) << "a cycle dropped by the guard announces nothing";
    f.run(std::move(running));
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(syncingWhenAnnounced);

    // Failed cycles announce too.
    f.backend.clearFaults();
    f.backend.fault("GET", foldersPath, FakeFault::serverError(500));
    f.run(f.engine->syncCycle());
    EXPECT_EQ(announced, 2);
    f.engine->pullChangesRows = false;
    f.run(f.engine->syncCycle());
    EXPECT_EQ(announced, 2) << "no changed rows, no call";
}

// --- The tasks pull's pages -----------------------------------------------------

TEST(TasksPullTest, FirstPageAsksForEverythingInPagesOfAHundred)
{
    EngineFixture f;
    f.run(f.engine->syncCycle());
    const auto pages = f.backend.requests("GET", tasksPath);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.front().queryItem("limit"), std::optional<QString>("100"));
    EXPECT_EQ(pages.front().queryItem("include_user_task_changes"), std::optional<QString>("true"));
    EXPECT_FALSE(pages.front().queryItem("query[updated_at_gteq]"));
    EXPECT_FALSE(pages.front().queryItem("after"));
    EXPECT_FALSE(pages.front().header("X-Client-Idle"));

    const auto request = PullStage::tasksPageRequest(std::nullopt, false, std::nullopt, PullStage::corePageTimeout);
    EXPECT_EQ(request.timeout, std::optional<double>(60));
}

TEST(TasksPullTest, DeltaCutoffIsTheMarkLessOneSecond)
{
    EngineFixture f;
    EXPECT_FALSE(f.engine->pull().tasksDeltaCutoff());
    f.engine->pull().setTasksUpdatedAtHighWater(test::utc(2025, 3, 1, 12, 0, 0, 500));
    EXPECT_EQ(f.engine->pull().tasksDeltaCutoff(), test::utc(2025, 3, 1, 11, 59, 59, 500));

    f.run(f.engine->syncCycle());
    const auto pages = f.backend.requests("GET", tasksPath);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.front().queryItem("query[updated_at_gteq]"), std::optional<QString>("2025-03-01T11:59:59.500Z"));
}

TEST(TasksPullTest, EveryPageOfAnIdlePullCarriesTheSameQueryAndIdleHeader)
{
    EngineFixture f;
    f.backend.pageSize = 2;
    for (int i = 0; i < 5; ++i)
        f.backend.collection("tasks").append(test::wireTask(QStringLiteral("t%1").arg(i)));
    f.frontmost = false;
    f.now = f.now.addSecs(700);
    f.engine->pull().setTasksUpdatedAtHighWater(test::utc(2020, 1, 1, 0, 0, 0));
    f.run(f.engine->syncCycle());

    const auto pages = f.backend.requests("GET", tasksPath);
    ASSERT_EQ(pages.size(), 3);
    QStringList cursors;
    for (const auto& page : pages) {
        EXPECT_EQ(page.header("X-Client-Idle"), std::optional<QByteArray>("1"));
        EXPECT_EQ(page.queryItem("limit"), std::optional<QString>("100"));
        EXPECT_EQ(page.queryItem("query[updated_at_gteq]"), std::optional<QString>("2019-12-31T23:59:59.000Z"));
        cursors.append(page.queryItem("after").value_or(QStringLiteral("-")));
    }
    EXPECT_EQ(cursors, (QStringList{"-", "cursor-2", "cursor-4"}));
}

TEST(TasksPullTest, PageSlowerThanItsTimeLimitFailsTheTasksPullWithoutRetry)
{
    EngineFixture f;
    f.engine->pull().pageTimeout = 0.2;
    f.slowTasksPage(1000);
    f.run(f.engine->syncCycle());

    EXPECT_EQ(f.backend.count("GET", tasksPath), 1);
    ASSERT_TRUE(f.engine->failure());
    EXPECT_EQ(f.engine->failure()->kind, SyncFailure::Kind::Server);
    EXPECT_EQ(f.engine->failure()->message, QStringLiteral("Couldn't sync tasks from the server."));
    ASSERT_EQ(f.tracker.reports.size(), 1u);
    EXPECT_EQ(f.tracker.reports.front().error.reason, QStringLiteral("timeout"));
}

TEST(TasksPullTest, IncompleteWalkStopsWithoutFailing)
{
    EngineFixture f;
    f.backend.fault("GET", goalsPath, FakeFault::incompleteWalk());
    f.run(f.engine->syncCycle());
    EXPECT_EQ(f.backend.count("GET", goalsPath), 1);
    EXPECT_FALSE(f.engine->failure());
}

}  // namespace
