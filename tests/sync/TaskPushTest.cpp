/*
 * Drives the task push of SyncEngine against a fake backend and checks both ends of it: the tool
 * calls that went out and the rows left in the database. The parameter builders of TaskPushStage
 * are called directly at first, with no database behind them. Later tests put rows in through
 * PushFixture, run push() to its end and read the rows and the recorded requests back. A toolHook
 * on the backend can refuse a call, answer it oddly, or change the database while the call is out;
 * when it returns nullopt the fake answers as usual. The last group covers tasks whose parent was
 * lost, which are repaired before the ordinary tasks are sent.
 */
#include "coding/Records.h"
#include "models/AIMemory.h"
#include "models/Folder.h"
#include "models/FollowUp.h"
#include "sync/GoalLinkRules.h"
#include "sync/SyncEngine.h"
#include "support/EngineFixture.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace wendril;
using test::FakeBackend;

namespace {

// The engine with its push steps in reach.
class PushEngine : public SyncEngine {
public:
    using SyncEngine::SyncEngine;
    using SyncEngine::pushDirty;
};

// Only the names of the keys are kept, as a set, so a comparison ignores their order and says
// nothing of the values. A key too many fails it just as a key too few does.
QSet<QString> keysOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// Builds the expected side for keysOf. The names are read as Latin-1, which is enough for the wire
// keys used here, and a name given twice counts once.
QSet<QString> keySet(std::initializer_list<const char*> names)
{
    QSet<QString> keys;
    for (const char* name : names)
        keys.insert(QString::fromLatin1(name));
    return keys;
}

// --- The arguments of the task tools -----------------------------------------

struct UpdateKeysRow {
    // The name becomes the suffix of the test case, fields is the set of dirty bits handed to the
    // builder, and keys is the complete answer expected, "id" included.
    std::string name;
    TaskSyncFields fields;
    QSet<QString> keys;
};

class TaskUpdateParamsTest : public ::testing::TestWithParam<UpdateKeysRow> {};

// A task with every optional field set, so each bit shows its keys.
WendrilTask fullTask()
{
    // Priority and state have to be set here: the update leaves their keys out when they are
    // absent, so the Priority, State and All rows would miss them. The task type and the trash
    // time stay unset, as their keys are sent with null in that case.
    WendrilTask task = test::task(QStringLiteral("t1"));
    task.description = QStringLiteral("notes");
    task.priority = 2;
    task.stateId = QStringLiteral("s1");
    task.plannedAt = test::utc(2026, 3, 2, 9, 0, 0);
    task.dueAt = test::utc(2026, 3, 5, 9, 0, 0);
    task.parentableId = QStringLiteral("f1");
    task.parentableType = QStringLiteral("Folder");
    task.pinnedType = 0;
    task.sortIndexPinned = 1.5;
    task.pinnedAt = test::utc(2026, 3, 2, 8, 0, 0);
    return task;
}

// The same full task goes in for each row, so the bits alone decide which keys come out. A field
// that has a value but no bit must not appear.
TEST_P(TaskUpdateParamsTest, SendsTheKeysOfExactlyTheGivenBits)
{
    const UpdateKeysRow& row = GetParam();
    EXPECT_EQ(keysOf(TaskPushStage::taskUpdateParams(fullTask(), row.fields)), row.keys);
}

// The id is sent even with no bit set, since the backend has to know the task. Completed and
// canceled each send both of their keys, so the two states travel together. Parent sends two keys
// and pin three. The All row adds up to 18: ten bits with one key each, 2 for completed and
// canceled, 2 for the parent, 3 for the pin, and the id.
INSTANTIATE_TEST_SUITE_P(Bits, TaskUpdateParamsTest,
    ::testing::Values(UpdateKeysRow{"None", TaskSyncFields(), keySet({"id"})},
        UpdateKeysRow{"Title", TaskSyncFields::title, keySet({"id", "title"})},
        UpdateKeysRow{"Notes", TaskSyncFields::notes, keySet({"id", "description"})},
        UpdateKeysRow{"TaskType", TaskSyncFields::taskType, keySet({"id", "task_type"})},
        UpdateKeysRow{"Completed", TaskSyncFields::completed, keySet({"id", "completed", "canceled"})},
        UpdateKeysRow{"Canceled", TaskSyncFields::canceled, keySet({"id", "completed", "canceled"})},
        UpdateKeysRow{"Archived", TaskSyncFields::archived, keySet({"id", "archived"})},
        UpdateKeysRow{"Someday", TaskSyncFields::someday, keySet({"id", "someday"})},
        UpdateKeysRow{"Trash", TaskSyncFields::trash, keySet({"id", "trashed_at"})},
        UpdateKeysRow{"PlannedAt", TaskSyncFields::plannedAt, keySet({"id", "planned_at"})},
        UpdateKeysRow{"DueAt", TaskSyncFields::dueAt, keySet({"id", "due_at"})},
        UpdateKeysRow{"Parent", TaskSyncFields::parent, keySet({"id", "parentable_id", "parentable_type"})},
        UpdateKeysRow{"Pin", TaskSyncFields::pin, keySet({"id", "pinned_type", "sort_index_pinned", "pinned_at"})},
        UpdateKeysRow{"Priority", TaskSyncFields::priority, keySet({"id", "priority"})},
        UpdateKeysRow{"State", TaskSyncFields::state, keySet({"id", "state_id"})},
        UpdateKeysRow{"All", TaskSyncFields::all,
            keySet({"id", "title", "description", "task_type", "completed", "canceled", "archived", "someday",
                "trashed_at", "planned_at", "due_at", "parentable_id", "parentable_type", "pinned_type",
                "sort_index_pinned", "pinned_at", "priority", "state_id"})}),
    test::RowName());

// A null in an update clears the value on the backend's side of the wire, so an emptied due date
// has to be sent as a null and not dropped. Priority and state follow the other rule: without a
// value their keys are missing, even though their bits are set.
TEST(TaskUpdateParams, AbsentValuesAreNullExceptPriorityAndStateWhichAreLeftOut)
{
    const QJsonObject params = TaskPushStage::taskUpdateParams(test::task(QStringLiteral("t1")), TaskSyncFields::all);
    // QJsonObject::value gives an undefined value for a missing key, and isNull is false for
    // undefined. The check therefore proves that each key is present and holds a null, which a
    // test for an empty string would not.
    for (const char* key : {"description", "task_type", "trashed_at", "planned_at", "due_at", "parentable_id",
             "parentable_type", "pinned_type", "sort_index_pinned", "pinned_at"})
        EXPECT_TRUE(params.value(QLatin1String(key)).isNull()) << key;
    EXPECT_FALSE(params.contains(QLatin1String("priority")));
    EXPECT_FALSE(params.contains(QLatin1String("state_id")));
}

TEST(TaskUpdateParams, DatesAreUtcWholeSecondsWhateverTheZoneAndANoteSaysSo)
{
    WendrilTask task = test::task(QStringLiteral("t1"));
    // Berlin is one hour ahead of UTC on 14 March, before summer time starts, so 10:00:00.750
    // there is 09:00:00.750 UTC. The expected text ends in 00Z: the fraction is cut off, as
    // rounding would have given 09:00:01Z.
    task.dueAt = QDateTime(QDate(2025, 3, 14), QTime(10, 0, 0, 750), QTimeZone("Europe/Berlin"));
    // Type 0 is a value of its own and goes out as the word "note", not as a number. An unset type
    // would be a null instead.
    task.taskType = 0;
    const QJsonObject params = TaskPushStage::taskUpdateParams(task, TaskSyncFields::dueAt | TaskSyncFields::taskType);
    EXPECT_EQ(params.value(QLatin1String("due_at")).toString(), QStringLiteral("2025-03-14T09:00:00Z"));
    EXPECT_EQ(params.value(QLatin1String("task_type")).toString(), QStringLiteral("note"));
}

// The task is completed, in someday and pinned, yet the create has no key for any of these, nor an
// id. They stay dirty after the create and go out in a later update, which is what
// CreateSettleTest checks from the other side.
TEST(TaskCreateParams, CarriesNoIdAndNoStateThatFollowsAsAnUpdate)
{
    WendrilTask task = test::completed(fullTask(), test::utc(2026, 3, 2, 10, 0, 0));
    task.someday = true;
    task.taskType = 0;
    task.goalId = QStringLiteral("g1");
    EXPECT_EQ(keysOf(TaskPushStage::taskCreateParams(task, GoalLinkPush::send(task.goalId))),
        keySet({"title", "description", "planned_at", "due_at", "parentable_id", "parentable_type", "archived",
            "priority", "state_id", "task_type", "goal_id"}));
    // With a bare task the create still names the dates, the description and the parent, but
    // leaves out priority, state and task type. The type differs here from the update, which sends
    // it as a null. The goal key depends on the GoalLinkPush argument: omit() drops it altogether.
    EXPECT_EQ(keysOf(TaskPushStage::taskCreateParams(test::task(QStringLiteral("t2")), GoalLinkPush::omit())),
        keySet({"title", "description", "planned_at", "due_at", "parentable_id", "parentable_type", "archived"}));
}

// --- The push through the fake backend -------------------------------------

struct PushFixture : test::EngineFixture<FakeBackend, PushEngine> {
    // The (old id, new id) pairs the engine reported through onTaskIdRekeyed, in the order they
    // came.
    QList<QPair<QString, QString>> rekeyed;

