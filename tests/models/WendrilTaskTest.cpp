/*
 * Checks the task record from decoding to the questions the rest of the program asks of it. JSON
 * tests lay small changes over minimalTaskJson, so a result depends on the changed key alone; row
 * tests save and fetch through a migrated in-memory database. fullTask supplies a value for nearly
 * every field, so a field lost in a round trip shows up as inequality. The remaining tests cover
 * changes and comparisons between versions, such as note toggling and taking over outside states,
 * and then the state, deadline and editing rules.
 */
#include "models/WendrilTask.h"

#include "coding/Records.h"
#include "database/TaskSearch.h"
#include "models/ThingsWriteBack.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::object;
using test::utc;
using test::merged;

// The smallest task object the backend may send: every required key.
const char* const minimalTaskJson = R"({"id":"t1","title":"Write report","completed":false,"archived":false,
    "canceled":false,"someday":false,"created_at":"2025-01-31T09:15:00Z"})";

// Holds the same values as minimalTaskJson, with one difference: a record built here counts as
// having the goal key, while one decoded from that JSON does not.
WendrilTask minimalTask()
{
    return test::task(QStringLiteral("t1"), QStringLiteral("Write report"), utc(2025, 1, 31, 9, 15, 0));
}

// Every field set, with whole seconds so that the JSON form keeps them.
WendrilTask fullTask()
{
    // syncUpdatedAt stays unset because neither the JSON output nor a row carries it; setting it
    // here would break the round-trip comparisons.
    WendrilTask task;
    task.id = QStringLiteral("5f0c6a52-3c1b-4c8e-9a51-0d3f2c9b7e11");
    task.title = QStringLiteral("Grüße an Ёжик 🙂");
    task.description = QStringLiteral("line one\nline two");
    task.sortIndex = 2.5;
    task.sortIndexPinned = -1.25;
    // Zero is a real section, not a missing value, so a round trip that confused the two would
    // fail.
    task.pinnedType = 0;
    task.pinnedAt = utc(2025, 2, 1, 7, 0, 0);
    task.priority = 3;
    task.taskType = 7;
    task.stateId = QStringLiteral("state-1");
    task.parentableId = QStringLiteral("p1");
    task.parentableType = QStringLiteral("Project");
    task.integrationType = QStringLiteral("linear");
    task.integrationId = QStringLiteral("LIN-42");
    // Mixes text, a fraction, a whole number and an array with a null in it, so the round trips
    // cover nested and empty values as well.
    task.integrationMeta = JsonMap{{QStringLiteral("board"), AnyCodable("Q3")},
        {QStringLiteral("estimate"), AnyCodable(2.5)}, {QStringLiteral("points"), AnyCodable(5)},
        {QStringLiteral("labels"), AnyCodable(AnyCodable::Array{AnyCodable("a"), AnyCodable(nullptr)})}};
    task.completed = true;
    task.completedAt = utc(2025, 2, 2, 8, 0, 0);
    task.archived = true;
    task.archivedAt = utc(2025, 2, 3, 8, 0, 0);
    task.canceled = true;
    task.canceledAt = utc(2025, 2, 4, 8, 0, 0);
    task.someday = true;
    task.somedayAt = utc(2025, 2, 5, 8, 0, 0);
    task.trashedAt = utc(2025, 2, 6, 8, 0, 0);
    task.plannedAt = utc(2025, 2, 7, 9, 30, 0);
    task.dueAt = utc(2025, 2, 8, 17, 0, 0);
    task.createdAt = utc(2025, 1, 31, 9, 15, 0);
    task.updatedAt = utc(2025, 2, 9, 10, 0, 0);
    task.recurrenceRuleId = QStringLiteral("r1");
    task.occurrenceDate = QStringLiteral("2025-02-07");
    task.integrationRecurring = true;
    task.goalId = QStringLiteral("g1");
    task.goalIdDirty = true;
    task.isDirty = true;
    task.isNew = true;
    // The bits 0x1 and 0x4 are known members and 0x10000 is not, so the round trips also show that
    // unknown bits are kept.
    task.dirtyFields = TaskSyncFields(0x10005);
    task.syncQuarantinedAt = utc(2025, 2, 10, 11, 0, 0);
    task.syncLastError = QStringLiteral("422: title too long");
    return task;
}

