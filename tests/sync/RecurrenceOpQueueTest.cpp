/*
 * Runs the queue of edits to repeat rules against in-memory databases. A set, update, pause or
 * stop changes the local rule and its tasks at once, stores an op in the order of arrival, and
 * adds link rows that record which fields of each affected task were already waiting to be pushed.
 * holds() reads ops and link rows back to say what a held task may push meanwhile. The later tests
 * follow an edit onwards: laid again over pulled data, moved to the backend's rule id, or dropped
 * after a refusal. The last ones use databases migrated only part of the way, where the queue
 * tables are absent or incomplete.
 */
#include "coding/Records.h"
#include "models/RecurrenceRule.h"
#include "sql/Database.h"
#include "sql/DatabaseQueue.h"
#include "sync/RecurrenceOpQueue.h"
#include "sync/SyncRows.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace wendril;
using RecurrenceOpQueue::Schedule;

namespace {

// Berlin is an hour ahead of UTC in March: late evening UTC is already the
// next day for the user.
const Calendar berlin(QTimeZone("Europe/Berlin"));
// Noon UTC falls on the same day in Berlin, so this clock causes no day shift. Tests about the
// shift pass their own late evening times.
const QDateTime now = test::utc(2026, 3, 10, 12, 0, 0);

Schedule weeklyOnMondays()
{
    return Schedule(RecurrenceMode::FixedSchedule, RecurrenceFreq::Weekly, 1, 0b10);
}

// Has an end date but no weekday, the reverse of serverRule(), so laying it over that rule shows
// one field being filled and another being cleared.
Schedule everyOtherDayUntilJune()
{
    return Schedule(RecurrenceMode::AfterCompletion, RecurrenceFreq::Daily, 2, std::nullopt, std::nullopt,
        std::nullopt, QStringLiteral("2026-06-30"));
}

// A rule as the backend has it.
RecurrenceRule serverRule(const QString& id)
{
    RecurrenceRule rule;
    rule.id = id;
    rule.mode = RecurrenceMode::FixedSchedule;
    rule.freq = RecurrenceFreq::Weekly;
    rule.byWeekday = 0b100;
    rule.startDate = QStringLiteral("2026-01-05");
    // No Schedule carries a title, a start date or these January times, so they reveal an edit
    // that replaces the whole rule instead of its schedule.
    rule.title = QStringLiteral("Water the plants");
    rule.createdAt = test::utc(2026, 1, 5, 9, 0, 0);
    rule.updatedAt = rule.createdAt;
    return rule;
}

// Sets rule id and occurrence date together, as they are also cleared together when a task loses
// its rule. It works on a copy, so calls can be nested with dirty() and test::completed().
WendrilTask linkedTo(WendrilTask task, const QString& ruleId, const QString& occurrence = QStringLiteral("2026-03-09"))
{
    task.recurrenceRuleId = ruleId;
    task.occurrenceDate = occurrence;
    return task;
}

// An empty field set with the dirty flag raised is a case of its own: for a task that is not new,
// the queue reads it as every field pending.
WendrilTask dirty(WendrilTask task, TaskSyncFields fields)
{
    task.isDirty = true;
    task.dirtyFields = fields;
    return task;
}

// A plain struct, so that it can be mixed into TEST_F and TEST_P classes alike. GoogleTest builds
// a new fixture object for each test, which gives each one an empty database whose op numbers
// start at 1.
struct QueueFixture {
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();

    template <class Record>
    void insert(const Record& record)
    {
        db->write([&](Database& d) { Records::insert(d, record); });
    }
    template <class F>
    auto write(F body)
    {
        return db->write([&](Database& d) { return body(d); });
    }
    WendrilTask task(const QString& id)
    {
        return db->read([&](Database& d) { return test::stored(d, id); });
    }
    std::optional<RecurrenceRule> rule(const QString& id)
    {
        return db->read([&](Database& d) { return Records::fetchByKey<RecurrenceRule>(d, id); });
    }
    std::vector<RecurrenceRule> rules()
    {
        // Ordered by id, so that two snapshots can be compared as vectors.
        return db->read([](Database& d) { return Records::fetchAll<RecurrenceRule>(d, QStringLiteral("ORDER BY id")); });
    }
    std::vector<RecurrenceOp> ops()
    {
        return db->read([](Database& d) { return RecurrenceOpQueue::all(d); });
    }
    // The link rows: (op seq, task id) to the pending fields stored.
    std::map<std::pair<qint64, std::string>, qint64> links()
    {
        return db->read([](Database& d) {
            std::map<std::pair<qint64, std::string>, qint64> rows;
            for (const Row& row : d.fetchAll(QStringLiteral("SELECT op_seq, task_id, fields FROM recurrence_op_task")))
                rows[{row.get<qint64>(QStringLiteral("op_seq")), row.get<QString>(QStringLiteral("task_id")).toStdString()}] =
                    row.get<qint64>(QStringLiteral("fields"));
            return rows;
        });
    }
    RecurrenceOpQueue::Holds holds()
    {
        return db->read([](Database& d) { return RecurrenceOpQueue::holds(d); });
    }
    // Returns the id made up for the new rule, which tests need because it differs with each call.
    QString setOn(const QString& taskId, const Schedule& schedule = weeklyOnMondays(),
        const std::optional<QString>& startDate = std::nullopt, const QDateTime& at = now)
    {
        return write([&](Database& d) { return RecurrenceOpQueue::set(d, taskId, schedule, startDate, at, berlin); });
    }
};

class RecurrenceOpQueueTest : public ::testing::Test, public QueueFixture {};

// --- The record ----------------------------------------------------------------

struct StoredOpRow {
    std::string name;
    QString kind;
    SqlValue mode;
    SqlValue freq;
    SqlValue interval;
    RecurrenceOp::Kind expectedKind;
    std::optional<Schedule> expectedSchedule;
};

class StoredOpReadTest : public ::testing::TestWithParam<StoredOpRow>, public QueueFixture {};

TEST_P(StoredOpReadTest, ReadsKindAndScheduleByTheirRules)
{
    const StoredOpRow& row = GetParam();
    write([&](Database& d) {
        // Raw SQL, because the typed record could not hold an unknown kind, a NULL mode or a word
        // as interval. The values after the interval are the same for all rows and have to match
        // those in storedSchedule().
        d.execute(QStringLiteral("INSERT INTO recurrence_op (kind, rule_id, mode, freq, interval, by_weekday, "
                                 "by_month_day, by_month, until_date, created_at) "
                                 "VALUES (?, 'r1', ?, ?, ?, 4, 15, 6, '2026-12-31', '2026-03-10 12:00:00.000')"),
            {row.kind, row.mode, row.freq, row.interval});
    });

    const std::vector<RecurrenceOp> stored = ops();

    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].kind, row.expectedKind);
    EXPECT_EQ(stored[0].schedule, row.expectedSchedule);
    EXPECT_EQ(stored[0].ruleId, QStringLiteral("r1"));
}

