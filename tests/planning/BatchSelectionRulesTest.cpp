/*
 * Checks the rules for a batch of selected tasks: whether it includes notes, whether it is notes
 * only, and which toast a picker shows afterwards. The first two read stored rows, so their tests
 * run on an in-memory database that SetUp fills through the write queue and the tests query
 * through read. The toast depends only on its arguments and needs no database.
 */
#include "planning/BatchSelectionRules.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace wendril {
namespace {

using Picker = BatchSelectionRules::Picker;

class BatchSelectionRulesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture for each test, so every test gets its own database and
        // one may even drop the table.
        queue = test::migratedMemoryDatabase();
        queue->write([](Database& db) {
            Records::insert(db, note(QStringLiteral("note-1")));
            Records::insert(db, note(QStringLiteral("note-2")));
            WendrilTask doneNote = note(QStringLiteral("note-done"));
            doneNote.completed = true;
            doneNote.trashedAt = test::utc(2026, 3, 2, 9, 0, 0);
            Records::insert(db, doneNote);
            Records::insert(db, test::task(QStringLiteral("task-plain")));
            WendrilTask typed = test::task(QStringLiteral("task-typed"));
            typed.taskType = 1;
            Records::insert(db, typed);
        });
    }

    // Static, so the write lambda in SetUp can call it without capturing this. A taskType of 0 is
    // what makes a task a note.
    static WendrilTask note(const QString& id)
    {
        WendrilTask t = test::task(id);
        t.taskType = 0;
        return t;
    }

    std::unique_ptr<DatabaseQueue> queue;
};

TEST_F(BatchSelectionRulesTest, SelectionFactsCountOnlyStoredNotes)
{
    struct Case {
        const char* name;
        QSet<QString> ids;
        bool includesNote;
        bool allNotes;
    };
    // allNotes needs every id to match a stored note, so one unknown id makes it false while
    // includesNote stays true. An empty selection is false for both.
    const Case cases[] = {
        {"empty selection", {}, false, false},
        {"two notes", {"note-1", "note-2"}, true, true},
        {"a note and a task", {"note-1", "task-plain"}, true, false},
        {"a note and a task of another type", {"note-2", "task-typed"}, true, false},
        {"tasks only", {"task-plain", "task-typed"}, false, false},
        {"a completed, trashed note still counts", {"note-done", "note-1"}, true, true},
        {"one id names no task", {"note-1", "note-2", "gone"}, true, false},
        {"no id names a task", {"gone", "also-gone"}, false, false},
    };
    queue->read([&](Database& db) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(BatchSelectionRules::includesNote(db, c.ids), c.includesNote);
            EXPECT_EQ(BatchSelectionRules::allNotes(db, c.ids), c.allNotes);
        }
    });
}

TEST_F(BatchSelectionRulesTest, LargeSelectionIsOneBoundArgument)
{
    // More ids than SQLite allows separate parameters for (32766 by
    // default); every one of them must still be counted.
    QSet<QString> ids = {QStringLiteral("note-1"), QStringLiteral("note-2")};
    // Adds 33000 ids to the two notes, which passes the 32766 limit. They match no row, so
    // allNotes must turn false.
    for (int i = 0; i < 33000; ++i)
        ids.insert(QStringLiteral("missing-%1").arg(i));
    queue->read([&](Database& db) {
        EXPECT_TRUE(BatchSelectionRules::includesNote(db, ids));
        EXPECT_FALSE(BatchSelectionRules::allNotes(db, ids));
    });
}

TEST_F(BatchSelectionRulesTest, ErrorsGoToTheCaller)
{
    // With the table gone, any query on it fails, so the empty selections below can return false
    // only by answering before they query.
    queue->write([](Database& db) { db.execute(QStringLiteral("DROP TABLE task")); });
    const QSet<QString> ids = {QStringLiteral("note-1")};
    queue->read([&](Database& db) {
        EXPECT_THROW(BatchSelectionRules::includesNote(db, ids), DatabaseError);
        EXPECT_THROW(BatchSelectionRules::allNotes(db, ids), DatabaseError);
        // An empty selection still reads nothing.
        EXPECT_FALSE(BatchSelectionRules::includesNote(db, {}));
        EXPECT_FALSE(BatchSelectionRules::allNotes(db, {}));
    });
}

// Uses a suite name without the fixture's "Test" ending, since GoogleTest does not allow TEST and
// TEST_F in one suite.
TEST(BatchSelectionRules, ToastSaysWhatChangedOrWhyNothingDid)
{
    struct Case {
        Picker picker;
        qint64 changed;
        bool allNotes;
        const char* toast;
    };
    // allNotes matters only when changed is zero or negative, and then only for When and Deadline;
    // Move says "Already there" either way. Exactly 1 takes the singular, and 1200 is written
    // without a separator.
    const Case cases[] = {
        {Picker::When, 0, false, "Already on that day"},
        {Picker::When, 0, true, "Notes have no day"},
        {Picker::When, -2, true, "Notes have no day"},
        {Picker::Deadline, 0, false, "Already due that day"},
        {Picker::Deadline, -1, true, "Notes have no deadline"},
        {Picker::Move, 0, false, "Already there"},
        {Picker::Move, 0, true, "Already there"},
        {Picker::When, 1, true, "Scheduled 1 task"},
        {Picker::When, 2, false, "Scheduled 2 tasks"},
        {Picker::Deadline, 12, false, "Set deadline on 12 tasks"},
        {Picker::Deadline, 1200, true, "Set deadline on 1200 tasks"},
        {Picker::Move, 1, false, "Moved 1 task"},
        {Picker::Move, 3, false, "Moved 3 tasks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        EXPECT_EQ(BatchSelectionRules::pickerToast(c.picker, c.changed, c.allNotes), QString::fromUtf8(c.toast));
    }
}

}  // namespace
}  // namespace wendril
