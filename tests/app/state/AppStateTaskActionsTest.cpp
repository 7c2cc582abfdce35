/*
 * Runs task actions on an app state, then reads the outcome back from the database, the selection,
 * the side panel, the undo history and the toasts. An action takes task ids, writes the change,
 * reports it in a toast and may play a completion feedback, which is counted here. The action
 * button of a toast takes one of two routes: it steps the history back while its own change is the
 * newest step, and otherwise brings the tasks back one by one. The toast list is newest first, so
 * index 0 is the message just shown.
 */
#include "state/AppState.h"

#include "app/state/AppStateFixture.h"
#include "database/DatabaseManager.h"
#include "database/FollowUpQueries.h"
#include "days/DayNavigation.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "sql/Database.h"
#include "state/NewTaskPlace.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"
#include "stores/FollowUpStore.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/ToastManager.h"
#include "viewlogic/WaitingList.h"
#include "writes/DayPlanWrites.h"
#include "writes/TaskActionHistory.h"

namespace wendril::test {
namespace {

// Puts a counter in place of the completion feedback, so that a test can tell how often it was
// played, not just whether.
class AppStateTaskActions : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        // Goes through state, so the base set-up has to come first. Counting per call shows that a
        // batch of two tasks plays the feedback once.
        state->taskActions().playCompletion = [this] { ++completions; };
    }
    // Start of the day that lies offset days from today's anchor: 0 is today, 1 tomorrow, -1
    // yesterday. The optional is dereferenced directly, so the calendar must have an answer for
    // the offset.
    QDateTime day(int offset) const { return *calendar.startOfDayAfter(state->todayVM().todayAnchor(), offset); }
    QSet<QString> set(const QStringList& ids) const { return QSet<QString>(ids.begin(), ids.end()); }
    int completions = 0;
};

// The place follows from the open page and the viewed day together. On Today, offset 1 gives
// tomorrow and no viewed day gives today, but offset -1 gives the inbox, since a new task is not
// planned into the past. The logbook cannot hold a new task either and falls back to the inbox as
// well.
TEST_F(AppStateTaskActions, ANewTaskGoesWhereTheUserIsLooking)
{
    struct Case {
        const char* name;
        SidebarSelection page;
        // Days from today; nullopt means that no other day is being viewed.
        std::optional<int> viewedOffset;
        NewTaskPlace place;
    };
    const std::vector<Case> cases = {
        {"a pillar", SidebarSelection::folder(QStringLiteral("p")), std::nullopt,
            NewTaskPlace::folder(QStringLiteral("p"))},
        {"a project", SidebarSelection::project(QStringLiteral("q")), std::nullopt,
            NewTaskPlace::project(QStringLiteral("q"))},
        {"today", SidebarPage::Today, std::nullopt, NewTaskPlace::onDay(day(0))},
        {"today showing tomorrow", SidebarPage::Today, 1, NewTaskPlace::onDay(day(1))},
        {"today showing a past day", SidebarPage::Today, -1, NewTaskPlace::inbox()},
        {"the planner", SidebarPage::Planner, 2, NewTaskPlace::onDay(day(2))},
        {"notes", SidebarPage::Notes, std::nullopt, NewTaskPlace::note()},
        {"the inbox", SidebarPage::Inbox, std::nullopt, NewTaskPlace::inbox()},
        {"the logbook", SidebarPage::Logbook, std::nullopt, NewTaskPlace::inbox()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->sidebar().setSidebarSelection(c.page);
        // Written in every round, also as nullopt, because the cases share one state: the
        // planner's offset 2 would otherwise still be set when the notes page is tried.
        state->sidebar().setViewedDay(c.viewedOffset ? std::optional<QDateTime>(day(*c.viewedOffset)) : std::nullopt);
        EXPECT_EQ(state->taskActions().newTaskPlace(), c.place);
    }
}

// With no place given, createTask falls back on the page and day in view, so the title typed on
// Today while tomorrow is shown ends up in tomorrow's plan. The new task becomes the selected one.
TEST_F(AppStateTaskActions, CreatingATaskPlacesSelectsAndShowsItsDetails)
{
    state->sidebar().setSidebarSelection(SidebarPage::Today);
    state->sidebar().setViewedDay(day(1));
    // Starts the panel in another mode, so that finding "detail" afterwards proves that creating
    // the task switched it.
    state->sidebar().setPanelModeRaw(QStringLiteral("pemmo"));
    const std::optional<QString> id = state->taskActions().createTask(QStringLiteral("Call the bank"), std::nullopt, QStringLiteral("menu_new_task"));
    ASSERT_TRUE(id);
    EXPECT_EQ(state->selection().selectedTaskId(), id);
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("detail"));
    const std::optional<WendrilTask> task = stored(*id);
    ASSERT_TRUE(task);
    // Placement is asked for tomorrow, not today: the task must belong to the viewed day, in its
    // section for tasks without a more special slot.
    EXPECT_EQ(DayPlanWrites::placement(*task, day(1), calendar), DayPageSection::other);

    state->sidebar().setSidebarSelection(SidebarPage::Notes);
    // An empty title is accepted here, and on the notes page the same call stores task type 0,
    // which is how a note is told from a task.
    const std::optional<QString> note = state->taskActions().createTask(QString(), std::nullopt, QStringLiteral("menu_new_note"));
    ASSERT_TRUE(note);
    EXPECT_EQ(stored(*note)->taskType, 0);
}