// Repeats the fixed column values of the INSERT above: 4, 15, 6 and the end date. Change the two
// together.
Schedule storedSchedule(RecurrenceMode mode, RecurrenceFreq freq, qint64 interval)
{
    return Schedule(mode, freq, interval, 4, 15, 6, QStringLiteral("2026-12-31"));
}

const RecurrenceMode fixed = RecurrenceMode::FixedSchedule;
const RecurrenceFreq weekly = RecurrenceFreq::Weekly;

// The texts are matched by exact case, and a kind that is not known, such as "resume" or "STOP",
// reads as Update. An interval that is NULL, a word or below 1 becomes 1 and the schedule
// survives. Mode and frequency are stricter: if either is NULL or unknown there is no schedule at
// all, even with the other columns filled. "weekly" is a valid frequency but not a valid mode, so
// each column must be checked against its own texts.
INSTANTIATE_TEST_SUITE_P(Rows, StoredOpReadTest,
    ::testing::Values(
        StoredOpRow{"KnownTexts", "pause", "fixed_schedule", "weekly", 3, RecurrenceOp::Kind::Pause,
            storedSchedule(fixed, weekly, 3)},
        StoredOpRow{"AfterCompletionMonthly", "set", "after_completion", "monthly", 2, RecurrenceOp::Kind::Set,
            storedSchedule(RecurrenceMode::AfterCompletion, RecurrenceFreq::Monthly, 2)},
        StoredOpRow{"UnknownKindIsAnUpdate", "resume", "fixed_schedule", "weekly", 3, RecurrenceOp::Kind::Update,
            storedSchedule(fixed, weekly, 3)},
        StoredOpRow{"KindInCapitalsIsAnUpdate", "STOP", "fixed_schedule", "weekly", 3, RecurrenceOp::Kind::Update,
            storedSchedule(fixed, weekly, 3)},
        StoredOpRow{"NullIntervalIsOne", "update", "fixed_schedule", "weekly", SqlValue(), RecurrenceOp::Kind::Update,
            storedSchedule(fixed, weekly, 1)},
        StoredOpRow{"ZeroIntervalIsOne", "update", "fixed_schedule", "weekly", 0, RecurrenceOp::Kind::Update,
            storedSchedule(fixed, weekly, 1)},
        StoredOpRow{"NegativeIntervalIsOne", "update", "fixed_schedule", "weekly", -3, RecurrenceOp::Kind::Update,
            storedSchedule(fixed, weekly, 1)},
        StoredOpRow{"TextIntervalIsOne", "update", "fixed_schedule", "weekly", "often", RecurrenceOp::Kind::Update,
            storedSchedule(fixed, weekly, 1)},
        StoredOpRow{"ModeHoldingAFrequencyIsNoSchedule", "update", "weekly", "weekly", 3, RecurrenceOp::Kind::Update,
            std::nullopt},
        StoredOpRow{"UnknownFrequencyIsNoSchedule", "update", "fixed_schedule", "hourly", 3,
            RecurrenceOp::Kind::Update, std::nullopt},
        StoredOpRow{"NullModeIsNoSchedule", "update", SqlValue(), "weekly", 3, RecurrenceOp::Kind::Update,
            std::nullopt},
        StoredOpRow{"NullFrequencyIsNoSchedule", "update", "fixed_schedule", SqlValue(), 3,
            RecurrenceOp::Kind::Update, std::nullopt}),
    test::RowName());

