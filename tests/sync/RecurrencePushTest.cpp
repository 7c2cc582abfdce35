/*
 * Checks how queued repeat-rule edits travel from the local database to a fake backend and back.
 * Tests queue edits through the fixture's helpers, install the backend's answers or faults, then
 * run either the repeats stage alone or the whole push. Afterwards they compare the tool calls the
 * backend recorded with the edits still queued, the stored rules and tasks, and the refusals and
 * id moves reported through the engine's callbacks. Edits are queued in the order the backend
 * should see them, and answers must be in place before the run starts. The last test runs a pull
 * instead and checks that queued edits survive it.
 */
#include "coding/Records.h"
#include "models/Project.h"
#include "models/RecurrenceRule.h"
#include "sync/RecurrenceOpQueue.h"
#include "sync/SyncEngine.h"
#include "support/EngineFixture.h"
#include "support/RecurrenceValues.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/DayPlanWrites.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace wendril;
using RecurrenceOpQueue::Schedule;
using test::everyOtherDayUntilJune;
using test::serverRule;
using test::weeklyOnMondays;
using test::FakeBackend;
using test::FakeFault;

namespace {

// The engine with its push and pull steps in reach.
class RepeatEngine : public SyncEngine {
public:
    using SyncEngine::SyncEngine;
    using SyncEngine::pullAll;
    using SyncEngine::pushDirty;
};

// A task writer that offers no repeat-rule calls.
class TaskOnlyWriter final : public TaskRemoteWriting {
public:
    // The completions are dropped without being called, so a push that did send a task through
    // this writer would get no answer. The test using it queues a repeat edit and no task.
    APICall createTask(const QJsonObject&, MCPCompletion) override { return {}; }
    APICall updateTask(const QJsonObject&, MCPCompletion) override { return {}; }
    APICall deleteTask(const QString&, MCPCompletion) override { return {}; }
};

// Handed to the queue writes and to the engines built by hand below, so that day arithmetic does
// not depend on the time zone of the machine running the tests.
const Calendar utcCalendar{QTimeZone::utc()};

// Gives the keys as a set, so a test can check which fields an update carried without depending on
// their order or values.
QSet<QString> keysOf(const QJsonObject& object)
{
    // Kept in a named list because both iterators must come from the same container; two calls of
    // keys() would give iterators into two separate temporaries.
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// The reason a failing push files for a 5xx from the tool endpoint.
QString serverErrorReason()
{
    // Built through the same ErrorTracker call whose result the drain is expected to report. A
    // test that fails with 503 compares against this value as well, so the reason has to be the
    // same for both status codes.
    return ErrorTracker::reason(std::make_exception_ptr(MCPError::serverError(500)));
}

bool isRepeatTool(const QString& tool)
{
    // Matching on the suffix covers set_task_recurrence as well as the update, pause and remove
    // tools, while create_task and update_task fall through to the backend's own handling.
    return tool.endsWith(QLatin1String("_recurrence"));
}

// Kept apart from the gtest base classes so that the plain tests and the parameterised ones can
// both inherit it next to their own base. gtest builds a new object for each test, so the queue,
// the lists and the recorded calls start fresh.
struct RepeatFixture : test::EngineFixture<FakeBackend, RepeatEngine> {
    QStringList refusals;
    // The rules that took the backend's id, as "local -> server".
    QStringList moves;

    RepeatFixture()
    {
        backend.serveTaskTools();
        engine->onRecurrenceRefused = [this](const QString& message) { refusals << message; };
        engine->onRecurrenceRuleMoved = [this](const QString& from, const QString& to) { moves << from + " -> " + to; };
    }

    // Runs the repeats stage alone, so new tasks are not created first. The stage may still send
    // update_task itself, for a task whose earlier changes have to go ahead of its repeat edit.
    RecurrenceDrainResult drain(const TaskPushContext& context = {})
    {
        return test::runTask(engine->stages().repeats->drain(context, now));
    }
    // Runs the whole push, in which tasks are created and updated around the repeats stage. Use it
    // when the order between task calls and repeat calls matters.
    void push() { test::runTask(engine->pushDirty()); }

    // Every repeat tool answers `reply`; the task tools work on the stored tasks.
    void answerRepeats(const QJsonObject& reply)
    {
        // The reply is captured by value because the hook runs later, during the drain, when the
        // caller's argument may be gone. Returning nullopt passes the call on to the backend's
        // normal task handling.
        backend.toolHook = [reply](const QString& tool, const QJsonObject&) -> std::optional<QJsonObject> {
            return isRepeatTool(tool) ? std::optional(reply) : std::nullopt;
        };
    }
    // A task the backend has too.
    void addSynced(const WendrilTask& task, QJsonObject wire = {})
    {
        // An empty object means that the default wire form will do. Passing one makes the two
        // sides differ on purpose, for example a backend task that already has a rule the local
        // row knows nothing about.
        if (wire.isEmpty())
            wire = test::wireTask(task.id);
        backend.collection(QStringLiteral("tasks")).append(wire);
        write([&](Database& db) { Records::insert(db, task); });
    }
    void addRule(const RecurrenceRule& rule)
    {
        write([&](Database& db) { Records::insert(db, rule); });
    }
    QString setOn(const QString& taskId, const Schedule& schedule = weeklyOnMondays())
    {
        // Returns the id of the rule just made, which is a local one until the backend answers.
        // Tests keep it to queue further edits on the rule and to recognise it in the queue and in
        // the reported moves.
        return write([&](Database& db) {
            return RecurrenceOpQueue::set(db, taskId, schedule, QStringLiteral("2026-03-10"), now, utcCalendar);
        });
    }
    void update(const QString& ruleId, const Schedule& schedule = everyOtherDayUntilJune())
    {
        write([&](Database& db) { RecurrenceOpQueue::update(db, ruleId, schedule, now, utcCalendar); });
    }
    void pause(const QString& ruleId)
    {
        write([&](Database& db) { RecurrenceOpQueue::pause(db, ruleId, true, now, utcCalendar); });
    }
    void stop(const QString& ruleId, const std::optional<QString>& taskId = std::nullopt)
    {
        // Naming a task ties the stop to it as well as to its rule. If an earlier edit touching
        // that task fails, the stop then waits too, even when the two edits are about different
        // rules.
        write([&](Database& db) { RecurrenceOpQueue::stop(db, ruleId, taskId, now, utcCalendar); });
    }

    std::vector<RecurrenceOp> ops()
    {
        return read([](Database& db) { return RecurrenceOpQueue::all(db); });
    }
    QStringList queued()
    {
        // Gives the waiting edits in queue order, each as its kind and rule id, for example
        // "update srv-1". An edit whose rule has moved shows the new id here.
        QStringList kinds;
        for (const RecurrenceOp& op : ops())
            kinds << RecurrenceOp::rawValue(op.kind) + QLatin1Char(' ') + op.ruleId;
        return kinds;
    }
    WendrilTask task(const QString& id)
    {
        return read([&](Database& db) { return test::stored(db, id); });
    }
    std::vector<RecurrenceRule> rules()
    {
        return all<RecurrenceRule>();
    }
    // The tool calls in order, as (tool, arguments).
    QList<QPair<QString, QJsonObject>> toolCalls() const
    {
        // Built from the recorded requests rather than from successful answers, so a call that met
        // a fault is counted too. Tests about failures rely on this to see what was tried.
        QList<QPair<QString, QJsonObject>> calls;
        for (const test::RecordedRequest& request : backend.requests("POST", "/api/v1/mcp")) {
            calls.append({request.toolName(), request.jsonBody().toObject()[QLatin1String("params")]
                                                  .toObject()[QLatin1String("arguments")]
                                                  .toObject()});
        }
        return calls;
    }
    // The tool names in order, each with the rule or task it was about.
    QStringList toolLog() const
    {
        QStringList log;
        for (const auto& [tool, arguments] : toolCalls()) {
            // The rule id wins, then task_id, then id. A set is therefore logged with its task, an
            // update_task with the task's own id, and create_task, whose arguments have none of
            // the three, as the name followed by a bare space.
            const QString subject = arguments.contains(QLatin1String("rule_id"))
                ? arguments.value(QLatin1String("rule_id")).toString()
                : arguments.value(QLatin1String(arguments.contains(QLatin1String("task_id")) ? "task_id" : "id")).toString();
            log << tool + QLatin1Char(' ') + subject;
        }
        return log;
    }
};

class RecurrencePushTest : public ::testing::Test, public RepeatFixture {};

// --- The arguments of the repeat tools -------------------------------------------

TEST(RecurrenceToolParams, ASetCarriesEachOptionalPartOnlyWhenItHasOne)
{
    RecurrenceOp op;
    op.kind = RecurrenceOp::Kind::Set;
    op.ruleId = QStringLiteral("local-1");
    op.taskId = QStringLiteral("t1");
    // The schedule's values are positional: mode, frequency, interval, weekday, day of the month,
    // month, last day. Here 14 must come out as by_month_day and 2 as by_month, while the empty
    // weekday leaves no by_weekday key at all.
    op.schedule = Schedule(RecurrenceMode::FixedSchedule, RecurrenceFreq::Yearly, 1, std::nullopt, 14, 2,
        QStringLiteral("2030-02-14"));
    op.startDate = QStringLiteral("2026-02-14");
    EXPECT_EQ(RecurrencePushStage::setTaskRecurrenceParams(op), test::object(R"({"task_id": "t1", "mode": "fixed_schedule",
        "freq": "yearly", "interval": 1, "by_month_day": 14, "by_month": 2, "until_date": "2030-02-14",
        "start_date": "2026-02-14"})"));

    // With no optional part and no start date, just the task and the three basic schedule keys
    // remain. The edit's rule id "local-1" appears in neither result, since it means nothing to
    // the backend before the set is accepted.
    op.schedule = Schedule(RecurrenceMode::AfterCompletion, RecurrenceFreq::Monthly, 3);
    op.startDate.reset();
    EXPECT_EQ(RecurrencePushStage::setTaskRecurrenceParams(op),
        test::object(R"({"task_id": "t1", "mode": "after_completion", "freq": "monthly", "interval": 3})"));
}

// Unlike a set, an update changes a rule that may already have a weekday or an end date. Leaving a
// key out would not say that the part is gone, so the monthly schedule on day 31 sends null for
// by_weekday, by_month and until_date.
TEST(RecurrenceToolParams, AnUpdateSendsEveryKeyAndNullClearsWhatTheScheduleLacks)
{
    const QMap<QString, MCPArg> params = RecurrencePushStage::updateRecurrenceParams(
        QStringLiteral("srv-1"), Schedule(RecurrenceMode::FixedSchedule, RecurrenceFreq::Monthly, 1, std::nullopt, 31));
    EXPECT_EQ(params,
        (QMap<QString, MCPArg>{{"rule_id", MCPArg::string("srv-1")}, {"mode", MCPArg::string("fixed_schedule")},
            {"freq", MCPArg::string("monthly")}, {"interval", MCPArg::integer(1)}, {"by_weekday", MCPArg::null()},
            {"by_month_day", MCPArg::integer(31)}, {"by_month", MCPArg::null()}, {"until_date", MCPArg::null()}}));
}

// A value counts only if it is a string. The error 7 is therefore passed over in favour of the
// message "M", and a null error with no message beside it ends at the fallback "F".
TEST(RecurrenceToolParams, AReplysTextIsItsErrorElseItsMessageElseTheFallback)
{
    EXPECT_EQ(RecurrencePushStage::errorText(test::object(R"({"error": "E", "message": "M"})"), QStringLiteral("F")), QStringLiteral("E"));
    EXPECT_EQ(RecurrencePushStage::errorText(test::object(R"({"error": 7, "message": "M"})"), QStringLiteral("F")), QStringLiteral("M"));
    EXPECT_EQ(RecurrencePushStage::errorText(test::object(R"({"error": null})"), QStringLiteral("F")), QStringLiteral("F"));
}

// --- Nothing to send -------------------------------------------------------------

TEST_F(RecurrencePushTest, AnEmptyQueueMakesNoCall)
{
    const RecurrenceDrainResult result = drain();

    EXPECT_EQ(result.failureReason, std::nullopt);
    EXPECT_TRUE(result.touchedTaskIds.isEmpty());
    // Not even a read of the backend is allowed when nothing is queued.
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(RecurrencePushTest, AWriterWithoutRepeatCallsLeavesTheQueueAlone)
{
    TaskOnlyWriter writer;
    // Shares the fixture's database, clock and tracker but sends through the limited writer. The
    // queued edit must stay as it is, and its waiting must not count as a failure.
    RepeatEngine taskOnly(api, db, writer, 10, 60, nullptr, tracker, clock, [] { return utcCalendar; }, scheduler);
    update(QStringLiteral("srv-1"));

    const RecurrenceDrainResult result = test::runTask(taskOnly.stages().repeats->drain({}, now));

    EXPECT_EQ(result.failureReason, std::nullopt);
    EXPECT_EQ(queued(), QStringList{"update srv-1"});
    EXPECT_TRUE(backend.requests().isEmpty());
}

// --- Accepted edits ----------------------------------------------------------------

TEST_F(RecurrencePushTest, AnAcceptedSetMovesTheRuleOntoTheServersIdForTheTaskAndLaterEdits)
{
    addSynced(test::task(QStringLiteral("t1")));
    const QString localId = setOn(QStringLiteral("t1"));
    // This edit and the pause are queued under the local id, before the backend has named the
    // rule. Once the set's answer gives srv-r1, both have to be rewritten within the same drain,
    // or they would go out with an id the backend never issued.
    update(localId);
    pause(localId);
    backend.toolHook = [](const QString& tool, const QJsonObject&) -> std::optional<QJsonObject> {
        if (tool == QLatin1String("set_task_recurrence"))
            return test::object(R"({"success": true, "rule": {"id": "srv-r1"},
                "task": {"occurrence_date": "2026-03-16", "planned_at": "2026-03-16T08:00:00.000Z"}})");
        // The later edits need no rule in their answers, because an update and a pause leave the
        // id as it is.
        return test::object(R"({"success": true})");
    };

    const RecurrenceDrainResult result = drain();

    const auto calls = toolCalls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].first, QStringLiteral("set_task_recurrence"));
    EXPECT_EQ(calls[0].second, test::object(R"({"task_id": "t1", "mode": "fixed_schedule", "freq": "weekly",
        "interval": 1, "by_weekday": 2, "start_date": "2026-03-10"})"));
    EXPECT_EQ(calls[1].first, QStringLiteral("update_recurrence"));
    // The schedule of the second edit replaces the weekly one entirely: by_weekday, sent as 2 with
    // the set, is now cleared with null, and the end date appears for the first time.
    EXPECT_EQ(calls[1].second, test::object(R"({"rule_id": "srv-r1", "mode": "after_completion", "freq": "daily",
        "interval": 2, "by_weekday": null, "by_month_day": null, "by_month": null, "until_date": "2026-06-30"})"));
    EXPECT_EQ(calls[2].first, QStringLiteral("pause_recurrence"));
    EXPECT_EQ(calls[2].second, test::object(R"({"rule_id": "srv-r1", "paused": true})"));