    // The backend must serve the task tools and the callback must be in place before the first
    // push, so both are done here and a test can call push() at once.
    PushFixture()
    {
        backend.serveTaskTools();
        engine->onTaskIdRekeyed = [this](const QString& from, const QString& to) { rekeyed.append({from, to}); };
    }

    // Runs one complete push before it returns, so a test may read rows, calls and counters right
    // after it. Each call is one round; tests that count failures per round rely on that.
    void push() { test::runTask(engine->pushDirty()); }

    // Stores the row as it is given. The dirty and new flags are not derived from anything, so a
    // test has to set isDirty together with dirtyFields, or isNew for a draft, before it gets
    // here.
    void insert(const WendrilTask& task)
    {
        write([&](Database& db) { Records::insert(db, task); });
    }
    WendrilTask stored(const QString& id)
    {
        return read([&](Database& db) { return test::stored(db, id); });
    }
    // fetchByKey gives an empty optional for an id without a row, which makes this the check for
    // an old local id that must be gone after a rekey.
    bool exists(const QString& id)
    {
        return read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id).has_value(); });
    }
    // A task the backend has, with unsent edits of `fields`.
    WendrilTask dirtySynced(const QString& id, TaskSyncFields fields)
    {
        // The task is returned without being stored, so the caller can still change it and then
        // has to insert it.
        WendrilTask task = test::task(id);
        task.isDirty = true;
        task.dirtyFields = fields;
        // The backend's copy is made from the id alone. Changes the caller makes to the returned
        // task do not reach it, which leaves the two sides different until a push.
        backend.collection(QStringLiteral("tasks")).append(test::wireTask(id));
        return task;
    }
    // The task tool calls in order, as (tool, arguments).
    QList<QPair<QString, QJsonObject>> toolCalls() const
    {
        // Tools share one endpoint, so the tool's name and its arguments are dug out of the
        // request body. toObject() on a missing value gives an empty object, so a call without
        // arguments appears with an empty set of keys.
        QList<QPair<QString, QJsonObject>> calls;
        for (const test::RecordedRequest& request : backend.requests("POST", "/api/v1/mcp")) {
            calls.append({request.toolName(), request.jsonBody().toObject()[QLatin1String("params")]
                                                  .toObject()[QLatin1String("arguments")]
                                                  .toObject()});
        }
        return calls;
    }
    // The id "inbox" matters: the repair tests expect lost tasks to be filed under exactly this
    // id, with the type "Folder".
    void addInbox()
    {
        Folder inbox = test::pillar(QStringLiteral("inbox"), QStringLiteral("Inbox"));
        write([&](Database& db) { Records::insert(db, inbox); });
    }
};