TEST(RecurrenceOpRecord, AMissingKindReadsAsAnUpdateAndEveryKindKeepsItsText)
{
    EXPECT_EQ(RecurrenceOp::kindFromRaw(std::nullopt), RecurrenceOp::Kind::Update);
    for (RecurrenceOp::Kind kind :
        {RecurrenceOp::Kind::Set, RecurrenceOp::Kind::Update, RecurrenceOp::Kind::Pause, RecurrenceOp::Kind::Stop})
        EXPECT_EQ(RecurrenceOp::kindFromRaw(RecurrenceOp::rawValue(kind)), kind);
    // The round trip above would still pass if a text were renamed on both sides, yet rows already
    // stored would then read as Update. The literals pin the stored form.
    EXPECT_EQ(RecurrenceOp::rawValue(RecurrenceOp::Kind::Set), QStringLiteral("set"));
    EXPECT_EQ(RecurrenceOp::rawValue(RecurrenceOp::Kind::Stop), QStringLiteral("stop"));
}

TEST(RecurrenceOpRecord, ASchedulesIntervalBelowTwoIsOne)
{
    // The constructor itself raises the interval to 1, so a schedule built in code follows the
    // same lower limit as one read from a row.
    for (const qint64 interval : {qint64(0), qint64(-3), qint64(1)})
        EXPECT_EQ(Schedule(fixed, weekly, interval).interval, 1) << interval;
    EXPECT_EQ(Schedule(fixed, weekly, 2).interval, 2);
}

TEST_F(RecurrenceOpQueueTest, AnOpIsStoredFlatAndReadsBackTheSame)
{
    RecurrenceOp withSchedule;
    withSchedule.kind = RecurrenceOp::Kind::Set;
    withSchedule.ruleId = QStringLiteral("local-1");
    withSchedule.taskId = QStringLiteral("t1");
    withSchedule.schedule = everyOtherDayUntilJune();
    withSchedule.startDate = QStringLiteral("2026-03-10");
    withSchedule.createdAt = now;
    RecurrenceOp withoutSchedule;
    withoutSchedule.kind = RecurrenceOp::Kind::Pause;
    withoutSchedule.ruleId = QStringLiteral("r2");
    withoutSchedule.paused = true;
    withoutSchedule.createdAt = now.addSecs(1);
    insert(withSchedule);
    insert(withoutSchedule);

    // The database numbers the ops from 1 in the order of insertion. The records were passed in by
    // const reference and do not know their number, so it is filled in here before comparing.
    withSchedule.seq = 1;
    withoutSchedule.seq = 2;
    EXPECT_EQ(ops(), (std::vector<RecurrenceOp>{withSchedule, withoutSchedule}));
    // count(column) skips NULLs, so a sum of 0 proves that all seven columns are NULL. Reading the
    // op back would not show this, since a NULL mode alone already gives no schedule.
    const qint64 scheduleColumnsSet = write([](Database& d) {
        return *d.fetchValue<qint64>(QStringLiteral(
            "SELECT count(mode) + count(freq) + count(interval) + count(by_weekday) + count(by_month_day) "
            "+ count(by_month) + count(until_date) FROM recurrence_op WHERE seq = 2"));
    });
    EXPECT_EQ(scheduleColumnsSet, 0) << "no schedule is seven NULLs";
}

struct ChainKeysRow {
    std::string name;
    RecurrenceOp::Kind kind;
    std::optional<QString> taskId;
    QSet<QString> expected;
};

class ChainKeysTest : public ::testing::TestWithParam<ChainKeysRow> {};

