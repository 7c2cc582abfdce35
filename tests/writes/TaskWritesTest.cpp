/*
 * Checks the writes that complete, let go, trash, postpone and goal-link a task, against an
 * in-memory database. The tests insert rows, call TaskWrites with a WriteOrigin that carries the
 * time and actor, and compare the returned Change with the stored row and the activity history. An
 * effective write saves the row and raises sync marks, and logs history when it has an action; an
 * unchanged one touches nothing, and a refusal throws WriteError. TaskWrites::run wraps a write
 * from outside and turns both refusals and database failures into a Result.
 */
#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/FollowUpWrites.h"
#include "writes/TaskStateWrites.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <functional>
#include <variant>

namespace wendril {
namespace {

using test::utc;
using test::task;
using test::stored;
using test::history;
using TaskWrites::Change;
using TaskWrites::WriteError;

// Writes stamp the time their origin carries, not the system clock, so stored times can be
// compared with this value exactly.
const QDateTime now = utc(2026, 3, 10, 14, 30, 0);

// Counts every UPDATE of the task table, so a test can see that none ran.
void countTaskUpdates(Database& db)
{
    // TEMP objects live on this connection and stay out of the main schema. The trigger fires once
    // for each updated row, so inserts do not count and neither does an UPDATE that matches no
    // row. A second call on the same connection would fail, because the table already exists.
    db.executeScript(QStringLiteral(
        "CREATE TEMP TABLE task_updates (n INTEGER);"
        "CREATE TEMP TRIGGER count_task_updates AFTER UPDATE ON main.task BEGIN INSERT INTO task_updates VALUES (1); END;"));
}

// Needs countTaskUpdates to have run on the same connection. COUNT(*) yields a row even for an
// empty table, so there is a value to dereference.
qint64 taskUpdates(Database& db)
{
    return *db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM task_updates"));
}

TEST(TaskWrites, ErrorsCarryTheirSentenceCodeAndRetry)
{
    EXPECT_EQ(WriteError::taskNotFound().reason(), QStringLiteral("No task found with that id."));
    EXPECT_EQ(WriteError::taskNotFound().code(), QStringLiteral("not_found"));
    EXPECT_EQ(WriteError::notFound(QStringLiteral("No task found with that id.")).code(), QStringLiteral("not_found"));
    // Same sentence and same code, yet not equal: equality also tells the kinds apart, so a caller
    // can single out a missing task.
    EXPECT_NE(WriteError::taskNotFound(), WriteError::notFound(QStringLiteral("No task found with that id.")));
    EXPECT_EQ(WriteError::refused(QStringLiteral("No.")).code(), QStringLiteral("refused"));
    EXPECT_EQ(WriteError::invalid(TaskWrites::blankTitle).code(), QStringLiteral("validation"));
    // Within one kind the sentence decides equality, which is why the refusal tests below can
    // compare whole errors.
    EXPECT_NE(WriteError::refused(QStringLiteral("No.")), WriteError::refused(QStringLiteral("Not now.")));
    for (const WriteError& error : {WriteError::taskNotFound(), WriteError::refused(QStringLiteral("No.")),
             WriteError::invalid(QStringLiteral("Bad.")), WriteError::notFound(QStringLiteral("Gone."))})
        EXPECT_FALSE(error.retryable()) << error.what();
    // failed() is the one kind here worth trying again, since the others depend on the request or
    // the stored data rather than on the database working.
    EXPECT_TRUE(WriteError::failed().retryable());
    EXPECT_EQ(WriteError::failed().code(), QStringLiteral("database"));
}

TEST(TaskWrites, MissingTaskIsTaskNotFound)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        // An empty id takes the same path as an unknown one.
        for (const QString& id : {QString(), QStringLiteral("nope")})
            EXPECT_THROW(
                {
                    try {
                        TaskWrites::setCompleted(db, id, true, WriteOrigin::user(now));
                    } catch (const WriteError& error) {
                        EXPECT_EQ(error, WriteError::taskNotFound());
                        // EXPECT_THROW checks just the type, so the inner catch compares the value
                        // and then rethrows to let the outer check see the exception.
                        throw;
                    }
                },
                WriteError);
    });
}