class TaskPushTest : public ::testing::Test, public PushFixture {};

// A draft's local id is replaced by the one the create returns, and each table that refers to the
// task has to follow in step. A column left behind would point at a row that no longer exists.
TEST_F(TaskPushTest, ACreatedTaskMovesOntoTheBackendsIdWithWhatPointsAtIt)
{
    WendrilTask draft = test::task(QStringLiteral("local-1"), QStringLiteral("Call Sam"));
    draft.isNew = true;
    draft.isDirty = true;
    insert(draft);
    // One row for each of the four columns that hold a task id: the follow-up, the repeat change,
    // the list of tasks that change covers, and the accepted suggestion.
    write([](Database& db) {
        FollowUp followUp;
        followUp.id = QStringLiteral("fu1");
        followUp.taskId = QStringLiteral("local-1");
        followUp.personName = QStringLiteral("Sam");
        followUp.followUpOn = QStringLiteral("2026-03-12");
        followUp.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
        Records::insert(db, followUp);
        // A stop of a rule the backend has not seen yet: it waits, without a call.
        db.execute(QStringLiteral("INSERT INTO recurrence_op (kind, rule_id, task_id, created_at) "
                                  "VALUES ('stop', 'local-r', 'local-1', '2026-03-01 09:00:00.000')"));
        // The value 1 for op_seq relies on the change above being the first row in an empty table.
        db.execute(QStringLiteral("INSERT INTO recurrence_op_task (op_seq, task_id, fields) VALUES (1, 'local-1', 0)"));
        db.execute(QStringLiteral("INSERT INTO task_suggestion (id, title, source, created_at, accepted_task_id) "
                                  "VALUES ('s1', 'Call Sam', 'brief', '2026-03-01 09:00:00.000', 'local-1')"));
    });

    push();

    // Exactly one call means that the create went out and the stop did not.
    ASSERT_EQ(toolCalls().size(), 1);
    EXPECT_EQ(toolCalls().front().first, QStringLiteral("create_task"));
    EXPECT_FALSE(toolCalls().front().second.contains(QLatin1String("id")));
    EXPECT_FALSE(exists(QStringLiteral("local-1")));
    const WendrilTask created = stored(QStringLiteral("srv-task-1"));
    EXPECT_FALSE(created.isNew);
    EXPECT_FALSE(created.isDirty);
    EXPECT_EQ(created.dirtyFields, TaskSyncFields());
    EXPECT_EQ(created.title, QStringLiteral("Call Sam"));
    // The extra parentheses keep the commas of the braced list from being read as separators
    // between the macro's arguments.
    EXPECT_EQ((QList<QPair<QString, QString>>{{QStringLiteral("local-1"), QStringLiteral("srv-task-1")}}), rekeyed);
    // Each table holds a single row here, so the queries need no WHERE. The joined string shows at
    // a glance which of the four pointers did not move.
    const QString pointers = read([](Database& db) {
        return QStringList{*db.fetchValue<QString>(QStringLiteral("SELECT task_id FROM follow_up")),
            *db.fetchValue<QString>(QStringLiteral("SELECT task_id FROM recurrence_op")),
            *db.fetchValue<QString>(QStringLiteral("SELECT task_id FROM recurrence_op_task")),
            *db.fetchValue<QString>(QStringLiteral("SELECT accepted_task_id FROM task_suggestion"))}
            .join(QLatin1Char(','));
    });
    EXPECT_EQ(pointers, QStringLiteral("srv-task-1,srv-task-1,srv-task-1,srv-task-1"));
}

// The task stage on its own, with its own accounting and no engine: it
// pushes what its last load read, a refusal counts against the row in that
// accounting, and the repeat stage drains under the context the load read.
TEST_F(TaskPushTest, TheStageAlonePushesWhatItLoadedAndCountsRefusalsInItsAccounting)
{
    const SyncServices services{api, db, tracker, clock};
    // This accounting belongs to the test, apart from the one inside the engine. That lets the
    // checks below tell where a refusal was counted.
    PushAccounting accounting(services, [] { return Calendar(QTimeZone::utc()); }, {[] {}, [] {}, [] {}});
    QStringList rekeys;
    TaskPushStage stage(services, mcp, accounting,
        {[&](const QString& from, const QString& to) { rekeys << from + QStringLiteral(">") + to; },
            [] { return Calendar(QTimeZone::utc()); }});
    RecurrencePushStage repeats(services, mcp, stage, {[] { return Calendar(QTimeZone::utc()); }, {}, {}});
    EXPECT_EQ(stage.kind(), PushKinds::tasks);
    EXPECT_EQ(repeats.kind(), PushKinds::repeats);
    WendrilTask draft = test::task(QStringLiteral("local-1"), QStringLiteral("Call Sam"));
    draft.isNew = true;
    draft.isDirty = true;
    insert(draft);
    insert(dirtySynced(QStringLiteral("t2"), TaskSyncFields::title));
    // Updates are refused and everything else gets the usual answer, so in one run the draft is
    // created while t2 fails.
    backend.toolHook = [](const QString& tool, const QJsonObject&) {
        return tool == QLatin1String("update_task") ? std::optional(test::object(R"({"success": false, "error": "no"})"))
                                                    : std::nullopt;
    };

    // Both rows are already dirty in the database, but run() works from what load() read and does
    // not look for itself. Without a load it sends nothing and reports no error.
    EXPECT_EQ(test::runTask(stage.run(PushContext{})), std::nullopt) << "nothing loaded yet";
    EXPECT_TRUE(toolCalls().isEmpty());

    // The repair comes before the load, as in a full push, so that the load reads the homes as the
    // repair left them.
    test::runTask(stage.repairParents());
    stage.load(GoalModelSupport::Absent);
    EXPECT_EQ(test::runTask(stage.run(PushContext{})), std::nullopt);
    EXPECT_EQ(rekeys, QStringList{QStringLiteral("local-1>srv-task-1")});
    // The refusal of t2 is counted once in the test's own accounting, and the engine's list stays
    // empty. The run still ends with nullopt: a refused row does not stop the stage.
    EXPECT_EQ(accounting.rowTerminalFailures().value(QStringLiteral("t2")), 1);
    EXPECT_TRUE(engine->stuckList().rowTerminalFailures().isEmpty());
    EXPECT_EQ(test::runTask(repeats.run(PushContext{})), std::nullopt);
    EXPECT_TRUE(repeats.touchedTaskIds().isEmpty());
}