// For these four keys a value that cannot be used reads as absent, or as no bits, and the rest of
// the record still decodes.
TEST(WendrilTask, LenientKeysNeverFailTheRecord)
{
    struct TaskTypeCase {
        const char* changes;
        std::optional<qint64> expected;
    };
    // The word "note" means 0; other text must be a whole number, with an optional sign and no
    // spaces. Text too large for 64 bits is treated as absent rather than clipped, and true is not
    // taken as 1.
    const TaskTypeCase taskTypes[] = {
        {R"({"task_type":"note"})", 0},
        {R"({"task_type":"3"})", 3},
        {R"({"task_type":"+3"})", 3},
        {R"({"task_type":"-2"})", -2},
        {R"({"task_type":"task"})", std::nullopt},
        {R"({"task_type":"Note"})", std::nullopt},
        {R"({"task_type":""})", std::nullopt},
        {R"({"task_type":" 3"})", std::nullopt},
        {R"({"task_type":"99999999999999999999"})", std::nullopt},
        {R"({"task_type":0})", 0},
        {R"({"task_type":12})", 12},
        {R"({"task_type":1.5})", std::nullopt},
        {R"({"task_type":true})", std::nullopt},
        {R"({"task_type":[0]})", std::nullopt},
        {R"({"task_type":null})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const TaskTypeCase& c : taskTypes) {
        const WendrilTask task = Coding::fromJson<WendrilTask>(merged(object(minimalTaskJson), c.changes));
        EXPECT_EQ(task.taskType, c.expected) << c.changes;
    }

    struct TextCase {
        const char* changes;
        std::optional<QString> expected;
    };
    // Text that reads as a number is treated as a provider code, so "2" becomes linear and "+4"
    // becomes things; a code without a provider gives no value. Other text is kept as it stands,
    // even an unknown name or an empty string.
    const TextCase integrationTypes[] = {
        {R"({"integration_type":"todoist"})", QStringLiteral("todoist")},
        {R"({"integration_type":"asana"})", QStringLiteral("asana")},
        {R"({"integration_type":""})", QString()},
        {R"({"integration_type":"2"})", QStringLiteral("linear")},
        {R"({"integration_type":"+4"})", QStringLiteral("things")},
        {R"({"integration_type":"7"})", std::nullopt},
        {R"({"integration_type":"-1"})", std::nullopt},
        {R"({"integration_type":4})", QStringLiteral("things")},
        {R"({"integration_type":5})", std::nullopt},
        {R"({"integration_type":true})", std::nullopt},
        {R"({"integration_type":null})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const TextCase& c : integrationTypes) {
        const WendrilTask task = Coding::fromJson<WendrilTask>(merged(object(minimalTaskJson), c.changes));
        EXPECT_EQ(task.integrationType, c.expected) << c.changes;
    }

    struct BitsCase {
        const char* changes;
        qint64 expected;
    };
    // Only a whole JSON number counts. Anything else reads as the empty set, while 65536 shows
    // that a bit outside the known members is kept.
    const BitsCase dirtyFields[] = {
        {R"({"dirty_fields":9})", 9},
        {R"({"dirty_fields":65536})", 0x10000},
        {R"({"dirty_fields":"9"})", 0},
        {R"({"dirty_fields":2.5})", 0},
        {R"({"dirty_fields":false})", 0},
        {R"({"dirty_fields":null})", 0},
        {R"({})", 0},
    };
    for (const BitsCase& c : dirtyFields) {
        const WendrilTask task = Coding::fromJson<WendrilTask>(merged(object(minimalTaskJson), c.changes));
        EXPECT_EQ(task.dirtyFields.rawValue, c.expected) << c.changes;
    }

    struct MomentCase {
        const char* changes;
        std::optional<QDateTime> expected;
    };
    // A fraction and a zone offset are accepted: 11:00 at +01:00 is 10:00 UTC. The database form
    // with a space, and a plain number, read as absent.
    const MomentCase syncTimes[] = {
        {R"({"sync_updated_at":"2025-02-01T10:00:00.250Z"})", utc(2025, 2, 1, 10, 0, 0, 250)},
        {R"({"sync_updated_at":"2025-02-01T11:00:00+01:00"})", utc(2025, 2, 1, 10, 0, 0)},
        {R"({"sync_updated_at":"yesterday"})", std::nullopt},
        {R"({"sync_updated_at":"2025-02-01 10:00:00.000"})", std::nullopt},
        {R"({"sync_updated_at":1738404000})", std::nullopt},
        {R"({"sync_updated_at":null})", std::nullopt},
    };
    for (const MomentCase& c : syncTimes) {
        const WendrilTask task = Coding::fromJson<WendrilTask>(merged(object(minimalTaskJson), c.changes));
        EXPECT_EQ(task.syncUpdatedAt, c.expected) << c.changes;
    }
}

// Both a null goal and an absent key leave goalId without a value. hasGoalIdKey is what lets a
// caller tell "the goal was cleared" from "the goal was not mentioned".
TEST(WendrilTask, GoalIdKeyPresenceIsRemembered)
{
    const WendrilTask sentNull = Coding::fromJson<WendrilTask>(merged(object(minimalTaskJson), R"({"goal_id":null})"));
    EXPECT_EQ(sentNull.goalId, std::nullopt);
    EXPECT_TRUE(sentNull.hasGoalIdKey);

    const WendrilTask notSent = Coding::fromJson<WendrilTask>(object(minimalTaskJson));
    EXPECT_EQ(notSent.goalId, std::nullopt);
    EXPECT_FALSE(notSent.hasGoalIdKey);

    const WendrilTask sent = Coding::fromJson<WendrilTask>(merged(object(minimalTaskJson), R"({"goal_id":"g7"})"));
    EXPECT_EQ(sent.goalId, QStringLiteral("g7"));
    EXPECT_TRUE(sent.hasGoalIdKey);
}

TEST(WendrilTask, StrictKeysFailTheWholeRecordNamingTheKey)
{
    struct Case {
        const char* changes;
        const char* failingKey;
    };
    // The text <missing> stands for taking the key out; left in as a plain string it would be a
    // valid id. Values are not converted between kinds, so 1 is no boolean and "1" is no number,
    // and optional keys such as due_at still refuse a malformed value.
    const Case cases[] = {
        {R"({"id":"<missing>"})", "id"},
        {R"({"title":null})", "title"},
        {R"({"completed":"<missing>"})", "completed"},
        {R"({"archived":"<missing>"})", "archived"},
        {R"({"canceled":"<missing>"})", "canceled"},
        {R"({"someday":"<missing>"})", "someday"},
        {R"({"completed":null})", "completed"},
        {R"({"completed":1})", "completed"},
        {R"({"created_at":"<missing>"})", "created_at"},
        {R"({"created_at":"31/01/2025"})", "created_at"},
        {R"({"due_at":"soon"})", "due_at"},
        {R"({"description":5})", "description"},
        {R"({"priority":"high"})", "priority"},
        {R"({"sort_index":"1"})", "sort_index"},
        {R"({"integration_meta":[1,2]})", "integration_meta"},
        // A boolean with a default still refuses a value of another kind.
        {R"({"is_dirty":"yes"})", "is_dirty"},
        {R"({"integration_recurring":1})", "integration_recurring"},
        {R"({"goal_id_dirty":"false"})", "goal_id_dirty"},
    };
    for (const Case& c : cases) {
        try {
            Coding::fromJson<WendrilTask>(merged(object(minimalTaskJson), c.changes));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "decoded despite " << c.changes;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.key(), QString::fromLatin1(c.failingKey)) << c.changes << ": " << error.what();
        }
    }

    // The defaulted booleans read a missing key or null as false.
    const WendrilTask task = Coding::fromJson<WendrilTask>(
        merged(object(minimalTaskJson), R"({"is_new":null,"goal_id_dirty":null})"));
    // The JSON has no goal_id, so the expected record must have its key flag turned off before the
    // two can be equal.
    EXPECT_EQ(task, [] {
        WendrilTask expected = minimalTask();
        expected.hasGoalIdKey = false;
        return expected;
    }());
}

TEST(WendrilTask, JsonRoundTripKeepsEveryFieldButTheWireOnlyOne)
{
    WendrilTask task = fullTask();
    const QJsonObject json = Coding::toJson(task);
    // This comparison has to come before syncUpdatedAt is set further down, since that value is
    // not written and would make the records differ.
    EXPECT_EQ(Coding::fromJson<WendrilTask>(json), task);
    EXPECT_EQ(json.value(QStringLiteral("dirty_fields")), QJsonValue(qint64(0x10005)));
    EXPECT_EQ(json.value(QStringLiteral("created_at")), QJsonValue(QStringLiteral("2025-01-31T09:15:00Z")));

    // Received, but never sent back.
    task.syncUpdatedAt = utc(2025, 3, 1, 0, 0, 0);
    EXPECT_FALSE(Coding::toJson(task).contains(QStringLiteral("sync_updated_at")));

    // Absent values are left out, so a minimal task writes only its required
    // keys and its defaulted flags.
    const QJsonObject sparse = Coding::toJson(minimalTask());
    for (const char* key : {"description", "goal_id", "due_at", "integration_meta", "task_type", "integration_type"})
        EXPECT_FALSE(sparse.contains(QLatin1String(key))) << key;
    // An absent type must stay absent: read back as 0, it would turn the task into a note.
    EXPECT_EQ(Coding::fromJson<WendrilTask>(sparse).taskType, std::nullopt);
}

TEST(WendrilTask, RowRoundTripThroughTheMigratedTable)
{
    auto queue = test::migratedMemoryDatabase();
    WendrilTask task = fullTask();
    // JSON output is written in whole seconds, which is why fullTask avoids fractions; this one is
    // added for the row test alone.
    task.pinnedAt = utc(2025, 2, 1, 7, 0, 0, 125);  // rows keep milliseconds
    task.syncUpdatedAt = utc(2025, 3, 1, 12, 0, 0);
    // Turned off so that the fetched record, which has it on, shows that reading a row sets it.
    task.hasGoalIdKey = false;

    const auto stored = queue->write([&](Database& db) {
        Records::save(db, task);
        return Records::fetchByKey<WendrilTask>(db, task.id);
    });
    WendrilTask expected = task;
    expected.syncUpdatedAt.reset();   // never stored
    expected.hasGoalIdKey = true;     // a row always has the column
    // Ends the test here if nothing was fetched, since the next line reads through the optional.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, expected);

    // The map is stored as JSON text that SQL can read; the bits as an integer.
    queue->read([&](Database& db) {
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT json_extract(integration_meta, '$.board') FROM task")),
            QStringLiteral("Q3"));
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT dirty_fields FROM task")), 0x10005);
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT pinned_at FROM task")),
            QStringLiteral("2025-02-01 07:00:00.125"));
    });

    // Saving a sparser version clears the columns it has no value for.
    WendrilTask sparse = minimalTask();
    // With the same id the save replaces the existing row. If it wrote just the fields that have a
    // value, the old description, dates and marks would survive and the comparison below would
    // fail.
    sparse.id = task.id;
    const auto cleared = queue->write([&](Database& db) {
        Records::save(db, sparse);
        return Records::fetchByKey<WendrilTask>(db, task.id);
    });
    ASSERT_TRUE(cleared.has_value());
    EXPECT_EQ(*cleared, sparse);
}