// Nothing to change: no UPDATE, no history row, and the sync marks stay as
// they were, even on a new, quarantined row that any effective edit would
// mark dirty and release.
TEST(TaskWrites, UnchangedWriteWritesNothing)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        WendrilTask t = task(QStringLiteral("t1"));
        t.isNew = true;
        t.completed = true;
        t.completedAt = utc(2026, 3, 9, 8, 0, 0);
        t.trashedAt = utc(2026, 3, 9, 9, 0, 0);
        t.syncQuarantinedAt = utc(2026, 3, 9, 10, 0, 0);
        t.syncLastError = QStringLiteral("422");
        Records::insert(db, t);
        countTaskUpdates(db);

        // Each call asks for a state the row already has: completed, not let go, in the trash.
        const std::function<Change()> unchangedWrites[] = {
            [&] { return TaskWrites::setCompleted(db, t.id, true, WriteOrigin::user(now)); },
            [&] { return TaskWrites::setCanceled(db, t.id, false, WriteOrigin::user(now)); },
            [&] { return TaskWrites::trash(db, t.id, WriteOrigin::user(now)); },
        };
        for (const auto& unchangedWrite : unchangedWrites) {
            const Change change = unchangedWrite();
            EXPECT_FALSE(change.changed);
            EXPECT_TRUE(change.undoPairs().empty());
            EXPECT_EQ(change.caveat, std::nullopt);
            EXPECT_EQ(change.after, change.before);
        }
        EXPECT_EQ(taskUpdates(db), 0);
        EXPECT_TRUE(history(db).empty());
        // Comparing the whole row also shows that the old times survive: completedAt is still 9
        // March 08:00 and not now.
        EXPECT_EQ(stored(db, t.id), t);
    });
}

TEST(TaskWrites, EffectiveWriteMarksReleasesSavesAndLogsOnce)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        WendrilTask t = task(QStringLiteral("t1"));
        // Quarantined on purpose, so that the test can see an effective write release the row and
        // drop its last error.
        t.syncQuarantinedAt = utc(2026, 3, 9, 10, 0, 0);
        t.syncLastError = QStringLiteral("422");
        Records::insert(db, t);
        countTaskUpdates(db);

        const Change change =
            TaskWrites::trash(db, t.id, WriteOrigin::assistant(now, ActivityLog::Context::morningPlanning));
        EXPECT_TRUE(change.changed);
        // The edit, the sync marks and the release from quarantine have to go out in a single
        // UPDATE.
        EXPECT_EQ(taskUpdates(db), 1);
        const WendrilTask saved = stored(db, t.id);
        EXPECT_EQ(saved, change.after);
        EXPECT_EQ(saved.trashedAt, now);
        EXPECT_TRUE(saved.isDirty);
        // Only the trash bit is set, so the mark names the field group that changed and no other.
        EXPECT_EQ(saved.dirtyFields, TaskSyncFields::trash);
        EXPECT_EQ(saved.syncQuarantinedAt, std::nullopt);
        EXPECT_EQ(saved.syncLastError, std::nullopt);
        ASSERT_EQ(change.undoPairs().size(), 1u);
        // The first half of the pair is the row as it was before the write, quarantine marks
        // included.
        EXPECT_EQ(change.undoPairs()[0].first, t);

        // A second trash keeps the first time and logs nothing more.
        EXPECT_FALSE(TaskWrites::trash(db, t.id, WriteOrigin::user(now.addSecs(60))).changed);
        // One row after two calls: the second trash, a minute later, was unchanged and so logged
        // nothing.
        const std::vector<ActivityLog> rows = history(db);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].taskId, t.id);
        EXPECT_EQ(rows[0].action, QStringLiteral("deleted"));
        // The assistant origin is what makes the actor "ai" and supplies the planning context.
        EXPECT_EQ(rows[0].actor, QStringLiteral("ai"));
        EXPECT_EQ(rows[0].context, QStringLiteral("morning_planning"));
        EXPECT_EQ(rows[0].timestamp, now);
        EXPECT_EQ(rows[0].details, std::nullopt);
        EXPECT_FALSE(rows[0].isSynced);
        // The id has to be an uppercase UUID. This line checks the case and the next one that it
        // parses, since fromString returns a null UUID for text it cannot read.
        EXPECT_EQ(rows[0].id, rows[0].id.toUpper());
        EXPECT_FALSE(QUuid::fromString(rows[0].id).isNull());

        TaskWrites::restoreFromTrash(db, t.id, WriteOrigin::user(now));
        EXPECT_EQ(stored(db, t.id).trashedAt, std::nullopt);
        EXPECT_EQ(history(db).back().action, QStringLiteral("restored"));
    });
}