// How a create settles, given the row as it was sent and what happened to it
// while the request ran.
struct CreateSettleRow {
    // beforeSend changes the draft before it is stored, duringCreate changes the database while
    // create_task is out, and either may be empty. expectedDirty is what must still be sent after
    // the create has settled, and trashed tells whether the row should carry a trash time.
    std::string name;
    std::function<void(WendrilTask&)> beforeSend;
    std::function<void(Database&)> duringCreate;
    TaskSyncFields expectedDirty;
    bool trashed = false;
};

class CreateSettleTest : public ::testing::TestWithParam<CreateSettleRow>, public PushFixture {};

TEST_P(CreateSettleTest, KeepsWhatTheCreateDidNotCarryDirty)
{
    const CreateSettleRow& row = GetParam();
    WendrilTask draft = test::task(QStringLiteral("local-1"));
    draft.isNew = true;
    draft.isDirty = true;
    // An empty std::function throws when it is called, and several rows leave this one empty,
    // hence the check.
    if (row.beforeSend)
        row.beforeSend(draft);
    insert(draft);
    // The hook runs while the request is being answered, so the write lands after the arguments
    // were built and before the reply is settled. Returning nullopt then lets the fake answer with
    // srv-task-1 as usual.
    backend.toolHook = [&](const QString& tool, const QJsonObject&) -> std::optional<QJsonObject> {
        if (tool == QLatin1String("create_task") && row.duringCreate)
            write(row.duringCreate);
        return std::nullopt;
    };

    push();

    const WendrilTask created = stored(QStringLiteral("srv-task-1"));
    EXPECT_EQ(created.dirtyFields, row.expectedDirty);
    // The flag and the set of bits must agree: a row with bits but no flag would not count as
    // dirty, and one with the flag but no bits would have nothing to send.
    EXPECT_EQ(created.isDirty, !row.expectedDirty.isEmpty());
    EXPECT_FALSE(created.isNew);
    EXPECT_EQ(created.trashedAt.has_value(), row.trashed);
    EXPECT_FALSE(exists(QStringLiteral("local-1")));
}

