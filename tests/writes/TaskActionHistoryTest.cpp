/*
 * Checks how the undo history turns task changes into steps, using a fixture with its own
 * database, fixed clock and history. A record outside a group is a step at once, while records
 * inside a group collect until the outermost group ends. Tests read undoStack() for the content
 * and depth() for the count, which also includes steps dropped at capacity. Later changes to
 * recorded steps, such as new ids, forgotten creations and attached suggestions, are covered too,
 * and so is UndoScope, which needs no database.
 */
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/TaskActionHistory.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace wendril {
namespace {

using test::utc;
using Action = TaskActionHistory::Action;
using Change = TaskActionHistory::Change;
using ProjectPlacement::Move;
using ProjectPlacement::Target;

QDateTime march(int day, int hour = 9) { return utc(2026, 3, day, hour, 0, 0); }

// The completion time is fixed, so calling it twice with one id gives equal tasks. Expected
// snapshots can therefore be built anew instead of being kept.
WendrilTask done(const QString& id) { return test::completed(test::task(id), march(10)); }

class TaskActionHistoryTest : public ::testing::Test {
protected:
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();
    FixedClock clock{march(10)};
    // Declared last because members are initialised in declaration order, and the history is built
    // from db and clock.
    TaskActionHistory history{*db, clock, [] { return Calendar(QTimeZone("Europe/Berlin")); }};

    // Records the completion in the history only; no task row is written to the database.
    void complete(const QString& id) { history.record(test::task(id), done(id)); }
};

TEST_F(TaskActionHistoryTest, RecordsASnapshotChangeAndSkipsPairsThatChangeNoSnapshotField)
{
    complete("a");
    ASSERT_EQ(history.undoStack().size(), 1u);
    EXPECT_EQ(history.undoStack()[0].changes,
        std::vector<Change>{Change::snapshots("a", TaskUndoSnapshot(test::task("a")), TaskUndoSnapshot(done("a")))});

    // Title and description are not part of the snapshot, so this pair looks unchanged to
    // record().
    WendrilTask renamed = test::task("a", "Other");
    renamed.description = "notes";
    history.record(test::task("a"), renamed);
    // The two tasks have different ids and so are not a before and after of one task. An empty
    // list is ignored as well.
    history.record(test::task("a"), done("b"));
    history.record({});
    EXPECT_EQ(history.depth(), 1);
}

TEST_F(TaskActionHistoryTest, CapacityDropsTheOldestAndKeepsDepthCounting)
{
    // Records ids "0" to "50", one step more than the 50 that are kept.
    for (int i = 0; i < 51; ++i)
        complete(QString::number(i));
    EXPECT_EQ(history.undoStack().size(), 50u);
    EXPECT_EQ(history.droppedCount(), 1);
    // Depth is the 50 stored steps plus the one dropped, so it keeps growing after the stack is
    // full. Task "0" was dropped, which leaves "1" in front.
    EXPECT_EQ(history.depth(), 51);
    EXPECT_EQ(history.undoStack().front().changes[0].taskId, "1");
}

TEST_F(TaskActionHistoryTest, ACapacityBelowOneKeepsOneStepAndAnyOtherIsKept)
{
    // Zero and negative capacities are raised to one. With capacity 2, the three records leave b
    // and c on the stack and one dropped; with capacity 1, only c stays and two are dropped.
    const struct {
        int given;
        int kept;
    } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        TaskActionHistory small(*db, clock, [] { return Calendar(QTimeZone::utc()); }, c.given);
        EXPECT_EQ(small.capacity(), c.kept);
        small.record(test::task("a"), done("a"));
        small.record(test::task("b"), done("b"));
        small.record(test::task("c"), done("c"));
        ASSERT_EQ(small.undoStack().size(), size_t(c.kept));
        EXPECT_EQ(small.droppedCount(), 3 - c.kept);
        EXPECT_EQ(small.undoStack().back().changes[0].taskId, "c");
    }
}

TEST_F(TaskActionHistoryTest, GroupedRecordsBecomeOneStepPushedWhenTheOutermostGroupEnds)
{
    complete("x");
    // The title edit on the same task is a step of its own and is not merged into the completion
    // before it.
    history.recordTitleEdit(test::task("x"), test::task("x", "New"));
    ASSERT_EQ(history.depth(), 2);

    // The inner group must not push when it ends. Its record joins the outer one, so the final
    // step holds a, b and c in the order recorded.
    const int value = history.grouped([&] {
        complete("a");
        history.grouped([&] { complete("b"); });
        complete("c");
        EXPECT_EQ(history.depth(), 2);
        return 7;
    });
    EXPECT_EQ(value, 7);
    ASSERT_EQ(history.depth(), 3);
    const auto& changes = history.undoStack().back().changes;
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].taskId, "a");
    EXPECT_EQ(changes[1].taskId, "b");
    EXPECT_EQ(changes[2].taskId, "c");
}