// A failure after the row was updated (here the history insert) must leave
// neither the row change nor anything else behind.
TEST(TaskWrites, RunRollsBackADatabaseFailureAsRetryableFailed)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, task(QStringLiteral("t1")));
        // RAISE(ABORT) makes the history insert fail while the task table still accepts its
        // update, which gives the half-finished write this test needs.
        db.execute(QStringLiteral(
            "CREATE TRIGGER refuse_history BEFORE INSERT ON activity_log BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    });

    // Called outside db->write, because run itself has to undo the partial work and turn the
    // exception into a Result.
    const TaskWrites::Result result = TaskWrites::run(*db, [](Database& db) {
        return TaskWrites::setCompleted(db, QStringLiteral("t1"), true, WriteOrigin::user(now));
    });
    ASSERT_TRUE(std::holds_alternative<WriteError>(result));
    const WriteError& error = std::get<WriteError>(result);
    EXPECT_EQ(error, WriteError::failed());
    // The reason is a fixed sentence; the database's own text, "disk says no", does not show up in
    // it.
    EXPECT_EQ(error.reason(), QStringLiteral("Couldn't save the change."));
    EXPECT_TRUE(error.retryable());

    db->read([](Database& db) {
        const WendrilTask saved = stored(db, QStringLiteral("t1"));
        EXPECT_FALSE(saved.completed);
        // The sync mark is raised together with the edit, so it has to be gone as well. A mark
        // left behind would present an unchanged row as edited.
        EXPECT_FALSE(saved.isDirty);
        EXPECT_TRUE(history(db).empty());
    });
}

TEST(TaskWrites, RunPassesWriteErrorsOnAndReturnsTheChange)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        WendrilTask note = task(QStringLiteral("note"));
        note.taskType = 0;
        Records::insert(db, note);
        Records::insert(db, task(QStringLiteral("t1")));
    });
    const TaskWrites::Result refused = TaskWrites::run(*db, [](Database& db) {
        return TaskWrites::setCompleted(db, QStringLiteral("note"), true, WriteOrigin::user(now));
    });
    ASSERT_TRUE(std::holds_alternative<WriteError>(refused));
    // A refusal keeps its own kind and sentence through run and is not flattened into the general
    // failed().
    EXPECT_EQ(std::get<WriteError>(refused),
        WriteError::refused(QStringLiteral("A note can't be completed. Convert it to a task first.")));

    const TaskWrites::Result done = TaskWrites::run(*db, [](Database& db) {
        return TaskWrites::setCompleted(db, QStringLiteral("t1"), true, WriteOrigin::user(now));
    });
    ASSERT_TRUE(std::holds_alternative<Change>(done));
    EXPECT_TRUE(std::get<Change>(done).after.completed);
    // Read back after run has returned, so this shows that the change was stored and not just
    // reported in the Result.
    db->read([](Database& db) { EXPECT_TRUE(stored(db, QStringLiteral("t1")).completed); });
}

// setUp shapes the note before it is inserted and write is the call under test. The row has to
// stay as inserted whether the write is refused or unchanged.
struct NoteCase {
    const char* name;
    std::function<void(WendrilTask&)> setUp;
    std::function<Change(Database&, const QString&)> write;
    std::optional<QString> refusal;  // absent: an unchanged write, not a refusal
};