// The row is inserted with plain SQL because a save could not produce these values from a typed
// record. Reading applies the same lenient rules as JSON: "note" is 0, "3" is trello and "junk" is
// no bits.
TEST(WendrilTask, LenientKeysInRowsWrittenByOtherBuilds)
{
    auto queue = test::migratedMemoryDatabase();
    const auto task = queue->write([](Database& db) {
        db.execute(QStringLiteral("INSERT INTO task (id, title, created_at, task_type, integration_type, dirty_fields) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
            {"t1", "Old row", "2025-01-31 09:15:00", "note", "3", "junk"});
        return Records::fetchByKey<WendrilTask>(db, "t1");
    });
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->taskType, 0);
    EXPECT_EQ(task->integrationType, QStringLiteral("trello"));
    EXPECT_TRUE(task->dirtyFields.isEmpty());
    EXPECT_EQ(task->createdAt, utc(2025, 1, 31, 9, 15, 0));  // datetime('now') form, no fraction
}

TEST(WendrilTask, FoldedSearchFindsSavedTitles)
{
    // Both cases of ё are replaced by the matching е, and every other letter stays, including an е
    // that was there before.
    EXPECT_EQ(TaskSearch::foldingYo(QStringLiteral("Ёжик и ёлка, Ее")), QStringLiteral("Ежик и елка, Ее"));
    EXPECT_EQ(TaskSearch::foldingYo(QString()), QString());

    auto queue = test::migratedMemoryDatabase();
    WendrilTask task = minimalTask();
    task.title = QStringLiteral("Купить ёлку");
    const auto found = queue->write([&](Database& db) {
        Records::save(db, task);
        // The search word is folded to "елку" and still finds a title saved with ё, so the index
        // and the query have to agree on the folded spelling. The index row is tied to its task by
        // rowid.
        return db.fetchColumn<QString>(
            QStringLiteral("SELECT task.id FROM task_fts JOIN task ON task.rowid = task_fts.rowid WHERE task_fts MATCH ?"),
            {TaskSearch::foldingYo(QStringLiteral("ёлку"))});
    });
    EXPECT_EQ(found, std::vector<QString>{QStringLiteral("t1")});
}