    EXPECT_TRUE(ops().empty());
    ASSERT_EQ(rules().size(), 1u);
    const RecurrenceRule moved = rules().front();
    EXPECT_EQ(moved.id, QStringLiteral("srv-r1"));
    // The moved rule keeps the state of the edits queued after the set, daily and paused, rather
    // than falling back to the weekly schedule that the accepted set carried.
    EXPECT_EQ(moved.freq, RecurrenceFreq::Daily);
    EXPECT_EQ(moved.pausedAt, now);
    const WendrilTask linked = task(QStringLiteral("t1"));
    EXPECT_EQ(linked.recurrenceRuleId, QStringLiteral("srv-r1"));
    EXPECT_EQ(linked.occurrenceDate, QStringLiteral("2026-03-16"));
    EXPECT_EQ(linked.plannedAt, test::utc(2026, 3, 16, 8, 0, 0));
    EXPECT_EQ(result.failureReason, std::nullopt);
    EXPECT_EQ(result.touchedTaskIds, QSet<QString>{QStringLiteral("t1")});
    EXPECT_TRUE(refusals.isEmpty());
    EXPECT_EQ(moves, QStringList{localId + " -> srv-r1"});
}

// One row gives the task's plan before the set, the planned_at text in the backend's answer, and
// the plan the task should have once the drain is over.
struct PlannedAtRow {
    std::string name;
    std::optional<QDateTime> local;
    QString reply;
    std::optional<QDateTime> expected;
    // The task's changes made after the set, waiting to be sent when the
    // answer comes.
    TaskSyncFields pending = {};
};