TEST(TaskWrites, NotesAreRefusedCompletionLettingGoAndSomeday)
{
    const auto none = [](WendrilTask&) {};
    const NoteCase cases[] = {
        {"complete", none,
            [](Database& db, const QString& id) {
                return TaskWrites::setCompleted(db, id, true, WriteOrigin::user(now));
            },
            QStringLiteral("A note can't be completed. Convert it to a task first.")},
        {"let go", none,
            [](Database& db, const QString& id) {
                return TaskWrites::setCanceled(db, id, true, WriteOrigin::user(now));
            },
            QStringLiteral("Only a task can be let go. Convert the note to a task first.")},
        {"someday", [](WendrilTask& t) { t.someday = true; },
            [](Database& db, const QString& id) {
                // This note is already in Someday without a plan, which for a task would be a
                // no-op. It is refused all the same, so for this write being a note counts before
                // being unchanged.
                return TaskWrites::moveToSomeday(db, id, std::nullopt, WriteOrigin::user(now));
            },
            QStringLiteral("A note has no day or place in the plan.")},
        {"reopen an open note", none,
            [](Database& db, const QString& id) {
                // The note is already open, so reopening it asks for nothing new and is not
                // refused.
                return TaskWrites::setCompleted(db, id, false, WriteOrigin::user(now));
            },
            std::nullopt},
        {"complete an already completed note",
            [](WendrilTask& t) {
                // A note can carry a completion already. Asking for it again is unchanged, so the
                // refusal covers only writes that would newly complete a note.
                t.completed = true;
                t.completedAt = utc(2026, 3, 2, 9, 0, 0);
            },
            [](Database& db, const QString& id) {
                return TaskWrites::setCompleted(db, id, true, WriteOrigin::user(now));
            },
            std::nullopt},
        {"take back a note not let go", none,
            [](Database& db, const QString& id) {
                return TaskWrites::setCanceled(db, id, false, WriteOrigin::user(now));
            },
            std::nullopt},
    };
    auto db = test::migratedMemoryDatabase();
    db->write([&](Database& db) {
        int n = 0;
        for (const NoteCase& c : cases) {
            SCOPED_TRACE(c.name);
            // The cases share one database, so each note gets its own id, from note1 upwards.
            WendrilTask note = task(QStringLiteral("note%1").arg(++n));
            note.taskType = 0;
            c.setUp(note);
            Records::insert(db, note);
            if (c.refusal) {
                try {
                    c.write(db, note.id);
                    // Reached only when the write returns instead of throwing; without it a
                    // missing refusal would pass unnoticed.
                    ADD_FAILURE() << "not refused";
                } catch (const WriteError& error) {
                    EXPECT_EQ(error, WriteError::refused(*c.refusal));
                }
            } else {
                EXPECT_FALSE(c.write(db, note.id).changed);
            }
            EXPECT_EQ(stored(db, note.id), note);
        }
        // Checked once after the loop, so one stray history row from any case fails the test.
        EXPECT_TRUE(history(db).empty());
    });
}

TEST(TaskWrites, CompletingAndLettingGoReplaceEachOther)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        WendrilTask letGo = task(QStringLiteral("let-go"));
        letGo.canceled = true;
        letGo.canceledAt = utc(2026, 3, 5, 9, 0, 0);
        WendrilTask done = task(QStringLiteral("done"));
        done.completed = true;
        done.completedAt = utc(2026, 3, 5, 9, 0, 0);
        Records::insert(db, letGo);
        Records::insert(db, done);

        // The row was let go on 5 March. Completing it sets the completion to now and clears both
        // let-go fields in the same write.
        const Change completed = TaskWrites::setCompleted(db, letGo.id, true, WriteOrigin::user(now));
        WendrilTask saved = stored(db, letGo.id);
        EXPECT_TRUE(completed.changed);
        EXPECT_TRUE(saved.completed);
        EXPECT_EQ(saved.completedAt, now);
        EXPECT_FALSE(saved.canceled);
        EXPECT_EQ(saved.canceledAt, std::nullopt);
        // One call changed two field groups, so both bits must be marked, or the cleared let-go
        // would not be named among the changed fields.
        EXPECT_EQ(saved.dirtyFields, TaskSyncFields::completed | TaskSyncFields::canceled);

        // The other direction: letting go of a completed task clears the completion and its time.
        TaskWrites::setCanceled(db, done.id, true, WriteOrigin::user(now));
        saved = stored(db, done.id);
        EXPECT_TRUE(saved.canceled);
        EXPECT_EQ(saved.canceledAt, now);
        EXPECT_FALSE(saved.completed);
        EXPECT_EQ(saved.completedAt, std::nullopt);

        // Taking back leaves completion alone and reopening leaves let-go
        // alone, on a row a pull left both completed and let go.
        WendrilTask both = task(QStringLiteral("both"));
        both.completed = both.canceled = true;
        both.completedAt = both.canceledAt = utc(2026, 3, 5, 9, 0, 0);
        // The same value is inserted twice under two ids, so each of the two writes starts from an
        // untouched row with both states.
        both.id = QStringLiteral("both-take-back");
        Records::insert(db, both);
        both.id = QStringLiteral("both-reopen");
        Records::insert(db, both);
        TaskWrites::setCanceled(db, QStringLiteral("both-take-back"), false, WriteOrigin::user(now));
        EXPECT_TRUE(stored(db, QStringLiteral("both-take-back")).completed);
        TaskWrites::setCompleted(db, QStringLiteral("both-reopen"), false, WriteOrigin::user(now));
        EXPECT_TRUE(stored(db, QStringLiteral("both-reopen")).canceled);

        QStringList actions;
        for (const ActivityLog& row : history(db))
            actions << row.action;
        // Four writes, four rows. The state that is replaced gets no row of its own: completing
        // the let-go task logs "completed" without an "uncanceled" before it.
        EXPECT_EQ(actions, (QStringList{QStringLiteral("completed"), QStringLiteral("canceled"),
                               QStringLiteral("uncanceled"), QStringLiteral("uncompleted")}));
    });
}