// Neighbouring parameters often share a type, so swapped arguments would still compile. The dates
// in fullTask are all different, which makes such a swap show up as inequality.
TEST(WendrilTask, ConstructionTakesFieldsInDeclarationOrder)
{
    const WendrilTask full = fullTask();
    const WendrilTask built(full.id, full.title, full.description, full.sortIndex, full.sortIndexPinned,
        full.pinnedType, full.pinnedAt, full.priority, full.taskType, full.stateId, full.parentableId,
        full.parentableType, full.integrationType, full.integrationId, full.integrationMeta, full.completed,
        full.completedAt, full.archived, full.archivedAt, full.canceled, full.canceledAt, full.someday,
        full.somedayAt, full.trashedAt, full.plannedAt, full.dueAt, full.createdAt, full.updatedAt,
        full.recurrenceRuleId, full.occurrenceDate, full.integrationRecurring, full.goalId, full.goalIdDirty,
        full.isDirty, full.isNew, full.syncQuarantinedAt, full.syncLastError);
    WendrilTask expected = full;
    expected.dirtyFields = {};  // a new record has no bits, no server time, and counts as having sent its goal
    EXPECT_EQ(built, expected);
    EXPECT_TRUE(built.hasGoalIdKey);
    EXPECT_EQ(built.syncUpdatedAt, std::nullopt);
}