class SetPlannedAtTest : public ::testing::TestWithParam<PlannedAtRow>, public RepeatFixture {};

// An empty local plan can mean two things: the task was never planned, or its plan was cleared and
// the backend has not been told. Only an unsent change of the plan itself tells them apart, so the
// backend's day may be taken if there is none.
TEST_P(SetPlannedAtTest, TheServersPlanFillsOnlyAnEmptyOne)
{
    const PlannedAtRow& row = GetParam();
    WendrilTask task = test::task(QStringLiteral("t1"));
    task.plannedAt = row.local;
    addSynced(task);
    setOn(QStringLiteral("t1"));
    // Changed after the set was queued: held back behind it.
    if (!row.pending.isEmpty()) {
        // Written straight to the row after setOn, so the mark falls behind the queued set. Were
        // it there beforehand, the change would be due ahead of the set and would no longer be
        // waiting when the answer comes.
        write([&](Database& db) {
            db.execute(QStringLiteral("UPDATE task SET is_dirty = 1, dirty_fields = ? WHERE id = 't1'"),
                {qint64(row.pending.rawValue)});
        });
    }
    answerRepeats(QJsonObject{{"success", true}, {"rule", QJsonObject{{"id", "srv-r1"}}},
        {"task", QJsonObject{{"planned_at", row.reply}}}});

    // The repeats stage runs alone because a full push would go on to send the waiting change
    // after the set, and the row would no longer show just the effect of the answer.
    drain();

    EXPECT_EQ(this->task(QStringLiteral("t1")).plannedAt, row.expected);
}

