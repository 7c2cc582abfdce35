/*
 * Checks how a task records which of its fields still wait to be pushed. Comparing two versions of
 * a record gives a set of bits, markEdited combines that set with the marks already on the record,
 * and pendingSyncFields reads the marks back as the fields to send. The same marks are then
 * followed through JSON, a database row, a bound SQL argument and a bulk UPDATE that works them
 * out in SQL. The record tests edit copies of pushedTask, so a difference in the bits comes from
 * the edit alone.
 */
#include "models/TaskSyncFields.h"

#include "coding/Records.h"
#include "models/WendrilTask.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace wendril {
namespace {

using test::utc;

// A pushed task with a value in every field the bits cover.
WendrilTask pushedTask()
{
    WendrilTask task = test::task(QStringLiteral("t1"), QStringLiteral("Café plan"), utc(2025, 1, 31, 9, 15, 0));
    task.sortIndex = 1;
    task.sortIndexPinned = 2;
    task.pinnedType = 1;
    task.pinnedAt = utc(2025, 2, 1, 7, 0, 0);
    task.priority = 2;
    task.stateId = QStringLiteral("s1");
    task.parentableId = QStringLiteral("p1");
    task.parentableType = QStringLiteral("Project");
    task.plannedAt = utc(2025, 2, 1, 9, 0, 0);
    // Some edits below call through dueAt without testing it, so it must hold a value here.
    task.dueAt = utc(2025, 2, 3, 17, 0, 0);
    return task;
}

using Edit = std::function<void(WendrilTask&)>;

// One bit can stand for several fields: the completed flag and its time share one, as do parent id
// and type, and the three pinned fields. A change to any of them reports the shared bit.
TEST(TaskSyncFields, ChangedNamesTheMembersWhoseFieldsDiffer)
{
    struct Case {
        const char* what;
        Edit edit;
        TaskSyncFields expected;
    };
    const Case cases[] = {
        {"title", [](WendrilTask& t) { t.title = QStringLiteral("Tea plan"); }, TaskSyncFields::title},
        // The same text spelled with a combining accent is no change.
        {"title decomposed", [](WendrilTask& t) { t.title = QStringLiteral("Cafe\u0301 plan"); }, {}},
        {"description absent to empty", [](WendrilTask& t) { t.description = QString(); }, TaskSyncFields::notes},
        {"task type", [](WendrilTask& t) { t.taskType = 0; }, TaskSyncFields::taskType},
        {"completed flag", [](WendrilTask& t) { t.completed = true; }, TaskSyncFields::completed},
        {"completed time", [](WendrilTask& t) { t.completedAt = utc(2025, 2, 2, 0, 0, 0); }, TaskSyncFields::completed},
        {"canceled time", [](WendrilTask& t) { t.canceledAt = utc(2025, 2, 2, 0, 0, 0); }, TaskSyncFields::canceled},
        {"archived", [](WendrilTask& t) { t.archived = true; }, TaskSyncFields::archived},
        {"someday time", [](WendrilTask& t) { t.somedayAt = utc(2025, 2, 2, 0, 0, 0); }, TaskSyncFields::someday},
        {"trash", [](WendrilTask& t) { t.trashedAt = utc(2025, 2, 2, 0, 0, 0); }, TaskSyncFields::trash},
        {"plan cleared", [](WendrilTask& t) { t.plannedAt.reset(); }, TaskSyncFields::plannedAt},
        {"deadline", [](WendrilTask& t) { t.dueAt = t.dueAt->addSecs(1); }, TaskSyncFields::dueAt},
        // The same instant written in another zone is the same deadline.
        {"deadline in Tokyo", [](WendrilTask& t) { t.dueAt = t.dueAt->toTimeZone(QTimeZone("Asia/Tokyo")); }, {}},
        {"parent type", [](WendrilTask& t) { t.parentableType = QStringLiteral("Folder"); }, TaskSyncFields::parent},
        {"parent id", [](WendrilTask& t) { t.parentableId.reset(); }, TaskSyncFields::parent},
        {"pinned at", [](WendrilTask& t) { t.pinnedAt = utc(2025, 2, 1, 8, 0, 0); }, TaskSyncFields::pin},
        {"pinned order", [](WendrilTask& t) { t.sortIndexPinned = 2.5; }, TaskSyncFields::pin},
        {"pinned section", [](WendrilTask& t) { t.pinnedType = 0; }, TaskSyncFields::pin},
        {"priority", [](WendrilTask& t) { t.priority.reset(); }, TaskSyncFields::priority},
        {"state", [](WendrilTask& t) { t.stateId = QStringLiteral("s2"); }, TaskSyncFields::state},
        {"untracked fields", [](WendrilTask& t) {
             // The plain order is not tracked, though the pinned order counts under pin. The sync
             // marks are left out as well, so setting isDirty or dirtyFields does not itself look
             // like an edit.
             t.sortIndex = 9;
             t.goalId = QStringLiteral("g1");
             t.integrationMeta = JsonMap{{QStringLiteral("k"), AnyCodable(1)}};
             t.updatedAt = utc(2025, 3, 1, 0, 0, 0);
             t.recurrenceRuleId = QStringLiteral("r1");
             t.isDirty = true;
             t.dirtyFields = TaskSyncFields::all;
         }, {}},
        {"several", [](WendrilTask& t) {
             // Clearing a value counts as a change just as replacing it does, and the bits of
             // separate edits are joined into one set.
             t.title = QStringLiteral("x");
             t.dueAt.reset();
             t.stateId.reset();
         }, TaskSyncFields::title | TaskSyncFields::dueAt | TaskSyncFields::state},
    };
    for (const Case& c : cases) {
        // Built anew for each case so that edits do not pile up from one row to the next.
        const WendrilTask before = pushedTask();
        WendrilTask after = before;
        c.edit(after);
        EXPECT_EQ(TaskSyncFields::changed(before, after), c.expected) << c.what;
        // The comparison has to be symmetric: a value that was cleared and a value that was added
        // give the same bit.
        EXPECT_EQ(TaskSyncFields::changed(after, before), c.expected) << c.what << " (reversed)";
    }
}

// The result is the part of the given set whose fields are equal in both records, the reverse of
// what changed reports. Here title differs and dueAt does not, so title | dueAt gives dueAt.
TEST(TaskSyncFields, MatchingComparesOnlyTheGivenMembers)
{
    const WendrilTask sent = pushedTask();
    WendrilTask now = sent;
    now.title = QStringLiteral("Edited again");
    now.priority = 5;  // differs, but was not sent

    EXPECT_EQ(TaskSyncFields::matching(sent, now, TaskSyncFields::title | TaskSyncFields::dueAt), TaskSyncFields::dueAt);
    // An empty set asks about nothing and gets nothing back, although most fields are equal.
    EXPECT_EQ(TaskSyncFields::matching(sent, now, {}), TaskSyncFields());
    // Bits of no member are never reported, even for equal records.
    EXPECT_EQ(TaskSyncFields::matching(sent, sent, TaskSyncFields(0x10000)), TaskSyncFields());
    // A raw value of -1 has every bit set, so this asks for all members and more; the answer is
    // still cut down to the known ones.
    EXPECT_EQ(TaskSyncFields::matching(sent, sent, TaskSyncFields(-1)), TaskSyncFields::all);
}

// A clean record takes just the bits of the new change, or stays as it is when nothing tracked
// changed. A dirty record without bits means that everything is pending, so it becomes all. A
// dirty record with bits, or a new one, adds the changed bits to those it had.
TEST(TaskSyncFields, MarkEditedFollowsTheFourRules)
{
    struct Case {
        const char* what;
        bool earlierNew;
        bool earlierDirty;
        TaskSyncFields earlierBits;
        Edit edit;
        bool expectedDirty;
        TaskSyncFields expectedBits;
    };
    const Edit retitle = [](WendrilTask& t) { t.title = QStringLiteral("New title"); };
    const Edit moveDeadline = [](WendrilTask& t) { t.dueAt = t.dueAt->addDays(1); };
    const Edit nothing = [](WendrilTask&) {};
    // The bits are joined with OR: title is 0x1 and dueAt is 0x200, so a dirty title plus a moved
    // deadline gives 0x201. The unknown bit 0x10000 plus title gives 0x10001. The leftover
    // archived bit of a clean record is dropped instead of joined.
    const Case cases[] = {
        {"clean, order only", false, false, {}, [](WendrilTask& t) { t.sortIndex = 5; }, false, {}},
        {"clean, goal only", false, false, {}, [](WendrilTask& t) { t.goalId = QStringLiteral("g1"); }, false, {}},
        {"clean, title", false, false, {}, retitle, true, TaskSyncFields::title},
        {"clean with stale bits, title", false, false, TaskSyncFields::archived, retitle, true, TaskSyncFields::title},
        {"dirty without bits, deadline", false, true, {}, moveDeadline, true, TaskSyncFields::all},
        {"dirty without bits, nothing", false, true, {}, nothing, true, TaskSyncFields::all},
        {"dirty title, deadline", false, true, TaskSyncFields::title, moveDeadline, true, TaskSyncFields(0x201)},
        {"dirty title, nothing", false, true, TaskSyncFields::title, nothing, true, TaskSyncFields::title},
        {"new, nothing", true, true, TaskSyncFields::notes, nothing, true, TaskSyncFields::notes},
        {"new without bits, title", true, false, {}, retitle, true, TaskSyncFields::title},
        {"unknown bits kept", false, true, TaskSyncFields(0x10000), retitle, true, TaskSyncFields(0x10001)},
    };
    for (const Case& c : cases) {
        WendrilTask earlier = pushedTask();
        // The marks are set before the copy is made, so both versions carry the same ones and
        // differ only by the edit.
        earlier.isNew = c.earlierNew;
        earlier.isDirty = c.earlierDirty;
        earlier.dirtyFields = c.earlierBits;
        WendrilTask edited = earlier;
        c.edit(edited);
        edited.markEdited(earlier);
        EXPECT_EQ(edited.isDirty, c.expectedDirty) << c.what;
        EXPECT_EQ(edited.dirtyFields, c.expectedBits) << c.what;
        // The goal has a flag of its own, which markEdited leaves alone even in the case that
        // edits the goal.
        EXPECT_FALSE(edited.goalIdDirty) << c.what;
    }

    // With nothing tracked changed on a clean record, its own marks stay,
    // whatever they are; with a change, its own bits are replaced.
    const WendrilTask earlier = pushedTask();
    WendrilTask edited = earlier;
    // The bits are put on the edited version only, which shows whose marks stay when the earlier
    // record is clean and nothing tracked differs.
    edited.dirtyFields = TaskSyncFields::priority;
    edited.markEdited(earlier);
    EXPECT_FALSE(edited.isDirty);
    EXPECT_EQ(edited.dirtyFields, TaskSyncFields::priority);
    edited.title = QStringLiteral("Changed");
    edited.markEdited(earlier);
    EXPECT_TRUE(edited.isDirty);
    EXPECT_EQ(edited.dirtyFields, TaskSyncFields::title);

    // A version made new here collects bits even when the earlier one was not new.
    WendrilTask madeNew = earlier;
    // Nothing tracked differs here, yet the new version becomes dirty. Its empty set stays empty
    // rather than growing to all, because on a new record no bits does not mean every field.
    madeNew.isNew = true;
    madeNew.markEdited(earlier);
    EXPECT_TRUE(madeNew.isDirty);
    EXPECT_EQ(madeNew.dirtyFields, TaskSyncFields());
}

// The flag is read before the bits. While it is off the bits count for nothing; once it is on, an
// empty set means every field, not none.
TEST(TaskSyncFields, PendingFieldsOfCleanAndDirtyRecords)
{
    WendrilTask task = pushedTask();
    task.dirtyFields = TaskSyncFields::title;  // stale: the record is clean
    EXPECT_EQ(task.pendingSyncFields(), TaskSyncFields());
    task.isDirty = true;
    EXPECT_EQ(task.pendingSyncFields(), TaskSyncFields::title);
    task.dirtyFields = {};
    EXPECT_EQ(task.pendingSyncFields(), TaskSyncFields::all);
}

TEST(TaskSyncFields, UnknownBitsSurviveEveryForm)
{
    const TaskSyncFields unknown(0x10000);
    // The 14 known members fill the low bits, 0x1 to 0x2000, which add up to 0x3fff. The unknown
    // bit 0x10000 lies above them, so the mask removes it.
    EXPECT_EQ(TaskSyncFields::all.rawValue, 0x3fff);
    EXPECT_FALSE(TaskSyncFields::all.contains(unknown));
    EXPECT_EQ(unknown & TaskSyncFields::all, TaskSyncFields());

    WendrilTask task = pushedTask();
    task.dirtyFields = unknown | TaskSyncFields::pin;
    // 0x10000 and pin, 0x800, are written as one integer, 0x10800. Masking with all on the way out
    // would leave 0x800 and lose the unknown bit.
    EXPECT_EQ(Coding::toJson(task).value(QStringLiteral("dirty_fields")), QJsonValue(qint64(0x10800)));
    EXPECT_EQ(Coding::fromJson<WendrilTask>(Coding::toJson(task)).dirtyFields, task.dirtyFields);

    auto queue = test::migratedMemoryDatabase();
    queue->write([&](Database& db) {
        Records::save(db, task);
        EXPECT_EQ(Records::fetchByKey<WendrilTask>(db, task.id)->dirtyFields, task.dirtyFields);
        // Bound as an argument, the set is its integer; read back from a value, the same set.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task WHERE dirty_fields = ?"),
                      {task.dirtyFields}),
            1);
        EXPECT_EQ(db.fetchOne(QStringLiteral("SELECT dirty_fields FROM task"))->get<TaskSyncFields>(0), task.dirtyFields);
    });
}