// Completion, pin and someday are not among the create's arguments, so their bits survive it. A
// title changed during the call differs from the one sent, so it stays dirty too. If the row is
// deleted during the call, the backend already has the task: the row comes back under srv-task-1,
// trashed and dirty in trash, so that the deletion can be sent. Dropping it would let the task
// reappear from the backend.
INSTANTIATE_TEST_SUITE_P(Cases, CreateSettleTest,
    ::testing::Values(CreateSettleRow{"Unchanged", {}, {}, TaskSyncFields()},
        CreateSettleRow{"CompletedBeforeCreate",
            [](WendrilTask& t) { t = test::completed(t, test::utc(2026, 3, 9, 9, 0, 0)); }, {},
            TaskSyncFields::completed},
        CreateSettleRow{"Pinned",
            [](WendrilTask& t) {
                t.pinnedType = 1;
                t.pinnedAt = test::utc(2026, 3, 10, 8, 0, 0);
            },
            {}, TaskSyncFields::pin},
        CreateSettleRow{"InSomeday",
            [](WendrilTask& t) {
                t.someday = true;
                t.somedayAt = test::utc(2026, 3, 9, 9, 0, 0);
            },
            {}, TaskSyncFields::someday},
        CreateSettleRow{"TitleEditedDuringCreate", {},
            [](Database& db) { db.execute(QStringLiteral("UPDATE task SET title = 'Renamed' WHERE id = 'local-1'")); },
            TaskSyncFields::title},
        CreateSettleRow{"DeletedDuringCreate", {},
            [](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 'local-1'")); },
            TaskSyncFields::trash, true}),
    test::RowName());

// Three replies to the same draft. An explicit refusal counts against the row, a reply with
// neither a verdict nor an id counts against the round, and an id nested in "task" completes the
// create. Until there is an id the draft stays new under its local id, so the next push can try
// again.
TEST_F(TaskPushTest, CreateRepliesWithoutAnIdRefuseOrFailWithoutTouchingTheRow)
{
    WendrilTask draft = test::task(QStringLiteral("local-1"));
    draft.isNew = true;
    draft.isDirty = true;
    insert(draft);

    backend.toolHook = [](const QString&, const QJsonObject&) { return std::optional(test::object(R"({"success": false})")); };
    push();
    EXPECT_EQ(engine->stuckList().rowTerminalFailures().value(QStringLiteral("local-1")), 1);
    // The refusal is this row's problem and not the connection's, so the count of failed rounds
    // stays at 0.
    EXPECT_EQ(engine->stuckList().accounting().consecutivePushFailureCycles().value(PushKinds::tasks), 0);
    ASSERT_FALSE(tracker.reports.empty());
    EXPECT_EQ(tracker.reports.back().context.value(QStringLiteral("reason")), QStringLiteral("create rejected"));

    // An empty object neither refuses nor gives an id. It is treated as a failed round, and the
    // count for tasks goes from 0 to 1.
    backend.toolHook = [](const QString&, const QJsonObject&) { return std::optional(QJsonObject()); };
    push();
    EXPECT_EQ(engine->stuckList().accounting().consecutivePushFailureCycles().value(PushKinds::tasks), 1);
    EXPECT_TRUE(stored(QStringLiteral("local-1")).isNew);

    // An id only inside the reply's task is the backend's id too.
    backend.toolHook = [](const QString&, const QJsonObject&) {
        return std::optional(test::object(R"({"task": {"id": "srv-9"}})"));
    };
    push();
    EXPECT_TRUE(exists(QStringLiteral("srv-9")));
    EXPECT_FALSE(exists(QStringLiteral("local-1")));
}

TEST_F(TaskPushTest, AnUpdateSendsTheDirtyFieldsAndKeepsAnEditMadeWhileItRan)
{
    // Two bits are dirty and both are sent. The title changes while the call is out, so afterwards
    // the due date is settled and the title is not: title and dueAt become title alone.
    WendrilTask task = dirtySynced(QStringLiteral("t1"), TaskSyncFields::title | TaskSyncFields::dueAt);
    task.dueAt = test::utc(2026, 3, 20, 9, 0, 0);
    insert(task);
    // The UPDATE touches the title and none of the dirty columns. The title bit that remains shows
    // that the push did not clear it for a text it had not sent.
    backend.toolHook = [this](const QString& tool, const QJsonObject&) -> std::optional<QJsonObject> {
        if (tool == QLatin1String("update_task"))
            write([](Database& db) { db.execute(QStringLiteral("UPDATE task SET title = 'Again' WHERE id = 't1'")); });
        return std::nullopt;
    };

    push();

    ASSERT_EQ(toolCalls().size(), 1);
    EXPECT_EQ(keysOf(toolCalls().front().second), keySet({"id", "title", "due_at"}));
    const WendrilTask settled = stored(QStringLiteral("t1"));
    EXPECT_TRUE(settled.isDirty);
    EXPECT_EQ(settled.dirtyFields, TaskSyncFields::title);

    // With the hook gone nothing changes during the call, so the second push carries "Again" and
    // leaves the row clean.
    backend.toolHook = nullptr;
    push();
    EXPECT_EQ(toolCalls().back().second.value(QLatin1String("title")).toString(), QStringLiteral("Again"));
    EXPECT_FALSE(stored(QStringLiteral("t1")).isDirty);
}

// A move made after a repeat change waits with it; an update that goes
// meanwhile without the move is answered with the backend's old home, and
// the task keeps the new one until it goes. A home the backend answers for
// what was sent, or for a task with no move to send, is taken.
TEST_F(TaskPushTest, AnUpdateThatLeavesAWaitingMoveBehindKeepsTheMove)
{
    // The folder f1 has to exist here, as it is the home both tasks have in the local database.
    write([](Database& db) { Records::insert(db, test::pillar(QStringLiteral("f1"), QStringLiteral("Work"))); });
    // Puts a copy of the task on the backend under a home of its own, so that the reply to an
    // update names a parent that differs from the local one.
    auto onTheBackend = [this](const QString& id, const QString& home) {
        QJsonObject wire = test::wireTask(id);
        wire.insert(QStringLiteral("parentable_id"), home);
        wire.insert(QStringLiteral("parentable_type"), QStringLiteral("Folder"));
        backend.collection(QStringLiteral("tasks")).append(wire);
    };
    auto local = [](const QString& id, const QString& home, TaskSyncFields fields) {
        WendrilTask task = test::task(id, QStringLiteral("Call Sam"));
        task.parentableId = home;
        task.parentableType = QStringLiteral("Folder");
        task.isDirty = true;
        task.dirtyFields = fields;
        return task;
    };
    // Moved to Work after its repeat change, which waits: only the title may go.
    onTheBackend(QStringLiteral("moved"), QStringLiteral("inbox"));
    insert(local(QStringLiteral("moved"), QStringLiteral("f1"), TaskSyncFields::title | TaskSyncFields::parent));
    // Not moved here: the backend's home is news, as from a pull.
    onTheBackend(QStringLiteral("still"), QStringLiteral("inbox"));
    insert(local(QStringLiteral("still"), QStringLiteral("f1"), TaskSyncFields::title));
    // The waiting change covers "moved" with title as its one field. Of that task's dirty bits,
    // title may go now, while parent is not listed and stays back until the change is gone.
    write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO recurrence_op (kind, rule_id, task_id, created_at) "
                                  "VALUES ('stop', 'local-r', 'moved', '2026-03-01 09:00:00.000')"));
        db.execute(QStringLiteral("INSERT INTO recurrence_op_task (op_seq, task_id, fields) VALUES (1, 'moved', ?)"),
            {TaskSyncFields::title});
    });

    push();

    // One call for each task, and neither mentions a parent. Both replies name the inbox, yet only
    // "still" takes it, because it has no parent bit. Taking it for "moved" would undo the user's
    // move.
    ASSERT_EQ(toolCalls().size(), 2);
    for (const auto& [tool, arguments] : toolCalls())
        EXPECT_EQ(keysOf(arguments), keySet({"id", "title"})) << qPrintable(arguments.value("id").toString());
    const WendrilTask moved = stored(QStringLiteral("moved"));
    EXPECT_EQ(moved.parentableId, QStringLiteral("f1"));
    EXPECT_EQ(moved.dirtyFields, TaskSyncFields::parent);
    const WendrilTask still = stored(QStringLiteral("still"));
    EXPECT_EQ(still.parentableId, QStringLiteral("inbox"));
    EXPECT_FALSE(still.isDirty);

    // The repeat change gone, the move goes.
    write([](Database& db) {
        // The rows that refer to the change by op_seq go before the change itself.
        db.execute(QStringLiteral("DELETE FROM recurrence_op_task"));
        db.execute(QStringLiteral("DELETE FROM recurrence_op"));
    });
    push();
    ASSERT_EQ(toolCalls().size(), 3);
    EXPECT_EQ(toolCalls().back().second.value(QLatin1String("parentable_id")).toString(), QStringLiteral("f1"));
    // "moved" was added to the backend first, so front() is its copy.
    EXPECT_EQ(backend.collection(QStringLiteral("tasks")).front().value(QLatin1String("parentable_id")).toString(),
        QStringLiteral("f1"));
    EXPECT_FALSE(stored(QStringLiteral("moved")).isDirty);
}

