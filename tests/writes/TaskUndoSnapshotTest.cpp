/*
 * Checks that undoing or redoing a task edit writes only what that edit changed and leaves later
 * changes to the row alone. The table-driven test builds a before side, an after side and a
 * current row from one shared planned task, applies the before snapshot to the row with the after
 * snapshot as the other side, and compares whole rows. The single tests cover a snapshot applied
 * without another side, notes, equal sides, plan comparison and suggestions.
 */
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/TaskUndoSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace wendril {
namespace {

using test::utc;

QDateTime march(int day, int hour = 9) { return utc(2026, 3, day, hour, 0, 0); }

// An open task planned into today's Other, filed under a project, with a due
// date and a goal.
WendrilTask base()
{
    WendrilTask t = test::inProject(test::task("t"), "p1");
    t.plannedAt = march(10);
    t.pinnedType = 1;
    t.sortIndexPinned = 2.0;
    t.pinnedAt = march(10, 8);
    t.dueAt = march(20);
    t.goalId = "g1";
    return t;
}

using Edit = std::function<void(WendrilTask&)>;

// The edits run in the order before, after, since, expected. The first two each start from a fresh
// base(), since starts from the after side and expected from the row that since left, so expected
// lists just the fields undo has to touch.
struct AppliedCase {
    std::string name;
    Edit before;   // the action's before side, from `base()`
    Edit after;    // the action's after side, from `base()`
    Edit since;    // what happened to the row after the action, from the after side
    Edit expected; // the undone row, from the row as it stands
};

class TaskUndoSnapshotApplied : public ::testing::TestWithParam<AppliedCase> {};

TEST_P(TaskUndoSnapshotApplied, UndoWritesOnlyWhatTheActionChanged)
{
    const AppliedCase& c = GetParam();
    WendrilTask before = base();
    c.before(before);
    WendrilTask after = base();
    c.after(after);
    WendrilTask row = after;
    c.since(row);

    // Starting from a copy of the row makes the comparison strict: a field that undo touches
    // beyond the expected edit fails the test.
    WendrilTask expected = row;
    c.expected(expected);
    EXPECT_EQ(TaskUndoSnapshot(before).appliedTo(row, TaskUndoSnapshot(after)), expected);
}

const Edit none = [](WendrilTask&) {};

// The four plan fields go back as a group. In the reorder case the action changed only
// sortIndexPinned, 2.0 to 5.0, yet undo also returns section 1 and the 08:00 pin time over the
// later Evening move. When both sides have the same plan, as in the due date case, the row's later
// section 0 stays.
INSTANTIATE_TEST_SUITE_P(Cases, TaskUndoSnapshotApplied,
    ::testing::Values(
        AppliedCase{"CompletionUndoneKeepsALaterMove", none,
            [](WendrilTask& t) { t = test::completed(t, march(10, 12)); },
            [](WendrilTask& t) { t.parentableId = "p2"; },
            [](WendrilTask& t) {
                // parentableId is p1 in both snapshots, so the later move to p2 stays and just the
                // completion is taken back.
                t.completed = false;
                t.completedAt.reset();
            }},
        AppliedCase{"ReorderRestoresTheWholePlan", none, [](WendrilTask& t) { t.sortIndexPinned = 5.0; },
            [](WendrilTask& t) {
                t.pinnedType = 2;  // the user moved it to the Evening since
                t.pinnedAt = march(10, 18);
            },
            [](WendrilTask& t) {
                t.pinnedType = 1;
                t.sortIndexPinned = 2.0;
                t.pinnedAt = march(10, 8);
                t.plannedAt = march(10);
            }},
        AppliedCase{"SamePlanLeavesTheCurrentPlan", none, [](WendrilTask& t) { t.dueAt.reset(); },
            [](WendrilTask& t) { t.pinnedType = 0; },
            [](WendrilTask& t) { t.dueAt = march(20); }},
        AppliedCase{"NoteConversionUndoneRestoresState",
            [](WendrilTask& t) {
                t.someday = true;
                t.somedayAt = march(2);
            },
            [](WendrilTask& t) { t = t.togglingNote(); }, none,
            [](WendrilTask& t) {
                // Becoming a note empties Someday and the plan as well as setting the type, so
                // undo has to bring these back together.
                t.taskType.reset();
                t.someday = true;
                t.somedayAt = march(2);
                t.plannedAt = march(10);
                t.pinnedType = 1;
                t.sortIndexPinned = 2.0;
                t.pinnedAt = march(10, 8);
            }},
        AppliedCase{"GoalChangeUndoneMarksTheGoal", none, [](WendrilTask& t) { t.goalId = "g2"; }, none,
            [](WendrilTask& t) {
                t.goalId = "g1";
                // Putting g1 back over g2 is a new change to the link, so undo raises its mark. In
                // the next case the row already holds g1, so the mark stays as it was.
                t.goalIdDirty = true;
            }},
        AppliedCase{"GoalAlreadyBackLeavesTheMark", none, [](WendrilTask& t) { t.goalId = "g2"; },
            [](WendrilTask& t) { t.goalId = "g1"; }, none},
        AppliedCase{"BookkeepingUntouched", none, [](WendrilTask& t) { t.trashedAt = march(11); },
            [](WendrilTask& t) {
                // Undo does not write the title, the update time or the sync marks, so taking back
                // the trash leaves these as the row has them.
                t.isDirty = true;
                t.dirtyFields = TaskSyncFields::trash;
                t.title = "Renamed";
                t.updatedAt = march(12);
            },
            [](WendrilTask& t) { t.trashedAt.reset(); }}),
    test::RowName());

TEST(TaskUndoSnapshot, WithoutOtherSideWritesEveryField)
{
    WendrilTask source = test::completed(base(), march(10, 12));
    source.someday = true;
    source.somedayAt = march(3);
    source.trashedAt = march(4);
    WendrilTask target = test::task("t", "Other title");
    target.goalIdDirty = false;

    const WendrilTask result = TaskUndoSnapshot(source).appliedTo(target);
    EXPECT_EQ(TaskUndoSnapshot(result), TaskUndoSnapshot(source));
    EXPECT_EQ(result.title, "Other title");
    EXPECT_TRUE(result.goalIdDirty);
}

TEST(TaskUndoSnapshot, NoteSnapshotOverATaskClearsItsStateAndPlan)
{
    WendrilTask note = test::task("t");
    note.taskType = 0;
    const WendrilTask target = test::completed(base(), march(10, 12));

    const WendrilTask result = TaskUndoSnapshot(note).appliedTo(target);
    EXPECT_EQ(result.taskType, 0);
    EXPECT_FALSE(result.completed);
    EXPECT_FALSE(result.plannedAt);
    EXPECT_FALSE(result.pinnedType);
}

TEST(TaskUndoSnapshot, SameSnapshotOnBothSidesChangesNothing)
{
    WendrilTask row = base();
    // The row's goal differs from the snapshot's g1. With equal sides the action changed nothing,
    // so g1 must not be written over it.
    row.goalId = "elsewhere";
    const TaskUndoSnapshot snapshot(base());
    EXPECT_EQ(snapshot.appliedTo(row, snapshot), row);
}

TEST(TaskUndoSnapshot, RedoOfANoteConversionClearsWhateverTheRowHolds)
{
    const WendrilTask before = base();
    const WendrilTask after = before.togglingNote();
    // completed is false in both snapshots, so comparing the sides alone would keep the row's new
    // completion. Going to a note has to clear it regardless.
    WendrilTask row = before;
    row.completed = true;  // completed again after the undo
    row.completedAt = march(11);

    const WendrilTask redone = TaskUndoSnapshot(after).appliedTo(row, TaskUndoSnapshot(before));
    EXPECT_EQ(redone.taskType, 0);
    EXPECT_FALSE(redone.completed);
    EXPECT_FALSE(redone.completedAt);
    EXPECT_FALSE(redone.pinnedType);
}

TEST(TaskUndoSnapshot, HasSamePlanLooksAtTheFourPlanFieldsOnly)
{
    const TaskUndoSnapshot plan(base());
    TaskUndoSnapshot other = plan;
    other.completed = true;
    other.dueAt.reset();
    EXPECT_TRUE(plan.hasSamePlan(other));
    // Each entry alters one plan field alone, so a comparison that skipped any of the four would
    // be caught.
    for (auto change : std::vector<std::function<void(TaskUndoSnapshot&)>>{
             [](TaskUndoSnapshot& s) { s.plannedAt = march(11); }, [](TaskUndoSnapshot& s) { s.pinnedType.reset(); },
             [](TaskUndoSnapshot& s) { s.sortIndexPinned = 3.0; }, [](TaskUndoSnapshot& s) { s.pinnedAt.reset(); }}) {
        TaskUndoSnapshot moved = plan;
        change(moved);
        EXPECT_FALSE(plan.hasSamePlan(moved));
    }
}

TEST(SuggestionUndoSnapshot, AppliedPutsBackAllThreeFields)
{
    TaskSuggestion suggestion;
    suggestion.id = "s";
    suggestion.title = "Call the bank";
    suggestion.createdAt = march(1);
    const SuggestionUndoSnapshot pending(suggestion);

    TaskSuggestion declined = suggestion;
    declined.status = SuggestionStatus::Declined;
    declined.resolvedAt = march(2);
    declined.acceptedTaskId = "t";

    EXPECT_EQ(pending.appliedTo(declined), suggestion);
    EXPECT_EQ(SuggestionUndoSnapshot(declined).appliedTo(suggestion), declined);
}

}  // namespace
}  // namespace wendril