TEST(TaskSyncFields, MarkEditedInsideAWriteTracksOnlyTheFlagOnOldSchemas)
{
    WendrilTask earlier = pushedTask();
    // The record is clean, so these bits are leftovers. They tell the two schemas apart: they are
    // replaced where bits are tracked and left standing where they are not.
    earlier.dirtyFields = TaskSyncFields::priority;  // as read from the row
    WendrilTask edited = earlier;
    edited.title = QStringLiteral("Changed");

    auto current = test::migratedMemoryDatabase();
    current->read([&](Database& db) {
        EXPECT_TRUE(WendrilTask::tracksDirtyFields(db));
        WendrilTask copy = edited;
        copy.markEdited(earlier, db);
        EXPECT_TRUE(copy.isDirty);
        EXPECT_EQ(copy.dirtyFields, TaskSyncFields::title);
    });

    // The schema stops at this migration, where tracksDirtyFields is false. The overload that
    // takes the database then sets the flag and leaves the bits untouched.
    auto old = test::memoryDatabaseMigratedUpTo(QStringLiteral("v25_typed_markers"));
    old->read([&](Database& db) {
        EXPECT_FALSE(WendrilTask::tracksDirtyFields(db));
        WendrilTask copy = edited;
        copy.markEdited(earlier, db);
        EXPECT_TRUE(copy.isDirty);
        EXPECT_EQ(copy.dirtyFields, TaskSyncFields::priority);
    });
}