TEST_F(TaskActionHistoryTest, FailingGroupStillPushesWhatItRecorded)
{
    // The exception passes through grouped(), but the completion recorded before it is still
    // pushed and can be undone.
    EXPECT_THROW(history.grouped([&] {
        complete("a");
        throw std::runtime_error("write failed");
    }),
        std::runtime_error);
    EXPECT_EQ(history.depth(), 1);
    // The group is closed: the next record is a step of its own.
    complete("b");
    EXPECT_EQ(history.depth(), 2);
}

TEST_F(TaskActionHistoryTest, EmptyGroupPushesNothing)
{
    history.grouped([] {});
    EXPECT_EQ(history.depth(), 0);
}

TEST_F(TaskActionHistoryTest, ForgetCreationDropsTheTasksChanges)
{
    const WendrilTask draft = test::task("draft");
    // Both changes here belong to the draft. Forgetting it empties this step, and an empty step
    // has to leave the stack.
    history.grouped([&] {
        history.recordCreation(draft);
        WendrilTask planned = draft;
        planned.plannedAt = march(10);
        history.record(draft, planned);
    });
    // This step mixes the draft with another task, so only the draft's part goes and the step
    // stays. Depth then falls from two to one.
    history.grouped([&] {
        history.recordCreation(test::task("draft2"));
        complete("other");
    });
    history.forgetCreation("draft");
    history.forgetCreation("draft2");
    ASSERT_EQ(history.undoStack().size(), 1u);
    ASSERT_EQ(history.undoStack()[0].changes.size(), 1u);
    EXPECT_EQ(history.undoStack()[0].changes[0].taskId, "other");
    EXPECT_EQ(history.depth(), 1);
}

TEST_F(TaskActionHistoryTest, CreationChangeSeesTheTaskTrashedAtItsCreation)
{
    const WendrilTask created = test::task("n", "Note", march(3));
    const Change change = Change::creation(created);
    // No state exists before a creation, so the change uses a trashed one, dated with the task's
    // creation time rather than the current time.
    EXPECT_EQ(change.before->trashedAt, march(3));
    EXPECT_EQ(change.after, TaskUndoSnapshot(created));
    EXPECT_EQ(change.created, created);
}

TEST_F(TaskActionHistoryTest, TitleEditsAndProjectMovesRecordOnlyRealChanges)
{
    // None of these four calls is a change: an equal title, two different tasks, and two moves
    // whose start and target are the same.
    history.recordTitleEdit(test::task("a"), test::task("a"));
    history.recordTitleEdit(test::task("a"), test::task("b", "Other"));
    history.recordProjectMove(Move{"p", Target::noPillar(), Target::noPillar()});
    history.recordProjectMove(Move{"p", Target::pillar("f"), Target::pillar("f")});
    EXPECT_EQ(history.depth(), 0);

    history.recordTitleEdit(test::task("a"), test::task("a", "Renamed"));
    history.recordProjectMove(Move{"p", Target::pillar("f"), Target::noPillar()});
    ASSERT_EQ(history.depth(), 2);
    EXPECT_EQ(history.undoStack()[0].changes[0], Change::title("a", "Book the dentist", "Renamed"));
    EXPECT_EQ(history.undoStack()[1].projectMoves.size(), 1u);
}