// The first two rows cover reading the time: .250 keeps its 250 milliseconds, and 08:00 at +01:00
// becomes 07:00 UTC. The last three differ in the waiting change alone: a mark on the plan or on
// everything keeps the plan empty, while a mark on the title lets the backend's day in.
INSTANTIATE_TEST_SUITE_P(Cases, SetPlannedAtTest,
    ::testing::Values(PlannedAtRow{"WithFraction", std::nullopt, "2026-03-16T08:00:00.250Z",
                          test::utc(2026, 3, 16, 8, 0, 0, 250)},
        PlannedAtRow{"WithoutFractionInAnotherZone", std::nullopt, "2026-03-16T08:00:00+01:00",
            test::utc(2026, 3, 16, 7, 0, 0)},
        PlannedAtRow{"UsersPlanStays", test::utc(2026, 3, 12, 9, 0, 0), "2026-03-16T08:00:00Z",
            test::utc(2026, 3, 12, 9, 0, 0)},
        PlannedAtRow{"UnreadableChangesNothing", std::nullopt, "next monday", std::nullopt},
        PlannedAtRow{"ClearedPlanWaitingToBeSentStaysCleared", std::nullopt, "2026-03-16T08:00:00Z", std::nullopt,
            TaskSyncFields::plannedAt},
        PlannedAtRow{"EverythingWaitingToBeSentKeepsTheEmptyPlan", std::nullopt, "2026-03-16T08:00:00Z", std::nullopt,
            TaskSyncFields::all},
        PlannedAtRow{"AnotherChangeWaitingStillTakesTheDay", std::nullopt, "2026-03-16T08:00:00Z",
            test::utc(2026, 3, 16, 8, 0, 0), TaskSyncFields::title}),
    test::RowName());

// The user sets a repeat on a planned task and clears its plan day before
// the set has gone: the clear waits behind the set, and the set's answer
// carries the day the backend still holds. The clear must reach the backend,
// and neither side may show the task planned again.
TEST_F(RecurrencePushTest, APlanClearedWhileTheSetWasQueuedStaysClearedHereAndOnTheBackend)
{
    backend.serveEverything();
    WendrilTask task = test::task(QStringLiteral("t1"));
    task.plannedAt = test::utc(2026, 3, 12, 0, 0, 0);
    QJsonObject wire = test::wireTask(QStringLiteral("t1"));
    // The backend must begin with the same planned day. Otherwise its answer to the set would have
    // no old day to bring back, and the test would prove nothing.
    wire.insert(QStringLiteral("planned_at"), QStringLiteral("2026-03-12T00:00:00.000Z"));
    addSynced(task, wire);
    setOn(QStringLiteral("t1"));
    write([&](Database& db) {
        // Must come after setOn: a clear made earlier would be sent ahead of the set, and the
        // backend would have dropped the day before answering.
        DayPlanWrites::unplan(db, QStringLiteral("t1"), DayPlanWrites::SomedayFlag::keep, WriteOrigin::user(now));
    });

    push();

    EXPECT_EQ(toolLog(), (QStringList{"set_task_recurrence t1", "update_task t1"}));
    const WendrilTask local = this->task(QStringLiteral("t1"));
    EXPECT_EQ(local.plannedAt, std::nullopt);
    EXPECT_FALSE(local.isDirty);
    EXPECT_TRUE(local.recurrenceRuleId.has_value() && !RecurrenceOpQueue::isLocalRuleId(*local.recurrenceRuleId));
    const QJsonObject server = backend.collection(QStringLiteral("tasks")).constFirst();
    // Compares with an explicit null. A key that is absent reads as Undefined in Qt, which is not
    // equal to Null, so this also shows that the clear was written to the backend's task.
    EXPECT_EQ(server.value(QLatin1String("planned_at")), QJsonValue(QJsonValue::Null));
}

TEST_F(RecurrencePushTest, ASetForATaskNotOnTheBackendYetWaitsWithItsRuleAndGoesOnceTheTaskIsCreated)
{
    WendrilTask draft = test::task(QStringLiteral("local-t"));
    draft.isNew = true;
    draft.isDirty = true;
    write([&](Database& db) { Records::insert(db, draft); });
    const QString localId = setOn(QStringLiteral("local-t"));
    update(localId);
    // Belongs to another rule and touches no waiting task, so it has to overtake the two edits
    // queued before it.
    update(QStringLiteral("srv-b"));
    backend.toolHook = [](const QString& tool, const QJsonObject&) -> std::optional<QJsonObject> {
        if (tool == QLatin1String("set_task_recurrence"))
            return test::object(R"({"success": true, "rule": {"id": "srv-r1"}})");
        return isRepeatTool(tool) ? std::optional(test::object(R"({"success": true})")) : std::nullopt;
    };

    // No task is created in this run, so the set has no backend task to name. The update queued on
    // the same local rule must wait as well, because the rule does not exist there either.
    const RecurrenceDrainResult waited = drain();

    EXPECT_EQ(toolLog(), QStringList{"update_recurrence srv-b"});
    EXPECT_EQ(queued(), (QStringList{"set " + localId, "update " + localId}));
    EXPECT_EQ(waited.failureReason, std::nullopt) << "waiting is no failure";

    // Forgets the first run's calls, so the log below shows the order within the full push alone.
    backend.clearRequests();
    push();

    // Two ids change in one push. Creating the task turns local-t into srv-task-1 before the set
    // is sent, and the set's answer then turns the local rule into srv-r1 before the update is
    // sent.
    EXPECT_EQ(toolLog(), (QStringList{"create_task ", "set_task_recurrence srv-task-1", "update_recurrence srv-r1"}));
    EXPECT_TRUE(ops().empty());
    EXPECT_EQ(task(QStringLiteral("srv-task-1")).recurrenceRuleId, QStringLiteral("srv-r1"));
}

// --- A task that repeats on the backend already ---------------------------------------

TEST_F(RecurrencePushTest, AlreadyRepeatsBecomesAnUpdateOfTheServersRuleInTheSameDrain)
{
    QJsonObject wire = test::wireTask(QStringLiteral("t1"));
    // The backend's task has a rule that the local copy does not know of, which is how a set can
    // be refused although the task looks free here.
    wire.insert(QStringLiteral("recurrence_rule_id"), QStringLiteral("srv-r2"));
    addSynced(test::task(QStringLiteral("t1")), wire);
    const QString localId = setOn(QStringLiteral("t1"), everyOtherDayUntilJune());
    backend.toolHook = [](const QString& tool, const QJsonObject&) -> std::optional<QJsonObject> {
        // The mixed case is deliberate: the reply has to be recognised by its words whatever their
        // capitals, since another test sends the same phrase in lower case.
        if (tool == QLatin1String("set_task_recurrence"))
            return test::object(R"({"success": false, "error": "This task ALREADY Repeats"})");
        return test::object(R"({"success": true})");
    };

    const RecurrenceDrainResult result = drain();

    EXPECT_EQ(toolLog(), (QStringList{"set_task_recurrence t1", "update_recurrence srv-r2"}));
    // The refusal does not name the existing rule, so the task is read once to find it. The set
    // then becomes an update of srv-r2 carrying the schedule the user chose, and the local rule
    // takes over that id.
    EXPECT_EQ(backend.count("GET", "/api/v1/tasks/t1"), 1);
    EXPECT_EQ(toolCalls().back().second.value(QLatin1String("freq")).toString(), QStringLiteral("daily"));
    EXPECT_TRUE(ops().empty());
    ASSERT_EQ(rules().size(), 1u);
    EXPECT_EQ(rules().front().id, QStringLiteral("srv-r2"));
    EXPECT_EQ(rules().front().freq, RecurrenceFreq::Daily);
    EXPECT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, QStringLiteral("srv-r2"));
    EXPECT_EQ(moves, QStringList{localId + " -> srv-r2"});
    EXPECT_TRUE(refusals.isEmpty());
    EXPECT_EQ(result.failureReason, std::nullopt);
}

