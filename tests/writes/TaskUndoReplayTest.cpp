/*
 * Replays recorded steps through TaskActionHistory and checks both its undo and redo stacks and
 * the rows it writes back. A test writes a row and records the values before and after; undo and
 * redo then work on what the database holds at that later time. Much of the checking concerns that
 * gap: a step may still apply, count as already done, be discarded because its row is gone or
 * edited, or stay for another try after a failed write. Id changes from the sync are passed to the
 * history so that waiting steps follow them.
 */
#include "coding/Records.h"
#include "models/FollowUp.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/TaskSuggestion.h"
#include "sql/Database.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/FolderProjectWrites.h"
#include "writes/TaskActionHistory.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::stored;
using test::utc;
using Action = TaskActionHistory::Action;
using ProjectPlacement::Move;
using ProjectPlacement::Target;

QDateTime march(int day, int hour = 9) { return utc(2026, 3, day, hour, 0, 0); }

// A database with tasks and a history over it; the tests write rows as the
// stores would and record the pairs, then replay.
class TaskUndoReplayTest : public ::testing::Test {
protected:
    // Order matters: the history is built from the database and the clock, so both must be
    // declared before it. Its calendar has a fixed time zone, so results do not depend on the
    // machine.
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();
    FixedClock clock{march(10, 12)};
    TaskActionHistory history{*db, clock, [] { return Calendar(QTimeZone("Europe/Berlin")); }};

    void insert(const WendrilTask& task)
    {
        db->write([&](Database& d) { Records::insert(d, task); });
    }
    WendrilTask row(const QString& id)
    {
        return db->read([&](Database& d) { return stored(d, id); });
    }
    bool exists(const QString& id)
    {
        return db->read([&](Database& d) { return Records::fetchByKey<WendrilTask>(d, id).has_value(); });
    }
    // Saves the edited row as a store would and records the pair.
    void edit(const QString& id, const std::function<void(WendrilTask&)>& change)
    {
        // The before value is read from the database, so the recorded pair matches the row as it
        // was at the moment of the edit, sync marks included.
        const WendrilTask before = row(id);
        WendrilTask after = before;
        change(after);
        db->write([&](Database& d) { Records::save(d, after); });
        history.record(before, after);
    }
    void complete(const QString& id)
    {
        edit(id, [this](WendrilTask& t) { t = test::completed(t, clock.now()); });
    }
    int followUps(const QString& taskId)
    {
        return db->read([&](Database& d) {
            return int(Records::fetchAll<FollowUp>(d, "WHERE task_id = ?", {taskId}).size());
        });
    }
};

TEST_F(TaskUndoReplayTest, UndoAndRedoMoveTheStepBetweenTheStacks)
{
    insert(test::task("a"));
    complete("a");
    const Action step = history.undoStack().back();

    EXPECT_TRUE(history.undo());
    EXPECT_FALSE(row("a").completed);
    EXPECT_TRUE(history.undoStack().empty());
    EXPECT_EQ(history.redoStack(), std::vector<Action>{step});

    EXPECT_TRUE(history.redo());
    EXPECT_TRUE(row("a").completed);
    EXPECT_EQ(history.undoStack(), std::vector<Action>{step});
    EXPECT_TRUE(history.redoStack().empty());

    EXPECT_FALSE(history.redo());
}

TEST_F(TaskUndoReplayTest, UndoMarksTheChangedFieldsForThePush)
{
    struct Case {
        const char* name;
        bool isDirty;
        bool isNew;
        TaskSyncFields rowBits;
        TaskSyncFields expectedBits;
    };
    // Undo adds the completed bit to the marks the row has: title becomes title and completed. A
    // dirty row without bits stands for all fields waiting to be pushed, so it becomes all; adding
    // only completed would narrow the push to one field.
    const Case cases[] = {
        {"clean", false, false, {}, TaskSyncFields::completed},
        {"dirty without bits counts as all", true, false, {}, TaskSyncFields::all},
        {"dirty with bits adds", true, false, TaskSyncFields::title, TaskSyncFields::title | TaskSyncFields::completed},
        {"new adds to its bits", false, true, {}, TaskSyncFields::completed},
        {"new keeps the bits it had", false, true, TaskSyncFields::title, TaskSyncFields::title | TaskSyncFields::completed},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString::number(n++);
        insert(test::task(id));
        complete(id);
        db->write([&](Database& d) {
            WendrilTask t = stored(d, id);
            t.isDirty = c.isDirty;
            t.isNew = c.isNew;
            t.dirtyFields = c.rowBits;
            Records::save(d, t);
        });
        ASSERT_TRUE(history.undo());
        EXPECT_TRUE(row(id).isDirty);
        EXPECT_EQ(row(id).dirtyFields, c.expectedBits);
    }
}