// A reply without "success" is taken as done (the backend's contract) and
// logged once per task, with the tool's name.
TEST_F(TaskPushTest, AnUpdateReplyWithoutSuccessCountsAsDoneAndIsLoggedOnce)
{
    // Two tasks with the same edit: t1 gets the odd reply and t2 the usual one, so that a log line
    // about t2 would show up as a second match.
    insert(dirtySynced(QStringLiteral("t1"), TaskSyncFields::title));
    insert(dirtySynced(QStringLiteral("t2"), TaskSyncFields::title));
    backend.toolHook = [](const QString& tool, const QJsonObject& arguments) -> std::optional<QJsonObject> {
        if (tool == QLatin1String("update_task") && arguments.value(QLatin1String("id")) == QLatin1String("t1"))
            return QJsonObject{};
        return std::nullopt;
    };
    // The capture has to exist before the first push, as the line expected below is written during
    // it.
    test::LogCapture log("wendril.core.sync");

    push();
    EXPECT_FALSE(stored(QStringLiteral("t1")).isDirty);
    EXPECT_FALSE(stored(QStringLiteral("t2")).isDirty);
    // Another edit of the same task: sent again, not logged again.
    WendrilTask again = stored(QStringLiteral("t1"));
    again.title = QStringLiteral("Again");
    again.isDirty = true;
    again.dirtyFields = TaskSyncFields::title;
    write([&](Database& db) { Records::save(db, again); });
    push();
    // Two calls in the first push and one in the second. The second empty reply for t1 settles the
    // row again but adds no line to the log.
    EXPECT_EQ(toolCalls().size(), 3);

    const QStringList lines = log.matching("without \"success\"");
    ASSERT_EQ(lines.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains("update_task"));
    EXPECT_TRUE(lines.first().contains("t1"));
}

// Four reasons to hold a row back: a title of nothing but white space, a draft already in the
// trash, a quarantined task, and a task in a project that is not on the backend yet.
TEST_F(TaskPushTest, RowsThatMustWaitAreNotSent)
{
    WendrilTask blank = test::task(QStringLiteral("blank"), QStringLiteral("  \n"));
    blank.isNew = blank.isDirty = true;
    WendrilTask trashedDraft = test::task(QStringLiteral("trashed"));
    trashedDraft.isNew = trashedDraft.isDirty = true;
    trashedDraft.trashedAt = now;
    WendrilTask quarantined = dirtySynced(QStringLiteral("quarantined"), TaskSyncFields::title);
    quarantined.syncQuarantinedAt = now;
    WendrilTask waiting = test::inProject(dirtySynced(QStringLiteral("waiting"), TaskSyncFields::title), QStringLiteral("p1"));
    for (const WendrilTask& task : {blank, trashedDraft, quarantined, waiting})
        insert(task);
    // The project is still new, so its id means nothing to the backend, and an update naming it as
    // parent would be wrong.
    write([](Database& db) {
        Project home = test::project(QStringLiteral("p1"), std::nullopt);
        home.isNew = true;
        Records::insert(db, home);
    });

    push();

    EXPECT_TRUE(toolCalls().isEmpty());
    // Waiting must not lose the edit: each row keeps its dirty flag, so it can go once its reason
    // to wait is gone.
    for (const QString& id : {QStringLiteral("blank"), QStringLiteral("trashed"), QStringLiteral("quarantined"),
             QStringLiteral("waiting")})
        EXPECT_TRUE(stored(id).isDirty) << qPrintable(id);
}

// After two refusals the task is still tried; the third sets syncQuarantinedAt, and from then on
// pushes pass it by. The backend's message quotes the user's title, so it is kept in the local row
// and stays out of the reason given to the error tracker.
TEST_F(TaskPushTest, ThreeRefusalsQuarantineATaskWithoutReportingItsText)
{
    insert(dirtySynced(QStringLiteral("t1"), TaskSyncFields::title));
    backend.toolHook = [](const QString&, const QJsonObject&) {
        return std::optional(test::object(R"({"success": false, "error": "Title 'My secret plan' is too long"})"));
    };

    push();
    push();
    EXPECT_FALSE(stored(QStringLiteral("t1")).syncQuarantinedAt);
    push();
    const WendrilTask quarantined = stored(QStringLiteral("t1"));
    EXPECT_EQ(quarantined.syncQuarantinedAt, now);
    EXPECT_EQ(quarantined.syncLastError, QStringLiteral("Title 'My secret plan' is too long"));
    EXPECT_EQ(engine->stuckList().quarantinedCount(), 1);
    // Refusals speak of one row, so they do not raise the warning that pushing as a whole is
    // failing.
    EXPECT_FALSE(engine->stuckList().pushFailureWarning());
    for (const test::RecordingErrorTracker::Report& report : tracker.reports)
        EXPECT_FALSE(report.context.value(QStringLiteral("reason")).contains(QStringLiteral("secret")));

    // A fourth push makes no call, so the total stays at 3.
    push();
    EXPECT_EQ(toolCalls().size(), 3);

    backend.toolHook = nullptr;
    // Retrying lifts the quarantine of one task and pushes it in the same step, which makes the
    // fourth call. With the hook gone it succeeds.
    EXPECT_EQ(test::runTask(engine->retryQuarantined()), 1);
    EXPECT_EQ(toolCalls().size(), 4);
    EXPECT_FALSE(stored(QStringLiteral("t1")).isDirty);
}