// The backend took the set but its answer was lost; then the task went to
// the trash and the rule was stopped. The stop must still reach the rule the
// backend made, through the rule its task has there.
TEST_F(RecurrencePushTest, AStopAfterASetWhoseAnswerWasLostReachesTheBackendOnceTheTaskIsInTheTrash)
{
    backend.serveEverything();
    addSynced(test::task(QStringLiteral("t1")));
    const QString localId = setOn(QStringLiteral("t1"));
    // The connection drops after the backend has acted, as the rule checked two lines below shows.
    // From the client's side this cannot be told from a set that never arrived, so the edit has to
    // stay queued.
    backend.faultTool(QStringLiteral("set_task_recurrence"), FakeFault::droppedConnection().times(1));
    drain();
    ASSERT_EQ(backend.collection(QStringLiteral("recurrence_rules")).size(), 1);
    const QString serverId = backend.collection(QStringLiteral("recurrence_rules")).front().value("id").toString();
    ASSERT_EQ(queued(), QStringList{"set " + localId}) << "no answer: the set waits";

    stop(localId);
    write([&](Database& db) { db.execute(QStringLiteral("UPDATE task SET trashed_at = ? WHERE id = 't1'"), {RowTimestamp::bound(now)}); });
    backend.clearRequests();
    drain();

    // The set is not sent again for a task in the trash. The task's backend copy supplies the rule
    // id, the set turns into an update of that rule, and the stop behind it follows under the same
    // id, leaving no rule on either side.
    EXPECT_EQ(toolLog(), (QStringList{"update_recurrence " + serverId, "remove_recurrence " + serverId}));
    EXPECT_TRUE(backend.collection(QStringLiteral("recurrence_rules")).isEmpty());
    EXPECT_TRUE(ops().empty());
    EXPECT_TRUE(rules().empty());
    EXPECT_EQ(moves, QStringList{localId + " -> " + serverId});
    EXPECT_TRUE(refusals.isEmpty());
}

TEST_F(RecurrencePushTest, AlreadyRepeatsWithoutARuleOnTheServersTaskIsRefusedWithTheReplysText)
{
    addSynced(test::task(QStringLiteral("t1")));
    const QString localId = setOn(QStringLiteral("t1"));
    // The backend's task was added without a rule, so there is nothing the set could be turned
    // into an update of. It then counts as an ordinary refusal, and the rule, its edit and the
    // task's link are all undone.
    answerRepeats(test::object(R"({"success": false, "message": "already repeats"})"));

    drain();

    EXPECT_EQ(refusals, QStringList{"Repeat not saved: already repeats"});
    EXPECT_TRUE(ops().empty());
    EXPECT_TRUE(rules().empty());
    EXPECT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, std::nullopt);
}

TEST_F(RecurrencePushTest, ARewriteThatDoesNotTakeIsTriedOnceMoreAndThenWaitsForTheNextPush)
{
    QJsonObject wire = test::wireTask(QStringLiteral("t1"));
    wire.insert(QStringLiteral("recurrence_rule_id"), QStringLiteral("srv-r2"));
    addSynced(test::task(QStringLiteral("t1")), wire);
    setOn(QStringLiteral("t1"));
    update(QStringLiteral("srv-x"));
    // The edit stays a set whatever the push writes, as a file changed by
    // another program might.
    write([](Database& db) {
        // RAISE(IGNORE) skips the row's update without an error, so the push cannot notice that
        // its change of kind was lost. The trigger fires just for statements that write the kind
        // column, which is why the rule id still moves and the queue ends with "set srv-r2".
        db.execute(QStringLiteral("CREATE TRIGGER keep_set BEFORE UPDATE OF kind ON recurrence_op "
                                  "BEGIN SELECT RAISE(IGNORE); END"));
    });
    backend.toolHook = [](const QString& tool, const QJsonObject&) -> std::optional<QJsonObject> {
        if (tool == QLatin1String("set_task_recurrence"))
            return test::object(R"({"success": false, "error": "Task already repeats"})");
        return test::object(R"({"success": true})");
    };

    const RecurrenceDrainResult result = drain();

    // After the second identical answer the drain gives up on this edit and goes on to srv-x.
    // Without such a limit, a rewrite that never takes would keep the drain asking forever.
    EXPECT_EQ(toolLog(), (QStringList{"set_task_recurrence t1", "set_task_recurrence t1", "update_recurrence srv-x"}));
    EXPECT_EQ(queued(), QStringList{"set srv-r2"});
    EXPECT_TRUE(refusals.isEmpty());
    EXPECT_EQ(result.failureReason, std::nullopt);
}

// --- Failures ------------------------------------------------------------------------

TEST_F(RecurrencePushTest, AFailedEditHoldsBackItsChainWhileOtherRulesGoOn)
{
    addRule(serverRule(QStringLiteral("srv-a")));
    update(QStringLiteral("srv-a"));
    stop(QStringLiteral("srv-a"));
    update(QStringLiteral("srv-b"));
    answerRepeats(test::object(R"({"success": true})"));
    // The fault is used up by the first update, the one for srv-a. The call for srv-b then gets
    // the normal answer and shows that a server error in one chain does not end the drain.
    backend.faultTool(QStringLiteral("update_recurrence"), FakeFault::serverError(500).times(1));
    test::LogCapture log("wendril.core.sync");

    const RecurrenceDrainResult result = drain();

    EXPECT_EQ(toolLog(), (QStringList{"update_recurrence srv-a", "update_recurrence srv-b"}));
    // The stop stays behind the failed update of its own rule, because sending it first would
    // change the order in which the user made the edits.
    EXPECT_EQ(queued(), (QStringList{"update srv-a", "stop srv-a"}));
    EXPECT_EQ(result.failureReason, serverErrorReason());
    EXPECT_EQ(log.matching(QStringLiteral("Repeat edit update waits: ")).size(), 1);
    EXPECT_TRUE(rules().empty()) << "the queued stop still shows locally";
}