// An explicit place overrules the page. This one names a project that does not exist, so the
// creation fails: the caller gets nullopt, and the user gets a toast instead of a silent loss.
TEST_F(AppStateTaskActions, AFailedCreationSaysSoAndSelectsNothing)
{
    // Starts from no selection, so the last check can tell that the failure left it alone.
    state->selection().deselectTask();
    EXPECT_EQ(state->taskActions().createTask(QStringLiteral("Lost"), NewTaskPlace::project(QStringLiteral("no-such-project")),
                  QStringLiteral("menu_new_task")),
        std::nullopt);
    EXPECT_EQ(toasts(), QStringList{"Couldn't create the task"});
    EXPECT_EQ(state->selection().selectedTaskId(), std::nullopt);
}

// Runs the batch actions through one table of member pointers. Each is tried with two tasks and
// then with one, because the toast changes between plural and singular wording.
TEST_F(AppStateTaskActions, EveryBatchActionTellsItsCountAndClearsTheSelection)
{
    using Action = void (TaskActions::*)(const QSet<QString>&);
    struct Case {
        const char* name;
        Action action;
        QString one;
        QString two;
    };
    const std::vector<Case> cases = {
        {"complete", &TaskActions::batchComplete, "Completed 1 task", "Completed 2 tasks"},
        {"let go", &TaskActions::batchCancel, "Let go of 1 task", "Let go of 2 tasks"},
        {"today", &TaskActions::batchAddToToday, "Added 1 task to today", "Added 2 tasks to today"},
        {"evening", &TaskActions::batchThisEvening, "Moved 1 task to evening", "Moved 2 tasks to evening"},
        {"someday", &TaskActions::batchSomeday, "Moved 1 task to someday", "Moved 2 tasks to someday"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh ids for each round, such as a0, b0 and x0 in the first, so that a task changed by
        // one action is not handed to the next, where it might count as unchanged.
        const QString a = QStringLiteral("a%1").arg(round), b = QStringLiteral("b%1").arg(round), x = QStringLiteral("x%1").arg(round);
        ++round;
        insertTasks({a, b, x});
        selectRows({a, b});
        (state->taskActions().*c.action)({a, b});
        // value(0) gives an empty string when there is no toast, so a missing message fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(toasts().value(0), c.two);
        EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
        (state->taskActions().*c.action)({x});
        EXPECT_EQ(toasts().value(0), c.one);
    }
    // Five cases with two calls each make ten: the feedback is played per call, not per task.
    EXPECT_EQ(completions, 10);

    // Nothing left to change: the feedback plays, no toast, the selection
    // still clears.
    const qsizetype shown = state->toastManager().toasts().size();
    // Both were completed in the first round, so completing them again changes no row.
    selectRows({QStringLiteral("a0"), QStringLiteral("b0")});
    state->taskActions().batchComplete({QStringLiteral("a0"), QStringLiteral("b0")});
    EXPECT_EQ(state->toastManager().toasts().size(), shown);
    EXPECT_EQ(completions, 11);
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
}

// Covers both routes of the Undo button. Directly after the delete it pops that step off the
// history; once another step lies on top, popping would undo the wrong change, so the tasks are
// restored by a new step instead.
TEST_F(AppStateTaskActions, TrashUndoFromTheToastIsTheNewestStepElseOneByOne)
{
    insertTasks({"a", "b", "c", "d"});
    // The order of the visible rows decides which neighbour is selected after a delete: below d
    // there is nothing, so c is next.
    state->selection().setVisibleTaskIds({"a", "b", "c", "d"});
    state->selection().selectTask(QStringLiteral("d"));
    EXPECT_EQ(state->taskActions().deleteTasks({QStringLiteral("d")}), 1);
    EXPECT_EQ(toasts().value(0), QStringLiteral("Moved to Trash"));
    // The last open row was deleted: the nearest one above takes over.
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("c"));
    const int depth = state->undoHistory().depth();
    pressNewestToastAction();
    // One less, not one more: the delete itself was undone, and no restoring step was added.
    EXPECT_EQ(state->undoHistory().depth(), depth - 1);
    EXPECT_FALSE(stored(QStringLiteral("d"))->trashedAt);

    // Another step came after the delete: the tasks come back one by one,
    // as one new step.
    EXPECT_EQ(state->taskActions().deleteTasks(set({"a", "b"})), 2);
    ASSERT_EQ(toasts().value(0), QStringLiteral("Moved 2 tasks to Trash"));
    // Keeps the id, because the toast is pressed by id later, whichever toast is the newest by
    // then.
    const QUuid trashToast = state->toastManager().toasts().front().id;
    state->taskStore().toggleCompleteById(QStringLiteral("c"));
    // Measured after the toggle, so the single step expected below is the restore of both tasks
    // together.
    const int before = state->undoHistory().depth();
    state->toastManager().runAction(trashToast);
    EXPECT_EQ(state->undoHistory().depth(), before + 1);
    EXPECT_FALSE(stored(QStringLiteral("a"))->trashedAt);
    EXPECT_FALSE(stored(QStringLiteral("b"))->trashedAt);
    // The step made in between survives the late Undo.
    EXPECT_TRUE(stored(QStringLiteral("c"))->completed);
}