TEST(TaskWrites, FinishingATaskClosesItsOpenFollowUp)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, task(QStringLiteral("t1")));
        Records::insert(db, task(QStringLiteral("t2")));
        // Both follow-ups must be open before the tasks are finished, as the writes below act on
        // the open ones.
        const FollowUp waitingDone = FollowUpWrites::setWaiting(
            db, QStringLiteral("t1"), QStringLiteral("Ana"), QStringLiteral("2026-03-12"), std::nullopt,
            FollowUpWrites::WaitingSource::byHand, now);
        const FollowUp waitingDropped = FollowUpWrites::setWaiting(
            db, QStringLiteral("t2"), QStringLiteral("Bo"), QStringLiteral("2026-03-12"), std::nullopt,
            FollowUpWrites::WaitingSource::byHand, now);

        TaskWrites::setCompleted(db, QStringLiteral("t1"), true, WriteOrigin::user(now));
        TaskWrites::setCanceled(db, QStringLiteral("t2"), true, WriteOrigin::user(now));
        // The way a task ends decides how its follow-up ends: completing gives Done, letting go
        // gives Cancelled. The rows remain and can be fetched by the same id.
        EXPECT_EQ(Records::fetchByKey<FollowUp>(db, waitingDone.id)->state, FollowUpState::Done);
        EXPECT_EQ(Records::fetchByKey<FollowUp>(db, waitingDropped.id)->state, FollowUpState::Cancelled);
    });
}

// A write without an action still runs the hooks: a waiting marker typed
// into the title opens the task's follow-up, with no history row.
TEST(TaskWrites, TitleChangeRunsTheWaitingMarkerHook)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, task(QStringLiteral("t1")));
        // The std::nullopt stands where the action would be, and that is why history stays empty.
        // The title is changed by the callback, and the hook then reads the marker from the new
        // title.
        TaskWrites::write(db, QStringLiteral("t1"), TaskHome::Field::Title, std::nullopt, {}, WriteOrigin::user(now),
            Calendar(QTimeZone::utc()), [](WendrilTask& t) { t.title = QStringLiteral("Contract #waiting @Ana"); });
        const std::vector<FollowUp> followUps = Records::fetchAll<FollowUp>(db);
        ASSERT_EQ(followUps.size(), 1u);
        EXPECT_EQ(followUps[0].taskId, QStringLiteral("t1"));
        EXPECT_EQ(followUps[0].personName, QStringLiteral("Ana"));
        // Tells a follow-up opened from title text, which has the person taken from "@Ana", by its
        // origin.
        EXPECT_TRUE(followUps[0].createdByParse);
        EXPECT_TRUE(history(db).empty());
    });
}