TEST_F(RecurrencePushTest, AFailedEditHoldsBackLaterEditsOfEveryTaskItTouches)
{
    addRule(serverRule(QStringLiteral("srv-a")));
    for (const char* id : {"t1", "t2"}) {
        WendrilTask occurrence = test::task(QString::fromLatin1(id));
        // Both tasks are linked to the rule before it is edited, so the update touches them
        // although it names neither. Its failure must therefore hold back the stops of srv-y and
        // srv-z, which share just a task with it and not a rule.
        occurrence.recurrenceRuleId = QStringLiteral("srv-a");
        addSynced(occurrence);
    }
    update(QStringLiteral("srv-a"));
    stop(QStringLiteral("srv-y"), QStringLiteral("t1"));
    stop(QStringLiteral("srv-z"), QStringLiteral("t2"));
    update(QStringLiteral("srv-b"));
    answerRepeats(test::object(R"({"success": true})"));
    backend.faultTool(QStringLiteral("update_recurrence"), FakeFault::serverError(502).times(1));

    const RecurrenceDrainResult result = drain();

    EXPECT_EQ(toolLog(), (QStringList{"update_recurrence srv-a", "update_recurrence srv-b"}));
    EXPECT_EQ(queued(), (QStringList{"update srv-a", "stop srv-y", "stop srv-z"}));
    EXPECT_TRUE(result.failureReason);
}

TEST_F(RecurrencePushTest, BeingOfflineStopsTheDrainAtTheFirstEdit)
{
    // A real client pointed at an address where nothing answers, so the failure is one of
    // connection and not a reply from a server. The next edit would meet the same trouble, which
    // is why this ends the drain while a 5xx does not.
    MCPClient offline(FakeBackend::unusedAddress(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); });
    RepeatEngine offlineEngine(
        api, db, offline, 10, 60, nullptr, tracker, clock, [] { return utcCalendar; }, scheduler);
    update(QStringLiteral("srv-a"));
    update(QStringLiteral("srv-b"));
    test::LogCapture log("wendril.core.sync");

    const RecurrenceDrainResult result = test::runTask(offlineEngine.stages().repeats->drain({}, now));

    ASSERT_TRUE(result.failureReason);
    EXPECT_EQ(log.matching(QStringLiteral("Repeat edit update waits: ")).size(), 1) << "no second edit was tried";
    EXPECT_EQ(queued(), (QStringList{"update srv-a", "update srv-b"}));
}

TEST_F(RecurrencePushTest, RefusalsReachTheAppAfterTheDrainInQueueOrderWithTheirSentences)
{
    addSynced(test::task(QStringLiteral("t1")));
    update(QStringLiteral("srv-e"));
    update(QStringLiteral("srv-a"));
    update(QStringLiteral("srv-f"));
    pause(QStringLiteral("srv-b"));
    stop(QStringLiteral("srv-c"));
    stop(QStringLiteral("srv-d"));
    setOn(QStringLiteral("t1"));
    // Hits the first update, srv-e. An RPC error of this kind is final, so the edit is dropped and
    // reported instead of being kept for another try.
    backend.faultTool(QStringLiteral("update_recurrence"), FakeFault::rpcError(-32602, "Interval must be positive").times(1));
    backend.toolHook = [](const QString& tool, const QJsonObject& arguments) -> std::optional<QJsonObject> {
        const QString rule = arguments.value(QLatin1String("rule_id")).toString();
        if (rule == QLatin1String("srv-a"))
            return test::object(R"({"success": false, "error": "Rule is archived"})");
        if (rule == QLatin1String("srv-b"))
            return test::object(R"({"success": false, "message": "Pausing is off"})");
        // A rule the backend no longer has is as good as stopped, so this answer to the stop of
        // srv-d is taken as done. That is why seven calls lead to six refusals.
        if (rule == QLatin1String("srv-d"))
            return test::object(R"({"success": false, "error": "Recurrence Not Found"})");
        if (tool == QLatin1String("set_task_recurrence"))
            return test::object(R"({"success": false, "error": "Invalid schedule"})");
        // The remaining repeat calls, for srv-f and srv-c, get a success that is a string and not
        // the boolean true. That counts as a refusal, and having no text of its own it falls back
        // to "the server refused it".
        return isRepeatTool(tool) ? std::optional(test::object(R"({"success": "yes"})")) : std::nullopt;
    };
    qsizetype callsWhenTold = -1;
    engine->onRecurrenceRefused = [&](const QString& message) {
        refusals << message;
        callsWhenTold = backend.requests().size();
    };

    drain();

    // A refusal inside a normal reply is worded by the kind of edit: change, pause, stop or save.
    // The RPC error on srv-e is an update too, yet it takes the general "Repeat not saved"
    // sentence.
    EXPECT_EQ(refusals, (QStringList{"Repeat not saved: Interval must be positive",
                            "Couldn't change the repeat: Rule is archived",
                            "Couldn't change the repeat: the server refused it",
                            "Couldn't pause the repeat: Pausing is off",
                            "Couldn't stop the repeat: the server refused it",
                            "Repeat not saved: Invalid schedule"}));
    EXPECT_EQ(callsWhenTold, backend.requests().size()) << "told only after every call";
    EXPECT_EQ(toolCalls().size(), 7);
    EXPECT_TRUE(ops().empty());
    EXPECT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, std::nullopt);
}