// Rows deleted from the database cannot be restored. The toast counts the missing ones, not the
// trashed ones, and says "it" only when the delete was of a single task.
TEST_F(AppStateTaskActions, TasksGoneForGoodCannotBeRestoredAndTheToastSaysHowMany)
{
    insertTasks({"a", "b", "c"});
    state->taskActions().deleteTasks(set({"a", "b"}));
    const QUuid trashToast = state->toastManager().toasts().front().id;
    // A newer step on the history sends the Undo down the route that restores task by task, where
    // missing rows can be counted.
    state->taskStore().toggleCompleteById(QStringLiteral("c"));
    // Plain SQL goes past the stores and the undo history, so the toast still offers to restore
    // tasks that no longer exist.
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("DELETE FROM task WHERE id IN ('a', 'b')"));
    });
    state->toastManager().runAction(trashToast);
    EXPECT_EQ(toasts().value(0), QStringLiteral("Couldn't restore 2"));

    // One of two gone for good: its count, not "it".
    insertTasks({"f", "g"});
    state->taskActions().deleteTasks(set({"f", "g"}));
    const QUuid halfToast = state->toastManager().toasts().front().id;
    // Toggles c back to open. The direction does not matter here, as either one adds a newer step.
    state->taskStore().toggleCompleteById(QStringLiteral("c"));
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 'f'")); });
    state->toastManager().runAction(halfToast);
    EXPECT_EQ(toasts().value(0), QStringLiteral("Couldn't restore 1"));
    // The missing f does not hold back g, which leaves the Trash.
    EXPECT_FALSE(stored(QStringLiteral("g"))->trashedAt);

    // One task gone for good: "it".
    state->taskActions().deleteTasks(set({"c"}));
    const QUuid oneToast = state->toastManager().toasts().front().id;
    // c is the trashed task this time, so another one has to supply the newer step.
    insertTasks({"e"});
    state->taskStore().toggleCompleteById(QStringLiteral("e"));
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 'c'")); });
    state->toastManager().runAction(oneToast);
    EXPECT_EQ(toasts().value(0), QStringLiteral("Couldn't restore it"));
}