TEST_F(TaskUndoReplayTest, UndoOfAChangeAlreadyUndoneByHandStillCounts)
{
    insert(test::task("a"));
    complete("a");
    // The row is already back to not completed, so undo has nothing to change. It still succeeds
    // and moves the step to redo, but must not mark the row dirty, or an unchanged task would be
    // pushed.
    db->write([&](Database& d) { Records::save(d, test::task("a")); });
    EXPECT_TRUE(history.undo());
    EXPECT_FALSE(row("a").isDirty);
    EXPECT_EQ(history.redoStack().size(), 1u);
}

TEST_F(TaskUndoReplayTest, StepWhoseTaskIsGoneIsDiscarded)
{
    insert(test::task("a"));
    complete("a");
    // Without its row the step can't be replayed in either direction, so it leaves both stacks;
    // kept on top, it would block the older steps below it.
    db->write([&](Database& d) { Records::deleteByKey<WendrilTask>(d, QString("a")); });
    EXPECT_FALSE(history.undo());
    EXPECT_TRUE(history.undoStack().empty());
    EXPECT_TRUE(history.redoStack().empty());
}

TEST_F(TaskUndoReplayTest, UndoingALocalCreationDeletesTheRowAndRedoBringsItBackWithLaterEdits)
{
    WendrilTask created = test::task("n", "Ask for the keys #waiting @ann", march(10, 11));
    created.isNew = true;
    created.isDirty = true;
    insert(created);
    history.recordCreation(created);
    db->write([&](Database& d) {
        FollowUp f;
        f.id = "f";
        f.taskId = "n";
        f.personName = "ann";
        f.followUpOn = "2026-03-12";
        f.createdAt = march(10, 11);
        Records::insert(d, f);
    });
    // This edit and the follow-up come after the creation was recorded and are not steps of their
    // own. Undo has to capture the row as it stands when deleting it, or redo would bring the task
    // back without its description.
    db->write([&](Database& d) {
        WendrilTask t = stored(d, "n");
        t.description = "on the hook";
        Records::save(d, t);
    });

    ASSERT_TRUE(history.undo());
    EXPECT_FALSE(exists("n"));
    EXPECT_EQ(followUps("n"), 0);
    EXPECT_EQ(history.redoStack().back().changes[0].created->description, "on the hook");

    ASSERT_TRUE(history.redo());
    const WendrilTask back = row("n");
    EXPECT_TRUE(back.isNew);
    EXPECT_TRUE(back.isDirty);
    EXPECT_EQ(back.description, "on the hook");
    EXPECT_EQ(followUps("n"), 1);
}

TEST_F(TaskUndoReplayTest, UndoingACreationTheServerHasTrashesIt)
{
    WendrilTask created = test::task("local", "Draft", march(10, 11));
    insert([&] {
        WendrilTask t = created;
        t.id = "server";
        return t;
    }());
    history.recordCreation(created);
    // The step was recorded under the local id, while the row exists only as "server". Without the
    // remap, undo would look for a task that is not there.
    history.remapTaskId("local", "server");

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(row("server").trashedAt, march(10, 11));
    EXPECT_TRUE(row("server").dirtyFields.contains(TaskSyncFields::trash));
    ASSERT_TRUE(history.redo());
    EXPECT_FALSE(row("server").trashedAt);
}