// Set and Stop concern a particular task and so yield a second key for it. An Update that happens
// to carry t1 still yields just rule:r1. The prefixes keep a rule and a task with the same id
// apart.
TEST_P(ChainKeysTest, RuleAlwaysTaskOnlyForSetAndStop)
{
    RecurrenceOp op;
    op.kind = GetParam().kind;
    op.ruleId = QStringLiteral("r1");
    op.taskId = GetParam().taskId;
    EXPECT_EQ(op.chainKeys(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChainKeysTest,
    ::testing::Values(ChainKeysRow{"SetOfATask", RecurrenceOp::Kind::Set, QStringLiteral("t1"), {"rule:r1", "task:t1"}},
        ChainKeysRow{"StopOfATask", RecurrenceOp::Kind::Stop, QStringLiteral("t1"), {"rule:r1", "task:t1"}},
        ChainKeysRow{"StopWithoutTask", RecurrenceOp::Kind::Stop, std::nullopt, {"rule:r1"}},
        ChainKeysRow{"UpdateCarryingATask", RecurrenceOp::Kind::Update, QStringLiteral("t1"), {"rule:r1"}},
        ChainKeysRow{"Pause", RecurrenceOp::Kind::Pause, std::nullopt, {"rule:r1"}}),
    test::RowName());

// --- Giving a task a rule -----------------------------------------------------------

struct SetRefusalRow {
    std::string name;
    std::function<void(WendrilTask&)> shape;  // none: no such task
    QString reason;
};

class SetRefusalTest : public ::testing::TestWithParam<SetRefusalRow>, public QueueFixture {};

// A refusal must leave no trace: no op, no link row, no rule, and the tasks equal to the snapshot
// taken before. t2, which belongs to a rule, is there so that the snapshot has a row even when t1
// is missing.
TEST_P(SetRefusalTest, RefusesWithItsSentenceAndChangesNothing)
{
    const SetRefusalRow& row = GetParam();
    if (row.shape) {
        WendrilTask task = test::task(QStringLiteral("t1"));
        row.shape(task);
        insert(task);
    }
    insert(linkedTo(test::task(QStringLiteral("t2")), QStringLiteral("r1")));
    const std::vector<WendrilTask> before = db->read([](Database& d) { return Records::fetchAll<WendrilTask>(d); });

    std::optional<RecurrenceOpQueue::WriteError> error;
    // WriteError alone is caught, so any other exception fails the test instead of passing for a
    // refusal.
    try {
        setOn(QStringLiteral("t1"));
    } catch (const RecurrenceOpQueue::WriteError& thrown) {
        error = thrown;
    }

    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), row.reason);
    EXPECT_TRUE(ops().empty());
    EXPECT_TRUE(links().empty());
    EXPECT_TRUE(rules().empty());
    EXPECT_EQ(db->read([](Database& d) { return Records::fetchAll<WendrilTask>(d); }), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetRefusalTest,
    ::testing::Values(SetRefusalRow{"Note", [](WendrilTask& t) { t.taskType = 0; }, "A note can't repeat."},
        SetRefusalRow{"TaskOfAnotherApp", [](WendrilTask& t) { t.integrationId = QStringLiteral("things-1"); },
            "This task repeats in the app it comes from. Set the repeat there."},
        SetRefusalRow{"MissingTask", {}, "No task found with that id."}),
    test::RowName());

struct StartDayRow {
    std::string name;
    std::optional<QDateTime> plannedAt;
    std::optional<QString> startDate;
    QDateTime now;
    QString expected;
};

class SetStartDayTest : public ::testing::TestWithParam<StartDayRow>, public QueueFixture {};

TEST_P(SetStartDayTest, StartsOnTheGivenDayElseThePlannedDayElseTodayInTheUsersCalendar)
{
    const StartDayRow& row = GetParam();
    WendrilTask task = test::task(QStringLiteral("t1"));
    task.plannedAt = row.plannedAt;
    insert(task);

    const QString ruleId = setOn(QStringLiteral("t1"), weeklyOnMondays(), row.startDate, row.now);

    ASSERT_EQ(ops().size(), 1u);
    EXPECT_EQ(ops()[0].startDate, row.expected);
    ASSERT_TRUE(rule(ruleId));
    // The op and the local rule must name the same day, as the rule can be rebuilt from the op
    // after a pull.
    EXPECT_EQ(rule(ruleId)->startDate, row.expected);
}

// 23:30 UTC on 8 March is 00:30 on 9 March in Berlin, so the task starts on 2025-03-09. In the
// unplanned row the clock stands at 23:30 UTC on 10 March, which makes today 2026-03-11. A planned
// day a year before now is kept and not moved up to today, and a day given by the caller beats the
// planned one.
INSTANTIATE_TEST_SUITE_P(Cases, SetStartDayTest,
    ::testing::Values(StartDayRow{"PlannedLateEveningUtc", test::utc(2025, 3, 8, 23, 30, 0), std::nullopt, now,
                          "2025-03-09"},
        StartDayRow{"UnplannedStartsToday", std::nullopt, std::nullopt, test::utc(2026, 3, 10, 23, 30, 0),
            "2026-03-11"},
        StartDayRow{"GivenDayWins", test::utc(2025, 3, 8, 23, 30, 0), QStringLiteral("2025-04-01"), now,
            "2025-04-01"}),
    test::RowName());

TEST_F(RecurrenceOpQueueTest, SetMakesALocalRuleAndLinksTheTaskWithoutMarkingItDirty)
{
    // The task is already waiting to push its title. That gives the link row something to record
    // and shows whether linking adds to the pending fields.
    WendrilTask task = dirty(test::task(QStringLiteral("t1")), TaskSyncFields::title);
    task.plannedAt = test::utc(2025, 3, 8, 23, 30, 0);
    insert(task);

    const QString ruleId = setOn(QStringLiteral("t1"), everyOtherDayUntilJune());

    EXPECT_TRUE(RecurrenceOpQueue::isLocalRuleId(ruleId));
    EXPECT_EQ(ruleId.size(), 42);
    EXPECT_EQ(ruleId, ruleId.toLower());

    RecurrenceRule expected;
    expected.id = ruleId;
    expected.mode = RecurrenceMode::AfterCompletion;
    expected.freq = RecurrenceFreq::Daily;
    expected.interval = 2;
    expected.untilDate = QStringLiteral("2026-06-30");
    expected.startDate = QStringLiteral("2025-03-09");
    expected.createdAt = now;
    expected.updatedAt = now;
    // Compares the whole rule, so any field not named above must have kept its default value. Both
    // times come from the moment of the edit.
    EXPECT_EQ(rule(ruleId), expected);

    const RecurrenceOp op = ops().front();
    EXPECT_EQ(op.kind, RecurrenceOp::Kind::Set);
    EXPECT_EQ(op.taskId, QStringLiteral("t1"));
    EXPECT_EQ(op.schedule, everyOtherDayUntilJune());
    EXPECT_EQ(op.createdAt, now);
    // The key is op 1 with task t1, and the value is the title bit that was pending before the
    // edit.
    EXPECT_EQ(links(), (std::map<std::pair<qint64, std::string>, qint64>{{{1, "t1"}, TaskSyncFields::title.rawValue}}));

    const WendrilTask linked = this->task(QStringLiteral("t1"));
    // The first occurrence is the rule's start day: the planned 23:30 UTC on 8 March, taken as 9
    // March in Berlin.
    EXPECT_EQ(linked.occurrenceDate, QStringLiteral("2025-03-09"));
    EXPECT_TRUE(linked.isDirty);
    EXPECT_EQ(linked.dirtyFields, TaskSyncFields::title) << "the link goes out with the edit, not the task";
    EXPECT_NE(ruleId, setOn(QStringLiteral("t1"))) << "every rule gets its own id";
}

// --- The link rows and what they hold back --------------------------------------------

struct PendingFieldsRow {
    std::string name;
    bool isNew;
    bool isDirty;
    TaskSyncFields stored;
    qint64 expected;
};

class PendingFieldsTest : public ::testing::TestWithParam<PendingFieldsRow>, public QueueFixture {};

TEST_P(PendingFieldsTest, TheLinkRowKeepsWhatWasPendingBeforeTheEdit)
{
    const PendingFieldsRow& row = GetParam();
    WendrilTask task = linkedTo(test::task(QStringLiteral("t1")), QStringLiteral("r1"));
    task.isNew = row.isNew;
    task.isDirty = row.isDirty;
    task.dirtyFields = row.stored;
    insert(task);
    insert(serverRule(QStringLiteral("r1")));

    // An update names no task. The link row for t1 arises because t1 is linked to the rule being
    // edited.
    write([](Database& d) { RecurrenceOpQueue::update(d, QStringLiteral("r1"), everyOtherDayUntilJune(), now, berlin); });

    EXPECT_EQ(links(), (std::map<std::pair<qint64, std::string>, qint64>{{{1, "t1"}, row.expected}}));
}

// The stored bits are taken as they are, except that a dirty task that is not new and has no bits
// counts as fully changed, 0x3fff. A new task without bits records 0 instead. With title 0x1 and
// dueAt 0x200 pending, the link row holds 0x201.
INSTANTIATE_TEST_SUITE_P(Cases, PendingFieldsTest,
    ::testing::Values(PendingFieldsRow{"NewWithoutBits", true, true, TaskSyncFields(), 0},
        PendingFieldsRow{"NewWithBits", true, true, TaskSyncFields::title, 0x1},
        PendingFieldsRow{"DirtyWithoutBitsIsEveryField", false, true, TaskSyncFields(), 0x3fff},
        PendingFieldsRow{"DirtyWithBits", false, true, TaskSyncFields::title | TaskSyncFields::dueAt, 0x201},
        PendingFieldsRow{"Clean", false, false, TaskSyncFields(), 0}),
    test::RowName());

// Builds three ops and asks about four tasks. Op 1 records title for "a", op 2 edits the same rule
// after more fields were changed, and op 3 stops another rule on behalf of "c", without a row for
// either that rule or "c".
TEST_F(RecurrenceOpQueueTest, TheFirstEditHoldingATaskSaysWhatItMayPushNow)
{
    insert(serverRule(QStringLiteral("r1")));
    insert(dirty(linkedTo(test::task(QStringLiteral("a")), QStringLiteral("r1")), TaskSyncFields::title));
    write([](Database& d) { RecurrenceOpQueue::update(d, QStringLiteral("r1"), everyOtherDayUntilJune(), now, berlin); });
    // Linked after the edit was queued: held by the rule, with nothing recorded.
    insert(linkedTo(test::task(QStringLiteral("b")), QStringLiteral("r1")));
    write([](Database& d) {
        // 513 is 0x201, title and dueAt. It stands for a further change made while op 1 is already
        // waiting, so ops 1 and 2 record different fields for "a".
        d.execute(QStringLiteral("UPDATE task SET dirty_fields = 513 WHERE id = 'a'"));
        RecurrenceOpQueue::update(d, QStringLiteral("r1"), weeklyOnMondays(), now, berlin);
        RecurrenceOpQueue::stop(d, QStringLiteral("r2"), QStringLiteral("c"), now, berlin);
    });

    const RecurrenceOpQueue::Holds holds = this->holds();

    ASSERT_EQ(holds.ops.size(), 3u);
    EXPECT_EQ(holds.ops[1].before.value(QStringLiteral("a")), TaskSyncFields(0x201));
    ASSERT_TRUE(holds.op(3));
    EXPECT_EQ(holds.op(3)->taskId, QStringLiteral("c"));
    // Ops are looked up by sequence number, and an unknown number gives an empty result rather
    // than a neighbour.
    EXPECT_FALSE(holds.op(4));
    EXPECT_EQ(holds.allowed(task(QStringLiteral("a"))), TaskSyncFields::title) << "the first holding edit decides";
    // "b" is held by op 1 through its rule id but has no link row there, so it may push nothing
    // for now. The 0 recorded for it by op 2 is not what decides.
    EXPECT_EQ(holds.allowed(task(QStringLiteral("b"))), TaskSyncFields());
    EXPECT_EQ(holds.allowed(test::task(QStringLiteral("c"))), TaskSyncFields()) << "held by the edit's own task";
    // No value and an empty set mean different things: "d" is not held by any edit, while "b" and
    // "c" are held and may push no field.
    EXPECT_EQ(holds.allowed(test::task(QStringLiteral("d"))), std::nullopt);
}

// Each task left out has its own reason: "clean" has no changes, "draft" is new, "stuck" is
// quarantined, and "elsewhere" is changed but has no tie to the edit.
TEST_F(RecurrenceOpQueueTest, DirtyTasksAreTheSyncedChangedTasksAnEditHolds)
{
    insert(serverRule(QStringLiteral("r1")));
    insert(dirty(linkedTo(test::task(QStringLiteral("changed")), QStringLiteral("r1")), TaskSyncFields::title));
    insert(linkedTo(test::task(QStringLiteral("clean")), QStringLiteral("r1")));
    WendrilTask draft = dirty(linkedTo(test::task(QStringLiteral("draft")), QStringLiteral("r1")), TaskSyncFields());
    draft.isNew = true;
    insert(draft);
    WendrilTask stuck = dirty(linkedTo(test::task(QStringLiteral("stuck")), QStringLiteral("r1")), TaskSyncFields::title);
    stuck.syncQuarantinedAt = now;
    insert(stuck);
    insert(dirty(test::task(QStringLiteral("own")), TaskSyncFields::dueAt));
    insert(dirty(test::task(QStringLiteral("elsewhere")), TaskSyncFields::dueAt));
    write([](Database& d) { RecurrenceOpQueue::stop(d, QStringLiteral("r1"), QStringLiteral("own"), now, berlin); });

    // The stop has already cut "changed" off from r1, so it must be found through its link row.
    // "own" is named by the op. "later" is inserted after the op was read and has no link row, so
    // its rule id is what ties it to the edit, which means the tasks are looked up afresh.
    const RecurrenceOpQueue::Holds::Op op = holds().ops.at(0);
    insert(dirty(linkedTo(test::task(QStringLiteral("later")), QStringLiteral("r1")), TaskSyncFields::title));
    const std::vector<WendrilTask> found = db->read([&](Database& d) { return RecurrenceOpQueue::dirtyTasks(d, op); });

    // Sorted because the test makes no demand on the order of the result.
    QStringList ids = test::ids(found);
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"changed", "later", "own"}));
}

