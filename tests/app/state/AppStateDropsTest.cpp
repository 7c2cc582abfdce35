/*
 * Drops tasks and goals on the places that take them and checks the stored result, the toast and
 * the sound. The two sounds are replaced by counters: a drop of several tasks plays completion
 * once, a drop of one task plays the lighter alignment. A drop returns whether it took the
 * payload, which can be true although nothing moved. Most plans are made on days well ahead of
 * today, where no section is filled yet, and steps in one test often build on what earlier ones
 * placed.
 */
#include "state/AppState.h"

#include "app/state/AppStateFixture.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "sql/Database.h"
#include "state/Drops.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "sync/ShareRules.h"
#include "sync/TaskSharing.h"
#include "viewlogic/FocusGoals.h"
#include "writes/DayPlanWrites.h"
#include "writes/TaskMoves.h"

namespace wendril::test {
namespace {

class AppStateDrops : public AppStateFixture {
protected:
    void SetUp() override
    {
        // The base class has to run first, because it provides the state whose hooks are replaced
        // here.
        AppStateFixture::SetUp();
        state->taskActions().playCompletion = [this] { ++completions; };
        state->taskActions().playAlignment = [this] { ++alignments; };
        insertTasks({"a", "b", "c", "d", "e", "f"});
        // The pillar that the move tests use as their target.
        insert(pillar(QStringLiteral("p1"), QStringLiteral("Work")));
    }
    // A day with an empty plan (the sample data plans today).
    QDateTime day(int offset = 10) const { return *calendar.startOfDayAfter(state->todayVM().todayAnchor(), offset); }
    int completions = 0;
    int alignments = 0;
};

TEST_F(AppStateDrops, DropsTellWhatTheyDid)
{
    // The drop is kept as a function so that it runs in the loop, in table order, and not while
    // the table is built.
    struct Case {
        const char* name;
        std::function<bool()> drop;
        QString toast;
    };
    // The order of the rows matters. "a" and "b" take two of the three Big 3 places on day(), so
    // of "c" and "d" one fits and one goes to Other. The evening, Other and plain day rows use
    // days of their own to stay out of that count. The last row can take "e" and "f" out only
    // because earlier rows planned them.
    const std::vector<Case> cases = {
        {"two into Big 3", [&] { return state->drops().dropTasks({"a", "b"}, DayPageSection::big3, day()); },
            "Moved 2 tasks to Big 3"},
        {"two more than Big 3 holds", [&] { return state->drops().dropTasks({"c", "d"}, DayPageSection::big3, day()); },
            "Big 3 is full — 1 went to Other"},
        {"two into the evening", [&] { return state->drops().dropTasks({"e", "f"}, DayPageSection::evening, day(11)); },
            "Moved 2 tasks to evening"},
        {"two into Other", [&] { return state->drops().dropTasks({"e", "f"}, DayPageSection::other, day(12)); },
            "Moved 2 tasks to Other"},
        {"two onto a day", [&] { return state->drops().dropTasks(QStringList{"a", "b"}, day(13)); }, "Scheduled 2 tasks"},
        {"two on Today in the sidebar", [&] { return state->drops().dropTasksOnToday({"a", "b"}); },
            "Added 2 tasks to today"},
        {"two on a pillar", [&] { return state->drops().dropTasks({"c", "d"}, TaskWrites::MoveTarget::pillar("p1")); },
            "Moved 2 tasks"},
        {"two out of the plan",
            [&] {
                return state->drops().dropTasksToUnplace(
                    {"e", "f"}, [&](const QString& id) { return state->taskStore().unplace(id); });
            },
            "Took 2 tasks out of the plan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selected anew for each row, because a drop clears the selection, even when it carried
        // other tasks than the selected ones.
        selectRows({"a", "b"});
        EXPECT_TRUE(c.drop());
        // The newest toast comes first; value(0) gives an empty string instead of failing hard
        // when there is none.
        EXPECT_EQ(toasts().value(0), c.toast);
        EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
    }
    // One sound for each drop, not for each task: eight rows with two tasks each make eight
    // completions.
    EXPECT_EQ(completions, int(cases.size()));
    EXPECT_EQ(alignments, 0);

    // Dropped again where they already are: the feedback, and nothing said.
    ASSERT_TRUE(state->drops().dropTasks({"c", "d"}, DayPageSection::evening, day(31)));
    // These two first drops do move the tasks; the toasts and sounds are noted only after them, so
    // that the repeats are judged alone.
    ASSERT_TRUE(state->drops().dropTasks(QStringList{"e", "f"}, day(30)));
    const QStringList said = toasts();
    const int played = completions;
    EXPECT_TRUE(state->drops().dropTasks({"c", "d"}, DayPageSection::evening, day(31)));
    EXPECT_TRUE(state->drops().dropTasks(QStringList{"e", "f"}, day(30)));
    EXPECT_EQ(toasts(), said);
    // Both repeats are taken and played, which makes two more sounds, while the list of toasts
    // stays as it was.
    EXPECT_EQ(completions, played + 2);
}

TEST_F(AppStateDrops, OneTaskDropsGiveLightFeedbackAndSayOnlyWhatWentWrong)
{
    insert(completed(task(QStringLiteral("done")), clock.now()));
    // The drop is taken even though the task may not move; the toast is what tells the user why.
    EXPECT_TRUE(state->drops().dropTasks({QStringLiteral("done")}, DayPageSection::big3, day()));
    EXPECT_EQ(toasts(), QStringList{"Completed tasks can't be rescheduled. Uncomplete first."});
    EXPECT_TRUE(state->drops().dropTasks(QStringList{QStringLiteral("a")}, day()));
    // Exactly one tap after two drops, so the completed task above played none.
    EXPECT_EQ(alignments, 1);
    EXPECT_EQ(toasts().size(), 1);

    // A payload naming no task is refused.
    EXPECT_FALSE(state->drops().dropTasks(QStringList{QStringLiteral("nothing")}, day()));
    // An empty payload is refused just like one with an unknown id.
    EXPECT_FALSE(state->drops().dropTasksOnToday({}));
    // Already in the Inbox: nothing moved, nothing refused, taken.
    EXPECT_TRUE(state->drops().dropTasks({QStringLiteral("b")}, TaskWrites::MoveTarget::inbox()));

    // One task into a full Big 3 goes to Other and says so, with the tap.
    insertTasks({"g", "h", "i", "j"});
    // Fills all three places through the store; the drop below overflows only if each of them
    // really landed in Big 3.
    for (const char* id : {"g", "h", "i"})
        ASSERT_EQ(state->taskStore().place(QString::fromLatin1(id), DayPageSection::big3, day(20)),
            stores::TaskStore::PlaceResult::Big3);
    // Counted from here, so that sounds played by the drops above do not matter.
    const int tapsBefore = alignments;
    EXPECT_TRUE(state->drops().dropTasks({QStringLiteral("j")}, DayPageSection::big3, day(20)));
    EXPECT_EQ(toasts().value(0), QStringLiteral("Big 3 is full — moved to Other"));
    // Reads the section back from the stored task, so the toast is not taken at its word.
    EXPECT_EQ(DayPlanWrites::placement(*stored(QStringLiteral("j")), day(20), calendar), DayPageSection::other);
    EXPECT_EQ(alignments, tapsBefore + 1);

    // One task on Today in the sidebar: planned today, a light tap, no toast.
    const qsizetype toastsBefore = toasts().size();
    EXPECT_TRUE(state->drops().dropTasksOnToday({QStringLiteral("e")}));
    EXPECT_TRUE(stored(QStringLiteral("e"))->plannedAt);
    // One tap for "j" and one for "e" since the count was taken.
    EXPECT_EQ(alignments, tapsBefore + 2);
    EXPECT_EQ(toasts().size(), toastsBefore);

    // One task taken out of the plan: a light tap, no toast.
    ASSERT_TRUE(state->drops().dropTasks({QStringLiteral("c")}, DayPageSection::other, day()));
    // Noted after "c" has been placed, because that drop gives feedback of its own.
    const int taps = alignments;
    const qsizetype shown = toasts().size();
    EXPECT_TRUE(state->drops().dropTasksToUnplace(
        {QStringLiteral("c")}, [&](const QString& id) { return state->taskStore().unplace(id); }));
    // Leaving the plan clears the task's pinned section.
    EXPECT_FALSE(stored("c")->pinnedType) << "out of the plan";
    EXPECT_EQ(alignments, taps + 1);
    EXPECT_EQ(toasts().size(), shown) << toasts().join(" | ").toStdString();
}

// The batch panel's Move picker: the count moved, or that they were there
// already; the selection closes either way.
TEST_F(AppStateDrops, TheBatchMoveSaysWhatMovedOrThatTheyWereThereAlready)
{
    state->selection().setVisibleTaskIds({"a", "b", "c"});
    selectRows({"a", "b"});
    state->drops().batchMove({QStringLiteral("a"), QStringLiteral("b")}, TaskWrites::MoveTarget::pillar("p1"));
    EXPECT_EQ(toasts().value(0), QStringLiteral("Moved 2 tasks"));
    EXPECT_EQ(stored(QStringLiteral("a"))->parentableId, QStringLiteral("p1"));
    EXPECT_EQ(stored(QStringLiteral("b"))->parentableId, QStringLiteral("p1"));
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
    // One sound for the whole batch of two.
    EXPECT_EQ(completions, 1);

    // The first move closed the selection, so it has to be made again to see it close once more.
    // Both tasks are under "p1" by now, so nothing is left to move.
    selectRows({"a", "b"});
    state->drops().batchMove({QStringLiteral("a"), QStringLiteral("b")}, TaskWrites::MoveTarget::pillar("p1"));
    EXPECT_EQ(toasts().value(0), QStringLiteral("Already there"));
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
}

TEST_F(AppStateDrops, ADragCarriesTheSelectionOnlyFromOneOfItsRows)
{
    state->selection().setVisibleTaskIds({"a", "b", "c", "d"});
    selectRows({"c", "a", "b"});
    // The rows were selected as c, a, b, but the payload lists them as a, b, c, one id to a line.
    EXPECT_EQ(state->drops().dragPayload(QStringLiteral("b")), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(state->drops().dragLabel(QStringLiteral("b"), QStringLiteral("Bee")), QStringLiteral("3 tasks"));
    // "d" is not part of the selection, so dragging it takes only itself, and its label is its own
    // title instead of a count.
    EXPECT_EQ(state->drops().dragPayload(QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(state->drops().dragLabel(QStringLiteral("d"), QStringLiteral("Dee")), QStringLiteral("Dee"));
}

TEST_F(AppStateDrops, ACompletedGoalIsReopenedByItsToast)
{
    Goal goal;
    goal.id = QStringLiteral("g1");
    // The spaces and the line break around the text are there to show that the toast trims them.
    goal.description = QStringLiteral("  Run a marathon\n");
    goal.isFocus = true;
    goal.createdAt = clock.now();
    insert(goal);
    state->drops().completeGoal(goal);
    EXPECT_EQ(toasts(), QStringList{"Done: Run a marathon"});
    // Reads the goal from the database at each call, because the local goal is only the copy it
    // was inserted from.
    auto storedGoal = [&] {
        return *state->db().dbWriter().read(
            [](Database& db) { return wendril::Records::fetchByKey<Goal>(db, QStringLiteral("g1")); });
    };
    EXPECT_EQ(storedGoal().status, GoalStatus::Done);

    // Done already: nothing changes, no second toast.
    state->drops().completeGoal(goal);
    EXPECT_EQ(toasts().size(), 1);

    // The toast's action puts the goal back to open, and it is still a focus goal afterwards.
    pressNewestToastAction();
    EXPECT_EQ(storedGoal().status, GoalStatus::Open);
    EXPECT_TRUE(storedGoal().isFocus);
}

TEST_F(AppStateDrops, AnArmedGoalLinksTheFirstTaskPlacedOnItsDay)
{
    Goal goal;
    goal.id = QStringLiteral("g1");
    goal.description = QStringLiteral("Ship the book");
    goal.isFocus = true;
    goal.createdAt = clock.now();
    insert(goal);
    // The arm names a goal and one day as a day string, so only a task placed on that day can use
    // it up.
    state->drops().setFocusGoalArm(FocusGoalArm{QStringLiteral("g1"), DayNavigation::dayString(day(), calendar)});
    // This is the day after the armed one, so the goal stays armed and "a" gets no link.
    state->taskStore().place(QStringLiteral("a"), DayPageSection::big3, day(11));
    EXPECT_TRUE(state->drops().focusGoalArm());
    // The day matches: "b" is linked to the goal and the arm is cleared, so a later task would not
    // be linked as well.
    state->taskStore().place(QStringLiteral("b"), DayPageSection::big3, day());
    EXPECT_EQ(state->drops().focusGoalArm(), std::nullopt);
    EXPECT_EQ(stored(QStringLiteral("b"))->goalId, QStringLiteral("g1"));
    EXPECT_EQ(stored(QStringLiteral("a"))->goalId, std::nullopt);
}

TEST_F(AppStateDrops, TheAccountsFirstShareOpensTheIntroductionInTheDetailPanel)
{
    // Sharing is made available but the introduction is not marked as seen, which is what sends
    // the first share there.
    state->db().dbWriter().write([&](Database& db) {
        BackendCapabilities::record(BackendCapability::TaskSharing, true, db, clock.now());
    });
    const std::optional<WendrilTask> task = state->taskStore().reads().fetchTask(QStringLiteral("c"));
    ASSERT_TRUE(task);
    // Starts in another mode, so that the change to "detail" can be seen.
    state->sidebar().setPanelModeRaw(QStringLiteral("assistant"));
    // The share selects the task and switches the panel, since the introduction is shown in the
    // task's detail.
    state->drops().performShare(ShareMenu::Entry::ShareLink, *task);
    EXPECT_EQ(state->sharing().introTaskId(), QStringLiteral("c"));
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("c"));
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("detail"));

    // Copying a link the task does not have changes nothing on screen.
    state->selection().clearSelection();
    state->drops().performShare(ShareMenu::Entry::CopyLink, *task);
    // The selection was cleared just before, so it would show here if copying had selected the
    // task.
    EXPECT_EQ(state->selection().selectedTaskId(), std::nullopt);
}

}  // namespace
}  // namespace wendril::test
