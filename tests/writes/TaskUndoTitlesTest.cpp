/*
 * Checks which title an undoable action gets from the difference between its before and after
 * sides, or that it gets none. One table covers edits of a single task and another covers whole
 * actions; both call Action::name with an active day and a calendar, because planning into that
 * day reads differently from planning into another. The last test asks the history for the names
 * on its undo and redo stacks, before and after a creation is recorded and its task id remapped.
 */
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/TaskActionHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace wendril {
namespace {

using test::utc;
using Action = TaskActionHistory::Action;
using Change = TaskActionHistory::Change;

const Calendar berlin(QTimeZone("Europe/Berlin"));
// 10 March in Berlin; 23:30 UTC on the 9th is already the 10th there.
const QDateTime activeDay = utc(2026, 3, 10, 12, 0, 0);
QDateTime march(int day, int hour = 9) { return utc(2026, 3, day, hour, 0, 0); }

using Edit = std::function<void(TaskUndoSnapshot&)>;
const Edit none = [](TaskUndoSnapshot&) {};

// Sections in the cases are 0 for Big 3, 1 for Other and 2 for Evening. Without a section the
// position and pin time stay empty while the day may still be set, which gives a dated task
// outside the sections. The pin time is constant, so two plans with equal arguments do not differ.
Edit plan(std::optional<qint64> section, std::optional<QDateTime> day, double position = 1.0)
{
    return [=](TaskUndoSnapshot& s) {
        s.pinnedType = section;
        s.plannedAt = day;
        s.sortIndexPinned = section ? std::optional<double>(position) : std::nullopt;
        s.pinnedAt = section ? std::optional<QDateTime>(march(1)) : std::nullopt;
    };
}
// Applies a and then b, so b wins where both set the same field. The lambda captures copies
// because it outlives the parameters.
Edit both(Edit a, Edit b)
{
    return [=](TaskUndoSnapshot& s) {
        a(s);
        b(s);
    };
}

struct TitleCase {
    std::string name;
    Edit from;
    Edit to;
    std::optional<QString> expected;
};

class UndoTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(UndoTitle, NamesTheChangeOfOneTask)
{
    const TitleCase& c = GetParam();
    // Both sides start from the same plain task, so an edit in from does not carry over to to. A
    // state that should stay has to be set on both sides, as ClearDeadlineStayingInSomeday does.
    TaskUndoSnapshot from(test::task("t"));
    c.from(from);
    TaskUndoSnapshot to(test::task("t"));
    c.to(to);
    // The two empty lists are the suggestion changes and the project moves.
    const Action action{{Change::snapshots("t", from, to)}, {}, {}};
    EXPECT_EQ(action.name(activeDay, berlin), c.expected);
}

// The time is set along with the flag so that a case can drop the time alone. With the state
// unchanged on both sides, that difference gets no title.
const Edit completed = [](TaskUndoSnapshot& s) {
    s.completed = true;
    s.completedAt = march(9);
};
const Edit canceled = [](TaskUndoSnapshot& s) {
    s.canceled = true;
    s.canceledAt = march(9);
};
const Edit trashed = [](TaskUndoSnapshot& s) { s.trashedAt = march(9); };
const Edit note = [](TaskUndoSnapshot& s) { s.taskType = 0; };
const Edit someday = [](TaskUndoSnapshot& s) {
    s.someday = true;
    s.somedayAt = march(2);
};

// When several fields change, one title wins: completed and trashed together read as the trash.
// Days are compared in the calendar's zone, so 23:30 UTC on 9 March, which is 00:30 on the 10th in
// Berlin, still reads "Add to Today", while the 12th reads "Add to Plan". Entering Big 3 is named
// after the section whatever the day. Within one day, a new section names the move and a new
// position alone is a reorder.
INSTANTIATE_TEST_SUITE_P(Cases, UndoTitle,
    ::testing::Values(TitleCase{"CompletedAndTrashedIsTrash", none, both(completed, trashed), "Move to Trash"},
        TitleCase{"TrashTimeOnlyIsNothing", trashed, [](TaskUndoSnapshot& s) { s.trashedAt = march(8); }, std::nullopt},
        TitleCase{"Restore", trashed, none, "Restore"},
        TitleCase{"ConvertToNote", none, note, "Convert to Note"},
        TitleCase{"ConvertToTask", note, none, "Convert to Task"},
        TitleCase{"CanceledThenCompletedIsComplete", canceled, completed, "Complete"},
        TitleCase{"LetGo", none, canceled, "Let Go"},
        TitleCase{"Uncomplete", completed, none, "Uncomplete"},
        TitleCase{"BringBack", canceled, none, "Bring Back"},
        TitleCase{"Archive", none, [](TaskUndoSnapshot& s) { s.archived = true; }, "Archive"},
        TitleCase{"Unarchive", [](TaskUndoSnapshot& s) { s.archived = true; }, none, "Unarchive"},
        TitleCase{"MoveToProject", none,
            [](TaskUndoSnapshot& s) {
                s.parentableId = "p";
                s.parentableType = "Project";
            },
            "Move"},
        TitleCase{"OtherToEveningSameDay", plan(1, march(10)), plan(2, march(10, 15)), "Move to Evening"},
        TitleCase{"EveningToOtherSameDay", plan(2, march(10)), plan(1, march(10)), "Move to Other"},
        TitleCase{"ReorderInBig3", plan(0, march(10)), plan(0, march(10), 3.0), "Reorder"},
        TitleCase{"InboxToOtherToday", none, plan(1, march(10)), "Add to Today"},
        TitleCase{"InboxToOtherTodayAcrossMidnight", none, plan(1, utc(2026, 3, 9, 23, 30, 0)), "Add to Today"},
        TitleCase{"InboxToOtherAnotherDay", none, plan(1, march(12)), "Add to Plan"},
        TitleCase{"InboxToBig3", none, plan(0, march(12)), "Add to Big 3"},
        TitleCase{"OtherToOtherNextDay", plan(1, march(9)), plan(1, march(10)), "Add to Today"},
        TitleCase{"OutOfSectionSameDay", plan(1, march(10)), plan(std::nullopt, march(10)), "Remove from Plan"},
        TitleCase{"DateCleared", plan(std::nullopt, march(12)), none, "Clear Date"},
        TitleCase{"GivenADay", none, plan(std::nullopt, march(12)), "Schedule"},
        TitleCase{"SomedayToToday", someday, plan(1, march(10)), "Add to Today"},
        TitleCase{"OutOfSomeday", someday, none, "Remove from Someday"},
        TitleCase{"IntoSomeday", none, someday, "Move to Someday"},
        TitleCase{"SomedayTimeOnly", someday, [](TaskUndoSnapshot& s) { s.someday = true; }, std::nullopt},
        TitleCase{"CompletionTimeOnly", completed, [](TaskUndoSnapshot& s) { s.completed = true; }, std::nullopt},
        TitleCase{"SetDeadline", none, [](TaskUndoSnapshot& s) { s.dueAt = march(20); }, "Set Deadline"},
        TitleCase{"ClearDeadlineStayingInSomeday", both(someday, [](TaskUndoSnapshot& s) { s.dueAt = march(20); }),
            someday, "Clear Deadline"},
        TitleCase{"ChangeGoal", none, [](TaskUndoSnapshot& s) { s.goalId = "g"; }, "Change Goal"}),
    test::RowName());

Change snapshotChange(const QString& id, const Edit& to)
{
    TaskUndoSnapshot after(test::task(id));
    to(after);
    return Change::snapshots(id, TaskUndoSnapshot(test::task(id)), after);
}

TEST(UndoTitle, WholeActions)
{
    const Change completeA = snapshotChange("a", completed);
    const Change completeB = snapshotChange("b", completed);
    const Change eveningB = snapshotChange("b", plan(2, march(10)));
    const Change renameA = Change::title("a", "Old", "New");
    const Change renameB = Change::title("b", "Old", "New");
    WendrilTask createdNote = test::task("n");
    createdNote.taskType = 0;
    const ProjectPlacement::Move move{"p", ProjectPlacement::Target::pillar("f"), ProjectPlacement::Target::noPillar()};

    struct Row {
        const char* name;
        Action action;
        std::optional<QString> expected;
    };
    // Changes to several tasks need a common title: two completions read "Complete", a completion
    // and an Evening move have none. A rename gives way to another change of the same task, but
    // not to one of a different task. A creation outranks the completion beside it. When a task
    // appears twice, the first before side is compared with the last after side, so a, completed
    // and then plain again, counts as unchanged.
    const Row rows[] = {
        {"several completions", {{completeA, completeB}, {}, {}}, "Complete"},
        {"two different things", {{completeA, eveningB}, {}, {}}, std::nullopt},
        {"rename alone", {{renameA}, {}, {}}, "Rename"},
        {"rename of a completed task", {{renameA, completeA}, {}, {}}, "Complete"},
        {"rename and a completion of another", {{renameB, completeA}, {}, {}}, std::nullopt},
        {"creation wins", {{completeA, Change::creation(test::task("c"))}, {}, {}}, "New Task"},
        {"new note", {{Change::creation(createdNote)}, {}, {}}, "New Note"},
        {"project move", {{}, {}, {move}}, "Move Project"},
        {"suggestions alone", {{}, {{"s", {}, {}}}, {}}, std::nullopt},
        {"first before to last after", {{completeA, snapshotChange("a", none)}, {}, {}}, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.action.name(activeDay, berlin), row.expected) << row.name;
}

TEST(UndoTitle, StacksNameTheirNewestStepAndACreationKeepsItsNameAfterARekey)
{
    auto db = test::migratedMemoryDatabase();
    FixedClock clock(march(10));
    TaskActionHistory history(*db, clock, [] { return berlin; });
    EXPECT_EQ(history.undoName(activeDay, berlin), std::nullopt);
    EXPECT_EQ(history.redoName(activeDay, berlin), std::nullopt);

    history.recordCreation(test::task("local"));
    // The title must not depend on the id the creation was recorded under.
    history.remapTaskId("local", "server");
    EXPECT_EQ(history.undoName(activeDay, berlin), "New Task");
}

}  // namespace
}  // namespace wendril