TEST(WendrilTask, TogglingNoteClearsStatesOnceAndKeepsTheRest)
{
    // fullTask has type 7, so the type is removed to start from an ordinary task.
    WendrilTask task = fullTask();
    task.taskType.reset();
    task.archived = false;
    task.archivedAt.reset();

    const WendrilTask note = task.togglingNote();
    EXPECT_TRUE(note.isNote());
    WendrilTask expectedNote = task;
    // Becoming a note removes what only a task can be: done, canceled, put off, planned or pinned,
    // along with the times and the order that belong to those states.
    expectedNote.taskType = 0;
    expectedNote.completed = expectedNote.canceled = expectedNote.someday = false;
    expectedNote.completedAt.reset();
    expectedNote.canceledAt.reset();
    expectedNote.somedayAt.reset();
    expectedNote.plannedAt.reset();
    expectedNote.pinnedType.reset();
    expectedNote.pinnedAt.reset();
    expectedNote.sortIndexPinned.reset();
    // Deadline, trash, order, parent and sync marks stay as they were.
    EXPECT_EQ(note, expectedNote);

    // Going back drops the type and nothing else. The states cleared on the way to a note are not
    // brought back, so two toggles do not restore the first record.
    const WendrilTask back = note.togglingNote();
    WendrilTask expectedTask = expectedNote;
    expectedTask.taskType.reset();
    EXPECT_EQ(back, expectedTask);
    EXPECT_FALSE(back.isNote());

    // Any type but a note counts as a task and becomes a note.
    task.taskType = 3;
    EXPECT_EQ(task.togglingNote().taskType, 0);
}

TEST(WendrilTask, SameContentIgnoresSyncBookkeeping)
{
    const WendrilTask local = fullTask();
    // Every difference given to this copy below is one that the comparison must ignore, including
    // the goal as long as neither side has a goal change waiting.
    WendrilTask pulled = local;
    pulled.goalIdDirty = false;
    WendrilTask localClean = local;
    localClean.goalIdDirty = false;

    pulled.isDirty = !pulled.isDirty;
    pulled.isNew = !pulled.isNew;
    pulled.integrationRecurring = false;
    pulled.dirtyFields = TaskSyncFields::all;
    pulled.syncQuarantinedAt.reset();
    pulled.syncLastError = QStringLiteral("other");
    pulled.recurrenceRuleId = QStringLiteral("r2");
    pulled.occurrenceDate.reset();
    pulled.updatedAt = utc(2030, 1, 1, 0, 0, 0);
    pulled.syncUpdatedAt = utc(2030, 1, 1, 0, 0, 0);
    pulled.hasGoalIdKey = false;
    pulled.goalId = QStringLiteral("another goal");
    EXPECT_TRUE(localClean.hasSameContent(pulled));
    EXPECT_TRUE(pulled.hasSameContent(localClean));

    // A waiting local goal change makes the goal count, on either side.
    EXPECT_FALSE(local.hasSameContent(pulled));
    EXPECT_FALSE(pulled.hasSameContent(local));
    // Both sides have a goal change waiting. The flags do not count as a difference in themselves;
    // the goals are compared, and equal goals still mean equal content.
    WendrilTask bothDirty = pulled;
    bothDirty.goalIdDirty = true;
    bothDirty.goalId = local.goalId;
    EXPECT_TRUE(local.hasSameContent(bothDirty));
    bothDirty.goalId = QStringLiteral("another goal");
    EXPECT_FALSE(local.hasSameContent(bothDirty));

    // Real content counts, the trash and the order included.
    for (auto change : std::initializer_list<void (*)(WendrilTask&)>{
             [](WendrilTask& t) { t.title += QLatin1Char('!'); },
             [](WendrilTask& t) { t.sortIndex = 9; },
             [](WendrilTask& t) { t.trashedAt.reset(); },
             [](WendrilTask& t) { t.integrationMeta.reset(); },
         }) {
        // Starts from a fresh copy so that each change is tested alone. The goal flag is off on
        // both sides, so the goal plays no part in the result.
        WendrilTask other = localClean;
        change(other);
        EXPECT_FALSE(localClean.hasSameContent(other));
    }
}