// --- Applying edits -------------------------------------------------------------------

TEST_F(RecurrenceOpQueueTest, UpdateLaysTheScheduleOverTheRuleAndKeepsEverythingElse)
{
    insert(serverRule(QStringLiteral("r1")));

    write([](Database& d) { RecurrenceOpQueue::update(d, QStringLiteral("r1"), everyOtherDayUntilJune(), now, berlin); });

    // Begins with the backend's rule and changes just the schedule part, so title, start date and
    // both times must survive, updatedAt included. The weekday is reset because the new schedule
    // has none: it replaces the old one and is not merged with it.
    RecurrenceRule expected = serverRule(QStringLiteral("r1"));
    expected.mode = RecurrenceMode::AfterCompletion;
    expected.freq = RecurrenceFreq::Daily;
    expected.interval = 2;
    expected.byWeekday.reset();
    expected.untilDate = QStringLiteral("2026-06-30");
    EXPECT_EQ(rule(QStringLiteral("r1")), expected);
}

TEST_F(RecurrenceOpQueueTest, EditsOfAMissingRuleAreQueuedAndChangeNoRow)
{
    // With no local row to change, the edits still have to be queued, and no rule may be made up
    // for them.
    write([](Database& d) {
        RecurrenceOpQueue::update(d, QStringLiteral("gone"), everyOtherDayUntilJune(), now, berlin);
        RecurrenceOpQueue::pause(d, QStringLiteral("gone"), true, now, berlin);
    });

    EXPECT_EQ(ops().size(), 2u);
    EXPECT_TRUE(rules().empty());
    EXPECT_EQ(db->read([](Database& d) { return RecurrenceOpQueue::pendingCount(d); }), 2);
}