TEST_F(AppStateTaskActions, LettingGoIsUndoneFromItsToast)
{
    insertTasks({"a", "b"});
    // An empty set counts as nothing changed: it returns 0 and plays no feedback, as the count of
    // 1 below confirms.
    EXPECT_EQ(state->taskActions().letGoTasks({}), 0);
    EXPECT_EQ(state->taskActions().letGoTasks(set({"a", "b"})), 2);
    EXPECT_EQ(toasts().value(0), QStringLiteral("Let go of 2 tasks"));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(stored(QStringLiteral("a"))->canceled);
    pressNewestToastAction();
    EXPECT_FALSE(stored(QStringLiteral("a"))->canceled);
    EXPECT_FALSE(stored(QStringLiteral("b"))->canceled);
    // Nothing changed: no toast, no feedback.
    state->taskStore().batchCancel({QStringLiteral("a")});
    const qsizetype shown = state->toastManager().toasts().size();
    EXPECT_EQ(state->taskActions().letGoTasks(set({"a"})), 0);
    EXPECT_EQ(state->toastManager().toasts().size(), shown);
}

// Done completes the waiting task and Drop cancels it; both also end the waiting, so the two
// entries leave the list.
TEST_F(AppStateTaskActions, AnsweringAFollowUpCompletesOrDropsItsTaskFirst)
{
    insertTasks({"a", "b"});
    stores::FollowUpStore& followUps = state->followUpStore();
    followUps.setWaiting(QStringLiteral("a"), QStringLiteral("Sam"), QStringLiteral("2026-03-09"));
    followUps.setWaiting(QStringLiteral("b"), QStringLiteral("Kim"), QStringLiteral("2026-03-09"));
    // The entries arrive through the event loop, so the list is waited for before it is used.
    processEventsUntil([&] { return followUps.entries().size() == 2; });
    ASSERT_EQ(followUps.entries().size(), 2u);
    auto entryOf = [&](const char* taskId) {
        for (const WaitingEntry& entry : followUps.entries()) {
            if (entry.followUp.taskId == QLatin1String(taskId))
                return entry;
        }
        // An empty entry stands for not found; the size check above makes sure that both tasks are
        // listed.
        return WaitingEntry{};
    };
    state->taskActions().answerFollowUp(FollowUpRowAction::Done, entryOf("a"), std::nullopt);
    state->taskActions().answerFollowUp(FollowUpRowAction::Drop, entryOf("b"), std::nullopt);
    EXPECT_TRUE(stored(QStringLiteral("a"))->completed);
    EXPECT_TRUE(stored(QStringLiteral("b"))->canceled);
    processEventsUntil([&] { return followUps.entries().empty(); });
    EXPECT_TRUE(followUps.entries().empty());
}