TEST_F(TaskPushTest, ThreeFailingPushesRaiseTheWarningAndOneReport)
{
    insert(dirtySynced(QStringLiteral("t1"), TaskSyncFields::title));
    backend.faultTool(QStringLiteral("update_task"), test::FakeFault::serverError(503));

    // Four rounds, one more than the name asks for, so that the single report found below also
    // shows that a further failure does not report again.
    for (int i = 0; i < 4; ++i)
        push();

    EXPECT_EQ(engine->stuckList().pushFailureWarning(), SyncEngine::pushFailureWarningText);
    int retryableReports = 0;
    // The comparison adds 1 for each report of the retryable class and 0 for the others.
    for (const test::RecordingErrorTracker::Report& report : tracker.reports)
        retryableReports += report.context.value(QStringLiteral("class")) == QLatin1String("retryable");
    EXPECT_EQ(retryableReports, 1);
    EXPECT_FALSE(stored(QStringLiteral("t1")).syncQuarantinedAt);

    backend.clearFaults();
    // One successful round is enough to take the warning back. The row was not quarantined
    // meanwhile, so its edit is still there to be sent.
    push();
    EXPECT_FALSE(engine->stuckList().pushFailureWarning());
    EXPECT_FALSE(stored(QStringLiteral("t1")).isDirty);
}

// A busy backend asks for the same call later: no count against the row, no
// quarantine, however often it says so.
TEST_F(TaskPushTest, RateLimitedAndTimedOutPushesAreTriedAgainNotQuarantined)
{
    insert(dirtySynced(QStringLiteral("t1"), TaskSyncFields::title));
    // Statuses 429 and 408 both mean "not now". Four rounds would be more than enough for a
    // quarantine if they counted as refusals, so the row's count is checked after each one.
    for (const int status : {429, 408, 429, 429}) {
        backend.faultTool(QStringLiteral("update_task"), test::FakeFault{test::FakeFault::Kind::Status, status,
                                                             R"({"error":"busy"})", 0, 0, 1});
        push();
        EXPECT_TRUE(engine->stuckList().rowTerminalFailures().isEmpty()) << status;
    }
    EXPECT_FALSE(stored(QStringLiteral("t1")).syncQuarantinedAt);
    // The rounds themselves do count as failed, 4 in a row for tasks, although none is held
    // against the row.
    EXPECT_EQ(engine->stuckList().accounting().consecutivePushFailureCycles().value(PushKinds::tasks), 4);

    // No fault is cleared before this push: each was used up by the round it was set for, so this
    // one gets an ordinary reply.
    push();
    EXPECT_FALSE(stored(QStringLiteral("t1")).isDirty);
}

// --- Parent repair -----------------------------------------------------------

class ParentRepairTest : public TaskPushTest {
protected:
    // A synced task whose home was lost here (a blank id), dirty in `fields`.
    void addHomeless(TaskSyncFields fields, const std::optional<QString>& serverHome,
        const QString& serverHomeType = QStringLiteral("Folder"))
    {
        addInbox();
        WendrilTask task = test::task(QStringLiteral("t1"), QStringLiteral("Local title"));
        task.isDirty = true;
        task.dirtyFields = fields;
        // A blank id is a home that was lost, which is not the same as no home at all. A dirty
        // task without any home is left alone by the repair, as a later test shows.
        task.parentableId = QStringLiteral(" ");
        task.parentableType = QStringLiteral("Folder");
        insert(task);
        QJsonObject wire = test::wireTask(QStringLiteral("t1"));
        // The titles differ on purpose, so that a test can tell whether the local copy or the
        // server's was kept.
        wire.insert(QStringLiteral("title"), QStringLiteral("Server title"));
        if (serverHome) {
            wire.insert(QStringLiteral("parentable_id"), *serverHome);
            wire.insert(QStringLiteral("parentable_type"), serverHomeType);
        }
        backend.collection(QStringLiteral("tasks")).append(wire);
    }
};

// The repair first asks the server for its copy. That copy is already under the inbox and the
// parent was the only dirty field, so there is nothing to send: the server's copy is taken whole,
// title included, and the row is clean.
TEST_F(ParentRepairTest, AServerCopyAlreadyUnderTheInboxCleansTheRowWithoutACall)
{
    addHomeless(TaskSyncFields::parent, QStringLiteral("inbox"));

    push();

    EXPECT_EQ(backend.count("GET", "/api/v1/tasks/t1"), 1);
    EXPECT_TRUE(toolCalls().isEmpty());
    const WendrilTask repaired = stored(QStringLiteral("t1"));
    EXPECT_EQ(repaired.parentableId, QStringLiteral("inbox"));
    EXPECT_FALSE(repaired.isDirty);
    EXPECT_EQ(repaired.title, QStringLiteral("Server title"));
}