// Completion and cancellation are taken over as one group and the trash time as another. A group
// is taken only if the outside version has such a state and no local change to that group is
// waiting.
TEST(WendrilTask, TerminalExternalStatesRespectPendingLocalChanges)
{
    WendrilTask open = minimalTask();
    open.archived = true;  // stays local whatever happens
    open.archivedAt = utc(2025, 2, 1, 0, 0, 0);

    WendrilTask completedAndTrashed = minimalTask();
    completedAndTrashed.completed = true;
    completedAndTrashed.completedAt = utc(2025, 3, 1, 8, 0, 0);
    completedAndTrashed.trashedAt = utc(2025, 3, 2, 8, 0, 0);
    // The outside version is not archived while the local one is, and the expected records keep
    // the local archive state in every case.
    completedAndTrashed.archived = false;

    WendrilTask cancelled = minimalTask();
    cancelled.canceled = true;
    cancelled.canceledAt = utc(2025, 3, 3, 8, 0, 0);

    struct Case {
        const char* what;
        bool isNew;
        bool isDirty;
        TaskSyncFields dirtyFields;
        WendrilTask external;
        // Covers the cancellation fields too, since the four fields move together.
        bool takesCompletion;
        bool takesTrash;
    };
    // A waiting change to either completion or cancellation blocks the whole group, while a
    // waiting title blocks nothing. A dirty record without bits counts as having everything
    // waiting, a new one takes nothing whatever its bits, and bits on a clean record are ignored.
    const Case cases[] = {
        {"clean takes both", false, false, {}, completedAndTrashed, true, true},
        {"new takes nothing", true, true, TaskSyncFields::title, completedAndTrashed, false, false},
        {"dirty without bits takes nothing", false, true, {}, completedAndTrashed, false, false},
        {"dirty title takes both", false, true, TaskSyncFields::title, completedAndTrashed, true, true},
        {"dirty completion keeps it, takes trash", false, true, TaskSyncFields::completed, completedAndTrashed, false, true},
        {"dirty cancellation keeps completion", false, true, TaskSyncFields::canceled, completedAndTrashed, false, true},
        {"dirty trash keeps trash", false, true, TaskSyncFields::trash, completedAndTrashed, true, false},
        {"clean takes a cancellation", false, false, {}, cancelled, true, false},
        {"clean stale bits do not matter", false, false, TaskSyncFields::all, cancelled, true, false},
    };
    for (const Case& c : cases) {
        WendrilTask local = open;
        local.isNew = c.isNew;
        local.isDirty = c.isDirty;
        local.dirtyFields = c.dirtyFields;
        const WendrilTask merged = local.applyingTerminalExternalStates(c.external);

        // Built from the local record, so any field the merge should not touch is also checked for
        // being unchanged.
        WendrilTask expected = local;
        if (c.takesCompletion) {
            expected.completed = c.external.completed;
            expected.completedAt = c.external.completedAt;
            expected.canceled = c.external.canceled;
            expected.canceledAt = c.external.canceledAt;
        }
        if (c.takesTrash)
            expected.trashedAt = c.external.trashedAt;
        EXPECT_EQ(merged, expected) << c.what;
    }

    // An open, untrashed outside version never reopens or untrashes.
    WendrilTask finished = minimalTask();
    finished.completed = true;
    finished.completedAt = utc(2025, 3, 1, 8, 0, 0);
    finished.trashedAt = utc(2025, 3, 2, 8, 0, 0);
    // The outside version has neither a finished state nor a trash time, so there is nothing to
    // take and the record comes back equal.
    EXPECT_EQ(finished.applyingTerminalExternalStates(minimalTask()), finished);

    // A cancellation from outside replaces a local completion as a group.
    const WendrilTask replaced = finished.applyingTerminalExternalStates(cancelled);
    // The outside version is canceled and not completed, and both facts are copied. Taking the
    // cancellation alone would leave a task that is completed and canceled at once. The trash time
    // stays because the outside version has none.
    EXPECT_FALSE(replaced.completed);
    EXPECT_EQ(replaced.completedAt, std::nullopt);
    EXPECT_TRUE(replaced.canceled);
    EXPECT_EQ(replaced.canceledAt, cancelled.canceledAt);
    EXPECT_EQ(replaced.trashedAt, finished.trashedAt);
}