// The text is an assignment for the SET list of an UPDATE, so many rows can be marked without
// loading them.
TEST(TaskSyncFields, MarkingSqlAddsBitsInABulkUpdate)
{
    // 16383 is all and 1024 is parent. The CASE first turns a dirty row without bits into all,
    // because adding 1024 to its zero would shrink "everything" to the parent alone.
    EXPECT_EQ(WendrilTask::markingSQL(TaskSyncFields::parent),
        QStringLiteral("dirty_fields = (CASE WHEN is_dirty = 1 AND dirty_fields = 0 THEN 16383 ELSE dirty_fields END) | 1024"));
    EXPECT_TRUE(WendrilTask::markingSQL({}).endsWith(QStringLiteral("| 0")));
    EXPECT_TRUE(WendrilTask::markingSQL(TaskSyncFields::all).endsWith(QStringLiteral("| 16383")));

    auto queue = test::migratedMemoryDatabase();
    const auto bits = queue->write([](Database& db) {
        const QString insert = QStringLiteral(
            "INSERT INTO task (id, title, created_at, is_dirty, dirty_fields) VALUES (?, 'x', '2025-01-01 00:00:00.000', ?, ?)");
        db.execute(insert, {"clean", false, TaskSyncFields()});
        db.execute(insert, {"clean-stale", false, TaskSyncFields::title});
        db.execute(insert, {"dirty-all", true, TaskSyncFields()});
        db.execute(insert, {"dirty-title", true, TaskSyncFields::title});
        // SQL works out the right-hand sides from the old row, so the CASE sees is_dirty as it was
        // before this statement sets it. There is no WHERE, so all four rows are updated.
        db.execute(QStringLiteral("UPDATE task SET is_dirty = ?, parentable_type = ?, %1")
                       .arg(WendrilTask::markingSQL(TaskSyncFields::parent)),
            {true, "Folder"});
        return db.fetchAll(QStringLiteral("SELECT id, is_dirty, dirty_fields FROM task ORDER BY id"));
    });
    struct Expected {
        const char* id;
        qint64 bits;
    };
    // In order: 0 | 0x400, then 0x1 | 0x400 = 0x401, then 0x3fff, which already holds 0x400, and
    // again 0x401. The leftover title bit of the clean row is kept here, whereas markEdited would
    // replace it.
    const Expected expected[] = {
        {"clean", 0x400},
        {"clean-stale", 0x401},
        {"dirty-all", 0x3fff},
        {"dirty-title", 0x401},
    };
    // The rows are matched to the table by position, which relies on the ORDER BY above. Stopping
    // at a wrong count keeps the loop from reading past the end of expected.
    ASSERT_EQ(bits.size(), std::size(expected));
    for (size_t i = 0; i < bits.size(); ++i) {
        EXPECT_EQ(bits[i].get<QString>("id"), QString::fromLatin1(expected[i].id));
        EXPECT_TRUE(bits[i].get<bool>("is_dirty"));
        EXPECT_EQ(bits[i].get<qint64>("dirty_fields"), expected[i].bits) << expected[i].id;
    }
}

}  // namespace
}  // namespace wendril