// A goal re-keyed by the sync while a link to it waits to be redone: the
// redo links the task to the goal under its new id.
TEST_F(TaskUndoReplayTest, RedoingAGoalLinkAfterTheGoalWasReKeyedLinksTheNewId)
{
    insert(test::task("a", "Plan the trip"));
    edit("a", [](WendrilTask& t) { t.goalId = QStringLiteral("g-local"); });
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(row("a").goalId, std::nullopt);

    history.remapGoalId("g-local", "g-server");
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(row("a").goalId, "g-server");
    // The row now holds g-server, so this undo works only if the step recognises the new id as the
    // link it made.
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(row("a").goalId, std::nullopt);
}

TEST_F(TaskUndoReplayTest, TitleChangeUndoneUnlessEditedSince)
{
    insert(test::task("a", "Old"));
    history.recordTitleEdit(test::task("a", "Old"), test::task("a", "New"));
    db->write([&](Database& d) { Records::save(d, test::task("a", "New")); });
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(row("a").title, "Old");
    EXPECT_TRUE(row("a").dirtyFields.contains(TaskSyncFields::title));

    ASSERT_TRUE(history.redo());
    // The step goes from Old to New, but the row now says Newer. Undo takes that as a later edit
    // and gives up, so the newer text survives and the step does not move to redo.
    db->write([&](Database& d) { Records::save(d, test::task("a", "Newer")); });
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(row("a").title, "Newer");
    EXPECT_TRUE(history.redoStack().empty());
}

TEST_F(TaskUndoReplayTest, SuggestionGoesBackOnlyWithItsTask)
{
    TaskSuggestion suggestion;
    suggestion.id = "s";
    suggestion.title = "Call";
    suggestion.source = "chat";
    suggestion.createdAt = march(1);
    TaskSuggestion accepted = *suggestion.resolving(SuggestionStatus::Accepted, march(10), QString("a"));
    db->write([&](Database& d) { Records::insert(d, accepted); });
    insert(test::task("a"));

    complete("a");
    // The change is attached to the step already recorded for task a, so complete has to run
    // first. From then on one undo or redo carries both rows.
    history.attachSuggestionChange("s", SuggestionUndoSnapshot(suggestion), SuggestionUndoSnapshot(accepted), "a");
    ASSERT_TRUE(history.undo());
    auto status = [&] {
        return db->read([&](Database& d) { return Records::fetchByKey<TaskSuggestion>(d, QString("s"))->status; });
    };
    EXPECT_EQ(status(), SuggestionStatus::Pending);
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(status(), SuggestionStatus::Accepted);

    db->write([&](Database& d) { Records::deleteByKey<WendrilTask>(d, QString("a")); });
    // The task is gone, so its step fails as a whole; putting only the suggestion back to pending
    // would be half an undo.
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(status(), SuggestionStatus::Accepted);
}

TEST_F(TaskUndoReplayTest, ProjectMoveUndoneOnlyWhileTheProjectIsWhereTheMoveLeftIt)
{
    db->write([&](Database& d) {
        Records::insert(d, test::pillar("work", "Work"));
        Records::insert(d, test::pillar("home", "Home"));
        Records::insert(d, test::pillar("inbox", "Inbox"));
        Project p = test::project("p", std::nullopt);
        p.folderId = "inbox";
        Records::insert(d, p);
    });
    auto folderOf = [&] {
        return db->read([&](Database& d) { return Records::fetchByKey<Project>(d, QString("p"))->folderId; });
    };
    // A project in the Inbox pillar counts as under no pillar.
    history.recordProjectMove(Move{"p", Target::pillar("work"), Target::noPillar()});
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(folderOf(), "work");
    ASSERT_TRUE(history.redo());
    // The check leaves open whether no pillar is stored as null or as the Inbox pillar, since both
    // count as the same place.
    EXPECT_NE(folderOf(), "work");

    // This move is not recorded. The project is no longer where the recorded move left it, so
    // undoing to work would override a later choice.
    db->write([&](Database& d) { FolderProjectWrites::moveProject(d, "p", Target::pillar("home")); });
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(folderOf(), "home");
}