TEST(TaskWrites, HomeRefusesBeforeAnythingIsWrittenAndNotesAnAllowedChange)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        WendrilTask trello = task(QStringLiteral("trello"));
        trello.integrationType = QStringLiteral("trello");
        trello.integrationId = QStringLiteral("c1");
        WendrilTask todoist = task(QStringLiteral("todoist"));
        todoist.integrationType = QStringLiteral("todoist");
        todoist.integrationId = QStringLiteral("c2");
        Records::insert(db, trello);
        Records::insert(db, todoist);

        // Records whether the callback ran at all. The stored row alone would not show an edit
        // that was made in memory and then thrown away.
        bool mutated = false;
        try {
            TaskWrites::write(db, trello.id, TaskHome::Field::Title, ActivityLog::Action::titleUpdated, {},
                WriteOrigin::user(now), [&](WendrilTask& t) {
                    mutated = true;
                    t.title = QStringLiteral("Other");
                });
            ADD_FAILURE() << "not refused";
        } catch (const WriteError& error) {
            EXPECT_EQ(error, WriteError::refused(QStringLiteral("Trello owns this title. Change it in Trello.")));
        }
        EXPECT_FALSE(mutated);
        // The refusal leaves the whole row equal to what was inserted, sync marks included.
        EXPECT_EQ(stored(db, trello.id), trello);

        const Change letGo = TaskWrites::setCanceled(db, todoist.id, true, WriteOrigin::user(now));
        EXPECT_EQ(letGo.caveat, QString::fromUtf8(TaskHome::todoistLetGo));
        // The same write again changes nothing, so its note is dropped.
        EXPECT_EQ(TaskWrites::setCanceled(db, todoist.id, true, WriteOrigin::user(now)).caveat, std::nullopt);
        // Only the first letting go is logged; the refused title change and the repeated write add
        // no row.
        EXPECT_EQ(history(db).size(), 1u);
    });
}

TEST(TaskWrites, SomedayLeavesTheDayPlanAndRecordsWhereItWas)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        WendrilTask planned = task(QStringLiteral("t1"));
        // The 250 milliseconds are there to show that the history drops them: the details below
        // read 08:00:00Z.
        planned.plannedAt = utc(2026, 3, 10, 8, 0, 0, 250);
        // 0 is a real section, so leaving the plan must end in an empty value and not in 0.
        planned.pinnedType = 0;
        planned.sortIndexPinned = 1;
        planned.pinnedAt = utc(2026, 3, 10, 7, 0, 0);
        Records::insert(db, planned);

        // The optional text names where the move came from and ends up as "source" in the details.
        TaskWrites::moveToSomeday(db, planned.id, QStringLiteral("day_page"), WriteOrigin::user(now));
        WendrilTask saved = stored(db, planned.id);
        EXPECT_TRUE(saved.someday);
        EXPECT_EQ(saved.somedayAt, now);
        EXPECT_EQ(saved.plannedAt, std::nullopt);
        EXPECT_EQ(saved.pinnedType, std::nullopt);
        EXPECT_EQ(saved.sortIndexPinned, std::nullopt);
        EXPECT_EQ(saved.pinnedAt, std::nullopt);
        EXPECT_EQ(history(db).back().action, QStringLiteral("someday_toggled"));
        // Compared as text, so the key order is part of the expectation: planned_at, someday,
        // source. A cleared day is written as the string "nil".
        EXPECT_EQ(history(db).back().details,
            QStringLiteral(R"({"planned_at":{"from":"2026-03-10T08:00:00Z","to":"nil"},"someday":true,"source":"day_page"})"));

        // Planned again while in Someday: the move clears the plan again and
        // keeps the first Someday time; with no plan left it is a no-op.
        db.execute(QStringLiteral("UPDATE task SET planned_at = ? WHERE id = ?"),
            {QStringLiteral("2026-03-11 08:00:00.000"), planned.id});
        // The planned day was just set with plain SQL, so someday is still on. Clearing that day
        // is enough to make the write effective, though somedayAt stays at the first time and not
        // a day later. Without a source the key is left out of the details.
        EXPECT_TRUE(TaskWrites::moveToSomeday(db, planned.id, std::nullopt, WriteOrigin::user(now.addDays(1))).changed);
        EXPECT_EQ(stored(db, planned.id).somedayAt, now);
        EXPECT_EQ(history(db).back().details,
            QStringLiteral(R"({"planned_at":{"from":"2026-03-11T08:00:00Z","to":"nil"},"someday":true})"));
        // Already in Someday and with no plan to clear, so nothing changes and the history stays
        // at two rows.
        EXPECT_FALSE(
            TaskWrites::moveToSomeday(db, planned.id, std::nullopt, WriteOrigin::user(now.addDays(2))).changed);
        EXPECT_EQ(history(db).size(), 2u);
    });
}