TEST_F(RecurrenceOpQueueTest, PauseKeepsTheFirstPauseTimeAndResumeClearsIt)
{
    insert(serverRule(QStringLiteral("r1")));
    // Queues one pause or resume and returns the pause time then stored. It reads through the rule
    // without a check, so r1 has to exist.
    auto pause = [&](bool paused, const QDateTime& at) {
        write([&](Database& d) { RecurrenceOpQueue::pause(d, QStringLiteral("r1"), paused, at, berlin); });
        return rule(QStringLiteral("r1"))->pausedAt;
    };

    EXPECT_EQ(pause(true, now), now);
    // Pausing a paused rule a day later keeps the first time, so a repeated pause does not move
    // the moment the rule was paused.
    EXPECT_EQ(pause(true, now.addDays(1)), now);
    EXPECT_EQ(pause(false, now.addDays(2)), std::nullopt);
    // Each call queues an op, also the second pause, which left the rule unchanged.
    EXPECT_EQ(ops().size(), 3u);
}

TEST_F(RecurrenceOpQueueTest, StopUnlinksItsTaskAndOpenOccurrencesButNotFinishedOnes)
{
    insert(serverRule(QStringLiteral("r1")));
    // "own" is finished like "done" below, but it is the task the stop was asked for, so it loses
    // its link all the same. That pair keeps the two conditions apart.
    insert(linkedTo(test::completed(test::task(QStringLiteral("own")), now), QStringLiteral("r1")));
    insert(linkedTo(test::task(QStringLiteral("open")), QStringLiteral("r1")));
    insert(linkedTo(test::completed(test::task(QStringLiteral("done")), now), QStringLiteral("r1")));
    WendrilTask dropped = linkedTo(test::task(QStringLiteral("dropped")), QStringLiteral("r1"));
    // A canceled task counts as finished here and keeps its rule id and occurrence date like a
    // completed one.
    dropped.canceled = true;
    insert(dropped);
    insert(linkedTo(test::task(QStringLiteral("other")), QStringLiteral("r2")));

    write([](Database& d) { RecurrenceOpQueue::stop(d, QStringLiteral("r1"), QStringLiteral("own"), now, berlin); });

    EXPECT_FALSE(rule(QStringLiteral("r1")));
    for (const char* id : {"own", "open"}) {
        EXPECT_EQ(task(QString::fromLatin1(id)).recurrenceRuleId, std::nullopt) << id;
        EXPECT_EQ(task(QString::fromLatin1(id)).occurrenceDate, std::nullopt) << id;
    }
    for (const char* id : {"done", "dropped"}) {
        EXPECT_EQ(task(QString::fromLatin1(id)).recurrenceRuleId, QStringLiteral("r1")) << id;
        EXPECT_EQ(task(QString::fromLatin1(id)).occurrenceDate, QStringLiteral("2026-03-09")) << id;
    }
    EXPECT_EQ(task(QStringLiteral("other")).recurrenceRuleId, QStringLiteral("r2"));
    // The four are own, open, done and dropped. "other" follows r2 and is not held.
    EXPECT_EQ(links().size(), 4u) << "every task of the rule was held, finished ones too";
}

