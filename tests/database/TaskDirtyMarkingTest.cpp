/*
 * Runs edits of a stored task through marking and saving, then compares the dirty flag and field
 * bits found in the table. Where records are edited, markEdited runs on the changed copy before
 * saveChangedColumns, because the save works from the difference between the two copies and the
 * marks are part of that difference. The raw SQL test leaves the record path and lets the UPDATE
 * itself combine old and added bits.
 */
#include "coding/Records.h"
#include "database/TaskDirtyMarking.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace wendril {
namespace {

using test::utc;

// The completion time matters to the cases below: setting this same moment again must leave no
// mark, while moving it one day on must give 0x8.
WendrilTask storedTask(const QString& id)
{
    return test::completed(test::task(id, QStringLiteral("Call the bank")), utc(2026, 3, 2, 9, 0, 0));
}

// `name` labels a failure; `dirty` and `bits` are what the row must hold after the save, stored
// marks included, not just what the edit adds.
struct MarkingCase {
    const char* name;
    std::function<void(WendrilTask&)> setUp;  // the row as stored
    std::function<void(WendrilTask&)> edit;
    bool dirty;
    qint64 bits;
};

// Each case saves its row, edits a copy, marks and saves the changed columns,
// and reads the marks back from the table.
TEST(TaskDirtyMarking, MarksWhatChangedAgainstTheStoredMarks)
{
    const auto clean = [](WendrilTask&) {};
    // Marking must turn this into 16383, which is 0x3FFF or the low fourteen bits, even when the
    // edit touches no tracked field.
    const auto dirtyNoBits = [](WendrilTask& t) { t.isDirty = true; };
    const auto dirtyTitle = [](WendrilTask& t) {
        t.isDirty = true;
        t.dirtyFields = TaskSyncFields::title;
    };
    // A new row that is not yet dirty gathers single bits: a new title gives 0x1, not 16383.
    const auto newRow = [](WendrilTask& t) { t.isNew = true; };
    const auto retitle = [](WendrilTask& t) { t.title = QStringLiteral("Call the bank today"); };
    const auto deadline = [](WendrilTask& t) { t.dueAt = utc(2026, 3, 9, 12, 0, 0); };
    // The sort index is a saved column without a bit, so this edit shows what marking does when
    // nothing tracked has changed.
    const auto sortOnly = [](WendrilTask& t) { t.sortIndex = 4.5; };

    // Expected bits join the stored ones with those of the edit: title 0x1 and deadline 0x200 give
    // 0x201. The pinned time and the pinned sort index share 0x800, and two encodings of the same
    // accented letter count as equal text.
    const MarkingCase cases[] = {
        {"clean row, title", clean, retitle, true, 0x1},
        {"clean row, sort index only", clean, sortOnly, false, 0},
        {"clean row, goal only", clean, [](WendrilTask& t) { t.goalId = QStringLiteral("g1"); }, false, 0},
        {"clean row, same completion", clean,
            [](WendrilTask& t) {
                t.completed = true;
                t.completedAt = utc(2026, 3, 2, 9, 0, 0);
            },
            false, 0},
        {"clean row, new completion time", clean, [](WendrilTask& t) { t.completedAt = utc(2026, 3, 3, 9, 0, 0); },
            true, 0x8},
        {"clean row, decomposed accent", [](WendrilTask& t) { t.title = QStringLiteral("Caf\u00e9"); },
            [](WendrilTask& t) { t.title = QStringLiteral("Cafe\u0301"); }, false, 0},
        {"clean row, pinned_at only", clean, [](WendrilTask& t) { t.pinnedAt = utc(2026, 3, 4, 8, 0, 0); }, true,
            0x800},
        {"clean row, sort_index_pinned only", clean, [](WendrilTask& t) { t.sortIndexPinned = 2; }, true, 0x800},
        {"clean row, parentable_type only", clean, [](WendrilTask& t) { t.parentableType = QStringLiteral("Folder"); },
            true, 0x400},
        {"dirty row without bits, deadline", dirtyNoBits, deadline, true, 16383},
        {"dirty row without bits, nothing tracked", dirtyNoBits, sortOnly, true, 16383},
        {"dirty row with title, deadline", dirtyTitle, deadline, true, 0x201},
        {"dirty row with title, nothing tracked", dirtyTitle, sortOnly, true, 0x1},
        {"new row, nothing tracked", [](WendrilTask& t) {
             t.isNew = true;
             t.dirtyFields = TaskSyncFields::taskType;
         },
            sortOnly, true, 0x4},
        {"new row without bits, title", newRow, retitle, true, 0x1},
    };

    auto db = test::migratedMemoryDatabase();
    db->write([&](Database& db) {
        int n = 0;
        for (const MarkingCase& c : cases) {
            SCOPED_TRACE(c.name);
            WendrilTask before = storedTask(QStringLiteral("t%1").arg(++n));
            // The set-up has to precede both the insert and the copy, so that the table, `before`
            // and `after` start from the same marks.
            c.setUp(before);
            Records::insert(db, before);
            WendrilTask after = before;
            c.edit(after);
            after.markEdited(before, db);
            TaskDirtyMarking::saveChangedColumns(db, before, after);

            const WendrilTask stored = *Records::fetchByKey<WendrilTask>(db, before.id);
            EXPECT_EQ(stored.isDirty, c.dirty);
            EXPECT_EQ(stored.dirtyFields.rawValue, c.bits);
        }
    });
}

// Raw UPDATEs add bits with the fragment; a dirty row without bits stands for
// all fields and must not shrink to the added bit.
TEST(TaskDirtyMarking, MarkingSqlAddsBitsAgainstTheOldMarks)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        WendrilTask clean = storedTask(QStringLiteral("clean"));
        WendrilTask dirtyNoBits = storedTask(QStringLiteral("dirty-no-bits"));
        dirtyNoBits.isDirty = true;
        WendrilTask dirtyTitle = storedTask(QStringLiteral("dirty-title"));
        dirtyTitle.isDirty = true;
        dirtyTitle.dirtyFields = TaskSyncFields::title;
        for (const WendrilTask& task : {clean, dirtyNoBits, dirtyTitle})
            Records::insert(db, task);