TEST_F(TaskUndoReplayTest, UndoIfLastOnlyForTheNewestStepOutsideAGroup)
{
    insert(test::task("a"));
    insert(test::task("b"));
    complete("a");
    const Action first = history.undoStack().back();
    complete("b");
    // A given step is undone only while it is the newest, so an outdated request can't take back b
    // by mistake. Inside a group even the newest is refused.
    EXPECT_FALSE(history.undo(first));
    const Action newest = history.undoStack().back();
    history.grouped([&] { EXPECT_FALSE(history.undo(newest)); });
    EXPECT_TRUE(history.undo(newest));
    EXPECT_FALSE(row("b").completed);
}

TEST_F(TaskUndoReplayTest, StepsAboveADepthUndoAndRedoAsAUnit)
{
    for (const char* id : {"a", "b", "c"})
        insert(test::task(id));
    complete("a");
    // The mark is a depth of 1, so steps(mark) later returns b and c, oldest first, and
    // undoDownTo(mark) takes back both but leaves a.
    const int mark = history.depth();
    complete("b");
    complete("c");

    EXPECT_TRUE(history.steps(history.depth()).empty());
    EXPECT_TRUE(history.undoDownTo(history.depth() + 3));
    const std::vector<Action> steps = history.steps(mark);
    ASSERT_EQ(steps.size(), 2u);
    ASSERT_TRUE(history.undoDownTo(mark));
    EXPECT_FALSE(row("b").completed);
    EXPECT_FALSE(row("c").completed);
    EXPECT_TRUE(row("a").completed);

    // Redoing a unit needs its steps in their original order; an empty or reversed list is
    // refused.
    EXPECT_TRUE(history.canRedo(steps));
    EXPECT_FALSE(history.canRedo({}));
    EXPECT_FALSE(history.canRedo({steps[1], steps[0]}));
    ASSERT_TRUE(history.redo(steps));
    EXPECT_TRUE(row("b").completed);
    EXPECT_TRUE(row("c").completed);
    EXPECT_EQ(history.depth(), 3);
    EXPECT_FALSE(history.redo(std::vector<Action>{}));
}

TEST_F(TaskUndoReplayTest, FailedWriteRollsBackAndKeepsTheStep)
{
    insert(test::task("a"));
    insert(test::task("b"));
    history.grouped([&] {
        complete("a");
        complete("b");
    });
    // A trigger that refuses the second write of the replay.
    db->write([&](Database& d) {
        // The group is undone in reverse order, so b is written before the trigger stops a. The
        // trigger is added only now because completing a is itself an update it would refuse.
        d.execute("CREATE TRIGGER refuse BEFORE UPDATE ON task WHEN NEW.id = 'a' BEGIN SELECT RAISE(ABORT, 'no'); END");
    });
    const Action step = history.undoStack().back();
    EXPECT_FALSE(history.undo());
    EXPECT_TRUE(row("b").completed);  // undone first, then rolled back
    EXPECT_EQ(history.undoStack().back(), step);
    EXPECT_TRUE(history.redoStack().empty());

    insert(test::task("c"));
    complete("c");
    EXPECT_TRUE(history.undo());
    // The step for c was undone normally, but going down to 0 meets the group that still fails and
    // leaves it on the stack.
    EXPECT_FALSE(history.undoDownTo(0));
    EXPECT_EQ(history.undoStack().back(), step);
}

TEST_F(TaskUndoReplayTest, RedoOfStepsKeepsTheStepsRedoneBeforeAFailure)
{
    insert(test::task("a"));
    insert(test::task("b"));
    complete("a");
    complete("b");
    const std::vector<Action> steps = history.steps(0);
    ASSERT_TRUE(history.undoDownTo(0));
    db->write([&](Database& d) {
        d.execute("CREATE TRIGGER refuse BEFORE UPDATE ON task WHEN NEW.id = 'b' BEGIN SELECT RAISE(ABORT, 'no'); END");
    });
    // Each step is replayed on its own: a succeeds and stays done, then b fails. The result is
    // false although part of the work is kept, so the stacks are split to match the rows.
    EXPECT_FALSE(history.redo(steps));
    EXPECT_TRUE(row("a").completed);
    EXPECT_FALSE(row("b").completed);
    EXPECT_EQ(history.undoStack(), std::vector<Action>{steps[0]});
    EXPECT_EQ(history.redoStack(), std::vector<Action>{steps[1]});
}

}  // namespace
}  // namespace wendril