// The title goes into description, which is the text the title check looks at; the other fields
// are fixed so that goals differ only where a test says so.
Goal goal(const char* id, GoalStatus status, const char* title = "Run a marathon")
{
    Goal g;
    g.id = QString::fromLatin1(id);
    g.description = QString::fromLatin1(title);
    g.status = status;
    g.createdAt = utc(2026, 1, 1, 9, 0, 0);
    return g;
}

// "open" and "other" can take tasks. "done", "untitled" and "deleted" each fail for a reason of
// their own, and a title of spaces counts as no title.
void insertGoals(Database& db)
{
    Records::insert(db, goal("open", GoalStatus::Open));
    Records::insert(db, goal("other", GoalStatus::Open));
    Records::insert(db, goal("done", GoalStatus::Done));
    Records::insert(db, goal("untitled", GoalStatus::Open, "  "));
    Goal deleted = goal("deleted", GoalStatus::Open);
    // The status stays Open, so only the deletion time can be what rules this goal out.
    deleted.deletedAt = now;
    Records::insert(db, deleted);
}

TEST(TaskWrites, SetGoalRefusesAGoalThatCannotTakeTasksBeforeReadingTheTask)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        insertGoals(db);
        // A deleted goal and an id that was never there get the same answer, each with its own id
        // in the sentence.
        const std::pair<const char*, WriteError> cases[] = {
            {"done", WriteError::refused(
                         QStringLiteral("Goal done is done. Only an open goal can have tasks linked to it."))},
            {"untitled", WriteError::refused(QStringLiteral("Goal untitled has no title yet."))},
            {"deleted", WriteError::notFound(
                            QStringLiteral("No goal found with id deleted. Call list_goals for valid ids."))},
            {"nowhere", WriteError::notFound(
                            QStringLiteral("No goal found with id nowhere. Call list_goals for valid ids."))},
        };
        for (const auto& [goalId, expected] : cases) {
            SCOPED_TRACE(goalId);
            try {
                // The task does not exist either. If the task were read first, each case would end
                // in taskNotFound instead of the goal's error.
                TaskWrites::setGoal(
                    db, QStringLiteral("no-such-task"), QString::fromLatin1(goalId), WriteOrigin::user(now));
                ADD_FAILURE() << "not refused";
            } catch (const WriteError& error) {
                EXPECT_EQ(error, expected);
            }
        }
    });
}

TEST(TaskWrites, SetGoalLinksAndUnlinksWithItsOwnMarkAndNoHistory)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        insertGoals(db);
        Records::insert(db, task(QStringLiteral("t1")));

        // The task has no goal yet, so unlinking it is already an unchanged write.
        EXPECT_FALSE(TaskWrites::setGoal(db, QStringLiteral("t1"), std::nullopt, WriteOrigin::user(now)).changed);
        EXPECT_TRUE(
            TaskWrites::setGoal(db, QStringLiteral("t1"), QStringLiteral("open"), WriteOrigin::user(now)).changed);
        WendrilTask saved = stored(db, QStringLiteral("t1"));
        EXPECT_EQ(saved.goalId, QStringLiteral("open"));
        EXPECT_TRUE(saved.goalIdDirty);
        EXPECT_FALSE(saved.isDirty);  // the link is pushed by its own mark
        // Linking to the goal the task already has is unchanged too.
        EXPECT_FALSE(
            TaskWrites::setGoal(db, QStringLiteral("t1"), QStringLiteral("open"), WriteOrigin::user(now)).changed);

        // Lowers the mark by hand, so that the raised one checked below has to come from the
        // unlinking itself.
        db.execute(QStringLiteral("UPDATE task SET goal_id_dirty = 0"));
        EXPECT_TRUE(TaskWrites::setGoal(db, QStringLiteral("t1"), std::nullopt, WriteOrigin::user(now)).changed);
        saved = stored(db, QStringLiteral("t1"));
        EXPECT_EQ(saved.goalId, std::nullopt);
        EXPECT_TRUE(saved.goalIdDirty);
        // Neither linking nor unlinking logs an activity, although both were effective writes.
        EXPECT_TRUE(history(db).empty());
    });
}