// The server has another home, so the inbox is sent as an update with the parent keys alone. The
// bits go from title and parent to title after the first push, and to none after the second. The
// local title must survive, as it is an edit still to be sent.
TEST_F(ParentRepairTest, AnotherHomeOnTheServerSendsTheInboxAndKeepsTheOtherEdits)
{
    addHomeless(TaskSyncFields::title | TaskSyncFields::parent, QStringLiteral("elsewhere"));

    push();

    // Only the home goes out in this push; the title waits for the next.
    ASSERT_EQ(toolCalls().size(), 1);
    EXPECT_EQ(toolCalls().front().second,
        test::object(R"({"id": "t1", "parentable_id": "inbox", "parentable_type": "Folder"})"));
    WendrilTask repaired = stored(QStringLiteral("t1"));
    EXPECT_EQ(repaired.parentableId, QStringLiteral("inbox"));
    EXPECT_EQ(repaired.title, QStringLiteral("Local title"));
    EXPECT_EQ(repaired.dirtyFields, TaskSyncFields::title);

    push();
    EXPECT_EQ(toolCalls().back().second.value(QLatin1String("title")).toString(), QStringLiteral("Local title"));
    EXPECT_FALSE(stored(QStringLiteral("t1")).isDirty);
}

// The id matches but the type does not. Comparing ids alone would take the task for repaired while
// the server had it under a project, so the repair has to compare both.
TEST_F(ParentRepairTest, TheInboxIdAsAProjectIsNotTheInboxSoTheHomeIsSent)
{
    addHomeless(TaskSyncFields::parent, QStringLiteral("inbox"), QStringLiteral("Project"));

    push();

    ASSERT_EQ(toolCalls().size(), 1);
    EXPECT_EQ(toolCalls().front().second,
        test::object(R"({"id": "t1", "parentable_id": "inbox", "parentable_type": "Folder"})"));
    EXPECT_EQ(stored(QStringLiteral("t1")).parentableType, QStringLiteral("Folder"));
}

TEST_F(ParentRepairTest, ARepairedTaskStartsItsCountOfRefusalsAfresh)
{
    addHomeless(TaskSyncFields::parent, QStringLiteral("inbox"));
    // Puts one refusal on record by hand before the push, so there is a count to lose.
    test::runTask(engine->stuckList().accounting().recordTerminalRowFailure(
        QStringLiteral("t1"), TerminalFailure{QStringLiteral("update rejected"), QStringLiteral("update rejected")}));
    ASSERT_EQ(engine->stuckList().rowTerminalFailures().value(QStringLiteral("t1")), 1);

    push();

    // Asks for the entry itself, as value() would give 0 both for a missing entry and for one that
    // was reset.
    EXPECT_FALSE(engine->stuckList().rowTerminalFailures().contains(QStringLiteral("t1")));
}

// The backend has no copy of this task, so the repair cannot find out its home. The time of the
// earlier quarantine stays, while the reason is replaced: "update rejected" becomes "not_found".
TEST_F(ParentRepairTest, ATaskTheServerLacksIsQuarantinedKeepingAnEarlierTime)
{
    addInbox();
    WendrilTask task = test::task(QStringLiteral("gone"));
    task.syncQuarantinedAt = test::utc(2026, 3, 1, 9, 0, 0);
    task.syncLastError = QStringLiteral("update rejected");
    insert(task);

    push();

    const WendrilTask quarantined = stored(QStringLiteral("gone"));
    EXPECT_EQ(quarantined.syncQuarantinedAt, test::utc(2026, 3, 1, 9, 0, 0));
    EXPECT_EQ(quarantined.syncLastError, QStringLiteral("not_found"));
}

// No request for the server's copy is made here. The update for the title simply carries the inbox
// as parent along, although the parent bit is not set.
TEST_F(ParentRepairTest, ADirtyTaskWithAnAbsentHomeIsNotRepairedButFiledUnderTheInbox)
{
    addInbox();
    insert(dirtySynced(QStringLiteral("t1"), TaskSyncFields::title));

    push();

    EXPECT_EQ(backend.count("GET", "/api/v1/tasks/t1"), 0);
    ASSERT_EQ(toolCalls().size(), 1);
    EXPECT_EQ(toolCalls().front().second.value(QLatin1String("parentable_id")).toString(), QStringLiteral("inbox"));
    EXPECT_FALSE(stored(QStringLiteral("t1")).isDirty);
}

// One row for each step of the push, checked by the order of the requests. Homes come first
// because the tasks sent after them should already have a valid parent.
TEST_F(ParentRepairTest, ThePushRepairsHomesFirstThenSendsTasksThenTheAssistantsRecords)
{
    addHomeless(TaskSyncFields::parent, QStringLiteral("elsewhere"));
    insert(dirtySynced(QStringLiteral("t2"), TaskSyncFields::title));
    write([this](Database& db) {
        AIMemory memory;
        memory.id = QStringLiteral("m1");
        memory.type = QStringLiteral("preference");
        memory.content = QStringLiteral("Mornings are for deep work");
        memory.createdAt = memory.updatedAt = now;
        memory.isDirty = true;
        Records::insert(db, memory);
    });
    backend.route("POST", "/api/v1/ai_memories/sync", test::FakeResponse::json(200, test::object(R"({"data": {"synced": 1}})")));

    push();

    // Tool calls share one path, so they are written as the tool and the task's id, and other
    // requests as method and path. Only then does the list tell the two updates apart.
    QStringList order;
    for (const test::RecordedRequest& request : backend.requests()) {
        const QJsonObject arguments =
            request.jsonBody().toObject()[QLatin1String("params")].toObject()[QLatin1String("arguments")].toObject();
        order << (request.toolName().isEmpty() ? QString::fromUtf8(request.method + ' ' + request.path)
                                               : request.toolName() + ' ' + arguments[QLatin1String("id")].toString());
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("GET /api/v1/tasks/t1"), QStringLiteral("update_task t1"),
                         QStringLiteral("update_task t2"), QStringLiteral("POST /api/v1/ai_memories/sync")}));
}

}  // namespace