// Chasing again and taking the task back answer the follow-up only: the
// task stays open, waiting until the new day or on nobody.
TEST_F(AppStateTaskActions, ChasingAgainOrTakingItBackLeavesTheTaskOpen)
{
    insertTasks({"a", "b"});
    stores::FollowUpStore& followUps = state->followUpStore();
    followUps.setWaiting(QStringLiteral("a"), QStringLiteral("Sam"), QStringLiteral("2026-03-09"));
    followUps.setWaiting(QStringLiteral("b"), QStringLiteral("Kim"), QStringLiteral("2026-03-09"));
    ASSERT_TRUE(processEventsUntil([&] { return followUps.entries().size() == 2; }));
    // Returns nullopt for a task that is not waiting, which the last check relies on to show that
    // b has left the list.
    auto entryOf = [&](const char* taskId) -> std::optional<WaitingEntry> {
        for (const WaitingEntry& entry : followUps.entries()) {
            if (entry.followUp.taskId == QLatin1String(taskId))
                return entry;
        }
        return std::nullopt;
    };
    state->taskActions().answerFollowUp(FollowUpRowAction::ChaseAgain, *entryOf("a"), QStringLiteral("2026-03-20"));
    state->taskActions().answerFollowUp(FollowUpRowAction::TakeItBack, *entryOf("b"), std::nullopt);
    for (const char* id : {"a", "b"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(stored(QString::fromLatin1(id))->completed);
        EXPECT_FALSE(stored(QString::fromLatin1(id))->canceled);
    }
    // Two entries become one: a stays with its new date, b goes.
    ASSERT_TRUE(processEventsUntil([&] { return followUps.entries().size() == 1; }));
    ASSERT_TRUE(entryOf("a"));
    EXPECT_EQ(entryOf("a")->followUp.followUpOn, QStringLiteral("2026-03-20"));
    EXPECT_FALSE(entryOf("b")) << "taken back: waiting on nobody";
}

// Tasks let go of and then gone for good cannot come back: the toast of the
// let-go's Undo says how many, "it" for one.
TEST_F(AppStateTaskActions, LetGoTasksGoneForGoodCannotBeBroughtBackAndTheToastSaysHowMany)
{
    insertTasks({"a", "b", "c", "d"});
    state->taskActions().letGoTasks(set({"a", "b"}));
    const QUuid twoToast = state->toastManager().toasts().front().id;
    // Puts a newer step on top of the let-go, so its Undo works task by task and can meet the
    // missing row.
    state->taskStore().toggleCompleteById(QStringLiteral("c"));
    // One of the two is gone: the count of the missing one, not "it".
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 'a'")); });
    state->toastManager().runAction(twoToast);
    EXPECT_EQ(toasts().value(0), QStringLiteral("Couldn't bring back 1"));
    // b is brought back although a, from the same batch, is gone.
    EXPECT_FALSE(stored(QStringLiteral("b"))->canceled);

    state->taskActions().letGoTasks(set({"d"}));
    const QUuid oneToast = state->toastManager().toasts().front().id;
    state->taskStore().toggleCompleteById(QStringLiteral("c"));
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 'd'")); });
    state->toastManager().runAction(oneToast);
    EXPECT_EQ(toasts().value(0), QStringLiteral("Couldn't bring it back"));
}

// A multi-selection moved to Trash closes with it; only a batch of tasks
// plays the completion feedback, a single task does not.
TEST_F(AppStateTaskActions, TrashingASelectionClearsItAndOnlyABatchPlaysTheFeedback)
{
    insertTasks({"a", "b", "c"});
    state->selection().setVisibleTaskIds({"a", "b", "c"});
    // Selects two rows, so that the delete has a multi-selection to close. No neighbour takes over
    // afterwards, unlike after deleting a single selected row.
    selectRows({"a", "b"});
    EXPECT_EQ(state->taskActions().deleteTasks(set({"a", "b"})), 2);
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
    EXPECT_EQ(state->selection().selectedTaskId(), std::nullopt);
    EXPECT_EQ(completions, 1);

    EXPECT_EQ(state->taskActions().deleteTasks(set({"c"})), 1);
    // Still 1 from the batch before: trashing one task added nothing.
    EXPECT_EQ(completions, 1);
}

}  // namespace
}  // namespace wendril::test