// A deadline counts by its day, not its hour: the task turns overdue at 05:00 on the day after the
// due day. Due on the 10th at 23:30, it is still on time at 04:59 on the 11th.
TEST(WendrilTask, OverdueTurnsAtFiveInTheMorningOfTheUsersCalendar)
{
    const Calendar berlin(QTimeZone("Europe/Berlin"));
    // Month and year are fixed at March 2025. The dates used lie before the change to summer time,
    // so Berlin is one hour ahead of UTC throughout.
    const auto local = [&](int d, int h, int mi) {
        return QDateTime(QDate(2025, 3, d), QTime(h, mi), berlin.timeZone());
    };
    WendrilTask task = minimalTask();
    task.dueAt = local(10, 23, 30);  // 22:30 UTC: the 10th in Berlin and in UTC

    EXPECT_FALSE(task.isOverdue(local(10, 23, 59), berlin));
    EXPECT_FALSE(task.isOverdue(local(11, 3, 0), berlin));
    EXPECT_FALSE(task.isOverdue(local(11, 4, 59), berlin));
    EXPECT_TRUE(task.isOverdue(local(11, 5, 0), berlin));

    // The due day is the day in the calendar given: 00:30 on the 11th in
    // Berlin is still the 10th in UTC.
    task.dueAt = local(11, 0, 30);
    const Calendar utcCalendar(QTimeZone::utc());
    // In Berlin the due day is now the 11th, so 04:00 on the 12th is still on time and 05:00 is
    // not.
    EXPECT_FALSE(task.isOverdue(local(12, 4, 0), berlin));
    EXPECT_TRUE(task.isOverdue(local(12, 5, 0), berlin));
    // The same deadline is 23:30 on the 10th in UTC, so with that calendar it is overdue a day
    // earlier, at 05:00 UTC on the 11th.
    EXPECT_TRUE(task.isOverdue(utc(2025, 3, 11, 5, 0, 0), utcCalendar));

    const QDateTime late = local(20, 12, 0);
    WendrilTask done = task;
    done.completed = true;
    EXPECT_FALSE(done.isOverdue(late, berlin));
    WendrilTask letGo = task;
    letGo.canceled = true;
    EXPECT_FALSE(letGo.isOverdue(late, berlin));
    WendrilTask parked = task;
    // Archiving, putting off and trashing do not hide a missed deadline; completing or canceling
    // does.
    parked.archived = parked.someday = true;
    parked.trashedAt = late;
    EXPECT_TRUE(parked.isOverdue(late, berlin));
    WendrilTask noDeadline = task;
    noDeadline.dueAt.reset();
    EXPECT_FALSE(noDeadline.isOverdue(late, berlin));

    // The clock form: the same rule at the clock's moment.
    FixedClock clock(utc(2025, 3, 11, 12, 0, 0));
    // Deadline and clock stand at the same moment, so they share a day in any zone and the task
    // cannot be overdue yet.
    task.dueAt = utc(2025, 3, 11, 12, 0, 0);
    EXPECT_FALSE(task.isOverdue(clock));
    // The step is in seconds and makes one week, far enough past the deadline that no zone could
    // change the answer.
    clock.advance(7 * 24 * 3600);
    EXPECT_TRUE(task.isOverdue(clock));
}

TEST(WendrilTask, SectionInboxAndStateTests)
{
    struct Case {
        const char* what;
        void (*change)(WendrilTask&);
        bool inbox;
        bool active;
        bool terminal;
    };
    // The inbox depends on filing alone: no parent id, no parent type, no section and not someday.
    // A completed or trashed task can therefore still be in it. A trashed task is neither active
    // nor terminal, so the last two columns are not opposites.
    const Case cases[] = {
        {"plain", [](WendrilTask&) {}, true, true, false},
        {"completed, trashed, planned", [](WendrilTask& t) {
             t.completed = true;
             t.trashedAt = utc(2025, 1, 1, 0, 0, 0);
             t.plannedAt = utc(2025, 1, 1, 0, 0, 0);
         }, true, false, true},
        {"filed", [](WendrilTask& t) { t.parentableId = QStringLiteral("p1"); }, false, true, false},
        {"type without id", [](WendrilTask& t) { t.parentableType = QStringLiteral("Folder"); }, false, true, false},
        {"in a section", [](WendrilTask& t) { t.pinnedType = 2; }, false, true, false},
        {"someday", [](WendrilTask& t) { t.someday = true; }, false, true, false},
        {"archived", [](WendrilTask& t) { t.archived = true; }, true, false, true},
        {"canceled", [](WendrilTask& t) { t.canceled = true; }, true, false, true},
        {"trashed only", [](WendrilTask& t) { t.trashedAt = utc(2025, 1, 1, 0, 0, 0); }, true, false, false},
    };
    for (const Case& c : cases) {
        WendrilTask task = minimalTask();
        c.change(task);
        EXPECT_EQ(task.isInbox(), c.inbox) << c.what;
        EXPECT_EQ(task.isActive(), c.active) << c.what;
        EXPECT_EQ(task.isTerminal(), c.terminal) << c.what;
    }

    WendrilTask task = minimalTask();
    EXPECT_FALSE(task.isPinned());
    EXPECT_FALSE(task.isBig3());
    // Any section number makes the task pinned, zero included. 5 belongs to none of the three
    // named sections, so being pinned does not imply one of them.
    const std::tuple<qint64, bool, bool, bool> sections[] = {{0, true, false, false}, {1, false, true, false},
        {2, false, false, true}, {5, false, false, false}};
    for (const auto& [type, big3, other, evening] : sections) {
        task.pinnedType = type;
        EXPECT_TRUE(task.isPinned());
        EXPECT_EQ(task.isBig3(), big3) << type;
        EXPECT_EQ(task.isOtherPlanned(), other) << type;
        EXPECT_EQ(task.isEvening(), evening) << type;
    }
}