TEST_F(RecurrencePushTest, ATerminalFailureOfASetUndoesTheRuleWithItsEditsAndLinks)
{
    addSynced(test::task(QStringLiteral("t1")));
    const QString localId = setOn(QStringLiteral("t1"));
    update(localId);
    backend.faultTool(QStringLiteral("set_task_recurrence"), FakeFault::rpcError(-32602, "Unknown frequency"));

    drain();

    EXPECT_EQ(refusals, QStringList{"Repeat not saved: Unknown frequency"});
    // The update queued behind the set is never sent, because the rule it was meant for does not
    // exist on the backend.
    EXPECT_EQ(toolLog(), QStringList{"set_task_recurrence t1"});
    EXPECT_TRUE(ops().empty());
    // The table tying edits to tasks has to be emptied along with the edits. Rows left there would
    // go on naming t1 for edits that no longer exist.
    EXPECT_EQ(count(QStringLiteral("recurrence_op_task")), 0);
    EXPECT_TRUE(rules().empty());
    EXPECT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, std::nullopt);
    // One report is filed for the failed set, and none for the update that was dropped with it.
    ASSERT_EQ(tracker.reports.size(), 1u);
    EXPECT_EQ(tracker.reports[0].domain, QStringLiteral("sync_push"));
    EXPECT_EQ(tracker.reports[0].context.value(QStringLiteral("entity")), QStringLiteral("repeats"));
    EXPECT_EQ(tracker.reports[0].context.value(QStringLiteral("action")), QStringLiteral("set"));
    EXPECT_EQ(tracker.reports[0].context.value(QStringLiteral("class")), QStringLiteral("terminal"));
}

// A set that the backend never took (its task went to the trash first, or
// the backend refused it) hands the task back the link the backend still
// has: here a finished occurrence keeping its stopped rule.
struct DroppedSetRow {
    const char* name;
    bool trashed;
    // Set when reading the task from the backend should fail; the stage needs that read to learn
    // which link to give back.
    std::optional<FakeFault> fetchFault;
    std::optional<QString> linkAfter;
    std::optional<QString> occurrenceAfter;
    // An edit of the backend's rule waits behind the set: it touches no
    // task's link, so the link still comes back.
    bool editOfTheBackendsRule = false;
};

class DroppedSetTest : public ::testing::TestWithParam<DroppedSetRow>, public RepeatFixture {};

TEST_P(DroppedSetTest, GivesTheTaskTheBackendsLinkBack)
{
    const DroppedSetRow& row = GetParam();
    WendrilTask finished = test::task(QStringLiteral("t1"));
    finished.completed = true;
    finished.recurrenceRuleId = QStringLiteral("srv-r1");
    finished.occurrenceDate = QStringLiteral("2026-03-08");
    if (row.trashed)
        finished.trashedAt = now;
    // The backend's copy keeps the finished occurrence with its rule and day, while the queued set
    // puts a new local rule on the task here. This copy is the source for what must come back.
    QJsonObject wire = test::wireTask(QStringLiteral("t1"));
    wire.insert(QStringLiteral("completed"), true);
    wire.insert(QStringLiteral("recurrence_rule_id"), QStringLiteral("srv-r1"));
    wire.insert(QStringLiteral("occurrence_date"), QStringLiteral("2026-03-08"));
    addSynced(finished, wire);
    ASSERT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, setOn(QStringLiteral("t1")));
    if (row.editOfTheBackendsRule)
        pause(QStringLiteral("srv-r1"));
    // Matters for the set in the rows where the task is not in the trash, and for the queued pause
    // of srv-r1 in those that have one. Being refused, the pause leaves the queue as well, so it
    // ends empty in each row.
    answerRepeats(test::object(R"({"success": false, "error": "Invalid schedule"})"));
    if (row.fetchFault)
        backend.fault("GET", "/api/v1/tasks/t1", *row.fetchFault);

    drain();

    EXPECT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, row.linkAfter);
    EXPECT_EQ(task(QStringLiteral("t1")).occurrenceDate, row.occurrenceAfter);
    EXPECT_TRUE(ops().empty());
}

// A task the backend no longer has is a clear answer: there is no link to restore, so the task
// ends with none and the set is still dropped. A read that fails with a server error is handled
// differently, as the next test shows.
INSTANTIATE_TEST_SUITE_P(Table, DroppedSetTest,
    testing::Values(DroppedSetRow{"TrashedBeforeItWent", true, std::nullopt, "srv-r1", "2026-03-08"},
        DroppedSetRow{"RefusedByTheBackend", false, std::nullopt, "srv-r1", "2026-03-08"},
        DroppedSetRow{"TaskGoneFromTheBackend", true, FakeFault::notFound(), std::nullopt, std::nullopt},
        DroppedSetRow{"TrashedWithAnEditOfTheBackendsRuleQueued", true, std::nullopt, "srv-r1", "2026-03-08", true},
        DroppedSetRow{"RefusedWithAnEditOfTheBackendsRuleQueued", false, std::nullopt, "srv-r1", "2026-03-08", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecurrencePushTest, ADroppedSetWaitsWhileTheBackendsCopyOfItsTaskCannotBeRead)
{
    WendrilTask trashed = test::task(QStringLiteral("t1"));
    trashed.trashedAt = now;
    addSynced(trashed);
    const QString localId = setOn(QStringLiteral("t1"));
    // The fault has no limit on its uses, so the link cannot be learned during this drain.
    // Dropping the set now would lose the one chance to restore the link, so the edit, its local
    // rule and the task's link all stay for a later run.
    backend.fault("GET", "/api/v1/tasks/t1", FakeFault::serverError());

    const RecurrenceDrainResult result = drain();

    EXPECT_EQ(queued(), QStringList{"set " + localId});
    EXPECT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, localId);
    EXPECT_TRUE(toolLog().isEmpty());
    EXPECT_TRUE(result.failureReason.has_value());
}

// --- Tasks the queue holds back ----------------------------------------------------

TEST_F(RecurrencePushTest, AHeldTaskGoesRestrictedBeforeItsEditAndInFullAfterIt)
{
    WendrilTask task = test::task(QStringLiteral("t1"));
    // The title is already waiting when the set is queued, which places it ahead of the set. The
    // due date below changes afterwards and so belongs behind it.
    task.isDirty = true;
    task.dirtyFields = TaskSyncFields::title;
    addSynced(task);
    setOn(QStringLiteral("t1"));
    write([](Database& db) {
        db.execute(QStringLiteral("UPDATE task SET due_at = '2026-03-20 09:00:00.000', dirty_fields = 513 WHERE id = 't1'"));
    });
    answerRepeats(test::object(R"({"success": true, "rule": {"id": "srv-r1"}})"));

    push();

    const auto calls = toolCalls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].first, QStringLiteral("update_task"));
    // The first update is cut down to what was waiting when the set was queued, so the due date
    // does not overtake the set. The second sends the due date without the title, which the
    // backend has accepted by then.
    EXPECT_EQ(keysOf(calls[0].second), (QSet<QString>{"id", "title"}));
    EXPECT_EQ(calls[1].first, QStringLiteral("set_task_recurrence"));
    EXPECT_EQ(calls[2].first, QStringLiteral("update_task"));
    EXPECT_EQ(keysOf(calls[2].second), (QSet<QString>{"id", "due_at"}));
    const WendrilTask pushed = this->task(QStringLiteral("t1"));
    EXPECT_FALSE(pushed.isDirty);
    EXPECT_EQ(pushed.recurrenceRuleId, QStringLiteral("srv-r1"));
}