TEST_F(RecurrenceOpQueueTest, QueuedEditsComeBackOverAPullOfRulesAndTasks)
{
    insert(test::task(QStringLiteral("t1")));
    insert(serverRule(QStringLiteral("srv-1")));
    const QString localId = setOn(QStringLiteral("t1"), weeklyOnMondays(), QStringLiteral("2026-03-10"));
    write([](Database& d) {
        RecurrenceOpQueue::update(d, QStringLiteral("srv-1"), everyOtherDayUntilJune(), now, berlin);
        RecurrenceOpQueue::pause(d, QStringLiteral("srv-1"), true, now, berlin);
    });
    // Snapshots taken with all three edits in place. The replay has to arrive at exactly this
    // state.
    const std::vector<RecurrenceRule> edited = rules();
    const WendrilTask linked = task(QStringLiteral("t1"));

    // The backend knows neither edit yet: its rules and its copy of the task
    // win the pull.
    write([&](Database& d) {
        SyncRows::persistPulledRules({serverRule(QStringLiteral("srv-1"))}, true, d);
        SyncRows::persistPulledTasks({test::task(QStringLiteral("t1"))}, d, now, berlin);
    });
    // Shows that the pull really undid the edits: the local rule is gone, srv-1 has its old
    // schedule and t1 its missing link. Without this the checks below could pass although
    // reapplyPending did nothing.
    ASSERT_EQ(rules(), (std::vector<RecurrenceRule>{serverRule(QStringLiteral("srv-1"))}));
    ASSERT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, std::nullopt);

    write([](Database& d) { RecurrenceOpQueue::reapplyPending(d, berlin); });

    // Equality covers the times as well, so the replay must use the times stored with the ops. It
    // is given no clock of its own.
    EXPECT_EQ(rules(), edited);
    EXPECT_EQ(rule(localId)->startDate, QStringLiteral("2026-03-10"));
    EXPECT_EQ(rule(QStringLiteral("srv-1"))->pausedAt, now);
    EXPECT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, linked.recurrenceRuleId);
    EXPECT_EQ(ops().size(), 3u) << "re-applying queues nothing new";
}

// --- Rules the backend accepted or refused ----------------------------------------------

TEST_F(RecurrenceOpQueueTest, MoveRuleKeepsARulePulledMeanwhileAndRepointsTasksAndLaterEdits)
{
    insert(test::task(QStringLiteral("t1")));
    const QString localId = setOn(QStringLiteral("t1"));
    write([&](Database& d) { RecurrenceOpQueue::update(d, localId, everyOtherDayUntilJune(), now, berlin); });
    // The backend's rule is already here when the local one is moved onto its id. The pulled row
    // must win, so the local schedule, changed by the second edit, may not be copied over it.
    insert(serverRule(QStringLiteral("srv-1")));

    const RecurrenceOp set = ops().front();

    write([&](Database& d) { RecurrenceOpQueue::moveRule(d, localId, QStringLiteral("srv-1"), set, now); });

    EXPECT_EQ(rules(), (std::vector<RecurrenceRule>{serverRule(QStringLiteral("srv-1"))}));
    EXPECT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, QStringLiteral("srv-1"));
    // Both ops are still queued after the move, the set itself included, and both must point to
    // the new id. An op left with the local id would refer to a rule that is gone.
    for (const RecurrenceOp& op : ops())
        EXPECT_EQ(op.ruleId, QStringLiteral("srv-1"));
}

TEST_F(RecurrenceOpQueueTest, MoveRuleWithoutALocalRowBuildsOneFromTheEdit)
{
    // This op is passed in without being queued and there is no rule row for its id, so schedule
    // and start date can come from nowhere else.
    RecurrenceOp fallback;
    fallback.kind = RecurrenceOp::Kind::Set;
    fallback.ruleId = QStringLiteral("local-gone");
    fallback.schedule = everyOtherDayUntilJune();
    fallback.startDate = QStringLiteral("2026-03-02");
    fallback.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
    const QDateTime movedAt = now.addSecs(60);

    write([&](Database& d) { RecurrenceOpQueue::moveRule(d, fallback.ruleId, QStringLiteral("srv-2"), fallback, movedAt); });

    RecurrenceRule expected;
    expected.id = QStringLiteral("srv-2");
    expected.mode = RecurrenceMode::AfterCompletion;
    expected.freq = RecurrenceFreq::Daily;
    expected.interval = 2;
    expected.untilDate = QStringLiteral("2026-06-30");
    expected.startDate = QStringLiteral("2026-03-02");
    // The rebuilt rule is dated by the time of the move, not by the op's own createdAt of 1 March.
    expected.createdAt = movedAt;
    expected.updatedAt = movedAt;
    EXPECT_EQ(rules(), (std::vector<RecurrenceRule>{expected}));
}

