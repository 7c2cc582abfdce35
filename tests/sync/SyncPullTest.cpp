/*
 * Runs the pull half of a sync against an in-process fake backend and a temporary database, then
 * compares the stored rows, the requests the backend saw and the state the pull keeps for later.
 * Most tests fill the fake's collections, run one cycle, change something and run another, because
 * much of the behaviour lies in what the second request asks for or leaves out. Two things recur:
 * the high-water mark, which limits the next task list to recent changes, and the complete walk,
 * without which no local row may be pruned. Faults are set per path, or per numbered request
 * through ScriptedBackend.
 */
#include "api/APIError.h"
#include "api/TransportError.h"
#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "database/GoalsModelStart.h"
#include "models/AIMemory.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "models/FollowUp.h"
#include "models/ActivityLog.h"
#include "models/RecurrenceRule.h"
#include "sync/PullPageRetry.h"
#include "sync/SyncEngine.h"
#include "support/FakeBackend.h"
#include "support/EngineFixture.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <set>

using namespace wendril;
using test::FakeBackend;
using test::FakeFault;
using test::FakeResponse;

namespace {

// The fake matches these against the request path, both to place a fault and to count requests.
const QByteArray tasksPath = "/api/v1/tasks";
const QByteArray foldersPath = "/api/v1/folders";
const QByteArray goalsPath = "/api/v1/goals";
const QByteArray followUpsPath = "/api/v1/follow_ups";
const QByteArray rulesPath = "/api/v1/recurrence_rules";
const QByteArray reviewsPath = "/api/v1/goal_reviews";
const QByteArray calendarPath = "/api/v1/calendar_events";
const QByteArray messagesPath = "/api/v1/ai_messages";

// A backend whose GETs of one path fail on chosen requests (1 = the first).
class ScriptedBackend : public FakeBackend {
public:
    QByteArray failingPath;
    // Numbers count GETs of failingPath since the request record was last cleared, retries
    // included.
    std::set<int> failingRequests;
    FakeFault failure = FakeFault::serverError(500);

protected:
    // The request being answered is already in the count, so the first GET sees 1. Requests
    // outside the script fall through to the stateful fake.
    FakeResponse answer(const test::RecordedRequest& request) override
    {
        if (request.method == "GET" && request.path == failingPath
            && failingRequests.contains(count("GET", failingPath))) {
            // A drop needs a real reply to break off, so the normal answer is built first and then
            // marked to end midway.
            if (failure.kind == FakeFault::Kind::DropConnection) {
                FakeResponse response = FakeBackend::answer(request);
                response.dropsMidReply = true;
                return response;
            }
            // Other failures are sent as a status and a body in place of the page.
            return FakeResponse{failure.status, {{"Content-Type", "application/json"}}, failure.body, 0, false};
        }
        return FakeBackend::answer(request);
    }
};

// The engine over a migrated temporary database file and the stateful fake.
struct PullFixture : test::EngineFixture<ScriptedBackend> {
    // Ids run t000, t001 and so on, and the minute of the update time is the index modulo 60. With
    // 60 tasks or more the newest change is therefore 09:59:00; with three it is 09:02:00.
    void addServerTasks(int n)
    {
        for (int i = 0; i < n; ++i)
            backend.collection("tasks").append(test::wireTask(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')),
                QStringLiteral("2026-03-01T09:%1:00.000Z").arg(i % 60, 2, 10, QLatin1Char('0'))));
    }
};

// Without a name the folder is called after its id, "Pillar p1" for p1. The pruning tests pass
// "Inbox" explicitly, since that name decides whether a list may prune.
QJsonObject wireFolder(const QString& id, const QString& name = {})
{
    return {{"id", id}, {"name", name.isEmpty() ? QStringLiteral("Pillar ") + id : name},
        {"created_at", "2026-01-01T09:00:00.000Z"}};
}

QJsonObject wireGoal(const QString& id)
{
    return {{"id", id}, {"description", QStringLiteral("Goal ") + id}, {"created_at", "2026-01-05T09:00:00.000Z"}};
}

QJsonObject wireRule(const QString& id)
{
    return {{"id", id}, {"mode", "fixed_schedule"}, {"freq", "weekly"}, {"interval", 1}, {"start_date", "2026-03-01"},
        {"created_at", "2026-03-01T09:00:00.000Z"}, {"updated_at", "2026-03-01T09:00:00.000Z"}};
}

// --- Tasks: pages, transaction, high-water mark --------------------------------

TEST(CorePullTest, TwoHundredFiftyTasksInPagesOfAHundredLandTogether)
{
    PullFixture f;
    f.addServerTasks(250);
    std::vector<qint64> seen;
    // The observation reports the row count as the database changes, so a list stored in several
    // transactions would show up as a number between 0 and 250.
    Observation counting = f.db.dbWriter().observe<qint64>(
        [](Database& d) { return *d.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task")); },
        [&](const qint64& n) { seen.push_back(n); });
    f.cycle();
    // Counts are delivered through the event loop, so the test keeps it running until the last one
    // has come in.
    test::processEventsUntil([&] { return !seen.empty() && seen.back() == 250; }, 10000);

    // 250 tasks make pages of 100, 100 and 50.
    EXPECT_EQ(f.backend.count("GET", tasksPath), 3);
    EXPECT_EQ(f.count("task"), 250);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 250);
    for (const qint64 n : seen)
        EXPECT_TRUE(n == 0 || n == 250) << "a part of the list was seen alone: " << n;
    EXPECT_FALSE(f.engine->failure());

    // The second cycle asks only for what changed since the newest change.
    f.cycle();
    const auto pages = f.backend.requests("GET", tasksPath);
    // The newest update time is 09:59:00 and the request goes back one second from it, to
    // 09:58:59. A change that falls on the mark itself is thus asked for again rather than missed.
    EXPECT_EQ(pages.back().queryItem("query[updated_at_gteq]"), std::optional<QString>("2026-03-01T09:58:59.000Z"));
}

TEST(CorePullTest, AFailedLaterPageStoresNoneOfTheList)
{
    PullFixture f;
    f.addServerTasks(250);
    f.backend.failingPath = tasksPath;
    // The third page holds the last 50 tasks. The first 200 have arrived by then and must still
    // not be stored.
    f.backend.failingRequests = {3};
    f.cycle();
    EXPECT_EQ(f.count("task"), 0);
    ASSERT_TRUE(f.engine->failure());
    EXPECT_EQ(f.engine->failure()->message, QStringLiteral("Couldn't sync tasks from the server."));
    // With no mark set, the next cycle asks for the full list again.
    EXPECT_FALSE(f.engine->pull().tasksUpdatedAtHighWater());
}

TEST(CorePullTest, PageDroppedTwiceThenAnsweredIsStoredWithoutMovingTheMark)
{
    PullFixture f;
    f.addServerTasks(150);
    f.backend.failingPath = tasksPath;
    // Page one is request 1. Page two is request 2, dropped, then request 3, dropped again, and
    // request 4, answered: four GETs for two pages.
    f.backend.failingRequests = {2, 3};
    f.backend.failure = FakeFault::droppedConnection();
    std::vector<int> waitsAskedFor;
    // Records which retry the wait is for and returns zero seconds, so the test need not sit
    // through the real waits.
    f.engine->pull().pullRetryDelay = [&](int retry) {
        waitsAskedFor.push_back(retry);
        return 0.0;
    };
    test::LogCapture log("wendril.core.sync");
    f.cycle();

    EXPECT_EQ(f.backend.count("GET", tasksPath), 4);
    EXPECT_EQ(waitsAskedFor, (std::vector<int>{1, 2}));
    EXPECT_EQ(f.count("task"), 150);
    EXPECT_FALSE(f.engine->failure());
    EXPECT_FALSE(f.engine->pull().tasksUpdatedAtHighWater()) << "a page that needed a retry leaves the mark";
    EXPECT_EQ(log.matching(QStringLiteral("Pull page lost its connection; retry 1 of 2")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("Pull page lost its connection; retry 2 of 2")).size(), 1);

    // The next clean walk moves it.
    f.backend.failingRequests.clear();
    f.cycle();
    // The second cycle met no drop, so its walk may set the mark.
    EXPECT_TRUE(f.engine->pull().tasksUpdatedAtHighWater());
}

// Only a connection lost mid-page is worth another try; the waits before the
// first and second retry are drawn from 1–3 and 2–6 seconds, and none is
// ever longer than 30 seconds.
TEST(CorePullTest, OnlyALostConnectionIsRetriedAfterAGrowingRandomWait)
{
    // Each kind is tried bare and inside an APIError, because the retry rule has to see through
    // the wrapping.
    const auto transport = [](TransportError::Kind kind) {
        return std::make_exception_ptr(TransportError{kind, QStringLiteral("transport")});
    };
    const auto wrapped = [](TransportError::Kind kind) {
        return std::make_exception_ptr(APIError::networkError({kind, QStringLiteral("transport")}));
    };
    using K = TransportError::Kind;
    EXPECT_TRUE(PullPageRetry::isRetryable(transport(K::ConnectionLost)));
    EXPECT_TRUE(PullPageRetry::isRetryable(wrapped(K::ConnectionLost)));
    for (const K kind : {K::Offline, K::TimedOut, K::Cancelled, K::Server}) {
        EXPECT_FALSE(PullPageRetry::isRetryable(transport(kind))) << int(kind);
        EXPECT_FALSE(PullPageRetry::isRetryable(wrapped(kind))) << int(kind);
    }
    EXPECT_FALSE(PullPageRetry::isRetryable(std::make_exception_ptr(APIError::serverError(503))));

    struct Range {
        int retry;
        double shortest;
        double longest;
    };
    // From retry 1 to 4 both ends double: 1 to 3, 2 to 6, 4 to 12, 8 to 24. From retry 5 on the
    // range stays at 15 to 30, also for retry 12, so a growing number cannot stretch the wait.
    // Retry 0 is treated like retry 1.
    for (const Range& range : {Range{0, 1, 3}, Range{1, 1, 3}, Range{2, 2, 6}, Range{3, 4, 12}, Range{4, 8, 24},
             Range{5, 15, 30}, Range{12, 15, 30}}) {
        // Starting values beyond either end, so the first draw replaces both.
        double shortest = 1e9;
        double longest = 0;
        // With an even spread, the chance that 400 draws all miss a given tenth of the range is
        // 0.9 to the power of 400, less than one in 10 to the 18th, so the checks on the ends do
        // not fail by bad luck.
        for (int draw = 0; draw < 400; ++draw) {
            const double wait = PullPageRetry::delay(range.retry);
            shortest = std::min(shortest, wait);
            longest = std::max(longest, wait);
        }
        EXPECT_GE(shortest, range.shortest) << "retry " << range.retry;
        EXPECT_LE(longest, range.longest) << "retry " << range.retry;
        // 400 draws cover the range: each end's tenth is reached.
        EXPECT_LT(shortest, range.shortest + (range.longest - range.shortest) / 10) << "retry " << range.retry;
        // For retry 2 the range 2 to 6 has a tenth of 0.4: the smallest draw must lie below 2.4
        // and the largest above 5.6. A constant wait would pass the outer limits but not these
        // two.
        EXPECT_GT(longest, range.longest - (range.longest - range.shortest) / 10) << "retry " << range.retry;
    }
}

// A log-out ends the engine while a dropped page waits for its retry: the
// retry never runs into the ended engine.
TEST(CorePullTest, AnEngineEndedWhileAPageWaitsForItsRetryRetriesNothing)
{
    PullFixture f;
    f.addServerTasks(3);
    f.backend.failingPath = tasksPath;
    f.backend.failingRequests = {1};
    f.backend.failure = FakeFault::droppedConnection();
    // Long enough for the engine to be ended during the wait, short enough for a surviving retry
    // to show itself before the test ends.
    f.engine->pull().pullRetryDelay = [](int) { return 0.1; };
    test::LogCapture log("wendril.core.sync");
    // The task is held and not run to its end, since the engine has to go away while this
    // coroutine is suspended.
    QCoro::Task<> cycle = f.engine->syncCycle();
    // The log line is the sign that the page was dropped and its wait has begun; ending the engine
    // earlier would test something else.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return !log.matching(QStringLiteral("Pull page lost its connection; retry 1 of 2")).empty(); }));
    f.engine.reset();
    // The condition is never true, so this simply keeps the event loop turning until it times out,
    // well past the 0.1 second wait.
    EXPECT_FALSE(test::processEventsUntil([] { return false; }, 400));
    EXPECT_EQ(f.backend.count("GET", tasksPath), 1);
}

TEST(CorePullTest, IncompleteTaskWalkStoresItsRowsButKeepsTheMark)
{
    PullFixture f;
    f.addServerTasks(3);
    f.backend.fault("GET", tasksPath, FakeFault::incompleteWalk());
    f.cycle();
    // Rows that did arrive are of use on their own, unlike those of a failed page, which takes the
    // whole list down with it.
    EXPECT_EQ(f.count("task"), 3);
    // Moving the mark would leave out older tasks on the pages that were never fetched: the next
    // request would ask for newer changes alone.
    EXPECT_FALSE(f.engine->pull().tasksUpdatedAtHighWater());
    f.cycle();
    EXPECT_FALSE(f.backend.requests("GET", tasksPath).back().queryItem("query[updated_at_gteq]"))
        << "the pages never fetched are asked for again";
}

TEST(CorePullTest, TheMarkTakesATasksSyncTimeOverItsUpdateTime)
{
    PullFixture f;
    // The sync time wins either way: later than the update time on one task,
    // earlier on the other, whose update time is the newest of all.
    QJsonObject moved = test::wireTask(QStringLiteral("a"), QStringLiteral("2026-03-01T09:00:00.000Z"));
    moved.insert(QStringLiteral("sync_updated_at"), QStringLiteral("2026-03-01T10:30:00.000Z"));
    QJsonObject touched = test::wireTask(QStringLiteral("b"), QStringLiteral("2026-03-01T11:00:00.000Z"));
    touched.insert(QStringLiteral("sync_updated_at"), QStringLiteral("2026-03-01T10:00:00.000Z"));
    // Task a counts as 10:30 and task b as 10:00, although b was updated at 11:00. The mark is the
    // later of the two sync times, 10:30, and the next request starts a second earlier.
    f.backend.collection("tasks") << moved << touched;
    f.cycle();
    EXPECT_EQ(f.engine->pull().tasksUpdatedAtHighWater(), test::utc(2026, 3, 1, 10, 30, 0));
    f.cycle();
    EXPECT_EQ(f.backend.requests("GET", tasksPath).back().queryItem("query[updated_at_gteq]"),
        std::optional<QString>("2026-03-01T10:29:59.000Z"));
}

struct PageFailureCase {
    std::string name;
    FakeFault fault;
    // GETs of the task list expected in one cycle, the first try included.
    int requests;
};

class TasksPageFailureTest : public testing::TestWithParam<PageFailureCase> {};

// The fault stays on the path for the whole cycle, so retries meet it again. Whatever the number
// of tries, the result is the same: no task stored and a message that names tasks alone.
TEST_P(TasksPageFailureTest, FailsTheTasksPullAfterItsTries)
{
    const PageFailureCase& c = GetParam();
    PullFixture f;
    f.addServerTasks(2);
    f.backend.fault("GET", tasksPath, c.fault);
    f.cycle();
    EXPECT_EQ(f.backend.count("GET", tasksPath), c.requests);
    EXPECT_EQ(f.count("task"), 0);
    ASSERT_TRUE(f.engine->failure());
    EXPECT_EQ(f.engine->failure()->message, QStringLiteral("Couldn't sync tasks from the server."));
    EXPECT_EQ(f.backend.count("GET", foldersPath), 1) << "the other kinds still pull";
}

// A dropped connection gets two retries after the first try, three requests in all. A 500 is a
// proper answer and is not asked for again.
INSTANTIATE_TEST_SUITE_P(Faults, TasksPageFailureTest,
    testing::Values(PageFailureCase{"dropped_three_times", FakeFault::droppedConnection(), 3},
        PageFailureCase{"server_error", FakeFault::serverError(500), 1}),
    test::RowName());

TEST(CorePullTest, PulledChangesAreAnnouncedOnlyWhenRowsChanged)
{
    PullFixture f;
    f.addServerTasks(2);
    int announced = 0;
    // Counts the calls the engine makes to its owner; one cycle that stores two tasks must give
    // one call, not two.
    f.engine->onPulledChanges = [&] { ++announced; };
    f.cycle();
    EXPECT_EQ(announced, 1);
    f.cycle();
    EXPECT_EQ(announced, 1) << "the same tasks again change nothing";
    f.backend.collection("tasks")[0].insert("title", "Renamed");
    // The update time has to move along with the title: the second request asks for changes from
    // just before 09:01:00, so a task with its old time could be left out of the list.
    f.backend.collection("tasks")[0].insert("updated_at", "2026-03-02T09:00:00.000Z");
    f.cycle();
    EXPECT_EQ(announced, 2);
}

// --- Pruning only after complete walks -----------------------------------------

TEST(CorePullTest, IncompleteWalksPruneNothingAndCompleteOnesDo)
{
    PullFixture f;
    // Each gone- row exists here but not on the backend, which has one other row of each kind.
    // Task t1 is on both sides, so that the follow-ups of either side have a task to belong to.
    f.write([](Database& d) {
        Records::insert(d, test::pillar(QStringLiteral("gone-pillar"), QStringLiteral("Old")));
        Records::insert(d, test::goal(QStringLiteral("gone-goal")));
        RecurrenceRule rule;
        rule.id = QStringLiteral("gone-rule");
        rule.mode = RecurrenceMode::FixedSchedule;
        rule.freq = RecurrenceFreq::Weekly;
        rule.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
        Records::insert(d, rule);
        Records::insert(d, test::task(QStringLiteral("t1")));
        FollowUp followUp;
        followUp.id = QStringLiteral("gone-follow-up");
        followUp.taskId = QStringLiteral("t1");
        followUp.personName = QStringLiteral("Sam");
        followUp.followUpOn = QStringLiteral("2026-03-12");
        followUp.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
        Records::insert(d, followUp);
    });
    f.backend.collection("tasks").append(test::wireTask(QStringLiteral("t1")));
    f.backend.collection("folders").append(wireFolder("p1"));
    f.backend.collection("goals").append(wireGoal("g1"));
    f.backend.collection("recurrence_rules").append(wireRule("r1"));
    f.backend.collection("follow_ups").append(QJsonObject{{"id", "f1"}, {"task_id", "t1"}, {"person_name", "Ana"},
        {"follow_up_on", "2026-03-13"}, {"state", "open"}, {"created_at", "2026-03-02T09:00:00.000Z"}});
    // The task list itself is left without a fault; the four lists that prune are the ones cut
    // short.
    for (const QByteArray& path : {foldersPath, goalsPath, rulesPath, followUpsPath})
        f.backend.fault("GET", path, FakeFault::incompleteWalk());
    f.cycle();
    // Two of each: the local row that was not pruned and the one the backend delivered. An
    // incomplete walk adds but does not remove.
    EXPECT_EQ(f.count("folder"), 2);
    EXPECT_EQ(f.count("goal"), 2);
    EXPECT_EQ(f.count("recurrence_rule"), 2);
    EXPECT_EQ(f.count("follow_up"), 2);
    EXPECT_TRUE(f.engine->stages().folderProjects->serverFolderCopies().isEmpty()) << "an incomplete walk keeps the old copies";

    // The same lists, now walked to the end, are proof that the gone- rows no longer exist on the
    // backend.
    f.backend.clearFaults();
    f.cycle();
    EXPECT_EQ(test::ids(f.all<Folder>()), QStringList{"p1"});
    EXPECT_EQ(test::ids(f.all<Goal>()), QStringList{"g1"});
    EXPECT_EQ(test::ids(f.all<RecurrenceRule>()), QStringList{"r1"});
    EXPECT_EQ(test::ids(f.all<FollowUp>()), QStringList{"f1"});
    EXPECT_EQ(f.engine->stages().folderProjects->serverFolderCopies().keys(), QStringList{"p1"});
}

// The pull on its own, with no engine: it stores the lists, tells its owner
// that rows changed, renews the pillar copies of the stage it was given and
// keeps what it learnt for the push.
TEST(CorePullTest, ThePullAloneStoresTheListsAndKeepsWhatItLearnt)
{
    PullFixture f;
    f.addServerTasks(3);
    f.backend.collection("folders").append(wireFolder("p1"));
    // The services come from the fixture, so this pull shares the database, the fake and the clock
    // with an engine that runs no cycle in this test.
    const SyncServices services{f.api, f.db, f.tracker, f.clock};
    PushAccounting accounting(services, [] { return Calendar(QTimeZone::utc()); }, {[] {}, [] {}, [] {}});
    // The pull refers to this stage and renews its folder copies, so it is declared first and
    // outlives the pull.
    FolderProjectPushStage folderProjects(services, accounting, {});
    GoalReviewPushStage goalReviews(services);
    int changes = 0;
    PullStage pull(services, nullptr, folderProjects, goalReviews,
        {[] { return Calendar(QTimeZone::utc()); }, [&] { ++changes; }, {}});
    pull.pullRetryDelay = [](int) { return 0.0; };

    test::runTask(pull.run());

    EXPECT_EQ(f.count("task"), 3);
    // The owner may be told more than once in a run, so the test asks for at least one call and
    // not for an exact number.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(folderProjects.serverFolderCopies().keys(), QStringList{"p1"});
    EXPECT_TRUE(pull.tasksUpdatedAtHighWater().has_value());
    EXPECT_EQ(pull.pushContext().followUpAPISupport, FollowUpAPISupport::Present);
    // The mark belongs to the pull stage that did the walk. The fixture's engine has a stage of
    // its own, which has learnt nothing.
    EXPECT_FALSE(f.engine->pull().tasksUpdatedAtHighWater().has_value());
}

TEST(CorePullTest, PillarListWithoutTheKnownInboxPrunesNothing)
{
    PullFixture f;
    f.write([](Database& d) {
        Records::insert(d, test::pillar(QStringLiteral("inbox"), QStringLiteral("Inbox")));
        Records::insert(d, test::pillar(QStringLiteral("old"), QStringLiteral("Old")));
    });
    // The backend's list has p1 but not the Inbox that is known here, so it is no proof that "old"
    // is gone: inbox, old and p1 all remain.
    f.backend.collection("folders").append(wireFolder("p1"));
    f.cycle();
    EXPECT_EQ(f.count("folder"), 3);
}

TEST(CorePullTest, TheOldestSyncedInboxDecidesWhetherAListMayPrune)
{
    PullFixture f;
    // A younger duplicate Inbox, first by sort index, that the server no
    // longer has: the list still holds the real one, so it prunes.
    f.write([](Database& d) {
        // Sort index 5 puts the real Inbox behind its duplicate at 0. A choice by sort index would
        // take the duplicate, miss it in the list and block the pruning.
        Records::insert(d, test::pillar(QStringLiteral("inbox"), QStringLiteral("Inbox"), 5));
        Folder duplicate = test::pillar(QStringLiteral("inbox-copy"), QStringLiteral("Inbox"), 0);
        duplicate.createdAt = test::utc(2026, 2, 1, 9, 0, 0);
        Records::insert(d, duplicate);
        Records::insert(d, test::pillar(QStringLiteral("old"), QStringLiteral("Old")));
    });
    f.backend.collection("folders") << wireFolder("inbox", QStringLiteral("Inbox")) << wireFolder("p1");
    // The older Inbox is in the list, so pruning goes ahead and removes both the duplicate and
    // "old".
    f.cycle();
    QStringList left = test::ids(f.all<Folder>());
    // Sorted because the test is about which folders remain, not about their order.
    left.sort();
    EXPECT_EQ(left, (QStringList{"inbox", "p1"}));
}

// --- Support probes -------------------------------------------------------------

TEST(CorePullTest, SupportProbesFollowWhatTheListsCarry)
{
    PullFixture f;
    f.addServerTasks(1);
    f.backend.collection("folders").append(wireFolder("p1"));
    f.backend.collection("goals").append(wireGoal("g1"));
    // Takes the optional keys out of the fake's replies, which is how an older backend looks to
    // the probes.
    f.backend.wire = {false, false, false};
    f.cycle();
    EXPECT_EQ(f.engine->pull().goalModelSupport(), GoalModelSupport::Absent);
    EXPECT_EQ(f.engine->pull().folderProjectAPISupport(), FolderProjectAPISupport::Absent);
    // The finding is also written to the database, so it is read there as well as from the pull.
    EXPECT_FALSE(f.read([](Database& d) { return BackendCapabilities::isPresent(BackendCapability::FolderProjectAPI, d); }));
    EXPECT_EQ(f.backend.count("GET", reviewsPath), 0) << "no goal reviews without the goals model";

    // Back to the fake's default replies, which carry the keys again.
    f.backend.wire = {};
    f.cycle();
    EXPECT_EQ(f.engine->pull().goalModelSupport(), GoalModelSupport::Present);
    EXPECT_EQ(f.engine->pull().folderProjectAPISupport(), FolderProjectAPISupport::Present);
    EXPECT_EQ(f.engine->pull().followUpAPISupport(), FollowUpAPISupport::Present);
    EXPECT_TRUE(f.read([](Database& d) { return BackendCapabilities::isPresent(BackendCapability::FolderProjectAPI, d); }));
    EXPECT_TRUE(f.read([](Database& d) { return BackendCapabilities::isPresent(BackendCapability::FollowUpAPI, d); }));
    // The first sight of the goals model is recorded together with its day, which is read back
    // from the database here.
    EXPECT_TRUE(f.engine->pull().recordedGoalsModelStart());
    EXPECT_EQ(f.read([](Database& d) { return GoalsModelStart::day(GoalsModelStart::Event::Backend, d); }),
        std::optional<QString>("2026-03-10"));

    // Once present, a list without the keys keeps the goals model; the pillar
    // endpoints follow every list.
    f.backend.wire = {false, false, false};
    f.cycle();
    EXPECT_EQ(f.engine->pull().goalModelSupport(), GoalModelSupport::Present);
    EXPECT_EQ(f.engine->pull().folderProjectAPISupport(), FolderProjectAPISupport::Absent);
}

TEST(CorePullTest, FollowUpsMissingOnTheBackendAreKeptLocal)
{
    PullFixture f;
    f.backend.fault("GET", followUpsPath, FakeFault::notFound());
    test::LogCapture log("wendril.core.sync");
    // Two cycles, so that the single log line below shows that the message comes with the
    // discovery and not with each pull.
    f.cycle();
    f.cycle();
    EXPECT_EQ(f.engine->pull().followUpAPISupport(), FollowUpAPISupport::Absent);
    EXPECT_EQ(log.matching(QStringLiteral("Follow-ups are not on this backend (404); keeping them local")).size(), 1);
    // Read directly from the table to tell a stored 0 from a row that does not exist; a plain yes
    // or no would look the same for both.
    EXPECT_EQ(f.read([](Database& d) {
        return d.fetchValue<qint64>(QStringLiteral("SELECT present FROM backend_capability WHERE name = 'follow_up_api'"));
    }),
        std::optional<qint64>(0));
    EXPECT_FALSE(f.engine->failure()) << "a later pull step never fails the cycle";
}

TEST(CorePullTest, GoalReviewIsAskedForAtMostEveryFiveMinutes)
{
    PullFixture f;
    f.backend.collection("goals").append(wireGoal("g1"));
    f.backend.collection("goal_reviews").append(
        QJsonObject{{"id", "rev1"}, {"reviewed_at", "2026-01-15T10:00:00.000Z"}});
    f.cycle();
    EXPECT_EQ(f.backend.count("GET", reviewsPath), 1);
    // One review is enough, so the request limits the list to one.
    EXPECT_EQ(f.backend.requests("GET", reviewsPath).front().queryItem("limit"), std::optional<QString>("1"));
    EXPECT_EQ(test::ids(f.all<GoalReview>()), QStringList{"rev1"});
    // At 299 seconds after the first request nothing is asked; one second later, at exactly 300,
    // the next request is due.
    f.now = f.now.addSecs(299);
    f.cycle();
    EXPECT_EQ(f.backend.count("GET", reviewsPath), 1);
    f.now = f.now.addSecs(1);
    f.cycle();
    EXPECT_EQ(f.backend.count("GET", reviewsPath), 2);
}

// --- Calendar --------------------------------------------------------------------

struct WindowCase {
    std::string name;
    int hour;
    int minute;
    QString start;
    QString end;
};

class CalendarPullTest : public testing::TestWithParam<WindowCase> {};

// The active day begins at 05:00, and the window runs from one day before it to 15 days after. At
// 04:59 on 10 March the active day is still the 9th, which gives the 8th to the 24th; at 05:00 it
// is the 10th, which gives the 9th to the 25th.
TEST_P(CalendarPullTest, AsksForTheWindowAroundTheActiveDay)
{
    const WindowCase& c = GetParam();
    PullFixture f;
    f.now = test::utc(2025, 3, 10, c.hour, c.minute, 0);
    f.cycle();
    const auto requests = f.backend.requests("GET", calendarPath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.front().queryItem("start_date"), std::optional<QString>(c.start));
    EXPECT_EQ(requests.front().queryItem("end_date"), std::optional<QString>(c.end));
}

INSTANTIATE_TEST_SUITE_P(Hours, CalendarPullTest,
    testing::Values(WindowCase{"before_five_is_the_day_before", 4, 59, "2025-03-08", "2025-03-24"},
        WindowCase{"from_five_is_the_day_itself", 5, 0, "2025-03-09", "2025-03-25"}),
    test::RowName());

TEST(CorePullTest, CalendarEventsListedUnderTwoDaysAreStoredOnce)
{
    PullFixture f;
    const QJsonObject event{{"id", "e1"}, {"summary", "Offsite"}, {"start_at", "2026-03-11T09:00:00.000Z"},
        {"end_at", "2026-03-12T17:00:00.000Z"}, {"all_day", false}};
    // A fixed reply takes the place of the fake's own. The event spans two days and so appears
    // under both dates with one id, which has to end as a single row.
    f.backend.route("GET", calendarPath,
        FakeResponse::json(200, QJsonObject{{"events_by_date", QJsonObject{{"2026-03-11", QJsonArray{event}},
                                                                   {"2026-03-12", QJsonArray{event}}}},
                                    {"start_date", "2026-03-09"}, {"end_date", "2026-03-25"}}));
    f.cycle();
    EXPECT_EQ(f.count("calendarEvent"), 1);
}

// --- The assistant's records ------------------------------------------------------

QJsonObject wireSession(const QString& id)
{
    return {{"id", id}, {"type", "conversation"}, {"name", QStringLiteral("Chat ") + id},
        {"created_at", "2026-03-01T09:00:00.000Z"}, {"updated_at", "2026-03-01T09:00:00.000Z"}};
}

// The parent is null by default, as for a message that answers nothing.
QJsonObject wireMessage(const QString& id, const QString& session, const QJsonValue& parent = QJsonValue::Null)
{
    return {{"id", id}, {"session_id", session}, {"role", "user"}, {"content", QStringLiteral("Text ") + id},
        {"timestamp", "2026-03-01T09:00:00.000Z"}, {"parent_message_id", parent}};
}

TEST(AssistantPullTest, MessagesListedBeforeTheMessageTheyAnswerStillLand)
{
    PullFixture f;
    f.backend.collection("ai_sessions").append(wireSession("s1"));
    // m2 answers m1 but is listed before it, so its link points to a message that is not stored
    // yet when m2 is read. Both must land, and with the link intact.
    f.backend.collection("ai_messages").append(wireMessage("m2", "s1", "m1"));
    f.backend.collection("ai_messages").append(wireMessage("m1", "s1"));
    // The parent of m3 is on neither side, so waiting for the rest of the list would not help.
    f.backend.collection("ai_messages").append(wireMessage("m3", "s1", "elsewhere"));
    f.cycle();
    const auto messages = f.all<AIMessage>();
    ASSERT_EQ(messages.size(), 3u);
    for (const AIMessage& message : messages) {
        EXPECT_TRUE(message.isSynced);
        if (message.id == QLatin1String("m2")) {
            EXPECT_EQ(message.parentMessageId, std::optional<QString>("m1"));
        }
        if (message.id == QLatin1String("m3")) {
            EXPECT_FALSE(message.parentMessageId) << "a link to a message that is nowhere is dropped, the text kept";
        }
    }
}

TEST(AssistantPullTest, UnfinishedFillsAreTriedAgainUntilTheyEndCompletely)
{
    PullFixture f;
    for (const char* id : {"s1", "s2", "s3"})
        f.backend.collection("ai_sessions").append(wireSession(id));
    for (const char* id : {"s1", "s2", "s3"})
        f.backend.collection("ai_messages").append(wireMessage(QStringLiteral("m-") + id, id));
    f.backend.collection("activity_logs").append(QJsonObject{{"id", "log1"}, {"task_id", "t1"}, {"action", "created"},
        {"actor", "user"}, {"context", "manual"}, {"timestamp", "2026-03-01T09:00:00.000Z"}});
    // A history row written here before the first pull does not block it.
    f.write([](Database& d) {
        ActivityLog local;
        local.id = QStringLiteral("local-log");
        local.taskId = QStringLiteral("t9");
        local.action = QStringLiteral("created");
        local.actor = QStringLiteral("user");
        local.context = QStringLiteral("manual");
        local.timestamp = test::utc(2026, 3, 9, 9, 0, 0);
        Records::insert(d, local);
    });
    f.backend.failingPath = messagesPath;
    // Messages are fetched session by session: request 1 is for s1 and request 2, for s2, fails.
    // s3 is then not asked for in this cycle.
    f.backend.failingRequests = {2};
    f.cycle();
    EXPECT_EQ(f.count("ai_session"), 3);
    EXPECT_EQ(test::ids(f.all<AIMessage>()), QStringList{"m-s1"}) << "the failed session ends this pull";
    // The local row and the one from the backend: the first fill adds to the history already
    // there.
    EXPECT_EQ(f.count("activity_log"), 2);

    f.backend.failingRequests.clear();
    // Starts the counts afresh, so the numbers below belong to the second cycle alone.
    f.backend.clearRequests();
    f.cycle();
    EXPECT_EQ(f.count("ai_message"), 3);
    EXPECT_EQ(f.backend.count("GET", "/api/v1/ai_sessions"), 0) << "the session list was complete";
    EXPECT_EQ(f.backend.count("GET", messagesPath), 2) << "only the sessions left over";
    EXPECT_EQ(f.backend.count("GET", "/api/v1/activity_logs"), 0);

    f.backend.clearRequests();
    f.cycle();
    // All three sessions are filled by now, so a finished fill costs no further requests.
    EXPECT_EQ(f.backend.count("GET", messagesPath), 0);
}

TEST(AssistantPullTest, DirtyMemoryKeepsItsEditAndCleanOnesFollowTheBackend)
{
    PullFixture f;
    f.write([](Database& d) {
        for (const char* id : {"dirty", "clean"}) {
            AIMemory memory;
            memory.id = QString::fromLatin1(id);
            memory.type = QStringLiteral("user");
            memory.content = QStringLiteral("local");
            memory.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
            memory.updatedAt = memory.createdAt;
            // Both memories start with the same text and times; this flag is the one difference
            // that decides which of them the pull may overwrite.
            memory.isDirty = memory.id == QLatin1String("dirty");
            Records::insert(d, memory);
        }
    });
    // The backend's version is a day newer for both, so a later update time alone does not win
    // over an edit that has not been sent.
    for (const char* id : {"dirty", "clean"})
        f.backend.collection("ai_memories").append(QJsonObject{{"id", id}, {"type", "user"}, {"content", "server"},
            {"created_at", "2026-03-01T09:00:00.000Z"}, {"updated_at", "2026-03-02T09:00:00.000Z"}});
    f.cycle();
    for (const AIMemory& memory : f.all<AIMemory>())
        EXPECT_EQ(memory.content, memory.id == QLatin1String("dirty") ? QStringLiteral("local") : QStringLiteral("server"));
}

}  // namespace