TEST_F(RecurrencePushTest, AFailedPrePushHoldsTheEditAndEveryLaterEditOfItsTask)
{
    addRule(serverRule(QStringLiteral("srv-a")));
    WendrilTask task = test::task(QStringLiteral("t1"));
    task.recurrenceRuleId = QStringLiteral("srv-a");
    task.isDirty = true;
    task.dirtyFields = TaskSyncFields::title;
    addSynced(task);
    update(QStringLiteral("srv-a"));
    stop(QStringLiteral("srv-z"), QStringLiteral("t1"));
    update(QStringLiteral("srv-b"));
    answerRepeats(test::object(R"({"success": true})"));
    backend.faultTool(QStringLiteral("update_task"), FakeFault::serverError(503));

    const RecurrenceDrainResult result = drain();

    // The title must reach the backend before the edit of srv-a, so its failure keeps that edit
    // from being tried at all. The stop of srv-z waits because it names t1, while srv-b has no tie
    // to the task and goes out.
    EXPECT_EQ(toolLog(), (QStringList{"update_task t1", "update_recurrence srv-b"}));
    EXPECT_EQ(queued(), (QStringList{"update srv-a", "stop srv-z"}));
    EXPECT_EQ(result.failureReason, serverErrorReason());
    // The task is reported as touched although its update failed.
    EXPECT_EQ(result.touchedTaskIds, QSet<QString>{QStringLiteral("t1")});
}

struct HeldSkipRow {
    std::string name;
    // Changes the dirty task and the push context before the task is stored, so each row departs
    // from a task that would be pushed in just the way its name says.
    std::function<void(WendrilTask&, TaskPushContext&)> shape;
    bool pushed;
};

class HeldTaskSkipTest : public ::testing::TestWithParam<HeldSkipRow>, public RepeatFixture {};

TEST_P(HeldTaskSkipTest, LeavesAloneWhatTheTaskStepLeavesAlone)
{
    WendrilTask task = test::task(QStringLiteral("t1"));
    task.isDirty = true;
    task.dirtyFields = TaskSyncFields::title;
    TaskPushContext context;
    GetParam().shape(task, context);
    addSynced(task);

    // Calls the task stage directly with one id and no queued edit. Leaving the task out must not
    // be reported as a failure, since a failure would hold back the repeat edit that asked for the
    // push.
    const std::optional<QString> failure = test::runTask(
        engine->stages().tasks->pushHeldForRepeats({QStringLiteral("t1")}, context));

    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(toolCalls().size(), GetParam().pushed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldTaskSkipTest,
    ::testing::Values(HeldSkipRow{"FreeTaskIsPushed", [](WendrilTask&, TaskPushContext&) {}, true},
        HeldSkipRow{"OnlyItsGoalLinkChanged",
            [](WendrilTask& t, TaskPushContext& c) {
                // The goal link has a dirty flag of its own, outside isDirty and the field set.
                // With both of those cleared, this row shows that the flag alone is enough for the
                // task to be sent once the context says goals are supported.
                t.isDirty = false;
                t.dirtyFields = TaskSyncFields();
                t.goalId = QStringLiteral("g1");
                t.goalIdDirty = true;
                c.support = GoalModelSupport::Present;
            },
            true},
        HeldSkipRow{"Quarantined", [](WendrilTask& t, TaskPushContext&) { t.syncQuarantinedAt = test::utc(2026, 3, 9, 9, 0, 0); }, false},
        HeldSkipRow{"NotCreatedYet", [](WendrilTask& t, TaskPushContext&) { t.isNew = true; }, false},
        HeldSkipRow{"InTheParentRepair",
            [](WendrilTask& t, TaskPushContext& c) { c.parentRepairIds.insert(t.id); }, false},
        HeldSkipRow{"HomeNotOnTheBackendYet",
            [](WendrilTask& t, TaskPushContext& c) {
                // The task sits in a project that the context lists as still waiting to reach the
                // backend, so an update now would refer to a project unknown there.
                t = test::inProject(t, QStringLiteral("p1"));
                c.pendingParents.projects.insert(QStringLiteral("p1"));
            },
            false}),
    test::RowName());

// --- The pulls lay queued edits back on top ---------------------------------------------

TEST_F(RecurrencePushTest, APullKeepsQueuedEditsOnTopOfTheBackendsRulesAndTasks)
{
    addSynced(test::task(QStringLiteral("t1")));
    addRule(serverRule(QStringLiteral("srv-1")));
    // The backend has srv-1 with its old schedule and no rule at all for t1. A pull that simply
    // took over its state would undo the queued update, delete the local rule and clear the task's
    // link.
    backend.collection(QStringLiteral("recurrence_rules")).append(Coding::toJson(serverRule(QStringLiteral("srv-1"))));
    const QString localId = setOn(QStringLiteral("t1"));
    update(QStringLiteral("srv-1"));

    test::runTask(engine->pullAll());

    QStringList ids = test::ids(rules());
    // Sorted so that the order of the stored rows does not matter; the comparison then expects the
    // local id to sort before "srv-1".
    ids.sort();
    EXPECT_EQ(ids, (QStringList{localId, "srv-1"}));
    EXPECT_EQ(read([](Database& db) { return Records::fetchByKey<RecurrenceRule>(db, QStringLiteral("srv-1")); })->freq,
        RecurrenceFreq::Daily);
    EXPECT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, localId);
    // Both edits are still queued. The pull lays them over the fetched rows but does not send
    // them, so a later push still has to.
    EXPECT_EQ(ops().size(), 2u);
}

}  // namespace