TEST_F(RecurrenceOpQueueTest, MovingARuleOntoItsOwnIdKeepsIt)
{
    insert(serverRule(QStringLiteral("srv-1")));
    RecurrenceOp op;
    op.ruleId = QStringLiteral("srv-1");

    // With equal ids, storing the rule under the new id and then deleting the old one would remove
    // the rule altogether.
    write([&](Database& d) { RecurrenceOpQueue::moveRule(d, op.ruleId, op.ruleId, op, now); });

    EXPECT_EQ(rules(), (std::vector<RecurrenceRule>{serverRule(QStringLiteral("srv-1"))}));
}

TEST_F(RecurrenceOpQueueTest, ARefusedSetTakesItsRuleEditsAndLinksAndLeavesOtherRules)
{
    insert(test::task(QStringLiteral("t1")));
    insert(serverRule(QStringLiteral("r2")));
    insert(linkedTo(test::task(QStringLiteral("t2")), QStringLiteral("r2")));
    const QString localId = setOn(QStringLiteral("t1"));
    write([&](Database& d) {
        // The ops are now 1, the set, 2, a pause of the same local rule, and 3, an update of r2.
        // Refusing the set must take op 2 with it, since the rule it pauses exists on this device
        // alone.
        RecurrenceOpQueue::pause(d, localId, true, now, berlin);
        RecurrenceOpQueue::update(d, QStringLiteral("r2"), everyOtherDayUntilJune(), now, berlin);
    });

    const RecurrenceOp refused = ops().front();

    write([&](Database& d) { RecurrenceOpQueue::dropRefusedSet(d, refused); });

    ASSERT_EQ(ops().size(), 1u);
    EXPECT_EQ(ops()[0].ruleId, QStringLiteral("r2"));
    // What remains is op 3 with its link to t2, whose value is 0 because t2 had no pending
    // changes.
    EXPECT_EQ(links(), (std::map<std::pair<qint64, std::string>, qint64>{{{3, "t2"}, 0}}));
    EXPECT_FALSE(rule(localId));
    EXPECT_TRUE(rule(QStringLiteral("r2")));
    // The task itself stays and loses just its rule id and occurrence date, so nothing points to
    // the deleted rule.
    EXPECT_EQ(task(QStringLiteral("t1")).recurrenceRuleId, std::nullopt);
    EXPECT_EQ(task(QStringLiteral("t1")).occurrenceDate, std::nullopt);
    EXPECT_EQ(task(QStringLiteral("t2")).recurrenceRuleId, QStringLiteral("r2"));
}

// --- Files made before the queue existed ------------------------------------------------

TEST(RecurrenceOpQueueOlderFiles, WithoutTheQueueTablesTheQueueIsEmpty)
{
    // Migration stops before the queue tables are created. Reading must then give an empty queue,
    // and replaying or renaming must do nothing, instead of failing on a missing table.
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v26_task_dirty_fields"));
    db->write([](Database& d) {
        EXPECT_TRUE(RecurrenceOpQueue::holds(d).ops.empty());
        EXPECT_EQ(RecurrenceOpQueue::pendingCount(d), 0);
        EXPECT_TRUE(RecurrenceOpQueue::all(d).empty());
        EXPECT_FALSE(RecurrenceOpQueue::next(d, 0));
        RecurrenceOpQueue::reapplyPending(d, berlin);
        RecurrenceOpQueue::rekeyTask(d, QStringLiteral("a"), QStringLiteral("b"));
    });
}

TEST(RecurrenceOpQueueOlderFiles, WithoutTheLinkTableEditsAreQueuedWithoutHolds)
{
    // Here the op table exists but the table of link rows does not. Editing a rule and renaming a
    // task both have to cope with that.
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v27_recurrence_op"));
    db->write([](Database& d) {
        Records::insert(d, serverRule(QStringLiteral("r1")));
        Records::insert(d, dirty(linkedTo(test::task(QStringLiteral("t1")), QStringLiteral("r1")), TaskSyncFields::title));
        RecurrenceOpQueue::update(d, QStringLiteral("r1"), everyOtherDayUntilJune(), now, berlin);
        RecurrenceOpQueue::rekeyTask(d, QStringLiteral("t1"), QStringLiteral("t9"));
    });

    const RecurrenceOpQueue::Holds holds = db->read([](Database& d) { return RecurrenceOpQueue::holds(d); });
    ASSERT_EQ(holds.ops.size(), 1u);
    // t1 had a title change pending, which would normally be recorded, but there is no place to
    // keep it. The op is still read, with nothing noted per task.
    EXPECT_TRUE(holds.ops[0].before.isEmpty());
    // The edit reached the local rule as well: its frequency went from weekly to daily.
    EXPECT_EQ(db->read([](Database& d) { return Records::fetchByKey<RecurrenceRule>(d, QStringLiteral("r1")); })->freq,
        RecurrenceFreq::Daily);
}

}  // namespace