        // SQL evaluates the right-hand sides against the row as it was, so setting is_dirty in the
        // same statement does not make the clean row look dirty to the fragment. That row ends at
        // 0 | 0x400, the titled one at 0x1 | 0x400 = 0x401.
        db.execute(QStringLiteral("UPDATE task SET is_dirty = 1, %1").arg(WendrilTask::markingSQL(TaskSyncFields::parent)));

        const auto bitsOf = [&](const char* id) {
            return db.fetchValue<qint64>(QStringLiteral("SELECT dirty_fields FROM task WHERE id = ?"), {QString::fromLatin1(id)});
        };
        EXPECT_EQ(bitsOf("clean"), 0x400);
        EXPECT_EQ(bitsOf("dirty-no-bits"), 16383);
        EXPECT_EQ(bitsOf("dirty-title"), 0x401);
    });
    // An empty field set still has to form a complete expression; OR with 0 adds no bit.
    EXPECT_TRUE(WendrilTask::markingSQL({}).endsWith(QLatin1String("| 0")));
}

// The command-line server may open a database from before "dirty_fields":
// an edit still marks the row dirty, and the save never names the column.
TEST(TaskDirtyMarking, OldSchemaWithoutTheColumnTracksOnlyIsDirty)
{
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v25_typed_markers"));
    db->write([](Database& db) {
        // A failure leaves the lambda here, since the checks below mean nothing on a table that
        // has the column.
        ASSERT_FALSE(WendrilTask::tracksDirtyFields(db));
        db.execute(QStringLiteral("INSERT INTO task (id, title, created_at) VALUES (?, ?, ?)"),
            {QStringLiteral("t1"), QStringLiteral("Old row"), QStringLiteral("2026-03-01 09:00:00.000")});
        const WendrilTask before = *Records::fetchByKey<WendrilTask>(db, QStringLiteral("t1"));
        WendrilTask after = before;
        after.title = QStringLiteral("Old row, renamed");
        after.markEdited(before, db);

        EXPECT_TRUE(after.isDirty);
        // A changed value here would count as a changed column, and SQLite rejects an UPDATE
        // naming a column the table lacks.
        EXPECT_EQ(after.dirtyFields, before.dirtyFields);
        EXPECT_FALSE(TaskDirtyMarking::changedColumns(before, after).contains(QStringLiteral("dirty_fields")));
        EXPECT_TRUE(TaskDirtyMarking::saveChangedColumns(db, before, after));
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT is_dirty FROM task WHERE id = 't1'")), 1);
        EXPECT_EQ(db.fetchValue<QString>(QStringLiteral("SELECT title FROM task WHERE id = 't1'")),
            QStringLiteral("Old row, renamed"));
    });
}

TEST(TaskDirtyMarking, SavesOnlyTheChangedColumns)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        const WendrilTask before = storedTask(QStringLiteral("t1"));
        Records::insert(db, before);
        EXPECT_FALSE(TaskDirtyMarking::saveChangedColumns(db, before, before));

        WendrilTask after = before;
        after.title = QStringLiteral("Renamed");
        after.sortIndex = 3;
        // The lists compare in order, so title must come ahead of sort_index. No mark column
        // appears because markEdited was not called.
        EXPECT_EQ(TaskDirtyMarking::changedColumns(before, after),
            (QStringList{QStringLiteral("title"), QStringLiteral("sort_index")}));
        // A column the save does not name keeps what another writer put there.
        db.execute(QStringLiteral("UPDATE task SET priority = 2 WHERE id = 't1'"));
        // Both copies still hold the priority from before the raw UPDATE, so writing the whole row
        // would overwrite the 2.
        EXPECT_TRUE(TaskDirtyMarking::saveChangedColumns(db, before, after));
        const WendrilTask stored = *Records::fetchByKey<WendrilTask>(db, QStringLiteral("t1"));
        EXPECT_EQ(stored.title, QStringLiteral("Renamed"));
        EXPECT_EQ(stored.sortIndex, 3);
        EXPECT_EQ(stored.priority, 2);
    });
}

}  // namespace
}  // namespace wendril