TEST(TaskWrites, LinkGoalIfUnsetLinksOnlyATaskWithoutAnEffectiveGoal)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        insertGoals(db);
        Project project;
        project.id = QStringLiteral("p1");
        project.name = QStringLiteral("Training");
        project.createdAt = utc(2026, 1, 1, 9, 0, 0);
        // A task in this project has "other" as its effective goal even while its own goalId is
        // empty.
        project.goalId = QStringLiteral("other");
        Records::insert(db, project);

        WendrilTask plain = task(QStringLiteral("plain"));
        WendrilTask trashed = task(QStringLiteral("trashed"));
        trashed.trashedAt = now;
        WendrilTask inProject = task(QStringLiteral("in-project"));
        inProject.parentableType = QStringLiteral("Project");
        inProject.parentableId = QStringLiteral("p1");
        WendrilTask linkedToDone = task(QStringLiteral("linked-to-done"));
        // Linked, but to a goal that is done. This separates having a goalId from having a goal
        // that counts.
        linkedToDone.goalId = QStringLiteral("done");
        for (const WendrilTask& t : {plain, trashed, inProject, linkedToDone})
            Records::insert(db, t);

        const auto link = [&](const char* id, const char* goalId) {
            return TaskWrites::linkGoalIfUnset(
                db, QString::fromLatin1(id), QString::fromLatin1(goalId), WriteOrigin::user(now));
        };
        // An unknown or finished goal gives an unchanged result here, where setGoal would throw.
        EXPECT_FALSE(link("plain", "nowhere").changed);
        EXPECT_FALSE(link("plain", "done").changed);
        // Trashed tasks are skipped even when the goal is open and the task has none.
        EXPECT_FALSE(link("trashed", "open").changed);
        // The goal inherited from the project is enough to block the link.
        EXPECT_FALSE(link("in-project", "open").changed);
        // A link to a goal that no longer counts is no effective goal.
        EXPECT_TRUE(link("linked-to-done", "open").changed);
        EXPECT_TRUE(link("plain", "open").changed);
        EXPECT_EQ(stored(db, QStringLiteral("plain")).goalId, QStringLiteral("open"));
        // Depends on the link made two lines up: "plain" now has "open", an effective goal, so
        // "other" must not replace it.
        EXPECT_FALSE(link("plain", "other").changed);
    });
}

TEST(TaskWrites, NotRestoredCountCountsDistinctIdsStillInTrashOrMissing)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, task(QStringLiteral("A")));
        WendrilTask trashed = task(QStringLiteral("C"));
        trashed.trashedAt = now;
        Records::insert(db, trashed);
        // A is back and counts nothing, although it is listed twice; B is not in the table and
        // counts one.
        EXPECT_EQ(TaskWrites::notRestoredCount(db, {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")}), 1);
        // C exists but still has its trash time, so it counts as not restored.
        EXPECT_EQ(TaskWrites::notRestoredCount(db, {QStringLiteral("A"), QStringLiteral("C")}), 1);
        EXPECT_EQ(TaskWrites::notRestoredCount(db, {}), 0);
    });
}

// The command-line server may open a database from before "dirty_fields".
TEST(TaskWrites, WritesWorkOnADatabaseWithoutDirtyFields)
{
    // Stops the migrations at an older schema, so the write has to cope with a task table that
    // lacks the column.
    auto db = test::memoryDatabaseMigratedUpTo(QStringLiteral("v25_typed_markers"));
    db->write([](Database& db) {
        // Plain SQL names just three columns, so the insert does not depend on the fields the
        // current record type has.
        db.execute(QStringLiteral("INSERT INTO task (id, title, created_at) VALUES (?, ?, ?)"),
            {QStringLiteral("t1"), QStringLiteral("Old row"), QStringLiteral("2026-03-01 09:00:00.000")});
        EXPECT_TRUE(TaskWrites::setCompleted(db, QStringLiteral("t1"), true, WriteOrigin::user(now)).changed);
        // Without the per-field marks the row must still be flagged as a whole, or the completion
        // would leave no sync mark. It is read with SQL as a single column for the same reason as
        // the insert.
        EXPECT_EQ(db.fetchValue<qint64>(QStringLiteral("SELECT is_dirty FROM task WHERE id = 't1'")), 1);
        EXPECT_EQ(history(db).size(), 1u);
    });
}

}  // namespace
}  // namespace wendril