TEST(WendrilTask, LogbookRestoreTakesTheFirstFlagInOrder)
{
    // The flags are tested in the order completed, canceled, archived, and a single action is
    // returned. With all three set the answer is Uncomplete; with completed off and the others
    // still on it is Uncancel.
    const std::tuple<bool, bool, bool, std::optional<LogbookRestoreAction>> cases[] = {
        {true, true, true, LogbookRestoreAction::Uncomplete},
        {true, true, false, LogbookRestoreAction::Uncomplete},
        {false, true, true, LogbookRestoreAction::Uncancel},
        {false, false, true, LogbookRestoreAction::Unarchive},
        {false, false, false, std::nullopt},
    };
    for (const auto& [completed, canceled, archived, expected] : cases) {
        WendrilTask task = minimalTask();
        task.completed = completed;
        task.canceled = canceled;
        task.archived = archived;
        EXPECT_EQ(task.logbookRestoreAction(), expected) << completed << canceled << archived;
    }
}

TEST(WendrilTask, ProviderAndToolCallValues)
{
    // The text must match a known name exactly, so "Things" with a capital gives no provider.
    // "asana" gives none either, although decoding keeps that text in the field.
    const std::pair<std::optional<QString>, std::optional<IntegrationProvider>> providers[] = {
        {QStringLiteral("things"), IntegrationProvider::Things},
        {QStringLiteral("google_calendar"), IntegrationProvider::GoogleCalendar},
        {QStringLiteral("Things"), std::nullopt},
        {QStringLiteral("asana"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [type, provider] : providers) {
        WendrilTask task = minimalTask();
        task.integrationType = type;
        EXPECT_EQ(task.integrationProvider(), provider) << type.value_or(QStringLiteral("<absent>")).toStdString();
        // An empty provider does not equal Things, so unknown and absent origins give false.
        EXPECT_EQ(task.isFromThings(), provider == IntegrationProvider::Things);
    }

    WendrilTask task = minimalTask();
    EXPECT_EQ(task.mcpTaskTypeValue(), QJsonValue(QJsonValue::Null));
    // Only type 0 has a name here; any other number is reported as null, just like an absent type.
    task.taskType = 1;
    EXPECT_EQ(task.mcpTaskTypeValue(), QJsonValue(QJsonValue::Null));
    task.taskType = 0;
    EXPECT_EQ(task.mcpTaskTypeValue(), QJsonValue(QStringLiteral("note")));

    EXPECT_EQ(task.mcpTrashedAtValue(), QJsonValue(QJsonValue::Null));
    // 10:15:00.750 in Berlin is 09:15:00.750 UTC. The output is converted to UTC and the fraction
    // is dropped.
    task.trashedAt = QDateTime(QDate(2025, 1, 31), QTime(10, 15, 0, 750), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(task.mcpTrashedAtValue(), QJsonValue(QStringLiteral("2025-01-31T09:15:00Z")));
}

TEST(WendrilTask, TextIsEditableUnlessTheOwningAppRefusesTitles)
{
    // A named local keeps the version in force until the end of the test; an unnamed temporary
    // would be gone before the cases run.
    const ThingsWriteBack::ScopedVersion before(1);
    const std::pair<std::optional<QString>, bool> cases[] = {
        {std::nullopt, true},
        {QStringLiteral("todoist"), true},
        {QStringLiteral("linear"), true},
        {QStringLiteral("trello"), false},
        {QStringLiteral("google_calendar"), false},
        {QStringLiteral("asana"), false},
        {QStringLiteral("things"), false},
    };
    for (const auto& [type, editable] : cases) {
        WendrilTask task = minimalTask();
        task.integrationType = type;
        EXPECT_EQ(task.isTextEditable(), editable) << type.value_or(QStringLiteral("<absent>")).toStdString();
    }
    // Things 3 takes title edits once its write-back carries them.
    const ThingsWriteBack::ScopedVersion carriesTitles(2);
    WendrilTask things = minimalTask();
    things.integrationType = QStringLiteral("things");
    EXPECT_TRUE(things.isTextEditable());
}

// Equal records must have equal hashes, or a QSet could hold the same record twice. Dates are
// equal by instant, so the hash must not depend on the zone they are written in.
TEST(WendrilTask, HashAgreesWithEquality)
{
    WendrilTask a = fullTask();
    WendrilTask b = a;
    // The same instant in another zone is the same value.
    b.dueAt = a.dueAt->toTimeZone(QTimeZone("Asia/Tokyo"));
    ASSERT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The key flag takes part in equality, so two records that differ in nothing else are still
    // different values.
    b.hasGoalIdKey = !b.hasGoalIdKey;
    EXPECT_NE(a, b);
    // The first and third records are equal and collapse into one, and b differs by its key flag,
    // which leaves two.
    EXPECT_EQ(QSet<WendrilTask>({a, b, fullTask()}).size(), 2);
}

}  // namespace
}  // namespace wendril