TEST_F(TaskActionHistoryTest, SuggestionChangesJoinOnlyTheNewestStepOfTheirTask)
{
    const SuggestionUndoSnapshot pending;
    SuggestionUndoSnapshot accepted;
    accepted.status = SuggestionStatus::Accepted;

    // The history is still empty, so there is no step to join, and the refusal is reported by
    // returning false.
    EXPECT_FALSE(history.attachSuggestionChange("s", pending, accepted, "a"));
    complete("a");
    complete("b");
    // Task a has a step, but b's is newer. Joining an older step would make one undo reach back
    // past the latest action.
    EXPECT_FALSE(history.attachSuggestionChange("s", pending, accepted, "a"));
    EXPECT_TRUE(history.attachSuggestionChange("s", pending, accepted, "b"));
    EXPECT_EQ(history.undoStack().back().suggestionChanges.size(), 1u);

    history.grouped([&] {
        // Inside a group the open group counts as the newest step. b's pushed step is therefore
        // out of reach, and c can be joined only after it has been recorded.
        EXPECT_FALSE(history.attachSuggestionChange("s2", pending, accepted, "b"));
        complete("c");
        EXPECT_TRUE(history.attachSuggestionChange("s2", pending, accepted, "c"));
    });
    EXPECT_EQ(history.undoStack().back().suggestionChanges[0].suggestionId, "s2");
}

TEST_F(TaskActionHistoryTest, RemapTaskIdRewritesEveryStepAndTheOpenGroup)
{
    complete("old");
    complete("keep");
    history.remapTaskId("old", "old");
    EXPECT_EQ(history.undoStack()[0].changes[0].taskId, "old");

    history.grouped([&] {
        history.recordCreation(test::task("old"));
        // The group has not been pushed yet, so the new id must also reach the changes still being
        // collected.
        history.remapTaskId("old", "new");
    });
    EXPECT_EQ(history.undoStack()[0].changes[0].taskId, "new");
    EXPECT_EQ(history.undoStack()[1].changes[0].taskId, "keep");
    const Change& creation = history.undoStack()[2].changes[0];
    EXPECT_EQ(creation.taskId, "new");
    // Only the change's taskId is rewritten. The created task is kept as it was recorded, under
    // its old id.
    EXPECT_EQ(creation.created->id, "old");
}

TEST_F(TaskActionHistoryTest, RemapGoalIdRewritesSnapshotsButNotTheCreatedRow)
{
    WendrilTask created = test::task("a");
    created.goalId = "g-local";
    history.recordCreation(created);
    // Both snapshots take the new goal id, while the created row keeps the one it was recorded
    // with.
    history.remapGoalId("g-local", "g-server");
    const Change& change = history.undoStack()[0].changes[0];
    EXPECT_EQ(change.before->goalId, "g-server");
    EXPECT_EQ(change.after->goalId, "g-server");
    EXPECT_EQ(change.created->goalId, "g-local");
}

TEST_F(TaskActionHistoryTest, ObserverHearsOnlyRealChanges)
{
    int calls = 0;
    history.setOnChange([&] { ++calls; });
    // Neither call finds a task to alter, so the observer must stay silent.
    history.forgetCreation("nothing");
    history.remapTaskId("a", "b");
    EXPECT_EQ(calls, 0);
    complete("a");
    EXPECT_EQ(calls, 1);
}

TEST(UndoScope, CountsTheStepsTakenWithinIt)
{
    // The scope starts at depth 5, so canUndo() is true only once the depth exceeds that: 6 means
    // one step was taken within it.
    UndoScope scope(5);
    EXPECT_FALSE(scope.canUndo(5));
    EXPECT_TRUE(scope.canUndo(6));
    scope.didUndo();
    // An undo inside the scope is not enough: canRedo() stays false for 0 and is true for 3. After
    // the redo, undoneHere is back to 0.
    EXPECT_FALSE(scope.canRedo(0));
    EXPECT_TRUE(scope.canRedo(3));
    scope.didRedo(0);
    EXPECT_EQ(scope.undoneHere, 0);
}

}  // namespace
}  // namespace wendril
